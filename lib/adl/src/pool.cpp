// The string pool and the engine's counted allocator.
//
// The pool is a list of blocks; allocations are taken from the current one and a request that
// does not fit starts a block at least twice as large. A reset that finds several blocks replaces
// them by one block of their total size, so that the next evaluation of the same expression fits
// in one block and allocates nothing.
#include "adl/pool.h"

#include "adl/error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kFirstBlockSize = 4096;

struct Block
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

struct Pool
{
    std::vector<Block> blocks; // the last one is current
    std::size_t used = 0;
    const char* last = nullptr;
    std::size_t lastSize = 0;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

Block MakeBlock(std::size_t size)
{
    Block block;
    block.data.reset(new (std::nothrow) char[size]);
    if (!block.data)
        AdlRaiseCode(kAdlErrNoMemory);
    block.size = size;
    return block;
}

struct XfreeBlock
{
    int category;
    std::size_t size;
};

struct Xfree
{
    std::unordered_map<void*, XfreeBlock> live;
    XfreeStats stats[kXfreeCategories];
};

Xfree& TheXfree()
{
    static Xfree xfree;
    return xfree;
}

} // namespace

char* AdlPoolAlloc(std::size_t n)
{
    Pool& pool = ThePool();
    if (pool.blocks.empty() || pool.blocks.back().size - pool.used < n) {
        const std::size_t current = pool.blocks.empty() ? kFirstBlockSize / 2 : pool.blocks.back().size;
        pool.blocks.push_back(MakeBlock(std::max(2 * current, n)));
        pool.used = 0;
    }
    char* p = pool.blocks.back().data.get() + pool.used;
    pool.used += n;
    pool.last = p;
    pool.lastSize = n;
    return p;
}

void AdlPoolGiveBack(const char* p)
{
    Pool& pool = ThePool();
    if (p != nullptr && p == pool.last)
        pool.used -= pool.lastSize;
    pool.last = nullptr;
    pool.lastSize = 0;
}

void AdlPoolReset()
{
    Pool& pool = ThePool();
    if (pool.blocks.size() > 1) {
        std::size_t total = 0;
        for (const Block& block : pool.blocks)
            total += block.size;
        pool.blocks.clear();
        pool.blocks.push_back(MakeBlock(total));
    } else if (pool.blocks.empty()) {
        pool.blocks.push_back(MakeBlock(kFirstBlockSize));
    }
    pool.used = 0;
    pool.last = nullptr;
    pool.lastSize = 0;
}

void AdlPoolRelease()
{
    ThePool() = Pool{};
}

void AdlMakeText(AdlValue& value, std::string_view chars)
{
    char* p = AdlPoolAlloc(chars.size() + 1);
    if (!chars.empty())
        std::memcpy(p, chars.data(), chars.size());
    p[chars.size()] = '\0';
    value = AdlValue::Text({p, chars.size()});
}

const char* AdlTextZ(const AdlValue& value)
{
    const std::string_view chars = value.Chars();
    // A text's characters may be followed by more of a longer text; only a NUL at the length
    // ends it. Pool texts, literals and loaded fields always have one.
    if (chars.data() != nullptr && chars.data()[chars.size()] == '\0')
        return chars.data();
    char* p = AdlPoolAlloc(chars.size() + 1);
    if (!chars.empty())
        std::memcpy(p, chars.data(), chars.size());
    p[chars.size()] = '\0';
    return p;
}

void AdlCopyN(char* destination, const char* source, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t i = 0;
    for (; i + 1 < size && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

void* XfreeAlloc(std::size_t size, int category)
{
    if (category < 0 || category >= kXfreeCategories)
        ADL_RAISE_INTERNAL();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        AdlRaiseCode(kAdlErrNoMemory);
    Xfree& xfree = TheXfree();
    xfree.live.emplace(block, XfreeBlock{category, size});
    xfree.stats[category].count++;
    xfree.stats[category].total += static_cast<std::uint32_t>(size);
    return block;
}

void XfreeFree(void* block)
{
    Xfree& xfree = TheXfree();
    const auto it = xfree.live.find(block);
    if (it == xfree.live.end())
        ADL_RAISE_INTERNAL();
    XfreeStats& stats = xfree.stats[it->second.category];
    stats.count--;
    stats.total -= static_cast<std::uint32_t>(it->second.size);
    xfree.live.erase(it);
    std::free(block);
}

XfreeStats XfreeCategoryStats(int category)
{
    if (category < 0 || category >= kXfreeCategories)
        return {};
    return TheXfree().stats[category];
}
