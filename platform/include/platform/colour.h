// Colour values: the 32-bit colours that records, files and scripts keep.
//
// Forms of a value (the high byte tells them apart):
//   0x01RRGGBB  an explicit colour;
//   0x10nnnnnn  numbered colour n: 0-24 the system colours of the screen (5 the window colour,
//               12 the window background), others set by the program (1103 the page colour);
//   0x20000000  no colour (transparent);
// every other value is kept and named, but shows as black.
//
// Names have no blanks, so they are single tokens in files: "Red" and the other fifteen basic
// names for their explicit colours, "RGB(12,34,56)" for other explicit colours, "Index(5)" for
// numbered colours, "None", and "Value(0x12345678)" for anything else. ClrFromName(ClrName(v)) is v
// for every value; names are read ignoring ASCII case.
#pragma once

#include "platform/geometry.h"
#include "platform/handles.h"

#include <compare>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ColourValue
{
    std::uint32_t value = 0;

    constexpr auto operator<=>(const ColourValue&) const = default;
};

/// The RGB value that callers store for a colour: bytes 0, 1 and 2 are red, green and blue.
constexpr std::uint32_t ClrRgbPacked(Rgb rgb)
{
    return std::uint32_t{rgb.red} | std::uint32_t{rgb.green} << 8 | std::uint32_t{rgb.blue} << 16;
}

inline constexpr std::uint32_t kColourExplicitFlag = 0x01000000;
inline constexpr std::uint32_t kColourNumberedFlag = 0x10000000;
inline constexpr std::uint32_t kColourNoneValue = 0x20000000;

constexpr ColourValue ClrExplicit(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return {kColourExplicitFlag | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue};
}
constexpr ColourValue ClrExplicit(Rgb rgb)
{
    return ClrExplicit(rgb.red, rgb.green, rgb.blue);
}
constexpr ColourValue ClrNumbered(std::uint32_t number)
{
    return {kColourNumberedFlag | (number & 0x00FFFFFF)};
}

inline constexpr ColourValue kColourBlack = ClrExplicit(0, 0, 0);
inline constexpr ColourValue kColourWhite = ClrExplicit(255, 255, 255);
inline constexpr ColourValue kColourNone{kColourNoneValue};

/// Numbered colours with a meaning.
inline constexpr std::uint32_t kSysColourScrollBar = 0;
inline constexpr std::uint32_t kSysColourWindow = 5;
inline constexpr std::uint32_t kSysColourWindowFrame = 6;
inline constexpr std::uint32_t kSysColourWindowText = 8;
inline constexpr std::uint32_t kSysColourWindowBackground = 12;
inline constexpr std::uint32_t kColourNumberPage = 1103;

constexpr bool ClrIsExplicit(ColourValue c)
{
    return (c.value & 0xFF000000) == kColourExplicitFlag;
}
constexpr bool ClrIsNumbered(ColourValue c)
{
    return (c.value & 0xFF000000) == kColourNumberedFlag;
}
/// True for the no-colour value only.
constexpr bool ClrIsNone(ColourValue c)
{
    return c.value == kColourNoneValue;
}

/// The RGB of a colour: its components, a numbered colour's current RGB (black when unset), black
/// for no colour and unknown forms.
Rgb ClrToRgb(ColourValue colour);

/// Sets the RGB that a numbered colour shows.
void ClrSetNumbered(std::uint32_t number, Rgb rgb);

/// Takes the system colours from the screen's style (a no-op without an application object).
void ClrLoadSystemColours();

/// Mixes `weight` parts of `b` into `scale - weight` parts of `a`, per component, rounded; the
/// result is explicit. Weight is clamped to 0..scale; scale 0 gives `a`. When one colour is no
/// colour, the other is the result.
ColourValue ClrMix(ColourValue a, ColourValue b, std::uint32_t weight, std::uint32_t scale);

/// The colour `step / last` of the way from `from` to `to` (last 0: `from`).
ColourValue ClrRampStep(ColourValue from, ColourValue to, std::uint32_t step, std::uint32_t last);

/// Rewrites the colours of a range of rows so that they run evenly from the first row's colour to
/// the last row's. `colourOf(row)` gives a reference to a row's colour.
template <typename Rows, typename ColourOf> void ClrRamp(Rows&& rows, ColourOf colourOf)
{
    const auto count = static_cast<std::uint32_t>(std::size(rows));
    if (count < 3)
        return;
    auto first = std::begin(rows);
    const ColourValue from = colourOf(*first);
    const ColourValue to = colourOf(*std::next(first, count - 1));
    std::uint32_t step = 0;
    for (auto& row : rows)
        colourOf(row) = ClrRampStep(from, to, step++, count - 1);
}

/// The blank-free name of a colour value.
std::string ClrName(ColourValue colour);

/// The colour value of a name; none for a name that is not one of the forms.
std::optional<ColourValue> ClrFromName(std::string_view name);

/// The basic colours, in the order of the picker's swatches.
inline constexpr int kColourBasicCount = 16;
ColourValue ClrBasic(int index);

/// One slot of a palette: its colour and the name the user gave it.
struct PaletteSlot
{
    ColourValue colour;
    std::string name;
    bool operator==(const PaletteSlot&) const = default;
};

/// The slots of a palette: the indexed slots, then the absolute ones.
struct PaletteSlots
{
    std::vector<PaletteSlot> indexed;
    std::vector<PaletteSlot> absolute;
};

/// The slot counts of the colour library's palette.
inline constexpr std::size_t kPaletteIndexedSlots = 80;
inline constexpr std::size_t kPaletteAbsoluteSlots = 16;

/// The colour library's palette, which the colour picker offers: kPaletteIndexedSlots and
/// kPaletteAbsoluteSlots slots, black and unnamed until a palette file is loaded into them. A slot
/// without a name is not offered.
PaletteSlots& ClrPalette();
/// Empties the palette's slots again (start-up, tests).
void ClrResetPalette();

/// Lets the user choose a colour, starting from `colour`, in the colour picker dialog. True and the
/// choice in `colour` after OK; false (colour unchanged) after Cancel or when the dialog fails.
/// `owner` is the window that owns the dialog (none: no owner).
bool ClrPick(WindowHandle owner, ColourValue& colour);

/// Registers the colour picker's dialog schema.
void ClrRegisterDialogs();

/// The colour picker's template and state record.
inline constexpr std::uint16_t kColourPickerTemplate = 1951;
struct ColourPickState
{
    ColourValue colour;
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
    std::uint8_t noColour = 0;
    char name[40] = {};
};
