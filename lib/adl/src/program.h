// The compiled form of an expression: the operand loads and reductions that the one-pass
// operator-precedence scan of its text performs, in the same order, with the value-stack slot of
// every operand fixed. A scan that fails ends the program with a Raise at the point where the
// scan fails, so that the errors of reductions made before it still come first.
#pragma once

#include "adl/value.h"
#include "internal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class Op : std::uint8_t
{
    Load,     // values[a] = constants[arg]
    Resolve,  // replaces a name in values[a] by its field
    Negate,   // values[a] = -values[a]
    Not,      // values[a] = .NOT. values[a]
    Compare,  // values[a] = values[a] <op> values[a + 1]; arg: the mask of outcomes that hold
    Contains, // the binary operators: values[a] = values[a] <op> values[a + 1]
    Multiply,
    Divide,
    Power,
    Add,
    Subtract,
    And,
    Or,
    Call,      // arg: the function; its b arguments start at values[a], the result goes there
    Subscript, // values[a] subscripted by values[a + 1]; b = 1 when values[a] is a name
    Alias,     // the alias operator, refused
    Raise,     // raises the code arg
    Done,      // the result is values[a] when b = 1, else there is none
};

struct Instr
{
    Op op = Op::Done;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t top = 0; // values in use when the instruction starts
    std::uint8_t ops = 0; // operator entries in use when it starts
    std::uint16_t arg = 0;
};

struct Program
{
    std::vector<Instr> code;
    std::vector<AdlValue> constants;
    std::string chars;                   // the characters of literals and names, each ended by a NUL
    std::vector<std::size_t> offsets;    // where each constant's characters start in chars
    std::vector<FieldCacheEntry> fields; // one per name constant
    std::size_t end = 0;                 // the text position where the scan stopped
};

/// Compiles a text whose values start at slot valueBase with opBase operator entries in use.
/// With partial set, the scan stops quietly at the first token that cannot continue it.
std::unique_ptr<Program> Compile(std::string_view text, bool partial, int opBase, int valueBase);

/// The function table (functions.cpp).
struct FunctionSignature
{
    std::uint8_t required;
    std::uint8_t optional;
};
FunctionSignature FunctionArity(int function);

/// The index of the function a name stands for (the four-letter abbreviation rule included), -1
/// when there is none.
int LookupFunction(std::string_view name);

/// Runs function f on the count arguments starting at args, leaving its result in args[0]. The
/// arguments are resolved and checked already. Raises the function's errors.
struct CallSite
{
    int opDepth;   // operator entries in use at the call, for a nested evaluation
    int valueSlot; // the first argument's slot
};
void AdlBuiltin(int f, AdlValue* args, int count, const CallSite& site);

/// The kinds function f allows for argument i.
KindMask FunctionArgumentKinds(int f, int i);

/// Evaluates a nested text (EVAL, TYPE) above the caller's operator entries and values; the
/// result is a copy that does not depend on the nested program.
AdlValue EvaluateNested(std::string_view text, const CallSite& site);
