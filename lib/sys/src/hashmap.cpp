// Chained hash map over an entry pool with a free list; see hashmap.h for the contract.
#include "sys/hashmap.h"

#include <cassert>

// Maps 32-bit keys to 32-bit values. Each bucket holds the pool index of its first entry, entries
// chain through next, and the unused ones form a chain of their own from freeHead_. HashPut and
// HashGet both search with Find; a value of 0 stands for absence, so putting 0 removes a key and
// getting a missing key gives 0. At least two buckets keep the modulo valid and let GrowPool make
// progress: 2 grows to 3, while a pool of 1 would stay at 1.
HashMap::HashMap(std::uint16_t bucketCount) : buckets_(bucketCount < 2 ? 2 : bucketCount, kNone)
{
    pool_.resize(buckets_.size());
    ChainFree(0, pool_.size());
}

// Puts the entries from first up to end in front of the free list. For 2 to 4, entry 2 leads to 3,
// 3 to the old head, and 2 becomes the head; an empty range changes nothing.
void HashMap::ChainFree(std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        pool_[i].next = i + 1 < end ? static_cast<std::int32_t>(i + 1) : freeHead_;
    if (first < end)
        freeHead_ = static_cast<std::int32_t>(first);
}

HashMap::Position HashMap::Find(std::uint32_t key) const
{
    Position pos;
    pos.entry = buckets_[key % buckets_.size()];
    while (pos.entry != kNone && pool_[pos.entry].key != key) {
        // previous trails one entry behind. When the bucket's first entry matches it is never set,
        // and HashPut then changes the bucket head instead of an entry.
        pos.previous = pos.entry;
        pos.entry = pool_[pos.entry].next;
    }
    return pos;
}

void HashMap::GrowPool()
{
    const std::size_t old = pool_.size();
    pool_.resize(old + old / 2);
    ChainFree(old, pool_.size());
}

std::int32_t HashMap::TakeFreeEntry()
{
    assert(freeHead_ != kNone);
    const std::int32_t taken = freeHead_;
    freeHead_ = pool_[taken].next;
    // The pool grows as soon as its last free entry is handed out, so a free entry always exists.
    if (freeHead_ == kNone)
        GrowPool();
    return taken;
}

void HashPut(HashMap& map, std::uint32_t key, std::uint32_t value)
{
    const HashMap::Position pos = map.Find(key);
    if (pos.entry != HashMap::kNone) {
        if (value != 0) {
            map.pool_[pos.entry].value = value;
            return;
        }
        // Read before the entry joins the free list, which overwrites its next.
        const std::int32_t next = map.pool_[pos.entry].next;
        if (pos.previous == HashMap::kNone)
            map.buckets_[key % map.buckets_.size()] = next;
        else
            map.pool_[pos.previous].next = next;
        map.pool_[pos.entry].next = map.freeHead_;
        map.freeHead_ = pos.entry;
        return;
    }
    if (value == 0)
        return;
    // Taken before the pool is indexed below, since it may resize pool_ and move the entries.
    // Indexes survive that move; references into the pool would not.
    const std::int32_t entry = map.TakeFreeEntry();
    std::int32_t& head = map.buckets_[key % map.buckets_.size()];
    map.pool_[entry] = {key, value, head};
    head = entry;
}

std::uint32_t HashGet(const HashMap& map, std::uint32_t key)
{
    const HashMap::Position pos = map.Find(key);
    return pos.entry == HashMap::kNone ? 0 : map.pool_[pos.entry].value;
}
