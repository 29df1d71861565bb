// Numbers in columns in the forms scripts pass; see numbers.h.
#include "numbers.h"

#include "db/access.h"
#include "db/fields.h"
#include "db/values.h"
#include "geometry/numeric.h"
#include "qel/message.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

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

/// Reads a number kept in one of the narrower forms of the built-in columns of a geographic file
/// (a measure as a float, a coordinate or a count as an integer) in its own form, which the map
/// database does not convert into another number form, and in the display units, as the
/// expression language reads it. Nothing when the column keeps another form.
std::optional<CmdNumberRead> ReadNarrowNumber(MapDatabase& db, FeatureHandle record, FieldId field,
                                              double& out)
{
    const std::int32_t own = DbFieldOwnType(db, record, field);
    const std::uint8_t kind = DbValueTypeClass(own);
    std::array<std::uint8_t, sizeof(double)> buffer{};
    const auto read = [&](std::size_t size) {
        return DbGetValue(db, record, field, std::span(buffer.data(), size), own | kValueUnitConversion) !=
               -1;
    };
    if (kind == kClassMeasure) {
        float f = 0;
        if (!read(sizeof f))
            return CmdNumberRead::Failed;
        std::memcpy(&f, buffer.data(), sizeof f);
        out = f;
        return CmdNumberRead::Ok;
    }
    if (kind == kClassCoord || own == static_cast<std::int32_t>(ValueType::Int32)) {
        std::int32_t n = 0;
        if (!read(sizeof n))
            return CmdNumberRead::Failed;
        std::memcpy(&n, buffer.data(), sizeof n);
        out = n;
        return CmdNumberRead::Ok;
    }
    if (own == static_cast<std::int32_t>(ValueType::Int16)) {
        std::int16_t n = 0;
        if (!read(sizeof n))
            return CmdNumberRead::Failed;
        std::memcpy(&n, buffer.data(), sizeof n);
        out = n;
        return CmdNumberRead::Ok;
    }
    return std::nullopt;
}

bool KeepsText(MapDatabase& db, FeatureHandle record, FieldId field)
{
    return DbValueTypeClass(DbFieldOwnType(db, record, field)) == kClassText;
}

} // namespace

CmdNumberRead CmdReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, ValueType type, double& out)
{
    const std::optional<ValueType> doubles = DoubleForm(db, record, field);
    if (!doubles) {
        if (const std::optional<CmdNumberRead> narrow = ReadNarrowNumber(db, record, field, out)) {
            if (*narrow != CmdNumberRead::Ok || type != ValueType::Int32)
                return *narrow;
            const std::optional<std::int32_t> n = DblToInt32(out);
            if (!n)
                return CmdNumberRead::OutOfRange;
            out = *n;
            return CmdNumberRead::Ok;
        }
    }
    const ValueType read = doubles.value_or(type);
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
    // A text column takes the number as the text it reads as: the map database converts a text
    // into a number column's form, but not a number into a text.
    if (KeepsText(db, record, field)) {
        const std::string text = type == ValueType::Int32 ? MsgFormat("%d", DblToInt32(value).value_or(0))
                                                          : MsgFormat("%.15g", value);
        return DbPutValue(db, record, field,
                          std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1),
                          static_cast<std::int32_t>(ValueType::Text));
    }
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
