// The record and coordinate calls: one column of one record as an integer, a double or a text,
// new, deleted and recalled records, and a feature's coordinates and bounding rectangle.
//
// Every edit discards the undo slot first: the slot's entry describes the data as it was before
// the script changed it, and undoing it afterwards would lose the script's change or restore
// records that no longer match.
#include "db/access.h"
#include "db/fields.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "kvocoords.h"
#include "kvoimpl.h"
#include "lyrnew/handle.h"
#include "numbers.h"
#include "shell/lifecycle.h"
#include "sys/undo.h"

#include <array>
#include <cstring>

namespace {

/// The generic record properties the coordinate calls read and write.
constexpr FieldId kPropertyRect{22};
constexpr FieldId kPropertyCoords{30};

/// The link option of the script and the parts of a record it names.
constexpr std::int32_t kLinkGeo = 1;
constexpr std::int32_t kLinkTable = 2;
constexpr std::int32_t kLinkBoth = 3;

/// The record's column, looked up for reading or for writing; kBadRecordOrColumn for a record that
/// does not exist or a name the record's layer has no column of, kReadOnlyColumn for a write to a
/// read-only column.
bool ScmdRecordColumn(MapDatabase& db, bool write, FeatureHandle record, const char* name, FieldId& out)
{
    if (name == nullptr || DbRecordExists(db, record) != 1) {
        KvoFail(KvoError::kBadRecordOrColumn);
        return false;
    }
    const LayerId layer = LyrHandleLayer(db, record);
    out = DbFindField(db, layer, name);
    if (!out.Valid()) {
        KvoFail(KvoError::kBadRecordOrColumn);
        return false;
    }
    if (write) {
        std::array<std::uint8_t, 2> readOnly{};
        if (DbGetFieldProp(db, layer, out, static_cast<int>(ColumnProperty::ReadOnly), readOnly) < 0 ||
            readOnly[0] != 0) {
            KvoFail(KvoError::kReadOnlyColumn);
            return false;
        }
    }
    return true;
}

/// The record parts of a link option: the geographic part, the table part or both.
bool ScmdLinkOption(std::int32_t option, std::uint16_t& parts)
{
    switch (option) {
    case kLinkGeo:
        parts = kPartGeo;
        return true;
    case kLinkTable:
        parts = kPartTable;
        return true;
    case kLinkBoth:
        parts = kPartGeo | kPartTable;
        return true;
    default:
        KvoFail(KvoError::kBadValue, std::string("link option"), ErrArgKind::Text8);
        return false;
    }
}

/// Reads a number column as the script asks; numbers the 32-bit form cannot hold fail.
std::int32_t GetNumber(FeatureHandle record, const char* column, ValueType type, double& out)
{
    MapDatabase* db = KvoDatabase();
    FieldId field;
    if (db == nullptr || !ScmdRecordColumn(*db, false, record, column, field))
        return kKvoFailed;
    switch (CmdReadNumber(*db, record, field, type, out)) {
    case CmdNumberRead::Ok:
        return kKvoOk;
    case CmdNumberRead::OutOfRange:
        return KvoFail(KvoError::kBadValue, out, ErrArgKind::Double);
    case CmdNumberRead::Failed:
        break;
    }
    return KvoFailQuiet();
}

/// The column of a record for a write, with the undo slot discarded; false after a failure.
bool ColumnForWrite(MapDatabase*& db, FeatureHandle record, const char* column, FieldId& field)
{
    db = KvoDatabase();
    if (db == nullptr || !ScmdRecordColumn(*db, true, record, column, field))
        return false;
    UndoDiscard();
    return true;
}

std::int32_t Put(FeatureHandle record, const char* column, std::span<const std::uint8_t> value,
                 ValueType type)
{
    MapDatabase* db = nullptr;
    FieldId field;
    if (!ColumnForWrite(db, record, column, field))
        return kKvoFailed;
    if (DbPutValue(*db, record, field, value, static_cast<std::int32_t>(type)) == -1)
        return KvoFailQuiet();
    return kKvoOk;
}

std::int32_t PutNumber(FeatureHandle record, const char* column, ValueType type, double value)
{
    MapDatabase* db = nullptr;
    FieldId field;
    if (!ColumnForWrite(db, record, column, field))
        return kKvoFailed;
    if (CmdWriteNumber(*db, record, field, type, value) == -1)
        return KvoFailQuiet();
    return kKvoOk;
}

/// The record must exist before anything reads or changes it.
MapDatabase* DatabaseFor(FeatureHandle record)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return nullptr;
    if (DbRecordExists(*db, record) != 1) {
        KvoFail(KvoError::kBadRecordOrColumn);
        return nullptr;
    }
    return db;
}

} // namespace

std::int32_t KvoGetInt(FeatureHandle record, const char* column, std::int32_t& out)
{
    double value = 0;
    const std::int32_t result = GetNumber(record, column, ValueType::Int32, value);
    if (result == kKvoOk)
        out = static_cast<std::int32_t>(value);
    return result;
}

std::int32_t KvoGetReal(FeatureHandle record, const char* column, double& out)
{
    return GetNumber(record, column, ValueType::Double, out);
}

std::int32_t KvoGetString(FeatureHandle record, const char* column, std::string& out)
{
    MapDatabase* db = KvoDatabase();
    FieldId field;
    if (db == nullptr || !ScmdRecordColumn(*db, false, record, column, field))
        return kKvoFailed;
    std::array<std::uint8_t, kKvoTextMax + 1> bytes{};
    if (DbGetValue(*db, record, field, bytes, static_cast<std::int32_t>(ValueType::Text)) == -1)
        return KvoFailQuiet();
    bytes.back() = 0;
    out.assign(reinterpret_cast<const char*>(bytes.data()));
    return kKvoOk;
}

std::int32_t KvoPutInt(FeatureHandle record, const char* column, std::int32_t value)
{
    return PutNumber(record, column, ValueType::Int32, value);
}

std::int32_t KvoPutReal(FeatureHandle record, const char* column, double value)
{
    return PutNumber(record, column, ValueType::Double, value);
}

std::int32_t KvoPutString(FeatureHandle record, const char* column, const char* value)
{
    if (!KvoTextFits(value, 0, kKvoTextMax))
        return KvoFail(KvoError::kBadText, std::string(value ? "" : "(null)"), ErrArgKind::Text);
    const std::string_view text(value);
    // The value goes with its NUL, as a text value is stored.
    return Put(record, column, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size() + 1},
               ValueType::Text);
}

std::int32_t KvoAddRow(std::int32_t handle, const char* key, std::int32_t linkOption, std::int32_t& out)
{
    std::uint16_t parts = 0;
    if (!ScmdLinkOption(linkOption, parts))
        return kKvoFailed;
    LayerId layer;
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    if (!KvoLayerHandle(handle, layer))
        return KvoFail(KvoError::kLayerUnusable, handle, ErrArgKind::Long);
    if (key != nullptr && !KvoTextFits(key, 0, kKvoTextMax))
        return KvoFail(KvoError::kBadText, std::string(key), ErrArgKind::Text);
    UndoDiscard();
    const FeatureHandle added = DbAddRecord(*db, layer, key ? key : "", parts);
    if (!added.Valid())
        return KvoFail(KvoError::kAddRowFailed);
    out = added.value;
    return kKvoOk;
}

namespace {

/// Deletes or recalls the parts of a record that the link option names; the edit discards the
/// undo slot.
std::int32_t SetRowDeleted(FeatureHandle record, std::int32_t linkOption, bool deleted)
{
    std::uint16_t parts = 0;
    if (!ScmdLinkOption(linkOption, parts))
        return kKvoFailed;
    MapDatabase* db = DatabaseFor(record);
    if (db == nullptr)
        return kKvoFailed;
    UndoDiscard();
    const int result = deleted ? DbDeleteRecord(*db, record, parts) : DbUndeleteRecord(*db, record, parts);
    return result == 0 ? kKvoOk : KvoFailQuiet();
}

} // namespace

std::int32_t KvoDeleteRow(FeatureHandle record, std::int32_t linkOption)
{
    return SetRowDeleted(record, linkOption, true);
}

std::int32_t KvoUndeleteRow(FeatureHandle record, std::int32_t linkOption)
{
    return SetRowDeleted(record, linkOption, false);
}

std::int32_t KvoGetCoords(FeatureHandle record, std::span<double> array, std::int32_t& out)
{
    MapDatabase* db = DatabaseFor(record);
    if (db == nullptr)
        return kKvoFailed;
    std::vector<MapPoint> cells(kKvoCoordCells);
    std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(cells.data()),
                                  cells.size() * sizeof(MapPoint));
    if (DbGetValue(*db, record, kPropertyCoords, bytes, static_cast<std::int32_t>(ValueType::CoordList)) ==
        -1)
        return KvoFailQuiet();
    const auto size = KvoShapeScriptSize(cells);
    if (!size)
        return KvoFail(KvoError::kStoredCoords);
    out = static_cast<std::int32_t>(*size);
    KvoShapeToScript(cells, array);
    return kKvoOk;
}

std::int32_t KvoPutCoords(FeatureHandle record, std::span<const double> array)
{
    const auto shape = KvoShapeFromScript(array);
    if (!shape)
        return KvoFail(KvoError::kBadValue, std::string("malformed coord array"), ErrArgKind::Text);
    MapDatabase* db = DatabaseFor(record);
    if (db == nullptr)
        return kKvoFailed;
    UndoDiscard();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(shape->cells.data()),
                                              shape->cells.size() * sizeof(MapPoint));
    if (DbPutValue(*db, record, kPropertyCoords, bytes, static_cast<std::int32_t>(ValueType::CoordList)) != 0)
        return KvoFailQuiet();
    return kKvoOk;
}

std::int32_t KvoGetExtent(FeatureHandle record, std::span<double> array)
{
    MapDatabase* db = DatabaseFor(record);
    if (db == nullptr)
        return kKvoFailed;
    std::array<std::int32_t, 4> rect{};
    std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(rect.data()), sizeof(rect));
    if (DbGetValue(*db, record, kPropertyRect, bytes, static_cast<std::int32_t>(ValueType::Rect)) == -1)
        return KvoFailQuiet();
    if (array.size() < rect.size())
        return KvoFail(KvoError::kBadValue, std::string("extent array"), ErrArgKind::Text);
    for (std::size_t i = 0; i < rect.size(); ++i)
        array[i] = KvoMapToScript(rect[i]);
    return kKvoOk;
}
