/*
 * Tests small independent helpers for buffers, checksums, extremes and the abort flags. Apart from
 * the abort flags, which are shared by the process, each check depends only on its own local data.
 */
#include "sys/abortflags.h"
#include "sys/bufput.h"
#include "sys/crc32.h"
#include "sys/extremes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(MemPut, RefusesASmallBuffer)
{
    std::array<std::byte, 2> small{std::byte{7}, std::byte{7}};
    // Four bytes do not fit into two; the refusal must come before anything is written, so the old
    // content survives.
    EXPECT_EQ(MemPutLong(small, 0x01020304), -1);
    EXPECT_EQ(small[0], std::byte{7});
    EXPECT_EQ(MemPutShort(small, 0x0102), 0);
    std::int16_t back = 0;
    // Copied back rather than compared byte by byte, so the check follows the machine's own byte
    // order.
    std::memcpy(&back, small.data(), 2);
    EXPECT_EQ(back, 0x0102);
}

TEST(StrCopyFit, ExactOrCutAndUpperCased)
{
    std::array<char, 4> buf{'#', '#', '#', '#'};
    // Exact needs room for the text and its NUL and otherwise leaves the buffer alone. CutUpper
    // keeps what fits, here three characters of six, and returns 1 to say that it cut.
    EXPECT_EQ(StrCopyFit(buf, "abcdef", CopyFit::Exact), -1);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(StrCopyFit(buf, "abcdef", CopyFit::CutUpper), 1);
    EXPECT_STREQ(buf.data(), "ABC");
    EXPECT_EQ(StrCopyFit(buf, "ab", CopyFit::Exact), 0);
    EXPECT_STREQ(buf.data(), "ab");
    EXPECT_EQ(StrCopyFit(buf, "abc", CopyFit::Exact), 0) << "three characters and the NUL fit";
    // Without room even for the NUL no result is possible, so cutting fails as well.
    EXPECT_EQ(StrCopyFit(std::span<char>(), "", CopyFit::CutUpper), -1);
}

TEST(MemSwap, ExchangesAreasOfEqualLength)
{
    std::string a(700, 'a'), b(700, 'b');
    EXPECT_TRUE(MemSwap(std::as_writable_bytes(std::span(a)), std::as_writable_bytes(std::span(b))));
    EXPECT_EQ(a, std::string(700, 'b'));
    EXPECT_EQ(b, std::string(700, 'a'));
    // Areas of 700 and 3 bytes are refused.
    EXPECT_FALSE(
        MemSwap(std::as_writable_bytes(std::span(a)), std::as_writable_bytes(std::span(b).first(3))));
}

TEST(Crc32, StartsAtZeroWithoutFinalInversion)
{
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("abc"), 0xCA6598D0u);
    // Values from zlib, started from all ones so that its inversions cancel (~crc32(m, ~0)); the
    // common CRC-32 of "123456789" would be 0xCBF43926.
    EXPECT_EQ(Crc32("123456789"), 0x2DFD2D88u);
    EXPECT_EQ(Crc32(std::string(70000, 'z')), 0xF332840Fu) << "longer than 65535 bytes";
}

TEST(Extremes, StoreOnlyStrictlyBetterValues)
{
    std::int32_t lo = 5, hi = 5;
    EXPECT_FALSE(LongMinUpdate(lo, 5));
    EXPECT_TRUE(LongMinUpdate(lo, -7));
    EXPECT_TRUE(LongMaxUpdate(hi, 9));
    EXPECT_FALSE(LongMaxUpdate(hi, -9));
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 9);
    std::int16_t s = 0;
    EXPECT_TRUE(ShortMinUpdate(s, -32768));
    // The line before stored -32768, the lowest 16-bit value; an equal value is not an improvement
    // and is not stored.
    EXPECT_FALSE(ShortMaxUpdate(s, -32768));
    EXPECT_EQ(DblSign(-0.1), -1);
    EXPECT_EQ(DblSign(0.0), 0);
    EXPECT_EQ(DblSign(-0.0), 0);
    EXPECT_EQ(DblSign(3.0), 1);
    // NaN is neither above nor below zero, so it counts as 0.
    EXPECT_EQ(DblSign(std::nan("")), 0);
}

TEST(AbortFlags, CancelIsRaisedAndClearedAndTheTestSwitchReportsItsPast)
{
    // The test switch is on at the start. Setting it returns the previous state, so the two calls
    // give true and then false, and leave it on as found.
    EXPECT_TRUE(EvtAbortTestOn());
    EXPECT_TRUE(EvtSetAbortTest(false));
    EXPECT_FALSE(EvtSetAbortTest(true));
    EvtRequestAbort();
    EXPECT_TRUE(EvtAbortRequested());
    EvtClearAbort();
    EXPECT_FALSE(EvtAbortRequested());
}
