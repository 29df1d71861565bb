// Packed lists of short items (at most 255 bytes each, usually texts) in one virtual-memory
// block, built once item by item and then read (or overwritten in place with items of the same
// length).
//
// Layout at the list's address: an index of one 3-byte entry per item, the header item first,
// padded to an even length; an entry is {16-bit offset of the item's data from the list's start in
// 16-bit words, 8-bit length}, little-endian. Then the data: each item with the NUL that follows
// it, padded to an even length, in the order of adding. Items are numbered from 0; the header is
// item -1, and when the list is finished its first 16-bit word becomes the number of items
// (provided the header is at least 2 bytes long). One list is built at a time.
#pragma once

#include "sys/vmpage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// Entries of a list, the header included.
inline constexpr std::uint32_t kVmListMaxEntries = 10666;
/// 16-bit words of item data a list may hold.
inline constexpr std::uint32_t kVmListMaxWords = 48001;
/// Bytes of one item.
inline constexpr std::uint32_t kVmListMaxItem = 255;
/// The data block grows by this many bytes while a list is built.
inline constexpr std::uint32_t kVmListGrowth = 10240;

/// The header item's number.
inline constexpr int kVmListHeader = -1;

/// Starts a list with its header item; false when virtual memory cannot hold it.
bool vmlistbegin(std::string_view header);

/// Adds an item; false (nothing added) when the list is full (the limits above), the item is
/// longer than kVmListMaxItem, or virtual memory cannot hold it.
bool vmlistadd(std::string_view item);

/// Finishes the list: list receives its address (0 on failure) and the result is the number of
/// items without the header; 0 also when the finished list cannot be placed.
std::uint32_t vmlistend(VmAddress& list);

/// Copies item i (kVmListHeader for the header) into out, at most out.size() bytes, and returns
/// the item's length; nothing beyond the copied bytes is touched. A null list or an item beyond
/// the list gives 0.
std::size_t vmlistget(VmAddress list, int i, std::span<char> out);

/// Item i as a text; empty for a null list or an item beyond the list.
std::string vmlistitem(VmAddress list, int i);

/// The header item as a text.
std::string vmlisthead(VmAddress list);

/// Overwrites item i in place with as many bytes of data as the item's stored length (data
/// shorter than that is padded with zeros).
void vmlistput(VmAddress list, int i, std::string_view data);

/// vmlistput of the header item.
void vmlistsethead(VmAddress list, std::string_view data);
