// The size of the shared block cache through which every open index and memo file is read and
// written. The cache keeps the most recently used 512-byte blocks, defers writes until a block is
// reused or flushed, and reads ahead when a file is walked block after block.
#pragma once

#include <cstdint>

/// Sets the cache size in bytes. Sizes below the engine's floor (kSharedCacheFloorBytes) count as
/// the floor, so that a small setting cannot make index work crawl. A live cache writes back every
/// changed block and drops what no longer fits.
void CacheSetSharedSize(std::uint32_t bytes);

inline constexpr std::uint32_t kSharedCacheFloorBytes = 16u << 20;
