// Range descriptions and value-list texts: the stored and generated texts of legend rows, the
// values of proportional and dot-density legend entries, a range or value formatted through a
// picture pattern, and value lists converted between their stored form and the form a user types.
//
// Rows of a ranged theme: 0-31 the ranges, kThmOthersRow, kThmNoDataRow; of the other kinds the
// entries 0-9. A pattern is read as five parts: leading literal, first picture (a run of the
// characters "#$*.,9"), middle literal, second picture, and the rest. The stored value list holds
// "v||" for a single value and "lo|hi|" for an interval; typed, items are separated by blanks or
// commas, an interval is low, the separator word, high, and a value with blanks or commas is
// written in double quotes. A value that holds "|" has no stored form and is refused.
#pragma once

#include "display/themes.h"

#include <cstdint>
#include <string>
#include <string_view>

/// The characters of a picture.
inline constexpr std::string_view kThmPictureChars = "#$*.,9";
/// Bytes of a stored value list, its terminator included.
inline constexpr std::size_t kThmValueListSize = kThmTextMax + 1;

/// The stored text of a row (of the defaults record when the layer has no record); empty for rows
/// that have none. 0.
int ThmGetRowText(LayerId layer, int slot, int row, std::string& out);
/// The generated description of a row: the bounds (or value list) of a range through the range
/// pattern, or an entry's value through the proportional or dot-density pattern. Rows out of range
/// leave `out` unchanged. 0, -1 without a record, or the error of the range computation.
int ThmDescribeRow(LayerId layer, int slot, int row, std::string& out);
/// The value of a proportional or dot-density legend entry: the stored value (computed 0) or one
/// spread evenly between the reference values (computed 1); dot density gives the value per dot,
/// negated for entries after the first. 0, -1 (no record or a ranged kind), or the statistics'
/// error.
int ThmGetEntryValue(LayerId layer, int slot, int entry, double& value, std::uint8_t& computed);
/// A range [low, high] (high kThmNoValue: a value alone) through the pattern; a blank pattern
/// gives the plain number formats. At most size - 1 characters.
std::string ThmFormatRange(double low, double high, std::string_view pattern, std::size_t size = 256);
/// The leading run of characters that are (picture true) or are not pictures, and the rest.
std::string_view ThmSplitPattern(std::string_view text, std::string& part, bool picture);
/// Parses a typed value list into its stored form of at most size - 1 characters: 1, or 0 on a
/// syntax error, a value that is not a number (numeric), a value holding "|", or no room.
int ThmParseValueList(std::string_view text, std::string& list, bool numeric,
                      std::size_t size = kThmValueListSize);
/// Writes a stored value list in its typed form: 1, or 0 when it does not fit in size - 1.
int ThmFormatValueList(std::string_view list, std::string& text, std::size_t size = 256);

/// One token of a typed list.
struct ThmToken
{
    std::string text;
    std::size_t consumed = 0; // characters read, separators before it included
    bool quoted = false;
};
/// Reads the next token: blanks and commas are skipped; a token in double quotes runs to the next
/// double quote, any other to the next blank or comma. At most size - 1 characters are kept.
ThmToken ThmNextToken(std::string_view text, std::size_t size = kThmValueListSize);
