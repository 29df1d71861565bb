// The themes of older workspace files. See display/oldthemes.h.
#include "display/oldthemes.h"

#include "db/database.h"
#include "display/elements.h"
#include "display/page.h"
#include "display/thmstats.h"
#include "display/thmtext.h"
#include "graf/symbols.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlgschema.h"
#include "qel/error.h"
#include "sys/syserror.h"
#include "sys/textattr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Turns the theme blocks of older workspace files into current theme records. Schemas built here
// tie named edit controls to byte offsets in the older structures, and ThmRegisterOldDialogs
// registers them. Range rows travel separately: ThmStoreOldRow puts their raw bytes into tables
// shared by the whole process, and ThmOldRow decodes them. ThmConvertOldBlocks then decides which
// layers get which entries, and ConvertLayer writes a layer's header first and its theme bodies
// after it. The rows must be stored before the conversion, because the range styles and limits
// come from those tables and not from the blocks passed in.
constexpr char kEntryLetters[kOldEntries] = {'A', 'B'};
constexpr std::uint16_t kEntryItems = 100; // entry k's items start at 101 + 100 k
constexpr int kOldMethodEqualCount = 4;    // the older number of the method that is now 5
constexpr int kCurrentMethodEqualCount = 5;
// Stays below 32767, so the clamped dot count fits the 16-bit sizeHigh it is stored in.
constexpr int kMaxDotCount = 32000;
constexpr int kPointsPerInch = 72;
constexpr int kPageUnitsPerInch = 1000;
constexpr int kLegendFirstFrame = 7;
constexpr int kLegendSecondFrame = 8;
constexpr int kDefaultColourCycle = 15;

// The row layout of the "Ranges" block's form (resources/forms/olderranges.form).
namespace row {
// Byte offsets of a packed row: each field starts where the one before it ends, so the double at 2
// runs to 10 and the 80 text bytes at 18 run to 98. The last field, two bytes at 140, ends at 142,
// and kOldRowSize must cover that.
constexpr std::size_t kNumber = 0, kMinimum = 2, kMaximum = 10, kValues = 18, kValuesSize = 80;
constexpr std::size_t kRequested = 98, kCount = 102, kRequestedShare = 106, kShare = 110;
constexpr std::size_t kFillFore = 114, kFillBack = 118, kPattern = 122, kDensity = 124;
constexpr std::size_t kLineColour = 126, kLineStyle = 130, kLineWidth = 132;
constexpr std::size_t kSymbolColour = 134, kSymbol = 138, kSymbolSize = 140;
} // namespace row

using RowBytes = std::array<std::byte, kOldRowSize>;

struct OldThemeState
{
    // One table per entry, indexed by row. The range rows come first from index 0, and the
    // "others" and "no data" rows are found at kOldOthersRow and kOldNoDataRow.
    std::array<std::array<RowBytes, kOldRows>, kOldEntries> rows{};
};

OldThemeState& State()
{
    // Built on first use and kept until the program ends, so rows stored by one call are there for
    // a later conversion.
    static OldThemeState state;
    return state;
}

// Copies the bytes out because the packed offsets are not aligned for their types: the minimum is
// a double at offset 2. T alone sets how many bytes are read, so it must match the field's width
// in the layout, and the offset is not checked.
template <typename T> T Get(const RowBytes& bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Callers name T explicitly. Left to deduction, a literal 1 would be an int and write four bytes,
// so storing the pattern at 122 would also overwrite the density at 124.
template <typename T> void Put(RowBytes& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

bool InTables(int table, int index)
{
    return table >= 0 && table < kOldEntries && index >= 0 && index < kOldRows;
}

// The schemas: every field an edit control named after it, with the entry's letter last.

DlgControl Edit(std::uint16_t item, std::string name, DlgField field)
{
    return {item, std::move(name), DlgControlType::Edit, field, DlgControlFlags::None, 0, 0};
}

void AddButtons(DlgSchema& schema)
{
    // Buttons carry no bound field and are marked NotSaved. Their items 1 and 2 lie below 101,
    // where the field items begin.
    schema.controls.push_back({1, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back({2, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
}

/// Adds the controls of one entry's fields: their names with the entry's letter, items counting
/// up from the first.
class EntryControls
{
public:
    // Keeps a reference to the schema, so the schema must outlive this object. The base is the
    // entry's byte offset within the whole block, and the entry must be below kOldEntries to have
    // a letter.
    EntryControls(DlgSchema& schema, int entry, std::size_t base, std::uint16_t firstItem)
        : schema_(schema), letter_(kEntryLetters[entry]), base_(base), item_(firstItem)
    {
    }

    // DlgBind gives an offset counted from the start of S. Adding the entry's base, and for a
    // nested structure its place within the entry, makes it count from the start of the block, as
    // the schema needs.
    template <typename S, typename M> void Add(const char* name, M S::*member, std::size_t within = 0)
    {
        DlgField field = DlgBind(member);
        field.offset += static_cast<std::uint32_t>(base_ + within);
        AddField(name, field);
    }

    void AddText(const std::string& name, std::size_t offset, std::size_t size)
    {
        AddField(name, {static_cast<std::uint32_t>(base_ + offset), static_cast<std::uint32_t>(size),
                        DlgStorage::Text});
    }

    void AddReal(const std::string& name, std::size_t offset)
    {
        AddField(name, {static_cast<std::uint32_t>(base_ + offset), sizeof(double), DlgStorage::F64});
    }

    // Adds the five fields of a nested text style. The prefix keeps two styles of one entry apart:
    // "Title" in entry A gives TitleFaceA to TitleFlag2A, and "Row" gives RowFaceA to RowFlag2A.
    void AddStyle(const char* prefix, std::size_t within)
    {
        using T = OldTextStyle;
        const std::string p(prefix);
        Add((p + "Face").c_str(), &T::face, within);
        Add((p + "Size").c_str(), &T::size, within);
        Add((p + "Colour").c_str(), &T::colour, within);
        Add((p + "Flag1").c_str(), &T::flag1, within);
        Add((p + "Flag2").c_str(), &T::flag2, within);
    }

private:
    void AddField(const std::string& name, DlgField field)
    {
        // Items are handed out in call order, so inserting a field in the middle of a schema
        // renumbers those after it in the same entry. The letter makes the names differ between
        // entries: Layer becomes LayerA and LayerB.
        schema_.controls.push_back(Edit(item_++, name + letter_, field));
    }

    DlgSchema& schema_;
    char letter_;
    std::size_t base_;
    std::uint16_t item_;
};

// Byte offset of entry k in block R. E must be the element type of R's entry array, since its size
// is the step from one entry to the next.
template <typename R, typename E> std::size_t EntryBase(int k)
{
    return offsetof(R, entry) + static_cast<std::size_t>(k) * sizeof(E);
}

std::uint16_t FirstItem(int k)
{
    // Gives 101 for k = 0, 201 for k = 1 and 301 for k = 2.
    return static_cast<std::uint16_t>(kEntryItems * (k + 1) + 1);
}

DlgSchema VarsSchema()
{
    using S = OldThemeVars;
    using E = OldThemeEntry;
    DlgSchema schema{kOldThemeVarsDialog, "oldthemevars.ui", sizeof(S), {}};
    schema.controls = {
        Edit(101, "Count", DlgBind(&S::count)),
        Edit(102, "ColourOwner", DlgBind(&S::colourOwner)),
        Edit(103, "PatternOwner", DlgBind(&S::patternOwner)),
        Edit(104, "SizeOwner", DlgBind(&S::sizeOwner)),
        Edit(105, "ThemesOn", DlgBind(&S::themesOn)),
    };
    for (int k = 0; k < kOldEntries; ++k) {
        // The shared fields above already use 101 to 105, so the entries move up by one block of
        // numbers: entry A starts at 201 and entry B at 301.
        EntryControls c(schema, k, EntryBase<S, E>(k), FirstItem(k + 1));
        c.Add("Layer", &E::layer);
        c.Add("Field", &E::field);
        c.Add("Type", &E::type);
    }
    AddButtons(schema);
    return schema;
}

DlgSchema RangeSetSchema()
{
    using S = OldRangeSet;
    using E = S::Entry;
    DlgSchema schema{kOldRangeSetDialog, "oldrangeset.ui", sizeof(S), {}};
    for (int k = 0; k < kOldEntries; ++k) {
        EntryControls c(schema, k, EntryBase<S, E>(k), FirstItem(k));
        c.Add("Method", &E::method);
        c.Add("Count", &E::count);
    }
    AddButtons(schema);
    return schema;
}

DlgSchema ProportionalSchema()
{
    using S = OldProportional;
    using E = S::Entry;
    DlgSchema schema{kOldProportionalDialog, "oldproportional.ui", sizeof(S), {}};
    for (int k = 0; k < kOldEntries; ++k) {
        EntryControls c(schema, k, EntryBase<S, E>(k), FirstItem(k));
        c.Add("FillLow", &E::fillLow);
        c.Add("FillHigh", &E::fillHigh);
        c.Add("FillFore", &E::fillFore);
        c.Add("FillBack", &E::fillBack);
        c.Add("FillPattern", &E::fillPattern);
        c.Add("FillDensity", &E::fillDensity);
        c.Add("LineLow", &E::lineLow);
        c.Add("LineHigh", &E::lineHigh);
        c.Add("LineColour", &E::lineColour);
        c.Add("LineStyle", &E::lineStyle);
        c.Add("LineWidth", &E::lineWidth);
        c.Add("SymbolLow", &E::symbolLow);
        c.Add("SymbolHigh", &E::symbolHigh);
        c.Add("SymbolColour", &E::symbolColour);
        c.Add("Symbol", &E::symbol);
        c.Add("SymbolSize", &E::symbolSize);
    }
    AddButtons(schema);
    return schema;
}

DlgSchema DotsSchema()
{
    using S = OldDots;
    using E = S::Entry;
    DlgSchema schema{kOldDotsDialog, "olddots.ui", sizeof(S), {}};
    for (int k = 0; k < kOldEntries; ++k) {
        EntryControls c(schema, k, EntryBase<S, E>(k), FirstItem(k));
        c.Add("ValuePerDot", &E::valuePerDot);
        c.Add("DotCount", &E::dotCount);
        c.Add("DotSymbol", &E::symbol);
        c.Add("DotSize", &E::size);
        c.Add("DotColour", &E::colour);
    }
    AddButtons(schema);
    return schema;
}

DlgSchema LegendsSchema()
{
    using S = OldLegends;
    using E = S::Entry;
    DlgSchema schema{kOldLegendsDialog, "oldlegends.ui", sizeof(S), {}};
    for (int k = 0; k < kOldEntries; ++k) {
        EntryControls c(schema, k, EntryBase<S, E>(k), FirstItem(k));
        // Title, the two styles and the twelve settings after them take 23 items, so in entry A
        // they run from 101 to 123 and Text0 gets 124.
        c.Add("Title", &E::title);
        c.AddStyle("Title", offsetof(E, titleStyle));
        c.AddStyle("Row", offsetof(E, rowStyle));
        c.Add("DefaultTexts", &E::defaultTexts);
        c.Add("Spaced", &E::spaced);
        c.Add("Columns", &E::columns);
        c.Add("Swatch", &E::swatch);
        c.Add("Outline", &E::outline);
        c.Add("Descending", &E::descending);
        c.Add("FitText", &E::fitText);
        c.Add("ShowOthers", &E::showOthers);
        c.Add("ShowNoData", &E::showNoData);
        c.Add("Entries", &E::entries);
        c.Add("NegativeRow", &E::negativeRow);
        c.Add("Pattern", &E::pattern);
        // Array elements have no member pointer to bind, so their offsets are worked out from the
        // index. Text0 holds the dot pattern and the text of row n is at n + 1, which the
        // converters below rely on.
        for (int t = 0; t < kOldLegendTexts; ++t)
            c.AddText("Text" + std::to_string(t),
                      offsetof(E, texts) + static_cast<std::size_t>(t) * kOldTextSize, kOldTextSize);
        for (int v = 0; v < kThmEntryLimit; ++v)
            c.AddReal("Value" + std::to_string(v),
                      offsetof(E, values) + static_cast<std::size_t>(v) * sizeof(double));
    }
    AddButtons(schema);
    return schema;
}

} // namespace

namespace {

std::string TextOf(const char* chars, std::size_t size)
{
    // Stops at the first zero byte or at the field's end, so a text that fills its field without a
    // terminator is still read within bounds.
    return std::string(chars, strnlen(chars, size));
}

std::int16_t PointsToPageUnits(int points)
{
    // Multiplies before dividing to keep precision, and the division drops the fraction: 10 points
    // give 10000 / 72 = 138 units. The clamp keeps the result in a 16-bit value and turns negative
    // sizes into 0, which also makes the callers' unsigned casts harmless to the value.
    return static_cast<std::int16_t>(std::clamp(points * kPageUnitsPerInch / kPointsPerInch, 0, 32767));
}

/// The character of the symbol set at an older symbol index, which counted the set from 0.
std::int16_t SymbolCodeOf(int index)
{
    // Index 0 gives kSymbolFirstCode and index 5 the code five above it; an index outside the set
    // gives the fallback symbol.
    return static_cast<std::int16_t>(index >= 0 && index < kSymbolCount ? kSymbolFirstCode + index
                                                                        : kSymbolFallback);
}

TextAttr StyleOf(const OldTextStyle& style)
{
    return TextAttrInit(style.face, static_cast<float>(style.size), style.colour, style.flag1 != 0,
                        style.flag2 != 0);
}

/// The layer an older entry names: a full name with its file prefix, "Datapoint", or a bare name.
LayerId FindOldLayer(MapDatabase& db, const std::string& name)
{
    // A colon marks a full name. Its result is returned even when no layer was found, without
    // trying the looser lookups below.
    if (name.find(':') != std::string::npos)
        return LyrFindByFullName(db, name);
    const LayerId named = LyrFindNamed(db, name);
    if (named.Valid())
        return named;
    // Last attempt, with an invalid id as the default, so the caller has to test Valid() on what
    // comes back.
    return LyrLookup(db, nullptr, std::string_view(name), LayerId{-1});
}

/// A range record from an older row, with its legend text.
RangeRecord RangeFromRow(const OldRow& old, const std::string& description)
{
    RangeRecord range;
    range.minimum = old.minimum;
    range.maximum = old.maximum;
    range.actualCount = old.count;
    range.requestedCount = old.requested;
    // The actual share just loses its fraction, while the requested share is scaled to tenths
    // before the cast: 12.5 becomes 125.
    range.actualShare = static_cast<std::int32_t>(old.share);
    range.requestedShare = static_cast<std::int32_t>(old.requestedShare * 10.0F);
    std::string list;
    // The list is taken over only when the parser returns 1. Otherwise the range keeps its initial
    // value list, and its limits and style are still converted.
    if (ThmParseValueList(old.valueText, list, false) == 1)
        range.valueList = list;
    range.description = description;
    GraphicAttr& style = range.style;
    // The older row has no flags for what to draw, so fill and outline are both switched on.
    style.drawFlags = kDrawFill | kDrawOutline;
    style.fill = {ColourValue{old.fillFore}, ColourValue{old.fillBack}, old.pattern, old.density};
    style.line = {ColourValue{old.lineColour}, old.lineStyle, old.lineWidth, 0};
    style.symbol.colour = ColourValue{old.symbolColour};
    style.symbol.rotation = 0;
    style.symbol.number = SymbolCodeOf(old.symbol);
    style.symbol.size = static_cast<std::uint16_t>(PointsToPageUnits(old.symbolSize));
    return range;
}

void ConvertRanges(ThemeBody& body, const OldRangeSet::Entry& set, const OldLegends::Entry& legend, int entry)
{
    // At least one range is kept, so a stored count of 0 becomes 1, and a count above the limit is
    // cut to it.
    body.ranges.count = static_cast<std::int16_t>(std::clamp<int>(set.count, 1, kThmRangeLimit));
    // Method 4 becomes 5; other numbers pass through unchanged.
    body.ranges.method =
        static_cast<std::int16_t>(set.method == kOldMethodEqualCount ? kCurrentMethodEqualCount : set.method);
    // The older set brings a method and a count but no requested limits, so both are marked as
    // having no value.
    body.ranges.requestedMin = kThmNoValue;
    body.ranges.requestedMax = kThmNoValue;
    // Shifts by one because texts[0] is the dot pattern: row 0 reads texts[1]. The same shift
    // serves the "others" and "no data" rows.
    const auto text = [&](int row) { return TextOf(legend.texts[row + 1], kOldTextSize); };
    // Converts rows up to the limit and not just up to the count, so the styles of rows beyond the
    // count are kept as well.
    for (int k = 0; k < kThmRangeLimit; ++k)
        body.range[static_cast<std::size_t>(k)] = RangeFromRow(ThmOldRow(entry, k), text(k));
    body.ranges.others = RangeFromRow(ThmOldRow(entry, kOldOthersRow), text(kOldOthersRow));
    body.ranges.noData = RangeFromRow(ThmOldRow(entry, kOldNoDataRow), text(kOldNoDataRow));
    // Marks the ranges as not computed, since their limits and counts were copied from the file
    // and not worked out from the layer's data.
    body.rangesComputed = 0;
}

void ConvertLegend(ThemeBody& body, const OldLegends::Entry& old)
{
    body.title = TextOf(old.title, sizeof old.title);
    body.titleStyle = StyleOf(old.titleStyle);
    body.rowStyle = StyleOf(old.rowStyle);
    // The flag changes sense: an older 0 for default texts means custom row texts, stored as 1.
    // Spaced to compactRows and descending to ascending are turned round in the same way.
    body.customRowTexts = old.defaultTexts == 0 ? 1 : 0;
    body.compactRows = old.spaced == 0 ? 1 : 0;
    // A negative column count becomes 0.
    body.columns = std::max<std::int16_t>(old.columns, 0);
    body.swatchSize = old.swatch;
    body.swatchOutline = ColourValue{old.outline};
    body.ascending = old.descending == 0 ? 1 : 0;
    body.fitText = old.fitText != 0 ? 1 : 0;
    body.rangePattern = TextOf(old.pattern, sizeof old.pattern);
    body.showOthers = old.showOthers != 0 ? 1 : 0;
    body.showNoData = old.showNoData != 0 ? 1 : 0;
    // The same two texts also become the descriptions of the "others" and "no data" ranges in
    // ConvertRanges.
    body.othersText = TextOf(old.texts[kOldOthersRow + 1], kOldTextSize);
    body.noDataText = TextOf(old.texts[kOldNoDataRow + 1], kOldTextSize);
    body.entryCount = static_cast<std::int16_t>(std::clamp<int>(old.entries, 0, kThmEntryLimit));
    body.dotNegativeRow = old.negativeRow != 0 ? 1 : 0;
    body.dotPattern = TextOf(old.texts[0], kOldTextSize);
    // Entry k takes its text from the same field as the description of range k, texts[k + 1], so
    // one older text fills both places. Entries beyond entryCount are copied too.
    for (int k = 0; k < kThmEntryLimit; ++k) {
        body.entry[static_cast<std::size_t>(k)].text = TextOf(old.texts[k + 1], kOldTextSize);
        body.entry[static_cast<std::size_t>(k)].value = old.values[k];
    }
}

/// The four proportional records (fill, line, symbol, dot density) from the older settings.
void ConvertProportional(ThemeBody& body, const OldProportional::Entry& prop, const OldDots::Entry& dots)
{
    // Gives all four records the same start: clamped at both ends and with no value limits. The
    // dot record's low value is replaced further down, so this loop has to run first.
    for (ProportionalRecord& record : body.prop) {
        record.clampLow = 1;
        record.clampHigh = 1;
        record.low = kThmNoValue;
        record.high = kThmNoValue;
    }
    ProportionalRecord& fill = body.prop[0];
    fill.sizeLow = prop.fillLow;
    fill.sizeHigh = prop.fillHigh;
    // The older settings hold one style, so positive and negative values are drawn alike.
    for (GraphicAttr* style : {&fill.positive, &fill.negative})
        style->fill = {ColourValue{prop.fillFore}, ColourValue{prop.fillBack}, prop.fillPattern,
                       prop.fillDensity};

    ProportionalRecord& line = body.prop[1];
    // Line sizes are copied as they are, unlike the symbol sizes below, which go from points to
    // page units.
    line.sizeLow = prop.lineLow;
    line.sizeHigh = prop.lineHigh;
    for (GraphicAttr* style : {&line.positive, &line.negative})
        style->line = {ColourValue{prop.lineColour}, prop.lineStyle, prop.lineWidth, 0};

    ProportionalRecord& symbol = body.prop[2];
    symbol.sizeLow = PointsToPageUnits(prop.symbolLow);
    symbol.sizeHigh = PointsToPageUnits(prop.symbolHigh);
    for (GraphicAttr* style : {&symbol.positive, &symbol.negative})
        style->symbol = {ColourValue{prop.symbolColour}, 0, SymbolCodeOf(prop.symbol),
                         static_cast<std::uint16_t>(PointsToPageUnits(prop.symbolSize))};

    // In this record sizeHigh holds the number of dots, limited to 0 to kMaxDotCount, and low
    // holds the value one dot stands for.
    ProportionalRecord& dot = body.prop[3];
    dot.sizeLow = 0;
    dot.sizeHigh = static_cast<std::int16_t>(std::clamp(dots.dotCount, 0, kMaxDotCount));
    dot.low = dots.valuePerDot;
    for (GraphicAttr* style : {&dot.positive, &dot.negative})
        style->symbol = {ColourValue{dots.colour}, 0, SymbolCodeOf(dots.symbol),
                         static_cast<std::uint16_t>(PointsToPageUnits(dots.size))};
}

/// The layers that receive themes and which entries each takes as its slots.
struct Layout
{
    // With one layer, slotsOfFirst tells how many entries it takes as slots. With two layers, each
    // takes one entry.
    int layers = 0;
    int slotsOfFirst = 0;
};

Layout LayoutOf(const OldThemeVars& vars)
{
    // Count 2 puts both entries on one layer. Count 1 gives two layers with one theme each, unless
    // both names are equal, when it is handled as 2. Other counts convert entry A alone. With
    // count 1 and an empty second name the result is still two layers, and ConvertLayer passes
    // over the unnamed one.
    const std::string a = TextOf(vars.entry[0].layer, kOldNameSize);
    const std::string b = TextOf(vars.entry[1].layer, kOldNameSize);
    int count = vars.count;
    if (count == 1 && a == b)
        count = 2;
    if (count == 2)
        return {1, 2};
    if (count == 1)
        return {2, 1};
    return {1, 1};
}

/// Converts the themes of one layer: entries first .. first + slots - 1 become its slots.
void ConvertLayer(const ThmOldBlocks& blocks, int layerIndex, int first, int slots)
{
    MapDatabase* db = DbCurrentDatabase();
    // The layer is named by the first of its entries; with two slots the second entry's name is
    // not looked at.
    const std::string name = TextOf(blocks.vars->entry[static_cast<std::size_t>(first)].layer, kOldNameSize);
    // An unnamed entry is not an error and leaves the error state alone, unlike a name that
    // matches no layer.
    if (name.empty())
        return;
    // Without a current database the layer stays invalid and takes the error path below, so db can
    // be dereferenced after the check.
    const LayerId layer = db != nullptr ? FindOldLayer(*db, name) : LayerId{-1};
    if (!layer.Valid()) {
        ErrSet(kErrNoSuchLayer, name, ErrArgKind::Text);
        return;
    }
    ThemeHeader header;
    ThemeRecord* defaults = ThmGetRecord(kThmDefaultsLayer, 0, ThemeFilter::Any, true);
    // Starts from a copy of the default header, so settings that the older file does not carry
    // keep the default values. If there is no default record, the header keeps its initial values.
    if (defaults != nullptr)
        header = defaults->header;
    // When themes are switched off the number in use is 0, but the slots are still filled below,
    // so their settings are not lost.
    header.themesInUse = static_cast<std::int16_t>(blocks.vars->themesOn != 0 ? slots : 0);
    // Owner numbers from the file are limited to valid slots, 0 to kThmSlots - 1, here and for the
    // two owners below.
    header.patternOwner =
        static_cast<std::int16_t>(std::clamp<int>(blocks.vars->patternOwner, 0, kThmSlots - 1));
    header.sizeOwner = static_cast<std::int16_t>(std::clamp<int>(blocks.vars->sizeOwner, 0, kThmSlots - 1));
    header.colourOwner =
        static_cast<std::int16_t>(std::clamp<int>(blocks.vars->colourOwner, 0, kThmSlots - 1));
    // Needed before the loop because the same older type number stands for different kinds on
    // line, point and other layers.
    const int layerType = LyrGetType(*db, layer);
    for (int slot = 0; slot < slots; ++slot) {
        const OldThemeEntry& entry = blocks.vars->entry[static_cast<std::size_t>(first + slot)];
        header.field[static_cast<std::size_t>(slot)] = TextOf(entry.field, kOldFieldSize);
        header.valueType[static_cast<std::size_t>(slot)] = ExprType::None;
        header.kind[static_cast<std::size_t>(slot)] = ThmOldKind(entry.type, layerType);
    }
    // The header goes in before the record is fetched, so the bodies are filled in the record as
    // it stands with the new header. On failure no body is touched.
    if (ThmSetHeader(layer, header) != 0)
        return;
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, true);
    if (record == nullptr)
        return;
    for (int slot = 0; slot < slots; ++slot) {
        ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
        const int entry = first + slot;
        // Gives two themes separate legend frames. On one layer slot 0 gets frame 7 and slot 1
        // frame 8; on two layers the first layer gets 7 and the second 8. A slot without a frame
        // keeps -1.
        body.legendFrame = -1;
        if (layerIndex == 0)
            body.legendFrame = static_cast<std::int16_t>(slot == 0    ? kLegendFirstFrame
                                                         : slots == 2 ? kLegendSecondFrame
                                                                      : -1);
        else if (slot == 0)
            body.legendFrame = kLegendSecondFrame;
        const auto e = static_cast<std::size_t>(entry);
        // The entry number is passed as well as the blocks because the range rows are looked up by
        // it in the shared tables. For a second layer, slot 0 is fed from entry 1.
        ConvertRanges(body, blocks.ranges->entry[e], blocks.legends->entry[e], entry);
        ConvertLegend(body, blocks.legends->entry[e]);
        ConvertProportional(body, blocks.proportional->entry[e], blocks.dots->entry[e]);
    }
    // Runs once the bodies of all converted slots are written, so statistics worked out from the
    // earlier settings are not used with the new ones.
    for (int slot = 0; slot < slots; ++slot)
        ThmInvalidateStats(layer, slot);
}

} // namespace

void ThmRegisterOldDialogs()
{
    DlgRegister(VarsSchema());
    DlgRegister(RangeSetSchema());
    DlgRegister(ProportionalSchema());
    DlgRegister(DotsSchema());
    DlgRegister(LegendsSchema());
}

// Fills both tables with default rows. It overwrites whatever ThmStoreOldRow put there, so it
// belongs before the rows of a file are stored.
int ThmInitLegendDefaults()
{
    OldThemeState& state = State();
    for (auto& table : state.rows)
        for (int k = 0; k < kOldRows; ++k) {
            RowBytes& bytes = table[static_cast<std::size_t>(k)];
            // Limits, value text, counts and shares are not set below and stay zero.
            bytes.fill(std::byte{0});
            // Colours run from 1 to 15 and start again: row 0 gets 1, row 14 gets 15 and row 15
            // gets 1. Fill, line and symbol of a row share the colour.
            const auto colour = static_cast<std::uint32_t>(k % kDefaultColourCycle + 1);
            Put<std::int16_t>(bytes, row::kNumber, static_cast<std::int16_t>(k + 1));
            Put<std::int16_t>(bytes, row::kPattern, 1);
            Put<std::int16_t>(bytes, row::kDensity, 100);
            Put<std::uint32_t>(bytes, row::kFillBack, 0);
            Put<std::int16_t>(bytes, row::kLineStyle, 1);
            Put<std::int16_t>(bytes, row::kLineWidth, 1);
            Put<std::int16_t>(bytes, row::kSymbol, 1);
            Put<std::int16_t>(bytes, row::kSymbolSize, 0);
            Put<std::uint32_t>(bytes, row::kFillFore, colour);
            Put<std::uint32_t>(bytes, row::kLineColour, colour);
            Put<std::uint32_t>(bytes, row::kSymbolColour, colour);
        }
    return 1;
}

// Returns false and stores nothing when the table or row is out of range. The span's fixed extent
// makes a wrong row size a compile-time matter for most callers.
bool ThmStoreOldRow(int table, int index, std::span<const std::byte, kOldRowSize> bytes)
{
    if (!InTables(table, index))
        return false;
    std::copy(bytes.begin(), bytes.end(),
              State().rows[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)].begin());
    return true;
}

bool ThmLoadOldRow(int table, int index, std::span<std::byte, kOldRowSize> bytes)
{
    // On an index out of range the caller's buffer is left as it was.
    if (!InTables(table, index))
        return false;
    const RowBytes& row = State().rows[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)];
    std::copy(row.begin(), row.end(), bytes.begin());
    return true;
}

OldRow ThmOldRow(int table, int index)
{
    OldRow old;
    // An index out of range yields a row with its initial values, so a caller cannot tell it from
    // a stored row.
    if (!InTables(table, index))
        return old;
    const RowBytes& b = State().rows[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)];
    old.number = Get<std::int16_t>(b, row::kNumber);
    old.minimum = Get<double>(b, row::kMinimum);
    old.maximum = Get<double>(b, row::kMaximum);
    old.valueText = TextOf(reinterpret_cast<const char*>(b.data() + row::kValues), row::kValuesSize);
    old.requested = Get<std::int32_t>(b, row::kRequested);
    old.count = Get<std::int32_t>(b, row::kCount);
    old.requestedShare = Get<float>(b, row::kRequestedShare);
    old.share = Get<float>(b, row::kShare);
    old.fillFore = Get<std::uint32_t>(b, row::kFillFore);
    old.fillBack = Get<std::uint32_t>(b, row::kFillBack);
    old.pattern = Get<std::int16_t>(b, row::kPattern);
    old.density = Get<std::int16_t>(b, row::kDensity);
    old.lineColour = Get<std::uint32_t>(b, row::kLineColour);
    old.lineStyle = Get<std::int16_t>(b, row::kLineStyle);
    old.lineWidth = Get<std::int16_t>(b, row::kLineWidth);
    old.symbolColour = Get<std::uint32_t>(b, row::kSymbolColour);
    old.symbol = Get<std::int16_t>(b, row::kSymbol);
    old.symbolSize = Get<std::int16_t>(b, row::kSymbolSize);
    return old;
}

// On line layers type 1 is proportional and the rest ranged, and the same holds for point layers
// with symbols. Other layers use the full numbering, so type 2 is a ranged symbol there, and an
// unknown type becomes a ranged fill.
ThemeKind ThmOldKind(int oldType, int layerType)
{
    if (layerType == static_cast<int>(LayerType::Line))
        return oldType == 1 ? ThemeKind::PropLine : ThemeKind::RangedLine;
    if (layerType == static_cast<int>(LayerType::Point) || layerType == static_cast<int>(LayerType::Dpoint))
        return oldType == 1 ? ThemeKind::PropSymbol : ThemeKind::RangedSymbol;
    switch (oldType) {
    case 1:
        return ThemeKind::PropFill;
    case 2:
        return ThemeKind::RangedSymbol;
    case 3:
        return ThemeKind::PropSymbol;
    case 4:
        return ThemeKind::DotDensity;
    default:
        return ThemeKind::RangedFill;
    }
}

int ThmConvertOldBlocks(const ThmOldBlocks& blocks)
{
    // All five blocks are required; if one is null, nothing has been changed when -1 is returned.
    if (blocks.vars == nullptr || blocks.ranges == nullptr || blocks.proportional == nullptr ||
        blocks.dots == nullptr || blocks.legends == nullptr)
        return -1;
    const Layout layout = LayoutOf(*blocks.vars);
    // No layer named in either entry means there is nothing to convert, which counts as success.
    if (TextOf(blocks.vars->entry[0].layer, kOldNameSize).empty() &&
        TextOf(blocks.vars->entry[1].layer, kOldNameSize).empty())
        return 0;
    // Remembers whether the two legend frames are shown and puts that back after the loop, so the
    // conversion leaves their visibility as it was whatever the theme calls do to it.
    const std::uint8_t shownFirst = PageElementAt(kLegendFirstFrame).present;
    const std::uint8_t shownSecond = PageElementAt(kLegendSecondFrame).present;
    // Layer r starts at entry r. A single layer takes one or two slots from entry 0; with two
    // layers each takes one.
    for (int r = 0; r < layout.layers; ++r)
        ConvertLayer(blocks, r, r, layout.layers == 1 ? layout.slotsOfFirst : 1);
    PageElementAt(kLegendFirstFrame).present = shownFirst;
    PageElementAt(kLegendSecondFrame).present = shownSecond;
    // A layer that was not found does not change this result; it is reported through ErrSet and
    // the other layer is still converted.
    return 0;
}
