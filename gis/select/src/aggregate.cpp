// Aggregation by location: matching by position (pairs, then the accumulator) and sharing by area
// (one target at a time).
//
// Target features are read once per run: a source point meets few targets, but each target is
// met by many sources.
#include "select/aggregate.h"

#include "anaint.h"
#include "db/walk.h"
#include "display/layers.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/pip.h"
#include "lyrnew/flags.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "qel/error.h"
#include "qel/message.h"
#include "rectgrid.h"
#include "select/buffer.h"
#include "select/location.h"
#include "selint.h"
#include "sys/events.h"
#include "sys/progress.h"
#include "sys/undo.h"

#include <cmath>
#include <optional>
#include <unordered_map>

namespace {

constexpr double kNoNearest = 1.0e15;

bool IsRegion(int type)
{
    return type == static_cast<int>(LayerType::Region);
}

/// The type with datapoints counted as points.
int Kind(int type)
{
    return type == static_cast<int>(LayerType::Dpoint) ? static_cast<int>(LayerType::Point) : type;
}

struct Target
{
    ShapeList shape; // empty for a prepared region
    MapRect rect;
    MapPoint label;
    bool ok = false;
    std::optional<CrdPreparedShape> prepared; // a region met by many sources
};

/// What one run reads and keeps.
struct Run
{
    MapDatabase& db;
    const AggByLocationJob& job;
    AggColumnMap& map;
    int sourceType = -1;
    int targetType = -1;
    std::unordered_map<std::int32_t, Target> targets; // met through the target layer's index
    std::vector<FeatureHandle> gridHandles;           // the targets of the grid, by grid index
    std::vector<Target> gridTargets;
    std::optional<ana::RectGrid> grid;

    /// Reads a target into t, reusing the room of its shape.
    static void Read(MapDatabase& db, FeatureHandle h, Target& t)
    {
        t.ok = MapFeatureLocation(db, h, t.shape, t.rect) == 0;
        MapPoint anchor;
        std::int16_t angle = 0;
        if (MapFeatureAnchor(db, h, anchor, t.label, angle) < 0)
            t.label = {t.rect.xmin, t.rect.ymin};
    }

    const Target& TargetOf(FeatureHandle h)
    {
        auto [it, made] = targets.try_emplace(h.value);
        if (made)
            Read(db, h, it->second);
        return it->second;
    }

    bool TargetAccepted(FeatureHandle h)
    {
        if (DbIsRecordDeleted(db, h) == 1)
            return false;
        return !job.targetSelectedOnly || FlgTestRecord(db, h, SelectionFlag, SelectionFlag) == 1;
    }

    /// Reads every accepted target into the grid, regions prepared for point tests: 0, or the
    /// walk's failure.
    int IndexTargets()
    {
        const DlgListGuard list(LyrListCreate(db, job.target, 0));
        if (!list.get())
            return -1;
        const bool regions = IsRegion(targetType);
        Target read; // a region's shape is needed only until it is prepared
        const int walked = sel::WalkWithBits(db, list.get(), 0, job.targetSelectedOnly ? SelectionFlag : 0,
                                             [&](MapDatabase&, FeatureHandle h) {
                                                 Read(db, h, read);
                                                 if (read.ok) {
                                                     gridHandles.push_back(h);
                                                     Target& t = gridTargets.emplace_back();
                                                     t.rect = read.rect;
                                                     t.label = read.label;
                                                     t.ok = true;
                                                     if (regions)
                                                         t.prepared.emplace(read.shape);
                                                     else
                                                         t.shape = read.shape;
                                                 }
                                                 return ProgCancelled() ? kRunCancelled.value : 0;
                                             });
        if (walked != 0)
            return walked;
        std::vector<MapRect> rects;
        rects.reserve(gridTargets.size());
        for (const Target& t : gridTargets)
            rects.push_back(t.rect);
        grid.emplace();
        grid->Build(std::move(rects));
        return 0;
    }

    /// Visits the targets whose rectangle meets the search rectangle: from the grid when there is
    /// one, else through the target layer's spatial index.
    template <typename Visit> int ForEachTarget(const MapRect& search, Visit&& visit)
    {
        if (grid)
            return grid->Query(search,
                               [&](std::uint32_t i) { return visit(gridHandles[i], gridTargets[i]); });
        return MapWalkLayerArea(db, job.target, search, [&](FeatureHandle h, const MapRect&) {
            return TargetAccepted(h) ? visit(h, TargetOf(h)) : 0;
        });
    }
};

/// The point a source feature is matched by: a region's label point, else its centroid.
bool SourcePoint(MapDatabase& db, FeatureHandle h, bool region, MapPoint& out)
{
    MapPoint anchor, label;
    std::int16_t angle = 0;
    if (MapFeatureAnchor(db, h, anchor, label, angle) < 0)
        return false;
    out = region ? label : anchor;
    return true;
}

MapRect SearchRect(const Run& run, MapPoint p)
{
    if (IsRegion(run.targetType))
        return {p.x, p.y, p.x, p.y};
    const UnitFactors f = CrdDistanceToUnits(run.job.distance, p);
    const auto dx = static_cast<std::int64_t>(std::min(std::trunc(f.fx), 1.0e9));
    const auto dy = static_cast<std::int64_t>(std::min(std::trunc(f.fy), 1.0e9));
    auto at = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kCoordMin, kCoordMax));
    };
    return {at(p.x - dx), at(p.y - dy), at(p.x + dx), at(p.y + dy)};
}

/// The distance of a match of p with a target, or a negative value when it does not match.
double MatchDistance(Run& run, MapPoint p, const MapRect& search, const Target& t)
{
    if (!t.ok)
        return -1;
    if (IsRegion(run.targetType)) {
        if (!CrdPointInRect(p, t.rect))
            return -1;
        if ((t.prepared ? t.prepared->Test(p) : CrdPointInShape(p, t.shape)) == 0)
            return -1;
        return run.job.nearestOnly ? CrdDistance(p, t.label) : 0.0;
    }
    double d = -1;
    if (run.targetType == static_cast<int>(LayerType::Line)) {
        d = CrdDistanceToShape(p, t.shape, search, true);
    } else {
        const auto parts = ShapeParts(t.shape);
        if (!parts.empty() && !parts[0].points.empty())
            d = CrdDistance(p, parts[0].points[0]);
    }
    return d >= 0 && d <= run.job.distance ? d : -1;
}

/// Matches one source point with the targets within the distance: every one, or the nearest only.
/// Counts the point in the progress box; the cancel code when the user cancelled it.
std::int32_t MatchPoint(Run& run, AggPairList& pairs, std::int32_t& done, FeatureHandle source, MapPoint p)
{
    if (ProgCancelled())
        return kRunCancelled.value;
    if (++done % 4 == 0)
        ProgUpdate(done);
    const MapRect search = SearchRect(run, p);
    FeatureHandle best;
    double bestDistance = kNoNearest;
    const int walked = run.ForEachTarget(search, [&](FeatureHandle h, const Target& target) {
        const double d = MatchDistance(run, p, search, target);
        if (d < 0)
            return 0;
        // A tie goes to the target that comes first in the layer, however the targets were met:
        // the grid and the index walk meet them in orders of their own.
        if (!run.job.nearestOnly)
            pairs.push_back({source, h});
        else if (d < bestDistance || (d == bestDistance && h.value < best.value)) {
            bestDistance = d;
            best = h;
        }
        return 0;
    });
    if (walked != 0)
        return walked;
    if (run.job.nearestOnly && best.Valid())
        pairs.push_back({source, best});
    return 0;
}

/// Matches the points of a point source with their positions, found through the source's spatial
/// index, which holds no deleted point-table row. -1, with the pairs and the count as they were,
/// when the index cannot be searched to its end or the source is no point layer with an extent.
int MatchIndexedPoints(Run& run, AggPairList& pairs, std::int32_t& done)
{
    MapRect extent;
    if (!ana::IsPoint(run.sourceType) || LyrGetExtent(run.db, run.job.source, extent) != 0 ||
        CrdRectIsReset(extent))
        return -1;
    const bool table = run.sourceType == static_cast<int>(LayerType::Dpoint);
    const std::size_t before = pairs.size();
    const int walked =
        MapWalkLayerArea(run.db, run.job.source, extent, [&](FeatureHandle h, const MapRect& r) {
            if (run.job.sourceSelectedOnly && FlgTestRecord(run.db, h, SelectionFlag, SelectionFlag) != 1)
                return 0;
            if (!table && DbIsRecordDeleted(run.db, h) == 1)
                return 0;
            MapPoint p{r.xmin, r.ymin};
            if ((r.xmin != r.xmax || r.ymin != r.ymax) && !SourcePoint(run.db, h, false, p))
                return 0;
            return MatchPoint(run, pairs, done, h, p);
        });
    if (walked == -1) {
        pairs.resize(before);
        done = 0;
    }
    return walked;
}

/// Matches every source record, walked in the source's list, by its point (a region's by its
/// inner point).
int MatchSourceRecords(Run& run, AggPairList& pairs, std::int32_t& done)
{
    const DlgListGuard list(LyrListCreate(run.db, run.job.source, 0));
    if (!list.get())
        return -1;
    const bool region = IsRegion(run.sourceType);
    return sel::WalkWithBits(run.db, list.get(), 0, run.job.sourceSelectedOnly ? SelectionFlag : 0,
                             [&](MapDatabase& db, FeatureHandle source) -> std::int32_t {
                                 MapPoint p;
                                 if (!SourcePoint(db, source, region, p))
                                     return 0;
                                 return MatchPoint(run, pairs, done, source, p);
                             });
}

int CollectPairs(Run& run, AggPairList& pairs, std::int32_t total)
{
    ProgSetText(MsgText(kMsgAggMatching), total);
    // Many sources against the targets: the targets are read once into an index in memory.
    if (total >= ana::CountFeatures(run.db, run.job.target, run.job.targetSelectedOnly != 0))
        if (const int r = run.IndexTargets(); r != 0)
            return r;
    std::int32_t done = 0;
    // An index that cannot be searched to its end leaves the walk of the records to do it.
    if (const int walked = MatchIndexedPoints(run, pairs, done); walked != -1)
        return walked;
    return MatchSourceRecords(run, pairs, done);
}

int ByPosition(Run& run, std::int32_t sources, std::int32_t& matched)
{
    AggPairList pairs;
    pairs.reserve(static_cast<std::size_t>(std::max(sources, 0)));
    if (const int r = CollectPairs(run, pairs, sources); r != 0)
        return r;
    matched = static_cast<std::int32_t>(pairs.size());
    if (pairs.empty()) {
        ErrShowText(MsgText(kMsgAggNothingMatched));
        return 0;
    }
    return AggAccumulate(run.db, run.map, pairs, run.job.countColumn);
}

/// The sources whose extent meets a target's rectangle, in the order the index gives them.
int CandidatesMeeting(Run& run, const MapRect& rect, std::vector<FeatureHandle>& candidates)
{
    return MapWalkLayerArea(run.db, run.job.source, rect, [&](FeatureHandle h, const MapRect&) {
        candidates.push_back(h);
        return 0;
    });
}

/// Adds a source's values, weighted by the share of its area inside the target, to the
/// accumulators, and lists it among the target's sources when any of it lies inside.
std::int32_t ContributeByArea(Run& run, FeatureHandle h, const ShapeList& target, const MapRect& rect,
                              std::vector<FeatureHandle>& sources)
{
    MapDatabase& db = run.db;
    if (DbIsRecordDeleted(db, h) == 1 ||
        (run.job.sourceSelectedOnly && FlgTestRecord(db, h, SelectionFlag, SelectionFlag) != 1))
        return 0;
    ShapeList source;
    MapRect sourceRect;
    if (MapFeatureLocation(db, h, source, sourceRect) < 0)
        return -1;
    if (CrdRectRelation(rect, sourceRect) == RectRelation::Apart)
        return 0;
    const double share = LocOverlapShare(source, static_cast<int>(LayerType::Region), target);
    if (share <= 0)
        return share < 0 ? -1 : 0;
    sources.push_back(h);
    for (std::size_t i = 0; i < run.map.pairs.size(); ++i) {
        double value = 0;
        if (run.map.pairs[i].method != AggMethod::CommonValue &&
            AggReadNumber(db, h, run.map.pairs[i].source, value))
            AggAddValue(db, run.map, i, share * value, h);
    }
    return 0;
}

/// Sums into one target the shares of the sources that overlap it and writes them to its row.
std::int32_t AggregateTargetByArea(Run& run, FeatureHandle target, std::int32_t& matched)
{
    AggResetAccumulators(run.map);
    ShapeList shape;
    MapRect rect;
    if (MapFeatureLocation(run.db, target, shape, rect) < 0)
        return -1;
    // The sources whose extent meets the target's are counted first: they are the total of the
    // progress.
    std::vector<FeatureHandle> candidates;
    if (const int counted = CandidatesMeeting(run, rect, candidates); counted != 0)
        return counted;
    ProgSetTotal(static_cast<std::int32_t>(candidates.size()));
    std::vector<FeatureHandle> sources;
    std::int32_t done = 0;
    for (FeatureHandle h : candidates) {
        if (ProgCancelled())
            return kRunCancelled.value;
        if (const std::int32_t r = ContributeByArea(run, h, shape, rect, sources); r != 0)
            return r;
        ProgUpdate(++done);
    }
    matched += static_cast<std::int32_t>(sources.size());
    if (sources.empty())
        return 0;
    return AggWriteTarget(run.db, target, run.map, run.job.countColumn, sources);
}

int ByArea(Run& run, std::int32_t& matched)
{
    const DlgListGuard list(LyrListCreate(run.db, run.job.target, 0));
    if (!list.get())
        return -1;
    std::int32_t targets = 0;
    if (run.job.targetSelectedOnly)
        targets = FlgCountLayer(run.db, run.job.target, SelectionFlag, SelectionFlag);
    else
        LyrCountRecords(run.db, run.job.target, targets, nullptr);
    std::int32_t k = 0;
    return sel::WalkWithBits(
        run.db, list.get(), 0, run.job.targetSelectedOnly ? SelectionFlag : 0,
        [&](MapDatabase&, FeatureHandle target) -> std::int32_t {
            ProgSetText(MsgFormat(kMsgAggByArea, static_cast<long>(++k), static_cast<long>(targets)), 0);
            return AggregateTargetByArea(run, target, matched);
        });
}

} // namespace

AggRelation AggRelationOf(int sourceType, int targetType)
{
    const int s = Kind(sourceType), t = Kind(targetType);
    const int region = static_cast<int>(LayerType::Region), point = static_cast<int>(LayerType::Point);
    if (s == region && t == region)
        return AggRelation::RegionsInRegions;
    if (s == point && t == region)
        return AggRelation::PointsInRegions;
    if (s == point && (t == point || t == static_cast<int>(LayerType::Line)))
        return AggRelation::PointsNear;
    return AggRelation::None;
}

int AggValidate(MapDatabase& db, AggByLocationJob& job, std::unique_ptr<AggColumnMap>& map)
{
    job.distance = AnaMilesOf(job.displayDistance);
    job.relation =
        static_cast<std::int16_t>(AggRelationOf(LyrGetType(db, job.source), LyrGetType(db, job.target)));
    if (job.relation == 0)
        return kMsgAggNoRelation.value;
    if (job.sourceSelectedOnly && FlgCountLayer(db, job.source, SelectionFlag, SelectionFlag) <= 0)
        return kMsgAnaNoSourceSelection.value;
    if (job.targetSelectedOnly && FlgCountLayer(db, job.target, SelectionFlag, SelectionFlag) <= 0)
        return kMsgAnaNoTargetSelection.value;
    if (job.countColumn.value == 0)
        job.countColumn = FieldId{};
    map = AggMatchColumns(db, job.source, job.target, job.countColumn, true, true);
    if (!map)
        return kMsgAggNoMemory.value;
    if (map->pairs.empty() && !job.countColumn.Valid())
        return kMsgAggNoColumns.value;
    return 0;
}

int AggRunJob(MapDatabase& db, const AggByLocationJob& job, AggColumnMap& map)
{
    Run run{db, job, map, -1, -1, {}, {}, {}, {}};
    run.sourceType = LyrGetType(db, job.source);
    run.targetType = LyrGetType(db, job.target);
    // An undo entry made before the run would write back values the run replaces.
    UndoDiscard();
    std::int32_t matched = 0;
    int result = 0;
    if (!IsRegion(run.sourceType) || !IsRegion(run.targetType) || !job.byArea)
        result = ByPosition(run, ana::CountFeatures(db, job.source, job.sourceSelectedOnly != 0), matched);
    else
        result = ByArea(run, matched);
    if (matched != 0)
        EvtPost({}, AppEvent::LayerAggregated, job.target.value);
    return result;
}

int AggRunByLocation(MapDatabase& db, AggByLocationJob& job)
{
    std::unique_ptr<AggColumnMap> map;
    if (const int refused = AggValidate(db, job, map); refused != 0) {
        ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
        return -1;
    }
    const RunResult r =
        ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{AggRunJob(db, job, *map)}; });
    AggReportFailedColumns(db, *map);
    return r.value;
}
