// Buffer: circles around points, unions of segment capsules around lines and region outlines.
//
// The source features are listed before the first buffer is written, so a run into the source
// layer never reaches its own buffers, in either selection mode.
#include "select/buffer.h"

#include "anaint.h"
#include "db/expr.h"
#include "db/walk.h"
#include "geometry/measures.h"
#include "geometry/overlay.h"
#include "messages/select.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "selint.h"
#include "sys/progress.h"
#include "sys/undo.h"
#include "sys/units.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns each source feature into at most one region of the target layer. BufferRun validates the
// job and runs GeopBuffer under a progress display; GeopBuffer hands points to BufferPoint and
// other types to BufferShape, and both finish in WriteBuffer. These steps share one result code: 0
// for a buffer written, kPassedOver for a feature that gets none, kRunCancelled, or a negative
// failure, and only the last two stop the loop. Validation has to come first because it sets
// job.arcInUse, which the geometry steps read.
constexpr int kPassedOver = 1;

/// The distance of a feature in miles: its expression's number, 0 when it is none or missing.
double DistanceOf(MapDatabase& db, FeatureHandle h, const BufferJob& job)
{
    std::string value;
    // A failed or non-numeric result, a blank and an overflow all end as 0, which both callers
    // take as no buffer, so one such row is passed over and the run goes on.
    if (DbEvalRecord(db, h, job.distance, kExprQuiet, value, sizeof(double)) != ExprType::Number ||
        value.size() < sizeof(double))
        return 0;
    double d = 0;
    std::memcpy(&d, value.data(), sizeof d);
    if (DbNumberIsBlank(d) || DbNumberIsOverflow(d))
        return 0;
    return AnaMilesOf(d);
}

/// The capsules around every segment of a shape (closing segments for a region).
std::vector<ShapeList> Capsules(const ShapeList& shape, bool region, double miles, int n)
{
    std::vector<ShapeList> out;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto pts = part.points;
        // A region's outline also runs from its last point back to its first, so 4 points give 4
        // segments, while a line of 4 points gives 3. The empty test keeps the unsigned size() - 1
        // from wrapping round.
        const std::size_t segments = region ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
        for (std::size_t i = 0; i < segments; ++i) {
            const MapPoint a = pts[i], b = pts[(i + 1) % pts.size()];
            // A repeated point, such as a ring that ends on its own start, gives a segment with no
            // direction to build a capsule along.
            if (a == b)
                continue;
            // The radius is converted separately at each end, since the map units for one distance
            // can depend on the position.
            const std::vector<MapPoint> ring[] = {
                CrdSegmentCapsule(a, b, CrdDistanceToUnits(miles, a), CrdDistanceToUnits(miles, b), n)};
            if (ring[0].size() >= 3)
                out.push_back(ShapeFromParts(ring));
        }
    }
    return out;
}

int WriteBuffer(MapDatabase& db, const BufferJob& job, int sourceType, FeatureHandle source,
                const ShapeList& shape)
{
    // The source's key is only the starting text; AddFeature makes it unique in the target, so
    // buffering a feature twice adds two records.
    const FeatureHandle record = ana::AddFeature(db, job.target, ana::ReadText(db, source, ana::kPropKey));
    if (!record.Valid())
        return -1;
    if (ana::WriteShape(db, record, shape) != 0) {
        // Without its shape the new record would stay behind as a feature with no outline, so it
        // goes before the failure is reported.
        DbDeleteRecord(db, record, ana::kNewParts);
        return -1;
    }
    if (sourceType != static_cast<int>(LayerType::Dpoint))
        for (FieldId prop : {ana::kPropName, ana::kPropSecondName})
            if (const std::string text = ana::ReadText(db, source, prop);
                text.find_first_not_of(' ') != std::string::npos)
                ana::WriteText(db, record, prop, text);
    ana::Announce(db, record);
    return 0;
}

int BufferPoint(MapDatabase& db, const BufferJob& job, int type, FeatureHandle h)
{
    // The sign is dropped for points, so -2 gives the same circle as 2, whereas BufferShape passes
    // over anything not above 0. The form !(r > 0) also catches a NaN.
    const double r = std::fabs(DistanceOf(db, h, job));
    MapPoint centre;
    if (!(r > 0) || !ana::ReadCentroid(db, h, centre))
        return kPassedOver;
    ShapeList circle;
    if (CrdCirclePolygon(centre, r, job.arcInUse, circle) < 0)
        return kPassedOver;
    return WriteBuffer(db, job, type, h, circle);
}

int BufferShape(MapDatabase& db, const BufferJob& job, int type, FeatureHandle h)
{
    ShapeList shape;
    MapRect rect;
    if (MapFeatureLocation(db, h, shape, rect) < 0)
        return -1;
    const double d = DistanceOf(db, h, job);
    if (!(d > 0))
        return kPassedOver;
    const bool region = ana::IsRegion(type);
    const std::vector<ShapeList> capsules = Capsules(shape, region, d, job.arcInUse);
    if (capsules.empty())
        return kPassedOver;
    ProgSetTotal(static_cast<std::int32_t>(capsules.size()));
    ShapeList united;
    const int u = CrdUnionRegions(capsules, united, [] { return ProgCancelled(); });
    if (u != 0)
        return u == kOverlayCancelled ? kRunCancelled.value : -1;
    ProgSetText(MsgText(kMsgBufOutline), 0);
    if (region) {
        // The united capsules form a band along the outline with rings on both sides of it, and
        // job.outward picks the side to keep. Inward, a region 10 miles wide buffered by 6 miles
        // has no ring left.
        united = CrdRingsBySide(united, shape, job.outward != 0);
        if (ShapePartCount(united) == 0) {
            MsgBox(WindowFrame(), MsgText(kMsgBufNoRing), MsgText(kMsgAnalysisCaption),
                   MsgBoxStyle::IconExclamation);
            // Unlike kPassedOver, this ends the whole run; buffers written for earlier features
            // stay.
            return -1;
        }
    }
    return WriteBuffer(db, job, type, h, united);
}

} // namespace

double AnaMilesOf(double displayDistance)
{
    return CrdDistanceUnitToMiles(displayDistance);
}

void BufferClampArcs(BufferJob& job)
{
    job.arcPoints = std::clamp(job.arcPoints, kBufArcMin, kBufArcPointsMax);
    job.arcLines = std::clamp(job.arcLines, kBufArcMin, kBufArcSegmentMax);
    job.arcRegions = std::clamp(job.arcRegions, kBufArcMin, kBufArcSegmentMax);
}

// Returns 0 when the job can run, else the id of the message that refuses it. It also changes the
// job, clamping the arc counts and setting arcInUse.
int BufferValidate(MapDatabase& db, BufferJob& job)
{
    if (!job.source.Valid())
        return kMsgBufNoSource.value;
    const int type = LyrGetType(db, job.target);
    if (!job.target.Valid() || !ana::IsRegion(type) ||
        (LyrGetState(db, job.target, LayerState::kReadOnly) & LayerState::kReadOnly) != 0)
        return kMsgBufNoTarget.value;
    if (ana::CountFeatures(db, job.source, job.selectedOnly != 0) <= 0)
        return job.selectedOnly ? kMsgBufNoSelection.value : kMsgBufEmptySource.value;
    if (!DbIsExprValid(db, job.source, job.distance, kExprQuiet))
        return kMsgBufBadDistance.value;
    if (DbEvalLayerType(db, job.source, job.distance, 0) != ExprType::Number)
        return kMsgBufNotNumber.value;
    // Clamping precedes the choice below, so arcInUse is within its limits.
    BufferClampArcs(job);
    const int sourceType = LyrGetType(db, job.source);
    job.arcInUse = ana::IsRegion(sourceType)  ? job.arcRegions
                   : ana::IsPoint(sourceType) ? job.arcPoints
                                              : job.arcLines;
    return 0;
}

int GeopBuffer(MapDatabase& db, const BufferJob& job)
{
    UndoDiscard();
    const int type = LyrGetType(db, job.source);
    std::vector<FeatureHandle> sources;
    {
        const DlgListGuard list(LyrListCreate(db, job.source, 0));
        if (!list.get())
            return -1;
        // All handles are gathered before any write because Announce selects each new buffer, and
        // a walk still under way could then meet it as another source.
        if (sel::WalkWithBits(db, list.get(), 0, job.selectedOnly ? SelectionFlag : 0,
                              [&](MapDatabase&, FeatureHandle h) {
                                  sources.push_back(h);
                                  return 0;
                              }) != 0)
            return -1;
    }
    const auto count = static_cast<std::int32_t>(sources.size());
    if (ana::IsPoint(type))
        ProgSetText(MsgText(kMsgBufPoints), count);
    int result = 0;
    std::int32_t made = 0, index = 0;
    for (FeatureHandle h : sources) {
        if (ProgCancelled()) {
            result = kRunCancelled.value;
            break;
        }
        ++index;
        // For points the bar counts features. For other types BufferShape resets the total to that
        // feature's capsules, so the text carries the position instead, such as feature 3 of 10.
        if (ana::IsPoint(type)) {
            result = BufferPoint(db, job, type, h);
            ProgUpdate(index);
        } else {
            ProgSetText(MsgFormat(kMsgBufFeature, static_cast<long>(index), static_cast<long>(count)), 0);
            result = BufferShape(db, job, type, h);
        }
        if (result == 0)
            ++made;
        if (result < 0 || result == kRunCancelled.value)
            break;
    }
    // A negative result gets no message here. Three points with distance 0 leave made at 0 and
    // result at 1, so the nothing-made message appears.
    if (result == kRunCancelled.value)
        ErrSet(kErrCancelled);
    else if (made == 0 && result >= 0)
        MsgBox(WindowFrame(), MsgText(kMsgBufNothingMade), {}, MsgBoxStyle::IconExclamation);
    return result;
}

int BufferRun(MapDatabase& db, BufferJob& job)
{
    if (const int refused = BufferValidate(db, job); refused != 0) {
        ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
        return -1;
    }
    return ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{GeopBuffer(db, job)}; })
        .value;
}
