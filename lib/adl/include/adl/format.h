// Value texts, dates and TRANSFORM pictures.
//
// Numbers are written with '.' as the decimal point whatever the process locale; STR and TRANSFORM
// turn the separators into the user's at the end. Dates are day numbers: the proleptic Gregorian
// ordinal plus 430 (31 December 1993 is 728358); 0 is the empty date, -1 the missing one.
#pragma once

#include "adl/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Function letters of a picture ("@!", "@R", ...).
enum AdlPictureFlags : std::uint16_t
{
    kPicUpper = 0x001,      // !
    kPicAlpha = 0x002,      // A (no effect)
    kPicInsert = 0x004,     // R: template literals are inserted, not laid over the value
    kPicMonthFirst = 0x008, // D
    kPicDayFirst = 0x010,   // E
    kPicParens = 0x020,     // (
    kPicLeftAlign = 0x040,  // B
    kPicCredit = 0x080,     // C
    kPicDebit = 0x100,      // X
    kPicZeroBlank = 0x200,  // Z
};

/// The widest value text.
inline constexpr int kAdlValueTextMax = 256;

/// The text of a value: numbers "%*.13g" (decimals below 0) or "%*.*f", other kinds padded with
/// blanks to the width; width -1 is no width. In map mode missing values are blanks. Raises 0x401C
/// when a text is to be padded beyond 256 characters.
std::string AdlValueText(const AdlValue& value, int width, int decimals);

/// "MM/DD/YYYY", or day first; 10 blanks for the empty date and, in map mode, the missing one.
std::string AdlDateText(std::int32_t day, bool dayFirst);

/// Reads "month/day/year" (each a decimal number; a year below 100 is 19xx). In map mode a text of
/// only slashes and blanks is the missing date. Raises 0x4013 for a text that is not a date.
std::int32_t AdlParseDate(std::string_view text);

/// Today's day number.
std::int32_t AdlToday();

/// TRANSFORM: the value formatted through a picture ("@" function letters, then a template). The
/// result lives in the pool.
std::string_view AdlTransform(const AdlValue& value, std::string_view picture);

/// The two halves of AdlTransform, with the letters already read; an empty template is none.
std::string_view AdlPicture(const AdlValue& value, std::uint16_t flags, std::string_view templ);
std::string_view AdlPictureNumber(const AdlValue& value, std::uint16_t flags, std::string_view templ);
