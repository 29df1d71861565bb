/*
 * Checks the placement arithmetic on plain rectangles, without opening a window. The flags choose
 * a reference rectangle, and the position and rectangle functions place a window against it by
 * centring, cascading, offsets or shares of kRatioWhole. The ratio functions go the other way, and
 * the last test runs both directions in turn to show that no pixel is lost. A reference that does
 * not exist gives nullopt throughout.
 */
#include "sys/placement.h"

#include <gtest/gtest.h>

namespace {

// The frame is 800 by 600 and lies inside a screen of 1600 by 1000; there is no owner. The
// expected values below follow from these sizes.
const PlacementRefs kRefs{{100, 50, 900, 650}, {0, 0, 1600, 1000}, std::nullopt};

WindowGeometry Window(ScreenRect outer, std::int32_t caption = 20)
{
    return {outer, caption};
}

} // namespace

TEST(Placement, ReferenceIsFrameThenScreenThenOwner)
{
    // With several reference flags set, the frame wins over the screen and the screen over the
    // owner.
    EXPECT_EQ(PlacementReference(kRefs, PlaceFlag::Frame | PlaceFlag::Screen), kRefs.frame);
    EXPECT_EQ(PlacementReference(kRefs, PlaceFlag::Screen | PlaceFlag::Owner), kRefs.screen);
    // A reference that is asked for but absent and no reference flag at all give the same answer,
    // nullopt.
    EXPECT_EQ(PlacementReference(kRefs, PlaceFlag::Owner), std::nullopt);
    EXPECT_EQ(PlacementReference(kRefs, PlaceFlag::Centre), std::nullopt);
    EXPECT_EQ(PlacementPosition(kRefs, Window({0, 0, 10, 10}), 0, 0, PlaceFlag::Owner), std::nullopt);
}

TEST(Placement, Positions)
{
    struct Case
    {
        const char* what;
        ScreenRect window;
        std::int32_t x, y;
        PlaceFlags flags;
        ScreenPoint expected;
    };
    // Centring halves the free space: 100 + (800 - 200) / 2 = 400 and 50 + (600 - 100) / 2 = 300.
    // Ratio takes a share of the same free space: 50 + 500 / 4 = 175. Cascade adds the caption
    // height of 20 to both coordinates of the corner. A window 1800 wide would be centred at -100
    // on the screen, so its left edge is held at 0. One that sticks out is moved back by its own
    // size: 1600 - 100 = 1500.
    const Case cases[] = {
        {"centred on the frame", {0, 0, 200, 100}, 0, 0, PlaceFlag::Frame | PlaceFlag::Centre, {400, 300}},
        {"cascaded by the caption", {0, 0, 200, 100}, 0, 0, PlaceFlag::Frame | PlaceFlag::Cascade, {120, 70}},
        {"at half the free width, a quarter of the height",
         {0, 0, 200, 100},
         kRatioWhole / 2,
         kRatioWhole / 4,
         PlaceFlag::Frame | PlaceFlag::Ratio,
         {400, 175}},
        {"where it is", {30, 40, 130, 140}, 0, 0, PlaceFlags(PlaceFlag::Frame), {30, 40}},
        {"wider than the screen: at its left edge",
         {500, 10, 2300, 110},
         0,
         0,
         PlaceFlag::Screen | PlaceFlag::Centre,
         {0, 450}},
        {"past the screen's far edge: pulled back",
         {1550, 950, 1650, 1050},
         0,
         0,
         PlaceFlags(PlaceFlag::Frame),
         {1500, 900}},
        {"clamped into the frame",
         {0, 0, 100, 100},
         0,
         0,
         PlaceFlag::Frame | PlaceFlag::ClampToRef,
         {100, 50}},
        {"fractions are not clamped to the screen",
         {0, 0, 200, 100},
         2 * kRatioWhole,
         0,
         PlaceFlag::Frame | PlaceFlag::Ratio,
         {1300, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementPosition(kRefs, Window(c.window), c.x, c.y, c.flags), c.expected) << c.what;
}

TEST(Placement, Rectangles)
{
    const ScreenRect window{10, 20, 30, 40};
    // For rectangles the shares are of the full reference size, not of the free space: the bottom
    // edge is 50 + 600 / 2 = 350.
    EXPECT_EQ(
        PlacementRect(kRefs, window, 0, 0, kRatioWhole, kRatioWhole / 2, PlaceFlag::Frame | PlaceFlag::Ratio),
        (ScreenRect{100, 50, 900, 350}));
    // Offsets are measured inwards from each edge, so the last two are subtracted: 900 - 30 = 870
    // and 650 - 40 = 610.
    EXPECT_EQ(PlacementRect(kRefs, window, 10, 20, 30, 40, PlaceFlag::Frame | PlaceFlag::Offsets),
              (ScreenRect{110, 70, 870, 610}));
    EXPECT_EQ(
        PlacementRect(kRefs, window, kRatioWhole, kRatioWhole, 0, 0, PlaceFlag::Frame | PlaceFlag::Ratio),
        (ScreenRect{100, 50, 900, 650}))
        << "reversed edges are swapped";
    // With neither Ratio nor Offsets the four numbers are ignored and the window's own rectangle
    // comes back.
    EXPECT_EQ(PlacementRect(kRefs, window, 1, 2, 3, 4, PlaceFlags(PlaceFlag::Screen)), window);
}

TEST(Placement, RatiosInvertPlacement)
{
    const auto whole = PlacementRectRatio(kRefs, kRefs.frame, PlaceFlags(PlaceFlag::Frame));
    EXPECT_EQ(whole, (std::array<std::int32_t, 4>{0, 0, kRatioWhole, kRatioWhole}));

    const ScreenRect placed{400, 175, 600, 275};
    // The inverse of the ratio case above: (400 - 100) / 600 is a half and (175 - 50) / 500 is a
    // quarter.
    EXPECT_EQ(PlacementPosRatio(kRefs, placed, PlaceFlags(PlaceFlag::Frame)),
              (ScreenPoint{kRatioWhole / 2, kRatioWhole / 4}));
    EXPECT_EQ(PlacementPosRatio(kRefs, {0, 0, 800, 600}, PlaceFlags(PlaceFlag::Frame)), (ScreenPoint{0, 0}))
        << "a window that fills the reference has no free space";

    // A reference without width or height leaves nothing to divide by. The shares then span the
    // whole reference, whatever the window's rectangle is.
    const PlacementRefs flat{{5, 5, 5, 5}, {}, std::nullopt};
    EXPECT_EQ(PlacementRectRatio(flat, {1, 2, 3, 4}, PlaceFlags(PlaceFlag::Frame)),
              (std::array<std::int32_t, 4>{0, 0, kRatioWhole, kRatioWhole}));
    EXPECT_EQ(PlacementRectRatio(kRefs, placed, PlaceFlags(PlaceFlag::Owner)), std::nullopt);
}

// A window's shares of its reference, placed again, give back the same pixels, whatever the
// reference's size: a window saved and opened again does not creep.
TEST(Placement, SharesPlacedAgainGiveTheSamePixels)
{
    const PlaceFlags flags = PlaceFlag::Frame | PlaceFlag::Ratio;
    for (const ScreenRect& frame : {ScreenRect{8, 8, 1012, 812}, ScreenRect{0, 0, 1600, 1000},
                                    ScreenRect{-3, 17, 1917, 1057}, ScreenRect{0, 0, 333, 200}}) {
        const PlacementRefs refs{frame, {0, 0, 1920, 1080}, std::nullopt};
        for (std::int32_t step = 0; step < 60; ++step) {
            // The left edge moves by one pixel a step and the size changes with it, so many
            // different remainders meet the rounding. At step 59 the window reaches 123 pixels
            // right and 178 down, still inside the smallest frame of 333 by 200.
            const ScreenRect window{frame.left + step, frame.top + step % 7, frame.left + 2 * step + 5,
                                    frame.top + 3 * step + 1};
            const auto shares = PlacementRectRatio(refs, window, flags);
            ASSERT_TRUE(shares.has_value());
            // The window argument is empty because with Ratio the result depends on the shares and
            // the reference alone. A share that was rounded too low would show here as an edge one
            // pixel off.
            EXPECT_EQ(PlacementRect(refs, {}, (*shares)[0], (*shares)[1], (*shares)[2], (*shares)[3], flags),
                      window)
                << "step " << step << " in a frame " << frame.right - frame.left << " wide";
            // The corner needs shares of its own: these are of the free space, while the four
            // above are of the full size.
            const auto at = PlacementPosRatio(refs, window, flags);
            ASSERT_TRUE(at.has_value());
            const ScreenPoint corner = *PlacementPosition(refs, Window(window), at->x, at->y, flags);
            EXPECT_EQ(corner.x, window.left) << "step " << step;
            EXPECT_EQ(corner.y, window.top) << "step " << step;
        }
    }
}
