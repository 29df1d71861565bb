// The call marshaller of the record, property, query and file calls: one common body, KvoCall,
// that every one of their 44 exports hands its host arguments to, with a row of the call table
// that describes the arguments and the result.
//
// KvoCall converts what the host passed (addresses of numbers, texts, arrays described by a
// TavorArray, text buffers described by a TavorText) into plain values, checks every address,
// count and array shape first, runs the implementation (kvoimpl.h), copies its outputs back only
// when it succeeded, and turns every failure into the host error 21000 + the error's number with
// a text that starts with the call's prefix, such as "(GetInt) ".
#pragma once

#include "cmd/tavorscript.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// How the host passes one argument, and what the implementation receives.
enum class KvoArgKind : std::uint16_t
{
    Long = 1,         // const int32_t*: the integer
    NegatedLong = 2,  // const int32_t*: the integer negated
    Real = 3,         // const double*: the double
    Array = 5,        // TavorArray*: its elements
    CountedArray = 7, // const int32_t* count, TavorArray*: the first `count` elements
    Text = 8,         // const char*: the text (null is passed on; implementations check)
    TextArray = 9,    // const int32_t* count, TavorArray* of const char*: `count` texts
    OutLong = 11,     // int32_t*: written by the implementation
    SizedArray = 17,  // TavorArray*: all its elements
    OutText = 18,     // TavorText*: a text written back after success
    None = 12,        // consumes no argument
};

/// The element type of an array argument.
enum class KvoElement : std::uint8_t
{
    None,
    Long,
    Real,
};

/// What an export returns.
enum class KvoResultKind : std::uint16_t
{
    Status = 21, // 0, or -1 after a failure
    Long = 22,   // the implementation's 32-bit result (0 after a failure)
    Real = 24,   // the implementation's double (0.0 after a failure)
    Text = 25,   // the implementation's text into the TavorText that follows the arguments
};

/// One argument as the implementation sees it.
struct KvoValue
{
    std::int32_t number = 0;
    double real = 0;
    const char* text = nullptr;
    std::span<std::int32_t> longs;
    std::span<double> reals;
    std::vector<std::string> texts;
    std::int32_t* outLong = nullptr;
    std::string outText;
};

/// The converted arguments of one call and its result slots.
struct KvoArgs
{
    std::vector<KvoValue> values;
    std::int32_t resultLong = 0;
    double resultReal = 0;
    std::string resultText;

    KvoValue& operator[](std::size_t i) { return values[i]; }
};

/// An implementation: kKvoOk, or kKvoFailed with one pending error.
using KvoImplementation = std::int32_t (*)(KvoArgs&);

/// The most arguments of one export.
inline constexpr std::size_t kKvoMaxArgs = 6;

/// One argument of the table: its kind and, for arrays, its element type.
struct KvoArgDef
{
    KvoArgKind kind = KvoArgKind::None;
    KvoElement element = KvoElement::None;
};

/// One export of the call table.
struct KvoCallDef
{
    const char* name;
    const char* prefix;
    std::array<KvoArgDef, kKvoMaxArgs> args;
    KvoResultKind result;
    KvoImplementation implementation;
};

/// The table's row of an export, null for a name it does not hold.
const KvoCallDef* KvoFindCall(std::string_view name);

/// One host argument: the address the host passed.
using KvoHostArg = const void*;

/// The host's arguments of one call, in source order, and for result kind Text the TavorText that
/// follows them.
struct KvoHostCall
{
    std::array<KvoHostArg, kKvoMaxArgs + 2> args{};
    TavorText* resultText = nullptr;
};

/// Runs one export: its table row and what the host passed. The 32-bit result (the status, or the
/// result slot); a double result goes to *real when given.
std::int32_t KvoCall(const KvoCallDef& call, const KvoHostCall& host, double* real = nullptr);

/// Raises the host error of the pending error for the call's prefix (21000 + its number): the
/// prefix, the error's text and, when it has one, a line break and its detail, cut to 255
/// characters. Outside every other script call the error is also shown and logged. The pending
/// error is discarded.
void KvoReportError(const char* prefix, bool outermost);

/// The number of elements of a host array: the product of its dimensions' lengths; nothing when
/// its descriptor is not sound (a null array, no data, 0 or more than TAVOR_MAX_DIMENSIONS
/// dimensions, a dimension of no element, more than TAVOR_MAX_ELEMENTS elements).
std::optional<std::int32_t> KvoArrayCount(const TavorArray* array);
