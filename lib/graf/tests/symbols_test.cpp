// The symbol set: every code has its own outline, the fixed roles look as they should, and far-off
// placement neither wraps nor overflows.
#include "drawsheet.h"
#include "graf/symbols.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks symbols both as pixels and as placed geometry. Raster looks up an outline, places it in
// the middle of a small sheet, paints it and reads the sheet back as text, so that two symbols can
// be compared as strings and single pixels probed by index. The far-off checks paint nothing and
// only ask whether placement returned any parts.
constexpr int kCell = 48;
const DeviceRect kAll{-100000, -100000, 100000, 100000};

/// The symbol drawn black on white in a cell, as a string of '#' and '.'.
std::string Raster(int code)
{
    DrawSheet sheet(kCell, kCell);
    const SymbolOutline* outline = SymbolOutlineOrFallback(code);
    if (outline == nullptr)
        return {};
    SymbolPaint(sheet.Dc(), SymbolPlace(*outline, kCell / 2.0, kCell / 2.0, 40, 0, kAll), kRgbBlack);
    std::string out;
    // Rows are appended one after another, so pixel (x, y) is character y * kCell + x; the
    // threshold at 128 turns smoothed edges into plain ink or paper.
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            out += sheet.Pixel(x, y).red < 128 ? '#' : '.';
    return out;
}

TEST(Symbols, EveryCodeHasItsOwnOutline)
{
    std::map<std::string, int> seen;
    std::map<std::string, int> names;
    for (int code = kSymbolFirstCode; code <= kSymbolLastCode; ++code) {
        const SymbolOutline* outline = SymbolOutlineOf(code);
        ASSERT_NE(outline, nullptr) << code;
        EXPECT_EQ(outline->code, code);
        EXPECT_TRUE(names.emplace(std::string(outline->name), code).second) << outline->name;
        const std::string r = Raster(code);
        EXPECT_NE(r.find('#'), std::string::npos) << code;
        // emplace keeps an existing entry, so on a duplicate raster it->second is the earlier code
        // with the same look.
        const auto [it, fresh] = seen.emplace(r, code);
        EXPECT_TRUE(fresh) << code << " looks like " << it->second;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSymbolCount));
}

TEST(Symbols, FixedRolesAndTheFallback)
{
    const std::string circle = Raster(kSymbolThemeDefault);
    const auto at = [](const std::string& r, int x, int y) {
        return r[static_cast<std::size_t>(y * kCell + x)] == '#';
    };
    EXPECT_TRUE(at(circle, 24, 24));
    EXPECT_TRUE(at(circle, 24 + 14, 24));
    // This point is 14 x sqrt(2), about 19.8, from the centre, against 14 for the one above.
    EXPECT_FALSE(at(circle, 24 + 14, 24 + 14)); // round, not square
    const std::string cross = Raster(kSymbolCross);
    EXPECT_TRUE(at(cross, 24, 24 + 14));
    EXPECT_TRUE(at(cross, 24 + 14, 24));
    // Blank between the arms: an upright cross, not a diagonal one.
    EXPECT_FALSE(at(cross, 24 + 12, 24 + 12));
    EXPECT_NE(SymbolOutlineOf(kSymbolNeutral), nullptr);
    // Code 250 has no outline of its own and borrows the fallback's; 256 and -1 get null even
    // there.
    EXPECT_EQ(SymbolOutlineOf(250), nullptr);
    EXPECT_EQ(SymbolOutlineOrFallback(250), SymbolOutlineOf(kSymbolFallback));
    EXPECT_EQ(SymbolOutlineOrFallback(256), nullptr);
    EXPECT_EQ(SymbolOutlineOrFallback(-1), nullptr);
}

TEST(Symbols, FarOffSymbolsAreLeftOutInsteadOfWrapping)
{
    const SymbolOutline& s = *SymbolOutlineOf(kSymbolThemeDefault);
    const DeviceRect window{0, 0, 640, 480};
    EXPECT_FALSE(SymbolPlace(s, 320, 240, 20, 0, window).parts.empty());
    // 65,536 + 100 would land at 100 if placement wrapped at 16 bits.
    EXPECT_TRUE(SymbolPlace(s, 65636, 240, 20, 0, window).parts.empty());
    // 3.0e9 exceeds the largest signed 32-bit value, 2,147,483,647.
    EXPECT_TRUE(SymbolPlace(s, 3.0e9, -3.0e9, 20, 0, window).parts.empty());
    const PlacedSymbol turned = SymbolPlace(*SymbolOutlineOf(70), 320, 240, 40, 90, window);
    EXPECT_FALSE(turned.parts.empty());
}

} // namespace
