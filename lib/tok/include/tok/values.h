// The values of token-file blocks: brace lists of numbers and strings, the number forms, and the
// block handlers for blocks whose data is a plain array.
//
// A block value is written " { ", the values separated by ", ", and " }\n"; a value that would
// carry the line past column 75 starts a new line indented by four blanks instead. Numbers never
// depend on the process locale, and a double reads back as exactly the double written. A reader
// takes a list shorter than it wants (the values it does not reach keep their contents) and
// ignores the surplus of a longer one.
#pragma once

#include "tok/handler.h"
#include "tok/stream.h"

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The column past which a value list wraps.
inline constexpr int kTokWrapColumn = 75;

/// A signed decimal: leading blanks, an optional sign, the digits up to the first other
/// character; 0 without digits; clamped to the 32-bit range.
std::int32_t TokParseDecimal(std::string_view text);

/// An integer token: an apostrophe and a character gives the character's code, "b" a binary
/// number (each "1" a one bit, any other character a zero bit), "x" a hexadecimal number, anything
/// else a signed decimal.
std::int32_t TokParseInt(std::string_view text);

/// A double token: leading blanks, an optional sign and the longest number that follows; 0 for a
/// token that is no number.
double TokParseDouble(std::string_view text);

/// The written form of a double: 15 significant digits like "%.15g" when they give the double
/// back exactly, else the 17 that always do.
std::string TokFormatDouble(double value);

/// Reads the next token; true when it equals the text, ignoring the case of ASCII letters.
bool TokReadIs(TokStream& in, std::string_view text);
/// True when the next token is an unquoted "{" / "}" (a quoted brace is text).
bool TokReadOpen(TokStream& in);
bool TokReadClose(TokStream& in);
/// Reads up to and including the next unquoted "}". At the end of the input it records error
/// 16885 and fails.
bool TokSkipToClose(TokStream& in);
/// Reads one token as TokParseInt; 0 at the end of the input.
std::int32_t TokReadInt(TokStream& in);

/// The value types of lists: bytes, 16-bit and 32-bit integers, doubles.
template <typename T>
concept TokNumber = std::same_as<T, std::uint8_t> || std::same_as<T, std::int16_t> ||
    std::same_as<T, std::int32_t> || std::same_as<T, double>;

/// Reads up to values.size() values into values, one token each; an unquoted "}" ends the list
/// early and is consumed. Returns 1 + the number stored, or 0 when the input ended.
template <TokNumber T> int TokReadValues(TokStream& in, std::span<T> values);

/// Reads a brace list into values: "{" (else 0), the values, and, when all were read, the rest of
/// the list up to its "}" (its end missing gives 0). Non-zero on success.
template <TokNumber T> int TokReadArray(TokStream& in, std::span<T> values);

/// Writes the values, each after its separator; true when all were written.
template <TokNumber T> bool TokWriteValues(TokStream& out, std::span<const T> values, bool& first);

/// Writes " { ", the values and " }\n"; true when the close was written.
template <TokNumber T> bool TokWriteArray(TokStream& out, std::span<const T> values);

/// Writes the text; on a write error records error 16596 and returns false.
bool TokWriteText(TokStream& out, std::string_view text);
bool TokWriteOpen(TokStream& out);
bool TokWriteClose(TokStream& out);

/// Writes what comes before a value of the given length: nothing before the first value of a
/// list (which clears first), else ", " or, when the line would pass the wrap column, a line end
/// and four blanks.
bool TokWriteSep(TokStream& out, bool& first, std::size_t length);

/// Reads a brace list of at most count strings into list (replacing what it held); on a missing
/// "{" or the end of the input the list is left empty and the read fails.
bool TokReadStrings(TokStream& in, std::vector<std::string>& list, std::size_t count);

/// Writes " { ", at most count strings of the list in their written form, " }\n".
bool TokWriteStrings(TokStream& out, const std::vector<std::string>& list, std::size_t count);

/// The data of TOKBLK_RSTR / TOKBLK_WSTR: one list of strings per instance.
using TokStringLists = std::vector<std::vector<std::string>>;

// Block handlers for blocks whose data is a plain array. Parameter A is the number of values of
// one instance (for TOKBLK_RSTRN / TOKBLK_WSTRN the size of one instance's text buffer, for
// TOKBLK_RSTR / TOKBLK_WSTR the most strings of one instance); instance i starts at element A × i.
// Parameter B and the argument are not used.

/// Lists of strings; the data is a TokStringLists.
TokResult TOKBLK_RSTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WSTR(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// One text in a NUL-terminated buffer of A bytes; a longer text is cut to A - 1 bytes.
TokResult TOKBLK_RSTRN(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WSTRN(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// 16-bit integers.
TokResult TOKBLK_RINT(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WINT(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// 32-bit integers.
TokResult TOKBLK_RLONG_(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WLONG_(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// Doubles.
TokResult TOKBLK_RDOUBLE(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WDOUBLE(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// Bytes.
TokResult TOKBLK_RCHAR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WCHAR(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
