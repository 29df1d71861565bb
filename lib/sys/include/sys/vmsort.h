// Sorting and binary search over arrays of fixed-size records kept in virtual memory.
//
// The sort works in place and holds only four records in memory, so arrays much larger than the
// frames can be sorted. It is a quicksort without recursion whose pivot is the median of the
// first, middle and last record of each range, so sorted, reversed and equal-key input take
// O(n log n) comparisons; the larger part of each split waits on a stack of kVmSortStackDepth
// ranges, which is enough for any 32-bit count.
#pragma once

#include "sys/vmpage.h"

#include <cstdint>
#include <functional>

/// compare(a, b) > 0 means a belongs after b.
using VmCompare = std::function<int(const void* a, const void* b)>;

inline constexpr int kVmSortStackDepth = 32;
/// Records of the binary search are at most this large.
inline constexpr std::uint32_t kVmSearchMaxRecord = 512;

/// Sorts count records of recordSize bytes from base into ascending order. 0, or -1 with error
/// 41364 pending (the buffer size as argument) when its four record buffers cannot be had; the
/// array is then untouched. A record is never written over itself.
int vmsort(VmAddress base, std::uint32_t count, std::uint32_t recordSize, const VmCompare& compare);

/// Searches sorted records for key; compare(key, record) orders them. Returns 1 found (position:
/// the first equal record), 0 not found (position: where the key would be inserted), -1 when
/// recordSize exceeds kVmSearchMaxRecord.
int vmbsearch(VmAddress base, const void* key, std::uint32_t count, std::uint32_t recordSize,
              const VmCompare& compare, std::uint32_t& position);

/// The index of the first record equal to key, or -1 (not found, or a record too large).
std::int64_t vmfindrec(VmAddress base, const void* key, std::uint32_t count, std::uint32_t recordSize,
                       const VmCompare& compare);

/// -1, 0, 1 as a lies below, equals or lies above b (pointers to doubles).
int DblCompare(const void* a, const void* b);
