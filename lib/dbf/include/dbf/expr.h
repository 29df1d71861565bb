// The expression bridge: evaluating an expression of the expression language for the current
// record and getting a plain value back, without the language's value records, trap frames or
// error codes. The last failed evaluation's code and message stay for a later message.
#pragma once

#include "adl/context.h"
#include "adl/value.h"
#include "dbf/field.h"
#include "dbf/table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The result of a failed evaluation.
inline constexpr int kDbfEvalFailed = -7;

/// The mode bit that asks for dates and logicals as integers.
inline constexpr std::uint16_t kDbfEvalKeepKinds = 0x04;

/// Evaluates the expression for the record (map mode) with the display unit conversion on, and
/// stores the result in out: the result's kind, or kDbfEvalFailed. A blank expression gives an
/// empty text (16). Without kDbfEvalKeepKinds in the mode, a date or a logical comes back as a
/// number (1.0e36 when missing) and a memo as an empty text; with it, a date is a day number (4),
/// a logical 0, 1 or 255 (8) and a memo an empty text of kind 32. A failure keeps its code and
/// message for DbfLastExprError. The record stays current and the string pool is emptied, except
/// inside another evaluation (a value formatted through the language while a field is read),
/// whose record and texts it leaves as they were.
int DbfEvalExpr(FeatureHandle record, std::string_view expression, std::uint16_t mode, DbfValue& out);

/// The same; a failure is also recorded as the pending error.
int DbfEvalExprReport(FeatureHandle record, std::string_view expression, std::uint16_t mode, DbfValue& out);

/// Formats a number with an xBase picture through the language's TRANSFORM, evaluated by
/// DbfEvalExpr, as the display units do for pictures holding '#'. Nothing when the picture holds
/// both quote characters (it cannot be written as a literal) or when the evaluation fails. It may
/// run inside another evaluation (a field read as text).
std::optional<std::string> DbfFormatPicture(double value, std::string_view picture);

/// The last evaluation error's code; text receives its standard text, message the message that
/// came with it (each when given).
std::uint16_t DbfLastExprError(std::string* text, std::string* message);

/// Evaluates in map mode (no work area) or over a work area, raising an evaluation error into the
/// innermost trap frame. The result stays valid until the next evaluation.
const AdlValue* DbfEvalRaising(std::string_view expression, std::size_t* end, AdlWorkArea* workArea);

/// The open table's work area as the expression language reads it (engine mode); null for an
/// unknown table.
AdlWorkArea* DbfTableWorkArea(TableHandle table);
