// The theme settings block: the plain records through which the header, the bodies and the ranges
// go to and from the dialog-state form, their schemas, and the block's writer and reader.
#include "display/thmblocks.h"

#include "db/database.h"
#include "display/oldthemes.h"
#include "display/page.h"
#include "display/themes.h"
#include "display/thmstats.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "qel/error.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/dlgstate.h"
#include "workspace/grafattr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace {

// One character more than the longest text, so the fixed arrays below have room for a terminator.
// The same size goes to ReadString, which keeps at most size - 1 characters, so a legend text read
// from a file obeys the same limit as the body's texts.
constexpr std::size_t kTextSize = kThmTextMax + 1;
constexpr std::size_t kFieldSize = kThmFieldMax + 1;
constexpr std::uint16_t kItemOk = 1;
constexpr std::uint16_t kItemCancel = 2;

// The plain records of the three templates.

struct HeaderState
{
    // Pairs such as field1 and field2 or kind1 and kind2 stand for elements 0 and 1 of the arrays
    // in ThemeHeader. The record has plain members because each one is bound to a control of its
    // own in HeaderSchema.
    std::int16_t themes;
    char field1[kFieldSize];
    char field2[kFieldSize];
    std::int16_t type1, type2;
    std::int16_t kind1, kind2;
    std::int16_t patternOwner, sizeOwner, colourOwner;
};

// One range as fixed-size data. The same record serves three uses: a numbered range under an extra
// block, the noData and others rows nested in BodyState, and the bytes of a Range settings block.
// A change to its members therefore changes the size of BodyState as well.
struct RangeState
{
    double minimum, maximum;
    std::int32_t count, requested, share, requestedShare;
    char values[kTextSize];
    char description[kTextSize];
    GraphicAttrRecord style;
};

// The settings of one proportional kind. BodyState holds an array of these, and PropField works
// out member offsets from sizeof(PropState), so the elements have to stay plain and contiguous.
// The order of the members matters to the brace list in ToState.
struct PropState
{
    double low;
    std::uint8_t clampLow;
    std::int16_t sizeLow;
    double high;
    std::uint8_t clampHigh;
    std::int16_t sizeHigh;
    GraphicAttrRecord positive, negative;
};

// The body without its range table and legend entries, which travel separately under the extra
// key. The texts are character arrays and not strings because the schema addresses members by
// offset and the settings-block functions copy the whole record with memcpy; a member that owns
// memory would break both.
struct BodyState
{
    char title[kTextSize];
    TextAttrRecord titleStyle;
    std::uint16_t customText;
    TextAttrRecord rowStyle;
    std::uint16_t compact;
    std::int16_t columns, swatchSize;
    ColourValue outline;
    std::uint8_t ascending, fitText;
    char rangePattern[kTextSize];
    std::uint8_t showOthers, showNoData;
    char othersText[kTextSize];
    char noDataText[kTextSize];
    std::int16_t ranges, method;
    double requestedMin, requestedMax;
    RangeState noData, others;
    std::int16_t entries;
    std::uint8_t negativeRow;
    char propPattern[kTextSize];
    char dotPattern[kTextSize];
    std::int16_t legendFrame;
    std::array<PropState, kThmPropKinds> prop;
};

// The record is value-initialised first, so members and unused text bytes start at zero before the
// copies. FromState below is the inverse and must be extended together with this function and
// HeaderSchema whenever a member is added.
HeaderState ToState(const ThemeHeader& h)
{
    HeaderState s{};
    s.themes = h.themesInUse;
    StrCopyN(s.field1, h.field[0]);
    StrCopyN(s.field2, h.field[1]);
    s.type1 = static_cast<std::int16_t>(h.valueType[0]);
    s.type2 = static_cast<std::int16_t>(h.valueType[1]);
    s.kind1 = static_cast<std::int16_t>(h.kind[0]);
    s.kind2 = static_cast<std::int16_t>(h.kind[1]);
    s.patternOwner = h.patternOwner;
    s.sizeOwner = h.sizeOwner;
    s.colourOwner = h.colourOwner;
    return s;
}

/// A value type from a file: one of the types, else not yet known.
ExprType TypeFrom(std::int16_t code)
{
    // Casting the number to the enum proves nothing about it, so the listed cases act as the test.
    // A code that matches none of them becomes None, the same mark that ThmInvalidateStats sets,
    // and the type is then worked out again when the header is next fetched with ThmGetHeader.
    switch (static_cast<ExprType>(code)) {
    case ExprType::Number:
    case ExprType::Date:
    case ExprType::Logical:
    case ExprType::Character:
    case ExprType::Memo:
        return static_cast<ExprType>(code);
    default:
        return ExprType::None;
    }
}

// Builds a fresh header and brings numbers from outside into range: the theme count ends in 0 to
// kThmSlots, so -3 becomes 0, and an owner, which is a slot index, becomes 1 for anything but 0,
// so 7 becomes 1.
ThemeHeader FromState(const HeaderState& s)
{
    ThemeHeader h;
    h.themesInUse = static_cast<std::int16_t>(std::clamp<int>(s.themes, 0, kThmSlots));
    h.field = {StrFieldText(s.field1), StrFieldText(s.field2)};
    h.valueType = {TypeFrom(s.type1), TypeFrom(s.type2)};
    h.kind = {static_cast<ThemeKind>(s.kind1), static_cast<ThemeKind>(s.kind2)};
    h.patternOwner = s.patternOwner != 0 ? 1 : 0;
    h.sizeOwner = s.sizeOwner != 0 ? 1 : 0;
    h.colourOwner = s.colourOwner != 0 ? 1 : 0;
    return h;
}

// The actual and the requested figures are kept side by side, so a round trip through the state
// preserves both what was asked for and what was last computed.
RangeState ToState(const RangeRecord& r)
{
    RangeState s{};
    s.minimum = r.minimum;
    s.maximum = r.maximum;
    s.count = r.actualCount;
    s.requested = r.requestedCount;
    s.share = r.actualShare;
    s.requestedShare = r.requestedShare;
    StrCopyN(s.values, r.valueList);
    StrCopyN(s.description, r.description);
    s.style = WksGraphicAttrRecord(r.style);
    return s;
}

RangeRecord FromState(const RangeState& s)
{
    RangeRecord r;
    r.minimum = s.minimum;
    r.maximum = s.maximum;
    r.actualCount = s.count;
    r.requestedCount = s.requested;
    r.actualShare = s.share;
    r.requestedShare = s.requestedShare;
    r.valueList = StrFieldText(s.values);
    r.description = StrFieldText(s.description);
    r.style = WksGraphicAttrFromRecord(s.style);
    return r;
}

PropState ToState(const ProportionalRecord& p)
{
    // The values are matched to members by position alone. Several neighbours convert to one
    // another, so swapping two members in PropState without swapping them here could still compile
    // and store a value under the wrong name.
    return {p.low,
            p.clampLow,
            p.sizeLow,
            p.high,
            p.clampHigh,
            p.sizeHigh,
            WksGraphicAttrRecord(p.positive),
            WksGraphicAttrRecord(p.negative)};
}

// The clamp flags are reduced to 0 or 1, since the state may hold any byte; the limits and sizes
// pass through unchanged.
ProportionalRecord FromState(const PropState& s)
{
    ProportionalRecord p;
    p.low = s.low;
    p.clampLow = s.clampLow != 0 ? 1 : 0;
    p.sizeLow = s.sizeLow;
    p.high = s.high;
    p.clampHigh = s.clampHigh != 0 ? 1 : 0;
    p.sizeHigh = s.sizeHigh;
    p.positive = WksGraphicAttrFromRecord(s.positive);
    p.negative = WksGraphicAttrFromRecord(s.negative);
    return p;
}

// Flattens the body for writing, for a settings block, or as the starting state of a read. The
// calculated statistics, the range table and the entries are not part of the result; only the
// number of entries is.
BodyState ToState(const ThemeBody& b)
{
    BodyState s{};
    StrCopyN(s.title, b.title);
    s.titleStyle = WksTextAttrRecord(b.titleStyle);
    s.customText = b.customRowTexts;
    s.rowStyle = WksTextAttrRecord(b.rowStyle);
    s.compact = b.compactRows;
    s.columns = b.columns;
    s.swatchSize = b.swatchSize;
    s.outline = b.swatchOutline;
    s.ascending = b.ascending;
    s.fitText = b.fitText;
    StrCopyN(s.rangePattern, b.rangePattern);
    s.showOthers = b.showOthers;
    s.showNoData = b.showNoData;
    StrCopyN(s.othersText, b.othersText);
    StrCopyN(s.noDataText, b.noDataText);
    s.ranges = b.ranges.count;
    s.method = b.ranges.method;
    s.requestedMin = b.ranges.requestedMin;
    s.requestedMax = b.ranges.requestedMax;
    s.noData = ToState(b.ranges.noData);
    s.others = ToState(b.ranges.others);
    s.entries = b.entryCount;
    s.negativeRow = b.dotNegativeRow;
    StrCopyN(s.propPattern, b.propPattern);
    StrCopyN(s.dotPattern, b.dotPattern);
    s.legendFrame = b.legendFrame;
    for (std::size_t k = 0; k < s.prop.size(); ++k)
        s.prop[k] = ToState(b.prop[k]);
    return s;
}

/// A legend frame from a file: a theme-legend frame, else none.
std::int16_t FrameFrom(std::int16_t frame)
{
    // The range is half open: kPageThemeLegend1 itself is accepted, while kPageThemeLegend1 +
    // kPageThemeLegendCount is one past the last frame and gives -1, the same value ResetDefaults
    // uses for no frame.
    return (frame >= kPageThemeLegend1 && frame < kPageThemeLegend1 + kPageThemeLegendCount) ? frame : -1;
}

// Fills an existing body where the other overloads return a new object. The body also holds the
// range table, the entries, the statistics and their valid flags, none of which are in the state;
// assigning a fresh body would wipe them.
void FromState(const BodyState& s, ThemeBody& b)
{
    b.title = StrFieldText(s.title);
    b.titleStyle = WksTextAttrFromRecord(s.titleStyle);
    b.customRowTexts = s.customText != 0 ? 1 : 0;
    b.rowStyle = WksTextAttrFromRecord(s.rowStyle);
    b.compactRows = s.compact != 0 ? 1 : 0;
    // A negative column count becomes 0; other counts pass unchanged.
    b.columns = std::max<std::int16_t>(s.columns, 0);
    b.swatchSize = s.swatchSize;
    b.swatchOutline = s.outline;
    b.ascending = s.ascending != 0 ? 1 : 0;
    b.fitText = s.fitText != 0 ? 1 : 0;
    b.rangePattern = StrFieldText(s.rangePattern);
    b.showOthers = s.showOthers != 0 ? 1 : 0;
    b.showNoData = s.showNoData != 0 ? 1 : 0;
    b.othersText = StrFieldText(s.othersText);
    b.noDataText = StrFieldText(s.noDataText);
    // Counts and methods from a file index the range table: they are brought into its bounds.
    b.ranges.count = static_cast<std::int16_t>(std::clamp<int>(s.ranges, 1, kThmRangeLimit));
    b.ranges.method = s.method;
    b.ranges.requestedMin = s.requestedMin;
    b.ranges.requestedMax = s.requestedMax;
    b.ranges.noData = FromState(s.noData);
    b.ranges.others = FromState(s.others);
    b.entryCount = static_cast<std::int16_t>(std::clamp<int>(s.entries, 0, kThmEntryLimit));
    b.dotNegativeRow = s.negativeRow != 0 ? 1 : 0;
    b.propPattern = StrFieldText(s.propPattern);
    b.dotPattern = StrFieldText(s.dotPattern);
    b.legendFrame = FrameFrom(s.legendFrame);
    for (std::size_t k = 0; k < s.prop.size(); ++k)
        b.prop[k] = FromState(s.prop[k]);
}

// The schemas.

DlgControl Edit(std::uint16_t item, std::string name, DlgField field)
{
    return {item, std::move(name), DlgControlType::Edit, field, DlgControlFlags::None, 0, 0};
}
DlgControl Check(std::uint16_t item, std::string name, DlgField field)
{
    return {item, std::move(name), DlgControlType::Check, field, DlgControlFlags::None, 0, 0};
}
// Carries kPartAll as its last value, where the edit and check controls have 0.
DlgControl Style(std::uint16_t item, std::string name, DlgField field)
{
    return {item, std::move(name), DlgControlType::GraphicAttr, field, DlgControlFlags::None, 0, kPartAll};
}

// The buttons have an empty field because no member of a state record stands behind them, and
// NotSaved keeps them out of the stored state. Each schema adds them last.
void AddButtons(DlgSchema& schema)
{
    schema.controls.push_back({kItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back(
        {kItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
}

// Every member of HeaderState is bound here once. The names are part of the stored form, so
// renaming one would cut the link to blocks already written; the same goes for the two schemas
// below.
DlgSchema HeaderSchema()
{
    using S = HeaderState;
    DlgSchema schema{kThmHeaderTemplate, "themeheader.ui", sizeof(S), {}};
    schema.controls = {
        Edit(101, "Themes", DlgBind(&S::themes)),       Edit(102, "Field1", DlgBind(&S::field1)),
        Edit(103, "Field2", DlgBind(&S::field2)),       Edit(104, "Type1", DlgBind(&S::type1)),
        Edit(105, "Type2", DlgBind(&S::type2)),         Edit(106, "Kind1", DlgBind(&S::kind1)),
        Edit(107, "Kind2", DlgBind(&S::kind2)),         Edit(108, "PatternOwner", DlgBind(&S::patternOwner)),
        Edit(109, "SizeOwner", DlgBind(&S::sizeOwner)), Edit(110, "ColourOwner", DlgBind(&S::colourOwner)),
    };
    AddButtons(schema);
    return schema;
}

// This template is used on its own for the numbered ranges and also inside the body, where the two
// nested controls refer to it by kThmRangeTemplate. A control added here therefore shows up in
// both places.
DlgSchema RangeSchema()
{
    using S = RangeState;
    DlgSchema schema{kThmRangeTemplate, "themerange.ui", sizeof(S), {}};
    schema.controls = {
        Edit(101, "Minimum", DlgBind(&S::minimum)), Edit(102, "Maximum", DlgBind(&S::maximum)),
        Edit(103, "Count", DlgBind(&S::count)),     Edit(104, "Requested", DlgBind(&S::requested)),
        Edit(105, "Share", DlgBind(&S::share)),     Edit(106, "RequestedShare", DlgBind(&S::requestedShare)),
        Edit(107, "Values", DlgBind(&S::values)),   Edit(108, "Description", DlgBind(&S::description)),
        Style(109, "Attrs", DlgBind(&S::style)),
    };
    AddButtons(schema);
    return schema;
}

/// The field of one member of one proportional record inside the body.
template <typename M> DlgField PropField(std::size_t k, M PropState::*member)
{
    // DlgBind gives the offset within a single PropState, which is then moved to the place of
    // element k in the body. For k = 2 the added amount is the offset of prop plus two whole
    // PropState records.
    DlgField field = DlgBind(member);
    field.offset += static_cast<std::uint32_t>(offsetof(BodyState, prop) + k * sizeof(PropState));
    return field;
}

DlgSchema BodySchema()
{
    using S = BodyState;
    DlgSchema schema{kThmBodyTemplate, "themebody.ui", sizeof(S), {}};
    auto& c = schema.controls;
    const auto part = [](std::uint16_t item, std::string name, DlgControlType type, DlgField field) {
        return DlgControl{item, std::move(name), type, field, DlgControlFlags::None, 0, 0};
    };
    // A nested control differs from the others in its last value, which names the template of the
    // record found at the field. Both uses below bind a RangeState, so the template is fixed here.
    const auto nested = [](std::uint16_t item, std::string name, DlgField field) {
        return DlgControl{item, std::move(name),  DlgControlType::Nested, field, DlgControlFlags::None,
                          0,    kThmRangeTemplate};
    };
    c = {
        Edit(101, "Title", DlgBind(&S::title)),
        part(102, "TitleAttr", DlgControlType::TextPart, DlgBind(&S::titleStyle)),
        Check(103, "CustomText", DlgBind(&S::customText)),
        part(104, "DescAttr", DlgControlType::TextPart, DlgBind(&S::rowStyle)),
        Check(105, "Compact", DlgBind(&S::compact)),
        Edit(106, "Columns", DlgBind(&S::columns)),
        Edit(107, "SwatchSize", DlgBind(&S::swatchSize)),
        part(108, "Outline", DlgControlType::Colour, DlgBind(&S::outline)),
        Check(109, "Ascending", DlgBind(&S::ascending)),
        Check(110, "FitText", DlgBind(&S::fitText)),
        Edit(111, "RangePattern", DlgBind(&S::rangePattern)),
        Check(112, "ShowOthers", DlgBind(&S::showOthers)),
        Check(113, "ShowNoData", DlgBind(&S::showNoData)),
        Edit(114, "OthersText", DlgBind(&S::othersText)),
        Edit(115, "NoDataText", DlgBind(&S::noDataText)),
        Edit(116, "Ranges", DlgBind(&S::ranges)),
        Edit(117, "Method", DlgBind(&S::method)),
        Edit(118, "RequestedMin", DlgBind(&S::requestedMin)),
        Edit(119, "RequestedMax", DlgBind(&S::requestedMax)),
        nested(120, "MissVal", DlgBind(&S::noData)),
        nested(121, "OutVal", DlgBind(&S::others)),
        Edit(122, "Entries", DlgBind(&S::entries)),
        Check(123, "NegativeRow", DlgBind(&S::negativeRow)),
        Edit(124, "PropPattern", DlgBind(&S::propPattern)),
        Edit(125, "DotPattern", DlgBind(&S::dotPattern)),
        Edit(126, "LegendFrame", DlgBind(&S::legendFrame)),
    };
    // The kinds' names, and the letters that name their styles (FPosAttrs, FNegAttrs, ...).
    constexpr std::array<const char*, kThmPropKinds> kKinds{"Fill", "Line", "Symbol", "Dots"};
    // The order must match the indexes of BodyState::prop, because the loop uses the same k for
    // the names and for the field. Swapping two entries would store the settings of one kind under
    // the name of another.
    constexpr std::array<const char*, kThmPropKinds> kStyleLetters{"F", "L", "S", "D"};
    constexpr std::uint16_t kPropItems = 130;
    // Each kind owns a block of ten item numbers and uses the first eight. For k = 2 the base is
    // 130 + 10 * 2 = 150, so LowSymbol is item 150 and SNegAttrs is 157. The last kind ends at
    // 167, and the start at 130 stays clear of the fixed items, which end at 126.
    constexpr std::uint16_t kPropItemStep = 10;
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        const auto base = static_cast<std::uint16_t>(kPropItems + kPropItemStep * k);
        const std::string kind = kKinds[k];
        c.push_back(Edit(base, "Low" + kind, PropField(k, &PropState::low)));
        c.push_back(Check(base + 1, "ClampLow" + kind, PropField(k, &PropState::clampLow)));
        c.push_back(Edit(base + 2, "SizeLow" + kind, PropField(k, &PropState::sizeLow)));
        c.push_back(Edit(base + 3, "High" + kind, PropField(k, &PropState::high)));
        c.push_back(Check(base + 4, "ClampHigh" + kind, PropField(k, &PropState::clampHigh)));
        c.push_back(Edit(base + 5, "SizeHigh" + kind, PropField(k, &PropState::sizeHigh)));
        const std::string letter = kStyleLetters[k];
        c.push_back(Style(base + 6, letter + "PosAttrs", PropField(k, &PropState::positive)));
        c.push_back(Style(base + 7, letter + "NegAttrs", PropField(k, &PropState::negative)));
    }
    AddButtons(schema);
    return schema;
}

// Writing.

bool WriteKey(TokStream& out, std::string_view key)
{
    return TokWriteText(out, "  " + std::string(key) + " ");
}

// Writes the key and then the quoted text between braces, which is the form ReadString takes. The
// quoting lets a text that is itself a brace come back as text, because IsClose and IsOpen ignore
// quoted tokens.
bool WriteString(TokStream& out, std::string_view key, std::string_view text)
{
    return WriteKey(out, key) && TokWriteOpen(out) && TokWriteText(out, TokQuote(text)) && TokWriteClose(out);
}

// A single number is written as an array of one element, matching ExtraKey, which reads it back
// through TokReadArray into a span of length one.
bool WriteDouble(TokStream& out, std::string_view key, double value)
{
    const double values[] = {value};
    return WriteKey(out, key) && TokWriteArray<double>(out, values);
}

// The defaults record belongs to no real layer and gets a reserved name, which the reader compares
// before it searches the database. Without a current database, or when no name is found, the
// result is empty, and the reader refuses an empty name.
std::string NameOf(LayerId layer)
{
    if (layer == kThmDefaultsLayer)
        return std::string(kThmDefaultsName);
    MapDatabase* db = DbCurrentDatabase();
    std::string name =
        db ? LyrGetNameText(*db, layer, kNameFull, kNameWithFile).value_or(std::string()) : std::string();
    if (name.size() > kThmLayerNameMax)
        name.resize(kThmLayerNameMax);
    return name;
}

// Writes two blocks for a slot: the body, then the extra block with its ranges and legend entries.
// The states are local copies, so the writer is never handed a pointer into the record itself.
bool WriteSlot(TokStream& out, ThemeRecord& record, int slot)
{
    const ThemeBody& body = record.body[static_cast<std::size_t>(slot)];
    BodyState state = ToState(body);
    if (!WriteKey(out, "LyrTheme" + std::to_string(slot)) ||
        !WksWriteDialogState(out, kThmBodyTemplate, &state))
        return false;
    if (!WriteKey(out, "LyrThXtra" + std::to_string(slot)) || !TokWriteOpen(out) || !TokWriteText(out, "\n"))
        return false;
    // The whole tables are written, not just the ranges and entries that the body's counts cover.
    // The index in the key, as in Rng0 or PLegVal3, tells the reader where each element belongs.
    for (std::size_t j = 0; j < body.range.size(); ++j) {
        RangeState range = ToState(body.range[j]);
        if (!WriteKey(out, "Rng" + std::to_string(j)) || !WksWriteDialogState(out, kThmRangeTemplate, &range))
            return false;
    }
    for (std::size_t j = 0; j < body.entry.size(); ++j)
        if (!WriteString(out, "PLegDesc" + std::to_string(j), body.entry[j].text) ||
            !WriteDouble(out, "PLegVal" + std::to_string(j), body.entry[j].value))
            return false;
    return TokWriteClose(out);
}

// The name has to come first: the reader skips the other keys of a layer block until a name has
// led it to a record. The header follows it, and then the slots in ascending order.
bool WriteLayer(TokStream& out, ThemeRecord& record)
{
    HeaderState header = ToState(record.header);
    if (!WriteKey(out, "Layer") || !TokWriteOpen(out) || !TokWriteText(out, "\n") ||
        !WriteString(out, "LyrName", NameOf(record.layer)) || !WriteKey(out, "LyrThLeg") ||
        !WksWriteDialogState(out, kThmHeaderTemplate, &header))
        return false;
    for (int slot = 0; slot < kThmSlots; ++slot)
        if (!WriteSlot(out, record, slot))
            break; // a failing slot ends this layer's slots; the close below still tells
    return TokWriteClose(out);
}

// Reading.

/// The number behind a key's prefix, when the key has that prefix (exact case) and the number
/// lies in [0, limit).
std::optional<int> Numbered(std::string_view key, std::string_view prefix, int limit)
{
    // With prefix "LyrTheme" and limit 2, "LyrTheme1" gives 1, while "LyrTheme2" is out of range
    // and a bare "LyrTheme" has no number, so both give nothing.
    if (key.substr(0, prefix.size()) != prefix || key.size() == prefix.size())
        return std::nullopt;
    int n = 0;
    for (char c : key.substr(prefix.size())) {
        // The test against the limit comes before the multiplication, so n cannot exceed limit *
        // 10 + 9 and a long run of digits cannot overflow the int.
        if (c < '0' || c > '9' || n > limit)
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n < limit ? std::optional<int>(n) : std::nullopt;
}

// Compares keywords without regard to the case of ASCII letters by setting bit 0x20 in both
// characters: 'L' (0x4C) and 'l' (0x6C) both become 0x6C. The sizes are compared first, which also
// keeps std::equal within the second word.
bool SameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// Looks at the stream's lastQuoted flag, which describes the token read last. It must therefore be
// asked before another token is read.
bool IsClose(const TokStream& in, const std::string& token)
{
    return !in.lastQuoted && token == "}";
}
bool IsOpen(const TokStream& in, const std::string& token)
{
    return !in.lastQuoted && token == "{";
}

/// Reads a string value " { text } " of at most size - 1 characters; " { } " is the empty text.
std::optional<std::string> ReadString(TokStream& in, std::size_t size)
{
    if (!TokReadOpen(in))
        return std::nullopt;
    std::optional<std::string> token = TokReadToken(in);
    if (!token)
        return std::nullopt;
    if (IsClose(in, *token))
        return std::string();
    // A text that is too long is shortened, not refused: with size 4, "abcdef" comes back as
    // "abc". The closing brace is still required after it, so a second token inside the braces
    // makes the read fail.
    if (token->size() > size - 1)
        token->resize(size - 1);
    return TokReadClose(in) ? token : std::nullopt;
}

/// Keeps the shown flags of the theme-legend frames and puts them back however the read ends.
class LegendFramesKept
{
public:
    // Takes its copy of the flags on construction, so an object must exist before anything that
    // could change them. Copying is disabled because a second object would put the flags back a
    // second time.
    LegendFramesKept()
    {
        for (int i = 0; i < kPageThemeLegendCount; ++i)
            shown_[static_cast<std::size_t>(i)] = PageElementAt(kPageThemeLegend1 + i).present;
    }
    ~LegendFramesKept()
    {
        for (int i = 0; i < kPageThemeLegendCount; ++i)
            PageElementAt(kPageThemeLegend1 + i).present = shown_[static_cast<std::size_t>(i)];
    }
    LegendFramesKept(const LegendFramesKept&) = delete;
    LegendFramesKept& operator=(const LegendFramesKept&) = delete;

private:
    std::array<std::uint8_t, kPageThemeLegendCount> shown_{};
};

/// What a layer block's keys read into.
class LayerBlockReader
{
public:
    explicit LayerBlockReader(TokStream& in) : in_(in) {}

    /// Reads keys up to the layer block's "}". Failed on a missing "{" or an unreadable name.
    TokResult Read()
    {
        // Handles one key per turn, and each handler consumes the block that belongs to its key,
        // so the next token is a key again or the closing brace. The caller has already read the
        // opening brace.
        while (std::optional<std::string> key = TokReadToken(in_)) {
            if (IsClose(in_, *key))
                return TokResult::Ok;
            // A brace where a key is expected starts a block without a name. Its opening brace is
            // already consumed, so the rest is skipped up to the matching close and not with
            // TokSkipBlock, which is used where the brace is still to come.
            if (IsOpen(in_, *key)) {
                if (!TokSkipToClose(in_))
                    return TokResult::Failed;
                continue;
            }
            const TokResult result = Key(*key);
            if (result != TokResult::Ok)
                return result;
        }
        return TokResult::Ok;
    }

private:
    // The name is tested ahead of known_, since it is what sets that flag. Until a record is
    // known, the other keys are skipped together with their blocks, which keeps the stream in
    // step. The numbered keys need their exact case, unlike the plain words.
    TokResult Key(const std::string& key)
    {
        if (SameWord(key, "LyrName"))
            return Name();
        if (!known_)
            return Skip();
        if (SameWord(key, "LyrThLeg"))
            return Header();
        if (const std::optional<int> slot = Numbered(key, "LyrTheme", kThmSlots))
            return Body(*slot);
        if (const std::optional<int> slot = Numbered(key, "LyrThXtra", kThmSlots))
            return Extra(*slot);
        return Skip();
    }

    TokResult Skip() { return TokSkipBlock(in_) ? TokResult::Ok : TokResult::Failed; }

    TokResult Name()
    {
        const std::optional<std::string> name = ReadString(in_, kThmLayerNameReadMax + 1);
        if (!name || name->empty())
            return TokResult::Failed; // an unreadable name is no success
        // Cleared before the lookup, so that after a second name in the same block that cannot be
        // resolved, later keys do not go to the layer found earlier.
        known_ = false;
        if (*name == kThmDefaultsName) {
            layer_ = kThmDefaultsLayer;
        } else {
            MapDatabase* db = DbCurrentDatabase();
            layer_ = db ? LyrFindByFullName(*db, *name) : kNoLayer;
            if (!layer_.Valid()) {
                // A layer missing from the database does not end the read. The error is recorded,
                // known_ stays false, the rest of this block is skipped and the next layer gets
                // its turn.
                ErrSet(kErrNoSuchLayer, *name, ErrArgKind::Text);
                return TokResult::Ok;
            }
        }
        known_ = ThmGetRecord(layer_, 0, ThemeFilter::Any, true) != nullptr;
        return TokResult::Ok;
    }

    // The record is looked up by layer for each key instead of being kept as a member, so a
    // pointer does not have to outlive the handling of one key.
    ThemeRecord* Record() { return ThmGetRecord(layer_, 0, ThemeFilter::Any, false); }

    TokResult Header()
    {
        ThemeRecord* record = Record();
        if (!record)
            return Skip();
        // The state starts from the current header, so a member that the dialog reader leaves
        // alone goes back with the value it had. Body and ExtraKey begin the same way.
        HeaderState state = ToState(record->header);
        if (!WksReadDialogState(in_, kThmHeaderTemplate, &state))
            return TokResult::Failed;
        ThmSetHeader(layer_, FromState(state));
        return TokResult::Ok;
    }

    TokResult Body(int slot)
    {
        ThemeRecord* record = Record();
        if (!record)
            return Skip();
        BodyState state = ToState(record->body[static_cast<std::size_t>(slot)]);
        if (!WksReadDialogState(in_, kThmBodyTemplate, &state))
            return TokResult::Failed;
        // The record is looked up again after the read, and the pointer from before it is not used
        // any more. If the record is gone by then, the state is dropped and the read goes on.
        if ((record = Record()) != nullptr)
            FromState(state, record->body[static_cast<std::size_t>(slot)]);
        return TokResult::Ok;
    }

    TokResult Extra(int slot)
    {
        if (!TokReadOpen(in_))
            return TokResult::Failed;
        while (std::optional<std::string> key = TokReadToken(in_)) {
            if (IsClose(in_, *key))
                break;
            if (!ExtraKey(slot, *key))
                return TokResult::Failed;
        }
        // Done once after all ranges and entries of the slot are in, because these replace data
        // that the valid flags vouched for. The statistics and ranges are then calculated afresh
        // when they are next needed.
        ThmInvalidateStats(layer_, slot);
        return TokResult::Ok;
    }

    bool ExtraKey(int slot, const std::string& key)
    {
        ThemeRecord* record = Record();
        // With no record to fill, the value is skipped so that the caller still finds the next
        // key. Keys that match none of the three prefixes end the same way below.
        if (!record)
            return TokSkipBlock(in_);
        ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
        if (const std::optional<int> j = Numbered(key, "Rng", kThmRangeLimit)) {
            RangeState state = ToState(body.range[static_cast<std::size_t>(*j)]);
            if (!WksReadDialogState(in_, kThmRangeTemplate, &state))
                return false;
            body.range[static_cast<std::size_t>(*j)] = FromState(state);
            return true;
        }
        if (const std::optional<int> j = Numbered(key, "PLegDesc", kThmEntryLimit)) {
            const std::optional<std::string> text = ReadString(in_, kTextSize);
            if (!text)
                return false;
            body.entry[static_cast<std::size_t>(*j)].text = *text;
            return true;
        }
        if (const std::optional<int> j = Numbered(key, "PLegVal", kThmEntryLimit)) {
            // kThmNoValue is only the starting value; an array without elements counts as a
            // failure and leaves the stored entry untouched.
            double value = kThmNoValue;
            if (TokReadArray<double>(in_, std::span<double>(&value, 1)) == 0)
                return false;
            body.entry[static_cast<std::size_t>(*j)].value = value;
            return true;
        }
        return TokSkipBlock(in_);
    }

    TokStream& in_;
    LayerId layer_;
    // True once a name in this block has led to a record. Each layer block gets its own reader
    // object, so the flag starts out false each time.
    bool known_ = false;
};

/// The defaults record before a read: no legend frames, every entry value computed.
void ResetDefaults()
{
    // Runs ahead of the first token, so the defaults are reset even if the read then fails. Values
    // that the file holds for the defaults layer are stored on top of this.
    ThemeRecord* defaults = ThmGetRecord(kThmDefaultsLayer, 0, ThemeFilter::Any, true);
    if (!defaults)
        return;
    for (ThemeBody& body : defaults->body) {
        body.legendFrame = -1;
        for (PropLegendEntry& entry : body.entry)
            entry.value = kThmNoValue;
    }
}

} // namespace

void ThmRegisterDialogs()
{
    DlgRegister(HeaderSchema());
    DlgRegister(RangeSchema());
    DlgRegister(BodySchema());
    ThmRegisterOldDialogs();
}

TokResult STOKWRITETHEMESETTINGS(TokStream& out, void*, TokParam, TokParam, int, void*)
{
    // The outer braces enclose one Layer block per record. A record that cannot be loaded or
    // written ends the whole write with Failed.
    if (!TokWriteOpen(out) || !TokWriteText(out, "\n"))
        return TokResult::Failed;
    for (int i = 0; i < ThmRecordCount(); ++i) {
        ThemeRecord* record = ThmLoadRecord(i);
        if (!record || !WriteLayer(out, *record))
            return TokResult::Failed;
    }
    return TokWriteClose(out) ? TokResult::Ok : TokResult::Failed;
}

TokResult STOKREADTHEMESETTINGS(TokStream& in, void*, TokParam, TokParam, int, void*)
{
    // Needs a name: an unnamed temporary would be destroyed at the end of the statement and put
    // the flags back before the read had begun. As a local it restores them on each return below.
    const LegendFramesKept frames;
    ResetDefaults();
    if (!TokReadOpen(in))
        return TokResult::Failed;
    while (std::optional<std::string> word = TokReadToken(in)) {
        if (IsClose(in, *word))
            break;
        // Unknown words are passed over with their block, so additional sections in a file do not
        // stop the layers after them from being read.
        if (!SameWord(*word, "Layer")) {
            if (!TokSkipBlock(in))
                return TokResult::Failed;
            continue;
        }
        if (!TokReadOpen(in))
            return TokResult::Failed;
        if (LayerBlockReader(in).Read() != TokResult::Ok)
            return TokResult::Failed;
    }
    return TokResult::Ok;
}

std::optional<ThmSettingsBlock> ThmReadSettingsBlock(LayerId layer, ThmSettingsPart part, int slot, int range)
{
    // The slot is checked for all three parts, the header included, although the header has no
    // slot of its own. The range index matters just for the Range part and is ignored for the
    // others.
    if (slot < 0 || slot >= kThmSlots ||
        (part == ThmSettingsPart::Range && (range < 0 || range >= kThmRangeLimit)))
        return std::nullopt;
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, true);
    if (record == nullptr)
        return std::nullopt;
    ThmSettingsBlock block;
    // Copies the record byte for byte, padding included, so the block's size equals sizeof the
    // state. That works because the state records consist of plain members.
    auto take = [&block](std::uint16_t templateId, const auto& state) {
        block.templateId = templateId;
        block.state.resize(sizeof state);
        std::memcpy(block.state.data(), &state, sizeof state);
    };
    const ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    switch (part) {
    case ThmSettingsPart::Header: {
        ThemeHeader header;
        // The header comes through ThmGetHeader and not straight from the record, so that value
        // types not yet known are filled in first.
        ThmGetHeader(layer, header);
        take(kThmHeaderTemplate, ToState(header));
        break;
    }
    case ThmSettingsPart::Body:
        take(kThmBodyTemplate, ToState(body));
        break;
    case ThmSettingsPart::Range:
        take(kThmRangeTemplate, ToState(body.range[static_cast<std::size_t>(range)]));
        break;
    }
    return block;
}

bool ThmWriteSettingsBlock(LayerId layer, ThmSettingsPart part, int slot, int range,
                           const ThmSettingsBlock& block)
{
    if (slot < 0 || slot >= kThmSlots ||
        (part == ThmSettingsPart::Range && (range < 0 || range >= kThmRangeLimit)))
        return false;
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, true);
    if (record == nullptr)
        return false;
    // The size must match the record exactly, and the test comes before the copy. A block that
    // does not fit leaves the theme unchanged.
    auto give = [&block](auto& state) {
        if (block.state.size() != sizeof state)
            return false;
        std::memcpy(&state, block.state.data(), sizeof state);
        return true;
    };
    ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    switch (part) {
    case ThmSettingsPart::Header: {
        HeaderState state{};
        if (!give(state))
            return false;
        ThmSetHeader(layer, FromState(state));
        return true;
    }
    case ThmSettingsPart::Body: {
        BodyState state{};
        if (!give(state))
            return false;
        // Goes through the same conversion as a file, so counts and frames are brought into bounds
        // here too. The statistics are invalidated afterwards because the changed settings may no
        // longer agree with them.
        FromState(state, body);
        ThmInvalidateStats(layer, slot);
        return true;
    }
    case ThmSettingsPart::Range: {
        RangeState state{};
        if (!give(state))
            return false;
        body.range[static_cast<std::size_t>(range)] = FromState(state);
        ThmInvalidateStats(layer, slot);
        return true;
    }
    }
    // Reached when the part is none of the three.
    return false;
}
