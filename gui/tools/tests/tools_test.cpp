// The tools' geometry without a window: angles and rotations, the one-axis rule of the resize
// figure, the point buffer's limit, the page elements' selection, move and resize, and the
// active-layer choice's labels.
#include "display/page.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/pageelems.h"
#include "tools/procs.h"
#include "tools/state.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// The tools' calculations are called directly and compared with results worked out by hand. The
// ToolGeometry tests need no fixture, and those that need tool state fill a local ToolState.
// PageElementsTest starts the graphics layer, places three page elements in known rectangles, and
// drives selection, moving and resizing through the page functions. Those elements live outside
// the fixture and are looked up by index, so SetUp initialises and places them again for each
// test. The last test resets the active-layer choice and refreshes it with no database.
constexpr double kPi = std::numbers::pi;

TEST(ToolGeometry, AnglesRunFromZeroToTwoPiAndShowAboveHalfATurnAsNegative)
{
    struct Row
    {
        MapPoint q;
        double angle;
    };
    // The last two rows are the edge cases: (10, -10) gives 7/4 pi rather than -1/4 pi, and a
    // point equal to the centre gives 0.
    const Row rows[] = {{{10, 0}, 0.0},          {{0, 10}, kPi / 2},       {{-10, 0}, kPi},
                        {{0, -10}, 3 * kPi / 2}, {{10, -10}, 7 * kPi / 4}, {{0, 0}, 0.0}};
    for (const Row& r : rows)
        EXPECT_NEAR(ToolAngleOf({0, 0}, r.q), r.angle, 1e-12) << r.q.x << "," << r.q.y;
    // These angles are in degrees, unlike the radians above: 190 shows as 190 - 360 = -170, while
    // exactly 180 stays positive.
    EXPECT_DOUBLE_EQ(ToolShownAngle(190.0), -170.0);
    EXPECT_DOUBLE_EQ(ToolShownAngle(180.0), 180.0);
    EXPECT_DOUBLE_EQ(ToolShownAngle(45.0), 45.0);
}

TEST(ToolGeometry, TheRotationMatrixTurnsAboutItsCentreAndTruncates)
{
    MapPoint p{200, 100};
    // The offset from the centre, (100, 0), turns into (0, 100), which gives (100, 200).
    ToolTransformPoint(p, ToolRotationMatrix({100, 100}, kPi / 2));
    EXPECT_EQ(p, (MapPoint{100, 200}));
    MapPoint q{7, 3};
    // The six numbers are two rows of three: x becomes 1*7 + 0*3 + 0.9 and y becomes 0*7 + 1*3 -
    // 0.9. Rounding would give 8 for x.
    ToolTransformPoint(q, {1.0, 0.0, 0.9, 0.0, 1.0, -0.9});
    EXPECT_EQ(q, (MapPoint{7, 2})); // 7.9 and 2.1 truncate toward zero
    EXPECT_DOUBLE_EQ(ToolScaledDistance({0, 0}, {30, 40}, 1.0, 1.0), 50.0);
    // The scales divide each axis before the distance is taken: 30/3 and 40/4 are both 10, so the
    // result is the root of 100 + 100.
    EXPECT_DOUBLE_EQ(ToolScaledDistance({0, 0}, {30, 40}, 3.0, 4.0), std::sqrt(200.0));
}

TEST(ToolGeometry, AOneAxisResizeKeepsTheOtherCoordinateAndIsNotClamped)
{
    ToolState s;
    s.movingPoint = {100, 100};
    s.figureFlags = kFigureOnlyX;
    // The free axis keeps its large value, while 777 is replaced by the y of movingPoint.
    MapPoint p{5000000, 777};
    EXPECT_EQ(ToolProcRect(p, s, -1), kProcChanged);
    EXPECT_EQ(p, (MapPoint{5000000, 100}));
    s.figureFlags = kFigureOnlyY;
    // This point already equals movingPoint, so there is no change to report and the result is
    // kProcDone.
    MapPoint same{100, 100};
    EXPECT_EQ(ToolProcRect(same, s, -1), kProcDone);
}

TEST(ToolGeometry, ThePointBufferStopsAtTwoHundredVertices)
{
    ToolState s;
    for (int i = 0; i < kToolMaxVertices; ++i) {
        s.currentPoint = {i, i};
        ASSERT_TRUE(ToolAddVertex(s));
    }
    // A value unlike the others, so that back() would reveal a refused vertex that was stored
    // anyway.
    s.currentPoint = {-1, -1};
    EXPECT_FALSE(ToolAddVertex(s));
    EXPECT_EQ(s.vertexCount, kToolMaxVertices);
    EXPECT_EQ(s.vertices.back(), (MapPoint{kToolMaxVertices - 1, kToolMaxVertices - 1}));
}

TEST(ToolGeometry, EachKindFindsItsFigure)
{
    ToolState s;
    // The flags can decide within one kind: Pointer gives ToolProcRect without them and
    // ToolProcRotate with kFigureRotate. A null procedure means that the kind has no figure.
    const struct
    {
        ToolKind kind;
        FigureFlags flags;
        ToolProcedure procedure;
    } rows[] = {{ToolKind::Pointer, 0, ToolProcRect},  {ToolKind::Pointer, kFigureRotate, ToolProcRotate},
                {ToolKind::ZoomIn, 0, ToolProcRect},   {ToolKind::Circle, 0, ToolProcCircle},
                {ToolKind::Distance, 0, ToolProcLine}, {ToolKind::Polygon, 0, ToolProcLine},
                {ToolKind::Pan, 0, nullptr},           {ToolKind::Text, 0, nullptr}};
    for (const auto& r : rows) {
        s.procKind = r.kind;
        s.figureFlags = r.flags;
        EXPECT_EQ(ToolProcedureOf(s), r.procedure) << static_cast<int>(r.kind);
    }
}

/// The page elements on a letter page shown 1:1 in element 2.
class PageElementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GrafStart();
        PageInitElements();
        // World window and viewport are equal, so one set of numbers serves for clicks, rectangles
        // and expected results.
        SGrafSetWorldWindow(kElemPageView, {0, 0, 11000, 8500});
        SGrafSetViewport(kElemPageView, {0, 0, 11000, 8500});
        SGrafSetWorldWindow(kElemVirtualPage, {0, 0, 11000, 8500});
        SGrafSetViewport(kElemVirtualPage, {0, 0, 11000, 8500});
        Place(kPageTitle, {1000, 7000, 10000, 8000});
        Place(kPageMapLegend, {8000, 1000, 10000, 6000});
        Place(kPageScaleBar, {8500, 1500, 9500, 2000}); // lies inside the legend
        PageElementAt(kPageMapLegend).present = 1;
        state_.drawTarget = DrawTarget::Page;
        state_.element = kElemVirtualPage;
    }
    void TearDown() override { GrafStop(); }

    static void Place(int index, const MapRect& r)
    {
        SGrafSetViewport(PageElementAt(index).elementId, r);
        SGrafSetWorldWindow(PageElementAt(index).elementId, r);
    }
    // The point travels in state_.currentPoint, not as an argument. The final false asks for a
    // click; the rectangle test passes true and fills resultRect instead.
    bool ClickAt(MapPoint p, bool add)
    {
        state_.currentPoint = p;
        return PageSelectAt(state_, add, false);
    }

    ToolState state_;
};

TEST_F(PageElementsTest, AClickSelectsTheTopElementOnlyAndAClickAgainTogglesIt)
{
    EXPECT_TRUE(ClickAt({9000, 1800}, false)); // scale bar over legend: only the scale bar
    EXPECT_TRUE(PageIsElementSelected(kPageScaleBar));
    EXPECT_FALSE(PageIsElementSelected(kPageMapLegend));
    EXPECT_TRUE(ClickAt({9000, 1800}, false));
    EXPECT_FALSE(PageIsElementSelected(kPageScaleBar));
    EXPECT_TRUE(ClickAt({9000, 1800}, true));
    EXPECT_TRUE(ClickAt({9000, 1800}, true)); // adding keeps it
    EXPECT_TRUE(PageIsElementSelected(kPageScaleBar));
    EXPECT_EQ(PageCountSelected(), 1);
    PageDeselectElements();
    EXPECT_EQ(PageCountSelected(), 0);
    EXPECT_FALSE(PageIsElementSelected(kPageVirtualPage));
}

TEST_F(PageElementsTest, ARectangleSelectsWhatItTouchesButNotAnElementItLiesWhollyIn)
{
    // The x range ends at 8200, short of the scale bar at 8500, and the rectangle crosses no side
    // of the legend.
    state_.resultRect = {8100, 3000, 8200, 4000}; // inside the legend only
    EXPECT_FALSE(PageSelectAt(state_, false, true));
    EXPECT_EQ(PageCountSelected(), 0);
    // Each of the three is only partly covered, so touching is enough and enclosing is not
    // required.
    state_.resultRect = {7000, 1200, 9000, 7500}; // crosses legend, scale bar and title
    EXPECT_TRUE(PageSelectAt(state_, false, true));
    EXPECT_TRUE(PageIsElementSelected(kPageMapLegend));
    EXPECT_TRUE(PageIsElementSelected(kPageScaleBar));
    EXPECT_TRUE(PageIsElementSelected(kPageTitle));
}

TEST_F(PageElementsTest, MovingAndMirroringResizesKeepOrderedRectanglesAndTheFrameStays)
{
    PageSetElementSelected(kPageMapLegend, true);
    // The frame is selected as well, to show that a move and a resize pass over it even then.
    PageSetElementSelected(kPageFrame, true);
    const MapRect frame = SGrafGetViewport(PageElementAt(kPageFrame).elementId);
    PageMoveSelected(state_, 500, -250);
    EXPECT_EQ(SGrafGetViewport(PageElementAt(kPageMapLegend).elementId), (MapRect{8500, 750, 10500, 5750}));
    EXPECT_EQ(SGrafGetWorldWindow(PageElementAt(kPageMapLegend).elementId),
              (MapRect{8500, 750, 10500, 5750}));
    // A mirror about x = 9000: the corners swap, the rectangle stays ordered.
    PageTransformElements({-1.0, 0.0, 18000.0, 0.0, 1.0, 0.0});
    // With x' = 18000 - x, the old sides 8500 and 10500 become 9500 and 7500, which are stored
    // with the smaller first.
    EXPECT_EQ(SGrafGetViewport(PageElementAt(kPageMapLegend).elementId), (MapRect{7500, 750, 9500, 5750}));
    EXPECT_EQ(SGrafGetViewport(PageElementAt(kPageFrame).elementId), frame);
    PageSetElementSelected(kPageFrame, false);
    // While any is false the zeros in extent must not count as an area, or the result would reach
    // down to (0, 0).
    bool any = false;
    MapRect extent{};
    PageSelectedExtent(extent, false, any);
    EXPECT_TRUE(any);
    EXPECT_EQ(extent, (MapRect{7500, 750, 9500, 5750}));
}

TEST_F(PageElementsTest, HandlesLieOnTheCornersAndTheMiddlesOfTheSides)
{
    const MapRect r{1000, 2000, 3000, 6000};
    // Corners come first, from (xmin, ymin) by way of (xmin, ymax) round to (xmax, ymin), then the
    // middles of the xmin, ymin, ymax and xmax sides. Handles count from 1, hence handle - 1
    // below.
    const MapPoint want[] = {{1000, 2000}, {1000, 6000}, {3000, 6000}, {3000, 2000},
                             {1000, 4000}, {2000, 2000}, {2000, 6000}, {3000, 4000}};
    for (int handle = 1; handle <= 8; ++handle) {
        const MapRect h = PageHandleRect(r, handle);
        // Comparing centres keeps the test independent of the size of a handle.
        EXPECT_EQ((MapPoint{(h.xmin + h.xmax) / 2, (h.ymin + h.ymax) / 2}), want[handle - 1]) << handle;
        EXPECT_GT(h.xmax, h.xmin);
    }
    PageSetElementSelected(kPageTitle, true);
    int index = 0;
    state_.currentPoint = {10000, 8000};
    // PageHitHandle numbers differently from PageHandleRect, where this same corner is handle 3.
    EXPECT_EQ(PageHitHandle(state_, index), 5); // the corner (xmax, ymax) by the hit numbering
    EXPECT_EQ(index, kPageTitle);
}

TEST(ActiveLayerChoice, WithoutADatabaseTheLabelsAreEmptyAndTheChoiceIsNone)
{
    LpickReset();
    // Not built and none are separate states: a reset gives the first, and a refresh that finds no
    // layers gives the second while still returning 1.
    EXPECT_EQ(LpickChoice().choice, kLpickNotBuilt);
    EXPECT_EQ(LpickRefresh(), 1);
    EXPECT_EQ(LpickChoice().choice, kLpickNone);
    // The texts start non-empty to prove that LpickLabelTexts clears both rather than leaving them
    // alone.
    std::string first = "x", second = "y";
    LpickLabelTexts(first, second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(ToolEditableLayerType(), -1);
}

} // namespace
