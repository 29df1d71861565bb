// The form source parser and the form file encoder. Plain C++ without the program's services, so
// that the build-time compiler can take this file alone.
#include "forms/formsource.h"

#include "forms/formlayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <span>
#include <sstream>

namespace {

// Pairs a word of the form source with the byte the form file holds for it. ParseCode searches the
// two tables below and also takes a plain number, so a code without a word here can still be
// given.
struct Word
{
    const char* word;
    std::uint8_t code;
};

constexpr std::array kTypeWords{
    Word{"number", FormType::kNumber}, Word{"text", FormType::kText},   Word{"named", FormType::kNamed},
    Word{"fill", FormType::kFill},     Word{"coded", FormType::kCoded}, Word{"line", FormType::kLine},
    Word{"symbol", FormType::kSymbol}, Word{"list", FormType::kVmList}, Word{"bytelist", FormType::kByteList},
};

constexpr std::array kStorageWords{
    Word{"byte", static_cast<std::uint8_t>(FormStorage::Byte)},
    Word{"text", static_cast<std::uint8_t>(FormStorage::Text)},
    Word{"double", static_cast<std::uint8_t>(FormStorage::Double)},
    Word{"float", static_cast<std::uint8_t>(FormStorage::Float)},
    Word{"int16", static_cast<std::uint8_t>(FormStorage::Int16)},
    Word{"int32", static_cast<std::uint8_t>(FormStorage::Int32)},
    Word{"uint16", static_cast<std::uint8_t>(FormStorage::UInt16)},
};

constexpr std::size_t kListHeaderWords = kVmListHeaderSize / 2;
// A list item keeps a four-byte value in the record; FormEncode uses this size in place of the
// LENGTH on the source line.
constexpr std::size_t kListValueSize = 4;

// Thrown by the parsing helpers with a bare message. FormParseSource catches it and puts the
// source name and line number in front.
class SourceError
{
public:
    std::string text;
};

// The whole text must be the number: from_chars stops at the first character it cannot use, so the
// end is compared too. "12" gives 12, while "12x", " 12" and an empty text give nullopt, as does a
// value too large for T.
template <typename T> std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Words are compared first, with case, then a number is tried: "fill" gives its table code, "36"
// gives 36, "Fill" and "256" give nullopt. The range test precedes the cast, which would turn 256
// into 0.
std::optional<std::uint8_t> ParseCode(std::string_view text, std::span<const Word> words)
{
    for (const Word& w : words)
        if (text == w.word)
            return w.code;
    const auto number = ParseNumber<unsigned>(text);
    if (!number || *number > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

// Splits at whitespace, so runs of blanks give no empty words and a carriage return at the line
// end vanishes. An option therefore cannot contain a blank.
std::vector<std::string> SplitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Unlike SplitWords, this keeps empty parts: "a,,b" gives three, and an empty text gives one empty
// part. The views point into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the final part.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

/// Reads an unsigned number no larger than limit; throws with what it is when it is not one.
unsigned Unsigned(std::string_view text, unsigned limit, const char* what)
{
    const auto value = ParseNumber<unsigned>(text);
    if (!value || *value > limit)
        throw SourceError{std::string(what) + " '" + std::string(text) + "' is not a number from 0 to " +
                          std::to_string(limit)};
    return *value;
}

// '|' separates list items and ',' their fields; "-" is an item without fields. "1:2,3:4|-" gives
// two items, the first with fields {1, 2} and {3, 4}, the second empty. An empty value is refused,
// because its one empty field has no colon.
std::vector<std::vector<FormFieldDef>> ParseEntry(std::string_view text)
{
    std::vector<std::vector<FormFieldDef>> items;
    for (std::string_view item : Split(text, '|')) {
        std::vector<FormFieldDef> fields;
        if (item != "-")
            for (std::string_view field : Split(item, ',')) {
                const std::size_t colon = field.find(':');
                if (colon == std::string_view::npos)
                    throw SourceError{"a list field '" + std::string(field) + "' is not TYPE:WIDTH"};
                const auto type =
                    static_cast<std::uint8_t>(Unsigned(field.substr(0, colon), 252, "field type"));
                const auto width =
                    static_cast<std::uint8_t>(Unsigned(field.substr(colon + 1), 255, "field width"));
                fields.push_back({type, width});
            }
        items.push_back(std::move(fields));
    }
    return items;
}

// Cuts at the first '=', so a later one belongs to the value. A key given twice keeps its last
// value.
void ParseOption(FormItemDef& item, std::string_view option)
{
    const std::size_t eq = option.find('=');
    if (eq == std::string_view::npos)
        throw SourceError{"'" + std::string(option) + "' is not KEY=VALUE"};
    const std::string_view key = option.substr(0, eq), value = option.substr(eq + 1);
    if (key == "min" || key == "max") {
        const auto number = ParseNumber<float>(value);
        if (!number)
            throw SourceError{"the limit '" + std::string(value) + "' is not a number"};
        (key == "min" ? item.minimum : item.maximum) = *number;
    } else if (key == "choices") {
        item.choices = static_cast<std::uint8_t>(Unsigned(value, 255, "choices"));
    } else if (key == "header") {
        item.listHeader.clear();
        for (std::string_view w : Split(value, ','))
            item.listHeader.push_back(static_cast<std::uint16_t>(Unsigned(w, 65535, "header word")));
        if (item.listHeader.size() != kListHeaderWords)
            throw SourceError{"a list header has five words"};
    } else if (key == "entry") {
        item.listItems = ParseEntry(value);
    } else {
        throw SourceError{"unknown option '" + std::string(key) + "'"};
    }
}

// words[0] is the keyword itself, so options start at index 6. FormEncode and AppendExtra rely on
// the checks made here and do not repeat them; an item built in another way must meet the same
// rules.
FormItemDef ParseItem(const std::vector<std::string>& words)
{
    if (words.size() < 6)
        throw SourceError{"an item line is: item NAME TYPE STORAGE OFFSET LENGTH [options]"};
    FormItemDef item;
    // "-" makes an unnamed item, for which FormEncode writes no name and does not compare the
    // value's place with the record size.
    item.name = words[1] == "-" ? std::string() : words[1];
    if (item.name.size() > kFormItemNameMax)
        throw SourceError{"the item name '" + item.name + "' is longer than 11 characters"};
    const auto type = ParseCode(words[2], kTypeWords);
    const auto storage = ParseCode(words[3], kStorageWords);
    if (!type)
        throw SourceError{"unknown item type '" + words[2] + "'"};
    if (!storage)
        throw SourceError{"unknown storage '" + words[3] + "'"};
    item.type = *type;
    item.storage = *storage;
    item.offset = static_cast<std::uint16_t>(Unsigned(words[4], 65535, "offset"));
    item.length = static_cast<std::uint8_t>(Unsigned(words[5], 255, "length"));
    for (std::size_t i = 6; i < words.size(); ++i)
        ParseOption(item, words[i]);
    // AppendExtra tests the minimum alone before it reads both limits.
    if (item.minimum.has_value() != item.maximum.has_value())
        throw SourceError{"give both limits or neither"};
    // AppendExtra indexes the header words directly, so an empty header must not get through.
    // "entry=-" is enough for the second test, since it gives one list item with no fields.
    if (item.type == FormType::kVmList && (item.listHeader.empty() || item.listItems.empty()))
        throw SourceError{"a list item needs header= and entry="};
    return item;
}

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12. Higher bits are dropped
// without notice, and both bytes must already exist in the string.
void PutU16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    PutU16(bytes, at, value & 0xFFFF);
    PutU16(bytes, at + 2, value >> 16);
}

void AppendFloat(std::string& bytes, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    bytes.resize(bytes.size() + 4);
    PutU32(bytes, bytes.size() - 4, bits);
}

/// Appends an item's extra data to the secondary area; its place, 0 when it has none.
std::size_t AppendExtra(std::string& bytes, const FormItemDef& item)
{
    // An item has one place for extra data, so limits given on a list item are not written.
    if (item.type == FormType::kVmList) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kVmListHeaderSize);
        for (std::size_t w = 0; w < kListHeaderWords; ++w)
            PutU16(bytes, at + 2 * w, item.listHeader[w]);
        for (std::size_t i = 0; i < item.listItems.size(); ++i) {
            for (const FormFieldDef& f : item.listItems[i]) {
                bytes.push_back(static_cast<char>(f.type));
                bytes.push_back(static_cast<char>(f.width));
            }
            // Two bytes close each list item: the field end mark, then 0, or the descriptor end
            // mark after the last item. "1:2|-" becomes 1, 2, field end, 0, field end, descriptor
            // end.
            bytes.push_back(static_cast<char>(kVmFieldEnd));
            bytes.push_back(static_cast<char>(i + 1 == item.listItems.size() ? kVmDescriptorEnd : 0));
        }
        return at;
    }
    if (item.minimum) {
        const std::size_t at = bytes.size();
        AppendFloat(bytes, *item.minimum);
        AppendFloat(bytes, *item.maximum);
        return at;
    }
    // Place 0 lies in the form's head, so it cannot be mistaken for real extra data.
    return 0;
}

} // namespace

// Cuts first, then raises a to z alone, independent of the locale. Names that differ in case or
// beyond the cut become equal here, and FormEncodeFile refuses such a pair.
std::string FormDirectoryName(std::string_view name)
{
    std::string upper(name.substr(0, kFormNameMax));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A failure returns no forms and sets error to "where:line: text". A source without forms also
// returns an empty vector, and error is not cleared on success, so pass it in empty and test it
// afterwards.
std::vector<FormDef> FormParseSource(std::string_view text, std::string_view where, std::string& error)
{
    std::vector<FormDef> forms;
    bool open = false;
    int lineNumber = 0;
    try {
        for (std::string_view line : Split(text, '\n')) {
            ++lineNumber;
            const std::vector<std::string> words = SplitWords(line.substr(0, line.find('#')));
            if (words.empty())
                continue;
            if (words[0] == "form") {
                if (open)
                    throw SourceError{"a form begins before the one before it ended"};
                if (words.size() != 3 || words[1].empty())
                    throw SourceError{"a form line is: form NAME RECORD-SIZE"};
                forms.push_back(
                    {words[1], static_cast<std::uint16_t>(Unsigned(words[2], 65535, "record size")), {}});
                open = true;
            } else if (words[0] == "end") {
                if (!open)
                    throw SourceError{"'end' without a form"};
                open = false;
            } else if (words[0] == "item") {
                if (!open)
                    throw SourceError{"an item outside a form"};
                forms.back().items.push_back(ParseItem(words));
            } else {
                throw SourceError{"unknown line '" + words[0] + "'"};
            }
        }
        // The loop has run out by now, so the message carries the number of the last line.
        if (open)
            throw SourceError{"the last form has no 'end'"};
    } catch (const SourceError& e) {
        error = std::string(where) + ":" + std::to_string(lineNumber) + ": " + e.text;
        return {};
    }
    return forms;
}

// Lays out the head, the item table and then a secondary area with names and extra data. Places
// are 16-bit offsets from the start of the form, which is why its size is limited.
std::optional<std::string> FormEncode(const FormDef& form, std::string& error)
{
    const std::size_t count = form.items.size();
    // Head and table get their full size at once, so the secondary area begins at the current end
    // and can grow while table entries are filled by offset.
    std::string bytes(kFormHeadSize + count * kFormItemSize, '\0');
    PutU16(bytes, kFormRecordSizeAt, form.recordSize);
    PutU16(bytes, kFormSecondaryAt, static_cast<std::uint32_t>(bytes.size()));
    PutU16(bytes, kFormItemCountAt, static_cast<std::uint32_t>(count));
    PutU16(bytes, kFormItemsAt, kFormHeadSize);
    for (std::size_t i = 0; i < count; ++i) {
        const FormItemDef& item = form.items[i];
        const std::size_t width = item.type == FormType::kVmList ? kListValueSize : item.length;
        // With a record of 10 bytes and offset 8, a length of 2 fits, but a list's four bytes
        // would end at 12 and are refused.
        if (!item.name.empty() && item.offset + width > form.recordSize) {
            error = "form " + form.name + ": the value of " + item.name + " lies outside the record";
            return std::nullopt;
        }
        const std::size_t at = kFormHeadSize + i * kFormItemSize;
        bytes[at + kItemStorageAt] = static_cast<char>(item.storage);
        bytes[at + kItemTypeAt] = static_cast<char>(item.type);
        PutU16(bytes, at + kItemValueAt, item.offset);
        bytes[at + kItemLengthAt] =
            static_cast<char>(item.type == FormType::kVmList ? kListValueSize : item.length);
        bytes[at + kItemChoicesAt] = static_cast<char>(item.choices);
        if (!item.name.empty()) {
            PutU16(bytes, at + kItemNameAt, static_cast<std::uint32_t>(bytes.size()));
            bytes.append(item.name);
            bytes.push_back('\0');
        }
        PutU16(bytes, at + kItemExtraAt, static_cast<std::uint32_t>(AppendExtra(bytes, item)));
        // PutU16 may already have cut a place that is too large; testing after each item ensures
        // that such a buffer is dropped, not returned.
        if (bytes.size() > 0xFFFF) {
            error = "form " + form.name + " is longer than 65535 bytes";
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<std::string> FormEncodeFile(const std::vector<FormDef>& forms, std::string& error)
{
    std::map<std::string, std::string> byName; // directory name -> form bytes, sorted in byte order
    for (const FormDef& form : forms) {
        const std::string name = FormDirectoryName(form.name);
        auto bytes = FormEncode(form, error);
        if (!bytes)
            return std::nullopt;
        // emplace keeps the first form and reports false when the name is taken, as with "Main"
        // and "MAIN".
        if (!byName.emplace(name, std::move(*bytes)).second) {
            error = "two forms are named " + name + " in the directory";
            return std::nullopt;
        }
    }
    std::string file(kFormFileHeaderSize, '\0');
    std::string directory;
    // Forms go out in name order, each at the file size reached before its bytes are added. The
    // directory grows separately because it follows the last form.
    for (const auto& [name, bytes] : byName) {
        std::string entry(kFormEntrySize, '\0');
        PutU32(entry, kFormEntryOffsetAt, static_cast<std::uint32_t>(file.size()));
        std::memcpy(entry.data() + kFormEntryNameAt, name.data(), name.size());
        PutU16(entry, kFormEntryLengthAt, static_cast<std::uint32_t>(bytes.size()));
        directory += entry;
        file += bytes;
    }
    PutU16(file, kFormFileCountAt, static_cast<std::uint32_t>(byName.size()));
    // Taken before the directory is joined on, so the size is the place where it begins.
    PutU32(file, kFormFileDirectoryAt, static_cast<std::uint32_t>(file.size()));
    return file + directory;
}
