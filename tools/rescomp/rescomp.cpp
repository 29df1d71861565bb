// Compiles the menu and picture sources of resources/ into a C++ table and the headers that name
// every command, menu and picture, so that an unknown name is a compile error.
//
//   rescomp COMMANDS PICTURES_LIST PICTURES_DIR OUT_INCLUDE_DIR OUT_SOURCE MENU_FILE...
//
// commands.txt:   NUMBER NAME                       (one command per line)
// pictures.txt:   NUMBER NAME FILE.svg              (the file beside the list)
// *.menu:         menu NUMBER NAME
//                 popup "TEXT" ... end
//                 item "TEXT" COMMAND [disabled] [checked]
//                 separator
// `#` starts a comment line. Errors name the file and line and stop the build.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path.string(), "cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The lines of a file without comments and blank lines, with their line numbers.
std::vector<std::pair<int, std::string>> SourceLines(const std::filesystem::path& path)
{
    std::istringstream in(ReadFile(path));
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const auto last = line.find_last_not_of(" \t\r");
        lines.emplace_back(number, line.substr(first, last - first + 1));
    }
    return lines;
}

bool IsIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (const char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

unsigned ParseNumber(const std::string& where, const std::string& s)
{
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 5)
        Fail(where, "'" + s + "' is not a number");
    const unsigned long value = std::stoul(s);
    if (value == 0 || value > 65535)
        Fail(where, "number " + s + " is outside 1 to 65535");
    return static_cast<unsigned>(value);
}

/// Splits a line into words; a word in double quotes may hold blanks and the escapes \t \" \\.
std::vector<std::string> Words(const std::string& where, const std::string& line)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    Fail(where, "unterminated text");
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size()) {
                    const char next = line[++i];
                    word += next == 't' ? '\t' : next;
                } else {
                    word += line[i];
                }
            }
            ++i;
            words.push_back("\"" + word);
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
            words.push_back(word);
        }
    }
    return words;
}

std::string CString(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

struct Named
{
    unsigned number;
    std::string name;
};

/// Reads NUMBER NAME lines, checking that numbers and names are unique.
std::vector<std::pair<Named, std::vector<std::string>>> ReadNumbered(const std::filesystem::path& path,
                                                                     std::size_t extraWords)
{
    std::vector<std::pair<Named, std::vector<std::string>>> entries;
    std::set<unsigned> numbers;
    std::set<std::string> names;
    for (const auto& [lineNumber, line] : SourceLines(path)) {
        const std::string where = path.string() + ":" + std::to_string(lineNumber);
        auto words = Words(where, line);
        if (words.size() != 2 + extraWords)
            Fail(where, "expected NUMBER NAME" + std::string(extraWords ? " FILE" : ""));
        const unsigned number = ParseNumber(where, words[0]);
        if (!IsIdentifier(words[1]))
            Fail(where, "'" + words[1] + "' is not a name");
        if (!numbers.insert(number).second)
            Fail(where, "number " + words[0] + " is defined twice");
        if (!names.insert(words[1]).second)
            Fail(where, "name " + words[1] + " is defined twice");
        entries.push_back({{number, words[1]}, {words.begin() + 2, words.end()}});
    }
    return entries;
}

struct MenuItem
{
    int depth;
    const char* kind; // "Popup", "Item", "Separator", "End"
    std::string text;
    std::string command;
    bool disabled = false;
    bool checked = false;
};

struct Menu
{
    Named id;
    std::vector<MenuItem> items;
};

std::vector<Menu> ReadMenus(const std::filesystem::path& path, const std::set<std::string>& commands)
{
    std::vector<Menu> menus;
    int depth = 0;
    for (const auto& [lineNumber, line] : SourceLines(path)) {
        const std::string where = path.string() + ":" + std::to_string(lineNumber);
        const auto words = Words(where, line);
        const std::string& keyword = words[0];
        if (keyword == "menu") {
            if (depth != 0)
                Fail(where, "a menu starts inside a popup");
            if (words.size() != 3 || !IsIdentifier(words[2]))
                Fail(where, "expected: menu NUMBER NAME");
            menus.push_back({{ParseNumber(where, words[1]), words[2]}, {}});
            continue;
        }
        if (menus.empty())
            Fail(where, "'" + keyword + "' outside a menu");
        auto& items = menus.back().items;
        if (keyword == "popup") {
            if (words.size() != 2 || words[1][0] != '"')
                Fail(where, "expected: popup \"TEXT\"");
            items.push_back({depth++, "Popup", words[1].substr(1), "", false, false});
        } else if (keyword == "end") {
            if (depth == 0)
                Fail(where, "'end' without a popup");
            items.push_back({--depth, "End", "", "", false, false});
        } else if (keyword == "separator") {
            items.push_back({depth, "Separator", "", "", false, false});
        } else if (keyword == "item") {
            if (words.size() < 3 || words[1][0] != '"')
                Fail(where, "expected: item \"TEXT\" COMMAND [disabled] [checked]");
            if (commands.count(words[2]) == 0)
                Fail(where, "unknown command " + words[2]);
            MenuItem item{depth, "Item", words[1].substr(1), words[2]};
            for (std::size_t i = 3; i < words.size(); ++i) {
                if (words[i] == "disabled")
                    item.disabled = true;
                else if (words[i] == "checked")
                    item.checked = true;
                else
                    Fail(where, "unknown item flag " + words[i]);
            }
            items.push_back(item);
        } else {
            Fail(where, "unknown keyword " + keyword);
        }
    }
    if (depth != 0)
        Fail(path.string(), "a popup is not ended");
    return menus;
}

void WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored) && ReadFile(path) == text)
        return;
    const auto temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out.flush())
            Fail(temporary, "cannot write");
    }
    std::filesystem::rename(temporary, path);
}

constexpr const char* kBanner = "// Generated by rescomp from resources/; do not edit.\n";

using NumberedList = std::vector<std::pair<Named, std::vector<std::string>>>;

/// The header that names the menu commands.
std::string CommandsHeader(const NumberedList& commands)
{
    std::ostringstream ch;
    ch << kBanner << "// Menu commands: the command id that a menu item carries.\n#pragma once\n\n"
       << "#include <cstdint>\n\nenum class CommandId : std::uint16_t\n{\n    None = 0,\n";
    for (const auto& [command, rest] : commands)
        ch << "    " << command.name << " = " << command.number << ",\n";
    ch << "};\n\ninline constexpr CommandId kAllCommands[] = {\n";
    for (const auto& [command, rest] : commands)
        ch << "    CommandId::" << command.name << ",\n";
    ch << "};\n";
    return ch.str();
}

/// The header that names the pictures.
std::string PicturesHeader(const NumberedList& pictures)
{
    std::ostringstream ph;
    ph << kBanner << "// The pictures of the program's resources, by name.\n#pragma once\n\n"
       << "#include \"platform/window.h\"\n\n";
    for (const auto& [picture, rest] : pictures)
        ph << "inline constexpr PictureId kPic" << picture.name << "{" << picture.number << "};\n";
    ph << "\ninline constexpr PictureId kAllPictures[] = {\n";
    for (const auto& [picture, rest] : pictures)
        ph << "    kPic" << picture.name << ",\n";
    ph << "};\n";
    return ph.str();
}

/// The header that names the menus.
std::string MenusHeader(const std::vector<Menu>& menus)
{
    std::ostringstream mh;
    mh << kBanner << "// The menus of the program's resources, by name.\n#pragma once\n\n"
       << "#include \"platform/window.h\"\n\n";
    for (const auto& menu : menus)
        mh << "inline constexpr MenuId kMenu" << menu.id.name << "{" << menu.id.number << "};\n";
    mh << "\ninline constexpr MenuId kAllMenus[] = {\n";
    for (const auto& menu : menus)
        mh << "    kMenu" << menu.id.name << ",\n";
    mh << "};\n";
    return mh.str();
}

/// Each picture's SVG text as a byte array; fails when a picture's file is no SVG file.
void WritePictureBytes(std::ostream& src, const NumberedList& pictures,
                       const std::filesystem::path& picturesFile, const std::filesystem::path& pictureDir)
{
    for (const auto& [picture, rest] : pictures) {
        const std::string where = picturesFile.string() + ": picture " + picture.name;
        const std::string svg = ReadFile(pictureDir / rest[0]);
        if (svg.find("<svg") == std::string::npos)
            Fail(where, rest[0] + " is not an SVG file");
        src << "const unsigned char kPicture" << picture.number << "[] = {";
        for (std::size_t i = 0; i < svg.size(); ++i)
            src << (i % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>(svg[i]))
                << ",";
        src << "\n};\n";
    }
}

/// Each menu's items as an array.
void WriteMenuItems(std::ostream& src, const std::vector<Menu>& menus)
{
    for (const auto& menu : menus) {
        src << "const MenuItemSource kMenu" << menu.id.number << "[] = {\n";
        for (const auto& item : menu.items)
            src << "    {" << item.depth << ", MenuItemSource::Kind::" << item.kind << ", "
                << (item.command.empty() ? "0"
                                         : "static_cast<std::uint16_t>(CommandId::" + item.command + ")")
                << ", " << CString(item.text) << ", " << (item.disabled ? "true" : "false") << ", "
                << (item.checked ? "true" : "false") << "},\n";
        src << "};\n";
    }
}

/// The resource table: the pictures' bytes, the menus' items and the two tables over them.
std::string ResourceSource(const NumberedList& pictures, const std::vector<Menu>& menus,
                           const std::filesystem::path& picturesFile, const std::filesystem::path& pictureDir)
{
    std::ostringstream src;
    src << kBanner << "#include \"resource_table.h\"\n\n#include \"resources/commands.h\"\n\nnamespace {\n\n";
    WritePictureBytes(src, pictures, picturesFile, pictureDir);
    WriteMenuItems(src, menus);
    src << "\nconst PictureSource kPictures[] = {\n";
    for (const auto& [picture, rest] : pictures)
        src << "    {" << picture.number << ", " << CString(picture.name) << ", {kPicture" << picture.number
            << ", sizeof kPicture" << picture.number << "}},\n";
    src << "};\n\nconst MenuSource kMenus[] = {\n";
    for (const auto& menu : menus)
        src << "    {" << menu.id.number << ", " << CString(menu.id.name) << ", kMenu" << menu.id.number
            << "},\n";
    src << "};\n\n} // namespace\n\n"
        << "std::span<const PictureSource> ResourcePictureTable() { return kPictures; }\n"
        << "std::span<const MenuSource> ResourceMenuTable() { return kMenus; }\n";
    return src.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: rescomp COMMANDS PICTURES PICTURE_DIR OUT_INCLUDE OUT_SOURCE MENU...\n");
        return 2;
    }
    const std::filesystem::path commandsFile = argv[1], picturesFile = argv[2], pictureDir = argv[3];
    const std::filesystem::path includeDir = argv[4], sourceFile = argv[5];

    const auto commands = ReadNumbered(commandsFile, 0);
    WriteIfChanged(includeDir / "resources/commands.h", CommandsHeader(commands));
    std::set<std::string> commandNames;
    for (const auto& [command, rest] : commands)
        commandNames.insert(command.name);
    std::vector<Menu> menus;
    for (int i = 6; i < argc; ++i)
        for (auto& menu : ReadMenus(argv[i], commandNames))
            menus.push_back(std::move(menu));

    const auto pictures = ReadNumbered(picturesFile, 1);
    WriteIfChanged(includeDir / "resources/pictures.h", PicturesHeader(pictures));
    WriteIfChanged(includeDir / "resources/menus.h", MenusHeader(menus));
    WriteIfChanged(sourceFile, ResourceSource(pictures, menus, picturesFile, pictureDir));
    return 0;
}
