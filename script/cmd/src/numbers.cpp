// Numbers in columns in the forms scripts pass; see numbers.h.
#include "numbers.h"

#include "db/access.h"
#include "db/fields.h"
#include "geometry/numeric.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace {

/// The column's own double form, when it keeps one.
std::optional<ValueType> DoubleForm(MapDatabase& db, FeatureHandle record, FieldId field)
{
    const std::int32_t own = DbFieldOwnType(db, record, field);
    if (own == static_cast<std::int32_t>(ValueType::Double) ||
        own == static_cast<std::int32_t>(ValueType::NumericDouble))
        return static_cast<ValueType>(own);
    return std::nullopt;
}

} // namespace

CmdNumberRead CmdReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, ValueType type, double& out)
{
    const ValueType read = DoubleForm(db, record, field).value_or(type);
    std::array<std::uint8_t, sizeof(double)> buffer{};
    const std::size_t size = read == ValueType::Int32 ? sizeof(std::int32_t) : sizeof(double);
    if (DbGetValue(db, record, field, std::span(buffer.data(), size), static_cast<std::int32_t>(read)) == -1)
        return CmdNumberRead::Failed;
    if (read == ValueType::Int32) {
        std::int32_t n = 0;
        std::memcpy(&n, buffer.data(), sizeof n);
        out = n;
    } else {
        std::memcpy(&out, buffer.data(), sizeof out);
    }
    if (type == ValueType::Int32) {
        const std::optional<std::int32_t> n = DblToInt32(out);
        if (!n)
            return CmdNumberRead::OutOfRange;
        out = *n;
    }
    return CmdNumberRead::Ok;
}

int CmdWriteNumber(MapDatabase& db, FeatureHandle record, FieldId field, ValueType type, double value)
{
    const ValueType form = DoubleForm(db, record, field).value_or(type);
    if (form == ValueType::Int32) {
        const std::int32_t whole = DblToInt32(value).value_or(0);
        std::array<std::uint8_t, sizeof whole> bytes{};
        std::memcpy(bytes.data(), &whole, sizeof whole);
        return DbPutValue(db, record, field, bytes, static_cast<std::int32_t>(form));
    }
    std::array<std::uint8_t, sizeof value> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    return DbPutValue(db, record, field, bytes, static_cast<std::int32_t>(form));
}
