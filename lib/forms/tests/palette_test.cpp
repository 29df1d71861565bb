// The installation palette that the build writes: its entries are the source's, and its ramps keep
// the properties a map reader relies on, judged in CIE L*a*b*.
#include "fixture.h"
#include "graf/palette.h"
#include "platform/colour.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>
#include <sstream>

namespace {

// One entry of the palette source. The flag decides which of the palette's two lists, indexed or
// absolute, the entry is checked against.
struct SourceSlot
{
    bool indexed = true;
    Rgb rgb;
    std::string name;
};

/// The entries of the palette source, read here on their own so that the build's file is judged
/// against the text and not against itself.
std::vector<SourceSlot> ReadSource()
{
    std::ifstream in(std::string(TAVOR_SOURCE_DIR) + "/resources/palettes/install.txt");
    std::vector<SourceSlot> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The name may contain blanks, so it is the rest of the line, after std::ws has dropped
        // the gap before it.
        std::istringstream words(line);
        std::string kind, hex, name;
        words >> kind >> hex >> std::ws;
        std::getline(words, name);
        // The character before the hex digits is dropped. For the digits 0A141E, the shift by 16
        // leaves 10 for red, the shift by 8 gives 0x0A14, cut to 0x14 = 20 for green, and the low
        // byte is 30 for blue.
        const unsigned long value = std::stoul(hex.substr(1), nullptr, 16);
        entries.push_back({kind == "indexed",
                           Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value)},
                           name});
    }
    return entries;
}

// Lightness l runs from 0 for black to 100 for white; a and b are the colour axes, both near 0 for
// a gray.
struct Lab
{
    double l, a, b;
};

// Undoes the sRGB curve, converts to XYZ and divides by the D65 white, so that white gives about 1
// on all three axes. White then has l = 116 - 16 = 100; for black f(0) is 16/116, so l is 0.
Lab ToLab(Rgb rgb)
{
    auto linear = [](std::uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(rgb.red), g = linear(rgb.green), b = linear(rgb.blue);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The straight-line distance in L*a*b*, in which lightness counts as much as either colour axis.
double DeltaE(const Lab& p, const Lab& q)
{
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

/// The entries of each group ("Blues 1" to "Blues 7" form "Blues"; "Class Red" is in "Class").
std::map<std::string, std::vector<SourceSlot>> Groups(const std::vector<SourceSlot>& entries)
{
    // The map sorts the groups by name, but entries within a group keep their source order, which
    // the ramp checks depend on.
    std::map<std::string, std::vector<SourceSlot>> groups;
    for (const SourceSlot& s : entries) {
        if (!s.indexed)
            continue;
        // A digit after the last blank marks a numbered class. Otherwise the first word is the
        // group, and a name without a blank is its own group, since find then gives npos and
        // substr takes it whole.
        const std::size_t blank = s.name.rfind(' ');
        const bool numbered =
            blank != std::string::npos && std::isdigit(static_cast<unsigned char>(s.name[blank + 1]));
        groups[numbered ? s.name.substr(0, blank) : s.name.substr(0, s.name.find(' '))].push_back(s);
    }
    return groups;
}

// These have to match the names that Groups makes from the source; groups.at throws for one that
// is missing.
const char* const kSequential[] = {"Blues", "Greens", "Orange-Red", "Purples", "Grays", "Yellow-Blue"};
const char* const kDiverging[] = {"Brown-Teal", "Red-Blue", "Purple-Green"};
const char* const kQualitative[] = {"Class", "Pastel"};

} // namespace

TEST_F(FormsTest, TheInstallationPaletteHoldsTheSourcesColours)
{
    const std::vector<SourceSlot> source = ReadSource();
    ASSERT_GT(source.size(), 60u);
    PaletteSlots entries;
    // A marker for slots not yet read. An entry missing from the file keeps it and so fails the
    // comparison.
    const PaletteSlot unread{ClrExplicit(1, 2, 3), "unread"};
    for (const SourceSlot& s : source)
        (s.indexed ? entries.indexed : entries.absolute).push_back(unread);
    entries.indexed.push_back(unread); // one slot more than the file fills
    ASSERT_TRUE(ClrPaletteRead(kSystemDir + "/" + kInstallPalette, entries));
    // The source is a single list but the palette keeps two, so each kind has its own counter.
    // This relies on the file keeping the source's order within a kind.
    std::size_t indexed = 0, absolute = 0;
    for (const SourceSlot& s : source) {
        const PaletteSlot& slot = s.indexed ? entries.indexed[indexed++] : entries.absolute[absolute++];
        EXPECT_EQ(slot.colour, ClrExplicit(s.rgb)) << s.name;
        EXPECT_EQ(slot.name, s.name);
    }
    EXPECT_EQ(entries.indexed.back(), unread);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormsTest, PaletteRampsReadInOrder)
{
    const auto groups = Groups(ReadSource());
    for (const char* name : kSequential) {
        SCOPED_TRACE(name);
        const auto& ramp = groups.at(name);
        ASSERT_EQ(ramp.size(), 7u);
        // With a drop of more than 6 at each of the six steps, the last class ends up more than 36
        // darker than the first.
        for (std::size_t i = 1; i < ramp.size(); ++i)
            EXPECT_LT(ToLab(ramp[i].rgb).l, ToLab(ramp[i - 1].rgb).l - 6)
                << "class " << i + 1 << " not darker";
        EXPECT_GT(ToLab(ramp.front().rgb).l, 90) << "the lightest class stays light";
    }
    for (const char* name : kDiverging) {
        SCOPED_TRACE(name);
        const auto& ramp = groups.at(name);
        ASSERT_EQ(ramp.size(), 7u);
        // Index 3 is the middle of seven. The distance of a and b from zero is the chroma, which
        // is small for a colour close to gray.
        const Lab middle = ToLab(ramp[3].rgb);
        EXPECT_LT(std::hypot(middle.a, middle.b), 6) << "a neutral middle";
        // Walks both arms inwards at once: i = 0 compares 0 with 1 and 6 with 5, i = 2 compares 2
        // and 4 with the middle.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_LT(ToLab(ramp[i].rgb).l, ToLab(ramp[i + 1].rgb).l - 6);
            EXPECT_LT(ToLab(ramp[6 - i].rgb).l, ToLab(ramp[5 - i].rgb).l - 6);
        }
        // The two limits work together: with less than 12 of the distance in lightness, more than
        // 38 (the root of 1600 - 144) must lie in a and b.
        const Lab left = ToLab(ramp[0].rgb), right = ToLab(ramp[6].rgb);
        EXPECT_GT(DeltaE(left, right), 40) << "the two arms differ in hue";
        EXPECT_LT(std::abs(left.l - right.l), 12) << "and weigh the same";
    }
    for (const char* name : kQualitative) {
        SCOPED_TRACE(name);
        const auto& set = groups.at(name);
        ASSERT_EQ(set.size(), 8u);
        // The start values sit at the far ends, so real colours replace them. As j starts after i,
        // eight classes give 28 different pairs.
        double nearest = 1e9, lightest = 0, darkest = 100;
        for (std::size_t i = 0; i < set.size(); ++i) {
            lightest = std::max(lightest, ToLab(set[i].rgb).l);
            darkest = std::min(darkest, ToLab(set[i].rgb).l);
            for (std::size_t j = i + 1; j < set.size(); ++j)
                nearest = std::min(nearest, DeltaE(ToLab(set[i].rgb), ToLab(set[j].rgb)));
        }
        EXPECT_GT(nearest, 15) << "every two classes are told apart";
        EXPECT_LT(lightest - darkest, 30) << "no class outweighs the others";
    }
}

// Draws the palette as labelled swatches into tests/forms_palettes.png, one group a row.
TEST_F(FormsTest, PaletteSwatchesRender)
{
    const std::vector<SourceSlot> source = ReadSource();
    std::vector<std::pair<std::string, std::vector<SourceSlot>>> rows;
    for (const SourceSlot& s : source) {
        // A list of one entry reuses the naming rule of Groups. An absolute entry gives an empty
        // map, so begin() is used only for an indexed one.
        const auto groups = Groups({s});
        const std::string group = s.indexed ? groups.begin()->first : "Features";
        // A new row starts whenever the group changes, so a group interrupted in the source takes
        // more than one row.
        if (rows.empty() || rows.back().first != group)
            rows.push_back({group, {}});
        rows.back().second.push_back(s);
    }
    // Pixel sizes shared by the drawing and the check below. A swatch is 66 by 28, which leaves
    // white gaps of 4 and 6 in its cell.
    constexpr int kLabel = 120, kCell = 70, kRow = 34, kTop = 8;
    std::size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, row.second.size());
    QImage image(kLabel + kCell * static_cast<int>(widest) + 8,
                 kTop + kRow * static_cast<int>(rows.size()) + 8, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background is filled first.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int y = kTop + static_cast<int>(r) * kRow;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, y, kLabel - 8, kRow - 6), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(rows[r].first));
        for (std::size_t c = 0; c < rows[r].second.size(); ++c) {
            const Rgb rgb = rows[r].second[c].rgb;
            painter.fillRect(kLabel + static_cast<int>(c) * kCell, y, kCell - 4, kRow - 6,
                             QColor(rgb.red, rgb.green, rgb.blue));
        }
    }
    // Painting has to end before the image is saved and its pixels are read.
    painter.end();
    const std::string path = kSystemDir + "/../../tests/forms_palettes.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // Every swatch shows its colour.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].second.size(); ++c) {
            // Samples inside the swatch. For row 1, column 2 the point is x = 120 + 140 + 35 =
            // 295, y = 8 + 34 + 17 = 59, within the painted 260 to 325 and 42 to 69.
            const QColor shown = image.pixelColor(kLabel + static_cast<int>(c) * kCell + kCell / 2,
                                                  kTop + static_cast<int>(r) * kRow + kRow / 2);
            const Rgb rgb = rows[r].second[c].rgb;
            EXPECT_EQ(shown, QColor(rgb.red, rgb.green, rgb.blue)) << rows[r].second[c].name;
        }
}
