// Expressions for one record: evaluated through the table layer's expression bridge in map mode,
// with the display unit conversion on while it runs. The bridge hands back the value in the form
// the flags ask for (dates and logicals as numbers unless kExprIntegerForms is given).
#include "db/expr.h"

#include "adl/value.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/values.h"
#include "dbf/expr.h"
#include "lyrnew/handle.h"
#include "qel/error.h"

#include <algorithm>
#include <array>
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

/// The name that the expression language reads in a text that is a name alone (letters, digits and
/// '_', starting with a letter), upper-cased as the language looks it up; empty for any other text.
/// A name starting with '_' is a built-in column, read in display units: left to the language.
std::string PlainName(std::string_view text)
{
    const auto nameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    const bool letter =
        !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (!letter || !std::all_of(text.begin(), text.end(), nameChar))
        return {};
    std::string name(text);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

/// A text column's value as the language loads it: cut or padded with blanks to the width.
std::string WidthText(std::span<const std::uint8_t> bytes, bool present, std::size_t width)
{
    constexpr std::size_t kLoadedMax = 255; // what a field read hands the language
    std::string text(width, ' ');
    if (present) {
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        const std::size_t n = std::min({strnlen(chars, bytes.size()), kLoadedMax, width});
        std::memcpy(text.data(), chars, n);
    }
    return text;
}

} // namespace

DbRecordExpr::DbRecordExpr(std::string expression)
    : text_(std::move(expression)), plain_(!PlainName(text_).empty())
{
}

bool DbRecordExpr::Resolve(MapDatabase& db, LayerId layer)
{
    db_ = &db;
    layer_ = layer;
    stamp_ = db.fieldStamp;
    field_ = {};
    const FieldId field = layer.Valid() ? DbFindField(db, layer, PlainName(text_)) : FieldId{};
    const auto desc = field.Valid() ? RecFieldDescriptor(db, layer, field) : std::nullopt;
    if (!desc || (desc->flags & kColOriginMask) != 0 ||
        (desc->valueClass != kClassNumber && desc->valueClass != kClassText))
        return false;
    field_ = field;
    kind_ = desc->valueClass;
    width_ = desc->width;
    return true;
}

ExprType DbRecordExpr::Eval(MapDatabase& db, FeatureHandle record, int flags, std::string& value,
                            std::size_t size)
{
    // Flags that change what a name reads (check only, refused column kinds) take the long way.
    constexpr int kDirectFlags = kExprQuiet | kExprIntegerForms;
    if (!plain_ || (flags & ~kDirectFlags) != 0 || db.busy != 0)
        return DbEvalRecord(db, record, text_, flags, value, size);
    const LayerId layer = LyrHandleLayer(db, record);
    if (&db != db_ || layer != layer_ || stamp_ != db.fieldStamp)
        Resolve(db, layer);
    std::array<std::uint8_t, kValueBufferSize> bytes{};
    // A failed read is left to the language, which records and reports it.
    if (!field_.Valid() || DbGetValue(db, record, field_, bytes, 0) == -1)
        return DbEvalRecord(db, record, text_, flags, value, size);
    const DbStatus status = DbGetStatus(db);
    std::string out;
    ExprType type = ExprType::Character;
    if (kind_ == kClassNumber) {
        double number = kMissingNumber;
        if (status == DbStatus::Present)
            std::memcpy(&number, bytes.data(), sizeof number);
        out = Raw(number);
        type = ExprType::Number;
    } else {
        out = WidthText(bytes, status == DbStatus::Present || status == DbStatus::PartlyBlank, width_);
    }
    out.resize(std::min({out.size(), kExprValueMax, size}));
    value = std::move(out);
    return type;
}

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
