// Column properties over a descriptor (see fields.h).
#include "db/fields.h"

#include "qel/message.h"

#include <algorithm>
#include <cstring>

namespace {

// The record property numbers that DbMapFieldId gives to the x and y columns of a table.
constexpr std::int32_t kXProperty = 20;
constexpr std::int32_t kYProperty = 21;

// Copies the value's bytes in the machine's own order and returns how many were written, or -1
// when out is too small. The type of the argument sets that width, which is why DbDescriptorProp
// casts some values first.
template <typename T> int Put(std::span<std::uint8_t> out, T value)
{
    if (out.size() < sizeof(T))
        return -1;
    std::memcpy(out.data(), &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

/// A text with its NUL; -1 when the buffer cannot hold both.
int PutText(std::span<std::uint8_t> out, std::string_view text)
{
    if (out.size() < text.size() + 1)
        return -1;
    std::memcpy(out.data(), text.data(), text.size());
    out[text.size()] = 0;
    return static_cast<int>(text.size() + 1);
}

/// A name field of 11 bytes: the name (at most 10 characters) padded with NULs.
int PutName(std::span<std::uint8_t> out, std::string_view name)
{
    if (out.size() < kColumnNameField)
        return -1;
    std::fill_n(out.begin(), kColumnNameField, std::uint8_t{0});
    // Stopping one short keeps the last byte NUL: a name of 10 characters fills bytes 0 to 9 and
    // byte 10 stays 0. The buffer must hold all 11 bytes even for a short name.
    const std::size_t n = std::min(name.size(), kColumnNameField - 1);
    std::memcpy(out.data(), name.data(), n);
    return static_cast<int>(kColumnNameField);
}

std::uint8_t Bit(const ColumnDescriptor& desc, std::uint8_t flag)
{
    return (desc.flags & flag) != 0 ? 1 : 0;
}

bool IsReadOnly(const ColumnDescriptor& desc, const FieldFacts& facts)
{
    // The stored flag is only one of several grounds. Clearing it does not make a memo, a
    // coordinate column or a field of a read-only layer writable.
    return (desc.flags & kColReadOnly) != 0 || facts.layerReadOnly || desc.Origin() == kOriginReadOnly ||
           desc.IsMemo() || facts.recordProperty == kXProperty || facts.recordProperty == kYProperty;
}

/// The text of a write: the bytes up to the first NUL.
std::string_view TextOf(std::span<const std::uint8_t> value)
{
    const auto* begin = reinterpret_cast<const char*>(value.data());
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, value.size()));
    // Without a NUL the whole value is the text, so writers may pass it with or without an end
    // mark.
    return {begin, nul ? static_cast<std::size_t>(nul - begin) : value.size()};
}

bool ByteOf(std::span<const std::uint8_t> value, std::uint8_t& out)
{
    // Exactly one byte is accepted here, whereas WordOf takes two or more and reads the first two.
    if (value.size() != 1)
        return false;
    out = value[0];
    return true;
}

bool WordOf(std::span<const std::uint8_t> value, std::uint16_t& out)
{
    if (value.size() < sizeof(out))
        return false;
    std::memcpy(&out, value.data(), sizeof(out));
    return true;
}

void SetFlag(ColumnDescriptor& desc, std::uint8_t flag, bool on)
{
    desc.flags = static_cast<std::uint8_t>(on ? (desc.flags | flag) : (desc.flags & ~flag));
}

/// Text writes of codes 7, 20 and 21.
int ApplyText(ColumnDescriptor& desc, int code, std::string_view text, bool& changed)
{
    // A write to a virtual column is accepted and dropped: the result is 0 and changed stays
    // false.
    if (desc.type == kTypeVirtual)
        return 0;
    const bool isLong = code == static_cast<int>(ColumnProperty::LongText);
    // An overlong text is refused whole, before the descriptor is touched.
    if (text.size() > (isLong ? kLongTextMax : kShortTextMax))
        return -1;
    std::string& target = isLong                                                ? desc.longText
                          : code == static_cast<int>(ColumnProperty::FirstText) ? desc.firstText
                                                                                : desc.secondText;
    const bool numbered = code == static_cast<int>(ColumnProperty::FirstText) && desc.firstMessage != 0;
    // A numbered heading is compared by the text of its message, since that is what readers see.
    // Writing the text already shown is thus no change.
    if ((numbered ? MsgText(MessageNumber{desc.firstMessage}) : target) == text)
        return 0;
    target.assign(text);
    // DbDescriptorProp prefers a nonzero message number to firstText, so the number must be
    // cleared or the new heading would never be seen.
    if (code == static_cast<int>(ColumnProperty::FirstText))
        desc.firstMessage = 0;
    if (isLong)
        SetFlag(desc, kColLongTextChanged, true);
    changed = true;
    return 0;
}

} // namespace

std::int32_t DbDescriptorType(const ColumnDescriptor& desc)
{
    // A column without a value class but with a pseudo id takes its type from the record property;
    // for the rest, class and type letter decide.
    if (desc.valueClass == kClassNone && desc.pseudoId >= 0)
        return static_cast<std::int32_t>(DbPropertyType(desc.pseudoId));
    return DbValueTypeOfClass(desc.valueClass, desc.type);
}

// Returns the number of bytes written, or -1 for an unknown code or a buffer that is too small.
// Text results count their NUL.
int DbDescriptorProp(const ColumnDescriptor& desc, const FieldFacts& facts, int code,
                     std::span<std::uint8_t> out)
{
    switch (static_cast<ColumnProperty>(code)) {
    case ColumnProperty::DisplayByte:
        return Put(out, desc.displayByte);
    case ColumnProperty::Name:
        return PutName(out, desc.name);
    case ColumnProperty::TypeLetter:
        return Put(out, desc.type);
    case ColumnProperty::Width:
        return Put(out, desc.width);
    case ColumnProperty::Decimals:
        return Put(out, desc.decimals);
    case ColumnProperty::ValueType:
        return Put(out, static_cast<std::int16_t>(DbDescriptorType(desc)));
    case ColumnProperty::LongText:
        return PutText(out, desc.longText);
    case ColumnProperty::Property8:
        // A memo column reports 0 here, whatever value is stored.
        return Put(out, desc.IsMemo() ? std::uint8_t{0} : desc.property8);
    case ColumnProperty::Shown:
        // kColFlag2 marks a hidden column, so the answer is inverted: a set flag reads as 0 and a
        // clear one as 1. DbApplyFieldProp inverts it again when writing.
        return Put(out, static_cast<std::uint8_t>(1 - Bit(desc, kColFlag2)));
    case ColumnProperty::Position:
        return Put(out, desc.position);
    case ColumnProperty::Flag1:
        return Put(out, Bit(desc, kColFlag1));
    case ColumnProperty::Flag3:
        return Put(out, Bit(desc, kColFlag3));
    case ColumnProperty::Property13:
        return Put(out, desc.property13);
    case ColumnProperty::ReadOnly:
        return Put(out, static_cast<std::uint8_t>(IsReadOnly(desc, facts) ? 1 : 0));
    case ColumnProperty::Origin:
        return Put(out, static_cast<std::uint8_t>(desc.Origin()));
    case ColumnProperty::RecordProperty:
        return Put(out, facts.recordProperty);
    case ColumnProperty::Property17:
        return Put(out, desc.property17);
    case ColumnProperty::Property18:
        return Put(out, desc.property18);
    case ColumnProperty::RelatedField:
        // The descriptor holds only the name, so the caller must have put the id into
        // facts.related beforehand. Without a name the answer is -1.
        return Put(out, desc.relatedName.empty() ? std::int32_t{-1} : facts.related.value);
    case ColumnProperty::FirstText:
        return PutText(out,
                       desc.firstMessage != 0 ? MsgText(MessageNumber{desc.firstMessage}) : desc.firstText);
    case ColumnProperty::SecondText:
        return PutText(out, desc.secondText);
    case ColumnProperty::Property23:
        return Put(out, desc.property23);
    case ColumnProperty::LongTextChanged:
        return Put(out, Bit(desc, kColLongTextChanged));
    case ColumnProperty::DisplayWidth:
        // A stored display width of 0 means that none was set, and one more than the column width
        // is used: a width of 12 reads as 13.
        return Put(out,
                   static_cast<std::uint16_t>(desc.displayWidth != 0 ? desc.displayWidth : desc.width + 1));
    case ColumnProperty::RelatedName:
        return PutName(out, desc.relatedName);
    default:
        return -1;
    }
}

// The caller must look at both results: -1 means refused with desc unaltered, while 0 with changed
// false means accepted with nothing to store.
int DbApplyFieldProp(ColumnDescriptor& desc, int code, std::span<const std::uint8_t> value, bool& changed)
{
    changed = false;
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    const auto property = static_cast<ColumnProperty>(code);
    switch (property) {
    case ColumnProperty::LongText:
    case ColumnProperty::FirstText:
    case ColumnProperty::SecondText:
        return ApplyText(desc, code, TextOf(value), changed);
    case ColumnProperty::Property8:
    case ColumnProperty::Property13:
        if (!ByteOf(value, byte))
            return -1;
        (property == ColumnProperty::Property8 ? desc.property8 : desc.property13) = byte;
        break;
    case ColumnProperty::Shown:
        if (!ByteOf(value, byte))
            return -1;
        SetFlag(desc, kColFlag2, byte == 0);
        break;
    case ColumnProperty::Flag1:
    case ColumnProperty::Flag3:
        if (!ByteOf(value, byte))
            return -1;
        SetFlag(desc, property == ColumnProperty::Flag1 ? kColFlag1 : kColFlag3, byte != 0);
        break;
    case ColumnProperty::ReadOnly:
        if (!ByteOf(value, byte))
            return -1;
        // For memo columns and those with an origin above 1 the flag is not the caller's to set;
        // the write is ignored without an error.
        if (desc.Origin() > 1 || desc.IsMemo())
            return 0;
        SetFlag(desc, kColReadOnly, byte != 0);
        break;
    case ColumnProperty::Position:
    case ColumnProperty::Property17:
    case ColumnProperty::Property18:
    case ColumnProperty::Property23:
        if (!WordOf(value, word))
            return -1;
        (property == ColumnProperty::Position     ? desc.position
         : property == ColumnProperty::Property17 ? desc.property17
         : property == ColumnProperty::Property18 ? desc.property18
                                                  : desc.property23) = word;
        break;
    case ColumnProperty::RelatedName: {
        const std::string_view name = TextOf(value);
        // Ten characters is the most that PutName can give back, so a longer name is refused, not
        // cut. Whether such a column exists is not checked here, and an empty name ends the
        // relation.
        if (name.size() > kColumnNameField - 1)
            return -1;
        desc.relatedName.assign(name);
        break;
    }
    // Name, type letter, width and decimals end up here, as do the derived properties: they can be
    // read but not set.
    default:
        return -1;
    }
    // Unlike texts, which are compared first, the other writes count as a change even when the new
    // value equals the old one.
    changed = true;
    return 0;
}
