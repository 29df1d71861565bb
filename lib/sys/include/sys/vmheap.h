// The virtual-memory heap and the copies into, out of and inside virtual memory.
//
// The heap is one circular, doubly linked list of all blocks, free and used, in address order,
// covering the space from the heap start to the end of the space without gaps: a block's header
// address + kVmBlockHeaderSize + its size is the next block's header address. Each block is known
// to its owner by the address of its data (header + kVmBlockHeaderSize); 0 is "none". Allocation
// is first fit from a roving start; neighbouring free blocks are merged, never across the wrap
// from the last block to the first. Whoever allocates frees.
//
// Every copy goes through the page map page by page. After a fault (see sys/vmpage.h) writes and
// fills do nothing and allocations fail.
#pragma once

#include "sys/heap.h"
#include "sys/vmpage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

/// Bytes of a block header in virtual memory.
inline constexpr std::uint32_t kVmBlockHeaderSize = 22;
/// The signature that opens and closes every header.
inline constexpr std::uint32_t kVmBlockSignature = 0xF0F0F0F0;
/// A free block is split only when more than this many data bytes beyond a new header remain.
inline constexpr std::uint32_t kVmSplitSlack = 32;

/// While the debug level is not 0, new blocks are filled with this byte.
inline constexpr std::uint8_t kVmFillNew = 0xA5;

/// One block header as it is stored: signature, next, previous, size (32-bit each), free (16-bit),
/// signature, all little-endian.
struct VmBlockHeader
{
    VmAddress next = 0;
    VmAddress previous = 0;
    std::uint32_t size = 0;
    bool free = false;

    std::array<std::byte, kVmBlockHeaderSize> Encode() const;
    /// Decodes the bytes; false when a signature is wrong (which one: badSignature 1 or 2).
    static bool Decode(const std::array<std::byte, kVmBlockHeaderSize>& bytes, VmBlockHeader& header,
                       int& badSignature);
};

/// Reads the header at a header address; a damaged signature is a fault and gives false.
bool vmgethdr(VmBlockHeader& header, VmAddress address);
/// Writes the header at a header address.
void vmputhdr(VmAddress address, const VmBlockHeader& header);

/// A block of n data bytes, or 0 when no free block fits, the swap space cannot grow, or after a
/// fault. Calling it before vminit is a fault. While the debug level is not 0 the data reads
/// kVmFillNew.
VmAddress vmalloc(std::uint32_t n);

/// Frees a block and merges it with free neighbours; 0 is ignored.
void vmfree(VmAddress address);

/// Resizes a block, moving it when it cannot grow in place; the old contents are kept up to the
/// smaller size. Address 0 acts as vmalloc. Returns the (possibly new) address, or 0 when no room
/// was found (the old block stays as it was). After a fault returns the address unchanged.
VmAddress vmrealloc(VmAddress address, std::uint32_t n);

/// Copies length bytes out of virtual memory (zeros where the space cannot be read).
void vmread(void* destination, VmAddress address, std::uint32_t length);

/// Copies length bytes into virtual memory; nothing after a fault.
void vmwrite(VmAddress address, const void* source, std::uint32_t length);

/// Fills count bytes with value; nothing after a fault.
void vmset(VmAddress address, std::byte value, std::uint32_t count);

/// Copies count bytes inside virtual memory; overlapping ranges are handled. Returns
/// destination + count, or 0 when no work buffer could be had (nothing was moved).
VmAddress vmmove(VmAddress destination, VmAddress source, std::uint32_t count);

/// The same copy done from the ends of both ranges backwards; returns destination, or 0 as above.
VmAddress vmmovedown(VmAddress destination, VmAddress source, std::uint32_t count);

/// The largest work buffer of at most min(wanted, 16384) bytes that can be had, halving the size
/// after each failure while it is above 16 bytes; size receives the size obtained (or last tried).
/// Null when none.
MemBlock MemAllocUpTo(std::uint32_t wanted, std::uint32_t& size);

/// Reads count bytes at offset of an open file; the bytes read (0 at the end), or -1 (errno set;
/// ENOSPC for an offset past the end of the file).
std::int64_t FileReadAt(int handle, std::uint64_t offset, std::uint32_t count, void* buffer);

/// Writes count bytes at offset of an open file; count, or -1 (errno set, ENOSPC for a short write).
std::int64_t FileWriteAt(int handle, std::uint64_t offset, std::uint32_t count, const void* buffer);

/// Reads count bytes from the file's position into virtual memory; the bytes read, the negative
/// result of a failed read, or 0 when no work buffer could be had. When the file ends early the
/// rest of the range is left as it was.
std::int64_t vmfromfile(int handle, VmAddress address, std::uint32_t count);

/// Writes count bytes of virtual memory to the file's position; the bytes written, or -1 for a
/// failed or short write, or after a fault (the data may be damaged), or 0 when no work buffer
/// could be had.
std::int64_t vmtofile(int handle, VmAddress address, std::uint32_t count);
