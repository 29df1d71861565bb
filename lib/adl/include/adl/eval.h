// Evaluation of expressions of the xBase-style expression language.
//
// An expression's text is scanned once into a compact program that replays the operator-precedence
// scan: the same operators reduce in the same order, raising the same errors at the same points,
// so a text evaluates exactly as if it were read afresh, but a text evaluated for record after
// record is scanned only once. Compiled texts are kept in a bounded cache.
//
// The language's limits are those of its two stacks: 15 operator entries and 29 values, shared by
// nested evaluations (EVAL, TYPE and a table-engine evaluation inside another).
#pragma once

#include "adl/context.h"
#include "adl/error.h"
#include "adl/value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kAdlOperatorStackSize = 15;
inline constexpr int kAdlValueStackSize = 29;

/// The number of built-in functions.
inline constexpr int kAdlFunctionCount = 93;

/// How many compiled texts the cache keeps.
inline constexpr std::size_t kAdlCacheSize = 64;

/// Evaluates the text in map mode (no work area) or engine mode. error becomes 0, or the code of
/// the error raised (then the result is meaningless; message, when given, receives the error's
/// message). With end given, scanning stops quietly at the first token that cannot continue the
/// expression and end receives its offset; without it the whole text must be one expression. The
/// text ends at its first NUL. The result stays valid until the next evaluation; a text without
/// an operand gives a value of kind None.
const AdlValue* AdlEvaluate(std::string_view text, std::size_t* end, AdlWorkArea* workArea, AdlCode& error,
                            std::string* message = nullptr);

/// True while an evaluation runs: a caller reached from inside one (a field read that formats a
/// value through the language) must leave the string pool and the current record as they are.
bool AdlEvaluating();

struct Program;

/// One text evaluated again and again, as a scan over the records of a table does: the text is
/// compiled at its first evaluation and kept, with no cache lookup and no trap frame per
/// evaluation. Evaluate gives what AdlEvaluate gives for the text (whole, up to its first NUL),
/// with the same errors in the same order, but raises them to the caller's trap frames; the
/// result stays valid until the next evaluation. Inside another evaluation it takes the general
/// path.
class AdlCompiledExpression
{
public:
    explicit AdlCompiledExpression(std::string_view text);
    ~AdlCompiledExpression();
    AdlCompiledExpression(const AdlCompiledExpression&) = delete;
    AdlCompiledExpression& operator=(const AdlCompiledExpression&) = delete;

    const AdlValue& Evaluate(AdlWorkArea* workArea);

private:
    std::string text_;
    std::unique_ptr<Program> program_;
};

/// Compares two values of one kind: bit 1 less, 2 equal, 4 greater; -1 in map mode when a side is
/// missing. Texts ignore trailing blanks; an empty date equals only an empty date.
int AdlCompareValues(const AdlValue& left, const AdlValue& right);

/// The index of the built-in function with the name (in capitals), or of the function whose name
/// the name begins when it has at least 4 characters. Raises 0x400C for any other name.
int AdlFindFunction(std::string_view name);

/// The value, when its kind is in the mask; raises 0x4002 otherwise.
const AdlValue& AdlCheckType(const AdlValue& value, KindMask mask);

/// Reads a number: skips white space, takes the longest run of "+-.0123456789Ee" and converts as
/// much of it as forms a number (0 when nothing does), whatever the process locale. end receives
/// the offset where the conversion stopped.
double AdlScanNumber(std::string_view text, std::size_t& end);

/// Reads a name (letters, digits and "_") at the cursor, in capitals, and moves the cursor behind
/// it; nothing when no name starts there.
std::optional<std::string> AdlScanName(std::string_view text, std::size_t& cursor);

/// Forgets every compiled text (tests, and shutdown).
void AdlCacheClear();
