// The token-file text form of a list of small records kept in virtual memory (a list of
// sys/vmitems.h), driven by a list description so that one reader and one writer serve every
// record layout.
//
// A list description is the list's 10-byte header record, stored as the header item (its second
// 16-bit word is the number of items per entry, 0 taken as 1; the first receives the item count),
// followed by the field descriptor: (type, width) byte pairs for the fields of one item, (253, x)
// closing each item, x = 255 closing the descriptor. Fields of types 0, 4, 11 and 14 are numbers
// of their width (1 unsigned, 2 and 4 signed, 8 a double); type 1 is a text of its width (width 0:
// the text and its NUL); any other type reserves its width. An item's fields take at most 256
// bytes. An entry is one group of items; the text form writes one entry a line:
//
//    { 1, "one"
//     2, "two" }
//
#pragma once

#include "sys/vmpage.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstddef>
#include <span>

/// The list description that parameter A of the two block handlers points to.
struct VmListDescription
{
    std::span<const std::byte> header; // 10 bytes
    std::span<const std::byte> fields; // the field descriptor, up to its pair 253, 255
};

/// Bytes that one item's fields may take.
inline constexpr std::size_t kVmListItemBuffer = 256;
/// Characters of a text field's token that are read.
inline constexpr std::size_t kVmListTextToken = 132;

/// Reads a list in text form and stores its address at place, first freeing the list that was
/// there. False on failure, with place 0: no "{", a full list, or a descriptor whose items pass 256
/// bytes or outnumber the header's items per entry (which shows the read programming-error text).
bool WksReadVmList(TokStream& in, VmAddress& place, const VmListDescription& description);

/// Writes the list at place (0: an empty list) in text form. False when a write failed, a fault
/// of virtual memory made the list unreliable, or the descriptor does not fit the list (which
/// shows the write programming-error text).
bool WksWriteVmList(TokStream& out, VmAddress place, const VmListDescription& description);

/// The same as block handlers: data is a VmAddress (the place), parameter A a VmListDescription*.
TokResult TOKBLK_RVMHEAP(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WVMHEAP(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
