// Fonts over QFont, with metric-compatible substitutes for the faces the program's data names.
#include "font_internal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace {

// Keeps fonts in a table under numeric handles and turns each FontSpec into a QFont. FontCreate
// resolves the face through FontSubstituteFace, which prefers an installed family and then
// consults the substitutes, and stores the spec beside the result. Lookups by handle go through
// Find; an unknown handle gives FontQFont the default font, which is made on first use and cannot
// be deleted. The state is shared and has no locking.
struct Substitute
{
    std::string_view face;
    std::string_view family;
};

// Faces named by maps, styles and the user interface, with the installed families that share
// their metrics. The symbol face has no drawing of its own yet and falls back to a sans face.
constexpr std::array<Substitute, 9> kSubstitutes{{
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"TimesNewRomanPS", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Zevov S", "DejaVu Sans"},
}};

// Used when the application's font is sized in points, as pixelSize() is then -1.
constexpr int kDefaultPixelHeight = 13;

struct FontEntry
{
    FontSpec spec;
    QFont font;
};

struct FontState
{
    std::unordered_map<std::uint32_t, FontEntry> fonts;
    // Raised before use, so the first handle is 1 and a deleted font's number is not given out
    // again.
    std::uint32_t last = 0;
    FontHandle defaultFont;
};

FontState& Fonts()
{
    static FontState state;
    return state;
}

// Ignores case for ASCII letters alone, independent of the locale. Whole names are compared, so
// "Times" does not match "Times New Roman".
bool SameFace(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool Installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont MakeFont(const FontSpec& spec)
{
    QFont font(QString::fromStdString(FontSubstituteFace(spec.face)));
    font.setPixelSize(spec.height);
    // Only two weights are used: 600 and up is bold, 599 still normal.
    font.setWeight(spec.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

// The pointer holds until that font is deleted; adding fonts does not move map entries.
const FontEntry* Find(FontHandle font)
{
    auto it = Fonts().fonts.find(font.value);
    return it == Fonts().fonts.end() ? nullptr : &it->second;
}

} // namespace

std::string FontSubstituteFace(const std::string& face)
{
    // The font database needs the application object; without one, only the table decides. An
    // installed face wins over its substitute.
    if (QCoreApplication::instance() != nullptr && Installed(QString::fromStdString(face)))
        return face;
    for (const Substitute& substitute : kSubstitutes)
        if (SameFace(face, substitute.face))
            return std::string(substitute.family);
    // An unknown face goes through unchanged, and Qt picks a fallback for it.
    return face;
}

FontHandle FontCreate(const FontSpec& spec)
{
    // Qt takes only positive pixel sizes, so other heights give an empty handle and no entry.
    if (spec.height <= 0)
        return {};
    const FontHandle handle{++Fonts().last};
    Fonts().fonts.emplace(handle.value, FontEntry{spec, MakeFont(spec)});
    return handle;
}

FontHandle FontDefault()
{
    FontState& state = Fonts();
    if (!state.defaultFont) {
        QFont font = QApplication::font();
        FontSpec spec{font.family().toStdString(),
                      font.pixelSize() > 0 ? font.pixelSize() : kDefaultPixelHeight};
        // Fixes the size in pixels, so that the font and its stored spec agree.
        font.setPixelSize(spec.height);
        state.defaultFont = FontHandle{++state.last};
        state.fonts.emplace(state.defaultFont.value, FontEntry{spec, font});
    }
    return state.defaultFont;
}

bool FontDelete(FontHandle font)
{
    // Other code may hold the default handle, so it stays for the whole run.
    if (font == Fonts().defaultFont)
        return false;
    return Fonts().fonts.erase(font.value) > 0;
}

std::optional<FontInfo> FontGetInfo(FontHandle font)
{
    const FontEntry* entry = Find(font);
    if (entry == nullptr)
        return std::nullopt;
    const QFontMetricsF metrics(entry->font);
    FontInfo info;
    info.spec = entry->spec;
    // The family Qt really found, which can differ from the face in the spec.
    info.family = QFontInfo(entry->font).family().toStdString();
    info.ascent = static_cast<int>(std::lround(metrics.ascent()));
    info.descent = static_cast<int>(std::lround(metrics.descent()));
    // The sum of the rounded parts, so the three always agree: 11.5 and 3.5 give 12 + 4 = 16, not
    // 15.
    info.height = info.ascent + info.descent;
    info.averageWidth = static_cast<int>(std::lround(metrics.averageCharWidth()));
    info.maxWidth = static_cast<int>(std::lround(metrics.maxWidth()));
    return info;
}

QFont FontQFont(FontHandle font)
{
    const FontEntry* entry = Find(font);
    if (entry == nullptr)
        entry = Find(FontDefault());
    return entry != nullptr ? entry->font : QFont();
}

// The angle lives in the spec alone, since MakeFont does not put it into the QFont; drawing code
// has to ask for it here. Unknown handles give 0.
int FontAngle(FontHandle font)
{
    const FontEntry* entry = Find(font);
    return entry != nullptr ? entry->spec.angle : 0;
}
