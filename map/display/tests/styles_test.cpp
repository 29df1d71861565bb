// Feature styles: the layer's own style without themes, the range, proportional size and dot
// count a theme gives a feature, two themes sharing the aspects, and the check before a redraw.
#include "display/ranges.h"
#include "display/styles.h"
#include "display/thmstats.h"
#include "lyrnew/props.h"
#include "themefixture.h"

namespace themetest {
namespace {

// Feature style lookups are run here on small layers whose values are picked to land on bounds,
// gaps and extremes. Each test builds a layer, attaches its themes, takes a LayerDrawInfo from
// Info and passes it with a feature to the lookups. A result of 0 means the layer's own style was
// used, 1 that a theme supplied the style, and -1 that the lookup failed. The info holds the theme
// count found at the moment of the call, so it has to be taken after the themes are set.
class Styles : public ThemeTest
{
protected:
    LayerDrawInfo Info(LayerId layer, LayerDrawMask mask = kLayerDrawFill)
    {
        LayerDrawInfo info;
        info.layer = layer;
        info.index = 0;
        info.themeCount = MapLayerThemeCount(layer);
        info.type = static_cast<LayerType>(LyrGetType(*db_, layer));
        // The mask names the drawing pass. A theme only affects the pass it belongs to, so tests
        // of symbol and dot themes must pass their own mask instead of the fill default.
        info.drawMask = mask;
        return info;
    }
    /// Three ranges [1, 19], [19, 37], [37, 40] in red, green and blue.
    void ThreeRanges(LayerId layer)
    {
        // The settings are read, changed and written back, so fields not named here keep their
        // values. The count goes in before the three records are filled.
        RangeSettings rs;
        ThmGetRangeSettings(layer, 0, false, rs);
        rs.count = 3;
        rs.method = kMethodAsGiven;
        ThmSetRangeSettings(layer, 0, rs);
        const ColourValue colours[] = {ClrExplicit(255, 0, 0), ClrExplicit(0, 255, 0),
                                       ClrExplicit(0, 0, 255)};
        // Four bounds make three ranges, as each range's top is also the next one's bottom: i = 1
        // gives 19 to 37.
        const double bounds[] = {1, 19, 37, 40};
        for (std::size_t i = 0; i < 3; ++i) {
            // The pointer leads into the layer's stored record, so these writes take effect
            // without a set call.
            RangeRecord& r = ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[0].range[i];
            r.style.fill.foreground = colours[i];
            r.minimum = bounds[i];
            r.maximum = bounds[i + 1];
        }
    }
};

TEST_F(Styles, ALayerWithoutThemesKeepsItsOwnStyle)
{
    const LayerId layer = OpenSample("us_states");
    FillAttr fill;
    fill.foreground = ClrExplicit(12, 34, 56);
    fill.pattern = 3;
    LyrSetFillAttr(*db_, layer, kStyleAll, fill);
    const FeatureHandle feature = Features(layer).front();
    const LayerDrawInfo info = Info(layer);
    EXPECT_EQ(info.themeCount, 0);
    FillAttr got;
    EXPECT_EQ(MapFeatureFill(feature, info, got), 0);
    EXPECT_EQ(got, fill);
    LineAttr line, own;
    LyrGetLineAttr(*db_, layer, kStyleAll, own);
    EXPECT_EQ(MapFeatureLine(feature, info, line), 0);
    EXPECT_EQ(line, own);
    SymbolAttr symbol, ownSymbol;
    LyrGetSymbolAttr(*db_, layer, kStyleAll, ownSymbol);
    EXPECT_EQ(MapFeatureSymbol(feature, info, symbol), 0);
    EXPECT_EQ(symbol, ownSymbol);
    // 77 is a marker. Without a theme the lookup must leave the dot count untouched, which a start
    // value of 0 could not show.
    std::int32_t dots = 77;
    EXPECT_EQ(MapFeatureThemeSymbol(feature, info, symbol, dots), 0);
    EXPECT_EQ(dots, 77);
}

TEST_F(Styles, RangedFillByValueWithSharedBoundsOthersAndNoData)
{
    // Values per feature: on a shared bound, inside, missing, beyond the requested top.
    const LayerId layer = SmallLayer({1, 19, 20, kBlank, 55, 37});
    OneTheme(layer, ThemeKind::RangedFill, "V");
    ThreeRanges(layer);
    RangeSettings rs;
    // Reading the settings again keeps the count and method stored by ThreeRanges, while only the
    // styles of the two extra rows change.
    ThmGetRangeSettings(layer, 0, false, rs);
    rs.others.style.fill.foreground = ClrExplicit(9, 9, 9);
    rs.noData.style.fill.foreground = ClrExplicit(200, 200, 200);
    ThmSetRangeSettings(layer, 0, rs);
    const LayerDrawInfo info = Info(layer);
    EXPECT_EQ(info.themeCount, 1);
    const std::vector<FeatureHandle> f = Features(layer);
    struct Row
    {
        std::size_t feature;
        int range;
        ColourValue colour;
    };
    const ColourValue red = ClrExplicit(255, 0, 0), green = ClrExplicit(0, 255, 0);
    const Row rows[] = {
        {0, 0, red},
        {1, 0, red}, // 19 is the first range's top and the second's bottom: the lower wins
        {2, 1, green},
        {3, kThmNoDataRow, ClrExplicit(200, 200, 200)},
        {4, kThmOthersRow, ClrExplicit(9, 9, 9)}, // 55 lies in no range
        {5, 1, green},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.feature);
        FillAttr fill;
        EXPECT_EQ(MapFeatureFill(f[r.feature], info, fill), 1);
        EXPECT_EQ(fill.foreground, r.colour);
    }
    EXPECT_EQ(MapRangeOfNumber(19, 0, false, layer), 0);
    // 40 is the top of the last range and still belongs to it, so both ends of a range are
    // inclusive.
    EXPECT_EQ(MapRangeOfNumber(40, 0, false, layer), 2);
    EXPECT_EQ(MapRangeOfNumber(kBlank * 1.2, 0, false, layer), kThmNoDataRow); // the whole band
    // The symbol and dot passes of a fill theme keep the layer's own fill.
    FillAttr own, fill;
    LyrGetFillAttr(*db_, layer, kStyleAll, own);
    EXPECT_EQ(MapFeatureFill(f[0], Info(layer, kLayerDrawSymbol), fill), 0);
    EXPECT_EQ(fill, own);
}

TEST_F(Styles, TextThemesMatchTrimmedTexts)
{
    const LayerId layer = SmallTextLayer({"  Oak ", "elm", "", "Ash"});
    OneTheme(layer, ThemeKind::RangedFill, "T");
    RangeSettings rs;
    ThmGetRangeSettings(layer, 0, false, rs);
    // The count of 2 is stored first, so that both range 0 and range 1 exist when they are set
    // below.
    rs.count = 2;
    ThmSetRangeSettings(layer, 0, rs);
    RangeRecord r;
    // A list with an empty second part matches one value. The feature's text "  Oak " matches it
    // once the blanks are trimmed and case is ignored.
    r.valueList = "oak||";
    r.style.fill.foreground = ClrExplicit(1, 1, 1);
    ThmSetRange(layer, 0, 0, r);
    // Two filled parts span the texts from B to F. "elm" falls inside only because case is
    // ignored: by character code a small e sorts after a capital F.
    r.valueList = "B|F|";
    r.style.fill.foreground = ClrExplicit(2, 2, 2);
    ThmSetRange(layer, 0, 1, r);
    const std::vector<FeatureHandle> f = Features(layer);
    const LayerDrawInfo info = Info(layer);
    FillAttr fill;
    ASSERT_EQ(MapFeatureFill(f[0], info, fill), 1);
    EXPECT_EQ(fill.foreground, ClrExplicit(1, 1, 1));
    ASSERT_EQ(MapFeatureFill(f[1], info, fill), 1);
    EXPECT_EQ(fill.foreground, ClrExplicit(2, 2, 2));
    EXPECT_EQ(MapRangeOfText("", 0, true, layer), kThmNoDataRow);
    // "Ash" sorts before B and is not "oak", so no range takes it.
    EXPECT_EQ(MapRangeOfText("Ash", 0, false, layer), kThmOthersRow);
}

TEST_F(Styles, ProportionalSizesGrowByAreaAndStopAtTheirCaps)
{
    struct Case
    {
        const char* name;
        int kind;
        double low, high;
        std::int16_t sizeLow, sizeHigh;
        bool clampHigh;
        double value;
        std::int32_t size;
    };
    // Kind 2 grows by the square root: sqrt(50 / 100) * 500 = 353.6, cut to 353. Kind 1 is linear:
    // 5 + 15 * 0.5 = 12.5, cut to 12, and at 1000 it runs on past the high size to 5 + 15 * 10 =
    // 155. Lines and symbols stop at 12000, fills at 100, and clampHigh stops at sizeHigh. At -500
    // the line gives -70, which is raised to 0. With low equal to high the low size is used, so
    // there is no division by zero.
    const Case cases[] = {
        {"symbol area", 2, 0, 100, 0, 500, false, 50, 353},
        {"symbol at H", 2, 0, 100, 0, 500, false, 100, 500},
        {"line midway", 1, 0, 100, 5, 20, false, 50, 12},
        {"line beyond H", 1, 0, 100, 5, 20, false, 1000, 155},
        {"line far beyond", 1, 0, 100, 5, 20, false, 1e15, 12000},
        {"symbol far beyond", 2, 0, 1, 0, 32767, false, 1e12, 12000},
        {"fill cap", 0, 0, 100, 0, 100, false, 250, 100},
        {"clamped", 1, 0, 100, 5, 20, true, 1000, 20},
        {"below zero", 1, 0, 100, 5, 20, false, -500, 0},
        {"no spread", 1, 10, 10, 7, 9, false, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProportionalRecord p;
        p.low = c.low;
        p.high = c.high;
        p.sizeLow = c.sizeLow;
        p.sizeHigh = c.sizeHigh;
        p.clampHigh = c.clampHigh ? 1 : 0;
        EXPECT_EQ(MapProportionalSize(0, c.value, p, c.kind), c.size);
    }
}

TEST_F(Styles, ProportionalSymbolsTakeTheirSizeAndSignStyle)
{
    const LayerId layer = SmallLayer({50, -20, kBlank});
    OneTheme(layer, ThemeKind::PropSymbol, "V");
    ProportionalRecord p;
    // The record is read first so that p also holds the positive and negative styles the checks
    // below compare with.
    ThmGetProportional(layer, 0, false, p);
    p.low = 0;
    p.high = 100;
    p.sizeLow = 0;
    p.sizeHigh = 500;
    ThmSetProportional(layer, 0, p);
    const std::vector<FeatureHandle> f = Features(layer);
    const LayerDrawInfo info = Info(layer, kLayerDrawSymbol);
    SymbolAttr s;
    ASSERT_EQ(MapFeatureSymbol(f[0], info, s), 1);
    EXPECT_EQ(s.size, 353);
    EXPECT_EQ(s.colour, p.positive.symbol.colour);
    ASSERT_EQ(MapFeatureSymbol(f[1], info, s), 1);
    EXPECT_EQ(s.colour, p.negative.symbol.colour);
    // -20 lies below the low end of 0, so the size bottoms out at 0 while the colour still comes
    // from the negative style.
    EXPECT_EQ(s.size, 0);
    ASSERT_EQ(MapFeatureSymbol(f[2], info, s), 1); // no value: the style without a size
    EXPECT_EQ(s.size, p.positive.symbol.size);
}

TEST_F(Styles, DotCountsRoundAndNeverDivideByZero)
{
    const LayerId layer = SmallLayer({4, 5, -12, 1e12, kBlank});
    OneTheme(layer, ThemeKind::DotDensity, "V");
    ProportionalRecord p;
    ThmGetProportional(layer, 0, false, p);
    p.low = 10; // per dot
    p.sizeHigh = 500;
    ThmSetProportional(layer, 0, p);
    const std::vector<FeatureHandle> f = Features(layer);
    const LayerDrawInfo info = Info(layer, kLayerDrawDots);
    // At 10 per dot, 4 gives 0.4 and rounds to 0, while 5 gives 0.5 and rounds up to 1. -12 counts
    // by its magnitude, 1.2, and so gives 1. 1e12 is held to the cap of 500 in sizeHigh, and a
    // missing value gives no dots.
    const std::int32_t expected[] = {0, 1, 1, 500, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        SymbolAttr s;
        // Starting from -1 shows that an expected 0 was really written by the lookup.
        std::int32_t dots = -1;
        ASSERT_EQ(MapFeatureThemeSymbol(f[i], info, s, dots), 1);
        EXPECT_EQ(dots, expected[i]);
        EXPECT_EQ(s.colour, i == 2 ? p.negative.symbol.colour : p.positive.symbol.colour);
    }
    // A dot worth 0 must yield no dots instead of a division by zero. The earlier info still
    // serves, since the lookup reads the proportional record at each call.
    p.low = 0;
    ThmSetProportional(layer, 0, p);
    SymbolAttr s;
    std::int32_t dots = -1;
    ASSERT_EQ(MapFeatureThemeSymbol(f[1], info, s, dots), 1);
    EXPECT_EQ(dots, 0);
}

TEST_F(Styles, TwoThemesShareTheAspectsByTheirOwners)
{
    const LayerId layer = SmallLayer({10, 90});
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 2;
    h.field = {"V", "V"};
    h.kind = {ThemeKind::RangedFill, ThemeKind::PropFill};
    // The owners are theme indexes: theme 0 decides colour and pattern, theme 1 the size, which
    // for a fill is its density.
    h.colourOwner = 0;
    h.sizeOwner = 1;
    h.patternOwner = 0;
    ThmSetHeader(layer, h);
    RangeSettings rs;
    ThmGetRangeSettings(layer, 0, false, rs);
    rs.count = 1;
    ThmSetRangeSettings(layer, 0, rs);
    ThemeRecord* r = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    r->body[0].range[0].style.fill.foreground = ClrExplicit(255, 0, 0);
    r->body[0].range[0].style.fill.pattern = 4;
    // 30 differs from the expected 90, so a density wrongly taken from the first theme would show
    // up.
    r->body[0].range[0].style.fill.density = 30;
    ProportionalRecord p;
    ThmGetProportional(layer, 1, false, p);
    p.low = 0;
    p.high = 100;
    ThmSetProportional(layer, 1, p);
    const LayerDrawInfo info = Info(layer);
    // Two themes in use give 3 here, not 2, so themeCount must not be read as a plain number of
    // themes.
    EXPECT_EQ(info.themeCount, 3);
    FillAttr fill;
    ASSERT_EQ(MapFeatureFill(Features(layer)[1], info, fill), 1);
    EXPECT_EQ(fill.density, 90);                        // the second theme's size
    EXPECT_EQ(fill.foreground, ClrExplicit(255, 0, 0)); // the first theme's colour
    EXPECT_EQ(fill.pattern, 4);
}

TEST_F(Styles, AFieldThatChangedItsTypeFailsTheLookup)
{
    const LayerId layer = SmallLayer({1, 2});
    OneTheme(layer, ThemeKind::RangedFill, "V");
    // The ranges are computed while V is still numeric. The column is then replaced by text, which
    // leaves the theme's ranges at odds with its field.
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    Column text;
    text.text = true;
    text.texts.assign(Features(layer).size(), "x");
    SetColumn(layer, "V", text);
    // Clearing earlier errors ensures that the code checked at the end was raised by the lookup
    // itself.
    ErrReset();
    FillAttr fill;
    EXPECT_EQ(MapFeatureFill(Features(layer)[0], Info(layer), fill), -1);
    EXPECT_EQ(ErrCodeFull().value, 21009);
}

TEST_F(Styles, TheCheckSwitchesOffThemesAndLabelsThatCannotWork)
{
    PageInitElements();
    const LayerId themed = SmallLayer({1, 2, 3});
    // No ranges are computed for this theme here, so finding it ready later proves that the check
    // computed them.
    OneTheme(themed, ThemeKind::RangedFill, "V");
    const LayerId broken = OpenSample("us_rivers");
    OneTheme(broken, ThemeKind::RangedLine, "NOSUCHFIELD");
    LabelSettings labels;
    labels.expression1 = "NOSUCHFIELD";
    LyrSetLabelAttr(*db_, broken, LabelMask::kExpression1, labels);
    LyrSetLabelsOn(*db_, broken, true);
    SGrafSetViewport(kElemMap, {0, 0, 7000, 5000}); // the map frame has a visible area
    SGrafSetWorldWindow(kElemMap, {0, 0, 7000, 5000});
    // The check still returns 1 after switching something off: a broken theme or label costs a
    // message, not the redraw.
    ASSERT_EQ(MapCheckThemes(), 1);
    // One message for the labels and one for the theme, in that order. The assertion also guards
    // the indexing below.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].find("label"), std::string::npos);
    EXPECT_NE(boxes_[1].find("theme field"), std::string::npos);
    EXPECT_EQ(ThmLayerHasThemes(broken), 0);
    EXPECT_EQ(LyrGetState(*db_, broken, LayerState::kLabelsOn), 0);
    EXPECT_EQ(ThmLegendReady(themed, 0), 1); // the working theme got its ranges
    // The faulty theme and labels are already off, so a second check finds nothing new to report.
    ASSERT_EQ(MapCheckThemes(), 1);
    EXPECT_EQ(boxes_.size(), 2u); // not repeated
}

} // namespace
} // namespace themetest
