// The shared block cache: what a flush writes, what a detach gives up, and that a client's pages
// are given up also when their write-back fails.
#include "blockcache.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kPage = 16;

/// A file of blocks in memory that records what the cache reads and writes.
class MemoryBlocks : public BlockSource
{
public:
    std::uint32_t ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages) override
    {
        reads.push_back(first);
        for (std::uint32_t i = 0; i < maxCount; ++i)
            std::memset(pages + i * kPage, static_cast<int>(blocks[first + i]), kPage);
        return maxCount;
    }
    void WriteBlock(std::uint32_t n, const std::uint8_t* page) override
    {
        if (failWrites)
            throw std::runtime_error("write failed");
        writes.push_back(n);
        blocks[n] = page[0];
    }

    std::map<std::uint32_t, std::uint8_t> blocks;
    std::vector<std::uint32_t> reads;
    std::vector<std::uint32_t> writes;
    bool failWrites = false;
};

TEST(BlockCache, FlushWritesOnlyTheClientsChangedBlocksInBlockOrder)
{
    PageCache cache(kPage, 64 * kPage);
    MemoryBlocks a, b;
    const auto ca = cache.Attach(&a);
    const auto cb = cache.Attach(&b);
    for (const std::uint32_t n : {9u, 2u, 40u, 5u})
        cache.FetchForWrite(ca, n)[0] = static_cast<std::uint8_t>(n);
    cache.FetchForRead(ca, 7);
    cache.FetchForWrite(cb, 3)[0] = 33;

    cache.Flush(ca);
    EXPECT_EQ(a.writes, (std::vector<std::uint32_t>{2, 5, 9, 40}));
    EXPECT_TRUE(b.writes.empty());
    cache.Flush(ca); // written pages are clean again
    EXPECT_EQ(a.writes.size(), 4u);

    // A flushed page stays cached; a detached one is read again.
    a.reads.clear();
    EXPECT_EQ(cache.FetchForRead(ca, 9)[0], 9);
    EXPECT_TRUE(a.reads.empty());
    cache.Detach(ca);
    EXPECT_EQ(cache.FetchForRead(ca, 9)[0], 9);
    EXPECT_EQ(a.reads, (std::vector<std::uint32_t>{9}));

    cache.Close(cb);
    EXPECT_EQ(b.writes, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(b.blocks[3], 33);
}

TEST(BlockCache, AFailedWriteBackAtCloseGivesUpTheClientsPages)
{
    PageCache cache(kPage, 8 * kPage);
    MemoryBlocks a, b;
    const auto ca = cache.Attach(&a);
    for (std::uint32_t n = 0; n < 3; ++n)
        cache.FetchForWrite(ca, n * 50)[0] = 77;
    a.failWrites = true;
    EXPECT_THROW(cache.Close(ca), std::runtime_error);

    // Reusing every page must not write for the closed client.
    const auto cb = cache.Attach(&b);
    for (std::uint32_t n = 0; n < 20; ++n)
        EXPECT_NO_THROW(cache.FetchForWrite(cb, n * 50)[0] = 5);
    EXPECT_NO_THROW(cache.Close(cb));
    EXPECT_EQ(b.writes.size(), 20u);
}

TEST(BlockCache, EvictionWritesBackAndKeepsTheLabelsTrue)
{
    PageCache cache(kPage, 4 * kPage);
    MemoryBlocks a;
    const auto ca = cache.Attach(&a);
    for (std::uint32_t n = 0; n < 4; ++n)
        cache.FetchForWrite(ca, n * 100)[0] = static_cast<std::uint8_t>(n + 1);
    cache.FetchForRead(ca, 1000); // evicts block 0, the least recently used
    EXPECT_EQ(a.writes, (std::vector<std::uint32_t>{0}));
    cache.Flush(ca);
    EXPECT_EQ(a.writes, (std::vector<std::uint32_t>{0, 100, 200, 300}));
    cache.Detach(ca);
    a.reads.clear();
    EXPECT_EQ(cache.FetchForRead(ca, 0)[0], 1);
    EXPECT_EQ(a.reads, (std::vector<std::uint32_t>{0}));
}

} // namespace
