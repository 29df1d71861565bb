// The value of the expression language: a kind and its payload, with the missing value of each
// kind. Values are plain and trivially copyable; a text value points at characters it does not
// own (in the string pool, in a compiled expression or in another value), so a text value is valid
// only until the pool is reset (the next outermost evaluation). A text value holds at most 255
// characters, and its characters need not end with a NUL at its length.
#pragma once

#include <cstdint>
#include <string_view>

/// The kind of a value. The numbers are shared with the table layer and are bits, so that a set
/// of kinds is a mask.
enum class ValueKind : std::uint8_t
{
    None = 0, // no value: an expression without an operand
    Number = 1,
    Name = 2, // a field name not yet replaced by the field's value
    Date = 4,
    Logical = 8,
    Text = 16,
    Memo = 32,
};

/// A set of kinds, as in a function's signature.
using KindMask = std::uint8_t;
inline constexpr KindMask kKindsValue = 0x1D; // number, date, logical or text
inline constexpr KindMask kKindsAny = 0x3F;   // any kind, names and memos included

constexpr KindMask KindBit(ValueKind kind)
{
    return static_cast<KindMask>(kind);
}

/// Missing values. A number within the band counts as missing (the band is inclusive).
inline constexpr double kMissingNumber = 1.0e36;
inline constexpr double kMissingBandLow = 5.0e35;
inline constexpr double kMissingBandHigh = 1.5e36;
inline constexpr std::int32_t kMissingDay = -1;
inline constexpr std::int32_t kEmptyDay = 0;
inline constexpr std::uint8_t kMissingLogical = 0xFF;

/// The longest text value.
inline constexpr std::size_t kAdlTextMax = 255;

/// Marks a name value that no compiled expression knows.
inline constexpr std::uint16_t kNoNameSlot = 0xFFFF;

struct AdlValue
{
    struct TextRef
    {
        const char* chars;
        std::uint16_t length;
        std::uint16_t nameSlot; // names only: the compiled expression's cache slot, or kNoNameSlot
    };

    ValueKind kind = ValueKind::None;
    union {
        double number = 0.0;
        std::int32_t day;
        std::uint8_t logical;
        std::uint32_t memo;
        TextRef text;
    };

    static AdlValue Number(double x)
    {
        AdlValue v;
        v.kind = ValueKind::Number;
        v.number = x;
        return v;
    }
    static AdlValue Date(std::int32_t d)
    {
        AdlValue v;
        v.kind = ValueKind::Date;
        v.day = d;
        return v;
    }
    static AdlValue Logical(std::uint8_t b)
    {
        AdlValue v;
        v.kind = ValueKind::Logical;
        v.logical = b;
        return v;
    }
    static AdlValue Memo(std::uint32_t block)
    {
        AdlValue v;
        v.kind = ValueKind::Memo;
        v.memo = block;
        return v;
    }
    /// A text over characters that stay valid as long as the value is used.
    static AdlValue Text(std::string_view chars)
    {
        AdlValue v;
        v.kind = ValueKind::Text;
        v.text = {chars.data(), static_cast<std::uint16_t>(chars.size()), kNoNameSlot};
        return v;
    }
    static AdlValue Name(std::string_view chars, std::uint16_t slot = kNoNameSlot)
    {
        AdlValue v;
        v.kind = ValueKind::Name;
        v.text = {chars.data(), static_cast<std::uint16_t>(chars.size()), slot};
        return v;
    }

    /// The characters of a text or a name.
    std::string_view Chars() const { return {text.chars, text.length}; }
};

constexpr bool AdlIsMissingNumber(double x)
{
    return x >= kMissingBandLow && x <= kMissingBandHigh;
}

/// True for a text of blanks only, or an empty text: the missing text.
constexpr bool AdlIsBlankText(std::string_view chars)
{
    for (char c : chars)
        if (c != ' ')
            return false;
    return true;
}
