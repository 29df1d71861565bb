// The engine's checked files: reads that walk a file come from a read-ahead block, which every
// write through the file keeps true and a truncation drops.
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

} // namespace
