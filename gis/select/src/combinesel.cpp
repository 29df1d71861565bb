// Combine selection: the selected features of a source layer merged into one new, selected
// feature of the target; the sources' selection is cleared.
//
// When the source is also the target the new feature stays selected: only the sources that went
// into it are deselected.
#include "anaint.h"
#include "db/walk.h"
#include "geometry/overlay.h"
#include "lyrnew/current.h"
#include "messages/select.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/combine.h"
#include "selint.h"
#include "sys/progress.h"
#include "sys/undo.h"

#include <cmath>

namespace {

// Validation checks a job and fills in its types, count and aggregate switch; the worker relies on
// those fields, so the same job has to pass validation first. The worker gathers the source
// handles, adds one record to the target and has it shaped as a union of outlines or a mean of
// centroids. A failure there returns before the selection is touched. The columns come last,
// accumulated from pairs of source and new record.
bool HasTable(MapDatabase& db, LayerId layer)
{
    return LyrTablePart(db, layer).Valid();
}

/// The selected features of the source, in walk order.
int Selected(MapDatabase& db, LayerId layer, std::vector<FeatureHandle>& out)
{
    const DlgListGuard list(LyrListCreate(db, layer, 0));
    if (!list.get())
        return -1;
    // The handles are copied out before anything changes, because the run later clears the very
    // flag this walk tests.
    return sel::WalkWithBits(db, list.get(), 0, SelectionFlag, [&](MapDatabase&, FeatureHandle h) {
        out.push_back(h);
        return 0;
    });
}

// Unites the outlines into a record the caller has already added; on any result but 0 the caller
// deletes that record again.
int Regions(MapDatabase& db, std::span<const FeatureHandle> sources, FeatureHandle record)
{
    std::vector<ShapeList> shapes;
    shapes.reserve(sources.size());
    for (FeatureHandle h : sources) {
        if (ProgCancelled())
            return kRunCancelled.value;
        ShapeList shape;
        MapRect rect;
        if (MapFeatureLocation(db, h, shape, rect) < 0)
            return -1;
        shapes.push_back(std::move(shape));
        ProgUpdate(static_cast<std::int32_t>(shapes.size()));
    }
    ProgSetText(MsgText(kMsgAnaBuildingOutline), 0);
    ShapeList united;
    const int u = CrdUnionRegions(shapes, united, [] { return ProgCancelled(); });
    if (u == kOverlayCancelled)
        return kRunCancelled.value;
    if (u < 0)
        return -1;
    return ana::WriteShape(db, record, united) == 0 ? 0 : -1;
}

// Places the record at the mean of the centroids, each source weighing the same. One centroid that
// can't be read fails the whole merge. The sums are doubles because adding many 32-bit coordinates
// could overflow an integer of that size.
int Points(MapDatabase& db, std::span<const FeatureHandle> sources, FeatureHandle record)
{
    double sx = 0, sy = 0;
    std::int32_t k = 0;
    for (FeatureHandle h : sources) {
        if (ProgCancelled())
            return kRunCancelled.value;
        MapPoint c;
        if (!ana::ReadCentroid(db, h, c))
            return -1;
        sx += c.x;
        sy += c.y;
        ProgUpdate(++k);
    }
    if (k == 0)
        return -1;
    // Rounds toward zero on both sides of the origin: x values -3, -2 and -2 sum to -7, and -7 / 3
    // = -2.33 is stored as -2.
    const MapPoint mean{static_cast<std::int32_t>(std::trunc(sx / k)),
                        static_cast<std::int32_t>(std::trunc(sy / k))};
    return ana::WritePoint(db, record, mean) == 0 ? 0 : -1;
}

} // namespace

// Returns 0 to go on, a positive message number for a refusal, or -1 when the question is answered
// no. The job's fields are written only after the last check, so a refused job keeps its old ones.
int CombineSelectionValidate(MapDatabase& db, CombineSelectionJob& job, const AnaQuestion& ask)
{
    if (!job.source.Valid())
        return kMsgComSelNothing.value; // no layer has a selection to combine
    const int s = LyrGetType(db, job.source), t = LyrGetType(db, job.target);
    if (s != t && !(ana::IsPoint(s) && ana::IsPoint(t)))
        return kMsgComSelTypes.value;
    const std::int32_t count = FlgCountLayer(db, job.source, SelectionFlag, SelectionFlag);
    if (count <= 0)
        return kMsgComSelNothing.value;
    // An empty question function counts as a yes; the run then goes on without columns.
    if (HasTable(db, job.source) && !HasTable(db, job.target) && ask &&
        !ask(kMsgComSelNoTable.value, kMsgComSelCaption.value))
        return -1;
    job.sourceType = static_cast<std::int16_t>(s);
    job.targetType = static_cast<std::int16_t>(t);
    job.count = count;
    job.aggregate = HasTable(db, job.source) && HasTable(db, job.target) ? 1 : 0;
    return 0;
}

int GeopCombineSelection(MapDatabase& db, const CombineSelectionJob& job, AggColumnMap* map)
{
    UndoDiscard();
    std::vector<FeatureHandle> sources;
    if (Selected(db, job.source, sources) != 0)
        return -1;
    ProgSetText(MsgText(kMsgAnaCombining), static_cast<std::int32_t>(sources.size()));
    int result = 0;
    FeatureHandle record;
    if ((ana::IsRegion(job.targetType) || ana::IsPoint(job.targetType)) && !sources.empty()) {
        record = ana::AddFeature(db, job.target, ana::ReadText(db, sources.front(), ana::kPropKey));
        if (!record.Valid())
            return -1;
        result = ana::IsRegion(job.targetType) ? Regions(db, sources, record) : Points(db, sources, record);
        // The record was added before its shape was known, so it has to go again here. The sources
        // are still selected at this point.
        if (result != 0) {
            DbDeleteRecord(db, record, ana::kNewParts);
            if (result == kRunCancelled.value && ana::IsRegion(job.targetType))
                ErrSet(kErrCancelled);
            return result;
        }
    }
    // The sources' selection goes before the new feature's is set, so that a target that is also
    // the source keeps its new feature selected.
    for (FeatureHandle h : sources)
        FlgChangeRecord(db, h, SelectionFlag, 0);
    const DlgListGuard list(LyrListCreate(db, job.source, 0));
    EvtSend({}, AppEvent::SelectionOfListChanged, static_cast<std::intptr_t>(list.get().value), -1);
    if (record.Valid())
        ana::Announce(db, record);
    // Each source is paired with the one new record: sources a, b and c give (a, r), (b, r) and
    // (c, r).
    if (record.Valid() && job.aggregate && map != nullptr) {
        AggPairList pairs;
        for (FeatureHandle h : sources)
            pairs.push_back({h, record});
        result = AggAccumulate(db, *map, pairs, FieldId{});
        EvtPost({}, AppEvent::LayerAggregated, job.target.value);
    }
    return result;
}
