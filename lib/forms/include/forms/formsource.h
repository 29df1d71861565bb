// The text source of forms and its compilation into the form file: what the build uses to make
// MERO.MNU from resources/forms/, and what tests use to make form files of their own.
//
// A source holds forms, each opened by a line "form NAME RECORD-SIZE" and closed by "end". Between
// them one item a line:
//
//   item NAME TYPE STORAGE OFFSET LENGTH [min=X] [max=Y] [choices=N] [header=W,W,W,W,W] [entry=E]
//
// NAME is the key in a block ("-" for an item that is not stored); TYPE a number or one of the
// words number, text, named, fill, coded, line, symbol, list, bytelist; STORAGE a number or one of
// byte, text, double, float, int16, int32, uint16. min and max give a number's limits (both or
// neither). A list item takes header (the five 16-bit words of its list header; the second is the
// items per entry) and entry, its items separated by "|", each item's fields as TYPE:WIDTH
// separated by "," or "-" for an item without fields. '#' starts a comment. Every fault is reported
// with its file and line, and nothing is compiled then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FormFieldDef
{
    std::uint8_t type = 0;
    std::uint8_t width = 0;
};

struct FormItemDef
{
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t storage = 0;
    std::uint16_t offset = 0;
    std::uint8_t length = 0;
    std::optional<float> minimum;
    std::optional<float> maximum;
    std::uint8_t choices = 0;
    std::vector<std::uint16_t> listHeader;            // list items: the five header words
    std::vector<std::vector<FormFieldDef>> listItems; // list items: the fields of each item
};

struct FormDef
{
    std::string name;
    std::uint16_t recordSize = 0;
    std::vector<FormItemDef> items;
};

/// Parses a source; on failure error says "where: what" and the result is empty.
std::vector<FormDef> FormParseSource(std::string_view text, std::string_view where, std::string& error);

/// The bytes of one form; nullopt with error set when it does not fit the layout (a form over
/// 65535 bytes, a value outside the record).
std::optional<std::string> FormEncode(const FormDef& form, std::string& error);

/// The bytes of a whole form file holding the forms, the directory sorted by name; nullopt with
/// error set for two forms whose directory names are equal or for a form that does not encode.
std::optional<std::string> FormEncodeFile(const std::vector<FormDef>& forms, std::string& error);

/// The name a form has in the directory: upper case, cut to kFormNameMax characters.
std::string FormDirectoryName(std::string_view name);
