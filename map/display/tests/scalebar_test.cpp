// The scale bar: its ground length against the map's scale, the rounded segment lengths, the
// fills and the distance numbers.
#include "display/elements.h"
#include "display/scalebar.h"
#include "displayfixture.h"
#include "geometry/measures.h"
#include "sys/units.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kMicrodegreesPerRadian = 180.0e6 / std::numbers::pi;

class ScaleBar : public DisplayTest
{
protected:
    // Distances are shown in miles.
    void SetUp() override
    {
        DisplayTest::SetUp();
        UnitSetUnit(kUnitDistance, kMetresPerMile, "mi", "%.3f");
    }
    void TearDown() override
    {
        UnitReset();
        DisplayTest::TearDown();
    }

    // A 7-inch map frame on the equator that shows `miles` miles across.
    static void ShowMiles(double miles)
    {
        const auto half =
            static_cast<std::int32_t>(std::lround(miles / kEarthRadiusMiles * kMicrodegreesPerRadian / 2));
        PlaceMap({0, 2000, 7000, 4000}, {-half, -half / 4, half, half / 4});
    }

    // The scale bar element: 4 inches by 1, pixels 50-450 across, 20-120 up.
    void DrawBar(const std::string& name, QImage& image)
    {
        OpenPage(800, 400);
        PlaceElement(kElemScaleBar, {500, 200, 4500, 1200});
        SbarSettings().SbarCaption = "Miles";
        ASSERT_EQ(SbarDraw(), 0);
        image = Close(name);
    }

    /// The widest unbroken inked run of the element's rows: the bar's long edge.
    static int BarWidth(const QImage& image)
    {
        int widest = 0;
        for (int y = 400 - 120; y < 400 - 20; ++y) {
            const auto [first, last] = InkedSpan(image, y);
            if (first >= 0 && InkIn(image, first, y, last + 1, y + 1) == last - first + 1)
                widest = std::max(widest, last - first + 1);
        }
        return widest;
    }
};

TEST_F(ScaleBar, AgreesWithTheScale)
{
    // Scale 63360: an inch of the page is a mile, so 7 inches of map show 7 miles.
    ShowMiles(7.0);
    EXPECT_NEAR(SbarGroundPerInch({0, 0}), 1.0, 1e-4);
    SbarSettings().SbarSegments = 4;
    SbarSettings().SbarSegmentLength = 0.5F;
    QImage image;
    DrawBar("scalebar_mile", image);
    EXPECT_NEAR(BarWidth(image), 200, 2); // 2 miles, 2 inches
}

TEST_F(ScaleBar, StaysTrueWhenZoomedFarIn)
{
    // Scale 1:100; the bar was wrong beyond about 1:634.
    const double miles = 7.0 * 100 / 63360;
    ShowMiles(miles);
    const double perInch = SbarGroundPerInch({0, 0});
    EXPECT_NEAR(perInch, 100.0 / 63360, 1e-6);
    SbarSettings().SbarSegments = 4;
    SbarSettings().SbarSegmentLength = 0.001F;
    QImage image;
    DrawBar("scalebar_zoomed", image);
    EXPECT_NEAR(BarWidth(image), 4 * 0.001 / perInch * 100, 2);
}

TEST_F(ScaleBar, SegmentLengthIsRoundedIntoRange)
{
    struct Case
    {
        int segments;
        double length;
        double expected;
    };
    // 95 % of a 4-inch element at a mile an inch is 3.8 miles, 20 % is 0.8.
    const Case kCases[] = {
        {4, 0.5, 0.5},  // 2 miles fit
        {4, 5.0, 0.5},  // too long: maxG / 4 = 0.95, so 10, 5 x 10^-1: 0.5
        {4, 0.1, 0.5},  // too short: the largest rounded step that fits
        {1, 3.0, 3.0},  // one segment of 3 miles fits
        {2, 0.01, 1.0}, // maxG / 2 = 1.9: 10 and 5 x 10^0 do not fit, 2 x 10^0 neither: 1
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        SbarLayout l;
        l.w1 = 40;
        l.perInch = 1.0;
        l.segments = c.segments;
        l.segmentLength = c.length;
        SbarRoundLength(l);
        EXPECT_DOUBLE_EQ(l.segmentLength, c.expected);
        EXPECT_NEAR(l.barLength, c.segments * c.expected * 1000, 1e-6);
    }
    SbarLayout four;
    four.maxGround = 14.8;
    EXPECT_DOUBLE_EQ(SbarPickStep(four, 4, 3.7), 2.0);
    EXPECT_DOUBLE_EQ(SbarPickStep(four, 4, 370.0), 100.0); // none fits: 10^2
}

TEST_F(ScaleBar, NumbersAreShortAndExact)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case kCases[] = {
        {0, "0"},
        {0.5, "0.5"},
        {2, "2"},
        {1000, "1000"},
        {0.001, "0.001"},
        {2.5, "2.5"},
        {12345678, "1.234568e7"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SbarFormatNumber(c.value), c.text) << c.value;
}

TEST_F(ScaleBar, FillsEveryOtherSegment)
{
    ShowMiles(7.0);
    SbarSettings().SbarSegments = 5;
    SbarSettings().SbarSegmentLength = 0.5F; // 2.5 inches: segments 50 pixels wide
    SbarSettings().SbarFillStyle = kSbarFilled;
    QImage image;
    DrawBar("scalebar_filled", image);
    // The bar is centred at x = 250; segment i (from 1) spans 125 + 50 (i - 1) to 125 + 50 i.
    int barRow = -1;
    for (int y = 400 - 120; y < 400 - 20 && barRow < 0; ++y)
        if (InkIn(image, 140, y, 160, y + 1) == 20 && InkIn(image, 190, y, 210, y + 1) == 0)
            barRow = y;
    ASSERT_GE(barRow, 0) << "no row with segment 1 filled and segment 2 empty";
    for (int i = 1; i <= 5; ++i) {
        const int mid = 125 + 50 * i - 25;
        EXPECT_EQ(Inked(image, mid, barRow), i % 2 == 1) << "segment " << i;
    }
}

TEST_F(ScaleBar, OneSegmentIsALineWithTicksAndNoFill)
{
    ShowMiles(7.0);
    SbarSettings().SbarSegments = 1;
    SbarSettings().SbarSegmentLength = 2.0F;
    SbarSettings().SbarFillStyle = kSbarFilled;
    QImage image;
    DrawBar("scalebar_single", image);
    EXPECT_NEAR(BarWidth(image), 200, 2);
    // A line, not a block: no row of the bar is filled across its middle and ticks stand at its ends.
    int filledRows = 0;
    for (int y = 400 - 120; y < 400 - 20; ++y)
        filledRows += InkIn(image, 160, y, 340, y + 1) > 170 ? 1 : 0;
    EXPECT_LE(filledRows, 2);
}

TEST_F(ScaleBar, NothingWithoutACoordinateSystem)
{
    ShowMiles(7.0);
    MapProjection() = ProjectionObject{};
    QImage image;
    DrawBar("scalebar_none", image);
    EXPECT_EQ(InkIn(image, 0, 0, 800, 400), 0);
}

} // namespace
