// The themes of older workspace files: five dialog-state blocks (theme variables, range settings,
// proportional and dot-density settings, legends) and the two tables of range rows of the
// "Ranges" block, turned into theme records of the layers they name after such a file is read.
//
//   ThemeVars { Count { 1 } LayerA { "US_STATES:us_states" } FieldA { "POP" } TypeA { 2 } ... }
//   RangeSet  { MethodA { 4 } CountA { 5 } ... }
//   Ranges    { RngA0 { Min { 0 } Max { 10 } ... } ... }
//
// Each older record holds two theme entries, A and B; their fields are named with the entry's
// letter last. Invariants: the row tables always hold 34 rows of each entry (the defaults until a
// file gives others); every count, method, kind and size taken from the older records is brought
// into the bounds of the current theme record before it is stored.
#pragma once

#include "display/themes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

/// The older templates.
inline constexpr std::uint16_t kOldThemeVarsDialog = 1600;
inline constexpr std::uint16_t kOldRangeSetDialog = 1605;
inline constexpr std::uint16_t kOldProportionalDialog = 1610;
inline constexpr std::uint16_t kOldDotsDialog = 1615;
inline constexpr std::uint16_t kOldLegendsDialog = 1630;

inline constexpr int kOldEntries = 2; // A and B
inline constexpr int kOldRows = 34;   // rows 0-31 ranges, 32 others, 33 no data
inline constexpr int kOldOthersRow = 32;
inline constexpr int kOldNoDataRow = 33;
inline constexpr int kOldLegendTexts = 35;      // the dot pattern, then the rows' texts
inline constexpr std::size_t kOldRowSize = 166; // a row as the "Ranges" block's form lays it out
inline constexpr std::size_t kOldNameSize = 64;
inline constexpr std::size_t kOldFieldSize = 128;
inline constexpr std::size_t kOldTextSize = 40;
inline constexpr std::size_t kOldTitleSize = 80;

/// The theme variables: how many themes, and for each entry its layer, field and older type.
struct OldThemeEntry
{
    char layer[kOldNameSize] = ""; // an optional file prefix; "Datapoint": the first point table
    char field[kOldFieldSize] = "";
    std::int16_t type = 0; // 1-4, see ThmOldKind
};
struct OldThemeVars
{
    std::int16_t count = 0;
    std::array<OldThemeEntry, kOldEntries> entry{};
    std::int16_t colourOwner = 0;
    std::int16_t patternOwner = 0;
    std::int16_t sizeOwner = 0;
    std::int16_t themesOn = 0;
};

struct OldRangeSet
{
    struct Entry
    {
        std::int16_t method = 0; // 4 is the current method 5
        std::int16_t count = 0;
    };
    std::array<Entry, kOldEntries> entry{};
};

/// The proportional fill, line and symbol settings of each entry (symbol sizes in points).
struct OldProportional
{
    struct Entry
    {
        std::int16_t fillLow = 0, fillHigh = 0;
        std::uint32_t fillFore = 0, fillBack = 0;
        std::int16_t fillPattern = 0, fillDensity = 0;
        std::int16_t lineLow = 0, lineHigh = 0;
        std::uint32_t lineColour = 0;
        std::int16_t lineStyle = 0, lineWidth = 0;
        std::int16_t symbolLow = 0, symbolHigh = 0;
        std::uint32_t symbolColour = 0;
        std::int16_t symbol = 0, symbolSize = 0;
    };
    std::array<Entry, kOldEntries> entry{};
};

struct OldDots
{
    struct Entry
    {
        double valuePerDot = 0;
        std::int32_t dotCount = 0;
        std::int16_t symbol = 0, size = 0; // size in points
        std::uint32_t colour = 0;
    };
    std::array<Entry, kOldEntries> entry{};
};

/// A text style as older records keep it.
struct OldTextStyle
{
    std::int16_t face = 0;
    std::int16_t size = 0; // points
    std::uint32_t colour = 0;
    std::int16_t flag1 = 0, flag2 = 0;
};

struct OldLegends
{
    struct Entry
    {
        char title[kOldTitleSize] = "";
        OldTextStyle titleStyle;
        OldTextStyle rowStyle;
        std::int16_t defaultTexts = 0; // 0: the rows' own texts
        std::int16_t spaced = 0;       // 0: compact rows
        std::int16_t columns = 0;
        std::int16_t swatch = 0;
        std::uint32_t outline = 0;
        std::int16_t descending = 0;
        std::int16_t fitText = 0;
        std::int16_t showOthers = 0, showNoData = 0;
        std::int16_t entries = 0, negativeRow = 0;
        char pattern[kOldTextSize] = "";
        char texts[kOldLegendTexts][kOldTextSize] = {}; // 0 the dot pattern, then rows 0-33
        double values[kThmEntryLimit] = {};
    };
    std::array<Entry, kOldEntries> entry{};
};

/// One range row of the older tables.
struct OldRow
{
    std::int16_t number = 0; // from 1
    double minimum = 0, maximum = 0;
    std::string valueText;
    std::int32_t requested = 0, count = 0;
    float requestedShare = 0, share = 0; // percent
    std::uint32_t fillFore = 0, fillBack = 0;
    std::int16_t pattern = 0, density = 0;
    std::uint32_t lineColour = 0;
    std::int16_t lineStyle = 0, lineWidth = 0;
    std::uint32_t symbolColour = 0;
    std::int16_t symbol = 0, symbolSize = 0; // an index into the symbol set, points
};

/// The older blocks a file held; null for one it did not.
struct ThmOldBlocks
{
    const OldThemeVars* vars = nullptr;
    const OldRangeSet* ranges = nullptr;
    const OldProportional* proportional = nullptr;
    const OldDots* dots = nullptr;
    const OldLegends* legends = nullptr;
};

/// Registers the schemas of the five older templates.
void ThmRegisterOldDialogs();

/// Makes the two row tables with their defaults: row k numbered k + 1, pattern 1, density 100,
/// back colour 0, line style 1 and width 1, symbol index 1 and size 0, and fore, line and symbol
/// colour (k mod 15) + 1 of the palette. 1.
int ThmInitLegendDefaults();

/// A row of a table as its form lays it out, stored or read (the "Ranges" block's store). False
/// for a table or row outside the tables.
bool ThmStoreOldRow(int table, int row, std::span<const std::byte, kOldRowSize> bytes);
bool ThmLoadOldRow(int table, int row, std::span<std::byte, kOldRowSize> bytes);
/// The row decoded.
OldRow ThmOldRow(int table, int row);

/// The current kind of an older theme type on a layer of the given type (LayerType).
ThemeKind ThmOldKind(int oldType, int layerType);

/// Converts the older blocks into the themes of the layers they name. -1, converting nothing,
/// when one of the five is missing; 0 otherwise. A name that no layer has records error 8613 with
/// the name, and that layer's themes are not converted.
int ThmConvertOldBlocks(const ThmOldBlocks& blocks);
