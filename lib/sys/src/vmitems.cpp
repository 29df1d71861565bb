// Packed item lists in virtual memory; see sys/vmitems.h for the layout.
#include "sys/vmitems.h"

#include "sys/vmheap.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Builds a compact list of byte strings in one virtual-memory block and reads or overwrites its
// items. vmlistbegin, vmlistadd and vmlistend run in that order on a single shared builder, so
// only one list can be under construction at a time. While building, the block holds item data
// alone; vmlistend moves it up and puts the index in front. Later access goes through ReadEntry,
// which finds an item's offset and length in that index.
constexpr std::uint32_t kEntryBytes = 3;

struct Entry
{
    std::uint16_t words = 0; // offset of the item's data, in 16-bit words
    std::uint8_t length = 0;
};

/// The list under construction; the index is collected here and written at the end.
struct Builder
{
    VmAddress block = 0;
    std::uint32_t allocated = 0;
    std::uint32_t words = 0;
    std::vector<Entry> entries;
};

Builder gBuilder;

std::uint32_t IndexBytes(std::size_t entries)
{
    // Rounded up to an even size because offsets count 16-bit words: three entries take 9 bytes
    // and the index 10.
    return (static_cast<std::uint32_t>(entries) * kEntryBytes + 1) & ~1u;
}

bool ReadEntry(VmAddress list, int i, Entry& entry)
{
    if (list == 0 || i < kVmListHeader)
        return false;
    std::array<std::uint8_t, kEntryBytes> header{};
    vmread(header.data(), list, kEntryBytes);
    // The header's data follows the index directly, so its offset gives the number of entries.
    const std::uint32_t entries =
        (std::uint32_t{header[0]} | std::uint32_t{header[1]} << 8) * 2 / kEntryBytes;
    // Entry 0 is the header, so item i sits in entry i + 1. A header offset of 5 words means 10
    // index bytes and 10 / 3 = 3 entries; the padding byte is lost in the division.
    if (static_cast<std::uint32_t>(i + 1) >= entries)
        return false;
    std::array<std::uint8_t, kEntryBytes> bytes{};
    vmread(bytes.data(), list + kEntryBytes * static_cast<std::uint32_t>(i + 1), kEntryBytes);
    entry.words = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    entry.length = bytes[2];
    return true;
}

VmAddress ItemAddress(VmAddress list, const Entry& entry)
{
    return list + 2 * std::uint32_t{entry.words};
}

} // namespace

bool vmlistbegin(std::string_view header)
{
    gBuilder = Builder{};
    return vmlistadd(header);
}

bool vmlistadd(std::string_view item)
{
    Builder& b = gBuilder;
    if (item.size() > kVmListMaxItem || b.entries.size() >= kVmListMaxEntries ||
        b.words + (item.size() + 1) / 2 > kVmListMaxWords)
        return false;
    const auto length = static_cast<std::uint32_t>(item.size());
    // Leaves at least one zero byte after the item and starts the next one at an even offset: 3
    // bytes take 4, 4 bytes take 6.
    const std::uint32_t step = (length + 2) & ~1u;
    const std::uint32_t used = b.words * 2;
    if (b.allocated - used < step) {
        // With no block yet this is a first allocation. On failure the builder keeps its old block
        // and entries.
        const VmAddress grown = vmrealloc(b.block, b.allocated + kVmListGrowth);
        if (grown == 0 || VmFaulted())
            return false;
        b.block = grown;
        b.allocated += kVmListGrowth;
    }
    std::array<char, kVmListMaxItem + 2> stored{};
    std::copy(item.begin(), item.end(), stored.begin());
    vmwrite(b.block + used, stored.data(), step);
    b.entries.push_back({static_cast<std::uint16_t>(b.words), static_cast<std::uint8_t>(length)});
    b.words += step / 2;
    return true;
}

std::uint32_t vmlistend(VmAddress& list)
{
    Builder b = std::move(gBuilder);
    gBuilder = Builder{};
    list = 0;
    if (b.entries.empty())
        return 0;
    const std::uint32_t index = IndexBytes(b.entries.size());
    const std::uint32_t used = b.words * 2;
    const VmAddress block = vmrealloc(b.block, used + index);
    if (block == 0 || VmFaulted()) {
        vmfree(b.block);
        return 0;
    }
    // The ranges can overlap with the target above the source, so the copy must run from the end
    // backwards.
    if (vmmovedown(block + index, block, used) == 0) {
        vmfree(block);
        return 0;
    }
    std::vector<std::uint8_t> bytes(index, 0);
    for (std::size_t e = 0; e < b.entries.size(); ++e) {
        // Offsets were counted from the start of the data; with a 10-byte index each grows by 5
        // words.
        const std::uint32_t words = b.entries[e].words + index / 2;
        bytes[e * kEntryBytes] = static_cast<std::uint8_t>(words);
        bytes[e * kEntryBytes + 1] = static_cast<std::uint8_t>(words >> 8);
        bytes[e * kEntryBytes + 2] = b.entries[e].length;
    }
    vmwrite(block, bytes.data(), index);
    const auto items = static_cast<std::uint32_t>(b.entries.size() - 1);
    // A header of two bytes or more has its first two replaced by the item count, low byte first:
    // 300 is stored as 44, 1.
    if (b.entries.front().length >= 2) {
        const std::array<std::uint8_t, 2> count{static_cast<std::uint8_t>(items),
                                                static_cast<std::uint8_t>(items >> 8)};
        vmwrite(block + index, count.data(), 2);
    }
    list = block;
    // A list with only a header also returns 0; a nonzero list address tells it from a failure.
    return items;
}

std::size_t vmlistget(VmAddress list, int i, std::span<char> out)
{
    Entry entry;
    if (!ReadEntry(list, i, entry))
        return 0;
    vmread(out.data(), ItemAddress(list, entry),
           static_cast<std::uint32_t>(std::min<std::size_t>(entry.length, out.size())));
    // The full length, even when out was too small, so a caller can detect truncation.
    return entry.length;
}

std::string vmlistitem(VmAddress list, int i)
{
    Entry entry;
    if (!ReadEntry(list, i, entry))
        return {};
    std::string text(entry.length, '\0');
    vmread(text.data(), ItemAddress(list, entry), entry.length);
    return text;
}

std::string vmlisthead(VmAddress list)
{
    return vmlistitem(list, kVmListHeader);
}

void vmlistput(VmAddress list, int i, std::string_view data)
{
    Entry entry;
    if (!ReadEntry(list, i, entry))
        return;
    std::array<char, kVmListMaxItem> bytes{};
    // An item's length is fixed: longer data is cut and shorter data is padded with zero bytes.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), entry.length), bytes.begin());
    vmwrite(ItemAddress(list, entry), bytes.data(), entry.length);
}

// For a header of two bytes or more this also replaces the stored item count.
void vmlistsethead(VmAddress list, std::string_view data)
{
    vmlistput(list, kVmListHeader, data);
}
