// The "FillInfo" block reader and the style tables it builds.
#include "graf/startup.h"
#include "graf/styles.h"
#include "sys/stylelib.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Turns the text of one block into tables of fills, dot fills, lines, symbols and hatches and
// makes them the current styles. LOAD_FILLS drives it: ReadBlock has a FillInfoReader fill a local
// StyleTables and checks the list sizes, then StyleTablesInstall derives the name library and
// replaces g_tables. The reader takes tokens strictly in sequence, so an entry method must consume
// exactly its own tokens, or the next keyword is misread. A failed block leaves the current tables
// as they were. StyleTables::Fill, Line and Hatch later find entries by number.
constexpr std::size_t kKeywordLength = 9; // keywords compare on this many characters

enum class Kind : int
{
    Fill = 0,
    DotFill = 1,
    Line = 2,
    Symbol = 3,
    Icon = 4,
    Hatch = 5,
    Bitmap = 6,
    End = 7,
    Unknown = 8,
};

struct KeywordDef
{
    std::string_view word;
    Kind kind;
};

// Words here must be lower case, because KindOf lowers only the word it is given, and no longer
// than kKeywordLength, because a longer one could never equal the cut word.
constexpr std::array<KeywordDef, 8> kKeywords{{
    {"fill", Kind::Fill},
    {"dotfill", Kind::DotFill},
    {"line", Kind::Line},
    {"symbol", Kind::Symbol},
    {"icon", Kind::Icon},
    {"hatch", Kind::Hatch},
    {"bitmap", Kind::Bitmap},
    {"}", Kind::End},
}};

// Replaced as a whole by StyleTablesInstall and handed out by reference through
// StyleTablesCurrent.
StyleTables g_tables;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

Kind KindOf(std::string_view word)
{
    // After the cut the lengths must be equal, so "FILL" matches "fill" but "fills" does not.
    word = word.substr(0, std::min(word.size(), kKeywordLength));
    for (const KeywordDef& k : kKeywords) {
        if (k.word.size() != word.size())
            continue;
        if (std::equal(word.begin(), word.end(), k.word.begin(),
                       [](char a, char b) { return Lower(a) == b; }))
            return k.kind;
    }
    return Kind::Unknown;
}

/// Reads entries of the block; every failure is a malformed or out-of-limit entry.
class FillInfoReader
{
public:
    explicit FillInfoReader(TokStream& in) : in_(in) {}

    bool Read(StyleTables& out)
    {
        Kind current = Kind::Unknown;
        for (;;) {
            const std::optional<std::string> word = TokReadToken(in_);
            if (!word)
                return false; // the block never ended
            // A quoted word is data even when it is spelled like a keyword, so a quoted "}" does
            // not end the block.
            const Kind kind = in_.lastQuoted ? Kind::Unknown : KindOf(*word);
            // Any change of kind starts a new run, and so does a stray unknown word. With fill A,
            // fill B, line L, fill C the second fill run empties the list, and only C is left.
            if (kind != current) {
                Begin(kind, out);
                current = kind;
            }
            if (kind == Kind::End)
                return true;
            if (!ReadEntry(kind, out))
                return false;
        }
    }

private:
    /// A new run of a kind replaces the list that an earlier run of that kind made.
    void Begin(Kind kind, StyleTables& out)
    {
        // The dash budget belongs to one run of lines, so it goes back to zero together with the
        // list it measures.
        switch (kind) {
        case Kind::Fill:
            out.fills.clear();
            break;
        case Kind::DotFill:
            out.dotFills.clear();
            break;
        case Kind::Line:
            out.lines.clear();
            dashBytes_ = 0;
            break;
        case Kind::Symbol:
            out.symbols.clear();
            break;
        case Kind::Hatch:
            out.hatches.clear();
            break;
        default:
            break;
        }
    }

    bool ReadEntry(Kind kind, StyleTables& out)
    {
        // Where nothing is read, the arguments of the entry come back to the loop in Read as words
        // of their own and pass there as unknown, unless one of them is an unquoted keyword.
        switch (kind) {
        case Kind::Fill:
            return ReadFill(out);
        case Kind::DotFill:
            return ReadDotFill(out);
        case Kind::Line:
            return ReadLine(out);
        case Kind::Symbol:
            return ReadSymbol(out);
        case Kind::Hatch:
            return ReadHatch(out);
        default:
            return true; // icons, bitmaps and unknown words read nothing
        }
    }

    bool Text(std::string& out)
    {
        std::optional<std::string> t = TokReadToken(in_);
        if (!t)
            return false;
        out = std::move(*t);
        return true;
    }

    bool Number(std::int32_t& out)
    {
        // Only a missing token fails here; the number that TokParseInt makes of the text is taken
        // as it is.
        std::optional<std::string> t = TokReadToken(in_);
        if (!t)
            return false;
        out = TokParseInt(*t);
        return true;
    }

    bool Count(int& out, int limit)
    {
        std::int32_t n = 0;
        // The callers use the result as an array bound or a size, so a negative count or one above
        // the limit must stop the block before anything is indexed.
        if (!Number(n) || n < 0 || n > limit)
            return false;
        out = n;
        return true;
    }

    bool Byte(std::uint8_t& out)
    {
        std::int32_t n = 0;
        if (!Number(n))
            return false;
        // The value wraps modulo 256 instead of failing: 300 becomes 44 and -45 becomes 211.
        // ReadFill relies on the wrap to carry negative numbers through a byte.
        out = static_cast<std::uint8_t>(n);
        return true;
    }

    /// A pattern: number, width and height, then width x height cells.
    bool Pattern(PatternSlot& slot, std::vector<std::uint8_t>& cells)
    {
        std::int32_t number = 0, w = 0, h = 0;
        if (!Number(number) || !Number(w) || !Number(h))
            return false;
        // Both sizes are stored in bytes, and the bound also keeps the cell list at 255 x 255 =
        // 65025 entries or fewer. A zero size is accepted and means that no cells follow.
        if (w < 0 || h < 0 || w > 255 || h > 255)
            return false;
        // The text gives width before height, but the slot takes height first.
        slot = {static_cast<std::uint16_t>(number), static_cast<std::uint8_t>(h),
                static_cast<std::uint8_t>(w)};
        cells.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        for (std::uint8_t& c : cells)
            if (!Byte(c))
                return false;
        return true;
    }

    bool ReadFill(StyleTables& out)
    {
        FillDef f;
        int n = 0, m = 0;
        // The count is checked against the slot limit before the loop indexes patternNames,
        // patternSlots and patterns with it.
        if (!Text(f.name) || !Text(f.secondName) || !Count(n, kFillPatternSlots))
            return false;
        f.header.patternCount = static_cast<std::uint8_t>(n);
        for (int i = 0; i < n; ++i) {
            std::vector<std::uint8_t> cells;
            if (!Text(f.patternNames[i]) || !Pattern(f.header.patternSlots[i], cells))
                return false;
            // The cells are needed only until they are packed into row masks; unlike a dot fill, a
            // fill does not keep them.
            SGrafPatternBits(cells, f.header.patternSlots[i].rows, f.header.patternSlots[i].columns,
                             f.patterns[i]);
        }
        if (!Count(m, kFillHatchEntries))
            return false;
        f.header.hatchCount = static_cast<std::uint8_t>(m);
        for (int i = 0; i < m; ++i) {
            HatchEntry& e = f.header.hatches[i];
            std::int32_t key = 0;
            std::array<std::uint8_t, 6> v{};
            if (!Text(f.hatchNames[i]) || !Number(key))
                return false;
            for (std::uint8_t& b : v)
                if (!Byte(b))
                    return false;
            e.sizeKey = static_cast<std::uint16_t>(key);
            // The second byte of each family is signed: a -45 in the text was stored as 211 and
            // becomes -45 again here.
            e.family1 = {v[0], static_cast<std::int8_t>(v[1]), v[2]};
            e.family2 = {v[3], static_cast<std::int8_t>(v[4]), v[5]};
        }
        out.fills.push_back(std::move(f));
        return true;
    }

    bool ReadDotFill(StyleTables& out)
    {
        DotFillDef f;
        if (!Text(f.name) || !Text(f.secondName) || !Count(f.patternCount, kDotFillPatternSlots))
            return false;
        for (int i = 0; i < f.patternCount; ++i) {
            if (!Pattern(f.patternSlots[i], f.cells[i]))
                return false;
            // One side may exceed 32 as long as the other does not: 40 x 32 passes and 33 x 33
            // fails the whole block.
            if (f.patternSlots[i].rows > 32 && f.patternSlots[i].columns > 32)
                return false; // a dot-fill pattern may not be both wider and taller than 32 cells
        }
        out.dotFills.push_back(std::move(f));
        return true;
    }

    bool ReadLine(StyleTables& out)
    {
        LineStyleEntry e;
        int c = 0;
        std::int32_t flag = 0;
        if (!Text(e.name) || !Byte(e.strokes) || !Byte(e.spacing) || !Count(c, 255))
            return false;
        e.dashes.resize(static_cast<std::size_t>(c));
        for (DashPair& d : e.dashes)
            if (!Byte(d.state) || !Byte(d.length))
                return false;
        if (!Number(flag))
            return false;
        e.tickInterval = static_cast<std::uint8_t>(flag);
        // The two tick values stand in the text only when the interval is not zero; reading them
        // regardless would swallow the next keyword.
        if (e.tickInterval != 0 && (!Byte(e.tickLength) || !Byte(e.tickSide)))
            return false;
        const int bytes = 1 + 2 * c;
        // The test looks at the total before this entry, so the entry that crosses the limit is
        // still kept and those after it in the run are dropped. It comes after all tokens of the
        // entry are read, which keeps the reader in step.
        if (dashBytes_ >= kDashBytesMax)
            return true; // read, not kept
        dashBytes_ += bytes;
        // A line without dashes gets one pair, so a kept entry has at least one. The budget above
        // counted it as 1 byte, from 1 + 2 * 0.
        if (e.dashes.empty())
            e.dashes.push_back({1, 1});
        out.lines.push_back(std::move(e));
        return true;
    }

    bool ReadSymbol(StyleTables& out)
    {
        SymbolEntry e;
        if (!Text(e.name) || !Byte(e.low) || !Byte(e.code))
            return false;
        out.symbols.push_back(std::move(e));
        return true;
    }

    bool ReadHatch(StyleTables& out)
    {
        HatchDef h;
        int k = 0;
        if (!Text(h.name) || !Text(h.secondName) || !Count(k, kHatchStepsMax))
            return false;
        h.steps.resize(static_cast<std::size_t>(k));
        for (HatchStep& s : h.steps) {
            std::int32_t pattern = 0, period = 0;
            if (!Number(pattern) || !Number(period) || !Byte(s.keyA) || !Byte(s.keyB))
                return false;
            s.pattern = static_cast<std::uint32_t>(pattern);
            // Clamped where Byte would wrap: a period of 300 becomes 255, not 44.
            s.period = static_cast<std::uint8_t>(std::clamp(period, 0, 255));
        }
        out.hatches.push_back(std::move(h));
        return true;
    }

    TokStream& in_;
    int dashBytes_ = 0;
};

// Flattens the names into lists with a fixed number of items per entry. Entry i starts at i times
// that number, and the items after its names stay empty, so the padding must match kFillItems,
// kLineItems and kSymbolItems.
StyleLibrary LookupLibrary(const StyleTables& t)
{
    StyleLibrary lib;
    for (const FillDef& f : t.fills) {
        lib.fills.items.push_back(f.name);
        lib.fills.items.push_back(f.secondName);
        lib.fills.items.resize(lib.fills.items.size() + kFillItems - 2);
    }
    for (const LineStyleEntry& l : t.lines) {
        lib.lines.items.push_back(l.name);
        lib.lines.items.resize(lib.lines.items.size() + kLineItems - 1);
    }
    for (const SymbolEntry& s : t.symbols) {
        lib.symbols.items.push_back(s.name);
        lib.symbols.items.resize(lib.symbols.items.size() + kSymbolItems - 1);
        // One code per symbol, in the same order as the names, with the code byte on top: code 2
        // and low 5 give 0x0205, or 517.
        lib.symbolCodes.push_back(static_cast<std::uint16_t>(s.code << 8 | s.low));
    }
    return lib;
}

TokResult ReadBlock(TokStream& in, StyleTables& tables)
{
    if (!TokReadOpen(in))
        return TokResult::Failed;
    FillInfoReader reader(in);
    if (!reader.Read(tables))
        return TokResult::Failed;
    // Fill and Line add these counts to the number they are asked for, so a block with fewer
    // entries would shift or lose the built-in ones. Hatches and dot fills have no minimum.
    if (tables.fills.size() < kBuiltinFills || tables.lines.size() < kBuiltinLines ||
        tables.symbols.size() < kBuiltinSymbols)
        return TokResult::Failed;
    return TokResult::Ok;
}

} // namespace

PatternBitsResult SGrafPatternBits(const std::vector<std::uint8_t>& cells, int rows, int columns,
                                   PatternDef& out)
{
    out.rows = static_cast<std::uint8_t>(rows);
    out.columns = static_cast<std::uint8_t>(columns);
    out.masks.clear();
    // A pattern without cells, or with too few for its size, gets no masks and counts as all zero;
    // its rows and columns are set all the same.
    if (columns <= 0 || rows <= 0 || cells.size() < static_cast<std::size_t>(rows) * columns)
        return PatternBitsResult::AllZero;
    // Up to 32 columns a row takes one mask, above that as many as cover it: 40 columns take two.
    const int perRow = columns > 32 ? (columns + 31) / 32 : 1;
    const int cellsPerMask = columns > 32 ? 32 : columns;
    bool allZero = true, allOnes = true;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = cells.data() + static_cast<std::size_t>(r) * columns;
        for (int w = 0; w < perRow; ++w) {
            std::uint32_t bits = 0;
            for (int b = 0; b < 32; ++b) {
                // A narrow row repeats until the mask is full, and a wide row starts again from
                // its first cell in the last mask. Eight cells 1,0,0,0,0,0,0,0 give 0x80808080;
                // with 40 columns the second mask holds cells 32 to 39 and then 0 to 23.
                const int cell = columns > 32 ? (w * 32 + b) % columns : b % cellsPerMask;
                // The first cell ends up in the highest bit, and a cell sets its bit only when it
                // is exactly 1.
                bits = bits << 1 | (row[cell] == 1 ? 1u : 0u);
            }
            allZero = allZero && bits == 0;
            allOnes = allOnes && bits == 0xFFFFFFFFu;
            out.masks.push_back(bits);
        }
    }
    if (allZero)
        return PatternBitsResult::AllZero;
    return allOnes ? PatternBitsResult::AllOnes : PatternBitsResult::Mixed;
}

const FillDef* StyleTables::Fill(int number) const
{
    // Built-in entries come first in the list and have negative numbers: 0 is the first entry
    // after them and -1 the last of them.
    const long index = static_cast<long>(number) + kBuiltinFills;
    if (index >= 0 && index < static_cast<long>(fills.size()))
        return &fills[static_cast<std::size_t>(index)];
    // An unknown number falls back to entry number 1, and to null when the list is too short for
    // that, so callers must still test the result.
    const std::size_t one = kBuiltinFills + 1;
    return one < fills.size() ? &fills[one] : nullptr;
}

const LineStyleEntry* StyleTables::Line(int number) const
{
    const long index = static_cast<long>(number) + kBuiltinLines;
    if (index >= 0 && index < static_cast<long>(lines.size()))
        return &lines[static_cast<std::size_t>(index)];
    const std::size_t one = kBuiltinLines + 1;
    return one < lines.size() ? &lines[one] : nullptr;
}

const HatchDef* StyleTables::Hatch(int number) const
{
    // Hatches are numbered from zero with no built-in offset, and an unknown number gives null
    // instead of a substitute.
    if (number < 0 || number >= static_cast<int>(hatches.size()))
        return nullptr;
    return &hatches[static_cast<std::size_t>(number)];
}

const StyleTables& StyleTablesCurrent()
{
    return g_tables;
}

void StyleTablesInstall(StyleTables tables)
{
    // The library has to be built before the move empties the tables. Pointers that Fill, Line or
    // Hatch gave out from the old tables are invalid after this call.
    StyleSetLibrary(LookupLibrary(tables));
    g_tables = std::move(tables);
}

TokResult LOAD_FILLS(TokStream& in, void* /*data*/, TokParam /*a*/, TokParam /*b*/, int /*instance*/,
                     void* /*argument*/)
{
    // Reading into a local object keeps a half-read block away from the current styles. It also
    // starts empty, so a block must bring all the required entries itself.
    StyleTables tables;
    const TokResult result = ReadBlock(in, tables);
    if (result == TokResult::Ok)
        StyleTablesInstall(std::move(tables));
    return result;
}

bool StyleLoadConfig(const std::string& path)
{
    TokBlkTable table;
    GrafAddConfigBlocks(table);
    return TokFileRead(path, TokKindMask(TokKind::Config), table, nullptr, true, kTokAllBlocks);
}
