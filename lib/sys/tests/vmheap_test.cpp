/*
 * Checks the heap in virtual memory and what is built on it: allocation, resizing, moves, file
 * transfers, sorting and searching. VmTest starts a memory with few frames for each test, and the
 * larger tests use more bytes than those frames hold, so pages are swapped while they run. Data is
 * written with vmwrite or vmset and read back with vmread, since a VmAddress is no pointer. After
 * changes to the heap, ExpectHeapWhole walks the block headers to find damage that the contents
 * alone would not show.
 */
#include "qel/shell.h"
#include "sys/vmheap.h"
#include "sys/vmsort.h"
#include "vmfixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <unistd.h>

namespace {

// Reads the header that lies directly in front of a block's bytes, so it takes the address vmalloc
// returned. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
VmBlockHeader HeaderOf(VmAddress block)
{
    VmBlockHeader header;
    EXPECT_TRUE(vmgethdr(header, block - kVmBlockHeaderSize));
    return header;
}

/// Walks the heap once around and checks its invariants: blocks touch, links agree both ways,
/// no two free blocks are neighbours (except across the wrap), and the last block ends the space.
void ExpectHeapWhole()
{
    const VmAddress start = VmHeapStart();
    VmAddress h = start;
    bool previousFree = false;
    std::uint64_t end = 0;
    int blocks = 0;
    do {
        VmBlockHeader header;
        ASSERT_TRUE(vmgethdr(header, h));
        VmBlockHeader next;
        ASSERT_TRUE(vmgethdr(next, header.next));
        EXPECT_EQ(next.previous, h);
        // The last block links back to the first, so only the others must be followed directly by
        // their next block.
        if (header.next != start) {
            EXPECT_EQ(header.next, h + kVmBlockHeaderSize + header.size);
        }
        EXPECT_FALSE(previousFree && header.free && h != start) << "unmerged free neighbours at " << h;
        previousFree = header.free;
        // The sum is made in 64 bits so that a block reaching the top of the address range cannot
        // wrap to a small number.
        end = std::uint64_t{h} + kVmBlockHeaderSize + header.size;
        h = header.next;
        // A damaged ring might never lead back to the start, and this limit ends the walk.
        ASSERT_LT(++blocks, 100000);
    } while (h != start);
    EXPECT_EQ(end, std::uint64_t{kVmSpacePages} * VmPageSize());
}

} // namespace

TEST_F(VmTest, AllocationSplitsOnlyWhenMoreThanThirtyTwoBytesWouldRemain)
{
    // A request for 0 bytes still gets a block with an address of its own, since 0 is the sign of
    // failure.
    const VmAddress a = vmalloc(0);
    const VmAddress b = vmalloc(0);
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b);
    // Make a free block of exactly n + 54 bytes between two used ones.
    const std::uint32_t n = 100;
    const VmAddress hole = vmalloc(n + 54);
    // The fence keeps the hole from merging with the free space behind it, which would change its
    // size.
    const VmAddress fence = vmalloc(8);
    vmfree(hole);
    const VmAddress whole = vmalloc(n);
    EXPECT_EQ(whole, hole);
    // A header takes 22 bytes, so a split would leave 54 - 22 = 32 usable bytes. That is not more
    // than 32, and the block keeps all 154.
    EXPECT_EQ(HeaderOf(whole).size, n + 54) << "taken whole";
    vmfree(whole);

    vmfree(fence);
    const VmAddress hole2 = vmalloc(n + 55);
    const VmAddress fence2 = vmalloc(8);
    vmfree(hole2);
    const VmAddress split = vmalloc(n);
    EXPECT_EQ(HeaderOf(split).size, n);
    // The remainder's header starts right after the n bytes of the split block.
    const VmBlockHeader rest = HeaderOf(split + n + kVmBlockHeaderSize);
    EXPECT_TRUE(rest.free);
    // One byte more tips the balance: 55 - 22 = 33.
    EXPECT_EQ(rest.size, 33u);
    vmfree(fence2);
    vmfree(split);
    ExpectHeapWhole();
}

TEST_F(VmTest, NewBlocksAreFilledInDebugMode)
{
    QelShell shell;
    shell.debugLevel = [] { return 1; };
    // The previous shell is put back right after the allocation, so debug mode does not reach
    // other tests.
    const QelShell previous = QelSetShell(shell);
    // 5000 bytes are more than two pages of 2048, so the fill has to cross page borders.
    const VmAddress a = vmalloc(5000);
    QelSetShell(previous);
    std::vector<std::uint8_t> got(5000);
    vmread(got.data(), a, 5000);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](std::uint8_t b) { return b == kVmFillNew; }));
}

TEST_F(VmTest, FreedNeighboursMergeInEitherOrder)
{
    // Freeing a first makes b merge with the block before it. In the other order a merges with the
    // block after it.
    for (bool forward : {true, false}) {
        const VmAddress a = vmalloc(300), b = vmalloc(300), fence = vmalloc(10);
        vmfree(forward ? a : b);
        vmfree(forward ? b : a);
        const VmBlockHeader merged = HeaderOf(a);
        EXPECT_TRUE(merged.free);
        // The second block's header becomes part of the free bytes: 300 + 22 + 300 = 622.
        EXPECT_EQ(merged.size, 600u + kVmBlockHeaderSize);
        ExpectHeapWhole();
        vmfree(fence);
    }
}

TEST_F(VmTest, ReallocShrinksInPlaceGrowsIntoFreeSpaceAndMovesWhenBlocked)
{
    std::mt19937 random(3);
    const VmAddress a = vmalloc(1000);
    std::vector<std::uint8_t> data(1000);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(random());
    vmwrite(a, data.data(), 1000);

    // The tail of 54 bytes would keep only 32 after its header, too few for a block of its own.
    EXPECT_EQ(vmrealloc(a, 1000 - 54), a);
    EXPECT_EQ(HeaderOf(a).size, 1000u) << "shrinking by 54 bytes or less keeps the block";
    // Now 500 bytes are given up, enough for a header and a free block behind a.
    EXPECT_EQ(vmrealloc(a, 500), a);
    EXPECT_EQ(HeaderOf(a).size, 500u);
    EXPECT_EQ(vmrealloc(a, 1000), a) << "the freed tail is next and free";

    // This block takes the free space right behind a, so growing in place is no longer possible.
    const VmAddress blocker = vmalloc(10);
    const VmAddress moved = vmrealloc(a, 5000);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, a);
    // Only the first 500 bytes are compared, because shrinking to 500 gave up the rest.
    std::vector<std::uint8_t> got(500);
    vmread(got.data(), moved, 500);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    // Resizing address 0 acts as a plain allocation.
    EXPECT_EQ(vmrealloc(0, 20) != 0, true);
    vmfree(blocker);
    ExpectHeapWhole();
}

TEST_F(VmTest, AllocationsThatCannotFitFailWithoutHarm)
{
    // With 22 bytes for the header, the 32-bit sum would wrap round to 6 and look like a tiny
    // request.
    EXPECT_EQ(vmalloc(0xFFFFFFF0u), 0u) << "the size plus its header must not wrap";
    // The request equals the whole space and leaves no room for its header.
    EXPECT_EQ(vmalloc(std::uint32_t{kVmSpacePages} * VmPageSize()), 0u);
    // A refused allocation is an ordinary result and must not mark the memory as faulted.
    EXPECT_FALSE(VmFaulted());
    ExpectHeapWhole();
}

TEST_F(VmTest, RandomAllocationsKeepTheHeapWholeAndTheirContents)
{
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(11);
    struct Live
    {
        VmAddress address;
        std::uint32_t size;
        std::uint8_t fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 3000; ++step) {
        // About two steps in three allocate, so some 1000 blocks averaging 2500 bytes stay live.
        // The 16 frames hold only 32768 bytes, and the rest must be swapped out. The test for an
        // empty list also protects the remainder by live.size() below.
        if (live.empty() || random() % 3 != 0) {
            const std::uint32_t size = random() % 5000;
            const VmAddress a = vmalloc(size);
            ASSERT_NE(a, 0u);
            const auto fill = static_cast<std::uint8_t>(random());
            vmset(a, std::byte{fill}, size);
            live.push_back({a, size, fill});
        } else {
            const std::size_t k = random() % live.size();
            std::vector<std::uint8_t> got(live[k].size);
            vmread(got.data(), live[k].address, live[k].size);
            // Each block has one fill value throughout, so a neighbour's write into it would show
            // as a foreign byte.
            ASSERT_TRUE(
                std::all_of(got.begin(), got.end(), [&](std::uint8_t b) { return b == live[k].fill; }));
            vmfree(live[k].address);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    ExpectHeapWhole();
    for (const Live& l : live)
        vmfree(l.address);
    ExpectHeapWhole();
    EXPECT_FALSE(VmFaulted());
}

TEST_F(VmTest, MovesHandleOverlapInBothDirections)
{
    const std::uint32_t count = 40000; // longer than the work buffer
    const VmAddress a = vmalloc(count + 1);
    std::vector<std::uint8_t> data(count);
    // The i / 256 part changes the pattern from one run of 256 bytes to the next, so data
    // misplaced by 256 does not look right.
    for (std::uint32_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    vmwrite(a, data.data(), count);
    // Moving up by one must copy from the end, or source bytes would be overwritten before they
    // are read. The result is the address just past the moved bytes.
    EXPECT_EQ(vmmove(a + 1, a, count), a + 1 + count);
    std::vector<std::uint8_t> got(count);
    vmread(got.data(), a + 1, count);
    EXPECT_EQ(got, data);
    // Moving down needs the opposite order, from the front.
    EXPECT_EQ(vmmove(a, a + 1, count), a + count);
    vmread(got.data(), a, count);
    EXPECT_EQ(got, data);
}

TEST_F(VmTest, FileTransfersRoundTrip)
{
    TempDirectory dir;
    const std::string path = dir.File("data.bin");
    const std::uint32_t count = 50000;
    std::vector<std::uint8_t> data(count);
    for (std::uint32_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    const VmAddress a = vmalloc(count), b = vmalloc(count);
    vmwrite(a, data.data(), count);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vmtofile(fd, a, count), count);
    // Writing left the file position at the end, and vmfromfile reads from the current position.
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(vmfromfile(fd, b, count + 100), count) << "the file ends early";
    std::vector<std::uint8_t> got(count);
    vmread(got.data(), b, count);
    EXPECT_EQ(got, data);
    std::array<std::uint8_t, 4> some{};
    // Only two bytes remain before the end, so a request for four returns 2.
    EXPECT_EQ(FileReadAt(fd, count - 2, 4, some.data()), 2);
    EXPECT_EQ(FileReadAt(fd, count, 4, some.data()), 0) << "at the end: nothing to read";
    // Cleared first, so that ENOSPC below can only come from the next call.
    errno = 0;
    EXPECT_EQ(FileReadAt(fd, count + 1, 4, some.data()), -1) << "past the end";
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(FileWriteAt(fd, 10, 4, some.data()), 4);
    close(fd);
}

namespace {

// A named key pattern: key gives the value for record i of n, so one loop can test them all.
struct SortCase
{
    const char* name;
    std::function<std::int32_t(std::int32_t i, std::int32_t n)> key;
};

// Copies the bytes because a record's address need not be aligned for an int32.
std::int32_t ReadInt(const void* p)
{
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

TEST_F(VmTest, SortIsNotQuadraticOnSortedReversedOrEqualKeys)
{
    const std::int32_t n = 4000;
    const SortCase cases[] = {
        {"sorted", [](std::int32_t i, std::int32_t) { return i; }},
        {"reversed", [](std::int32_t i, std::int32_t m) { return m - i; }},
        {"equal", [](std::int32_t, std::int32_t) { return 7; }},
        {"two keys", [](std::int32_t i, std::int32_t) { return i % 2; }},
        {"organ pipe", [](std::int32_t i, std::int32_t m) { return i < m / 2 ? i : m - i; }},
        {"random",
         [](std::int32_t i, std::int32_t) { return static_cast<std::int32_t>((i * 2654435761u) % 1000); }},
    };
    // Records of 12 bytes: the key, then its original index, so that the result can be checked.
    const std::uint32_t size = 12;
    // 4000 records of 12 bytes are 48000 bytes, more than the frames hold, so the sort also works
    // across swapped pages.
    const VmAddress base = vmalloc(n * size);
    ASSERT_NE(base, 0u);
    // log2(4000) is about 12, so the limit is roughly 190000 comparisons.
    const double bound = 4.0 * n * std::log2(n); // quadratic would be about n * n / 2 = 8e6
    for (const SortCase& c : cases) {
        std::vector<std::int32_t> expected;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t record[3] = {c.key(i, n), i, 0};
            vmwrite(base + static_cast<std::uint32_t>(i) * size, record, size);
            expected.push_back(record[0]);
        }
        std::sort(expected.begin(), expected.end());
        // Counted afresh for each pattern, so a fast one cannot hide a slow one.
        long comparisons = 0;
        const VmCompare compare = [&](const void* a, const void* b) {
            ++comparisons;
            const std::int32_t x = ReadInt(a), y = ReadInt(b);
            // Comparing avoids the overflow that subtracting two distant keys could cause.
            return x < y ? -1 : x > y ? 1 : 0;
        };
        ASSERT_EQ(vmsort(base, n, size, compare), 0);
        // Right keys alone would not reveal a record lost and another doubled. With n records,
        // finding all n indexes means that each occurs once.
        std::vector<bool> seen(n);
        for (std::int32_t i = 0; i < n; ++i) {
            std::int32_t record[3];
            vmread(record, base + static_cast<std::uint32_t>(i) * size, size);
            ASSERT_EQ(record[0], expected[i]) << c.name << " at " << i;
            seen[record[1]] = true;
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) << c.name;
        EXPECT_LT(comparisons, bound) << c.name;
    }
}

TEST_F(VmTest, SortOfNoneOneAndTwoRecords)
{
    const VmAddress base = vmalloc(16);
    const double values[2] = {2.5, -1.0};
    vmwrite(base, values, 16);
    int calls = 0;
    const VmCompare compare = [&](const void* a, const void* b) {
        ++calls;
        return DblCompare(a, b);
    };
    EXPECT_EQ(vmsort(base, 0, 8, compare), 0);
    EXPECT_EQ(vmsort(base, 1, 8, compare), 0);
    // Fewer than two records need no order, so the comparison is never called.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(vmsort(base, 2, 8, compare), 0);
    double got[2];
    vmread(got, base, 16);
    EXPECT_EQ(got[0], -1.0);
    EXPECT_EQ(got[1], 2.5);
}

TEST_F(VmTest, BinarySearchFindsTheFirstEqualRecordOrTheInsertionPoint)
{
    const std::int32_t values[] = {1, 3, 3, 3, 7};
    const VmAddress base = vmalloc(sizeof values);
    vmwrite(base, values, sizeof values);
    // The search passes the key first and the record second, so the sign must be that of key
    // against record.
    const VmCompare compare = [](const void* key, const void* record) {
        const std::int32_t x = ReadInt(key), y = ReadInt(record);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    struct Case
    {
        std::int32_t key;
        int found;
        std::uint32_t position;
    };
    // Key 3 must give the first of its three places, 1. The missing 4 belongs before the 7 at
    // place 4, and 9 goes past the end at 5.
    for (const Case& c :
         {Case{3, 1, 1}, Case{4, 0, 4}, Case{0, 0, 0}, Case{9, 0, 5}, Case{7, 1, 4}, Case{1, 1, 0}}) {
        // 99 is no possible place among five records, so a search that leaves position unset is
        // noticed.
        std::uint32_t position = 99;
        EXPECT_EQ(vmbsearch(base, &c.key, 5, 4, compare, position), c.found) << c.key;
        EXPECT_EQ(position, c.position) << c.key;
    }
    std::uint32_t position = 99;
    const std::int32_t key = 3;
    // With no records nothing is found, and the insertion point is 0.
    EXPECT_EQ(vmbsearch(base, &key, 0, 4, compare, position), 0);
    EXPECT_EQ(position, 0u);
    // vmfindrec returns the place itself, again that of the first equal record.
    EXPECT_EQ(vmfindrec(base, &key, 5, 4, compare), 1);
    // A record size of 513 is refused with -1, although the key and the address are the same.
    EXPECT_EQ(vmfindrec(base, &key, 5, 513, compare), -1);
}
