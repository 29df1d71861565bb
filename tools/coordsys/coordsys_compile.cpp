// Compiles the text sources of the coordinate-system dictionary into the files the program reads.
//
//   tavor_coordsys DATUMS-SOURCE COORDSYS-SOURCE OUTPUT-DIR
//
// The datum source has one datum a line: NAME SEMI-MAJOR-METRES INVERSE-FLATTENING (0 for a
// sphere). The system source has one system a line: NAME, then KEY=VALUE words: key (the
// projection key), datum, unit (unit text), unitlen (unit length, default 1), factor (unit factor,
// default 1), class (0 or 1), desc (a text in double quotes), and the key's own parameters by name
// (lat0, lon0, lat1, lat2, k0, x0, y0, azimuth, lonc, latc, lon1, lon2). '#' starts a comment.
// Every error names the file and line, and no output is written then.
#include "geometry/coordsys_def.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Thrown by the readers and by Write, and caught only in main, which prints the text and returns
// 1. The throw unwinds through any open stream, which closes itself.
struct Failure
{
    std::string text;
};

// Cuts the line at the first '#' outside quotes and leaves the quote marks for Words to handle.
// For example, desc="Zone #3" # note keeps everything up to the second '#'. After an unclosed
// quote no '#' cuts, and Words then rejects the line.
std::string StripComment(const std::string& line)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

/// Splits a line into words; a double-quoted part belongs to its word, without the quotes.
std::vector<std::string> Words(const std::string& line, const std::string& where)
{
    std::vector<std::string> words;
    std::string word;
    // any records that a word has begun, even with no characters yet: a bare "" yields an empty
    // word, while a run of blanks yields none.
    bool quoted = false, any = false;
    for (char c : line) {
        // A quote only switches the state and does not end the word, so desc="North zone" becomes
        // the single word desc=North zone.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t' || c == '\r') && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (quoted)
        throw Failure{where + ": unclosed quote"};
    // The last word has no blank after it to push it.
    if (any)
        words.push_back(word);
    return words;
}

double Number(const std::string& text, const std::string& where)
{
    double value = 0.0;
    // from_chars ignores the locale and accepts neither leading blanks nor a plus sign. It stops
    // at the first character that does not fit, so "12m" parses as 12 with end at the 'm'; the
    // comparison with the end of the text rejects that.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw Failure{where + ": not a number: " + text};
    return value;
}

template <typename Handle> void ForEachLine(const std::string& path, Handle handle)
{
    std::ifstream in(path);
    if (!in)
        throw Failure{path + ": cannot be read"};
    std::string line;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // source.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        const auto words = Words(StripComment(line), where);
        if (!words.empty())
            handle(words, where);
    }
}

std::vector<DatumDef> ReadDatums(const std::string& path)
{
    std::vector<DatumDef> datums;
    ForEachLine(path, [&](const std::vector<std::string>& w, const std::string& where) {
        if (w.size() != 3)
            throw Failure{where + ": expected NAME SEMI-MAJOR INVERSE-FLATTENING"};
        if (w[0].size() > kCoordSysNameMax)
            throw Failure{where + ": datum name longer than 9 characters"};
        datums.push_back({w[0], Number(w[1], where), Number(w[2], where)});
    });
    return datums;
}

void SetField(CoordSysDef& def, ProjKeyIndex key, const std::string& name, const std::string& value,
              const std::string& where)
{
    if (name == "datum")
        def.datum = value;
    else if (name == "unit") {
        if (value.size() > kCoordSysUnitMax)
            throw Failure{where + ": unit text longer than 7 characters"};
        def.unit = value;
    } else if (name == "unitlen")
        def.unitLength = Number(value, where);
    else if (name == "factor")
        def.param[kParamUnitFactor] = Number(value, where);
    else if (name == "class")
        def.classFlag = static_cast<std::uint8_t>(Number(value, where) != 0.0 ? 1 : 0);
    else if (name == "desc") {
        if (value.size() > kCoordSysDescriptionMax)
            throw Failure{where + ": description longer than 111 characters"};
        def.description = value;
    } else if (const auto slot = ProjKeyParamSlot(key, name))
        def.param[static_cast<std::size_t>(*slot)] = Number(value, where);
    else
        throw Failure{where + ": " + def.key + " has no parameter " + name};
}

std::vector<CoordSysDef> ReadSystems(const std::string& path, const std::vector<DatumDef>& datums)
{
    std::vector<CoordSysDef> systems;
    std::set<std::string> names;
    ForEachLine(path, [&](const std::vector<std::string>& w, const std::string& where) {
        CoordSysDef def;
        def.name = w[0];
        // Set before the words are read, so that factor= on the line can replace it.
        def.param[kParamUnitFactor] = 1.0;
        if (def.name.size() > kCoordSysNameMax)
            throw Failure{where + ": name longer than 9 characters"};
        if (!names.insert(def.name).second)
            throw Failure{where + ": " + def.name + " is defined twice"};
        // A separate pass finds the key first, because it may stand after the parameters whose
        // slots it decides. If key= is repeated, the last one counts.
        for (std::size_t i = 1; i < w.size(); ++i)
            if (w[i].rfind("key=", 0) == 0)
                def.key = w[i].substr(4);
        const auto key = ProjKeyFind(def.key);
        if (!key)
            throw Failure{where + ": unknown or missing key '" + def.key + "'"};
        for (std::size_t i = 1; i < w.size(); ++i) {
            // Splits at the first '=', so a value may itself contain one.
            const auto eq = w[i].find('=');
            if (eq == std::string::npos)
                throw Failure{where + ": expected NAME=VALUE, found " + w[i]};
            if (w[i].substr(0, eq) != "key")
                SetField(def, *key, w[i].substr(0, eq), w[i].substr(eq + 1), where);
        }
        // Checked after all words, since datum= may stand anywhere on the line. The name must
        // match exactly, including case.
        bool known = false;
        for (const DatumDef& d : datums)
            known |= d.name == def.datum;
        if (!known)
            throw Failure{where + ": unknown datum '" + def.datum + "'"};
        systems.push_back(def);
    });
    return systems;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state before the
    // rename puts the new file in place. A failed open is caught by the same test.
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0)
        throw Failure{path + ": cannot be written"};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATUMS-SOURCE COORDSYS-SOURCE OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    try {
        // Datums come first because ReadSystems checks against them. Both sources are fully read
        // before the first Write, so a source error leaves the existing outputs untouched.
        const auto datums = ReadDatums(argv[1]);
        const auto systems = ReadSystems(argv[2], datums);
        const std::string dir = argv[3];
        Write(dir + "/DATUMS", DatumsFileEncode(datums));
        Write(dir + "/COORDSYS", CoordSysFileEncode(systems));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.text.c_str());
        return 1;
    }
    return 0;
}
