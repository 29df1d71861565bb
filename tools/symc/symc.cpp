// symc compiles the symbol set's path-table source into a C++ table of outlines.
//
// Source lines: `CODE "name" : PRIMITIVE ; PRIMITIVE ...`, '#' starts a comment line, a line
// ending in '\' continues on the next. Coordinates are design units of a 1000-unit cell centred
// on the origin, y upward; angles are degrees counter-clockwise from the x axis. Primitives:
//   disc CX CY R                   filled circle
//   ngon CX CY R N ROT             filled regular polygon, first vertex at ROT
//   star CX CY RO RI N ROT         filled star of N points
//   poly X Y X Y ...               filled polygon
//   rect X0 Y0 X1 Y1               filled rectangle
//   sector CX CY R A0 A1           filled pie slice
//   circle CX CY R W               stroked circle of width W
//   ngonline CX CY R N ROT W       stroked regular polygon
//   starline CX CY RO RI N ROT W   stroked star
//   line W X Y X Y ...             stroked open polyline
//   loop W X Y X Y ...             stroked closed polyline
//   arc CX CY R A0 A1 W            stroked arc
// A filled primitive written with a leading '+' adds its ring to the fill part before it, so that
// the rings fill together by the even-odd rule (a ring inside another cuts a hole).
// A code may appear once; every code from 33 to 212 must appear. Errors name the line.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFirst = 33;
constexpr int kLast = 212;
constexpr int kHalf = 500;

struct Part
{
    bool fill = true;
    bool closed = true;
    int width = 0;
    std::vector<std::vector<std::pair<int, int>>> rings;
};

struct Symbol
{
    std::string name;
    std::vector<Part> parts;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

int Segments(double r)
{
    return std::max(12, std::min(96, static_cast<int>(r / 8)));
}

std::pair<int, int> Pt(double x, double y)
{
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

std::vector<std::pair<int, int>> Circle(double cx, double cy, double r)
{
    std::vector<std::pair<int, int>> ring;
    const int n = Segments(r);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        ring.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return ring;
}

std::vector<std::pair<int, int>> Ngon(double cx, double cy, double r, int n, double rot)
{
    std::vector<std::pair<int, int>> ring;
    for (int i = 0; i < n; ++i) {
        const double a = (rot + 360.0 * i / n) * kPi / 180;
        ring.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return ring;
}

std::vector<std::pair<int, int>> Star(double cx, double cy, double ro, double ri, int n, double rot)
{
    std::vector<std::pair<int, int>> ring;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = (rot + 180.0 * i / n) * kPi / 180;
        const double r = i % 2 == 0 ? ro : ri;
        ring.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return ring;
}

std::vector<std::pair<int, int>> Arc(double cx, double cy, double r, double a0, double a1, bool centre)
{
    std::vector<std::pair<int, int>> ring;
    if (centre)
        ring.push_back(Pt(cx, cy));
    const int n = std::max(2, static_cast<int>(Segments(r) * std::fabs(a1 - a0) / 360.0) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + (a1 - a0) * i / n) * kPi / 180;
        ring.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return ring;
}

struct Reader
{
    const std::string& file;
    int line;
    std::vector<double> v;
    double At(std::size_t i) const
    {
        if (i >= v.size())
            Fail(file, line, "too few numbers");
        return v[i];
    }
    std::vector<std::pair<int, int>> Pairs(std::size_t from) const
    {
        if ((v.size() - from) % 2 != 0 || v.size() - from < 4)
            Fail(file, line, "points need pairs of numbers");
        std::vector<std::pair<int, int>> pts;
        for (std::size_t i = from; i + 1 < v.size(); i += 2)
            pts.push_back(Pt(v[i], v[i + 1]));
        return pts;
    }
};

void AddPrimitive(Symbol& s, std::string op, const Reader& r)
{
    bool add = false;
    if (!op.empty() && op[0] == '+') {
        add = true;
        op = op.substr(1);
    }
    Part p;
    if (op == "disc")
        p.rings.push_back(Circle(r.At(0), r.At(1), r.At(2)));
    else if (op == "ngon")
        p.rings.push_back(Ngon(r.At(0), r.At(1), r.At(2), static_cast<int>(r.At(3)), r.At(4)));
    else if (op == "star")
        p.rings.push_back(Star(r.At(0), r.At(1), r.At(2), r.At(3), static_cast<int>(r.At(4)), r.At(5)));
    else if (op == "poly")
        p.rings.push_back(r.Pairs(0));
    else if (op == "rect")
        p.rings.push_back(
            {Pt(r.At(0), r.At(1)), Pt(r.At(2), r.At(1)), Pt(r.At(2), r.At(3)), Pt(r.At(0), r.At(3))});
    else if (op == "sector")
        p.rings.push_back(Arc(r.At(0), r.At(1), r.At(2), r.At(3), r.At(4), true));
    else {
        p.fill = false;
        if (add)
            Fail(r.file, r.line, "'+' joins filled rings only");
        if (op == "circle") {
            p.rings.push_back(Circle(r.At(0), r.At(1), r.At(2)));
            p.width = static_cast<int>(r.At(3));
        } else if (op == "ngonline") {
            p.rings.push_back(Ngon(r.At(0), r.At(1), r.At(2), static_cast<int>(r.At(3)), r.At(4)));
            p.width = static_cast<int>(r.At(5));
        } else if (op == "starline") {
            p.rings.push_back(Star(r.At(0), r.At(1), r.At(2), r.At(3), static_cast<int>(r.At(4)), r.At(5)));
            p.width = static_cast<int>(r.At(6));
        } else if (op == "line" || op == "loop") {
            p.width = static_cast<int>(r.At(0));
            p.rings.push_back(r.Pairs(1));
            p.closed = op == "loop";
        } else if (op == "arc") {
            p.rings.push_back(Arc(r.At(0), r.At(1), r.At(2), r.At(3), r.At(4), false));
            p.width = static_cast<int>(r.At(5));
            p.closed = false;
        } else {
            Fail(r.file, r.line, "unknown primitive '" + op + "'");
        }
        if (p.width <= 0)
            Fail(r.file, r.line, "a stroke needs a width");
    }
    for (const auto& ring : p.rings)
        for (auto [x, y] : ring)
            if (x < -kHalf || x > kHalf || y < -kHalf || y > kHalf)
                Fail(r.file, r.line, "a point lies outside the cell");
    if (add) {
        if (s.parts.empty() || !s.parts.back().fill)
            Fail(r.file, r.line, "'+' needs a filled part before it");
        s.parts.back().rings.push_back(p.rings.front());
        return;
    }
    s.parts.push_back(std::move(p));
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

/// Reads the primitives after the colon of an entry, separated by semicolons, into the symbol.
void ReadPrimitives(const std::string& file, int line, const std::string& text, Symbol& s)
{
    std::istringstream prims(text);
    std::string prim;
    while (std::getline(prims, prim, ';')) {
        std::istringstream ps(prim);
        std::string op;
        if (!(ps >> op))
            continue;
        Reader r{file, line, {}};
        double value = 0;
        while (ps >> value)
            r.v.push_back(value);
        if (!ps.eof())
            Fail(file, line, "a number was expected in '" + prim + "'");
        AddPrimitive(s, op, r);
    }
    if (s.parts.empty())
        Fail(file, line, "a symbol needs a primitive");
}

/// Adds the symbol of one entry, CODE "name" : primitives, that starts at `line`.
void ReadEntry(const std::string& file, int line, const std::string& entry, std::map<int, Symbol>& symbols)
{
    std::istringstream ss(entry);
    int code = 0;
    if (!(ss >> code) || code < kFirst || code > kLast)
        Fail(file, line, "a code from 33 to 212 must start the line");
    if (symbols.count(code) != 0)
        Fail(file, line, "code " + std::to_string(code) + " appears twice");
    const auto q1 = entry.find('"');
    const auto q2 = entry.find('"', q1 + 1);
    const auto colon = entry.find(':', q2 + 1);
    if (q1 == std::string::npos || q2 == std::string::npos || colon == std::string::npos)
        Fail(file, line, "expected CODE \"name\" : primitives");
    Symbol s;
    s.name = entry.substr(q1 + 1, q2 - q1 - 1);
    ReadPrimitives(file, line, entry.substr(colon + 1), s);
    symbols[code] = std::move(s);
}

/// Reads every symbol of the source, in which a line ending in a backslash goes on on the next,
/// and checks that no code is missing.
std::map<int, Symbol> ReadSymbols(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        Fail(file, 0, "cannot be read");
    std::map<int, Symbol> symbols;
    std::string text, line;
    int number = 0, startLine = 0;
    while (std::getline(in, line)) {
        ++number;
        if (text.empty())
            startLine = number;
        if (!line.empty() && line.back() == '\\') {
            text += line.substr(0, line.size() - 1) + " ";
            continue;
        }
        text += line;
        const std::string entry = text;
        text.clear();
        const auto first = entry.find_first_not_of(" \t");
        if (first != std::string::npos && entry[first] != '#')
            ReadEntry(file, startLine, entry, symbols);
    }
    for (int c = kFirst; c <= kLast; ++c)
        if (symbols.count(c) == 0)
            Fail(file, number, "code " + std::to_string(c) + " is missing");
    return symbols;
}

/// The constant arrays of one symbol's parts, and the part table that names them.
void WriteSymbol(std::ostream& out, int code, const Symbol& s)
{
    std::ostringstream parts;
    int pIndex = 0;
    for (const Part& p : s.parts) {
        std::string pn = "p" + std::to_string(code) + "_" + std::to_string(pIndex);
        out << "constexpr SymbolVertex " << pn << "v[] = {";
        for (const auto& ring : p.rings)
            for (auto [x, y] : ring)
                out << "{" << x << "," << y << "},";
        out << "};\nconstexpr std::uint16_t " << pn << "s[] = {";
        for (const auto& ring : p.rings)
            out << ring.size() << ",";
        out << "};\n";
        parts << "{SymbolPaint::" << (p.fill ? "Fill" : "Stroke") << "," << (p.closed ? "true" : "false")
              << "," << p.width << "," << pn << "s," << pn << "v},";
        ++pIndex;
    }
    out << "constexpr SymbolPart s" << code << "[] = {" << parts.str() << "};\n";
}

/// The generated source: every symbol's arrays and the outline table over them.
std::string SymbolSource(const std::map<int, Symbol>& symbols)
{
    std::ostringstream out;
    out << "// Generated by symc from the symbol source; do not edit.\n#include "
           "\"symboltable.h\"\n\nnamespace {\n";
    for (const auto& [code, s] : symbols)
        WriteSymbol(out, code, s);
    out << "constexpr SymbolOutline kOutlines[] = {\n";
    for (const auto& [code, s] : symbols)
        out << "    {" << code << ", \"" << Escape(s.name) << "\", s" << code << "},\n";
    out << "};\n} // namespace\n\nstd::span<const SymbolOutline> SymbolTable()\n{\n    return "
           "kOutlines;\n}\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: symc SOURCE OUTPUT.cpp\n";
        return 2;
    }
    const std::string source = SymbolSource(ReadSymbols(argv[1]));
    std::ofstream o(argv[2]);
    o << source;
    if (!o)
        Fail(argv[2], 0, "cannot be written");
    return 0;
}
