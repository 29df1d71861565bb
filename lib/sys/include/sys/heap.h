// The program's heap for raw blocks of bytes, for the few callers that hand such blocks around
// (records in memory are ordinary structs and containers).
//
// Every block carries a header in front of the caller's bytes with a signature and the size asked
// for. Freeing or resizing a block whose signature was overwritten is a programming error: it is
// reported in a box and the block is left alone. Invariants: the caller's address stays the same
// until MemRealloc moves it; while the debug level is not 0, new bytes read 0xAA and freed bytes
// are overwritten with 0xDD; failures return null and record no error (callers that need one
// record out-of-memory themselves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

inline constexpr std::uint8_t kMemFillNew = 0xAA;
inline constexpr std::uint8_t kMemFillFreed = 0xDD;

/// Returns size usable bytes, aligned for any type, or null when memory is exhausted. A size of 0
/// gives a valid block of no bytes.
void* MemAlloc(std::size_t size);

/// Returns count × size zeroed bytes (also in debug mode), or null when memory is exhausted or the
/// product does not fit in a size_t.
void* MemCalloc(std::size_t count, std::size_t size);

/// Resizes a block, keeping its first min(old, new) bytes; a null block behaves as MemAlloc.
/// Returns the new address (the old one is then invalid), or null when memory is exhausted, in
/// which case the old block stays valid and unchanged, or when its header is damaged (after a box).
void* MemRealloc(void* block, std::size_t size);

/// Frees a block; a null block is ignored. Returns false, after a box, and frees nothing when the
/// block's header is damaged.
bool MemFree(void* block);

/// Frees a heap block when its owner goes.
struct MemFreer
{
    void operator()(void* block) const { MemFree(block); }
};

/// A block of bytes from the heap, owned.
using MemBlock = std::unique_ptr<std::byte[], MemFreer>;

/// Shows a text in a task-modal stop box captioned "Memory error.", owned by the frame window.
void MemErrorBox(std::string_view text);
