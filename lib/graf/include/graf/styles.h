// The style library as the drawing code reads it: fills, dot fills, line styles, symbols and
// hatches, loaded from the "FillInfo" block of the configuration file mero.cfg.
//
// LOAD_FILLS is the block's reader. Each run of entries of one kind forms one list (a later run
// of the same kind replaces the earlier one); the first entries of each list are the built-in
// ones (5 fills, 3 lines, 4 symbols). Fill and line numbers count the user's entries from 0, and
// negative numbers name the built-in entries just before them (-1 the last built-in one). A
// number that names no entry is drawn as entry 1. Every count read from the file is checked
// against its limit; an entry that breaks one fails the block.
#pragma once

#include "tok/handler.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kFillPatternSlots = 8;
inline constexpr int kFillHatchEntries = 4;
inline constexpr int kDotFillPatternSlots = 4;
inline constexpr int kHatchStepsMax = 33;
inline constexpr int kBuiltinFills = 5;
inline constexpr int kBuiltinLines = 3;
inline constexpr int kBuiltinSymbols = 4;
inline constexpr int kDashBytesMax = 7000; // line entries beyond this much dash data are not kept
inline constexpr int kPatternCellsMax = 255 * 255;

/// A pattern as row masks: one 32-bit mask per row (bit 31 the first column), or C / 32 masks per
/// row when C is above 32. A narrow row repeats across its 32 bits.
struct PatternDef
{
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;
    std::vector<std::uint32_t> masks;
};

/// How a pattern's cells look as masks.
enum class PatternBitsResult : int
{
    Mixed = 0,
    AllOnes = 1,
    AllZero = 2,
};

/// Turns cells (rows x columns values, row by row, 1 set) into row masks.
PatternBitsResult SGrafPatternBits(const std::vector<std::uint8_t>& cells, int rows, int columns,
                                   PatternDef& out);

/// One family of hatch lines of a hatch entry.
struct HatchFamily
{
    std::uint8_t def = 255;    // hatch definition number; 255 = absent
    std::int8_t direction = 0; // -1 and 1 turn the lines diagonal, others keep them straight
    std::uint8_t angle = 0;    // carried, not used by the brush builder
    bool Present() const { return def != 255; }
};

/// A hatch entry of a fill: family 1 draws horizontal lines, family 2 vertical ones.
struct HatchEntry
{
    std::uint16_t sizeKey = 0;
    HatchFamily family1, family2;
};

struct PatternSlot
{
    std::uint16_t size = 0;
    std::uint8_t rows = 0, columns = 0;
};

struct FillDefHeader
{
    std::uint8_t patternCount = 0;
    std::uint8_t hatchCount = 0;
    std::array<PatternSlot, kFillPatternSlots> patternSlots{};
    std::array<HatchEntry, kFillHatchEntries> hatches{};
};

struct FillDef
{
    std::string name, secondName;
    std::array<std::string, kFillPatternSlots> patternNames;
    std::array<PatternDef, kFillPatternSlots> patterns;
    std::array<std::string, kFillHatchEntries> hatchNames;
    FillDefHeader header;
};

struct DotFillDef
{
    std::string name, secondName;
    int patternCount = 0;
    std::array<PatternSlot, kDotFillPatternSlots> patternSlots{};
    std::array<std::vector<std::uint8_t>, kDotFillPatternSlots> cells;
};

/// One step of a hatch definition: the line pattern across one period, and the densities it suits.
struct HatchStep
{
    std::uint32_t pattern = 0; // bit 31 first
    std::uint8_t period = 0;   // 255 stands for 256; 0 means 32 pixels of nothing
    std::uint8_t keyA = 0;     // density key when the family is alone
    std::uint8_t keyB = 0;     // density key when both families are present
    int Period() const { return period == 255 ? 256 : period; }
};

struct HatchDef
{
    std::string name, secondName;
    std::vector<HatchStep> steps; // at most kHatchStepsMax, keys ascending
};

/// One pair of a dash pattern: pen state (0 a gap) and length in multiples of the line's width.
struct DashPair
{
    std::uint8_t state = 1;
    std::uint8_t length = 1;
};

/// The side of a line a line style's ticks stand on; any other value draws them across the line.
inline constexpr std::uint8_t kTickOneSide = 1, kTickOtherSide = 2;

struct LineStyleEntry
{
    std::string name;
    std::uint8_t strokes = 1;      // parallel strokes; 0 draws none
    std::uint8_t spacing = 1;      // further pairs lie this many stroke widths further in
    std::uint8_t tickInterval = 0; // 0 no ticks
    std::uint8_t tickLength = 0;   // in multiples of the total width
    std::uint8_t tickSide = 0;     // kTickOneSide, kTickOtherSide, else across
    std::vector<DashPair> dashes;  // at least one pair
};

struct SymbolEntry
{
    std::string name;
    std::uint8_t low = 0;
    std::uint8_t code = 0; // the character of the symbol set
};

struct StyleTables
{
    std::vector<FillDef> fills; // built-in fills first
    std::vector<DotFillDef> dotFills;
    std::vector<LineStyleEntry> lines; // built-in lines first
    std::vector<SymbolEntry> symbols;  // built-in symbols first
    std::vector<HatchDef> hatches;

    int UserFillCount() const { return static_cast<int>(fills.size()) - kBuiltinFills; }
    int UserLineCount() const { return static_cast<int>(lines.size()) - kBuiltinLines; }

    /// The fill named by a signed fill number; fill 1 for a number that names none; null when
    /// the library has no fill 1 either.
    const FillDef* Fill(int number) const;
    /// The line style named by a signed style number; style 1 for one that names none.
    const LineStyleEntry* Line(int number) const;
    /// Hatch definition by number; null when there is none.
    const HatchDef* Hatch(int number) const;
};

/// The loaded tables (empty until LOAD_FILLS succeeded once).
const StyleTables& StyleTablesCurrent();
/// Makes tables current and hands their names and symbols to the style-library lookups.
void StyleTablesInstall(StyleTables tables);

/// The "FillInfo" block reader. Ok when the block was read, every count in it kept its limit and
/// every kind has at least its built-in entries; then the tables become current. Failed
/// otherwise, and the tables that were current stay.
TokResult LOAD_FILLS(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Reads the "FillInfo" block of a configuration file; false when the file or the block fails.
bool StyleLoadConfig(const std::string& path);
