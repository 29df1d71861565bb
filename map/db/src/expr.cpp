// Expressions for one record: evaluated through the expression language in map mode (by the table
// layer's bridge, with the display unit conversion on), with the record made current for the
// evaluation and the previous record restored afterwards.
#include "db/expr.h"

#include "adl/eval.h"
#include "db/database.h"
#include "dbf/expr.h"
#include "qel/error.h"

#include <algorithm>
#include <cstring>

namespace {

/// Makes a record current for one evaluation and puts the previous one back.
class RecordScope
{
public:
    RecordScope(FeatureHandle record, std::uint16_t flags)
        : record_(AdlCurrentRecord()), flags_(AdlModeFlags())
    {
        AdlSetRecord(record, flags);
    }
    ~RecordScope() { AdlSetRecord(record_, flags_); }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

private:
    FeatureHandle record_;
    std::uint16_t flags_;
};

template <typename T> std::string Raw(const T& v)
{
    std::string bytes(sizeof v, '\0');
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}

/// The value's bytes as the caller's buffer receives them, and its type.
ExprType Deliver(const AdlValue& value, std::string& bytes)
{
    switch (value.kind) {
    case ValueKind::Number:
        bytes = Raw(value.number);
        return ExprType::Number;
    case ValueKind::Date:
        bytes = Raw(value.day);
        return ExprType::Date;
    case ValueKind::Logical:
        bytes = Raw(value.logical);
        return ExprType::Logical;
    case ValueKind::Text:
        bytes.assign(value.Chars());
        return ExprType::Character;
    case ValueKind::Memo:
        bytes = Raw(value.memo);
        return ExprType::Memo;
    default:
        bytes.clear();
        return ExprType::None;
    }
}

/// Evaluates for the record; Error when the language raised one (shown unless quiet).
ExprType Evaluate(FeatureHandle record, std::string_view expression, int flags, std::string& bytes)
{
    RecordScope scope(record, static_cast<std::uint16_t>(flags));
    // Through the table layer's bridge: fields are read in display units, and a failure is what
    // the expression checks show.
    std::string message;
    const AdlValue* value = DbfEvalCurrent(expression, &message);
    if (!value) {
        if ((flags & kExprQuiet) == 0) {
            ErrSet(kErrTableExpression, message, ErrArgKind::Text);
            ErrFlush();
        }
        return ExprType::Error;
    }
    return Deliver(*value, bytes);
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
