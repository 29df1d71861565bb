// Colour values: RGB, numbered colours, mixes, ramps and names.
#include "platform/colour.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>

namespace {

// Turns 32-bit colour values into RGB and text, and back. A value is explicit, with its components
// inside it, or numbered, or none. Numbered values are looked up in one shared table at the moment
// of use, so changing an entry changes what values already handed out resolve to. Mixing resolves
// both ends through that table and gives an explicit colour, unless one end is none or the scale
// is zero. The names written for colours are in forms that the name parser reads.
struct NamedColour
{
    std::string_view name;
    Rgb rgb;
};

// The sixteen basic colours, in swatch order (four rows of four).
constexpr std::array<NamedColour, kColourBasicCount> kBasic{{
    {"Black", {0, 0, 0}},
    {"Gray", {128, 128, 128}},
    {"LightGray", {192, 192, 192}},
    {"White", {255, 255, 255}},
    {"DarkRed", {128, 0, 0}},
    {"Red", {255, 0, 0}},
    {"Olive", {128, 128, 0}},
    {"Yellow", {255, 255, 0}},
    {"DarkGreen", {0, 128, 0}},
    {"Green", {0, 255, 0}},
    {"Teal", {0, 128, 128}},
    {"Cyan", {0, 255, 255}},
    {"DarkBlue", {0, 0, 128}},
    {"Blue", {0, 0, 255}},
    {"Purple", {128, 0, 128}},
    {"Magenta", {255, 0, 255}},
}};

// The classic screen colours, shown until ClrLoadSystemColours reads the style's.
constexpr std::array<Rgb, 25> kClassicSystem{{
    {192, 192, 192}, {0, 128, 128},   {0, 0, 128},     {128, 128, 128}, {192, 192, 192},
    {255, 255, 255}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {255, 255, 255},
    {192, 192, 192}, {192, 192, 192}, {128, 128, 128}, {0, 0, 128},     {255, 255, 255},
    {192, 192, 192}, {128, 128, 128}, {128, 128, 128}, {0, 0, 0},       {192, 192, 192},
    {255, 255, 255}, {0, 0, 0},       {223, 223, 223}, {0, 0, 0},       {255, 255, 225},
}};

// The table is built on first use, so it is ready even for a caller that runs during static
// initialisation. The classic colours take the numbers 0 to 24, their positions in the array.
std::map<std::uint32_t, Rgb>& Numbered()
{
    static std::map<std::uint32_t, Rgb> numbered = [] {
        std::map<std::uint32_t, Rgb> table;
        for (std::size_t i = 0; i < kClassicSystem.size(); ++i)
            table[static_cast<std::uint32_t>(i)] = kClassicSystem[i];
        table[kColourNumberPage] = {255, 255, 255};
        return table;
    }();
    return numbered;
}

Rgb ComponentsOf(ColourValue c)
{
    // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight; the casts drop the
    // rest. Low bits of 0xFF8000 give 255, 128, 0.
    return {static_cast<std::uint8_t>(c.value >> 16), static_cast<std::uint8_t>(c.value >> 8),
            static_cast<std::uint8_t>(c.value)};
}

char Lower(char c)
{
    // Folds ASCII letters alone, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

/// Strips "prefix(" and ")" (prefix ignoring case); none when the text is not of that shape.
std::optional<std::string_view> Inside(std::string_view text, std::string_view prefix)
{
    // The two extra characters are the parentheses. "RGB(" is too short and fails here, while
    // "RGB()" passes and gives an empty inside.
    if (text.size() < prefix.size() + 2 || !SameNoCase(text.substr(0, prefix.size()), prefix) ||
        text[prefix.size()] != '(' || text.back() != ')')
        return std::nullopt;
    // For "Index(12)" with a prefix of 5 this takes 2 characters from position 6, which is "12".
    return text.substr(prefix.size() + 1, text.size() - prefix.size() - 2);
}

/// Reads an unsigned number that fills the text exactly.
std::optional<std::uint32_t> Number(std::string_view text, int base, std::uint32_t max)
{
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Checking the end pointer refuses trailing characters, as in "12x". Signs and leading spaces
    // fail in from_chars, and a number too large for 32 bits sets its error code.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<ColourValue> ParseRgb(std::string_view inside)
{
    std::array<std::uint8_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The last part takes all that remains, so in "1,2,3,4" it is "3,4", which Number refuses.
        // Spaces after commas are refused too.
        const std::size_t comma = i + 1 < parts.size() ? inside.find(',') : inside.size();
        if (comma == std::string_view::npos)
            return std::nullopt;
        const auto part = Number(inside.substr(0, comma), 10, 255);
        if (!part)
            return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(*part);
        // On the last pass comma equals the size, and stepping past it would remove more than the
        // view holds; the minimum prevents that.
        inside.remove_prefix(std::min(comma + 1, inside.size()));
    }
    return ClrExplicit(parts[0], parts[1], parts[2]);
}

std::uint8_t MixComponent(std::uint8_t a, std::uint8_t b, std::uint32_t weight, std::uint32_t scale)
{
    // Needs weight no greater than scale, and scale above zero. The 64-bit sum cannot overflow,
    // and adding half the scale rounds to nearest: 0 and 255 at weight 1 of 2 give (255 + 1) / 2 =
    // 128.
    const std::uint64_t sum = std::uint64_t{a} * (scale - weight) + std::uint64_t{b} * weight;
    return static_cast<std::uint8_t>((sum + scale / 2) / scale);
}

Rgb FromQColor(const QColor& colour)
{
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

} // namespace

Rgb ClrToRgb(ColourValue colour)
{
    if (ClrIsExplicit(colour))
        return ComponentsOf(colour);
    if (ClrIsNumbered(colour)) {
        // The low 24 bits are the number, masked as in ClrSetNumbered so that both reach the same
        // entry. A number without an entry gives a default Rgb, and the lookup adds nothing to the
        // table.
        const auto found = Numbered().find(colour.value & 0x00FFFFFF);
        return found != Numbered().end() ? found->second : Rgb{};
    }
    return {};
}

void ClrSetNumbered(std::uint32_t number, Rgb rgb)
{
    Numbered()[number & 0x00FFFFFF] = rgb;
}

void ClrLoadSystemColours()
{
    // Without a QApplication the table keeps the colours it has.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const QPalette palette = QApplication::palette();
    ClrSetNumbered(kSysColourScrollBar, FromQColor(palette.color(QPalette::Highlight)));
    ClrSetNumbered(kSysColourWindow, FromQColor(palette.color(QPalette::Base)));
    ClrSetNumbered(kSysColourWindowFrame, FromQColor(palette.color(QPalette::Mid)));
    ClrSetNumbered(kSysColourWindowText, FromQColor(palette.color(QPalette::Text)));
    ClrSetNumbered(kSysColourWindowBackground, FromQColor(palette.color(QPalette::Dark)));
}

ColourValue ClrMix(ColourValue a, ColourValue b, std::uint32_t weight, std::uint32_t scale)
{
    // None has no components to mix, so the other colour is returned unchanged, still numbered if
    // it was.
    if (ClrIsNone(a))
        return b;
    if (ClrIsNone(b) || scale == 0)
        return a;
    // A weight above the scale would make scale - weight wrap round in unsigned arithmetic.
    weight = std::min(weight, scale);
    const Rgb x = ClrToRgb(a);
    const Rgb y = ClrToRgb(b);
    return ClrExplicit(MixComponent(x.red, y.red, weight, scale),
                       MixComponent(x.green, y.green, weight, scale),
                       MixComponent(x.blue, y.blue, weight, scale));
}

ColourValue ClrRampStep(ColourValue from, ColourValue to, std::uint32_t step, std::uint32_t last)
{
    // A ramp of one step is its start colour, even when that is none; ClrMix would return the
    // other end in that case.
    if (last == 0)
        return from;
    // Step 0 gives the start and step last the end. From black to white, step 1 of 4 gives (255 +
    // 2) / 4 = 64 in each component.
    return ClrMix(from, to, std::min(step, last), last);
}

std::string ClrName(ColourValue colour)
{
    // Room for the longest text, "Value(0xFFFFFFFF)", which is 17 characters and the terminator.
    char buffer[40];
    if (ClrIsExplicit(colour)) {
        const Rgb rgb = ComponentsOf(colour);
        for (const NamedColour& named : kBasic)
            if (named.rgb == rgb)
                return std::string(named.name);
        std::snprintf(buffer, sizeof buffer, "RGB(%u,%u,%u)", rgb.red, rgb.green, rgb.blue);
    } else if (ClrIsNumbered(colour)) {
        std::snprintf(buffer, sizeof buffer, "Index(%u)", colour.value & 0x00FFFFFF);
    } else if (ClrIsNone(colour)) {
        return "None";
    } else {
        std::snprintf(buffer, sizeof buffer, "Value(0x%08X)", colour.value);
    }
    return buffer;
}

std::optional<ColourValue> ClrFromName(std::string_view name)
{
    for (const NamedColour& named : kBasic)
        if (SameNoCase(named.name, name))
            return ClrExplicit(named.rgb);
    if (SameNoCase(name, "None"))
        return kColourNone;
    // Once the text has the shape of a form, that form decides the result: "RGB(300,0,0)" is no
    // colour, and no later form is tried.
    if (const auto inside = Inside(name, "RGB"))
        return ParseRgb(*inside);
    if (const auto inside = Inside(name, "Index")) {
        // The limit is the 24 bits a numbered value has for its number; a larger one is refused,
        // not cut.
        const auto number = Number(*inside, 10, 0x00FFFFFF);
        return number ? std::optional(ClrNumbered(*number)) : std::nullopt;
    }
    // More than two characters means at least one digit after "0x". The "0x" is taken off here
    // because from_chars does not accept it in base 16.
    if (const auto inside = Inside(name, "Value");
        inside && inside->size() > 2 && SameNoCase(inside->substr(0, 2), "0x")) {
        const auto number = Number(inside->substr(2), 16, 0xFFFFFFFF);
        return number ? std::optional(ColourValue{*number}) : std::nullopt;
    }
    return std::nullopt;
}

ColourValue ClrBasic(int index)
{
    if (index < 0 || index >= kColourBasicCount)
        return kColourBlack;
    return ClrExplicit(kBasic[static_cast<std::size_t>(index)].rgb);
}
