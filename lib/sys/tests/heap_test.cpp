/*
 * The heap functions are tested for null pointers, sizes that overflow, the fill pattern of debug
 * mode and damaged block headers. A message box responder collects the error texts in a vector, so
 * the tests can count and compare them without a dialog appearing.
 */
#include "platform/msgbox.h"
#include "qel/shell.h"
#include "sys/heap.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the boxes the heap shows instead of showing them.
class Heap : public testing::Test
{
protected:
    void SetUp() override
    {
        MsgBoxSetResponder([this](const MsgBoxRequest& r) {
            boxes.push_back(r.text + " | " + r.caption);
            return MsgBoxAnswer::Ok;
        });
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        MsgBoxSetResponder({});
        QelSetShell(savedShell);
    }
    void DebugMode()
    {
        // The shell is replaced as a whole, with the debug level as its one hook set; the previous
        // shell is kept for TearDown.
        QelShell shell;
        shell.debugLevel = [] { return 1; };
        savedShell = QelSetShell(shell);
    }
    QelShell savedShell;
    std::vector<std::string> boxes;
};

bool AllBytes(const void* p, std::size_t n, std::uint8_t value)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::all_of(b, b + n, [value](std::uint8_t x) { return x == value; });
}

} // namespace

TEST_F(Heap, NullIsIgnoredByFreeAndAllocatedByRealloc)
{
    EXPECT_TRUE(MemFree(nullptr));
    void* p = MemRealloc(nullptr, 100);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 100);
    EXPECT_TRUE(MemFree(p));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Heap, DebugModeFillsNewBlocksButCallocStillZeroes)
{
    DebugMode();
    void* fresh = MemAlloc(10);
    EXPECT_TRUE(AllBytes(fresh, 10, kMemFillNew));
    // Zeroing has to win over the debug fill, or callers of MemCalloc would see the pattern in
    // debug mode alone.
    void* zeroed = MemCalloc(5, 3);
    EXPECT_TRUE(AllBytes(zeroed, 15, 0));
    MemFree(fresh);
    MemFree(zeroed);
}

TEST_F(Heap, CallocRefusesACountTimesSizeThatOverflows)
{
    // The product is 2^80, which wraps to 0 in 64 bits; unchecked, it would yield a tiny block for
    // a huge request.
    EXPECT_EQ(MemCalloc(std::size_t{1} << 40, std::size_t{1} << 40), nullptr);
    EXPECT_EQ(MemCalloc(SIZE_MAX, 2), nullptr);
    // Zero times anything does not overflow, so this succeeds and returns a real block that must
    // be freed.
    void* empty = MemCalloc(0, SIZE_MAX);
    EXPECT_NE(empty, nullptr);
    MemFree(empty);
}

TEST_F(Heap, ReallocKeepsContentsAndAFailedOneLeavesTheOldBlock)
{
    auto* p = static_cast<char*>(MemAlloc(4));
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(MemRealloc(p, 5000));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    // Adding the header to this size would wrap around. The result is not assigned to p, because
    // after a failure the old block is still valid and still has to be freed.
    EXPECT_EQ(MemRealloc(p, SIZE_MAX - 8), nullptr);
    EXPECT_STREQ(p, "abc");
    MemFree(p);
}

TEST_F(Heap, ADamagedHeaderIsReportedAndTheBlockIsLeftAlone)
{
    auto* p = static_cast<unsigned char*>(MemAlloc(8));
    // The header lies directly before the block and takes up one maximum alignment unit, so the
    // payload keeps that alignment. Its bytes are saved because the test repairs it later.
    unsigned char* header = p - alignof(std::max_align_t);
    unsigned char saved[alignof(std::max_align_t)];
    std::memcpy(saved, header, sizeof saved);
    std::memset(header, 0x55, sizeof saved);

    EXPECT_FALSE(MemFree(p));
    EXPECT_EQ(MemRealloc(p, 16), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Block header damaged in free. | Memory error.");
    EXPECT_EQ(boxes[1], "Block header damaged in realloc. | Memory error.");

    std::memcpy(header, saved, sizeof saved);
    // This works because the refused free above did not release the block; otherwise it would be
    // freed twice.
    EXPECT_TRUE(MemFree(p));
}
