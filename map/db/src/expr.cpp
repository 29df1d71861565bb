// Expressions for one record: evaluated through the table layer's expression bridge in map mode,
// with the display unit conversion on while it runs. The bridge hands back the value in the form
// the flags ask for (dates and logicals as numbers unless kExprIntegerForms is given).
#include "db/expr.h"

#include "db/database.h"
#include "dbf/expr.h"
#include "qel/error.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename T> std::string Raw(const T& v)
{
    std::string bytes(sizeof v, '\0');
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}

/// The bridge's value as the caller's buffer receives it, and its type.
ExprType Deliver(int kind, const DbfValue& value, std::string& bytes)
{
    switch (kind) {
    case DbfKind::kNumber:
        bytes = Raw(value.number);
        return ExprType::Number;
    case DbfKind::kDate:
        bytes = Raw(value.day);
        return ExprType::Date;
    case DbfKind::kLogical:
        bytes = Raw(value.int32);
        return ExprType::Logical;
    case DbfKind::kText:
        bytes = value.text;
        return ExprType::Character;
    case DbfKind::kMemo:
        bytes.clear();
        return ExprType::Memo;
    default:
        bytes.clear();
        return ExprType::None;
    }
}

/// Evaluates for the record; Error when the evaluation failed, which is shown at once unless
/// the flags ask for quiet.
ExprType Evaluate(FeatureHandle record, std::string_view expression, int flags, std::string& bytes)
{
    const auto mode = static_cast<std::uint16_t>(flags);
    DbfValue value;
    const bool quiet = (flags & kExprQuiet) != 0;
    const int kind = quiet ? DbfEvalExpr(record, expression, mode, value)
                           : DbfEvalExprReport(record, expression, mode, value);
    if (kind == kDbfEvalFailed) {
        if (!quiet)
            ErrFlush();
        return ExprType::Error;
    }
    return Deliver(kind, value, bytes);
}

} // namespace

int DbEvalTypeToValueType(ExprType type)
{
    switch (type) {
    case ExprType::Number:
        return 5;
    case ExprType::Date:
        return 7;
    case ExprType::Logical:
        return 1;
    case ExprType::Character:
        return 10;
    case ExprType::Memo:
        return 11;
    default:
        return -1;
    }
}

ExprType DbEvalRecord(MapDatabase&, FeatureHandle record, std::string_view expression, int flags,
                      std::string& value, std::size_t size)
{
    std::string bytes;
    const ExprType type = Evaluate(record, expression, flags, bytes);
    if (type == ExprType::Error)
        return type;
    bytes.resize(std::min({bytes.size(), kExprValueMax, size}));
    value = std::move(bytes);
    return type;
}

ExprType DbEvalLayerType(MapDatabase&, LayerId layer, std::string_view expression, int flags)
{
    // Record 0 of the layer: the layer's prefix entry is its own id while its record numbers are
    // small, so the handle of its first record is the layer id above the record bits.
    constexpr int kRecordBits = 23;
    const FeatureHandle first{layer.Valid() ? (layer.value << kRecordBits) : -1};
    std::string bytes;
    return Evaluate(first, expression, flags | kExprCheckOnly, bytes);
}

bool DbIsExprValid(MapDatabase& db, LayerId layer, std::string_view expression, int flags)
{
    if ((flags & kExprReportErrors) == 0)
        flags |= kExprQuiet;
    return DbEvalLayerType(db, layer, expression, flags) != ExprType::Error;
}
