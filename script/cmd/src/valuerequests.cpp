// Requests on records: evaluate an expression or expand page variables, read and write a column
// of a record, position in a layer's records, list a layer's columns, and order the selected
// records of some layers by their distance from a point.
#include "cmd/queryclass.h"
#include "cmd/requests.h"
#include "cmd/session.h"
#include "db/access.h"
#include "db/expr.h"
#include "db/fields.h"
#include "db/recordset.h"
#include "db/values.h"
#include "db/walk.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "graf/pagevars.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/props.h"
#include "numbers.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/undo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// One limit serves two uses in ScmdExprEval: the longest expression argument accepted, and the
// most text PvExpand may produce when page variables are expanded.
inline constexpr std::size_t kExpressionMax = 256;
// Limits a column name passed in by a script and also sizes the buffer a name is read into. The
// buffer is read with strnlen, so a name that fills all 11 bytes without a terminator is still
// returned whole.
inline constexpr std::size_t kColumnNameSize = 11;
inline constexpr int kColumnNameProperty = 2;
inline constexpr int kColumnReadOnlyProperty = 14;
inline constexpr std::int32_t kSortMaximum = 32767;
/// The generic record property of a record's reference point.
inline constexpr FieldId kReferencePoint{19};

// Dereferences the session without a check, so a request must run while a script session exists.
MapDatabase& Db()
{
    return *ScmdSession()->db;
}

/// The evaluated value as the text a script gets.
std::string ValueText(ExprType type, const std::string& bytes)
{
    // The bytes are copied out with memcpy because a string's buffer carries no type of its own.
    // Fifteen significant digits keep a stored 0.1 reading as "0.1", where seventeen would show
    // 0.10000000000000001. A number of fewer than eight bytes gives empty text.
    switch (type) {
    case ExprType::Number:
        if (bytes.size() >= sizeof(double)) {
            double value = 0;
            std::memcpy(&value, bytes.data(), sizeof value);
            return MsgFormat("%.15g", value);
        }
        return {};
    case ExprType::Date:
    case ExprType::Logical:
        if (bytes.size() >= sizeof(std::int32_t) && type == ExprType::Date) {
            std::int32_t day = 0;
            std::memcpy(&day, bytes.data(), sizeof day);
            return MsgFormat("%d", day);
        }
        return !bytes.empty() && bytes[0] != 0 ? "T" : "F";
    default:
        // Cuts the text at its first null byte, so "Main" followed by padding gives "Main". With
        // no null byte, find returns npos and substr keeps the whole string.
        return bytes.substr(0, bytes.find('\0'));
    }
}

/// The record's layer and the named column: 0, or -1 after the bad argument (0 the record, 1 the
/// column).
int RecordColumn(FeatureHandle& record, LayerId& layer, FieldId& field)
{
    // The column is looked up in the layer the record belongs to, so the record must be resolved
    // first, and one name can give different fields for records of different layers. The layer is
    // handed back because PutValue needs it for the read-only check.
    std::int32_t handle = 0;
    std::string name;
    if (ScmdArgLong(0, handle) != 0)
        return -1;
    record = FeatureHandle{handle};
    layer = record.Valid() ? LyrHandleLayer(Db(), record) : LayerId{};
    if (!layer.Valid())
        return ScmdBadArg(0);
    if (ScmdArgText(1, kColumnNameSize, name) != 0)
        return -1;
    field = DbFindField(Db(), layer, name);
    if (!field.Valid())
        return ScmdBadArg(1);
    return 0;
}

// Puts the value into argument 2. The type comes from the request number and not from the column,
// so a script may ask for any column as text, whole number or real.
int GetValue(FeatureHandle record, FieldId field, ValueType type)
{
    std::array<std::uint8_t, 256> buffer{};
    if (type == ValueType::Text) {
        if (DbGetValue(Db(), record, field, buffer, static_cast<std::int32_t>(type)) == -1)
            return -1;
        const auto* text = reinterpret_cast<const char*>(buffer.data());
        // strnlen stops at the buffer's end, so a value that fills all 256 bytes without a
        // terminator is not read past.
        return ScmdPutText(2, std::string_view(text, ::strnlen(text, buffer.size())));
    }
    double value = 0;
    switch (CmdReadNumber(Db(), record, field, type, value)) {
    case CmdNumberRead::Failed:
        return -1;
    case CmdNumberRead::OutOfRange:
        // Only this case sets the error here; a failed read returns -1 and leaves whatever error
        // state the read left.
        ErrSet(kErrNumberOutOfRange);
        return -1;
    case CmdNumberRead::Ok:
        break;
    }
    if (type == ValueType::Int32)
        return ScmdPutLong(2, static_cast<std::int32_t>(value));
    return ScmdPutReal(2, value);
}

// Checks come before effects: a read-only column or an unreadable value returns before the undo
// entry is discarded, before the write and before the event.
int PutValue(FeatureHandle record, LayerId layer, FieldId field, ValueType type)
{
    std::uint8_t readOnly = 0;
    if (DbGetFieldProp(Db(), layer, field, kColumnReadOnlyProperty, std::span(&readOnly, 1)) > 0 &&
        readOnly != 0)
        return ScmdBadArg(1);
    // An undo entry made before a write could no longer restore what it remembers.
    int result = 0;
    if (type == ValueType::Text) {
        std::string text;
        if (ScmdArgTextRef(2, text) != 0)
            return -1;
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // The terminator is part of what is written, so an empty text still passes one byte to
        // DbPutValue.
        bytes.push_back(0);
        UndoDiscard();
        result = DbPutValue(Db(), record, field, bytes, static_cast<std::int32_t>(type));
    } else {
        double value = 0;
        std::int32_t whole = 0;
        // Only the argument form that matches the type is read. A whole number then widens to
        // double for CmdWriteNumber without loss, since a double holds every 32-bit integer
        // exactly.
        if (type == ValueType::Int32 ? ScmdArgLong(2, whole) != 0 : ScmdArgReal(2, value) != 0)
            return -1;
        UndoDiscard();
        result = CmdWriteNumber(Db(), record, field, type, type == ValueType::Int32 ? whole : value);
    }
    EvtSend({}, AppEvent::RecordWritten, record.value);
    return result;
}

} // namespace

// Handle -1 selects page expansion; another handle is passed to the evaluator as a record. Either
// way the text goes into argument 2, and a failure is reported against argument 1, the expression.
int ScmdExprEval(int)
{
    std::int32_t handle = 0;
    std::string expression;
    if (ScmdArgLong(0, handle) != 0 || ScmdArgText(1, kExpressionMax, expression) != 0)
        return -1;
    std::string result;
    if (handle == -1) {
        // Without a record there is nothing to evaluate: the script gets the expanded page text.
        if (!PvExpand(expression, result, kExpressionMax))
            return ScmdBadArg(1);
    } else {
        std::string bytes;
        const ExprType type =
            DbEvalRecord(Db(), FeatureHandle{handle}, expression, kExprQuiet, bytes, kExprValueMax);
        if (type == ExprType::Error)
            return ScmdBadArg(1);
        result = ValueText(type, bytes);
    }
    return ScmdPutText(2, result);
}

int ScmdValueRequest(int sub)
{
    static constexpr std::array<ValueType, 3> kTypes{ValueType::Text, ValueType::Int32, ValueType::Double};
    // This check also keeps the index into kTypes within 0 to 2.
    if (sub < 1 || sub > 6)
        return -1;
    FeatureHandle record;
    LayerId layer;
    FieldId field;
    if (RecordColumn(record, layer, field) != 0)
        return -1;
    // Requests come in pairs per type, the odd one reading and the even one writing. Request 4
    // gives (4 - 1) / 2 = 1, which is Int32, and being even it writes; request 5 gives index 2 and
    // reads a Double.
    const ValueType type = kTypes[static_cast<std::size_t>((sub - 1) / 2)];
    return sub % 2 == 1 ? GetValue(record, field, type) : PutValue(record, layer, field, type);
}

int ScmdSeekFile(int)
{
    ScriptLayerList list;
    std::int32_t mode = 0;
    if (ScmdArgLayerRef(0, LayerRefCheck::kExactlyOne, nullptr, &list) != 0 ||
        ScmdArgRange(2, mode, 0, 2) != 0)
        return -1;
    std::int32_t count = 0;
    std::int32_t from = -1;
    // Only mode 1 uses a count and a starting record, so the other modes leave arguments 1 and 3
    // unread and seek with 0 and -1. Argument 3 is also where the found handle is written, which
    // lets a script pass the same variable again for the next skip.
    if (mode == 1 && (ScmdArgLong(1, count) != 0 || ScmdArgLong(3, from) != 0))
        return -1;
    const DbRecordSetGuard live(Db());
    DbRecordSetDeleted(Db(), live.get(), 0);
    const LayerId layer = list.Item(1);
    const FeatureHandle found =
        DbSeekRecord(Db(), layer, FeatureHandle{from}, count, mode, LyrCurrentOrder(Db(), layer), live.get());
    // -1 is a failure of the seek itself and must be tested before the other negative values,
    // which mean that no record is there.
    if (found.value == -1)
        return -1;
    // No record there (past either end, or an empty layer) fails the request and leaves the
    // script's handle alone: written back, the negative value would start the next skip at the
    // first record again, and a script that skips until a failure would never end.
    if (found.value < 0)
        return ScmdBadArg(mode == 1 ? 1 : 0);
    return ScmdPutLong(3, found.value);
}

int ScmdEnumColumns(int)
{
    ScriptLayerList list;
    std::string previous;
    std::int32_t mask = 0;
    std::int16_t type = 0;
    if (ScmdArgLayerRef(0, LayerRefCheck::kExactlyOne, nullptr, &list) != 0 ||
        ScmdArgText(1, kColumnNameSize, previous) != 0 || ScmdArgLong(2, mask) != 0 ||
        ScmdArgShort(3, type) != 0)
        return -1;
    const LayerId layer = list.Item(1);
    FieldId after;
    // An empty name leaves the field invalid, which starts the list. A script walks the columns by
    // passing each returned name back in.
    if (!previous.empty()) {
        after = DbFindField(Db(), layer, previous);
        if (!after.Valid())
            return ScmdBadArg(1);
    }
    // Only the low 16 bits of the mask count: 0x10003 acts as 0x0003.
    const FieldId next = DbNextField(Db(), layer, after, static_cast<std::uint16_t>(mask));
    std::array<std::uint8_t, kColumnNameSize> name{};
    // The end of the list is a success with an empty name, so a script's loop must stop on the
    // empty text and not on an error.
    if (!next.Valid() || DbGetFieldProp(Db(), layer, next, kColumnNameProperty, name) < 0)
        return ScmdPutText(4, "");
    const auto* text = reinterpret_cast<const char*>(name.data());
    return ScmdPutText(4, std::string_view(text, ::strnlen(text, name.size())));
}

// Collects every selected record that has a readable reference point, sorts them all, then returns
// the nearest ones. The cut to the maximum must follow the sort, because the walk order says
// nothing about distance.
int ScmdSortDistance(int)
{
    ScriptLayerList list;
    TavorPoint point{};
    std::int32_t maximum = 0;
    std::int16_t unused = 0;
    if (ScmdArgLayerRef(0, LayerRefCheck::kAsIs, nullptr, &list) != 0 || ScmdArgPoint(2, point) != 0 ||
        ScmdArgRange(3, maximum, 1, kSortMaximum) != 0 || ScmdArgShort(1, unused) != 0)
        return -1;
    // Both result arrays must hold `maximum` entries before anything is written.
    std::int32_t records = 0;
    std::int32_t distances = 0;
    if (ScmdArgArrayCount(5, sizeof(std::int32_t), records) != 0 || records < maximum)
        return ScmdBadArg(5);
    if (ScmdArgArrayCount(6, sizeof(double), distances) != 0 || distances < maximum)
        return ScmdBadArg(6);
    std::uint16_t selection = 0;
    ScmdQueryFlag(QueryClass{1}, false, selection);
    struct Entry
    {
        FeatureHandle record;
        double distance;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(ScmdCountFlagged(list, selection)));
    const DbRecordSetGuard selected(Db());
    DbRecordSetFlagTest(Db(), selected.get(), selection, selection, 1);
    DbRecordSetFlags(Db(), selected.get(), 0, kSetFlags);
    std::vector<LayerId> layers;
    for (int k = 1; k <= list.count; ++k)
        layers.push_back(list.Item(k));
    const MapPoint from{point.x, point.y};
    for (const LayerId layer : layers) {
        RecordIterator it;
        const LayerId one[] = {layer};
        FeatureHandle h = DbWalkByIndex(Db(), IndexId{0}, one, selected.get(), it);
        for (; h.Valid(); h = DbNextRecord(Db(), it)) {
            std::array<std::uint8_t, sizeof(MapPoint)> bytes{};
            // A record whose reference point can't be read is left out, so the returned count may
            // be lower than the number of selected records.
            if (DbGetValue(Db(), h, kReferencePoint, bytes, static_cast<std::int32_t>(ValueType::Point)) != 0)
                continue;
            MapPoint at;
            std::memcpy(&at, bytes.data(), sizeof at);
            entries.push_back({h, CrdDistance(from, at)});
        }
        // The inner loop stops on any invalid handle; -1 marks a failed walk, which fails the
        // whole request before a result is written, while other values just end this layer.
        if (h.value == -1)
            return -1;
    }
    // A stable sort keeps records at equal distance in the order they were collected: by layer in
    // the list, then by walk order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    // With a maximum of 10 and 3 records found, m is 3. The script learns from argument 4 how many
    // entries of both arrays belong to the result.
    const std::size_t m = std::min(static_cast<std::size_t>(maximum), entries.size());
    std::vector<std::int32_t> handles(m);
    std::vector<double> lengths(m);
    for (std::size_t i = 0; i < m; ++i) {
        handles[i] = entries[i].record.value + 1;
        // Converting after the sort touches only the m entries returned.
        lengths[i] = CrdMilesToDistanceUnit(entries[i].distance); // in the user's distance unit
    }
    if (ScmdPutLongs(5, handles) != 0 || ScmdPutReals(6, lengths) != 0)
        return -1;
    return ScmdPutLong(4, static_cast<std::int32_t>(m));
}
