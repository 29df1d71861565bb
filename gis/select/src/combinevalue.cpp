// Combine by value: one new feature per distinct value of an expression over the source features
// (per touching cluster of regions unless every region of a value is merged).
//
// Invariants: the groups are runs of equal values in the sorted records; a record goes into
// exactly one new feature, or, when its group's outline cannot be built, into a copy of its own.
#include "adl/context.h"
#include "anaint.h"
#include "db/expr.h"
#include "db/walk.h"
#include "geometry/mapgeom.h"
#include "geometry/overlay.h"
#include "lyrnew/current.h"
#include "messages/select.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/combine.h"
#include "selint.h"
#include "sys/date.h"
#include "sys/progress.h"
#include "sys/undo.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Evaluates an expression for each source record, sorts the records by the result and turns each
// run of equal values into new target features. Validation must come first, since it stores the
// value type, layer types and count that the worker reads back from the job. A region run is split
// into touching clusters, unless all are to be merged, and each cluster is united; a point run
// becomes one point at the mean position. Pairs of source and new record collect in the shared run
// state along the way, and the columns are accumulated from them in one pass at the end.
constexpr int kValueFlags = kExprQuiet | kExprIntegerForms;

// One source record with its sort keys. The rectangle stays zero for point sources, so their ties
// are left in walk order by the stable sort.
struct SortRecord
{
    FeatureHandle handle;
    MapRect rect{};
    std::string value; // the expression's bytes: a double, a day number, a byte or a text
};

// Copies the bytes out rather than casting the pointer, as the string's buffer need not be aligned
// for a double. A short value leaves the remaining bytes zero, and an empty one reads as 0.
double AsDouble(const std::string& v)
{
    double d = 0;
    std::memcpy(&d, v.data(), std::min(v.size(), sizeof d));
    return d;
}
std::int32_t AsInt(const std::string& v)
{
    std::int32_t i = 0;
    std::memcpy(&i, v.data(), std::min(v.size(), sizeof i));
    return i;
}

/// The order of values of one expression type: <0, 0, >0.
int CompareValues(ExprType type, const std::string& a, const std::string& b)
{
    // Numbers and dates are decoded before comparing, since the order of their raw bytes need not
    // be their numeric order.
    switch (type) {
    case ExprType::Number: {
        const double x = AsDouble(a), y = AsDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ExprType::Date: {
        const std::int32_t x = AsInt(a), y = AsInt(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ExprType::Logical: {
        const auto x = static_cast<std::uint8_t>(a.empty() ? 0 : a[0]);
        const auto y = static_cast<std::uint8_t>(b.empty() ? 0 : b[0]);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        // Texts compare byte by byte, so case and trailing spaces count: "Oak" and "oak" end up in
        // different groups.
        return a.compare(b);
    }
}

/// The name a value gives a new feature.
std::string ValueText(ExprType type, const std::string& v)
{
    switch (type) {
    case ExprType::Number:
        return DbNumberText(AsDouble(v), 0, false, kValueBufferSize);
    case ExprType::Date: // as a table shows it, never its day number
        return StrFormatDate(AsInt(v), DateFormatFromCode(AdlDateFormatPreference()));
    case ExprType::Logical:
        return v.empty() ? std::string() : std::string(1, v[0] != 0 ? 'T' : 'F');
    default:
        return v;
    }
}

/// Names the new feature and keys it from the value: 0, or -1 with the error pending when no key
/// could be made or the name or the key could not be written.
int NameFeature(MapDatabase& db, LayerId layer, FeatureHandle record, const std::string& text)
{
    // An empty value is no failure: the feature simply stays without a name and key from here.
    if (text.empty())
        return 0;
    if (ana::WriteText(db, record, ana::kPropName, text) != 0)
        return -1;
    // A value of spaces only is written as the name but makes no key.
    if (text.find_first_not_of(' ') == std::string::npos)
        return 0;
    // The key is made unique in a copy, so the name keeps the value's own text whatever happens to
    // the key.
    std::string key = text;
    if (!ana::UniqueKey(db, layer, key))
        return -1;
    return ana::WriteText(db, record, ana::kPropKey, key) != 0 ? -1 : 0;
}

// State shared by the steps of one run. The database and job are held by reference and must
// outlive it. The pairs are filled only while aggregate is on.
struct Run
{
    MapDatabase& db;
    const CombineByValueJob& job;
    ExprType type;
    AggPairList pairs;
    bool aggregate = false;
};

// Fills the list in walk order and returns the walk's result, so a cancel from inside the callback
// comes back to the caller as its own code.
int ReadRecords(Run& run, std::vector<SortRecord>& out)
{
    ProgSetText(MsgText(kMsgComValReading), run.job.recordCount);
    const DlgListGuard list(LyrListCreate(run.db, run.job.source, 0));
    if (!list.get())
        return -1;
    const bool points = ana::IsPoint(run.job.sourceType);
    // Without the selected-only choice the mask is 0, which asks no flag of the records.
    const int walked = sel::WalkWithBits(
        run.db, list.get(), 0, run.job.selectedOnly ? SelectionFlag : 0,
        [&](MapDatabase& db, FeatureHandle h) -> std::int32_t {
            if (ProgCancelled())
                return kRunCancelled.value;
            SortRecord r{h, {}, {}};
            const ExprType t = DbEvalRecord(db, h, run.job.expression, kValueFlags, r.value, kExprValueMax);
            // Cuts a text at its first zero byte or at the length limit, whichever comes first;
            // with no zero byte, find gives npos and the limit wins. Texts that differ only beyond
            // the limit therefore share a group.
            if (t == ExprType::Character) {
                r.value = r.value.substr(0, std::min(r.value.find('\0'), kCombineTextMax));
            }
            if (!points)
                sel::ReadRect(db, h, r.rect);
            out.push_back(std::move(r));
            ProgUpdate(static_cast<std::int32_t>(out.size()));
            return 0;
        });
    ProgSetValue(static_cast<std::int32_t>(out.size()));
    return walked;
}

/// Clusters of a group's regions that touch: a shared vertex, or outlines that meet.
std::vector<std::vector<std::size_t>> Clusters(MapDatabase& db, std::span<const SortRecord> group,
                                               std::span<const ShapeList> shapes)
{
    // A union-find forest: each region starts as its own root, and joining two regions links their
    // roots, so touching carries over from neighbour to neighbour.
    std::vector<std::size_t> parent(group.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](std::size_t i) {
        // Shortens the chain while climbing it: with links 0 to 1 to 2 to 3, find(0) relinks 0
        // straight to 2 and returns 3.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    auto join = [&](std::size_t a, std::size_t b) { parent[find(a)] = find(b); };
    // Shared vertices, found through a hash of the points.
    std::unordered_map<std::uint64_t, std::size_t> owner;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (const ShapePart& part : ShapeParts(shapes[i]))
            for (MapPoint p : part.points) {
                // Packs x into the high half and y into the low half. The unsigned 32-bit casts
                // keep a negative y from spreading its sign into x: (1, -1) gives
                // 0x00000001FFFFFFFF.
                const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32 |
                                          static_cast<std::uint32_t>(p.y);
                // The map keeps the first region seen at a vertex, and that is enough: if regions
                // 0, 2 and 5 share one, 2 and 5 each join 0.
                const auto [it, made] = owner.try_emplace(key, i);
                if (!made && find(it->second) != find(i))
                    join(it->second, i);
            }
    // Regions that overlap or cross without a shared vertex.
    (void)db;
    // The tests run from cheap to costly: pairs already in one cluster or with rectangles apart
    // never reach the outline comparison.
    for (std::size_t i = 0; i < group.size(); ++i)
        for (std::size_t j = i + 1; j < group.size(); ++j)
            if (find(i) != find(j) && CrdRectRelation(group[i].rect, group[j].rect) != RectRelation::Apart &&
                CrdRegionsMeet(shapes[i], shapes[j]) == 1)
                join(i, j);
    // Clusters are numbered as their first member turns up, so they follow the sorted order: roots
    // 2, 1, 2, 1 for regions 0 to 3 give {0, 2} and {1, 3}.
    std::unordered_map<std::size_t, std::size_t> index;
    std::vector<std::vector<std::size_t>> out;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const auto [it, made] = index.try_emplace(find(i), out.size());
        if (made)
            out.emplace_back();
        out[it->second].push_back(i);
    }
    return out;
}

/// Copies one source region into the target as it is (when its group's outline cannot be built).
int CopyOne(Run& run, FeatureHandle source, const ShapeList& shape)
{
    const FeatureHandle record =
        ana::AddFeature(run.db, run.job.target, ana::ReadText(run.db, source, ana::kPropKey));
    if (!record.Valid())
        return -1;
    if (ana::WriteShape(run.db, record, shape) != 0)
        return -1;
    // A copy keeps the names of its source instead of being named from the group's value.
    for (FieldId prop : {ana::kPropName, ana::kPropSecondName})
        if (ana::WriteText(run.db, record, prop, ana::ReadText(run.db, source, prop)) != 0)
            return -1;
    if (run.aggregate)
        run.pairs.push_back({source, record});
    ana::Announce(run.db, record);
    return 0;
}

// Builds the new regions of one value. Outlines are read for the whole group up front, since both
// clustering and the fallback copies need them.
int MergeGroup(Run& run, std::span<const SortRecord> group, int number, int groups)
{
    ProgSetText(MsgFormat(kMsgComValMerging, number, groups), static_cast<std::int32_t>(group.size()));
    std::vector<ShapeList> shapes(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        MapRect rect;
        if (MapFeatureLocation(run.db, group[i].handle, shapes[i], rect) < 0)
            return -1;
    }
    std::vector<std::vector<std::size_t>> clusters;
    if (run.job.mergeAll) {
        // Makes a single cluster of all members: a group of three gives {0, 1, 2}.
        clusters.emplace_back(group.size());
        std::iota(clusters[0].begin(), clusters[0].end(), 0);
    } else {
        ProgSetText(MsgText(kMsgComValOrdering), 0);
        clusters = Clusters(run.db, group, shapes);
    }
    // Clusters of one value share this name, while their keys are made unique one at a time.
    const std::string name = ValueText(run.type, group.front().value);
    std::int32_t taken = 0;
    for (const auto& cluster : clusters) {
        // The union gets copies of the outlines, because the originals are still needed if it
        // fails and the members are copied singly.
        std::vector<ShapeList> inputs;
        for (std::size_t i : cluster)
            inputs.push_back(shapes[i]);
        ShapeList united;
        const int u = CrdUnionRegions(inputs, united, [] { return ProgCancelled(); });
        // Stops the run; features finished for earlier clusters stay in the target.
        if (u == kOverlayCancelled) {
            ErrSet(kErrCancelled);
            return kRunCancelled.value;
        }
        // A failed union is handled here, so its pending error is cleared and the run goes on with
        // the next cluster.
        if (u < 0) {
            ErrReset();
            for (std::size_t i : cluster)
                if (CopyOne(run, group[i].handle, shapes[i]) < 0)
                    return -1;
            continue;
        }
        const FeatureHandle record = DbAddRecord(run.db, run.job.target, {}, ana::kNewParts);
        if (!record.Valid() || ana::WriteShape(run.db, record, united) != 0)
            return -1;
        if (NameFeature(run.db, run.job.target, record, name) < 0)
            return -1;
        if (run.aggregate)
            for (std::size_t i : cluster)
                run.pairs.push_back({group[i].handle, record});
        // Sent only once shape, name and pairs are in place, so a receiver finds the feature
        // complete.
        EvtSend({}, AppEvent::RecordAdded, record.value);
        taken += static_cast<std::int32_t>(cluster.size());
        ProgUpdate(taken);
    }
    return 0;
}

// Calls each on every run of equal values until one returns non-zero. The records must be sorted
// by value, or one value would show up as several groups. A first pass counts the runs for the
// progress text: values 1, 1, 2, 3, 3 make three groups, of 2, 1 and 2 records. With no records
// nothing is called and the result is 0.
template <typename F> int ForEachGroup(const Run& run, std::span<const SortRecord> records, F each)
{
    std::size_t groups = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (i == 0 || CompareValues(run.type, records[i - 1].value, records[i].value) != 0)
            ++groups;
    int number = 0;
    for (std::size_t first = 0; first < records.size();) {
        std::size_t next = first + 1;
        while (next < records.size() &&
               CompareValues(run.type, records[first].value, records[next].value) == 0)
            ++next;
        if (const int r = each(records.subspan(first, next - first), ++number, static_cast<int>(groups));
            r != 0)
            return r;
        first = next;
    }
    return 0;
}

// Makes one point for a group. The record is added before the loop because the pairs need its
// handle.
int PointGroup(Run& run, std::span<const SortRecord> group)
{
    const FeatureHandle record = DbAddRecord(run.db, run.job.target, {}, ana::kNewParts);
    if (!record.Valid())
        return -1;
    double sx = 0, sy = 0;
    std::int32_t k = 0;
    for (const SortRecord& r : group) {
        // Pairs already pushed for the deleted record do no harm, as a non-zero result skips the
        // accumulation.
        if (ProgCancelled()) {
            DbDeleteRecord(run.db, record, ana::kNewParts);
            ErrSet(kErrCancelled);
            return kRunCancelled.value;
        }
        MapPoint c;
        // A source whose centroid can't be read is left out of the mean but still paired for the
        // columns: x values 10, 20 and one unreadable give 30 / 2 = 15.
        if (ana::ReadCentroid(run.db, r.handle, c)) {
            sx += c.x;
            sy += c.y;
            ++k;
        }
        if (run.aggregate)
            run.pairs.push_back({r.handle, record});
    }
    // Keeps the division from a zero count when no centroid could be read.
    if (k > 0)
        ana::WritePoint(
            run.db, record,
            {static_cast<std::int32_t>(std::trunc(sx / k)), static_cast<std::int32_t>(std::trunc(sy / k))});
    if (NameFeature(run.db, run.job.target, record, ValueText(run.type, group.front().value)) < 0)
        return -1;
    EvtSend({}, AppEvent::RecordAdded, record.value);
    return 0;
}

bool HasTable(MapDatabase& db, LayerId layer)
{
    return LyrTablePart(db, layer).Valid();
}

} // namespace

// Returns 0 to go on, a message number above 0 for a refusal, or -1 when the question is answered
// no. The job is changed only after the last check has passed.
int CombineByValueValidate(MapDatabase& db, CombineByValueJob& job, const AnaQuestion& ask)
{
    const int s = LyrGetType(db, job.source), t = LyrGetType(db, job.target);
    // The two types must match, except that different kinds of point layer may be mixed.
    if (s != t && !(ana::IsPoint(s) && ana::IsPoint(t)))
        return kMsgComValTypes.value;
    const std::string expression(job.expression);
    if (expression.find_first_not_of(' ') == std::string::npos ||
        !DbIsExprValid(db, job.source, expression, kExprQuiet))
        return kMsgComValBadExpression.value;
    // No source layer chosen (the dialog's list may be empty): nothing to combine, and no layer
    // to count, whose lock would fail as an internal error.
    if (LyrIsValid(db, job.source) != 1)
        return kMsgComValNothing.value;
    const std::int32_t count = ana::CountFeatures(db, job.source, job.selectedOnly != 0);
    if (count <= 0)
        return kMsgComValNothing.value;
    if (HasTable(db, job.source) && !HasTable(db, job.target) && ask &&
        !ask(kMsgComValNoTable.value, kMsgComValCaption.value))
        return -1;
    // The type is settled once for the layer, with the same flags the records are later evaluated
    // with; sorting and naming decode the stored bytes by it.
    job.valueType = static_cast<std::int16_t>(DbEvalLayerType(db, job.source, expression, kValueFlags));
    job.sourceType = static_cast<std::int16_t>(s);
    job.targetType = static_cast<std::int16_t>(t);
    job.recordCount = count;
    job.aggregate = HasTable(db, job.source) && HasTable(db, job.target) ? 1 : 0;
    return 0;
}

// Runs the stages in order and returns the first non-zero result. Earlier undo is discarded before
// anything is written.
int GeopCombineByValue(MapDatabase& db, const CombineByValueJob& job, AggColumnMap* map)
{
    UndoDiscard();
    // Columns need both the job's switch and a map, since the map is dereferenced at the end.
    Run run{db, job, static_cast<ExprType>(job.valueType), {}, job.aggregate != 0 && map != nullptr};
    std::vector<SortRecord> records;
    // The lower bound of 0 matters: a negative count converted to size_t would ask for a huge
    // reservation.
    records.reserve(static_cast<std::size_t>(std::max(job.recordCount, 0)));
    if (const int r = ReadRecords(run, records); r != 0)
        return r;
    ProgSetText(MsgText(kMsgComValSorting), 0);
    if (ProgCancelled())
        return kRunCancelled.value;
    // The value must be the first key, as grouping needs equal values side by side. Within a
    // value, regions go by left edge: (A, 50), (B, 10), (A, 20) become (A, 20), (A, 50), (B, 10).
    std::stable_sort(records.begin(), records.end(), [&](const SortRecord& a, const SortRecord& b) {
        const int c = CompareValues(run.type, a.value, b.value);
        if (c != 0)
            return c < 0;
        return a.rect.xmin < b.rect.xmin;
    });
    int result = 0;
    if (ana::IsRegion(job.targetType))
        result = ForEachGroup(run, records, [&](std::span<const SortRecord> group, int number, int groups) {
            return MergeGroup(run, group, number, groups);
        });
    else if (ana::IsPoint(job.targetType)) {
        ProgSetText(MsgText(kMsgComValPoints), job.recordCount);
        result = ForEachGroup(run, records, [&](std::span<const SortRecord> group, int, int) {
            return PointGroup(run, group);
        });
    }
    // Waits until all groups are done, so a cancelled or failed run accumulates nothing.
    if (result == 0 && run.aggregate) {
        result = AggAccumulate(db, *map, run.pairs, FieldId{});
        EvtPost({}, AppEvent::LayerAggregated, job.target.value);
    }
    return result;
}
