// Selecting at a point and in an area: the end of the select tools' gestures.
#include "select/pick.h"

#include "bfnew/gfformat.h"
#include "db/access.h"
#include "db/database.h"
#include "db/selextent.h"
#include "display/layers.h"
#include "display/prefs.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "geometry/pip.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/metrics.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/dialogs.h"
#include "select/highlight.h"
#include "select/location.h"
#include "select/undo.h"
#include "selint.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

inline constexpr ErrorCode kErrPickFailed{12894};
/// The kind of layer name the candidate rows show: the name without its file part.
inline constexpr int kLayerNameKind = 3;
/// The angle between two points of the circle polygon (12 degrees).
inline constexpr double kCircleStep = 0.20943951026666668;

// These three variables are shared by the whole program and have no lock. SelAreaRun reads
// partialSelection, SelDrawHandles reads featureEditing, and SelChoose reads chooser, where an
// empty value means the built-in dialog.
bool partialSelection = true;
bool featureEditing = false;
SelChooser chooser;

/// Connects the graphics layer to the page window for a scope when nothing is connected, with the
/// map element current.
class DrawingScope
{
public:
    explicit DrawingScope(WindowHandle window)
    {
        // When a device context is already connected, flags_ stays 0, so the destructor leaves
        // that outer connection alone and only undoes its own element push.
        if (!SGrafHasDC() && window)
            flags_ = SGrafBegin(window, DcHandle{});
        pushed_ = SGrafPushElement(kElemMap);
    }
    ~DrawingScope()
    {
        // Undone in reverse order: the element is popped while the graphics layer is still
        // connected, and only then is the connection ended.
        if (pushed_)
            SGrafPopElement(false);
        if (flags_ != 0)
            SGrafEnd(flags_);
    }
    // A copy would pop the element and end the connection a second time.
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

private:
    std::uint16_t flags_ = 0;
    bool pushed_ = false;
};

/// The flag mode of the keys, -1 for replace.
int ModeOfKeys(std::uint16_t keys)
{
    // Toggle wins over add, and add over remove, when several keys are held. The -1 differs from
    // the three flag modes, so callers test mode >= 0 to learn whether a key was held.
    if ((keys & kSelKeyToggle) != 0)
        return kFlagToggle;
    if ((keys & kSelKeyAdd) != 0)
        return kFlagSet;
    if ((keys & kSelKeyRemove) != 0)
        return kFlagClear;
    return -1;
}

// Maps a layer type to its bit in the kinds mask. An unknown type gives 0, which matches no mask,
// so such a layer is skipped.
int KindOfType(int type)
{
    switch (type) {
    case static_cast<int>(LayerType::Region):
        return kHitRegions;
    case static_cast<int>(LayerType::Line):
        return kHitLines;
    case static_cast<int>(LayerType::Point):
        return kHitPoints;
    case static_cast<int>(LayerType::Dpoint):
        return kHitDpoints;
    default:
        return 0;
    }
}

/// The distance in map units from the point to a line's parts within the search rectangle, or
/// kSelNoDistance.
double LineDistance(const ShapeList& shape, MapPoint p, const MapRect& search)
{
    // The minimum starts at kSelNoDistance, so that constant must compare above every real
    // distance. A part whose distance call gives a negative result is left out, and if that
    // happens to all parts the constant is returned unchanged.
    double best = kSelNoDistance;
    for (const ShapePart& part : ShapeParts(shape)) {
        double d = 0;
        int next = -1;
        MapPoint nearest;
        if (CrdDistanceToLine(part.points, p, search, true, d, next, nearest) >= 0)
            best = std::min(best, d);
    }
    return best;
}

// Keeps the table sorted by rising distance and no longer than capacity. With capacity 3 and
// distances 2, 5, 9, a new 4 gives 2, 4, 5 and drops the 9, while a new 12 is not inserted. A
// candidate with the same distance as an earlier one goes in front of it.
void InsertByDistance(std::vector<SelCandidate>& table, SelCandidate c, int capacity)
{
    auto at = table.begin();
    while (at != table.end() && at->distance < c.distance)
        ++at;
    if (at - table.begin() >= capacity)
        return;
    table.insert(at, c);
    if (static_cast<int>(table.size()) > capacity)
        table.pop_back();
}

std::string ReadText(MapDatabase& db, FeatureHandle h, FieldId field)
{
    // The length is bounded by the buffer, so a value that fills all 256 bytes without a
    // terminator is still read within bounds. Trailing spaces are cut off, and a failed read gives
    // an empty string.
    std::array<std::uint8_t, 256> buffer{};
    if (DbGetValue(db, h, field, buffer, static_cast<std::int32_t>(ValueType::Text)) != 0)
        return {};
    const auto* text = reinterpret_cast<const char*>(buffer.data());
    std::string out(text, strnlen(text, buffer.size()));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

/// The rows of the select-multiple-features dialog.
std::vector<std::string> CandidateRows(MapDatabase& db, const std::vector<SelCandidate>& candidates)
{
    // Row i belongs to candidate i: one row is pushed for each candidate, in order, because
    // SelectAtPoint uses the chosen row number as an index into the candidates. A row reads like
    // "Roads - Main Street (17)", or "Roads - 17" for a Dpoint layer.
    std::vector<std::string> rows;
    for (const SelCandidate& c : candidates) {
        const LayerId layer = LyrHandleLayer(db, c.record);
        const std::string name = LyrGetNameText(db, layer, kLayerNameKind, 0).value_or("");
        const std::string key = ReadText(db, c.record, FieldId{0});
        if (LyrGetType(db, layer) == static_cast<int>(LayerType::Dpoint))
            rows.push_back(name + " - " + key);
        else
            rows.push_back(name + " - " + ReadText(db, c.record, FieldId{2}) + " (" + key + ")");
    }
    return rows;
}

/// What a point gesture changed.
struct PointChange
{
    // The record is set only when the selection flag really changed. The field incremental is true
    // only when a key was held as well, which lets SelFinishSelectTool redraw one highlight
    // instead of all of them.
    int status = 0;
    FeatureHandle record;
    bool selected = false;
    bool incremental = false;
};

// Finds the candidates, settles on one and changes its selection flag. With one candidate there is
// no question; with several, SelPickAmong decides, and the user is asked only when it can't. In
// replace mode the caller must have cleared the selection first, because the flag is then toggled.
PointChange SelectAtPoint(MapDatabase& db, const SelToolState& state, int mode)
{
    PointChange change;
    std::vector<SelCandidate> candidates;
    {
        // The inner block ends the wait cursor before a chooser dialog can open.
        const CursorGuard wait(CursorId::Wait);
        SelHitCandidates(db, state.point, state.layers, kHitAll, candidates, kSelMaxCandidates);
    }
    int index = -1;
    if (candidates.size() == 1) {
        index = 0;
    } else if (candidates.size() > 1 && SelPickAmong(db, candidates, index) == 0) {
        // The chooser must return a row number or a negative value. Negative means no choice: no
        // flag is touched, and the status is kSelStatusReported.
        index = SelChoose(CandidateRows(db, candidates));
        if (index < 0) {
            change.status = kSelStatusReported;
            return change;
        }
    }
    if (index < 0) {
        // A miss with a key held changes nothing, hence the reported status. In replace mode the
        // status stays 0, since clicking on empty ground still clears the old selection.
        if (mode >= 0)
            change.status = kSelStatusReported;
        return change;
    }
    const FeatureHandle h = candidates[static_cast<std::size_t>(index)].record;
    // The flag is read before and after, so a call without effect counts as no change. Adding a
    // feature that is already selected leaves both values equal, and the record stays invalid.
    std::uint16_t before = 0, after = 0;
    FlgGetRecord(db, h, SelectionFlag, before);
    FlgSetByMode(db, h, SelectionFlag, mode >= 0 ? mode : kFlagToggle);
    FlgGetRecord(db, h, SelectionFlag, after);
    if (before != after) {
        change.record = h;
        change.selected = after != 0;
        change.incremental = mode >= 0;
    }
    return change;
}

void DrawHandle(MapPoint p)
{
    std::array<std::int32_t, 2> at{p.x, p.y};
    SGrafCvtPoints(at, kElemMap, kCvtWorldToPage);
    // The marker is sized in page units, so it looks equally large at every zoom. A marker size of
    // 7 gives a half of 3 and a square 6 wide; sizes 0 and 1 are raised to a half of 1 so that the
    // square doesn't vanish.
    const std::int32_t half = std::max<std::int32_t>(1, MapPrefs().markerSize / 2);
    std::array<std::int32_t, 4> c{at[0] - half, at[1] - half, at[0] + half, at[1] + half};
    SGrafCvtPoints(c, kElemMap, kCvtPageToWorld);
    // The corners are sorted again because the page and world axes may run in opposite directions,
    // which would swap the low and high values.
    const MapPoint lo{std::min(c[0], c[2]), std::min(c[1], c[3])},
        hi{std::max(c[0], c[2]), std::max(c[1], c[3])};
    const ShapeList square{{{1, 4}, lo, {lo.x, hi.y}, hi, {hi.x, lo.y}}};
    SGrafSetSolidFill(ColourValue{0x01FFFFFF});
    SGrafFillShape(square, {lo.x, lo.y, hi.x, hi.y}, FillMode::Current);
}

/// Measures a point layer's symbol in the current element's world units.
bool MeasureSymbol(MapDatabase& db, LayerId layer, std::int32_t& w, std::int32_t& h)
{
    SymbolAttr symbol;
    LyrGetSymbolAttr(db, layer, kStyleAll, symbol);
    // Small symbols are measured as if they had the floor size. Without a connected device context
    // nothing can be measured, and the result is false with w and h untouched.
    symbol.size = std::max(symbol.size, kSelExtentSymbolFloor);
    if (!SGrafHasDC() || SGrafSetSymbolAttr(symbol) == 0)
        return false;
    const MapPoint extent = SGrafSymbolWorldSize(symbol.number);
    w = extent.x;
    h = extent.y;
    return true;
}

/// The line and point features of the layers within the pick distance of the point, nearest first.
/// 0, or the failure of a walk.
int HitNearby(MapDatabase& db, MapPoint point, const std::vector<LayerId>& marked, int kinds,
              std::vector<SelCandidate>& out, int capacity)
{
    const bool pushed = SGrafPushElement(kElemMap);
    MapRect pick;
    MapPickRect(point, pick);
    if (pushed)
        SGrafPopElement(false);
    // The search reach is the diagonal of the pick rectangle: a rectangle of 30 by 40 units gives
    // 50. Each coordinate is widened to 64 bits before subtracting, so a rectangle spanning most
    // of the range can't overflow.
    const double d =
        std::hypot(double(std::int64_t{pick.xmax} - pick.xmin), double(std::int64_t{pick.ymax} - pick.ymin));
    for (LayerId layer : marked) {
        const int type = LyrGetType(db, layer);
        // Regions are masked out here even if asked for; HitRegions tests those by containment
        // instead of distance.
        if ((KindOfType(type) & kinds & ~kHitRegions) == 0)
            continue;
        // The callback returns 0 to go on and -1 when a feature's location can't be read, which
        // fails the whole search. Deleted records are passed over.
        const int failed = MapWalkLayerArea(db, layer, pick, [&](FeatureHandle h, const MapRect&) {
            if (DbIsRecordDeleted(db, h) == 1)
                return 0;
            ShapeList shape;
            MapRect rect;
            if (MapFeatureLocation(db, h, shape, rect) < 0)
                return -1;
            double distance = kSelNoDistance;
            if (type == static_cast<int>(LayerType::Line)) {
                distance = LineDistance(shape, point, pick);
            } else {
                MapPoint anchor = {rect.xmin, rect.ymin}, label;
                std::int16_t angle = 0;
                MapFeatureAnchor(db, h, anchor, label, angle);
                distance = CrdPlaneDistance(point, anchor);
            }
            // The walk only compares rectangles with the pick area, so the real distance is
            // checked here. A line with no part in reach still has kSelNoDistance and fails the
            // upper limit.
            if (distance >= 0 && distance <= d)
                InsertByDistance(out, {h, distance}, capacity);
            return 0;
        });
        if (failed != 0)
            return failed;
    }
    return 0;
}

/// Adds the regions of the layers that hold the point, until there are capacity candidates. 0, or
/// the failure of a walk.
int HitRegions(MapDatabase& db, MapPoint point, const std::vector<LayerId>& marked,
               std::vector<SelCandidate>& out, int capacity)
{
    constexpr int kWalkFull = 1; // the walk stopped with every candidate found
    for (LayerId layer : marked) {
        if (LyrGetType(db, layer) != static_cast<int>(LayerType::Region))
            continue;
        // The search area is the point itself, a rectangle of no size, so the walk offers regions
        // whose rectangle holds the point. CrdPointInShape then decides on the real outline, and a
        // point on the boundary or in a hole follows its result.
        const int failed = MapWalkLayerArea(db, layer, {point.x, point.y, point.x, point.y},
                                            [&](FeatureHandle h, const MapRect&) {
                                                // Checked before pushing, so out never grows past
                                                // capacity. The candidates already found by
                                                // HitNearby count towards it.
                                                if (static_cast<int>(out.size()) >= capacity)
                                                    return kWalkFull;
                                                if (DbIsRecordDeleted(db, h) == 1)
                                                    return 0;
                                                ShapeList shape;
                                                MapRect rect;
                                                if (MapFeatureLocation(db, h, shape, rect) < 0)
                                                    return -1;
                                                if (CrdPointInShape(point, shape) > 0)
                                                    out.push_back({h, kSelNoDistance});
                                                return 0;
                                            });
        if (failed != 0 && failed != kWalkFull)
            return failed;
    }
    return 0;
}

} // namespace

// The previous chooser is handed back so that a caller can put it back afterwards. Passing an
// empty one returns to the pick dialog.
SelChooser SelSetChooser(SelChooser next)
{
    SelChooser previous = std::move(chooser);
    chooser = std::move(next);
    return previous;
}

int SelChoose(const std::vector<std::string>& rows)
{
    return chooser ? chooser(rows) : SelRunPickDialog(rows);
}

void SelSetPartialSelection(bool on)
{
    partialSelection = on;
}
bool SelPartialSelection()
{
    return partialSelection;
}
void SelSetFeatureEditing(bool on)
{
    featureEditing = on;
}

bool SelFeatureEditing()
{
    return featureEditing;
}

// Lines and points are gathered first, nearest first, and regions are appended after them in the
// room that is left. With a capacity of 8 and 8 lines found, no region is added. SelPickAmong
// relies on this order. Returns the number of candidates.
int SelHitCandidates(MapDatabase& db, MapPoint point, DlgListHandle layers, int kinds,
                     std::vector<SelCandidate>& out, int capacity)
{
    out.clear();
    const std::vector<LayerId> marked = sel::ListLayers(db, layers, kListSelectedOnly);
    if (marked.empty())
        return 0;
    int failed = 0;
    if ((kinds & (kHitLines | kHitPoints | kHitDpoints)) != 0)
        failed = HitNearby(db, point, marked, kinds, out, capacity);
    if (failed == 0 && (kinds & kHitRegions) != 0)
        failed = HitRegions(db, point, marked, out, capacity);
    // A failed walk drops the partial results and reports the error here, so callers see the same
    // 0 as when nothing was hit.
    if (failed < 0) {
        out.clear();
        ErrSet(kErrPickFailed);
        ErrFlush();
        return 0;
    }
    return static_cast<int>(out.size());
}

// Returns 1 with index set when one candidate is the clear choice, or 0 with index untouched when
// the user must choose. Points go before lines and lines before regions, so a region is taken only
// when it is the sole region and no point or line was hit.
int SelPickAmong(MapDatabase& db, const std::vector<SelCandidate>& candidates, int& index)
{
    std::vector<int> points, lines, regions;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        const int type = LyrGetType(db, LyrHandleLayer(db, candidates[static_cast<std::size_t>(i)].record));
        if (type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint))
            points.push_back(i);
        else if (type == static_cast<int>(LayerType::Line))
            lines.push_back(i);
        else if (type == static_cast<int>(LayerType::Region))
            regions.push_back(i);
    }
    // Candidates of one kind come nearest first: take the first when it is plainly nearer.
    auto nearest = [&](const std::vector<int>& group) {
        // Only the first two of the group are compared, which is enough because candidates arrive
        // sorted by distance. A gap exactly equal to kSelTieDistance still counts as a tie.
        if (group.size() == 1 || candidates[static_cast<std::size_t>(group[1])].distance -
                                         candidates[static_cast<std::size_t>(group[0])].distance >
                                     kSelTieDistance) {
            index = group[0];
            return 1;
        }
        return 0;
    };
    if (!points.empty())
        return nearest(points);
    if (!lines.empty())
        return nearest(lines);
    if (regions.size() == 1) {
        index = regions[0];
        return 1;
    }
    return 0;
}

int SelAreaRun(MapDatabase& db, const ShapeList& shape, SelAreaKind kind, DlgListHandle layers, int mode)
{
    const CursorGuard wait(CursorId::Wait);
    // The setting is inverted on the way in: LocToolSearch gets true when partial selection is
    // off.
    return LocToolSearch(db, shape, layers, mode, !partialSelection, static_cast<int>(kind));
}

ShapeList SelCirclePolygon(MapPoint centre, double radius)
{
    // The radius becomes separate x and y amounts at the centre, since map units may differ in
    // length along the two axes. The first cell holds the part and point counts, and must match
    // the number of points pushed below. Point 0 lies at centre.x + fx, and point 15, at 180
    // degrees, at centre.x - fx.
    const UnitFactors f = CrdDistanceToUnits(radius, centre);
    ShapeList polygon{{{1, kSelCirclePoints}}};
    for (int i = 0; i < kSelCirclePoints; ++i) {
        const double angle = kCircleStep * i;
        // A radius that reaches past the coordinate range (a wide circle near a pole of a
        // latitude / longitude map) stops at its edge instead of wrapping to the other side.
        polygon.cells.push_back({DblToInt32Clamped(centre.x + f.fx * std::cos(angle), kCoordMin, kCoordMax),
                                 DblToInt32Clamped(centre.y + f.fy * std::sin(angle), kCoordMin, kCoordMax)});
    }
    return polygon;
}

int SelCircleRun(MapDatabase& db, MapPoint centre, double radius, DlgListHandle layers, int mode)
{
    return SelAreaRun(db, SelCirclePolygon(centre, radius), SelAreaKind::Circle, layers, mode);
}

// Runs a finished gesture in a fixed order: open the undo, clear the old selection in replace
// mode, change flags, close the undo, then redraw and notify. The undo must be opened before the
// first flag changes. Returns 1 on every path, so the result doesn't tell whether anything was
// selected.
int SelFinishSelectTool(MapDatabase& db, const SelToolState& state, SelGesture type)
{
    SelUndoHandle undo;
    if (SelBeginUndo(db, state.layers, 0, undo) == 0)
        return 1;
    const int mode = ModeOfKeys(state.keys);
    if (mode < 0)
        FlgChangeAll(db, SelectionFlag, 0);
    // After the clearing above no feature is selected, so toggling each hit selects it. Replace
    // mode can therefore use the toggle.
    const int areaMode = mode >= 0 ? mode : kFlagToggle;
    PointChange change;
    switch (type) {
    case SelGesture::Point:
        change = SelectAtPoint(db, state, mode);
        break;
    case SelGesture::Rectangle: {
        const MapRect& r = state.drag;
        const ShapeList box{{{1, 4}, {r.xmin, r.ymin}, {r.xmin, r.ymax}, {r.xmax, r.ymax}, {r.xmax, r.ymin}}};
        change.status = SelAreaRun(db, box, SelAreaKind::Rectangle, state.layers, areaMode);
        break;
    }
    case SelGesture::Polygon:
        change.status = SelAreaRun(db, state.polygon, SelAreaKind::Polygon, state.layers, areaMode);
        break;
    case SelGesture::Circle:
        // A radius of 0, as from a click without a drag, runs no search.
        change.status = state.radius != 0
                            ? SelCircleRun(db, state.point, state.radius, state.layers, areaMode)
                            : kSelStatusReported;
        break;
    case SelGesture::Nothing:
        change.status = mode >= 0 ? kSelStatusReported : 0;
        break;
    }
    // A 0 from SelEndUndo ends the gesture here, with no redraw, no events and no handles.
    if (SelEndUndo(db, change.status, std::move(undo)) == 0)
        return 1;
    const DrawingScope drawing(state.sender);
    // With a key held and one feature changed, only that feature's highlight is shown or hidden.
    // The other cases go through SelSyncHighlight, because replace mode may have cleared features
    // in many layers.
    if (change.incremental && change.record.Valid()) {
        if (change.selected)
            SelShowRecordHighlight(db, change.record);
        else
            SelHideRecordHighlight(db, change.record);
        EvtSend(state.sender, AppEvent::FeatureSelected, change.record.value, change.selected ? 1 : 0);
    } else {
        SelSyncHighlight(db);
        if (type == SelGesture::Nothing || change.record.Valid()) {
            SelNotifyChange(db, state.sender, state.layers, LayerId{}, AppEvent::SelectionOfLayerChanged, -1,
                            -1, 0);
            if (change.record.Valid())
                EvtSend(state.sender, AppEvent::FeatureSelected, change.record.value,
                        change.selected ? 1 : 0);
        } else {
            // In replace mode the clearing reached beyond the marked layers, so the notice isn't
            // limited to them. With a key held, only the marked layers were searched.
            SelNotifyChange(db, state.sender, state.layers, LayerId{}, AppEvent::SelectionOfListChanged, -1,
                            -1, mode < 0 ? 0 : kListSelectedOnly);
        }
    }
    SelDrawHandles(db);
    return 1;
}

int SelFinishAreaTool(MapDatabase& db, const SelToolState& state, SelGesture type)
{
    // The configured area shape overrides the gesture that was passed in, except for AsGiven. An
    // unknown shape returns 1 without touching the selection.
    switch (state.areaShape) {
    case SelAreaShape::AsGiven:
        break;
    case SelAreaShape::Circle:
        type = SelGesture::Circle;
        break;
    case SelAreaShape::Polygon:
        type = SelGesture::Polygon;
        break;
    default:
        return 1;
    }
    return SelFinishSelectTool(db, state, type);
}

int SelDrawHandles(MapDatabase& db)
{
    // The count stops at the first selected record, since only the presence of a selection matters
    // here.
    if (!featureEditing || !SGrafHasDC() ||
        FlgCountRecords(db, {}, SelectionFlag, SelectionFlag, kCountStopFirst) <= 0)
        return 1;
    MapRect r;
    if (DbSelectionExtent(db, r, MeasureSymbol) != 1)
        return 1;
    // Added in 64 bits: 2,000,000,000 and 2,100,000,000 sum to 4,100,000,000, which doesn't fit in
    // 32 bits, though their middle of 2,050,000,000 does.
    const std::int32_t xmid = static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2);
    const std::int32_t ymid = static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2);
    const bool pushed = SGrafPushElement(kElemMap);
    SGrafRubberBandOn();
    for (MapPoint p : {MapPoint{r.xmin, r.ymin}, MapPoint{r.xmin, r.ymax}, MapPoint{r.xmax, r.ymax},
                       MapPoint{r.xmax, r.ymin}, MapPoint{r.xmin, ymid}, MapPoint{xmid, r.ymin},
                       MapPoint{xmid, r.ymax}, MapPoint{r.xmax, ymid}})
        DrawHandle(p);
    SGrafRubberBandOff();
    if (pushed)
        SGrafPopElement(false);
    return 1;
}

// Gives the selection's rectangle in page units relative to the current point, so it can be drawn
// around the pointer as it moves. If the selection spans 100 to 180 across the page and the point
// is at 120, the result runs from -20 to 60.
int SelGetDragRect(MapDatabase& db, const SelToolState& state, MapRect& out)
{
    MapRect r;
    // Without a selection extent the rectangle shrinks to the current point, and the result is all
    // zeros.
    if (DbSelectionExtent(db, r, MeasureSymbol) != 1)
        r = {state.current.x, state.current.y, state.current.x, state.current.y};
    // The rectangle is stretched to take in the current point, so the low offsets are at most 0
    // and the high ones at least 0.
    CrdRectUnion(r, {state.current.x, state.current.y, state.current.x, state.current.y});
    std::array<std::int32_t, 6> cells{r.xmin, r.ymin, r.xmax, r.ymax, state.current.x, state.current.y};
    SGrafCvtPoints(cells, kElemMap, kCvtWorldToPage);
    out = {std::min(cells[0], cells[2]) - cells[4], std::min(cells[1], cells[3]) - cells[5],
           std::max(cells[0], cells[2]) - cells[4], std::max(cells[1], cells[3]) - cells[5]};
    return 1;
}
