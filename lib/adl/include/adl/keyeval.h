// How the table engine gets the key of a record for an index order.
//
// A key expression is compiled once when its order is opened or built, then evaluated for each
// record. A key that is exactly a column name of the table is read straight from the record; any
// other expression goes to the compiler that the expression language installs. Without one,
// such an expression is refused with kAdlErrInternal.
#pragma once

#include "adl/colvalue.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct WorkArea;

/// A key value: a number, a date (its day number as a double) or a text. Other kinds are refused
/// by the engine with kAdlErrType.
struct KeyValue
{
    ValueKind kind = ValueKind::Text;
    double number = 0;
    std::string text;
};

class KeyExpression
{
public:
    virtual ~KeyExpression() = default;
    /// Stores the key of the work area's current record in out (whose text buffer may be
    /// reused); raises an AdlError on failure.
    virtual void Evaluate(WorkArea& area, KeyValue& out) = 0;
};

/// Compiles an expression text for evaluation over a work area's records; raises on an error.
using KeyCompiler = std::function<std::unique_ptr<KeyExpression>(WorkArea& area, std::string_view text)>;

/// Installs the compiler (an empty function removes it).
void EngSetKeyCompiler(KeyCompiler compiler);

/// The compiled form of a key expression for a work area: a column read for a bare column name,
/// else the installed compiler's result.
std::unique_ptr<KeyExpression> EngCompileKey(WorkArea& area, std::string_view text);
