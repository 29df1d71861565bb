// Lists of virtual memory in token files: the descriptor, the writer and the reader.
#include "forms/vmlist.h"

#include "forms/formlayout.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/vmheap.h"
#include "sys/vmitems.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <array>
#include <cstring>
#include <messages/forms.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// One pair of descriptor bytes. The width counts bytes in the item; for a text field 0 means that
// the text runs to its NUL.
struct Field
{
    std::uint8_t type = 0;
    std::uint8_t width = 0;
};
using ItemFields = std::vector<Field>;

constexpr std::string_view kEntrySeparator = "\n  ";

/// The items of one entry as the descriptor gives them; nullopt when it does not end with its pair
/// 253, 255.
std::optional<std::vector<ItemFields>> ParseDescriptor(std::span<const std::byte> fields)
{
    // One item is open from the start, because an end pair closes an item and only then opens the
    // next. The bytes 0 2, 4 8, 253 0, 0 2, 253 255 give two items, the first with two fields and
    // the second with one.
    std::vector<ItemFields> items(1);
    for (std::size_t at = 0; at + 1 < fields.size(); at += 2) {
        const auto type = std::to_integer<std::uint8_t>(fields[at]);
        const auto width = std::to_integer<std::uint8_t>(fields[at + 1]);
        if (type != kVmFieldEnd) {
            items.back().push_back({type, width});
            continue;
        }
        if (width == kVmDescriptorEnd)
            return items;
        items.emplace_back();
    }
    return std::nullopt;
}

// These types share one treatment: the width alone decides how the bytes are read. A field that is
// neither a number nor text takes up its width in the item but has no token in the file.
bool IsNumber(const Field& f)
{
    return f.type == 0 || f.type == 4 || f.type == 11 || f.type == 14;
}

// Bytes 2 and 3 of a list header, low byte first: 3 and 0 mean three items per entry. A short
// header or a zero counts as 1, so callers can divide by the result.
std::uint16_t ItemsPerEntry(std::span<const std::byte> header)
{
    if (header.size() < 4)
        return 1;
    const auto n = static_cast<std::uint16_t>(std::to_integer<unsigned>(header[2]) |
                                              std::to_integer<unsigned>(header[3]) << 8);
    return n == 0 ? 1 : n;
}

/// A number field's value as text; nullopt for a width that is no number's.
std::optional<std::string> NumberText(const char* at, std::uint8_t width)
{
    switch (width) {
    case 1:
        // One byte is unsigned while the wider integers are signed: 0xFF reads as 255, but 0xFFFF
        // as -1.
        return std::to_string(static_cast<unsigned char>(*at));
    case 2: {
        std::int16_t v;
        // Fields are packed without alignment, so the value is copied out and not read through a
        // cast pointer.
        std::memcpy(&v, at, 2);
        return std::to_string(v);
    }
    case 4: {
        std::int32_t v;
        std::memcpy(&v, at, 4);
        return std::to_string(v);
    }
    case 8: {
        double v;
        std::memcpy(&v, at, 8);
        return TokFormatDouble(v);
    }
    default:
        return std::nullopt;
    }
}

// The reverse of NumberText. The caller must have checked that width bytes fit at the target; an
// unknown width stores nothing. One byte keeps the low 8 bits, so 255 and -1 both store 0xFF.
bool StoreNumber(char* at, std::uint8_t width, const std::string& token)
{
    switch (width) {
    case 1:
        *at = static_cast<char>(TokParseInt(token) & 0xFF);
        return true;
    case 2: {
        const auto v = static_cast<std::int16_t>(TokParseInt(token));
        std::memcpy(at, &v, 2);
        return true;
    }
    case 4: {
        const std::int32_t v = TokParseInt(token);
        std::memcpy(at, &v, 4);
        return true;
    }
    case 8: {
        const double v = TokParseDouble(token);
        std::memcpy(at, &v, 8);
        return true;
    }
    default:
        return false;
    }
}

/// Writes the fields of one item; false on a write error or a descriptor that does not fit.
bool WriteItem(TokStream& out, const std::array<char, kVmListItemBuffer>& item, const ItemFields& fields,
               bool& first, bool& misfit)
{
    std::size_t at = 0;
    for (const Field& f : fields) {
        std::optional<std::string> text;
        std::size_t width = f.width;
        if (IsNumber(f)) {
            // The room is checked before NumberText touches the bytes, so a descriptor longer than
            // the buffer never causes a read past it.
            if (at + width > item.size() || !(text = NumberText(item.data() + at, f.width))) {
                misfit = true;
                return false;
            }
        } else if (f.type == kVmFieldText) {
            const std::size_t room = item.size() - at;
            // The search for the NUL stops at the field's width or the buffer's end. With width 0,
            // "km" takes 3 bytes, its NUL included; with width 10 it takes all 10. If no NUL is
            // found at width 0, length equals room and the extra byte makes the check below report
            // a misfit.
            const std::size_t length =
                strnlen(item.data() + at, f.width == 0 ? room : std::min<std::size_t>(f.width, room));
            text = TokQuote(std::string_view(item.data() + at, length));
            if (f.width == 0)
                width = length + 1;
        }
        if (at + width > item.size()) {
            misfit = true;
            return false;
        }
        at += width;
        // A failed write leaves misfit false, which is how the caller knows not to show the
        // descriptor message.
        if (text && (!TokWriteSep(out, first, text->size()) || !TokWriteText(out, *text)))
            return false;
    }
    return true;
}

enum class FieldRead
{
    Stored,
    ListEnd,
    Misfit,
};

/// Reads the fields of one item into item; bytes receives how many bytes it holds.
FieldRead ReadItem(TokStream& in, std::array<char, kVmListItemBuffer>& item, const ItemFields& fields,
                   std::size_t& bytes)
{
    bytes = 0;
    for (const Field& f : fields) {
        std::size_t width = f.width;
        if (IsNumber(f) || f.type == kVmFieldText) {
            const std::optional<std::string> token = TokReadToken(in);
            // Only a bare brace closes the list; a quoted "}" is an ordinary text value. The end
            // of the input counts as the list's end too.
            if (!token || (!in.lastQuoted && *token == "}"))
                return FieldRead::ListEnd;
            if (f.type == kVmFieldText) {
                const std::string text = token->substr(0, kVmListTextToken);
                width = f.width == 0 ? text.size() + 1 : f.width;
                if (bytes + width > item.size())
                    return FieldRead::Misfit;
                // The buffer arrives zeroed, so a short text is padded with NULs and a width of 0
                // gets its terminator. A longer text is cut to the field: "Kilometers" in 4 bytes
                // becomes "Kilo", with no NUL.
                std::memcpy(item.data() + bytes, text.data(), std::min(text.size(), width));
            } else if (bytes + width > item.size() || !StoreNumber(item.data() + bytes, f.width, *token)) {
                return FieldRead::Misfit;
            }
        }
        if (bytes + width > item.size())
            return FieldRead::Misfit;
        bytes += width;
    }
    return FieldRead::Stored;
}

// Returns false so that a caller can report and fail in one statement.
bool ReadFault()
{
    ErrShowText(MsgText(kMsgVmListReadFault));
    return false;
}

/// Reads the entries of a list that vmlistbegin started; false when the list cannot be built.
bool ReadEntries(TokStream& in, const std::vector<ItemFields>& items)
{
    // Each turn reads one entry, item by item in descriptor order, with a fresh zeroed buffer for
    // each item.
    for (;;) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            std::array<char, kVmListItemBuffer> item{};
            std::size_t bytes = 0;
            const FieldRead r = ReadItem(in, item, items[k], bytes);
            if (r == FieldRead::Misfit)
                return ReadFault();
            // A list that ends inside an entry keeps the item begun; one that ends before an
            // entry's first value keeps nothing more.
            if (r == FieldRead::ListEnd && k == 0 && bytes == 0)
                return true;
            if (!vmlistadd(std::string_view(item.data(), bytes)))
                return false;
            if (r == FieldRead::ListEnd)
                return true;
        }
    }
}

} // namespace

bool WksWriteVmList(TokStream& out, VmAddress place, const VmListDescription& description)
{
    const auto items = ParseDescriptor(description.fields);
    if (!TokWriteText(out, " { "))
        return false;
    const std::string head = place != 0 ? vmlisthead(place) : std::string();
    // An existing list is split by its own header; the description's header serves only when there
    // is no list. The descriptor may name fewer items than an entry has, but not more.
    const std::uint16_t perEntry =
        ItemsPerEntry(place != 0 ? std::as_bytes(std::span(head)) : description.header);
    if (!items || items->size() > perEntry) {
        ErrShowText(MsgText(kMsgVmListWriteFault));
        return false;
    }
    // The head's first two bytes count items, not entries: 6 items at 3 per entry make 2 entries.
    // A place of 0 has an empty head, so the count is 0 and an empty pair of braces is written.
    const std::uint32_t count =
        head.size() >= 2 ? (static_cast<std::uint8_t>(head[0]) | static_cast<std::uint8_t>(head[1]) << 8) : 0;
    const std::uint32_t entries = count / perEntry;
    bool first = true;
    for (std::uint32_t e = 0; e < entries; ++e) {
        if (e > 0) {
            if (!TokWriteText(out, kEntrySeparator))
                return false;
            // The line break already parts the entries, so the next value counts as the first of
            // its line again.
            first = true;
        }
        for (std::size_t k = 0; k < items->size(); ++k) {
            std::array<char, kVmListItemBuffer> item{};
            // Items lie in one flat row: with three per entry, item 2 of entry 1 is number 5.
            vmlistget(place, static_cast<int>(e * perEntry + k), item);
            bool misfit = false;
            if (!WriteItem(out, item, (*items)[k], first, misfit)) {
                if (misfit)
                    ErrShowText(MsgText(kMsgVmListWriteFault));
                return false;
            }
        }
    }
    // The loop does not look for virtual-memory faults; one that is pending makes the whole write
    // fail here.
    return TokWriteText(out, " }\n") && !VmFaulted();
}

bool WksReadVmList(TokStream& in, VmAddress& place, const VmListDescription& description)
{
    // The old list goes first, so place must hold 0 or a list on entry. After any failure it is 0
    // and never a freed address.
    vmfree(place);
    place = 0;
    if (!TokReadOpen(in))
        return false;
    const auto items = ParseDescriptor(description.fields);
    if (!items || items->size() > ItemsPerEntry(description.header) ||
        description.header.size() < kVmListHeaderSize)
        return ReadFault();
    // The view takes kVmListHeaderSize bytes unchecked; the size test above has to come first.
    const std::string_view header(reinterpret_cast<const char*>(description.header.data()),
                                  kVmListHeaderSize);
    if (!vmlistbegin(header))
        return false;
    const bool read = ReadEntries(in, *items);
    VmAddress list = 0;
    // The list is ended even after a failed read, because this call gives the address by which the
    // partial list can be freed.
    vmlistend(list);
    if (!read || list == 0 || VmFaulted()) {
        vmfree(list);
        return false;
    }
    place = list;
    return true;
}

// The parameter a carries the address of a VmListDescription, which must still exist when the
// block is read, and data points to the list's address.
TokResult TOKBLK_RVMHEAP(TokStream& in, void* data, TokParam a, TokParam, int, void*)
{
    const auto* description = reinterpret_cast<const VmListDescription*>(a);
    if (data == nullptr || description == nullptr)
        return TokResult::Failed;
    return WksReadVmList(in, *static_cast<VmAddress*>(data), *description) ? TokResult::Ok
                                                                           : TokResult::Failed;
}

// The writing partner takes the same parameters. Only a null data pointer is refused; a list
// address of 0 writes an empty list.
TokResult TOKBLK_WVMHEAP(TokStream& out, void* data, TokParam a, TokParam, int, void*)
{
    const auto* description = reinterpret_cast<const VmListDescription*>(a);
    if (data == nullptr || description == nullptr)
        return TokResult::Failed;
    return WksWriteVmList(out, *static_cast<const VmAddress*>(data), *description) ? TokResult::Ok
                                                                                   : TokResult::Failed;
}
