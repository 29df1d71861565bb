// A small chained hash map from 32-bit keys to 32-bit values.
//
// The shell's command table finds a command's entry through it. A value of 0 means "no
// value": looking up a missing key gives 0 and storing 0 removes the key. Entries live in a pool
// that is threaded into a free list and grows by half (capacity + capacity / 2) at the moment its
// last free entry is taken; the pool never shrinks and entries are never compacted.
#pragma once

#include <cstdint>
#include <vector>

class HashMap
{
public:
    /// Creates the map with a fixed number of buckets (at least 2; a prime such as 113 spreads
    /// keys best). The pool starts with as many entries as buckets, all free.
    explicit HashMap(std::uint16_t bucketCount);

    std::uint16_t BucketCount() const { return static_cast<std::uint16_t>(buckets_.size()); }
    std::size_t PoolCapacity() const { return pool_.size(); }

private:
    friend void HashPut(HashMap& map, std::uint32_t key, std::uint32_t value);
    friend std::uint32_t HashGet(const HashMap& map, std::uint32_t key);

    static constexpr std::int32_t kNone = -1;

    struct Entry
    {
        std::uint32_t key = 0;
        std::uint32_t value = 0;
        std::int32_t next = kNone;
    };

    /// Where a key sits: its entry and the entry before it in the chain (kNone for the head).
    struct Position
    {
        std::int32_t entry = kNone;
        std::int32_t previous = kNone;
    };

    Position Find(std::uint32_t key) const;
    std::int32_t TakeFreeEntry();
    void GrowPool();
    void ChainFree(std::size_t first, std::size_t end);

    std::vector<std::int32_t> buckets_;
    std::vector<Entry> pool_;
    std::int32_t freeHead_ = kNone;
};

/// Inserts, replaces or, with value 0, removes the value stored for a key.
void HashPut(HashMap& map, std::uint32_t key, std::uint32_t value);

/// The value stored for a key; 0 when the key is absent.
std::uint32_t HashGet(const HashMap& map, std::uint32_t key);
