// The shared block cache; see blockcache.h (both).
#include "blockcache.h"

#include "adl/blockcache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keeps recently used blocks of several sources in one bounded list of pages and writes changed
// pages back before TakePage reuses their memory. Fetch looks up client and block in index_: a hit
// moves the page to the front of the list, while a miss reads through scratch_ and takes pages
// from TakePage, which grows the list or recycles its last page. The page labels, index_ and the
// block set of each client describe the same facts and must change together. A client has to be
// attached before its first fetch.
constexpr std::size_t kBlockSize = 512;
constexpr std::uint32_t kReadAheadBlocks = 16; // a walk that misses block after block reads this many
constexpr std::uint32_t kReadAheadReach = 16;  // how close to the last miss a miss counts as a walk

struct SharedCacheState
{
    std::uint32_t bytes = kSharedCacheFloorBytes;
    std::unique_ptr<PageCache> cache;
};

SharedCacheState& Shared()
{
    static SharedCacheState state;
    return state;
}

} // namespace

PageCache::PageCache(std::size_t pageSize, std::size_t capacityBytes)
    : pageSize_(pageSize), capacity_(std::max(kMinPages, capacityBytes / pageSize)),
      scratch_(pageSize * kReadAheadBlocks)
{
}

// Ids start at 1, because 0 marks a page that holds no block.
PageCache::ClientId PageCache::Attach(BlockSource* source)
{
    const ClientId id = nextClient_++;
    clients_[id] = Client{source, 0, {}};
    return id;
}

const std::uint8_t* PageCache::FetchForRead(ClientId client, std::uint32_t block)
{
    return Fetch(client, block, false);
}

std::uint8_t* PageCache::FetchForWrite(ClientId client, std::uint32_t block)
{
    return Fetch(client, block, true);
}

void PageCache::WriteBack(Page& page)
{
    if (!page.changed || page.client == 0)
        return;
    // The flag is cleared after the write, so a WriteBlock that raises leaves the page marked as
    // changed.
    clients_.at(page.client).source->WriteBlock(page.block, page.data.get());
    page.changed = false;
}

void PageCache::Label(PageList::iterator page, ClientId client, std::uint32_t block)
{
    page->client = client;
    page->block = block;
    index_[Key(client, block)] = page;
    clients_.at(client).blocks.insert(block);
}

void PageCache::Unlabel(PageList::iterator page)
{
    if (page->client != 0) {
        index_.erase(Key(page->client, page->block));
        clients_.at(page->client).blocks.erase(page->block);
    }
    page->client = 0;
    page->changed = false;
}

// Drops the client's labels without writing anything. The pages stay in the list as unlabelled
// memory until TakePage reuses them or Resize removes them.
void PageCache::UnlabelAll(ClientId client)
{
    const auto known = clients_.find(client);
    if (known == clients_.end())
        return;
    std::unordered_set<std::uint32_t> blocks;
    blocks.swap(known->second.blocks);
    for (const std::uint32_t block : blocks) {
        const auto page = index_.find(Key(client, block));
        page->second->client = 0;
        page->second->changed = false;
        index_.erase(page);
    }
}

PageCache::PageList::iterator PageCache::TakePage()
{
    if (pages_.size() < capacity_) {
        Page page;
        page.data = std::make_unique<std::uint8_t[]>(pageSize_);
        pages_.push_front(std::move(page));
        return pages_.begin();
    }
    auto last = std::prev(pages_.end());
    // The write comes first: it needs the label to find the source, and Unlabel clears the changed
    // flag. If it raises, the page keeps its label and its place.
    WriteBack(*last);
    Unlabel(last);
    // Splicing moves the list node itself, so the iterators stored in index_ stay valid.
    pages_.splice(pages_.begin(), pages_, last);
    return pages_.begin();
}

// With room for 32 pages or more, a miss at block 10 and then at 11 is a walk and asks for blocks
// 11 to 26; the next miss, 27, is 16 further on and still counts. A miss at the same or a lower
// block asks for one. The limit of half the capacity keeps a walk from replacing the whole cache.
std::uint32_t PageCache::ReadAheadCount(ClientId client, std::uint32_t block)
{
    Client& state = clients_.at(client);
    const bool walking = block > state.lastMiss && block - state.lastMiss <= kReadAheadReach;
    state.lastMiss = block;
    return walking ? std::min<std::uint32_t>(kReadAheadBlocks, static_cast<std::uint32_t>(capacity_ / 2)) : 1;
}

std::uint8_t* PageCache::Fetch(ClientId client, std::uint32_t block, bool forWrite)
{
    if (auto hit = index_.find(Key(client, block)); hit != index_.end()) {
        auto page = hit->second;
        if (page != pages_.begin())
            pages_.splice(pages_.begin(), pages_, page);
        // A read hit must not clear the mark left by an earlier write.
        page->changed = page->changed || forWrite;
        return page->data.get();
    }
    const std::uint32_t wanted = std::max<std::uint32_t>(1, ReadAheadCount(client, block));
    // The read goes to scratch_ before a page is taken, so a read that raises evicts nothing.
    const std::uint32_t got = clients_.at(client).source->ReadBlocks(block, wanted, scratch_.data());
    // Blocks read ahead go in behind the wanted one; a block already cached keeps its page.
    for (std::uint32_t i = got; i-- > 1;) {
        if (index_.count(Key(client, block + i)) != 0)
            continue;
        auto page = TakePage();
        std::memcpy(page->data.get(), scratch_.data() + i * pageSize_, pageSize_);
        Label(page, client, block + i);
    }
    // The wanted block takes its page last and so ends up at the front, furthest from reuse.
    auto page = TakePage();
    std::memcpy(page->data.get(), scratch_.data(), pageSize_);
    Label(page, client, block);
    page->changed = forWrite;
    return page->data.get();
}

void PageCache::Flush(ClientId client)
{
    // In block order, so that the writes go through the file front to back.
    const auto known = clients_.find(client);
    if (known == clients_.end())
        return;
    std::vector<std::uint32_t> blocks(known->second.blocks.begin(), known->second.blocks.end());
    std::sort(blocks.begin(), blocks.end());
    for (const std::uint32_t block : blocks)
        WriteBack(*index_.at(Key(client, block)));
}

void PageCache::Detach(ClientId client)
{
    Flush(client);
    UnlabelAll(client);
}

void PageCache::Close(ClientId client)
{
    try {
        Detach(client);
    } catch (...) {
        // Labels left behind would point to a client that is erased next, so they go even though
        // the unwritten changes are lost with them.
        UnlabelAll(client);
        clients_.erase(client);
        throw;
    }
    clients_.erase(client);
}

void PageCache::Resize(std::size_t capacityBytes)
{
    // The writes come before capacity_ changes, so one that raises leaves the capacity and the
    // list of pages as they were.
    for (Page& page : pages_)
        WriteBack(page);
    capacity_ = std::max(kMinPages, capacityBytes / pageSize_);
    while (pages_.size() > capacity_) {
        Unlabel(std::prev(pages_.end()));
        pages_.pop_back();
    }
}

PageCache& EngSharedCache()
{
    SharedCacheState& state = Shared();
    if (!state.cache)
        state.cache = std::make_unique<PageCache>(kBlockSize, state.bytes);
    return *state.cache;
}

void CacheSetSharedSize(std::uint32_t bytes)
{
    SharedCacheState& state = Shared();
    const std::uint32_t effective = std::max(bytes, kSharedCacheFloorBytes);
    if (effective == state.bytes)
        return;
    state.bytes = effective;
    if (state.cache)
        state.cache->Resize(effective);
}
