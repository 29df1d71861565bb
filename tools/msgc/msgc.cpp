// msgc: compiles the message sources of resources/messages/ into the system text file MERO.LTX and
// one header of named message numbers per source file.
//
//   msgc OUTPUT.LTX HEADER_DIR SOURCE.msg...
//
// A source line is `NUMBER NAME TEXT`: a decimal message number (0-65535), an identifier, blanks,
// and the rest of the line as the text, with the escapes \n \t \r \\ and \xNN. Lines that are empty
// or whose first non-blank character is '#' are comments. Every fault (a malformed line, a number or
// name used twice, a text over 255 bytes, a file that outgrows the format) is reported as
// "file:line: what" and fails the run without writing anything.
//
// MERO.LTX (little-endian):
//   0   "TXET"
//   4   u16 number of groups G
//   6   u32 size of the text pool in bytes (readers ignore it)
//   10  u32 number of items N
//   14  G x {u8 group key, u16 first item}, ascending by key
//   ..  N x {u16 offset in the pool / 4, u8 length}
//   ..  the text pool; every text starts at a multiple of 4 bytes
// The items of a group are consecutive and start with its index 0; indexes that no source defines
// are empty items. A header is rewritten only when its contents change, so that editing one module's
// messages does not rebuild every module.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxTextBytes = 255;
constexpr std::size_t kMaxItems = 21845;         // item byte offsets are 16-bit in the readers
constexpr std::size_t kMaxPoolBytes = 65535 * 4; // 16-bit offsets in 4-byte units
constexpr std::size_t kHeaderBytes = 14;

struct Message
{
    std::uint16_t number = 0;
    std::string name;
    std::string text;
    std::string where; // file:line
};

struct Source
{
    std::filesystem::path path;
    std::vector<Message> messages;
};

class Failure
{
public:
    void Report(const std::string& where, const std::string& what)
    {
        std::cerr << where << ": " << what << '\n';
        failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Resolves the escapes of a text; nullopt with the reason for a bad escape.
std::optional<std::string> Unescape(const std::string& raw, std::string& error)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size()) {
            error = "a backslash ends the line (write \\\\ for a backslash)";
            return std::nullopt;
        }
        switch (raw[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            const int high = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
            const int low = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x needs two hexadecimal digits";
                return std::nullopt;
            }
            if (high == 0 && low == 0) {
                error = "\\x00 would end the text early";
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + raw[i];
            return std::nullopt;
        }
    }
    return out;
}

/// Parses one non-comment line into a message; reports and returns nullopt when it is malformed.
std::optional<Message> ParseLine(const std::string& line, const std::string& where, Failure& failure)
{
    std::size_t pos = line.find_first_not_of(" \t");
    const std::size_t numberEnd = line.find_first_of(" \t", pos);
    const std::string number = line.substr(pos, numberEnd - pos);
    if (number.empty() || !std::all_of(number.begin(), number.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        failure.Report(where, "a line must start with a decimal message number, not '" + number + "'");
        return std::nullopt;
    }
    if (number.size() > 5 || std::stoul(number) > 65535) {
        failure.Report(where, "message number " + number + " is above 65535");
        return std::nullopt;
    }
    pos = numberEnd == std::string::npos ? numberEnd : line.find_first_not_of(" \t", numberEnd);
    if (pos == std::string::npos) {
        failure.Report(where, "message " + number + " has no name");
        return std::nullopt;
    }
    const std::size_t nameEnd = line.find_first_of(" \t", pos);
    Message message;
    message.number = static_cast<std::uint16_t>(std::stoul(number));
    message.name = line.substr(pos, nameEnd - pos);
    message.where = where;
    if (!IsIdentifier(message.name)) {
        failure.Report(where, "'" + message.name + "' is not an identifier");
        return std::nullopt;
    }
    const std::size_t textStart =
        nameEnd == std::string::npos ? nameEnd : line.find_first_not_of(" \t", nameEnd);
    const std::string raw = textStart == std::string::npos ? std::string() : line.substr(textStart);
    std::string error;
    const std::optional<std::string> text = Unescape(raw, error);
    if (!text) {
        failure.Report(where, error);
        return std::nullopt;
    }
    if (text->size() > kMaxTextBytes) {
        failure.Report(where, "the text of " + message.name + " has " + std::to_string(text->size()) +
                                  " bytes; at most 255 fit");
        return std::nullopt;
    }
    message.text = *text;
    return message;
}

std::optional<Source> ReadSource(const std::filesystem::path& path, Failure& failure)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failure.Report(path.string(), "cannot be read");
        return std::nullopt;
    }
    Source source{path, {}};
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = path.string() + ":" + std::to_string(lineNumber);
        if (std::optional<Message> message = ParseLine(line, where, failure))
            source.messages.push_back(std::move(*message));
    }
    return source;
}

void CheckUnique(const std::vector<Source>& sources, Failure& failure)
{
    std::map<std::uint16_t, const Message*> numbers;
    std::map<std::string, const Message*> names;
    for (const Source& source : sources) {
        for (const Message& m : source.messages) {
            if (auto [it, fresh] = numbers.emplace(m.number, &m); !fresh)
                failure.Report(m.where, "message number " + std::to_string(m.number) +
                                            " is already used by " + it->second->name + " at " +
                                            it->second->where);
            if (auto [it, fresh] = names.emplace(m.name, &m); !fresh)
                failure.Report(m.where, "name " + m.name + " is already used at " + it->second->where);
        }
    }
}

void PutU16(std::string& out, std::size_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::size_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, (value >> 16) & 0xFFFF);
}

/// Lays out the system text file; reports and returns nullopt when the messages do not fit.
std::optional<std::string> BuildTextFile(const std::vector<Source>& sources, Failure& failure)
{
    std::map<std::uint16_t, const Message*> byNumber;
    for (const Source& source : sources)
        for (const Message& m : source.messages)
            byNumber.emplace(m.number, &m);

    std::string groups;
    std::string items;
    std::string pool;
    std::map<std::string, std::size_t> pooled; // equal texts share their bytes
    std::size_t itemCount = 0;
    std::size_t groupCount = 0;
    for (auto it = byNumber.begin(); it != byNumber.end();) {
        const std::uint8_t key = static_cast<std::uint8_t>(it->first >> 8);
        auto end = byNumber.upper_bound(static_cast<std::uint16_t>(key << 8 | 0xFF));
        const std::uint8_t lastIndex = static_cast<std::uint8_t>(std::prev(end)->first & 0xFF);
        groups += static_cast<char>(key);
        PutU16(groups, itemCount);
        ++groupCount;
        for (unsigned index = 0; index <= lastIndex; ++index) {
            const auto found = byNumber.find(static_cast<std::uint16_t>(key << 8 | index));
            const std::string text = found == byNumber.end() ? std::string() : found->second->text;
            auto [slot, fresh] = pooled.emplace(text, pool.size());
            if (slot->second > kMaxPoolBytes) {
                failure.Report(found == byNumber.end() ? it->second->where : found->second->where,
                               "the texts outgrow the 256 KB text pool");
                return std::nullopt;
            }
            if (fresh) {
                pool += text;
                pool.resize((pool.size() + 3) / 4 * 4, '\0');
            }
            PutU16(items, slot->second / 4);
            items += static_cast<char>(text.size());
            ++itemCount;
        }
        if (itemCount > kMaxItems) {
            failure.Report(it->second->where, "the messages need more than 21845 items (group " +
                                                  std::to_string(key) + " crosses the limit)");
            return std::nullopt;
        }
        it = end;
    }
    std::string file = "TXET";
    PutU16(file, groupCount);
    PutU32(file, pool.size());
    PutU32(file, itemCount);
    file += groups;
    file += items;
    file += pool;
    return file;
}

std::string CppEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (byte < 0x20 || byte >= 0x7F) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else
            out += c;
    }
    return out;
}

std::string HeaderOf(const Source& source)
{
    std::ostringstream out;
    out << "// Message numbers of " << source.path.filename().string()
        << ", generated by msgc: edit the .msg file, not this one.\n"
        << "#pragma once\n\n#include \"qel/message.h\"\n\n";
    for (const Message& m : source.messages) {
        std::string preview = CppEscape(m.text);
        if (preview.size() > 90)
            preview = preview.substr(0, 87) + "...";
        out << "/// " << preview << "\n"
            << "inline constexpr MessageNumber kMsg" << m.name << "{" << m.number << "};\n";
    }
    return out.str();
}

bool WriteIfChanged(const std::filesystem::path& path, const std::string& contents)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == contents)
                return true;
        }
    }
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << contents;
        out.close();
        if (!out) {
            std::cerr << temp.string() << ": cannot be written\n";
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::cerr << path.string() << ": cannot be replaced: " << error.message() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: msgc OUTPUT.LTX HEADER_DIR SOURCE.msg...\n";
        return 2;
    }
    Failure failure;
    std::vector<Source> sources;
    std::map<std::string, std::string> modules; // header stem -> source, two sources may not share one
    for (int i = 3; i < argc; ++i) {
        std::optional<Source> source = ReadSource(argv[i], failure);
        if (!source)
            continue;
        const std::string stem = source->path.stem().string();
        if (auto [it, fresh] = modules.emplace(stem, source->path.string()); !fresh)
            failure.Report(source->path.string(), "gives the same header name as " + it->second);
        sources.push_back(std::move(*source));
    }
    CheckUnique(sources, failure);
    if (failure.Failed())
        return 1;
    const std::optional<std::string> textFile = BuildTextFile(sources, failure);
    if (!textFile)
        return 1;

    const std::filesystem::path headerDir = std::filesystem::path(argv[2]) / "messages";
    std::error_code error;
    std::filesystem::create_directories(headerDir, error);
    if (error) {
        std::cerr << headerDir.string() << ": cannot be created: " << error.message() << '\n';
        return 1;
    }
    for (const Source& source : sources)
        if (!WriteIfChanged(headerDir / (source.path.stem().string() + ".h"), HeaderOf(source)))
            return 1;
    return WriteIfChanged(argv[1], *textFile) ? 0 : 1;
}
