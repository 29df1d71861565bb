// stylec writes the configuration file mero.cfg: its "FillInfo" block (fills, line styles,
// symbols and hatches) from the text sources of resources/styles/ and the names of the symbol
// set, and its "Units" block (the unit catalogue, in the text form of the form "unitdef").
//
// usage: stylec HATCHES FILLS LINES SYMBOLS UNITS OUTPUT
// Each source's format is described at its top. Errors name the file and the line.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The period is capped by the 32-bit mask that a hatch step is turned into. The limits here are
// also spelled out in the error messages, so a changed limit needs its message changed too.
constexpr int kHatchPeriodMax = 32;
constexpr int kHatchStepsMax = 33;
constexpr int kPatternSlots = 8;
constexpr int kHatchEntries = 4;
// Symbols whose roles are fixed come first, as the built-in symbols.
constexpr int kBuiltinSymbolCodes[] = {33, 37, 43, 47};
// The unit catalogue has kinds 0 to 8, and measure codes 0 to 8; code 8 starts with kind 3's unit.
constexpr int kUnitKinds = 9;
constexpr int kPageKind = 3;

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// A quote or backslash inside the text gets a backslash in front: a"b becomes "a\"b".
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A source is read whole before it is converted, which lets WriteFills look ahead and go back to a
// header. The text numbered n in errors is lines[n - 1].
struct Source
{
    std::string file;
    std::vector<std::string> lines;
    explicit Source(const std::string& path) : file(path)
    {
        std::ifstream in(path);
        if (!in)
            Fail(path, 0, "cannot be read");
        std::string l;
        while (std::getline(in, l))
            lines.push_back(l);
    }
};

/// The quoted texts and the other words of a line.
std::vector<std::string> Words(const std::string& line)
{
    // A quote opens a text only at the start of a word, and nothing escapes a quote within it. The
    // quotes are dropped, so callers cannot tell "end" from end, while "" still counts as one
    // empty word.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const auto end = line.find('"', i + 1);
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        const auto end = line.find_first_of(" \t", i);
        out.push_back(line.substr(i, end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return out;
}

bool Skip(const std::string& line)
{
    const auto f = line.find_first_not_of(" \t");
    return f == std::string::npos || line[f] == '#';
}

/// Calls each(line number, words) for every line that is neither blank nor a comment.
template <typename Each> void ForEachLine(const Source& s, Each each)
{
    // A line that passes Skip has a character other than a blank, so it yields at least one word
    // and the callbacks may read w[0] without a size test.
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (!Skip(s.lines[i]))
            each(static_cast<int>(i + 1), Words(s.lines[i]));
}

/// The whole word converted by parse; a word that is not wholly one fails with the file and line.
template <typename Parse>
auto Parsed(const Source& s, int line, const std::string& word, const char* what, Parse parse)
{
    // The parsers stop at the first character they cannot use: for 12x, stoi returns 12 with used
    // at 2, and the comparison with the length 3 rejects it. Words without digits and values out
    // of range make the parser throw, so they end in the same message.
    try {
        std::size_t used = 0;
        const auto v = parse(word, &used);
        if (used != word.size())
            throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        Fail(s.file, line, std::string("a ") + what + " was expected, not '" + word + "'");
    }
}

int Number(const Source& s, int line, const std::string& word)
{
    return Parsed(s, line, word, "number",
                  [](const std::string& w, std::size_t* used) { return std::stoi(w, used); });
}

// Each entry of steps is already output text: mask, period and the two keys.
struct Hatch
{
    std::string name, second;
    std::vector<std::string> steps;
};

// Converts the hatches and fills `numbers` with each name's position in the written order, counted
// from 0. Family turns names into these positions, so the order of output must stay the order of
// reading.
std::string WriteHatches(const Source& s, std::map<std::string, int>& numbers)
{
    std::vector<Hatch> hatches;
    ForEachLine(s, [&](int ln, const std::vector<std::string>& w) {
        if (w[0] == "hatch" && w.size() == 3) {
            // The size is taken before the push, so it is the index the new hatch is about to get.
            // If a name is repeated, the later hatch takes over the number.
            numbers[w[1]] = static_cast<int>(hatches.size());
            hatches.push_back({w[1], w[2], {}});
        } else if (w[0] == "step" && w.size() == 5 && !hatches.empty()) {
            const int period = Number(s, ln, w[1]), thick = Number(s, ln, w[2]);
            if (period < 1 || period > kHatchPeriodMax || thick < 1 || thick >= period)
                Fail(s.file, ln, "a step needs a period of 1 to 32 and a thickness below it");
            std::uint32_t bits = 0;
            // Sets the first `thick` bits of every period, starting at the highest bit. Period 4
            // with thickness 1 sets b = 0, 4, ... 28, giving 0x88888888. A period that does not
            // divide 32 is cut off at the last bit.
            for (int b = 0; b < 32; ++b)
                if (b % period < thick)
                    bits |= 1u << (31 - b);
            // The mask is written as a signed decimal, so one with its top bit set comes out
            // negative: 0x88888888 is written as -2004318072. As b = 0 always lies within the
            // thickness, this holds for every step.
            hatches.back().steps.push_back(std::to_string(static_cast<std::int32_t>(bits)) + " " + w[1] +
                                           " " + w[3] + " " + w[4]);
            if (hatches.back().steps.size() > kHatchStepsMax)
                Fail(s.file, ln, "a hatch holds at most 33 steps");
        } else {
            Fail(s.file, ln, "expected 'hatch NAME \"second\"' or 'step PERIOD THICKNESS KEY KEY'");
        }
    });
    std::ostringstream out;
    for (const Hatch& h : hatches) {
        out << "hatch " << Quote(h.name) << " " << Quote(h.second) << " " << h.steps.size();
        for (const std::string& st : h.steps)
            out << " " << st;
        out << "\n";
    }
    return out.str();
}

// Turns NAME/NUMBER into three fields: the hatch's index, the number and 0. With NAME at index 2,
// NAME/1 gives "2 1 0". A lone "-" also gives three fields, so an entry has the same length either
// way.
std::string Family(const Source& s, int ln, const std::string& word,
                   const std::map<std::string, int>& hatches)
{
    if (word == "-")
        return "255 0 0";
    const auto slash = word.find('/');
    // Without a slash, substr takes the whole word; the lookup is harmless because the next test
    // rejects the missing slash before anything is used.
    const auto it = hatches.find(word.substr(0, slash));
    if (slash == std::string::npos || it == hatches.end())
        Fail(s.file, ln, "unknown hatch family '" + word + "'");
    return std::to_string(it->second) + " " + std::to_string(Number(s, ln, word.substr(slash + 1))) + " 0";
}

std::string WriteFills(const Source& s, const std::map<std::string, int>& hatches)
{
    std::ostringstream out;
    std::size_t i = 0;
    // Moves i past blanks and comments to the next line but does not consume it; the caller does
    // that with ++i. An empty result means the end of the source.
    const auto next = [&]() -> std::vector<std::string> {
        while (i < s.lines.size() && Skip(s.lines[i]))
            ++i;
        return i < s.lines.size() ? Words(s.lines[i]) : std::vector<std::string>{};
    };
    while (true) {
        auto w = next();
        if (w.empty())
            break;
        const int ln = static_cast<int>(i + 1);
        if (w[0] != "fill" || w.size() != 3)
            Fail(s.file, ln, "expected 'fill \"NAME\" \"second\"'");
        ++i;
        std::vector<std::string> patterns, entries;
        // Stops at the next "fill" without consuming it, so the outer loop finds that line again
        // as its header.
        for (w = next(); !w.empty() && w[0] != "fill"; w = next()) {
            const int at = static_cast<int>(i + 1);
            ++i;
            if (w[0] == "pattern" && w.size() == 2) {
                std::vector<std::string> rows;
                // Rows are read directly, not through next(), because a row may begin with '#',
                // which here marks a set cell and elsewhere a comment. Only the first word of a
                // row counts.
                for (; i < s.lines.size() && Words(s.lines[i]) != std::vector<std::string>{"end"}; ++i)
                    rows.push_back(Words(s.lines[i]).at(0));
                ++i;
                if (rows.empty())
                    Fail(s.file, at, "a pattern needs rows");
                std::ostringstream p;
                // The size is written twice, quoted and bare, followed by width, height and the
                // cells row by row. A row "#.#" adds " 1 0 1".
                p << Quote(w[1]) << " " << w[1] << " " << rows[0].size() << " " << rows.size();
                for (const std::string& r : rows) {
                    if (r.size() != rows[0].size())
                        Fail(s.file, at, "pattern rows differ in length");
                    for (char c : r)
                        p << " " << (c == '#' ? 1 : 0);
                }
                patterns.push_back(p.str());
            } else if (w[0] == "hatch" && w.size() == 4) {
                entries.push_back(Quote(w[1]) + " " + w[1] + " " + Family(s, at, w[2], hatches) + " " +
                                  Family(s, at, w[3], hatches));
            } else {
                Fail(s.file, at, "expected 'pattern SIZE' or 'hatch SIZE FAMILY FAMILY'");
            }
        }
        // The counts can be judged only once the whole fill is read, so the error names the line
        // of its header.
        if (patterns.size() > kPatternSlots || entries.size() > kHatchEntries)
            Fail(s.file, ln, "a fill holds at most 8 patterns and 4 hatch entries");
        // By now w holds the next fill's header or nothing, so this fill's texts are taken again
        // from its own line, ln - 1 as an index.
        out << "fill " << Quote(Words(s.lines[static_cast<std::size_t>(ln - 1)])[1]) << " "
            << Quote(Words(s.lines[static_cast<std::size_t>(ln - 1)])[2]) << " " << patterns.size();
        for (const std::string& p : patterns)
            out << " " << p;
        out << " " << entries.size();
        for (const std::string& e : entries)
            out << " " << e;
        out << "\n";
    }
    return out.str();
}

// Writes the name, strokes, spacing, the dash count, the dashes as pairs, and the ticks. "dashes
// 1:5 0:3" without ticks ends in " 2 1 5 0 3 0".
std::string WriteLines(const Source& s)
{
    std::ostringstream out;
    ForEachLine(s, [&](int ln, const std::vector<std::string>& w) {
        if (w.size() < 7 || w[0] != "line" || w[2] != "strokes" || w[4] != "spacing" || w[6] != "dashes")
            Fail(s.file, ln, "expected 'line \"NAME\" strokes K spacing S dashes STATE:LENGTH ...'");
        std::vector<std::string> dashes;
        std::size_t k = 7;
        for (; k < w.size() && w[k] != "ticks"; ++k) {
            const auto colon = w[k].find(':');
            if (colon == std::string::npos)
                Fail(s.file, ln, "a dash is STATE:LENGTH");
            dashes.push_back(std::to_string(Number(s, ln, w[k].substr(0, colon))) + " " +
                             std::to_string(Number(s, ln, w[k].substr(colon + 1))));
        }
        if (dashes.empty())
            Fail(s.file, ln, "a line needs a dash");
        out << "line " << Quote(w[1]) << " " << Number(s, ln, w[3]) << " " << Number(s, ln, w[5]) << " "
            << dashes.size();
        for (const std::string& d : dashes)
            out << " " << d;
        if (k < w.size()) {
            // "ticks" and its three values must close the line, hence k + 4 words.
            if (w.size() != k + 4)
                Fail(s.file, ln, "ticks take INTERVAL LENGTH SIDE");
            const int interval = Number(s, ln, w[k + 1]);
            out << " " << interval;
            // An interval of 0 is written alone, exactly like a line without ticks; its length and
            // side are then neither converted nor written.
            if (interval != 0)
                out << " " << Number(s, ln, w[k + 2]) << " " << Number(s, ln, w[k + 3]);
        } else {
            out << " 0";
        }
        out << "\n";
    });
    return out.str();
}

// Takes just the code and the first quoted text of each line and ignores the rest. The map sorts
// the symbols by code, and a repeated code keeps the later name.
std::string WriteSymbols(const Source& s)
{
    std::map<int, std::string> names;
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        if (Skip(s.lines[i]))
            continue;
        std::istringstream ss(s.lines[i]);
        int code = 0;
        // A line that does not start with a number leaves code at 0, which the test below rejects.
        ss >> code;
        const auto q1 = s.lines[i].find('"'), q2 = s.lines[i].find('"', q1 + 1);
        if (code <= 0 || q1 == std::string::npos || q2 == std::string::npos)
            Fail(s.file, static_cast<int>(i + 1), "expected CODE \"name\"");
        names[code] = s.lines[i].substr(q1 + 1, q2 - q1 - 1);
    }
    std::ostringstream out;
    // These four take the first positions in the order of the array. The loop after it writes the
    // full set, so they appear there a second time.
    for (int code : kBuiltinSymbolCodes)
        out << "symbol " << Quote(names.at(code)) << " 0 " << code << "\n";
    for (const auto& [code, name] : names)
        out << "symbol " << Quote(name) << " 0 " << code << "\n";
    return out.str();
}

// The factor stays text so that it reaches the output with the digits of the source.
struct Unit
{
    std::string factor, title, name, picture;
};

std::string UnitTexts(const Unit& u)
{
    return Quote(u.title) + ", " + Quote(u.name) + ", " + Quote(u.picture);
}

/// The "Units" block: a scale list per kind (factor, two items without fields, the three texts)
/// and the wording list, three texts per measure code from the default unit of its kind.
std::string WriteUnits(const Source& s)
{
    std::vector<std::vector<Unit>> kinds(kUnitKinds);
    // Holds the index of each kind's default unit within its list; -1 means that none has been
    // given.
    std::vector<int> defaults(kUnitKinds, -1);
    int kind = -1;
    ForEachLine(s, [&](int ln, const std::vector<std::string>& w) {
        if (w[0] == "kind" && w.size() == 2) {
            kind = Number(s, ln, w[1]);
            // The range is tested first, since the kind is then used as an index. A kind whose
            // list already holds units cannot be opened again.
            if (kind < 0 || kind >= kUnitKinds || !kinds[static_cast<std::size_t>(kind)].empty())
                Fail(s.file, ln, "a kind is 0 to 8 and is given once");
        } else if ((w[0] == "unit" || w[0] == "default") && w.size() == 5 && kind >= 0) {
            // Called only for its check that the word is a number; the value is dropped.
            Parsed(s, ln, w[1], "factor",
                   [](const std::string& f, std::size_t* used) { return std::stod(f, used); });
            auto& list = kinds[static_cast<std::size_t>(kind)];
            if (w[0] == "default") {
                if (defaults[static_cast<std::size_t>(kind)] >= 0)
                    Fail(s.file, ln, "a kind has one default unit");
                // Must come before the push_back below, while the list's size is still the index
                // of the unit being added.
                defaults[static_cast<std::size_t>(kind)] = static_cast<int>(list.size());
            }
            list.push_back({w[1], w[2], w[3], w[4]});
        } else {
            Fail(s.file, ln, "expected 'kind K' or 'unit FACTOR \"TITLE\" \"NAME\" \"PICTURE\"'");
        }
    });
    std::ostringstream out;
    out << "Units {\n";
    for (int k = 0; k < kUnitKinds; ++k) {
        out << " Scales" << k << " {";
        const char* separator = " ";
        for (const Unit& u : kinds[static_cast<std::size_t>(k)]) {
            out << separator << u.factor << ", " << UnitTexts(u);
            separator = "\n  ";
        }
        out << " }\n";
    }
    // Code 0 takes the texts of an empty Unit, so kind 0 needs no default.
    out << " Wording { " << UnitTexts({});
    for (int code = 1; code < kUnitKinds; ++code) {
        // Codes 1 to 7 use the kind of the same number, and code 8 uses kind 3. A default is
        // therefore required of kinds 1 to 7 only.
        const auto k = static_cast<std::size_t>(code == kUnitKinds - 1 ? kPageKind : code);
        if (defaults[k] < 0)
            Fail(s.file, 0, "kind " + std::to_string(k) + " needs a default unit");
        out << "\n  " << UnitTexts(kinds[k][static_cast<std::size_t>(defaults[k])]);
    }
    out << " }\n}\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::cerr << "usage: stylec HATCHES FILLS LINES SYMBOLS UNITS OUTPUT\n";
        return 2;
    }
    std::map<std::string, int> hatchNumbers;
    // The hatches must be converted before the fills, which look up their numbers, although they
    // are written after them.
    const std::string hatches = WriteHatches(Source(argv[1]), hatchNumbers);
    const std::string fills = WriteFills(Source(argv[2]), hatchNumbers);
    const std::string lines = WriteLines(Source(argv[3]));
    const std::string symbols = WriteSymbols(Source(argv[4]));
    const std::string units = WriteUnits(Source(argv[5]));
    // The output is opened only after all sources have been converted. As an error in a source
    // ends the program earlier, an existing output file is then left as it was.
    std::ofstream out(argv[6]);
    out << "TokVfy { 8 1 }\n"
        << "/ The style library: written by stylec from resources/styles/ and the symbol set.\n"
        << "FillInfo {\n"
        << fills << lines << symbols << hatches << "}\n"
        << units;
    // If opening failed, the writes above do nothing and the stream stays failed, so this one test
    // covers that case too.
    if (!out)
        Fail(argv[6], 0, "cannot be written");
    return 0;
}
