// The pending error: how every part of the program reports a failure.
//
// Failing code records one pending error (an ErrorCode with one argument) and returns its ordinary
// failure result; a caller higher up decides when the user sees it and calls ErrFlush, which logs
// it to TAVORERR.LOG and shows it in a box. Invariants: the first error recorded wins until it is
// shown, except that a pending error of class 2 gives way to a newer one; a code whose number is 0
// counts as no error; ErrFlush never re-enters itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

/// A 16-bit error: bits 12-15 the class (which selects the heading), bits 0-11 the number (which
/// selects the text).
struct ErrorCode
{
    std::uint16_t value = 0;

    constexpr std::uint16_t Class() const { return value & 0xF000; }
    constexpr std::uint16_t Number() const { return value & 0x0FFF; }
    constexpr bool IsError() const { return Number() != 0; }
    constexpr bool operator==(const ErrorCode&) const = default;
};

/// How the argument of an error is formatted into its text; each kind has a format message.
enum class ErrArgKind : std::int16_t
{
    None = -1,
    Long = 0,
    FileName = 1,
    Short = 2,
    Text = 3,
    Short4 = 4,
    ShortWithMinusOne = 5,
    Nothing = 6,
    Short7 = 7,
    Text8 = 8,
    Long9 = 9,
    Long10 = 10,
    Long11 = 11,
    Double = 12,
};

/// The argument of an error: nothing, an integer, a double or a text.
using ErrArg = std::variant<std::monostate, std::int32_t, double, std::string>;

/// Who recorded the pending error.
enum class ErrSource : std::int16_t
{
    Code = 0,         // ErrSet
    RuntimeErrno = 1, // ErrSetErrno
    TableEngine = 2,  // ErrSetTable
};

/// The answer of the error box: Enter (OK) or Escape (Cancel).
enum class ErrBoxAnswer : int
{
    None = 0,
    Ok = 13,
    Cancel = 27,
};

/// Records the pending error and returns the pending code: the new one, or the older one that
/// stayed. Code 0 with no argument clears the pending error.
ErrorCode ErrSet(ErrorCode code, const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// Records the error of the last failed library call, from errno.
ErrorCode ErrSetErrno(const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// Records an error from a table-engine code (a code below 4096 is a run-time errno).
ErrorCode ErrSetTable(std::uint16_t engineCode, const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// Sets the context number and text (at most 79 characters) of the pending error.
void ErrSetContext(std::int32_t number, std::string_view text);

/// The number (code & 0x0FFF), class (code & 0xF000) and whole code of the pending error.
std::uint16_t ErrCode();
std::uint16_t ErrClass();
ErrorCode ErrCodeFull();

/// Shows the pending error now. Returns None when nothing is pending or a flush is running.
ErrBoxAnswer ErrFlush();

/// Records a ready-made text (code 8193) and shows it; ErrShowText2 adds a detail line.
ErrBoxAnswer ErrShowText(std::string_view text);
ErrBoxAnswer ErrShowText2(std::string_view text, std::string_view detail);

/// Reports a failed consistency check. Level 2 warns and returns; levels 0 and 1 end the program.
/// Use the ERR_INTERNAL macro, which passes the caller's module and line.
int ErrInternal(int level, std::string_view expression, std::string_view sourceFile, int line);

#define ERR_INTERNAL(level, expression) ErrInternal((level), (expression), __FILE__, __LINE__)
