// Theme legends: frames assigned to themes, and ranged, proportional and dot-density legends
// drawn with their swatches in the themes' styles.
#include "display/elements.h"
#include "display/frameplace.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "displayfixture.h"
#include "qel/message.h"

#include <algorithm>
#include <messages/themes.h>
#include <string>
#include <vector>

namespace {

const QColor kRangeRgb[] = {QColor(250, 220, 120), QColor(240, 140, 60), QColor(200, 40, 30)};

ColourValue Colour(const QColor& c)
{
    return ClrExplicit(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                       static_cast<std::uint8_t>(c.blue()));
}

class ThemeLegends : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        layers = OpenSamples({"us_states", "us_rivers"});
        ASSERT_EQ(ThmInitStore(), 0);
        ThmLegendStart();
        for (LayerId id : layers)
            LyrSetState(*db_, id, 0, LayerState::kVisible, 1);
    }
    void TearDown() override
    {
        ThmStopStore();
        DisplayTest::TearDown();
    }

    /// A theme of the kind in slot 0 whose statistics (0 to 30, 10 values) count as computed.
    ThemeRecord& Theme(LayerId layer, ThemeKind kind)
    {
        ThemeHeader header;
        header.themesInUse = 1;
        header.field[0] = "1";
        header.valueType[0] = ExprType::Number;
        header.kind[0] = kind;
        EXPECT_EQ(ThmSetHeader(layer, header), 0);
        ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
        EXPECT_NE(record, nullptr);
        ThemeBody& body = record->body[0];
        body.stats = ThemeStats{};
        body.stats.inside = body.stats.valid = body.stats.total = body.stats.nonNegative = 10;
        body.stats.maximum = 30;
        body.statsValid = 1;
        body.rowStyle.face = body.titleStyle.face = "DejaVu Sans";
        body.rowStyle.colour = body.titleStyle.colour = kColourBlack.value;
        body.rowStyle.size = 900;
        body.titleStyle.size = 1200;
        body.swatchOutline = kColourBlack;
        return *record;
    }

    /// Three ranged-fill ranges 0-10, 10-20, 20-30 in the colours above.
    void RangedFill(LayerId layer, bool ascending)
    {
        ThemeBody& body = Theme(layer, ThemeKind::RangedFill).body[0];
        body.title = "Rate";
        body.ascending = ascending ? 1 : 0;
        body.showOthers = 1;
        body.othersText = "Others";
        body.showNoData = 0;
        body.ranges.count = 3;
        for (int i = 0; i < 3; ++i) {
            RangeRecord& r = body.range[static_cast<std::size_t>(i)];
            r.minimum = 10.0 * i;
            r.maximum = 10.0 * (i + 1);
            r.style.fill = {Colour(kRangeRgb[i]), kColourNone, 1, kDensityFull};
            r.style.line = {kColourBlack, 1, 5, 0};
        }
        body.ranges.others.style.fill = {kColourWhite, kColourNone, 1, kDensityFull};
        body.rangesComputed = 1;
    }

    /// The proportional record of a body's kind, over values 0 to 30, with its legend's title and
    /// entry count.
    static ProportionalRecord& Proportional(ThemeBody& body, ThemeKind kind, const char* title, int entries,
                                            std::int16_t sizeLow, std::int16_t sizeHigh)
    {
        body.title = title;
        body.entryCount = static_cast<std::int16_t>(entries);
        ProportionalRecord& p = body.prop[static_cast<std::size_t>(ThmPropIndex(kind))];
        p.low = 0;
        p.high = 30;
        p.sizeLow = sizeLow;
        p.sizeHigh = sizeHigh;
        return p;
    }

    static int CountColour(const QImage& image, QColor colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    /// The top row of the first pixel of a colour; -1 when absent.
    static int FirstRow(const QImage& image, QColor colour)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return y;
        return -1;
    }

    std::vector<LayerId> layers; // states, rivers
};

TEST_F(ThemeLegends, FramesGoToThemesInOrderAndFreeOnesHide)
{
    Theme(layers[0], ThemeKind::RangedFill);
    Theme(layers[1], ThemeKind::RangedLine);
    PageElementAt(10).present = 1;
    ASSERT_EQ(ThmAssignLegendFrames(), 0);
    EXPECT_EQ(ThmGetLegendFrame(layers[0], 0), 7);
    EXPECT_EQ(ThmGetLegendFrame(layers[1], 0), 8);
    EXPECT_EQ(PageElementAt(8).present, 1);
    EXPECT_EQ(PageElementAt(9).present, 0);
    EXPECT_EQ(PageElementAt(10).present, 0);
    LayerId layer;
    int slot = -1;
    EXPECT_EQ(ThmFindLegendFrame(8, layer, slot), 0);
    EXPECT_EQ(layer, layers[1]);
    // A hidden layer's theme shows no legend.
    LyrSetState(*db_, layers[1], LayerState::kVisible, 0, 1);
    EXPECT_EQ(ThmFindLegendFrame(8, layer, slot), -1);
    EXPECT_EQ(layer.value, -1);
}

TEST_F(ThemeLegends, ASecondLegendThatWasNeverPlacedIsPutWhereItCanBeSeen)
{
    // The second frame starts as a speck in the page's corner, the third has a place of its own.
    SGrafSetViewport(PageElementAt(8).elementId, {0, 0, 1, 1});
    const MapRect own{9000, 500, 10500, 1500};
    SGrafSetViewport(PageElementAt(9).elementId, own);
    Theme(layers[0], ThemeKind::RangedFill);
    Theme(layers[1], ThemeKind::RangedLine);
    ASSERT_EQ(ThmAssignLegendFrames(), 0);
    ASSERT_EQ(ThmGetLegendFrame(layers[1], 0), 8);
    const MapRect& map = SGrafGetViewport(kElemMap);
    const MapRect& placed = SGrafGetViewport(PageElementAt(8).elementId);
    EXPECT_GT(placed.xmax - placed.xmin, (map.xmax - map.xmin) / 5);
    EXPECT_GT(placed.ymax - placed.ymin, (map.ymax - map.ymin) / 5);
    EXPECT_GE(placed.xmin, map.xmin);
    EXPECT_GE(placed.ymin, map.ymin);
    EXPECT_LE(placed.xmax, map.xmax);
    EXPECT_LE(placed.ymax, map.ymax);

    // A third theme takes the frame with a place: it stays there.
    ThemeHeader header;
    ASSERT_EQ(ThmGetHeader(layers[1], header), 0);
    header.themesInUse = 2;
    header.field[1] = "1";
    header.valueType[1] = ExprType::Number;
    header.kind[1] = ThemeKind::RangedLine;
    ASSERT_EQ(ThmSetHeader(layers[1], header), 0);
    ASSERT_EQ(ThmAssignLegendFrames(), 0);
    EXPECT_EQ(ThmGetLegendFrame(layers[1], 1), 9);
    EXPECT_EQ(SGrafGetViewport(PageElementAt(9).elementId), own);
}

TEST_F(ThemeLegends, AMapLegendThatListsLayersButWasNeverPlacedIsPutOverTheMap)
{
    const PageElementId legend = PageElementAt(kPageMapLegend).elementId;
    SGrafSetViewport(legend, {0, 0, 1, 1});
    PageElementAt(kPageMapLegend).present = 1;
    for (LayerId id : layers)
        LyrSetLegendFlag(*db_, id, 0);
    EXPECT_FALSE(PagePlaceMapLegend(*db_)); // nothing to list: it stays as it is
    LyrSetLegendFlag(*db_, layers[0], 1);
    ASSERT_TRUE(PagePlaceMapLegend(*db_));
    const MapRect& map = SGrafGetViewport(kElemMap);
    const MapRect placed = SGrafGetViewport(legend);
    EXPECT_GT(placed.xmax - placed.xmin, (map.xmax - map.xmin) / 5);
    EXPECT_GT(placed.xmin, (map.xmin + map.xmax) / 2); // the lower right
    EXPECT_LE(placed.xmax, map.xmax);
    EXPECT_GE(placed.ymin, map.ymin);
    // Placed once: moved by the user, it stays where it was put.
    const MapRect moved{placed.xmin - 100, placed.ymin, placed.xmax - 100, placed.ymax};
    SGrafSetViewport(legend, moved);
    EXPECT_FALSE(PagePlaceMapLegend(*db_));
    EXPECT_EQ(SGrafGetViewport(legend), moved);
}

TEST_F(ThemeLegends, RangedLegendShowsEachRangeInItsStyleInOrder)
{
    RangedFill(layers[0], false);
    ThmSetLegendFrame(layers[0], 0, 7);
    OpenPage(300, 400);
    PlaceElement(7, {200, 200, 2800, 3800});
    EXPECT_EQ(ThmDrawLegendFrame(7), 0);
    const QImage image = Close("themelegend_ranged");
    // Descending: the highest range's colour is the top row, the lowest the last before others.
    const int top = FirstRow(image, QColor(200, 40, 30));
    const int middle = FirstRow(image, QColor(240, 140, 60));
    const int bottom = FirstRow(image, QColor(250, 220, 120));
    ASSERT_GE(top, 0);
    EXPECT_LT(top, middle);
    EXPECT_LT(middle, bottom);
    for (const QColor& c : kRangeRgb)
        EXPECT_GT(CountColour(image, c), 100);
}

// The others and no-data rows are no custom rows: with custom row texts on and no text of their
// own they show their default wording, as they do with custom row texts off.
TEST_F(ThemeLegends, AnEmptyNoDataTextShowsTheDefaultWordingWithCustomRowTexts)
{
    std::vector<QImage> images;
    for (const char* text : {"", "No data"}) {
        RangedFill(layers[0], true);
        ThemeBody& body = ThmGetRecord(layers[0], 0, ThemeFilter::Any, false)->body[0];
        body.customRowTexts = 1;
        body.showNoData = 1;
        body.noDataText = text;
        for (int i = 0; i < 3; ++i)
            body.range[static_cast<std::size_t>(i)].description = "Range " + std::to_string(i + 1);
        ThmSetLegendFrame(layers[0], 0, 7);
        OpenPage(300, 400);
        PlaceElement(7, {200, 200, 2800, 3800});
        EXPECT_EQ(ThmDrawLegendFrame(7), 0);
        images.push_back(Close("themelegend_nodata"));
    }
    ASSERT_EQ(MsgText(kMsgThemeNoDataRow), "No data");
    EXPECT_TRUE(images[0] == images[1]);
}

// Without custom row texts the rows show their ranges' bounds, whatever texts are stored: the
// check decides, not whether the user once typed a text.
TEST_F(ThemeLegends, StoredRowTextsShowOnlyWithCustomRowTexts)
{
    std::vector<QImage> images;
    for (int stored = 0; stored < 3; ++stored) {
        RangedFill(layers[0], true);
        ThemeBody& body = ThmGetRecord(layers[0], 0, ThemeFilter::Any, false)->body[0];
        body.customRowTexts = stored == 2 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            body.range[static_cast<std::size_t>(i)].description = stored > 0 ? "Typed" : "";
        ThmSetLegendFrame(layers[0], 0, 7);
        OpenPage(300, 400);
        PlaceElement(7, {200, 200, 2800, 3800});
        EXPECT_EQ(ThmDrawLegendFrame(7), 0);
        images.push_back(Close("themelegend_custom"));
    }
    EXPECT_TRUE(images[0] == images[1]) << "a stored text shows without custom row texts";
    EXPECT_FALSE(images[1] == images[2]) << "custom row texts show the stored texts";
}

// Fitting shrinks the rows until the widest ends inside the frame, counted from where the text
// starts (a twentieth of the column right of the swatches), and measured at the size the font
// really takes: in a narrow frame the rows are a few pixels high, where a size scaled in
// proportion drew wider than its share.
TEST_F(ThemeLegends, FittedRowsEndInsideTheFrame)
{
    for (const std::int32_t right : {2800, 1400, 1000, 800}) {
        RangedFill(layers[0], true);
        ThemeBody& body = ThmGetRecord(layers[0], 0, ThemeFilter::Any, false)->body[0];
        body.customRowTexts = 1;
        body.fitText = 1;
        body.rowStyle.size = 2000;
        for (int i = 0; i < 3; ++i)
            body.range[static_cast<std::size_t>(i)].description = "1118172028 to 1397715000";
        ThmSetLegendFrame(layers[0], 0, 7);
        OpenPage(300, 400);
        PlaceElement(7, {200, 200, right, 3800});
        EXPECT_EQ(ThmDrawLegendFrame(7), 0);
        const QImage image = Close("themelegend_fitted");
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y)
            rightmost = std::max(rightmost, InkedSpan(image, y).second);
        const int edge = right / kPagePerPixel;
        EXPECT_GT(rightmost, edge - (right - 200) / kPagePerPixel / 3)
            << "the rows are drawn, frame to " << right;
        EXPECT_LT(rightmost, edge) << "a fitted row runs past the frame's right edge, frame to " << right;
    }
}

// With two themes a box swatch takes neutral values only for the aspects its slot does not own:
// a proportional fill that owns the colours shows its colour, though the ranges own the pattern.
TEST_F(ThemeLegends, ABoxSwatchKeepsTheColourItsSlotOwns)
{
    RangedFill(layers[0], true);
    ThemeHeader header;
    ThmGetHeader(layers[0], header);
    header.themesInUse = 2;
    header.field[1] = "1";
    header.valueType[1] = ExprType::Number;
    header.kind[1] = ThemeKind::PropFill;
    header.patternOwner = 0;
    header.sizeOwner = 0;
    header.colourOwner = 1;
    ASSERT_EQ(ThmSetHeader(layers[0], header), 0);
    ThemeRecord* record = ThmGetRecord(layers[0], 0, ThemeFilter::Any, false);
    ASSERT_NE(record, nullptr);
    ThemeBody& body = record->body[1];
    body = record->body[0];
    ProportionalRecord& p = Proportional(body, ThemeKind::PropFill, "Share", 2, 100, 100);
    const QColor own(30, 90, 200);
    p.positive.fill = {Colour(own), Colour(own), 2, kDensityFull};
    ThmSetLegendFrame(layers[0], 0, -1);
    ThmSetLegendFrame(layers[0], 1, 8);
    PageElementAt(8).present = 1;
    OpenPage(300, 300);
    PlaceElement(8, {200, 200, 2800, 2800});
    EXPECT_EQ(ThmDrawLegendFrame(8), 0);
    const QImage image = Close("themelegend_owncolour");
    EXPECT_GT(CountColour(image, own), 100);
}

TEST_F(ThemeLegends, RangedLinesShowLineSwatches)
{
    ThemeBody& body = Theme(layers[1], ThemeKind::RangedLine).body[0];
    body.showOthers = body.showNoData = 0;
    body.ranges.count = 2;
    for (int i = 0; i < 2; ++i) {
        RangeRecord& r = body.range[static_cast<std::size_t>(i)];
        r.minimum = 15.0 * i;
        r.maximum = 15.0 * (i + 1);
        r.style.line = {Colour(kRangeRgb[i + 1]), 1, static_cast<std::int16_t>(20 + 20 * i), 0};
    }
    body.rangesComputed = 1;
    ThmSetLegendFrame(layers[1], 0, 7);
    OpenPage(300, 200);
    PlaceElement(7, {200, 200, 2800, 1800});
    EXPECT_EQ(ThmDrawLegendFrame(7), 0);
    const QImage image = Close("themelegend_lines");
    // The thicker line of the second range covers about twice the pixels of the first.
    const int thin = CountColour(image, kRangeRgb[1]), thick = CountColour(image, kRangeRgb[2]);
    EXPECT_GT(thin, 20);
    EXPECT_GT(thick, thin * 3 / 2);
}

TEST_F(ThemeLegends, ProportionalSymbolsGrowWithTheirValues)
{
    ThemeBody& body = Theme(layers[0], ThemeKind::PropSymbol).body[0];
    ProportionalRecord& p = Proportional(body, ThemeKind::PropSymbol, "Population", 3, 0, 300);
    p.positive.symbol = {ClrExplicit(30, 90, 200), 0, 47, 200};
    ThmSetLegendFrame(layers[0], 0, 7);
    OpenPage(300, 400);
    PlaceElement(7, {200, 200, 2800, 3800});
    EXPECT_EQ(ThmDrawLegendFrame(7), 0);
    const QImage image = Close("themelegend_symbols");
    // Entries 0, 15 and 30: no symbol, then one of half the area, then the full one (30 pixels).
    EXPECT_GT(CountColour(image, QColor(30, 90, 200)), 600);
}

TEST_F(ThemeLegends, DotDensityShowsTheNegativeRowFirst)
{
    ThemeBody& body = Theme(layers[0], ThemeKind::DotDensity).body[0];
    body.dotNegativeRow = 1;
    body.entry[0].text = "1 dot = 5";
    body.entry[1].text = "1 dot = -5";
    body.customRowTexts = 1;
    ProportionalRecord& p = body.prop[static_cast<std::size_t>(ThmPropIndex(ThemeKind::DotDensity))];
    p.low = 5;
    p.positive.symbol = {ClrExplicit(20, 120, 40), 0, 47, 40};
    p.negative.symbol = {ClrExplicit(180, 30, 30), 0, 47, 40};
    LyrSetFillAttr(*db_, layers[0], kStyleAll, FillAttr{kColourWhite, kColourNone, 1, kDensityFull});
    ThmSetLegendFrame(layers[0], 0, 7);
    OpenPage(300, 300);
    PlaceElement(7, {200, 200, 2800, 2800});
    EXPECT_EQ(ThmDrawLegendFrame(7), 0);
    const QImage image = Close("themelegend_dots");
    const int negative = FirstRow(image, QColor(180, 30, 30));
    const int positive = FirstRow(image, QColor(20, 120, 40));
    ASSERT_GE(negative, 0);
    ASSERT_GE(positive, 0);
    EXPECT_LT(negative, positive);
}

TEST_F(ThemeLegends, NothingForAHiddenFrameOrWithoutATheme)
{
    RangedFill(layers[0], true);
    ThmSetLegendFrame(layers[0], 0, 7);
    OpenPage(100, 100);
    PlaceElement(7, {0, 0, 1000, 1000});
    PageElementAt(7).present = 0;
    EXPECT_EQ(ThmDrawLegendFrame(7), 0);
    PageElementAt(8).present = 1;
    PlaceElement(8, {0, 0, 1000, 1000});
    EXPECT_EQ(ThmDrawLegendFrame(8), 0);
    EXPECT_EQ(InkIn(Close("themelegend_none"), 0, 0, 100, 100), 0);
}

} // namespace
