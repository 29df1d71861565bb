// The engine's checked files: small reads come from cached blocks (a walk fills several at once),
// which every write through the file keeps true and a truncation drops.
#include "gffile.h"
#include "qel/error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace {

TEST(GeoFileReads, WalkingReadsSeeEveryWriteAndTheTruncatedEnd)
{
    ErrReset();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gffile-" + std::to_string(::getpid()))).string();
    gf::File file;
    ASSERT_TRUE(file.Create(path));
    std::vector<std::uint8_t> bytes(100000);
    std::iota(bytes.begin(), bytes.end(), 0);
    ASSERT_TRUE(file.Write(0, bytes));

    // A walk of 73-byte records: the second read fills the block ahead.
    std::vector<std::uint8_t> record(73);
    for (std::uint64_t at = 0; at < 73 * 5; at += 73) {
        ASSERT_TRUE(file.Read(at, record));
        EXPECT_EQ(record[0], static_cast<std::uint8_t>(at));
    }
    // A write inside the block is read back, and so is one that straddles its start.
    const std::vector<std::uint8_t> changed(10, 0xEE);
    ASSERT_TRUE(file.Write(73 * 6 + 5, changed));
    ASSERT_TRUE(file.Write(73 * 5 - 4, changed));
    ASSERT_TRUE(file.Read(73 * 5, record));
    EXPECT_EQ(record[0], 0xEE);
    EXPECT_EQ(record[5], 0xEE);
    EXPECT_EQ(record[6], static_cast<std::uint8_t>(73 * 5 + 6));
    ASSERT_TRUE(file.Read(73 * 6, record));
    EXPECT_EQ(record[5], 0xEE);
    EXPECT_EQ(record[4], static_cast<std::uint8_t>(73 * 6 + 4));

    // After a truncation a read past the new end fails instead of coming from the block.
    ASSERT_TRUE(file.Truncate(73 * 7));
    EXPECT_FALSE(file.Read(73 * 7, record));
    EXPECT_TRUE(ErrCodeFull().IsError());
    ErrReset();
    file.Close();
    std::filesystem::remove(path);
}

TEST(GeoFileReads, ScatteredReadsSeeWritesAndTheFileGrowingPastItsLastBlock)
{
    ErrReset();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gffile-scatter-" + std::to_string(::getpid()))).string();
    gf::File file;
    ASSERT_TRUE(file.Create(path));
    std::vector<std::uint8_t> bytes(10000);
    std::iota(bytes.begin(), bytes.end(), 0);
    ASSERT_TRUE(file.Write(0, bytes));

    // Reads out of order, one across a block boundary, come back as the file holds them.
    std::vector<std::uint8_t> piece(40);
    for (const std::uint64_t at : {9000u, 120u, 4080u, 8190u, 121u}) {
        ASSERT_TRUE(file.Read(at, piece)) << at;
        for (std::size_t i = 0; i < piece.size(); ++i)
            ASSERT_EQ(piece[i], static_cast<std::uint8_t>(at + i)) << at << "+" << i;
    }
    // A write over cached bytes and one that grows the file past its cached last block.
    const std::vector<std::uint8_t> changed(30, 0xEE);
    ASSERT_TRUE(file.Write(4090, changed));
    ASSERT_TRUE(file.Write(9990, changed));
    ASSERT_TRUE(file.Read(4080, piece));
    EXPECT_EQ(piece[9], static_cast<std::uint8_t>(4089));
    EXPECT_EQ(piece[10], 0xEE);
    EXPECT_EQ(piece[39], 0xEE);
    ASSERT_TRUE(file.Read(9980, piece));
    EXPECT_EQ(piece[9], static_cast<std::uint8_t>(9989));
    EXPECT_EQ(piece[10], 0xEE);
    EXPECT_EQ(piece[39], 0xEE) << "the bytes beyond the old end";
    // Past the end a read fails and says so.
    EXPECT_FALSE(file.Read(10010, piece));
    EXPECT_TRUE(ErrCodeFull().IsError());
    ErrReset();
    file.Close();
    std::filesystem::remove(path);
}

} // namespace
