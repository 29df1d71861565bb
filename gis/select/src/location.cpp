// The select-by-location engine: dialog runs (marks in a run bit, then applied by the action) and
// tool runs (the selection changed directly).
//
// Invariants: a run's bits are reserved for the run only and given back before it returns; a
// tested record is decided at most once per run (the run bit says which are still undecided).
#include "select/location.h"

#include "bfnew/gfformat.h"
#include "db/database.h"
#include "db/walk.h"
#include "display/layers.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/pip.h"
#include "locint.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/undo.h"
#include "selint.h"
#include "sys/progress.h"

#include <cmath>
#include <string>

namespace {

// Set by OverlapRun when collecting the references fails for a reason other than cancelling.
inline constexpr ErrorCode kErrReferenceMarks{32869};

bool IsRegion(int type)
{
    return type == static_cast<int>(LayerType::Region);
}
bool IsLine(int type)
{
    return type == static_cast<int>(LayerType::Line);
}
bool IsPoint(int type)
{
    return type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint);
}

/// A feature as the tests read it.
struct Feature
{
    FeatureHandle handle;
    int type = -1;
    MapRect rect;
    ShapeList shape;
    MapPoint point; // the representative point: a region's label point, else its centroid
};

// False means the location could not be read, and the output is then only partly filled. A missing
// anchor is not a failure.
bool ReadFeature(MapDatabase& db, FeatureHandle h, int type, Feature& out)
{
    out.handle = h;
    out.type = type;
    if (MapFeatureLocation(db, h, out.shape, out.rect) < 0)
        return false;
    MapPoint anchor, label;
    std::int16_t angle = 0;
    if (MapFeatureAnchor(db, h, anchor, label, angle) < 0) {
        // Without an anchor the lower corner of the rectangle stands in for both points, so the
        // point tests still have a position to work with.
        anchor = {out.rect.xmin, out.rect.ymin};
        label = anchor;
    }
    out.point = IsRegion(type) ? label : anchor;
    return true;
}

/// What one run needs besides the settings.
struct Run
{
    MapDatabase& db;
    DlgListHandle tested;
    int iteratorFlags = 0;
    double distance = 0; // miles, as the coordinate routines measure; the user's unit converted
    bool pointsOption = false;
    bool toolRun = false;
    bool strict = false;
    int toolMode = kFlagSet;
    // With 0, a tool run may accept a candidate from its layer type or rectangle alone; see
    // LocAreaSearch.
    int areaKind = 0;
    // Stays 0 in a tool run, which keeps no marks and works on the selection flag.
    std::uint16_t runBit = 0;
    bool sense = true; // true: mark passing records, false: unmark them
};

struct SearchArea
{
    MapRect rect;
    loc::Reach reach;
};

bool LatLonMap()
{
    return MapProjection().kind == ProjectionKind::LatLon;
}

/// The rectangle widened by the run's distance, converted to map units at its centre.
SearchArea Expand(const Run& run, const MapRect& r)
{
    const MapPoint centre = CrdMidpoint({r.xmin, r.ymin}, {r.xmax, r.ymax});
    const UnitFactors f = CrdDistanceToUnits(run.distance, centre);
    // The cap of 1.0e9 keeps the cast within 32 bits, however large the distance. Fractions of a
    // map unit are dropped.
    const auto dx = static_cast<std::int32_t>(std::min(std::trunc(f.fx), 1.0e9));
    const auto dy = static_cast<std::int32_t>(std::min(std::trunc(f.fy), 1.0e9));
    // The sum is formed in 64 bits and then clamped to the coordinate range. An edge at
    // 2,000,000,000 moved by 1,000,000,000 would not fit in 32 bits.
    auto widen = [](std::int32_t v, std::int64_t d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v + d, kCoordMin, kCoordMax));
    };
    return {{widen(r.xmin, -dx), widen(r.ymin, -dy), widen(r.xmax, dx), widen(r.ymax, dy)},
            loc::MakeReach(dx, dy, LatLonMap())};
}

/// Visits the tested records still undecided: those the spatial index finds in the area (or,
/// without one, all), live, and in the state that the run bit gives undecided records.
int ForEachCandidate(Run& run, const MapRect* area, const std::function<int(FeatureHandle, int type)>& visit)
{
    for (LayerId layer : sel::ListLayers(run.db, run.tested, run.iteratorFlags)) {
        const int type = LyrGetType(run.db, layer);
        // Skips layers whose type could not be read (negative) and types beyond Dpoint, which the
        // tests do not handle.
        if (type < 0 || type > static_cast<int>(LayerType::Dpoint))
            continue;
        auto each = [&](FeatureHandle h) -> int {
            // A tool run has no run bit, so it skips both the undecided test and the check for
            // cancelling.
            if (!run.toolRun) {
                if (const int stop = ProgCancelled() ? kSelStatusCancelled : 0; stop != 0)
                    return stop;
                const bool marked = FlgTestRecord(run.db, h, run.runBit, run.runBit) == 1;
                // With sense true a set bit means already decided; with sense false a cleared bit
                // does. A record that passed for one reference is therefore not measured again for
                // the next.
                if (marked == run.sense)
                    return 0;
            }
            if (DbIsRecordDeleted(run.db, h) == 1)
                return 0;
            return visit(h, type);
        };
        int r = 0;
        if (area != nullptr)
            r = MapWalkLayerArea(run.db, layer, *area,
                                 [&](FeatureHandle h, const MapRect&) { return each(h); });
        else
            r = sel::WalkWithBits(run.db, DlgListGuard(LyrListCreate(run.db, layer, 0)).get(), 0, 0,
                                  [&](MapDatabase&, FeatureHandle h) { return each(h); });
        // A nonzero result, whether cancelled or failed, also ends the run for the remaining
        // layers.
        if (r != 0)
            return r;
    }
    return 0;
}

/// Marks a passing record: the tool's mode on the selection, or the run bit.
void Pass(Run& run, FeatureHandle h)
{
    if (run.toolRun)
        FlgSetByMode(run.db, h, SelectionFlag, run.toolMode);
    else
        FlgChangeRecord(run.db, h, run.sense ? 0 : run.runBit, run.sense ? run.runBit : 0);
}

/// A point within the run's distance of a shape (the reach recomputed at the point).
bool PointNearShape(const Run& run, MapPoint x, const ShapeList& shape, bool isRegion, const MapRect& search)
{
    // The rectangle test is cheap and spares most distant points the distance calculation.
    if (!CrdPointInRect(x, search))
        return false;
    // Expand converts miles to map units at the centre of the rectangle it is given. A rectangle
    // of zero size makes that centre the point itself, not the middle of a possibly large
    // reference.
    const SearchArea around = Expand(run, {x.x, x.y, x.x, x.y});
    return CrdDistanceToShape(x, shape, around.rect, !isRegion) <= run.distance;
}

bool PointInRegion(MapPoint x, const Feature& region)
{
    // The rectangle test comes first, so the walk along the region's outline is made just for
    // points that could lie inside.
    return CrdPointInRect(x, region.rect) && CrdPointInShape(x, region.shape) != 0;
}

bool PointsNear(const Run& run, MapPoint p, MapPoint q, const MapRect& search)
{
    return CrdPointInRect(q, search) && CrdDistance(p, q) <= run.distance;
}

/// The pair test of the area search for one candidate against one reference.
bool AreaTest(Run& run, const Feature& ref, const Feature& cand, const SearchArea& area)
{
    const bool pts = run.pointsOption;
    const loc::Reach& reach = area.reach;
    // The points option replaces a region by its representative point. Where a region and a point
    // feature meet, lying inside the region also counts as near, since the label point may be far
    // from a candidate well within the boundary.
    if (IsRegion(ref.type) || IsLine(ref.type)) {
        const bool refRegion = IsRegion(ref.type);
        if (IsPoint(cand.type)) {
            if (refRegion && pts)
                return PointsNear(run, ref.point, cand.point, area.rect) || PointInRegion(cand.point, ref);
            return PointNearShape(run, cand.point, ref.shape, refRegion, area.rect) ||
                   (refRegion && PointInRegion(cand.point, ref));
        }
        // Two lines have no region to reduce to a point, so they are compared by shape even with
        // the points option.
        if (!pts || (IsLine(ref.type) && IsLine(cand.type)))
            return loc::ShapesNear(reach, ref.shape, refRegion, cand.shape, IsRegion(cand.type), run.strict,
                                   run.toolRun);
        if (refRegion && IsRegion(cand.type))
            return PointsNear(run, ref.point, cand.point, area.rect);
        // Region against line with the points option: the region's point is measured to the line.
        // The case below is the mirror image, a line reference against a region candidate.
        if (refRegion)
            return PointNearShape(run, ref.point, cand.shape, false, area.rect);
        return PointNearShape(run, cand.point, ref.shape, false, area.rect);
    }
    // A point reference.
    if (IsPoint(cand.type))
        return PointsNear(run, ref.point, cand.point, area.rect);
    if (IsLine(cand.type))
        return PointNearShape(run, ref.point, cand.shape, false, area.rect);
    // A point reference against a region candidate. The distance goes to the region's point or to
    // its outline, and a reference inside the region passes either way.
    if (pts)
        return PointsNear(run, ref.point, cand.point, area.rect) || PointInRegion(ref.point, cand);
    return PointNearShape(run, ref.point, cand.shape, true, area.rect) || PointInRegion(ref.point, cand);
}

/// Marks (or in a tool run selects) the tested records within the run's distance of one reference.
int LocAreaSearch(Run& run, const Feature& ref)
{
    const SearchArea area = Expand(run, ref.rect);
    // With sense true the spatial index narrows the candidates to the widened rectangle. With
    // sense false every record of the tested layers is visited, and the rectangle relation below
    // does the narrowing.
    const MapRect* candidates = run.sense ? &area.rect : nullptr;
    return ForEachCandidate(run, candidates, [&](FeatureHandle h, int type) {
        Feature cand;
        // Records of a Point layer found by the area walk are accepted without being read. Dpoint
        // records do not take this path and go through the tests below.
        if (run.toolRun && run.areaKind == 0 && type == static_cast<int>(LayerType::Point)) {
            Pass(run, h);
            return 0;
        }
        if (!ReadFeature(run.db, h, type, cand))
            return -1;
        // A candidate whose whole rectangle lies inside the search rectangle is accepted without
        // comparing shapes. Dialog runs do not use this shortcut, since a corner of the widened
        // rectangle lies further away than the run's distance.
        if (run.toolRun && run.areaKind == 0 &&
            CrdRectRelation(area.rect, cand.rect) == RectRelation::Inside) {
            Pass(run, h);
            return 0;
        }
        if (CrdRectRelation(area.rect, cand.rect) == RectRelation::Apart)
            return 0;
        if (AreaTest(run, ref, cand, area))
            Pass(run, h);
        return 0;
    });
}

/// The reference records (all live ones, or the selected ones), each read whole.
int LocReferenceWalk(Run& run, const LocationSettings& s, const std::function<int(const Feature&)>& test)
{
    const int type = LyrGetType(run.db, s.reference);
    // The guard holds a list made for this one layer, so the reference records are walked with the
    // same routine as the tested ones.
    const DlgListGuard list(LyrListCreate(run.db, s.reference, 0));
    if (!list.get())
        return -1;
    std::int32_t done = 0;
    return sel::WalkWithBits(run.db, list.get(), 0, s.referenceSelectedOnly ? SelectionFlag : 0,
                             [&](MapDatabase& d, FeatureHandle h) -> std::int32_t {
                                 // Cancelling is checked for each reference as well, because a
                                 // reference with no candidates nearby would otherwise never reach
                                 // the check in ForEachCandidate.
                                 if (ProgCancelled())
                                     return kSelStatusCancelled;
                                 Feature ref;
                                 if (!ReadFeature(d, h, type, ref))
                                     return -1;
                                 const int r = test(ref);
                                 ProgUpdate(++done);
                                 return r;
                             });
}

/// Sense 1 clears the run bit everywhere (undecided = without it); sense 0 sets it on every tested
/// record (undecided = with it).
void PrepareMarks(Run& run)
{
    // The clearing covers the whole database and has to come first; done after the second step it
    // would wipe the marks just set.
    FlgChangeAll(run.db, run.runBit, 0);
    if (!run.sense)
        FlgChangeAll(run.db, run.tested, 0, run.runBit, run.iteratorFlags);
}

// Turns the finished marks into a selection. At this point a set run bit means that the record
// meets the condition, whichever sense the run used.
int ApplyMarks(Run& run, const LocationSettings& s)
{
    // The references have already been read, so clearing their selection does not affect the
    // marks. If the reference layer is also a tested one, Within and Remove then find none of its
    // records selected.
    if (s.clearReference)
        FlgChangeLayer(run.db, s.reference, SelectionFlag, 0);
    const std::uint16_t bit = run.runBit;
    auto walk = [&](std::uint16_t bits, const WalkCallback& cb) {
        return sel::WalkWithBits(run.db, run.tested, run.iteratorFlags, bits, cb);
    };
    switch (s.action) {
    case LocAction::New:
        // New is Add on an emptied selection: the tested layers are cleared here and the marked
        // records are then selected below.
        if (const int r = FlgChangeAll(run.db, run.tested, SelectionFlag, 0, run.iteratorFlags); r != 0)
            return r;
        [[fallthrough]];
    case LocAction::Add:
        return walk(bit, [](MapDatabase& d, FeatureHandle h) {
            FlgChangeRecord(d, h, 0, SelectionFlag);
            return ProgCancelled() ? kSelStatusCancelled : 0;
        });
    case LocAction::Within:
        // Walks the selected records and drops those without the run bit. With A and B selected
        // and B and C marked, just B stays selected; C is not added.
        return walk(SelectionFlag, [bit](MapDatabase& d, FeatureHandle h) {
            if (FlgTestRecord(d, h, bit, bit) == 0)
                FlgChangeRecord(d, h, SelectionFlag, 0);
            return ProgCancelled() ? kSelStatusCancelled : 0;
        });
    case LocAction::Remove:
        return walk(bit, [](MapDatabase& d, FeatureHandle h) {
            FlgChangeRecord(d, h, SelectionFlag, 0);
            return ProgCancelled() ? kSelStatusCancelled : 0;
        });
    }
    return -1;
}

/// Mode I / O with the point test: a tested record's representative point inside a reference.
int PointInReferenceRun(Run& run, const LocationSettings& s)
{
    PrepareMarks(run);
    ProgSetText(MsgFormat(kMsgLocTestingReferences, 0), 0);
    // For Outside all tested records start marked, and each reference that contains a record's
    // point unmarks it. What is left lies in none of the references.
    return LocReferenceWalk(run, s, [&](const Feature& ref) {
        return ForEachCandidate(run, run.sense ? &ref.rect : nullptr, [&](FeatureHandle h, int type) {
            Feature cand;
            if (!ReadFeature(run.db, h, type, cand))
                return -1;
            // Needed for sense false, where the walk is not limited to the reference's rectangle.
            if (CrdRectRelation(ref.rect, cand.rect) == RectRelation::Apart)
                return 0;
            if (CrdPointInShape(cand.point, ref.shape) > 0)
                Pass(run, h);
            return 0;
        });
    });
}

/// Mode I / O by overlap: the share of each tested feature inside the references.
int OverlapRun(Run& run, const LocationSettings& s, bool inside)
{
    // A second bit besides the run bit, used to flag the reference records. The guard gives it
    // back on each way out of the function.
    sel::BitGuard refBit(run.db);
    if (refBit.get() == 0)
        return -1;
    FlgChangeAll(run.db, refBit.get(), 0);
    ProgSetText(MsgText(kMsgLocMarkingReferences), 0);
    // Grows to the rectangle around all references, and later rules out tested features that
    // cannot overlap any of them.
    MapRect all = kEmptyRect;
    std::vector<Feature> refs;
    const int marked = LocReferenceWalk(run, s, [&](const Feature& ref) {
        FlgChangeRecord(run.db, ref.handle, 0, refBit.get());
        CrdRectUnion(all, ref.rect);
        // The references are kept in memory because the loops are turned round here: each tested
        // feature is measured against all references, so that its shares can be added up.
        refs.push_back(ref);
        return 0;
    });
    if (marked != 0) {
        // Cancelling is passed on without setting an error.
        if (marked != kSelStatusCancelled)
            ErrSet(kErrReferenceMarks);
        return marked;
    }
    PrepareMarks(run);
    // For Outside the percentage is turned into the share that may lie inside. With 30 the
    // threshold is 0.70: a feature 80% inside is unmarked, while one 60% inside, and so 40%
    // outside, keeps its mark.
    const double percent = inside ? s.insidePercent : 100.0 - s.outsidePercent;
    const double threshold = percent / 100.0;
    ProgSetText(MsgText(kMsgLocMeasuringOverlap), 0);
    return ForEachCandidate(run, run.sense ? &all : nullptr, [&](FeatureHandle h, int type) {
        Feature cand;
        if (!ReadFeature(run.db, h, type, cand))
            return -1;
        // A feature away from all references keeps its starting state: unmarked for Inside, marked
        // for Outside.
        if (CrdRectRelation(all, cand.rect) == RectRelation::Apart)
            return 0;
        double sum = 0;
        for (const Feature& ref : refs) {
            // Shares are not negative, so the sum can only grow and the remaining references
            // cannot change a pass.
            if (LocSharePasses(sum, threshold))
                break;
            if (CrdRectRelation(cand.rect, ref.rect) == RectRelation::Apart)
                continue;
            const double share = LocOverlapShare(cand.shape, type, ref.shape);
            // A negative share reports a failed measurement and ends the whole run.
            if (share < 0)
                return -1;
            sum += share;
        }
        if (LocSharePasses(sum, threshold))
            Pass(run, h);
        return 0;
    });
}

} // namespace

// The comparison is strict: at a threshold of 0.5 a share of 0.5 fails and 0.51 passes. A
// threshold of 1 could not be exceeded by a full share, so there a share within 1e-9 of 1 passes,
// which also absorbs rounding in the sum.
bool LocSharePasses(double share, double threshold)
{
    constexpr double kWholeShare = 1.0 - 1e-9;
    return threshold >= kWholeShare ? share >= kWholeShare : share > threshold;
}

double LocTouchTolerance()
{
    // The tolerance becomes the run's distance, so touching is tested as being near by a very
    // small amount; maps in plain units use a constant of their own.
    return MapProjection().kind == ProjectionKind::Units ? kLocTouchPlain : kLocTouchMiles;
}

// Treats the given shape as a region reference and searches the selected rows of the layer list.
// No run bit, undo step or change notice is involved here, so a caller that needs undo has to
// provide it.
int LocToolSearch(MapDatabase& db, const ShapeList& shape, DlgListHandle layers, int mode, bool strict,
                  int areaKind)
{
    Run run{db, layers};
    run.iteratorFlags = kListSelectedOnly;
    run.toolRun = true;
    run.strict = strict;
    run.toolMode = mode;
    run.areaKind = areaKind;
    run.distance = LocTouchTolerance();
    Feature ref;
    ref.type = static_cast<int>(LayerType::Region);
    ref.shape = shape;
    ref.rect = kEmptyRect;
    // The rectangle is built from the points of all parts, starting from the empty one.
    for (const ShapePart& part : ShapeParts(shape))
        CrdRectAddPoints(ref.rect, part.points);
    // The area test reads a region reference's point just with the points option, which a tool run
    // leaves off, so a corner is enough.
    ref.point = {ref.rect.xmin, ref.rect.ymin};
    return LocAreaSearch(run, ref);
}

// Works in two phases. The marks are made in the run bit while the selection stays readable, and
// ApplyMarks then changes the selection. This lets a layer be reference and tested at once.
int LocSelectRun(MapDatabase& db, const LocationSettings& s, LocMode mode)
{
    Run run{db, s.tested};
    std::int32_t references = 0;
    if (s.referenceSelectedOnly) {
        references = FlgCountLayer(db, s.reference, SelectionFlag, SelectionFlag);
    } else {
        std::int32_t deleted = 0;
        if (LyrCountRecords(db, s.reference, references, &deleted) == 0)
            references -= deleted; // the live records only
    }
    // Checked before a bit is reserved or an undo step begun, so there is nothing to give back.
    // The user gets a message and the result is 0.
    if (references <= 0) {
        ErrShowText(MsgText(kMsgLocNoReference));
        return 0;
    }
    sel::BitGuard runBit(db);
    if (runBit.get() == 0)
        return -1;
    run.runBit = runBit.get();
    SelUndoHandle undo;
    // From here on there is no early return, so each begun undo step reaches SelEndUndo.
    if (SelBeginUndo(db, s.tested, 0, undo) == 0)
        return -1;
    ProgSetText(MsgFormat(kMsgLocTestingReferences, references), references);
    int result = 0;
    switch (mode) {
    case LocMode::Inside:
    case LocMode::Outside:
        run.sense = mode == LocMode::Inside;
        result = s.pointTest ? PointInReferenceRun(run, s) : OverlapRun(run, s, mode == LocMode::Inside);
        break;
    case LocMode::Touching:
        run.distance = LocTouchTolerance();
        // A touchSense of 0 looks for features that touch a reference. Any other value starts with
        // all marked and unmarks those that touch.
        run.sense = s.touchSense == 0;
        PrepareMarks(run);
        result = LocReferenceWalk(run, s, [&](const Feature& ref) { return LocAreaSearch(run, ref); });
        break;
    case LocMode::Near:
        run.pointsOption = s.pointTest;
        // The user's unit is converted to miles, the unit in which the tests compare distances.
        run.distance = CrdDistanceUnitToMiles(s.nearDistance);
        run.sense = s.nearSense != 0;
        PrepareMarks(run);
        result = LocReferenceWalk(run, s, [&](const Feature& ref) { return LocAreaSearch(run, ref); });
        break;
    }
    // After a cancelled or failed marking phase the selection is left as it was, because the marks
    // are not applied.
    if (result == 0)
        result = ApplyMarks(run, s);
    // The result goes to SelEndUndo whatever it is. Listeners are notified just when that call
    // returns 1 and the run itself succeeded.
    if (SelEndUndo(db, result, std::move(undo)) == 1 && result == 0)
        SelNotifyChange(db, WindowHandle{}, s.tested, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1, 0);
    return result;
}
