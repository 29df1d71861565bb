// The theme store: the directory of resident theme records, the current record with its copy as
// loaded (so that a changed record marks the project modified once it is left), and the accessors.
#include "display/themes.h"

#include "db/database.h"
#include "display/thmblocks.h"
#include "display/thmstats.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/themes.h"
#include "qel/message.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Keeps theme settings per layer in memory and serves them by layer and slot. ThmInitStore builds
// the store with the defaults at entry 0; other layers get their entry as a copy of it on the
// first creating lookup. Lookups pass through ThmGetRecord to ThmLoadRecord, which makes the
// record current. Writers simply edit the current record: changes are found by comparison when
// another record becomes current or ThmFlushCache runs, so an edit must be made while its record
// is current. Records are held by pointer, so a growing directory does not move them, but indexes
// shift when an entry is dropped.
struct ThemeStore
{
    std::vector<std::unique_ptr<ThemeRecord>> directory; // entry 0: the defaults record
    // Index into directory, or -1 when no record is current; loaded has meaning only while this is
    // not -1.
    int cached = -1;
    ThemeRecord loaded; // the current record as it was when loaded
};

// Null before ThmInitStore and after ThmStopStore; FindEntry, ThmLoadRecord and ThmRecordCount
// answer -1, null and 0 in that state. The two callbacks below live outside it, so they survive a
// new store.
std::unique_ptr<ThemeStore> store;
ThmModifiedNotifier modifiedNotifier = nullptr;
ThmLegendFrameAssigner legendAssigner = nullptr;

// The kind-to-record table: eight codes; -1 marks a ranged kind.
constexpr std::array<int, 8> kPropIndexOfKind{-1, 0, -1, 1, -1, 2, 3, -1};

// The kinds each geometry allows, and its ranged and proportional defaults.
struct KindsOfGeometry
{
    std::uint8_t allowed; // bit n: kind n
    ThemeKind ranged;
    ThemeKind proportional;
};
constexpr KindsOfGeometry kRegionKinds{0b1110011, ThemeKind::RangedFill, ThemeKind::PropFill};
constexpr KindsOfGeometry kLineKinds{0b0001100, ThemeKind::RangedLine, ThemeKind::PropLine};
constexpr KindsOfGeometry kPointKinds{0b0110000, ThemeKind::RangedSymbol, ThemeKind::PropSymbol};
// With no bit set, FitKinds replaces every kind, keeping only whether it was ranged or
// proportional.
constexpr KindsOfGeometry kNoKinds{0, ThemeKind::RangedSymbol, ThemeKind::PropSymbol};

// Neutral values of the aspects a slot does not own.
constexpr std::int16_t kNeutralPattern = 1;
constexpr std::int16_t kNeutralSymbol = 33;
constexpr std::int16_t kNeutralLineWidth = 50;
constexpr std::uint16_t kNeutralSymbolSize = 200;
constexpr ColourValue kNeutralFore{0x01000000};
constexpr ColourValue kNeutralBack{0x01FFFFFF};

// The defaults' styles.
constexpr ColourValue kRampFrom{0x010000FF};
constexpr ColourValue kRampTo{0x01FF0000};
constexpr ColourValue kPositiveColour{0x0100FF00};
constexpr ColourValue kNegativeColour{0x010000FF};
constexpr ColourValue kTitleColour{0x010000FF};
constexpr ColourValue kRowColour{0x01FF0000};
constexpr std::uint16_t kTitleSize = 2000; // hundredths of a point
constexpr std::uint16_t kRowSize = 1000;
constexpr std::int16_t kDefaultSymbol = 47;
constexpr std::uint16_t kDefaultSymbolSize = 200;
constexpr std::int16_t kDefaultLineWidth = 10;
struct PropSizes
{
    std::int16_t low, high;
};
// Indexed by ThmPropIndex, not by kind: kind 3 has index 1 in the table above and so starts with
// the sizes 5 to 20.
constexpr std::array<PropSizes, kThmPropKinds> kPropSizes{{{0, 100}, {5, 20}, {0, 500}, {0, 10000}}};

// Without an open database, or with an invalid layer, the type becomes -1 and falls through to the
// set that allows nothing.
const KindsOfGeometry& KindsOf(LayerId layer)
{
    MapDatabase* db = DbCurrentDatabase();
    const int type = (db && layer.Valid()) ? LyrGetType(*db, layer) : -1;
    switch (type) {
    case static_cast<int>(LayerType::Region):
        return kRegionKinds;
    case static_cast<int>(LayerType::Line):
        return kLineKinds;
    case static_cast<int>(LayerType::Point):
    case static_cast<int>(LayerType::Dpoint):
        return kPointKinds;
    default:
        return kNoKinds;
    }
}

bool Allowed(const KindsOfGeometry& kinds, ThemeKind kind)
{
    const auto code = static_cast<int>(kind);
    // The bounds come first because a shift by a negative count is undefined. For kPointKinds,
    // 0b0110000, codes 4 and 5 pass and code 6 does not.
    return code >= 0 && code < 8 && (kinds.allowed & (1U << code)) != 0;
}

/// The header's kinds replaced by what the layer's geometry allows.
void FitKinds(LayerId layer, ThemeHeader& header)
{
    const KindsOfGeometry& kinds = KindsOf(layer);
    // A kind that does not fit keeps its nature: on a line layer kind 1, which is proportional,
    // becomes PropLine, and kind 0, which is ranged, becomes RangedLine. Kinds that are allowed
    // stay as they are.
    for (ThemeKind& kind : header.kind)
        if (!Allowed(kinds, kind))
            kind = ThmKindIsRanged(kind) ? kinds.ranged : kinds.proportional;
}

// Cuts to at most max chars; shorter text is copied whole.
std::string Bounded(std::string_view text, std::size_t max = kThmTextMax)
{
    return std::string(text.substr(0, std::min(text.size(), max)));
}

// Gives -1 both when there is no store and when the layer has no entry. The index holds only until
// an entry is dropped, since later entries then move down.
int FindEntry(LayerId layer)
{
    if (!store)
        return -1;
    for (std::size_t i = 0; i < store->directory.size(); ++i)
        if (store->directory[i]->layer == layer)
            return static_cast<int>(i);
    return -1;
}

/// A record without what the program derives from the layer's data: the statistics, the counts
/// and shares of the ranges, the value types and the flags that tell whether they are current.
ThemeRecord WithoutDerived(ThemeRecord record)
{
    // The record came in by value, so clearing these fields leaves the stored one untouched.
    record.header.valueType.fill(ExprType::None);
    for (ThemeBody& body : record.body) {
        body.stats = {};
        body.statsValid = 0;
        body.rangesComputed = 0;
        body.dataChanged = 0;
        for (RangeRecord& range : body.range) {
            range.actualCount = 0;
            range.actualShare = 0;
        }
    }
    return record;
}

/// Compares the current record with its copy as loaded and tells the project when it changed.
/// Statistics and counts made current for a drawing or a dialog are no change of the project.
void CheckCurrent()
{
    if (!store || store->cached < 0 || !modifiedNotifier)
        return;
    const ThemeRecord& current = *store->directory[static_cast<std::size_t>(store->cached)];
    // The plain comparison comes first and spares the two stripped copies when nothing differs. If
    // only statsValid went from 0 to 1, the first test finds a difference, the second does not,
    // and no one is notified.
    if (current != store->loaded && WithoutDerived(current) != WithoutDerived(store->loaded))
        modifiedNotifier();
}

// Makes the defaults the current record, so whatever was current before is checked for changes
// first. The result is dereferenced without a test, so the store and its entry 0 must exist.
ThemeRecord& Defaults()
{
    return *ThmLoadRecord(0);
}

// The caller must have made sure that the store exists and the layer has no entry yet; that keeps
// layers unique in the directory. Returns null when the directory is full, and the defaults entry
// counts towards that limit.
ThemeRecord* CreateRecord(LayerId layer)
{
    if (static_cast<int>(store->directory.size()) >= kThmDirectoryMax)
        return nullptr;
    auto record = std::make_unique<ThemeRecord>(Defaults());
    record->layer = layer;
    record->header.themesInUse = 0;
    // The defaults' kinds suit no particular geometry, so they are adapted to this layer before
    // the record is stored.
    FitKinds(layer, record->header);
    store->directory.push_back(std::move(record));
    // Loading takes the comparison copy from the finished record, so creating it does not count as
    // a change by itself; only later edits do.
    ThemeRecord* made = ThmLoadRecord(static_cast<int>(store->directory.size()) - 1);
    if (legendAssigner)
        legendAssigner();
    return made;
}

bool SlotValid(int slot)
{
    return slot >= 0 && slot < kThmSlots;
}

ThemeKind KindOf(const ThemeRecord& record, int slot)
{
    return record.header.kind[static_cast<std::size_t>(slot)];
}

ThemeBody& BodyOf(ThemeRecord& record, int slot)
{
    return record.body[static_cast<std::size_t>(slot)];
}

// Foreground, line and symbol colours are left for SetColours, which callers apply to their own
// copy.
GraphicAttr RangeStyle()
{
    GraphicAttr a;
    a.fill.pattern = 1;
    a.fill.density = kDensityFull;
    a.fill.background = kColourNone;
    a.line.style = 1;
    a.line.width = kDefaultLineWidth;
    a.symbol.number = kDefaultSymbol;
    a.symbol.size = kDefaultSymbolSize;
    return a;
}

void SetColours(GraphicAttr& a, ColourValue colour)
{
    a.fill.foreground = colour;
    a.line.colour = colour;
    a.symbol.colour = colour;
}

// Meant for a newly constructed body: the statistics, the legend frame and the entries are not
// reset here.
void BuildDefaultBody(ThemeBody& body)
{
    const GraphicAttr style = RangeStyle();
    body.ranges = RangeSettings{};
    body.ranges.noData.style = style;
    SetColours(body.ranges.noData.style, kColourNone);
    body.ranges.others.style = style;
    SetColours(body.ranges.others.style, kColourBlack);
    // Must be at least 1, because count - 1 is converted to unsigned below.
    const int count = body.ranges.count;
    for (int i = 0; i < kThmRangeLimit; ++i) {
        RangeRecord& r = body.range[static_cast<std::size_t>(i)];
        r = RangeRecord{};
        r.style = style;
        // Ranges past the count in use take the final colour. With a count of 5, ranges 0 to 4 get
        // steps 0 to 4 of 4, and range 5 onwards stays at step 4.
        const auto step = static_cast<std::uint32_t>(std::min(i, count - 1));
        SetColours(r.style, ClrRampStep(kRampFrom, kRampTo, step, static_cast<std::uint32_t>(count - 1)));
    }
    const std::string face = MsgText(kMsgThemeLegendFace);
    body.title.clear();
    body.titleStyle = TextAttr{};
    body.titleStyle.face = face;
    body.titleStyle.colour = kTitleColour.value;
    body.titleStyle.size = kTitleSize;
    body.rowStyle = TextAttr{};
    body.rowStyle.face = face;
    body.rowStyle.colour = kRowColour.value;
    body.rowStyle.size = kRowSize;
    body.customRowTexts = 0;
    body.compactRows = 0;
    body.columns = 1;
    body.swatchSize = 20;
    body.swatchOutline = kColourBlack;
    body.ascending = body.fitText = body.showOthers = body.showNoData = 1;
    body.rangePattern.clear();
    body.othersText.clear();
    body.noDataText.clear();
    for (std::size_t k = 0; k < kPropSizes.size(); ++k) {
        ProportionalRecord& p = body.prop[k];
        p = ProportionalRecord{};
        p.positive = style;
        SetColours(p.positive, kPositiveColour);
        p.negative = style;
        SetColours(p.negative, kNegativeColour);
        p.sizeLow = kPropSizes[k].low;
        p.sizeHigh = kPropSizes[k].high;
    }
    body.entryCount = 3;
    body.propPattern.clear();
    body.dotPattern.clear();
}

void BuildDefaults(ThemeRecord& record)
{
    record.header = ThemeHeader{};
    for (ThemeBody& body : record.body)
        BuildDefaultBody(body);
    if (legendAssigner)
        legendAssigner();
}

// Drops the fraction, then limits the result to what T can hold before converting, since an
// out-of-range conversion from double is undefined. 25 by 0.5 gives 12, and scaling that by 2
// gives 24, not 25; in a signed 16-bit field 20000 by 2 stops at 32767.
template <typename T> T Scaled(T value, double factor)
{
    const double scaled = std::trunc(static_cast<double>(value) * factor);
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::clamp(scaled, lo, hi));
}

void ScaleStyle(GraphicAttr& a, double factor)
{
    a.line.width = Scaled(a.line.width, factor);
    a.symbol.size = Scaled(a.symbol.size, factor);
}

void ScaleBody(ThemeBody& body, double factor)
{
    body.titleStyle.size = Scaled(body.titleStyle.size, factor);
    body.rowStyle.size = Scaled(body.rowStyle.size, factor);
    body.swatchSize = Scaled(body.swatchSize, factor);
    for (std::size_t k = 0; k < body.prop.size(); ++k) {
        ProportionalRecord& p = body.prop[k];
        ScaleStyle(p.positive, factor);
        ScaleStyle(p.negative, factor);
        // Only these two kinds have their low and high sizes scaled; for the other proportional
        // kinds the pair stays as set.
        if (k == static_cast<std::size_t>(ThmPropIndex(ThemeKind::PropLine)) ||
            k == static_cast<std::size_t>(ThmPropIndex(ThemeKind::PropSymbol))) {
            p.sizeLow = Scaled(p.sizeLow, factor);
            p.sizeHigh = Scaled(p.sizeHigh, factor);
        }
    }
    for (RangeRecord& r : body.range)
        ScaleStyle(r.style, factor);
}

/// Copies the legend settings that every kind shares, the pattern apart, out of a theme slot; an
/// empty title reads as the theme's field.
void GetLegend(ThemeRecord& record, int slot, LegendSettings& out)
{
    const ThemeBody& b = BodyOf(record, slot);
    out.title = b.title.empty() ? Bounded(record.header.field[static_cast<std::size_t>(slot)]) : b.title;
    out.titleStyle = b.titleStyle;
    out.customRowTexts = b.customRowTexts;
    out.rowStyle = b.rowStyle;
    out.compactRows = b.compactRows;
    out.columns = b.columns;
    out.swatchSize = b.swatchSize;
    out.swatchOutline = b.swatchOutline;
    out.ascending = b.ascending;
    out.fitText = b.fitText;
}

/// Stores the shared legend settings, the pattern apart; a title equal to the field is stored
/// empty, so that it keeps following the field.
void SetLegend(ThemeRecord& record, int slot, const LegendSettings& in)
{
    ThemeBody& b = BodyOf(record, slot);
    // With the field POP, a title of POP is stored as empty and GetLegend reads it back as POP; if
    // the field later becomes AREA, the title reads AREA. Any other title is kept as text and no
    // longer follows.
    b.title =
        in.title == record.header.field[static_cast<std::size_t>(slot)] ? std::string() : Bounded(in.title);
    b.titleStyle = in.titleStyle;
    b.customRowTexts = in.customRowTexts;
    b.rowStyle = in.rowStyle;
    b.compactRows = in.compactRows;
    b.columns = in.columns;
    b.swatchSize = in.swatchSize;
    b.swatchOutline = in.swatchOutline;
    b.ascending = in.ascending;
    b.fitText = in.fitText;
}

} // namespace

// A code outside the table is not ranged, and ThmPropIndex gives -1 for it as well, so such a kind
// counts as neither. Testing for -1 alone therefore does not prove that a kind is ranged.
bool ThmKindIsRanged(ThemeKind kind)
{
    const auto code = static_cast<int>(kind);
    return code >= 0 && code < static_cast<int>(kPropIndexOfKind.size()) &&
           kPropIndexOfKind[static_cast<std::size_t>(code)] < 0;
}

int ThmPropIndex(ThemeKind kind)
{
    const auto code = static_cast<int>(kind);
    if (code < 0 || code >= static_cast<int>(kPropIndexOfKind.size()))
        return -1;
    return kPropIndexOfKind[static_cast<std::size_t>(code)];
}

int ThmInitStore()
{
    ThmRegisterDialogs(); // the saved form of the records
    // Replaces any earlier store outright, without comparing its current record.
    store = std::make_unique<ThemeStore>();
    ThmClearValueCache();
    auto defaults = std::make_unique<ThemeRecord>();
    defaults->layer = kThmDefaultsLayer;
    // Must precede Defaults(), which loads entry 0 and relies on finding it there.
    store->directory.push_back(std::move(defaults));
    ThemeRecord& record = Defaults();
    BuildDefaults(record);
    return 0;
}

// The current record is not compared here, so a pending change is reported only if ThmFlushCache
// ran before.
void ThmStopStore()
{
    ThmClearValueCache();
    store.reset();
}

// Returns the previous notifier so that a caller can put it back. While it is null nothing is
// reported, and a change in a record left during that time is not reported later, because the next
// load overwrites the comparison copy.
ThmModifiedNotifier ThmSetModifiedNotifier(ThmModifiedNotifier notifier)
{
    return std::exchange(modifiedNotifier, notifier);
}

ThmLegendFrameAssigner ThmSetLegendFrameAssigner(ThmLegendFrameAssigner assigner)
{
    return std::exchange(legendAssigner, assigner);
}

// Returns null for a missing store or an index out of range, leaving the current record as it was.
// The pointer stays usable until the record is dropped or the store goes.
ThemeRecord* ThmLoadRecord(int index)
{
    if (!store || index < 0 || index >= static_cast<int>(store->directory.size()))
        return nullptr;
    ThemeRecord& record = *store->directory[static_cast<std::size_t>(index)];
    // Loading the current record again keeps the old copy, so several edits in a row are still
    // measured against the state at first load. For another record the check must come before
    // loaded and cached are overwritten, or the outgoing change would be lost.
    if (index != store->cached) {
        CheckCurrent();
        store->loaded = record;
        store->cached = index;
    }
    return &record;
}

int ThmRecordCount()
{
    return store ? static_cast<int>(store->directory.size()) : 0;
}

void ThmFlushCache()
{
    if (!store)
        return;
    CheckCurrent();
    // The records stay in the directory; only the comparison ends. The next load takes a fresh
    // copy, even of the same record.
    store->cached = -1;
}

// Takes the present content as the unchanged state, so edits made to the current record so far are
// not reported when it is left.
void ThmAcceptCurrent()
{
    if (store && store->cached >= 0)
        store->loaded = *store->directory[static_cast<std::size_t>(store->cached)];
}

ThemeRecord* ThmGetRecord(LayerId layer, int slot, ThemeFilter filter, bool create)
{
    if (!SlotValid(slot) || !store)
        return nullptr;
    const int index = FindEntry(layer);
    // A newly created record is returned whatever the filter says; the filter applies to existing
    // ones.
    if (index < 0)
        return create ? CreateRecord(layer) : nullptr;
    ThemeRecord* record = ThmLoadRecord(index);
    if (filter == ThemeFilter::Any)
        return record;
    const bool ranged = ThmKindIsRanged(KindOf(*record, slot));
    // Any filter other than Any and Ranged selects the kinds that are not ranged. A mismatch gives
    // null, though the record has already become current.
    return (ranged == (filter == ThemeFilter::Ranged)) ? record : nullptr;
}

int ThmDropRecord(LayerId layer)
{
    const int index = FindEntry(layer);
    // Covers both a layer without an entry (-1) and the defaults at 0, which are never dropped
    // this way; both count as success.
    if (index <= 0)
        return 0;
    // Must come before the erase: cached is an index, and after the erase it could point at a
    // different record or past the end. It also gives the dropped record its last check for
    // changes.
    ThmFlushCache();
    ThmForgetValues(layer);
    store->directory.erase(store->directory.begin() + index);
    return 0;
}

void ThmDropStaleRecords()
{
    if (!store)
        return;
    MapDatabase* db = DbCurrentDatabase();
    // Starts at 1 to keep the defaults. After a drop i stays put, because the next record has
    // moved into its place. With no open database every layer record goes.
    for (std::size_t i = 1; i < store->directory.size();) {
        const LayerId layer = store->directory[i]->layer;
        if (db && LyrIsValid(*db, layer) == 1)
            ++i;
        else
            ThmDropRecord(layer);
    }
}

void ThmDropListRecords(DlgListHandle list)
{
    MapDatabase* db = DbCurrentDatabase();
    if (!db)
        return;
    // Rows whose layer has no record pass through ThmDropRecord without effect.
    for (int row = LyrListNextItem(*db, list, -1, 0); row >= 0; row = LyrListNextItem(*db, list, row, 0))
        ThmDropRecord(LyrListItemLayer(*db, list, row));
}

int ThmLayerHasThemes(LayerId layer)
{
    const ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    return (record && record->header.themesInUse > 0) ? 1 : 0;
}

ExprType ThmFieldType(LayerId layer, std::string_view expression)
{
    // An empty or blank expression is an error without asking the database; None is turned into
    // Error too, so callers see either a real type or Error.
    if (expression.find_first_not_of(' ') == std::string_view::npos)
        return ExprType::Error;
    MapDatabase* db = DbCurrentDatabase();
    if (!db)
        return ExprType::Error;
    const ExprType type = DbEvalLayerType(*db, layer, expression, kExprQuiet);
    return type == ExprType::None ? ExprType::Error : type;
}

int ThmGetHeader(LayerId layer, ThemeHeader& out)
{
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    if (!record) {
        // A layer without a record gets the defaults' header, fitted to its geometry, and still
        // returns 0. No record is created by reading.
        out = Defaults().header;
        FitKinds(layer, out);
        return 0;
    }
    ThemeHeader& h = record->header;
    const int inUse = std::clamp<int>(h.themesInUse, 0, kThmSlots);
    for (std::size_t s = 0; s < static_cast<std::size_t>(inUse); ++s)
        if (h.valueType[s] == ExprType::None || h.valueType[s] == ExprType::Error)
            h.valueType[s] = ThmFieldType(layer, h.field[s]);
    out = h;
    return 0;
}

int ThmSetHeader(LayerId layer, const ThemeHeader& header)
{
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, true);
    if (!record)
        return -1;
    // Takes the header whole, then corrects the copy: the number in use is limited and the fields
    // are cut. The kinds are stored as given, not fitted to the layer.
    record->header = header;
    record->header.themesInUse = static_cast<std::int16_t>(std::clamp<int>(header.themesInUse, 0, kThmSlots));
    for (std::string& field : record->header.field)
        field = Bounded(field, kThmFieldMax);
    // Slots no longer in use give up their legend frame: with one theme in use, slot 0 keeps its
    // frame and the rest are set to -1.
    for (int s = record->header.themesInUse; s < kThmSlots; ++s)
        BodyOf(*record, s).legendFrame = -1;
    return 0;
}

int ThmGetRangeSettings(LayerId layer, int slot, bool fill, RangeSettings& out)
{
    out = RangeSettings{};
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Ranged, false);
    if (!record)
        return -1;
    if (fill) {
        if (const int result = ThmComputeRanges(layer, slot); result != 0)
            return result;
        // Looked up again instead of carrying the pointer across the computation.
        record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
        if (!record)
            return -1;
    }
    const ThemeBody& body = BodyOf(*record, slot);
    out = body.ranges;
    if (fill) {
        // The data's limits go only into the caller's copy. The stored limits stay without a
        // value, so they keep following the data when it changes.
        if (ThmIsNoValue(out.requestedMin))
            out.requestedMin = body.stats.minimum;
        if (ThmIsNoValue(out.requestedMax))
            out.requestedMax = body.stats.maximum;
    }
    return 0;
}

int ThmSetRangeSettings(LayerId layer, int slot, const RangeSettings& in)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    ThemeBody& body = BodyOf(*record, slot);
    RangeSettings settings = in;
    settings.count = static_cast<std::int16_t>(std::clamp<int>(in.count, 1, kThmRangeLimit));
    // Compared after the count is limited, so a request for 0 ranges equals a stored 1. Only
    // method, count and limits force a recomputation; new styles for others or no data leave the
    // ranges current. The test must come before the move, which overwrites old.
    const RangeSettings& old = body.ranges;
    if (settings.method != old.method || settings.count != old.count ||
        settings.requestedMin != old.requestedMin || settings.requestedMax != old.requestedMax)
        body.rangesComputed = 0;
    body.ranges = std::move(settings);
    return 0;
}

int ThmGetRange(LayerId layer, int slot, int index, RangeRecord& out)
{
    out = RangeRecord{};
    if (!ThmGetRecord(layer, slot, ThemeFilter::Ranged, false))
        return -1;
    if (const int result = ThmComputeRanges(layer, slot); result != 0)
        return result;
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    // An index out of range still returns 0, with out left at its initial values; ThmSetRange
    // rejects the same index with -1.
    if (index >= 0 && index < kThmRangeLimit)
        out = BodyOf(*record, slot).range[static_cast<std::size_t>(index)];
    return 0;
}

int ThmSetRange(LayerId layer, int slot, int index, const RangeRecord& in)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record || index < 0 || index >= kThmRangeLimit)
        return -1;
    RangeRecord& r = BodyOf(*record, slot).range[static_cast<std::size_t>(index)];
    r = in;
    r.valueList = Bounded(in.valueList);
    r.description = Bounded(in.description);
    return 0;
}

int ThmGetRangedLegend(LayerId layer, int slot, RangedLegendSettings& out)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Ranged, false);
    if (!record)
        return -1;
    GetLegend(*record, slot, out);
    const ThemeBody& b = BodyOf(*record, slot);
    out.pattern = b.rangePattern;
    out.showOthers = b.showOthers;
    out.showNoData = b.showNoData;
    out.othersText = b.othersText;
    out.noDataText = b.noDataText;
    return 0;
}

// Accepts a slot of any kind, whereas ThmGetRangedLegend returns -1 unless the slot is ranged.
int ThmSetRangedLegend(LayerId layer, int slot, const RangedLegendSettings& in)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    SetLegend(*record, slot, in);
    ThemeBody& b = BodyOf(*record, slot);
    b.rangePattern = Bounded(in.pattern);
    b.showOthers = in.showOthers;
    b.showNoData = in.showNoData;
    b.othersText = Bounded(in.othersText);
    b.noDataText = Bounded(in.noDataText);
    return 0;
}

int ThmGetProportional(LayerId layer, int slot, bool fill, ProportionalRecord& out)
{
    out = ProportionalRecord{};
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    const ThemeKind kind = KindOf(*record, slot);
    const int index = ThmPropIndex(kind);
    if (index < 0)
        return -1;
    // Statistics are brought up to date even when fill is false. The defaults record is exempt and
    // is read as it stands.
    if (!BodyOf(*record, slot).statsValid && layer != kThmDefaultsLayer) {
        if (const int result = ThmComputeStats(layer, slot); result != 0)
            return result;
        record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
        if (!record)
            return -1;
    }
    const ThemeBody& body = BodyOf(*record, slot);
    out = body.prop[static_cast<std::size_t>(index)];
    if (fill) {
        // For dot density the low value is derived from the maximum: 50000 with a sizeHigh of
        // 10000 gives 5. The lower bound of 1 keeps a zero or negative sizeHigh from becoming the
        // divisor.
        if (ThmIsNoValue(out.low))
            out.low = kind == ThemeKind::DotDensity ? body.stats.maximum / std::max<int>(1, out.sizeHigh)
                                                    : body.stats.minimum;
        if (ThmIsNoValue(out.high))
            out.high = body.stats.maximum;
    }
    return 0;
}

int ThmSetProportional(LayerId layer, int slot, const ProportionalRecord& in)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    const int index = ThmPropIndex(KindOf(*record, slot));
    if (index < 0)
        return -1;
    // Each proportional kind has its own place in prop, so settings stored under one kind survive
    // while the slot shows another. A slot that is not proportional was refused above.
    BodyOf(*record, slot).prop[static_cast<std::size_t>(index)] = in;
    return 0;
}

int ThmGetPropLegend(LayerId layer, int slot, PropLegendSettings& out)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    const bool dots = KindOf(*record, slot) == ThemeKind::DotDensity;
    GetLegend(*record, slot, out);
    const ThemeBody& b = BodyOf(*record, slot);
    out.pattern = dots ? b.dotPattern : b.propPattern;
    // Dot density has no free entry count: it reads as 1, or 2 with the negative row.
    // ThmSetPropLegend reverses this, so a count of 5 stored for dots reads back as 2.
    out.entryCount = dots ? (b.dotNegativeRow ? 2 : 1) : b.entryCount;
    return 0;
}

int ThmSetPropLegend(LayerId layer, int slot, const PropLegendSettings& in)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    const bool dots = KindOf(*record, slot) == ThemeKind::DotDensity;
    SetLegend(*record, slot, in);
    ThemeBody& b = BodyOf(*record, slot);
    (dots ? b.dotPattern : b.propPattern) = Bounded(in.pattern);
    if (dots)
        b.dotNegativeRow = in.entryCount > 1 ? 1 : 0;
    else
        b.entryCount = static_cast<std::int16_t>(std::clamp<int>(in.entryCount, 0, kThmEntryLimit));
    return 0;
}

int ThmSetRowText(LayerId layer, int slot, int row, std::string_view text)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    ThemeBody& b = BodyOf(*record, slot);
    // The kind decides where the text goes: a range's description or a legend entry's text. A row
    // outside its limit is ignored and still returns 0.
    if (ThmKindIsRanged(KindOf(*record, slot))) {
        if (row >= 0 && row < kThmRangeLimit)
            b.range[static_cast<std::size_t>(row)].description = Bounded(text);
    } else if (row >= 0 && row < kThmEntryLimit) {
        b.entry[static_cast<std::size_t>(row)].text = Bounded(text);
    }
    return 0;
}

int ThmSetEntryValue(LayerId layer, int slot, int entry, double value)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    if (entry >= 0 && entry < kThmEntryLimit)
        BodyOf(*record, slot).entry[static_cast<std::size_t>(entry)].value = value;
    return 0;
}

int ThmScaleSizes(double factor)
{
    for (int i = 0; i < ThmRecordCount(); ++i)
        for (ThemeBody& body : ThmLoadRecord(i)->body)
            ScaleBody(body, factor);
    return 0;
}

int ThmApplyAspects(LayerId layer, int slot, GraphicAttr& style)
{
    ThemeHeader header;
    ThmGetHeader(layer, header);
    // With fewer than two themes there is nothing to share, so the style keeps all its aspects.
    if (header.themesInUse < 2)
        return 0;
    // Any owner code other than 0 means slot 1. With colourOwner 1 and the other two 0, slot 0
    // keeps pattern and size but gets neutral colours, while slot 1 keeps its colours and gets the
    // neutral pattern and size.
    const auto owner = [](std::int16_t o) { return o != 0 ? 1 : 0; };
    if (owner(header.patternOwner) != slot) {
        style.fill.pattern = kNeutralPattern;
        style.line.style = kNeutralPattern;
        style.symbol.number = kNeutralSymbol;
    }
    if (owner(header.sizeOwner) != slot) {
        style.line.width = kNeutralLineWidth;
        style.symbol.size = kNeutralSymbolSize;
        style.fill.density = kDensityFull;
    }
    if (owner(header.colourOwner) != slot) {
        style.fill.foreground = kNeutralFore;
        style.fill.background = kNeutralBack;
        style.line.colour = kNeutralFore;
        style.symbol.colour = kNeutralFore;
    }
    return 0;
}

int ThmMakeDefaults(LayerId layer)
{
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    if (!record)
        return -1;
    ThemeRecord copy = *record;
    // FindEntry looks records up by this field, so the copy must not carry the source's layer into
    // entry 0.
    copy.layer = kThmDefaultsLayer;
    copy.header.themesInUse = 0;
    for (std::string& field : copy.header.field)
        field.clear();
    for (ThemeBody& body : copy.body)
        body.legendFrame = -1;
    // Defaults() loads entry 0 before the assignment, so its comparison copy holds the old
    // defaults and the replacement is detected as a change.
    Defaults() = std::move(copy);
    return 0;
}
