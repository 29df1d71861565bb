// The theme store: every thematic setting of every layer, and the defaults from which new layers'
// settings are made.
//
// A layer has at most two themes (slots 0 and 1); all data of both lives in one ThemeRecord per
// layer. One further record, the defaults record with layer id -1, is entry 0 of the directory and
// lives for the whole run. Records stay resident; the accessors are the only way in, by layer id
// and slot. Pointers the accessors return stay valid until the record is dropped.
//
// Invariants: layer ids in the directory are unique; entry 0 is the defaults record; at most
// kThmDirectoryMax entries. A record whose contents changed since it was last loaded marks the
// project modified (through the installed notifier) when another record is loaded or the store is
// flushed. Kinds read from files or scripts may be any 16-bit value: every table lookup by kind is
// checked, and a kind outside the table is neither ranged nor proportional.
#pragma once

#include "db/expr.h"
#include "graf/attr.h"
#include "platform/dlglist.h"
#include "sys/ids.h"
#include "sys/textattr.h"

#include <array>
#include <cstdint>
#include <string>

/// A number without a value; in a reference value or a bound it asks for the statistics' value.
inline constexpr double kThmNoValue = 1.0e36;
/// The number read from a numeric column whose text holds '*': counted as a value, kept out of
/// sums, extremes, signs, mean, median and mode.
inline constexpr double kThmOverflow = 1.0e37;
/// How a stored double is taken to mean no value.
constexpr bool ThmIsNoValue(double x)
{
    return x >= 5.0e35 && x <= 1.5e36;
}
/// The overflow band (5e36 to 1.5e37).
constexpr bool ThmIsOverflow(double x)
{
    return x >= 5.0e36 && x <= 1.5e37;
}

inline constexpr int kThmSlots = 2;
inline constexpr int kThmRangeLimit = 32;
inline constexpr int kThmOthersRow = 33;
inline constexpr int kThmNoDataRow = 34;
inline constexpr int kThmEntryLimit = 10;
inline constexpr int kThmPropKinds = 4;
inline constexpr int kThmDirectoryMax = 256;
/// Characters of the 80-byte texts (legend titles, patterns, row texts, value lists).
inline constexpr std::size_t kThmTextMax = 79;
/// Characters of a field expression.
inline constexpr std::size_t kThmFieldMax = 255;
/// The defaults record's layer id.
inline constexpr LayerId kThmDefaultsLayer{-1};

enum class ThemeKind : std::int16_t
{
    RangedFill = 0,
    PropFill = 1,
    RangedLine = 2,
    PropLine = 3,
    RangedSymbol = 4,
    PropSymbol = 5,
    DotDensity = 6,
};

/// 1 for a kind of the table that is ranged (0, 2, 4 and the unused 7).
bool ThmKindIsRanged(ThemeKind kind);
/// The proportional record of a kind: 0-3 for 1, 3, 5, 6; -1 for every other value.
int ThmPropIndex(ThemeKind kind);

/// Which kinds ThmGetRecord accepts.
enum class ThemeFilter : std::int16_t
{
    Ranged = 0,
    NonRanged = 1,
    Any = 2,
};

struct ThemeHeader
{
    std::int16_t themesInUse = 0; // 0-2; slots at and above hold no theme
    std::array<std::string, kThmSlots> field;
    std::array<ExprType, kThmSlots> valueType{ExprType::None, ExprType::None};
    std::array<ThemeKind, kThmSlots> kind{ThemeKind::RangedFill, ThemeKind::RangedFill};
    std::int16_t patternOwner = 0; // the slot whose theme sets pattern, line style, symbol shape
    std::int16_t sizeOwner = 0;    // line width, symbol size, fill density
    std::int16_t colourOwner = 1;  // colours
    bool operator==(const ThemeHeader&) const = default;
};

/// One range. A value v is in it when minimum <= v <= maximum.
struct RangeRecord
{
    double minimum = 0;
    double maximum = 0;
    std::int32_t actualCount = 0;
    std::int32_t requestedCount = 0;
    std::int32_t actualShare = 0; // per mille of all features
    std::int32_t requestedShare = 0;
    std::string valueList;   // stored form: "v||" single values, "lo|hi|" intervals
    std::string description; // the stored legend text
    GraphicAttr style;
    bool operator==(const RangeRecord&) const = default;
};

struct RangeSettings
{
    std::int16_t count = 5;  // 1-32
    std::int16_t method = 5; // 0-8
    double requestedMin = kThmNoValue;
    double requestedMax = kThmNoValue;
    RangeRecord noData; // its style draws features without a value
    RangeRecord others; // and features outside every range
    bool operator==(const RangeSettings&) const = default;
};

struct ProportionalRecord
{
    double low = kThmNoValue; // L; dot density: the value per dot
    std::uint8_t clampLow = 0;
    std::int16_t sizeLow = 0;
    double high = kThmNoValue; // H
    std::uint8_t clampHigh = 0;
    std::int16_t sizeHigh = 0; // dot density: the dot count that derives the value per dot
    GraphicAttr positive;      // values >= 0
    GraphicAttr negative;      // values < 0
    bool operator==(const ProportionalRecord&) const = default;
};

struct PropLegendEntry
{
    double value = kThmNoValue; // no value: computed
    std::string text;
    bool operator==(const PropLegendEntry&) const = default;
};

struct ThemeStats
{
    std::int32_t inside = 0;
    std::int32_t outside = 0;
    std::int32_t nonNegative = 0;
    std::int32_t negative = 0;
    std::int32_t missing = 0;
    std::int32_t valid = 0;
    std::int32_t total = 0;
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    double median = 0;
    double mode = 0;
    double variance = 0;
    double deviation = 0;
    double sum = 0;
    bool operator==(const ThemeStats&) const = default;
};

struct ThemeBody
{
    std::string title; // empty: the field expression
    TextAttr titleStyle;
    std::uint16_t customRowTexts = 0;
    TextAttr rowStyle;
    std::uint16_t compactRows = 0;
    std::int16_t columns = 1; // 0 counts as 1
    std::int16_t swatchSize = 20;
    ColourValue swatchOutline;
    std::uint8_t ascending = 1;
    std::uint8_t fitText = 1;
    std::string rangePattern;
    std::uint8_t showOthers = 1;
    std::uint8_t showNoData = 1;
    std::string othersText;
    std::string noDataText;
    RangeSettings ranges;
    std::array<RangeRecord, kThmRangeLimit> range;
    std::uint8_t rangesComputed = 0;
    std::int16_t entryCount = 3;
    std::uint8_t dotNegativeRow = 0;
    std::string propPattern;
    std::string dotPattern;
    std::array<ProportionalRecord, kThmPropKinds> prop;
    std::array<PropLegendEntry, kThmEntryLimit> entry;
    ThemeStats stats;
    std::uint8_t statsValid = 0;
    std::uint8_t dataChanged = 0;
    std::int16_t legendFrame = -1; // page frame 7-10 showing this theme's legend; -1 or 0 none
    bool operator==(const ThemeBody&) const = default;
};

struct ThemeRecord
{
    LayerId layer;
    ThemeHeader header;
    std::array<ThemeBody, kThmSlots> body;
    bool operator==(const ThemeRecord&) const = default;
};

/// The legend settings that every kind of legend shares, as its legend dialog and legend drawing
/// exchange them; the pattern is the kind's own row label pattern.
struct LegendSettings
{
    std::string title;
    TextAttr titleStyle;
    std::uint16_t customRowTexts = 0;
    std::string pattern;
    TextAttr rowStyle;
    std::uint16_t compactRows = 0;
    std::int16_t columns = 1;
    std::int16_t swatchSize = 20;
    ColourValue swatchOutline;
    std::uint8_t ascending = 1;
    std::uint8_t fitText = 1;
    bool operator==(const LegendSettings&) const = default;
};

/// The legend settings of a ranged theme.
struct RangedLegendSettings : LegendSettings
{
    std::uint8_t showOthers = 1;
    std::uint8_t showNoData = 1;
    std::string othersText;
    std::string noDataText;
    bool operator==(const RangedLegendSettings&) const = default;
};

/// The same for a proportional or dot-density theme; the pattern is the proportional (dot density:
/// the dot-density) label pattern, and the entry count of dot density is 2 with the negative row.
struct PropLegendSettings : LegendSettings
{
    std::int16_t entryCount = 3;
    bool operator==(const PropLegendSettings&) const = default;
};

/// Makes the store with its defaults record (entry 0). 0.
int ThmInitStore();
/// Drops every record (shutdown, tests).
void ThmStopStore();

/// The project's modified flag: called when a record changed since it was loaded is left for
/// another or flushed. Start-up installs the workspace's setter; returns the one installed before.
using ThmModifiedNotifier = void (*)();
ThmModifiedNotifier ThmSetModifiedNotifier(ThmModifiedNotifier notifier);

/// The record of the layer: null when the slot is not 0 or 1, the record is missing and not
/// created, the slot's kind fails the filter (the record still becomes the current one), or the
/// directory is full.
ThemeRecord* ThmGetRecord(LayerId layer, int slot, ThemeFilter filter, bool create);
/// The record of directory entry i; null outside the directory.
ThemeRecord* ThmLoadRecord(int index);
/// The number of directory entries (the defaults record included).
int ThmRecordCount();
/// Checks the current record for changes (marking the project modified) and forgets it.
void ThmFlushCache();
/// Takes the current record as it stands for its copy as loaded, without telling the project:
/// what changed in it before counts as saved. Start-up calls it whenever the modified flag is
/// cleared (a load or a save), so that a record filled by the load is no change once it is left.
void ThmAcceptCurrent();

int ThmDropRecord(LayerId layer);
/// Drops every record (entries 1 on) whose layer is no longer valid.
void ThmDropStaleRecords();
/// Drops the record of every layer in the list.
void ThmDropListRecords(DlgListHandle list);
/// 1 when the layer has a record with at least one theme in use.
int ThmLayerHasThemes(LayerId layer);

/// The header; without a record the defaults header with kinds fitted to the layer. Value types
/// not yet known (0 or -1) of themes in use are asked of the expression first.
int ThmGetHeader(LayerId layer, ThemeHeader& out);
/// Stores the header (making the record); the legend frames of slots at and above the themes in
/// use are cleared. -1 when no record can be made.
int ThmSetHeader(LayerId layer, const ThemeHeader& header);

/// With `fill` the ranges are computed first and no-value bounds become the statistics' extremes.
int ThmGetRangeSettings(LayerId layer, int slot, bool fill, RangeSettings& out);
/// Stores the settings; a change of method, count or bounds clears "ranges computed".
int ThmSetRangeSettings(LayerId layer, int slot, const RangeSettings& in);
int ThmGetRange(LayerId layer, int slot, int index, RangeRecord& out);
int ThmSetRange(LayerId layer, int slot, int index, const RangeRecord& in);
int ThmGetRangedLegend(LayerId layer, int slot, RangedLegendSettings& out);
int ThmSetRangedLegend(LayerId layer, int slot, const RangedLegendSettings& in);
/// With `fill` no-value reference values are replaced from the statistics.
int ThmGetProportional(LayerId layer, int slot, bool fill, ProportionalRecord& out);
int ThmSetProportional(LayerId layer, int slot, const ProportionalRecord& in);
int ThmGetPropLegend(LayerId layer, int slot, PropLegendSettings& out);
int ThmSetPropLegend(LayerId layer, int slot, const PropLegendSettings& in);
int ThmSetRowText(LayerId layer, int slot, int row, std::string_view text);
int ThmSetEntryValue(LayerId layer, int slot, int entry, double value);
/// Page rescale: multiplies text sizes, swatch sizes, line widths, symbol sizes and the sizes of
/// the proportional line and symbol records of every record by the factor. 0.
int ThmScaleSizes(double factor);
/// With two themes in use, puts neutral values into the aspects this slot does not own. 0.
int ThmApplyAspects(LayerId layer, int slot, GraphicAttr& style);
/// Makes the layer's record the defaults (no themes, no fields, no legend frames). -1 without one.
int ThmMakeDefaults(LayerId layer);

/// The value type of an expression against the layer: Error for a blank or invalid one.
ExprType ThmFieldType(LayerId layer, std::string_view expression);

/// The legend frames (page frames 7-10) are assigned by the theme legends; the store
/// calls this after making records. Installed by the legend code; nothing until then.
using ThmLegendFrameAssigner = void (*)();
ThmLegendFrameAssigner ThmSetLegendFrameAssigner(ThmLegendFrameAssigner assigner);
