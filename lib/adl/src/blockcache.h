// A cache of fixed-size blocks shared by several files (its clients).
//
// Invariants: a page belongs to at most one (client, block); it is labelled with its block only
// after the block was read successfully, so a failed read leaves no page that claims the block;
// a changed page is written through its client before it is reused, flushed or detached; the
// number of pages never exceeds the capacity (at least kMinPages); every labelled page's block is
// in its client's block set and in the index, and nothing else is. Pointers returned by a fetch
// stay valid until the next fetch from the same cache. Flushing or detaching a client costs in
// proportion to the pages it holds, not to the size of the cache.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// What a client file does for the cache.
class BlockSource
{
public:
    virtual ~BlockSource() = default;

    /// Fills pages with block first and, when available, the blocks after it, at most maxCount in
    /// all (pages holds maxCount × page size bytes). Returns how many blocks were filled (at least
    /// 1) or raises.
    virtual std::uint32_t ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages) = 0;

    /// Writes one page as block n, or raises.
    virtual void WriteBlock(std::uint32_t n, const std::uint8_t* page) = 0;
};

class PageCache
{
public:
    static constexpr std::size_t kMinPages = 2;

    PageCache(std::size_t pageSize, std::size_t capacityBytes);

    using ClientId = std::uint32_t;

    ClientId Attach(BlockSource* source);
    const std::uint8_t* FetchForRead(ClientId client, std::uint32_t block);
    std::uint8_t* FetchForWrite(ClientId client, std::uint32_t block);

    /// Writes every changed page of the client.
    void Flush(ClientId client);

    /// Flush, then gives up the client's pages.
    void Detach(ClientId client);

    /// Detach, then forgets the client. Pages are given up even when a write-back fails.
    void Close(ClientId client);

    /// Writes back every changed page of every client and sets the capacity.
    void Resize(std::size_t capacityBytes);

    std::size_t PageSize() const { return pageSize_; }

private:
    struct Page
    {
        ClientId client = 0; // 0: the page holds no block
        std::uint32_t block = 0;
        bool changed = false;
        std::unique_ptr<std::uint8_t[]> data;
    };
    using PageList = std::list<Page>; // most recently used first

    static std::uint64_t Key(ClientId client, std::uint32_t block)
    {
        return std::uint64_t{client} << 32 | block;
    }
    std::uint8_t* Fetch(ClientId client, std::uint32_t block, bool forWrite);
    PageList::iterator TakePage();
    void WriteBack(Page& page);
    void Label(PageList::iterator page, ClientId client, std::uint32_t block);
    void Unlabel(PageList::iterator page);
    void UnlabelAll(ClientId client);
    std::uint32_t ReadAheadCount(ClientId client, std::uint32_t block);

    struct Client
    {
        BlockSource* source = nullptr;
        std::uint32_t lastMiss = 0;
        std::unordered_set<std::uint32_t> blocks; // the blocks that have a page
    };

    std::size_t pageSize_;
    std::size_t capacity_;
    PageList pages_;
    std::unordered_map<std::uint64_t, PageList::iterator> index_;
    std::unordered_map<ClientId, Client> clients_;
    ClientId nextClient_ = 1;
    std::vector<std::uint8_t> scratch_;
};

/// The engine's one cache of 512-byte blocks, made on first use with the size of
/// CacheSetSharedSize.
PageCache& EngSharedCache();
