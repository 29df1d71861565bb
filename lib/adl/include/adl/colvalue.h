// Column values of the current record and the text forms of the column types.
//
// Every .DBF column is text of a fixed width: numbers right-justified with a fixed number of
// decimals (always '.', never the locale's separator), dates as YYYYMMDD, logicals as one letter,
// memos as the block number of the memo file. The engine's own special numbers: a blank numeric
// column reads as kEngBlankNumber and writes back as blanks; a column starting with '*' reads as
// kEngStarNumber, and any number beyond ±kEngNumberLimit writes as all '*'.
//
// A column loads into the expression language's value (adl/value.h): a number, a date (its day
// number, 0 for an empty date), a logical (0 or 1 when read; any non-zero byte writes 'T'), a text
// (exactly the column's width when read) or a memo (the first block in the memo file, 0 for none).
#pragma once

#include "adl/value.h"

#include <cstdint>
#include <string>
#include <string_view>

struct WorkArea;

inline constexpr double kEngBlankNumber = -1.0e37;
inline constexpr double kEngStarNumber = -1.0e36;
inline constexpr double kEngNumberLimit = 1.0e35;
inline constexpr double kEngBlankBandLow = -1.5e37; // numbers from here to kEngBlankBandHigh write blanks
inline constexpr double kEngBlankBandHigh = -5.0e36;

/// The column of the current record. A non-zero expected type letter must equal the column's
/// stored letter (else kAdlErrWrongType). Raises kAdlErrNoField for a bad index and kAdlErrBadTypeLetter
/// for a letter that is not C, D, F, L, M or N. A text's characters stay valid until the next call
/// for that work area.
AdlValue WaGetField(WorkArea& area, int column, char expectedType = 0);

/// Stores a value into the column of the current record; its kind must suit the column's type
/// (kAdlErrWrongType otherwise). Raises kAdlErrShortRead at end of file and kAdlErrNumberTooWide (after
/// filling the column with '*') when a number does not fit even in exponent form.
void WaPutField(WorkArea& area, int column, const AdlValue& value);

// Text forms. Each reads or writes exactly the given width.
double FldTextToNumber(std::string_view text);
void FldNumberToText(char* destination, double value, int width, int decimals); // may raise
std::int32_t FldTextToDate(std::string_view text);
void FldDateToText(char* destination, std::int32_t day); // 8 characters
std::uint8_t FldTextToLogical(char letter);
char FldLogicalToChar(std::uint8_t value);
void FldStringToText(char* destination, std::string_view text, int width);
std::uint32_t FldTextToMemo(std::string_view text);
void FldMemoToText(char* destination, std::uint32_t block); // 10 characters
bool FldAllBlank(std::string_view text);

/// The numeral shortened (trailing zeros of the fraction, leading zeros and blanks, the exponent's
/// padding); the given text when shortening would not make it shorter.
std::string FldCompactNumber(std::string_view numeral);
