// Calculated columns: the checks of OK, the fill by expression or by distance, and the keys made
// unique afterwards.
//
// Invariants: the database options changed for a run are restored on every path, and the batch
// announced for the fill (which suspends index upkeep when the column is the key, or when most of
// the file changes) is ended on every path, before keys are made unique; a record that cannot be
// filled does not stop the walk, it only makes the run's result a failure.
#include "select/calccol.h"

#include "anaint.h"
#include "db/expr.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/notify.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "geometry/pip.h"
#include "lyrnew/current.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "messages/windows.h"
#include "qel/error.h"
#include "qel/message.h"
#include "selint.h"
#include "sys/progress.h"
#include "sys/syserror.h"
#include "sys/undo.h"
#include "sys/units.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kExprCheckFlags = 0x104;

/// The key column of a layer of this type cannot be filled: it has no order but its key index.
constexpr ErrorCode kErrCalcNoKeyWalk{33292};

/// Batch flag: suspend the index upkeep of the target's file whatever the record count.
constexpr int kBatchAlways = 8;

/// The orders a fill walks in: the key index with a pattern matching every key, the spatial index
/// over every coordinate, or record order.
constexpr IndexId kKeyIndexOrder{1};
constexpr IndexId kSpatialIndexOrder{5};
constexpr IndexId kRecordOrder{0};
constexpr const char* kEveryKey = "*";

/// How a fill walks the target's records and announces its batch.
struct FillOrder
{
    IndexId index = kRecordOrder;
    WalkKey key;
    int batchFlag = 0;
};

/// The fill's order. The key index must not be walked while its keys change, so a key column is
/// filled in spatial-index order (Region, Line, Point) or in record order (Dpoint, Notype) with the
/// index upkeep suspended; another layer type has neither, and gives nothing (error 33292 pending,
/// its detail saying why).
std::optional<FillOrder> ChooseFillOrder(int type, bool key)
{
    if (!key)
        return FillOrder{kKeyIndexOrder, WalkKey::Text(kEveryKey), 0};
    switch (type) {
    case static_cast<int>(LayerType::Region):
    case static_cast<int>(LayerType::Line):
    case static_cast<int>(LayerType::Point):
        return FillOrder{kSpatialIndexOrder, WalkKey::Area(kWidestRect), kBatchAlways};
    case static_cast<int>(LayerType::Dpoint):
    case static_cast<int>(LayerType::Notype):
        return FillOrder{kRecordOrder, WalkKey{}, kBatchAlways};
    default:
        ErrSet(kErrCalcNoKeyWalk, MsgText(kMsgCalcNoKeyOrder), ErrArgKind::Text);
        return std::nullopt;
    }
}

/// Sets the run's database options (rows made on write as strict asks, keys unchecked) and
/// restores them: key checks when the fill is over, rows on write at the end of the scope.
class OptionsGuard
{
public:
    OptionsGuard(MapDatabase& db, bool strict) : db_(db)
    {
        DbGetOption(db, static_cast<int>(DbOption::CreateRowOnWrite), &createRow_, sizeof createRow_);
        DbGetOption(db, static_cast<int>(DbOption::CheckKeys), &checkKeys_, sizeof checkKeys_);
        DbSetOption(db, static_cast<int>(DbOption::CreateRowOnWrite), strict ? 1 : 0);
        DbSetOption(db, static_cast<int>(DbOption::CheckKeys), 0);
    }
    ~OptionsGuard()
    {
        RestoreKeyChecks();
        DbSetOption(db_, static_cast<int>(DbOption::CreateRowOnWrite), createRow_);
    }
    OptionsGuard(const OptionsGuard&) = delete;
    OptionsGuard& operator=(const OptionsGuard&) = delete;

    void RestoreKeyChecks()
    {
        if (keyChecksRestored_)
            return;
        keyChecksRestored_ = true;
        DbSetOption(db_, static_cast<int>(DbOption::CheckKeys), checkKeys_);
    }

private:
    MapDatabase& db_;
    std::int16_t createRow_ = 1, checkKeys_ = 1;
    bool keyChecksRestored_ = false;
};

bool IsKeyColumn(MapDatabase& db, LayerId layer, FieldId column)
{
    std::array<std::uint8_t, 4> role{};
    if (DbGetFieldProp(db, layer, column, static_cast<int>(ColumnProperty::RecordProperty), role) != 4)
        return false;
    std::int32_t r = -1;
    std::memcpy(&r, role.data(), sizeof r);
    return r == 0;
}

bool Numeric(std::int32_t type)
{
    return DbTypeIsNumeric(type) || type == static_cast<int>(ValueType::LayerNumber) ||
           type == static_cast<int>(ValueType::Coord);
}

/// Whether the expression's type may go into the column without asking.
bool TypesAgree(ExprType t, std::int32_t column)
{
    if (Numeric(column))
        return t != ExprType::Date && t != ExprType::Logical && t != ExprType::Character;
    if (column == static_cast<int>(ValueType::Date))
        return t != ExprType::Number && t != ExprType::Logical && t != ExprType::Memo;
    return true;
}

/// Writes a number in the column's own form, or as its text for other columns.
int WriteNumber(MapDatabase& db, FeatureHandle record, FieldId field, double value)
{
    const std::int32_t own = DbFieldOwnType(db, record, field);
    std::array<std::uint8_t, 8> bytes{};
    auto put = [&](auto v) {
        std::memcpy(bytes.data(), &v, sizeof v);
        return DbPutValue(db, record, field, std::span<const std::uint8_t>(bytes.data(), sizeof v), own);
    };
    switch (static_cast<ValueType>(own)) {
    case ValueType::Int16:
        return std::fabs(value) > 32767 ? -1 : put(static_cast<std::int16_t>(std::lround(value)));
    case ValueType::Int32:
        return std::fabs(value) > 2147483647.0 ? -1 : put(static_cast<std::int32_t>(std::llround(value)));
    case ValueType::Float:
        return put(static_cast<float>(value));
    case ValueType::Double:
    case ValueType::NumericDouble:
        return put(value);
    case ValueType::Date: {
        // A date expression arrives as its day number (1.0e36 when missing), which a date column
        // takes as that day.
        return put(DblToInt32(value).value_or(kDbfMissingDate));
    }
    default:
        return ana::WriteText(db, record, field, DbNumberText(value, 0, false, kValueBufferSize));
    }
}

/// Writes an evaluated value into the column: numbers in the column's form, the rest as text or
/// in their own form.
int WriteValue(MapDatabase& db, FeatureHandle record, FieldId field, ExprType type, const std::string& value)
{
    if (type == ExprType::Number) {
        double d = 0;
        std::memcpy(&d, value.data(), std::min(value.size(), sizeof d));
        return WriteNumber(db, record, field, d);
    }
    if (type == ExprType::Character)
        return ana::WriteText(db, record, field, value.substr(0, value.find('\0')));
    const std::int32_t as = DbEvalTypeToValueType(type);
    return DbPutValue(
        db, record, field,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()), as);
}

/// Whether the column now reads blank (wholly or in part).
bool ReadsBlank(MapDatabase& db, FeatureHandle record, FieldId field)
{
    std::array<std::uint8_t, kValueBufferSize> bytes{};
    const int r = DbGetValueStatus(db, record, field, bytes, static_cast<int>(ValueType::Own));
    return r == -2 || r == -3;
}

/// The reference point of a distance run: the first selected feature of the reference layer.
bool ReferencePoint(MapDatabase& db, LayerId layer, MapPoint& point, FeatureHandle& feature)
{
    const DlgListGuard list(LyrListCreate(db, layer, 0));
    if (!list.get())
        return false;
    const bool region = ana::IsRegion(LyrGetType(db, layer));
    sel::WalkWithBits(db, list.get(), 0, SelectionFlag, [&](MapDatabase& d, FeatureHandle h) -> std::int32_t {
        MapPoint anchor, label;
        std::int16_t angle = 0;
        if (MapFeatureAnchor(d, h, anchor, label, angle) < 0)
            return 0;
        point = region ? label : anchor;
        feature = h;
        return 1;
    });
    return feature.Valid();
}

/// The distance in miles from the reference point to a feature; negative when it cannot be had.
double DistanceTo(MapDatabase& db, int type, FeatureHandle h, MapPoint reference,
                  FeatureHandle referenceFeature)
{
    MapPoint anchor, label;
    std::int16_t angle = 0;
    if (ana::IsRegion(type) || ana::IsPoint(type)) {
        if (MapFeatureAnchor(db, h, anchor, label, angle) < 0)
            return -1;
        const MapPoint p = ana::IsRegion(type) ? label : anchor;
        return p == reference ? 0.0 : CrdDistance(p, reference);
    }
    if (type != static_cast<int>(LayerType::Line))
        return -1;
    if (h == referenceFeature)
        return 0.0;
    ShapeList shape;
    MapRect rect;
    if (MapFeatureLocation(db, h, shape, rect) < 0)
        return -1;
    const MapPoint ref[] = {reference};
    CrdRectAddPoints(rect, ref);
    return CrdDistanceToShape(reference, shape, rect, true);
}

/// Gives every record whose key another record met earlier holds a new unique key.
/// The records are walked in the fill's order, which is never the key index's. Cancel stops the
/// walk as it stops the fill (a key filled alike into thousands of records takes long to part).
/// A record gives up its key only to a record met earlier, which keeps it, so the keys in use only
/// grow: the search for the next free key of a repeated key resumes past the one made for it last.
int MakeKeysUnique(MapDatabase& db, const CalcColJob& job, DlgListHandle list, const FillOrder& order,
                   std::int32_t total)
{
    ProgSetText(MsgText(kMsgCalcKeysUnique), total);
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, KeyResume> resumes;
    std::int32_t done = 0;
    return sel::WalkWithBits(
        db, order.key, order.index, list, kWalkPattern, job.selectedOnly ? SelectionFlag : 0,
        [&](MapDatabase& d, FeatureHandle h) -> std::int32_t {
            std::string key = ana::ReadText(d, h, job.column);
            if (!seen.insert(key).second) {
                KeyResume& resume = resumes[key];
                if (DbMakeUniqueKeyResumed(d, job.target, key, kValueBufferSize, resume) < 0)
                    return -1;
                if (ana::WriteText(d, h, job.column, key) != 0)
                    return -1;
                seen.insert(key);
            }
            ProgUpdate(++done);
            return ProgCancelled() ? kRunCancelled.value : 0;
        });
}

} // namespace

int CalcColValidate(MapDatabase& db, CalcColJob& job, const CalcQuestion& ask)
{
    if (!job.target.Valid() || LyrIsValid(db, job.target) != 1)
        return kMsgCalcNoTarget.value;
    if (!job.column.Valid() || DbGetFieldType(db, job.target, job.column) < 0)
        return kMsgCalcNoColumn.value;
    std::array<std::uint8_t, 1> readOnly{1};
    DbGetFieldProp(db, job.target, job.column, static_cast<int>(ColumnProperty::ReadOnly), readOnly);
    if (readOnly[0] != 0)
        return kMsgCalcReadOnly.value;
    const bool key = IsKeyColumn(db, job.target, job.column);
    if (key && LyrGetLinked(db, job.target).Valid())
        return kMsgCalcLinkedKey.value;
    if (job.selectedOnly && FlgCountLayer(db, job.target, SelectionFlag, SelectionFlag) <= 0)
        return kMsgAnaNoTargetSelection.value;
    if (job.source == static_cast<int>(CalcSource::Distance)) {
        MapPoint p;
        FeatureHandle f;
        if (!job.reference.Valid() || !ReferencePoint(db, job.reference, p, f))
            return kMsgCalcNoReference.value;
    } else {
        const std::string expression(job.expression);
        if (expression.find_first_not_of(' ') == std::string::npos) {
            if (ask && !ask(kMsgCalcEmptyAsk.value, kMsgTableNoteCaption.value))
                return -1;
        } else {
            const ExprType t = DbEvalLayerType(db, job.target, expression, kExprCheckFlags);
            if (t == ExprType::Error || t == ExprType::None)
                return kMsgCalcBadExpression.value;
            if (!TypesAgree(t, DbGetFieldType(db, job.target, job.column)) && ask &&
                !ask(kMsgCalcTypeAsk.value, kMsgCalcTypeCaption.value))
                return -1;
        }
    }
    if (key && ask && !ask(kMsgCalcKeyAsk.value, kMsgTableNoteCaption.value))
        return -1;
    return 0;
}

int CalcColRun(MapDatabase& db, const CalcColJob& job)
{
    if (ProgCancelled())
        return kRunCancelled.value;
    const std::int32_t total = ana::CountFeatures(db, job.target, job.selectedOnly != 0);
    if (total <= 0) {
        ErrShowText(MsgText(kMsgCalcNoRecords));
        return -1;
    }
    const DlgListGuard list(LyrListCreate(db, job.target, 0));
    if (!list.get())
        return -1;
    // An undo entry made before the run would write back values the run replaces.
    UndoDiscard();
    const int type = LyrGetType(db, job.target);
    const bool key = IsKeyColumn(db, job.target, job.column);
    const std::optional<FillOrder> order = ChooseFillOrder(type, key);
    if (!order)
        return -1;
    MapPoint reference;
    FeatureHandle referenceFeature;
    const bool distance = job.source == static_cast<int>(CalcSource::Distance);
    if (distance && !ReferencePoint(db, job.reference, reference, referenceFeature)) {
        ErrShowText(MsgText(kMsgCalcNoReference));
        return -1;
    }
    ProgSetText(MsgFormat(kMsgCalcFilling, static_cast<long>(total)), total);
    bool failed = false;
    std::int32_t done = 0;
    int result = 0;
    {
        OptionsGuard options(db, job.strict != 0);
        sel::LayerBatch batch(db, job.target, total, order->batchFlag);
        result = sel::WalkWithBits(
            db, order->key, order->index, list.get(), kWalkPattern, job.selectedOnly ? SelectionFlag : 0,
            [&](MapDatabase& d, FeatureHandle h) -> std::int32_t {
                int written = -1;
                if (distance) {
                    const double miles = DistanceTo(d, type, h, reference, referenceFeature);
                    if (miles >= 0)
                        written = WriteNumber(d, h, job.column, CrdMilesToDistanceUnit(miles));
                } else {
                    std::string value;
                    const ExprType t = DbEvalRecord(d, h, job.expression, 0, value, kExprValueMax);
                    if (t != ExprType::Error && t != ExprType::None)
                        written = WriteValue(d, h, job.column, t, value);
                }
                if (written != 0 && (job.strict || !ReadsBlank(d, h, job.column)))
                    failed = true;
                ProgUpdate(++done);
                return ProgCancelled() ? kRunCancelled.value : 0;
            });
        options.RestoreKeyChecks();
        if (!batch.End())
            failed = true;
        if (result == 0 && key)
            result = MakeKeysUnique(db, job, list.get(), *order, total);
    }
    // The engines hold a run of changed records until they leave it; the column's file (the
    // target's own for a column without a file byte) is written now, so that the values are on
    // disk, and other programs read them, once the run ends.
    const int file = job.column.FileId() != 0 ? job.column.FileId() : LyrGetFileNo(db, job.target);
    if (DbFailed(DbFlushFile(db, FileHandle{file})))
        failed = true;
    EvtPost({}, AppEvent::ColumnCalculated, job.target.value, job.column.value);
    if (result == 0 && failed)
        result = -1;
    if (result == -1)
        ErrSet(kErrKeyTaken);
    return result;
}

int CalcColRunJob(MapDatabase& db, CalcColJob& job)
{
    if (const int refused = CalcColValidate(db, job, {}); refused != 0) {
        if (refused > 0)
            ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
        return -1;
    }
    return ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{CalcColRun(db, job)}; })
        .value;
}
