// Expressions evaluated for one record of the map database and checked against a layer.
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;

/// The result type of an evaluated expression.
enum class ExprType : std::int16_t
{
    Error = -1,
    None = 0,
    Number = 1,
    Date = 4,
    Logical = 8,
    Character = 16,
    Memo = 32,
};

/// Flags passed on to the expression language.
inline constexpr int kExprQuiet = 0x20;         // report no error to the user
inline constexpr int kExprIntegerForms = 4;     // keep dates and logicals in their integer forms
inline constexpr int kExprReportErrors = 0x100; // DbIsExprValid: report a failed check
inline constexpr int kExprCheckOnly = 0x200;    // check against the layer, read no field

/// Bytes of an evaluated value that reach the caller.
inline constexpr std::size_t kExprValueMax = 254;

/// The ValueType of an expression type: 5, 7, 1, 10, 11, or -1.
int DbEvalTypeToValueType(ExprType type);

/// Evaluates the expression for the record into `value` (at most kExprValueMax bytes and never
/// more than size). Error leaves `value` untouched.
ExprType DbEvalRecord(MapDatabase& db, FeatureHandle record, std::string_view expression, int flags,
                      std::string& value, std::size_t size);
/// An expression evaluated for record after record, as a theme evaluates its field for every
/// feature it draws. A plain name of a number or text column (not a built-in one) is looked up once
/// and read straight from the column; anything else goes through DbEvalRecord. Either way the
/// result is DbEvalRecord's, byte for byte: a number as 8 bytes (a blank one as the missing
/// value), a text padded or cut to its column's width. The look-up is made again when the record's
/// layer or the database's field list changes.
class DbRecordExpr
{
public:
    explicit DbRecordExpr(std::string expression = {});

    const std::string& Text() const { return text_; }
    /// DbEvalRecord(db, record, Text(), flags, value, size).
    ExprType Eval(MapDatabase& db, FeatureHandle record, int flags, std::string& value, std::size_t size);

private:
    /// Looks the plain name up on the layer: false when it is no column that can be read directly.
    bool Resolve(MapDatabase& db, LayerId layer);

    std::string text_;
    bool plain_ = false;              // the text is a name alone
    const MapDatabase* db_ = nullptr; // of the last look-up, with its layer and stamp
    LayerId layer_;
    std::uint32_t stamp_ = 0;
    FieldId field_; // none: evaluated
    std::uint8_t kind_ = 0;
    std::uint8_t width_ = 0;
};

/// The type the expression gives on the layer, Error when it is not valid there.
ExprType DbEvalLayerType(MapDatabase& db, LayerId layer, std::string_view expression, int flags);
bool DbIsExprValid(MapDatabase& db, LayerId layer, std::string_view expression, int flags);
