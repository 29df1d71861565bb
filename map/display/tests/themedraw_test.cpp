// Themes drawn on the page from the sample files: the five-class county map, whose regions show
// the swatch colour of their range's legend row and whose county without a rate shows the no-data
// style; rivers as a ranged line theme, cities as proportional symbols and states as dot density,
// each with its legend beside the map. The values come from the layers' linked tables, read by the
// expression language through the map database.
#include "db/files.h"
#include "db/indexes.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "dbf/table.h"
#include "display/elements.h"
#include "display/themelegend.h"
#include "mapfixture.h"
#include "platform/colour.h"
#include "testsupport/pixels.h"
#include "testsupport/tablestruct.h"

#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

constexpr int kLegendFrame = 7;
constexpr int kCountyClasses = 5;
constexpr int kSamplesPerClass = 6;

/// The window pixel of a map point (rows of the image from the top).
QPoint PixelOf(MapPoint world)
{
    SGrafSelectElement(kElemMap);
    SGrafSetCoordMode(kCoordWorld);
    const SmallPoint p = SGrafWorldToVdc(world);
    return {p.x, kPageHeight - 1 - p.y};
}

/// The pixels of the image inside an element's clip rectangle.
QRect ElementPixels(PageElementId id)
{
    const auto& clip = SGrafElement(id).vdcClip;
    return QRect(QPoint(clip.xmin, kPageHeight - 1 - clip.ymax),
                 QPoint(clip.xmax, kPageHeight - 1 - clip.ymin));
}

/// True when every pixel within two of the point has its colour: the point lies inside a region,
/// away from its outline.
bool Interior(const QImage& image, QPoint p)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixelColor(p.x() + dx, p.y() + dy) != image.pixelColor(p))
                return false;
    return true;
}

/// The pixels of the image within a rectangle whose colour is near the colour.
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += TestNear(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

class ThemeDraw : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        ThmLegendStart();
        // The map on the left of the page and the legend frame on its right.
        SGrafSetViewport(kElemMap, {400, 1500, 7800, 7600});
        PageElementAt(kLegendFrame).present = 1;
        Place(PageElementId{kLegendFrame}, {8000, 1500, 10600, 7600});
        MapZoomAllViews();
    }

    /// A number read through the feature from a field of its layer (a blank reads kBlank).
    double Number(FeatureHandle h, std::string_view name)
    {
        const FieldId field = DbFindField(*db_, LyrHandleLayer(*db_, h), name);
        EXPECT_TRUE(field.Valid()) << name;
        std::array<std::uint8_t, 8> bytes{};
        const int r = DbGetValue(*db_, h, field, bytes, static_cast<std::int32_t>(ValueType::Double));
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        return r == -2 ? themetest::kBlank : value;
    }

    /// The label point of a region, a point inside it, as its column holds it.
    MapPoint LabelPoint(FeatureHandle h)
    {
        const FieldId field = DbFindField(*db_, LyrHandleLayer(*db_, h), "_LABELPOS");
        std::array<std::uint8_t, 8> bytes{};
        EXPECT_EQ(DbGetValue(*db_, h, field, bytes, 0), 0);
        MapPoint p;
        std::memcpy(&p.x, bytes.data(), sizeof p.x);
        std::memcpy(&p.y, bytes.data() + sizeof p.x, sizeof p.y);
        return p;
    }

    /// Gives the page's title a text.
    static void Title(const std::string& text)
    {
        PageTitle().lines[0].text = text;
        PageTitle().lines[0].attr.size = 2400;
    }

    /// The range of a value as the ranges read: the first whose bounds hold it; -1 for none.
    static int RangeOf(const std::vector<RangeRecord>& ranges, double v)
    {
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (ranges[i].minimum <= v && v <= ranges[i].maximum)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<RangeRecord> Ranges(LayerId layer)
    {
        RangeSettings s;
        ThmGetRangeSettings(layer, 0, false, s);
        std::vector<RangeRecord> ranges(static_cast<std::size_t>(s.count));
        for (int i = 0; i < s.count; ++i)
            ThmGetRange(layer, 0, i, ranges[static_cast<std::size_t>(i)]);
        return ranges;
    }

    /// Gives a layer one theme of a kind on a field, its legend in the legend frame.
    void ThemeWithLegend(LayerId layer, ThemeKind kind, const std::string& field)
    {
        OneTheme(layer, kind, field);
        ASSERT_EQ(ThmSetLegendFrame(layer, 0, kLegendFrame), 0);
    }

    /// The cities of the sample table as a point table: ID, POP, LON, LAT.
    LayerId Cities()
    {
        TestTableStructure tbs({{"ID", kTbsCharacter, 8},
                                {"POP", kTbsNumber, 10},
                                {"LON", kTbsNumber, 12, 6},
                                {"LAT", kTbsNumber, 12, 6}});
        tbs.Key("ID").Points("LON", "LAT");
        const std::string path = (dir_ / "cities.dbf").string(), system = "LL";
        const FileHandle f = DbCreateFile(*db_, path, nullptr, &system, tbs);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        EXPECT_EQ(DbCommitFile(*db_, f), DbResult::Ok);
        const TableHandle table{static_cast<std::uint16_t>(DbFileSlotGet(*db_, f)->engine)};
        for (const CityRow& row : ReadCities()) {
            EXPECT_GE(DbfAppendBlank(table), 0);
            const std::string fields[] = {row.id, row.pop, row.lon, row.lat};
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(DbfPutFieldText(FieldOf(table, c), fields[c]), 1);
        }
        EXPECT_GE(IdxBuildPointIndex(*db_, *DbFileSlotGet(*db_, f)), 0);
        const LayerId layer = LyrFileLayer(*db_, f.value);
        KeepLayerFile(layer, f);
        return layer;
    }

    struct CityRow
    {
        std::string id, pop, lon, lat, state;
    };

    /// The rows of the sample cities (ID, NAME, STATE, POP, LAT, LON; a quoted field may hold a comma).
    static std::vector<CityRow> ReadCities()
    {
        std::ifstream in(TAVOR_SYSTEM_DIR "/samples/us_cities.csv");
        std::vector<CityRow> rows;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> cells(1);
            bool quoted = false;
            for (char ch : line) {
                if (ch == '"')
                    quoted = !quoted;
                else if (ch == ',' && !quoted)
                    cells.emplace_back();
                else if (ch != '\r')
                    cells.back() += ch;
            }
            if (cells.size() == 6)
                rows.push_back({cells[0], cells[3], cells[5], cells[4], cells[2]});
        }
        return rows;
    }
};

TEST_F(ThemeDraw, EachCountyShowsTheSwatchOfItsRangeAndTheCountyWithoutARateTheNoDataStyle)
{
    PlainStyles();
    Title("Unemployment by county");
    ThemeWithLegend(counties, ThemeKind::RangedFill, "UNEMP");
    RangeSettings rs;
    ThmGetRangeSettings(counties, 0, false, rs);
    rs.count = kCountyClasses;
    rs.noData.style.fill = {ClrExplicit(120, 60, 160), kColourNone, 1, kDensityFull};
    ASSERT_EQ(ThmSetRangeSettings(counties, 0, rs), 0);
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    ASSERT_FALSE(screen.isNull());
    Save(screen, "county_theme");

    // The legend: five ranges (ascending), others and no data, each in its own colour.
    const std::vector<RangeRecord> ranges = Ranges(counties);
    ASSERT_EQ(ranges.size(), static_cast<std::size_t>(kCountyClasses));
    const std::vector<QColor> swatches = TestFindSwatches(screen, ElementPixels(PageElementId{kLegendFrame}));
    ASSERT_GE(swatches.size(), static_cast<std::size_t>(kCountyClasses + 1));
    std::set<QRgb> colours;
    for (int i = 0; i < kCountyClasses; ++i) {
        EXPECT_TRUE(TestNear(swatches[static_cast<std::size_t>(i)],
                             TestQColor(ranges[static_cast<std::size_t>(i)].style.fill.foreground), 2))
            << i;
        colours.insert(swatches[static_cast<std::size_t>(i)].rgb());
    }
    EXPECT_EQ(colours.size(), static_cast<std::size_t>(kCountyClasses));
    const QColor noData = swatches.back();
    EXPECT_EQ(noData, QColor(120, 60, 160));

    // Sample counties of every class at their label points, away from outlines.
    std::vector<int> sampled(kCountyClasses, 0);
    int blank = 0;
    for (FeatureHandle h : Features(counties)) {
        const double rate = Number(h, "UNEMP");
        const QPoint p = PixelOf(LabelPoint(h));
        if (rate == themetest::kBlank) {
            ++blank;
            EXPECT_EQ(screen.pixelColor(p), noData) << "the county without a rate";
            continue;
        }
        const int range = RangeOf(ranges, rate);
        ASSERT_GE(range, 0) << rate;
        int& n = sampled[static_cast<std::size_t>(range)];
        if (n >= kSamplesPerClass || !Interior(screen, p))
            continue;
        ++n;
        EXPECT_EQ(screen.pixelColor(p), swatches[static_cast<std::size_t>(range)])
            << "rate " << rate << " at " << p.x() << "," << p.y();
    }
    EXPECT_EQ(blank, 1);
    for (int i = 0; i < kCountyClasses; ++i)
        EXPECT_EQ(sampled[static_cast<std::size_t>(i)], kSamplesPerClass) << "class " << i;
}

TEST_F(ThemeDraw, RangedLineAndSymbolThemesShowEveryRangeOnTheMapAndInTheLegend)
{
    struct Case
    {
        const char* title;
        ThemeKind kind;
        const char* field;
        const char* picture;
    };
    const Case cases[] = {
        {"Rivers by length", ThemeKind::RangedLine, "_PERIM", "river_ranges"},
        {"Cities by population", ThemeKind::RangedSymbol, "POP", "city_ranges"},
    };
    PlainStyles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const bool lines = c.kind == ThemeKind::RangedLine;
        const LayerId layer = lines ? OpenSample("us_rivers") : Cities();
        Title(c.title);
        ThemeWithLegend(layer, c.kind, c.field);
        RangeSettings rs;
        ThmGetRangeSettings(layer, 0, false, rs);
        rs.count = 3;
        ASSERT_EQ(ThmSetRangeSettings(layer, 0, rs), 0);
        ASSERT_GE(RedrawAll(), 0);
        const QImage screen = Screen();
        Save(screen, c.picture);
        const std::vector<RangeRecord> ranges = Ranges(layer);
        ASSERT_EQ(ranges.size(), 3u);
        std::set<QRgb> colours;
        std::int32_t sum = 0;
        for (const RangeRecord& r : ranges) {
            SCOPED_TRACE(r.minimum);
            EXPECT_GT(r.actualCount, 0);
            sum += r.actualCount;
            const QColor colour = TestQColor(lines ? r.style.line.colour : r.style.symbol.colour);
            colours.insert(colour.rgb());
            EXPECT_GT(CountNear(screen, ElementPixels(kElemMap), colour, 40), 20);
            EXPECT_GT(CountNear(screen, ElementPixels(PageElementId{kLegendFrame}), colour, 40), 20);
        }
        EXPECT_EQ(colours.size(), 3u);
        // Every feature is in a range.
        EXPECT_EQ(sum, static_cast<std::int32_t>(Features(layer).size()));
        CloseLayer(layer);
    }
}

TEST_F(ThemeDraw, CitiesAsProportionalSymbolsGrowWithTheirPopulation)
{
    PlainStyles();
    Title("Cities by population");
    const LayerId cities = Cities();
    ThemeWithLegend(cities, ThemeKind::PropSymbol, "POP");
    ProportionalRecord p;
    ThmGetProportional(cities, 0, false, p);
    p.positive.symbol.colour = ClrExplicit(30, 90, 200);
    ASSERT_EQ(ThmSetProportional(cities, 0, p), 0);
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    Save(screen, "city_theme");
    const QColor blue(30, 90, 200);
    const auto blueAround = [&](MapPoint at, int half) {
        const QPoint c = PixelOf(at);
        return CountNear(screen, QRect(c - QPoint(half, half), c + QPoint(half, half)), blue, 30);
    };
    // New York, the largest, is a disc wider than 15 pixels; Mendocino, the smallest (548), a dot.
    EXPECT_EQ(blueAround({-73'981'963, 40'751'925}, 7), 15 * 15);
    const std::vector<CityRow> rows = ReadCities();
    const auto smallest = std::min_element(rows.begin(), rows.end(), [](const CityRow& a, const CityRow& b) {
        return std::stod(a.pop) < std::stod(b.pop);
    });
    ASSERT_EQ(smallest->pop, "548");
    const MapPoint town{static_cast<std::int32_t>(std::lround(std::stod(smallest->lon) * 1e6)),
                        static_cast<std::int32_t>(std::lround(std::stod(smallest->lat) * 1e6))};
    EXPECT_LT(blueAround(town, 7), 15 * 15 / 4);
    // The legend's largest entry is drawn as large as New York's symbol.
    EXPECT_GT(CountNear(screen, ElementPixels(PageElementId{kLegendFrame}), blue, 30), 15 * 15);
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates + static_cast<std::int32_t>(rows.size()));
}

TEST_F(ThemeDraw, StatesAsDotDensityShowDotsWhereTheirCitiesLive)
{
    PlainStyles();
    Title("City population by state");
    // Each state's column holds the population of its cities in the sample table.
    std::map<std::string, double> population;
    for (const CityRow& row : ReadCities())
        population[row.state] += std::stod(row.pop);
    themetest::Column column;
    for (FeatureHandle h : Features(states)) {
        const auto it = population.find(FeatureText(h, GeoColumn::Name));
        column.numbers.push_back(it == population.end() ? themetest::kBlank : it->second);
    }
    SetColumn(states, "CITYPOP", column);
    ThemeWithLegend(states, ThemeKind::DotDensity, "CITYPOP");
    // Small dots of 50,000 people each.
    ProportionalRecord p;
    ThmGetProportional(states, 0, false, p);
    p.positive.symbol.colour = ClrExplicit(20, 120, 40);
    p.positive.symbol.size = 30;
    p.low = 50'000;
    ASSERT_EQ(ThmSetProportional(states, 0, p), 0);
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    Save(screen, "state_dots");
    const QColor green(20, 120, 40);
    // California's cities hold far more people than those of Montana, Wyoming and the Dakotas.
    const auto greenIn = [&](std::string_view name) {
        for (FeatureHandle h : Features(states))
            if (FeatureText(h, GeoColumn::Name) == name) {
                const QPoint c = PixelOf(LabelPoint(h));
                return CountNear(screen, QRect(c - QPoint(20, 20), c + QPoint(20, 20)), green, 30);
            }
        ADD_FAILURE() << name;
        return 0;
    };
    const int california = greenIn("California");
    EXPECT_GT(california, 100);
    for (const char* state : {"Montana", "Wyoming", "North Dakota", "South Dakota"})
        EXPECT_LT(greenIn(state) * 5, california) << state;
    EXPECT_GT(CountNear(screen, ElementPixels(PageElementId{kLegendFrame}), green, 30), 0);
}

} // namespace
