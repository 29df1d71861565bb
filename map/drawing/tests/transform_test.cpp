/*
 * Builds small drawings through a shared fixture, changes them with affine transforms,
 * duplication, reprojection and linked-list edits, and reads the objects back by id to compare
 * exact numbers. A transform is a set of coefficients plus a mode, and the mode decides whether
 * sizes or rotations change along with the points. Page objects use small whole coordinates, while
 * map objects start in millionths of a degree and may end in metres. Each test creates its own
 * objects, so none relies on what another left behind.
 */
#include "drawfixture.h"
#include "drawing/find.h"
#include "drawing/transform.h"

namespace {

using Transforms = DrawingTest;

TEST_F(Transforms, ATranslationMovesPointsAndKeepsSizes)
{
    // The first point of the rectangle is its corner (100, 100), the same place as the text
    // anchor, so one expected point serves both: 100 + 50 = 150 and 100 - 20 = 80.
    const DobjId rect = Rect(DobjDrawing::Page, {100, 100, 300, 200});
    const DobjId text = Text(DobjDrawing::Page, {100, 100}, "A", 1000);
    DobjTransform move;
    move.c = 50;
    move.f = -20;
    // The result is 1 for an object that was transformed; the page root gives 0 below, although it
    // holds both objects.
    for (const DobjId id : {rect, text})
        EXPECT_EQ(DobjTransformObject(id, move), 1);
    EXPECT_EQ(DobjGetPoints(rect).points.front(), (MapPoint{150, 80}));
    EXPECT_EQ(DobjGetPoints(text).points.front(), (MapPoint{150, 80}));
    EXPECT_EQ(DobjRead(text).attr.text.size, 1000);
    EXPECT_EQ(DobjTransformObject(kDobjPageRoot, move), 0);
}

TEST_F(Transforms, ScalingHalvesSizesAndTurningSparesNorthSymbols)
{
    const DobjId text = Text(DobjDrawing::Page, {100, 100}, "A", 1000);
    const DobjId north = Symbol(DobjDrawing::Page, {200, 200}, 300);
    DrawObject n = DobjRead(north);
    n.north = 1;
    DobjWrite(north, n);
    // Scaling applies to the north symbol as well (300 to 150); the turn further down is what it
    // is exempt from.
    DobjTransform half;
    half.a = half.e = 0.5;
    half.mode = kDobjTransformScaleSizes;
    DobjTransformObject(text, half);
    DobjTransformObject(north, half);
    EXPECT_EQ(DobjRead(text).attr.text.size, 500);
    EXPECT_EQ(DobjRead(north).attr.symbol.size, 150);
    DobjTransform turn;
    turn.angle = 90;
    turn.mode = kDobjTransformTurn;
    DobjTransformObject(text, turn);
    DobjTransformObject(north, turn);
    // Rotations are stored in 65536ths of a degree, so 90 degrees reads back as 5898240.
    EXPECT_EQ(DobjRead(text).attr.text.rotation, 90 * 65536);
    EXPECT_EQ(DobjRead(north).attr.symbol.rotation, 0);
}

TEST_F(Transforms, AMirroringScaleKeepsSizesPositive)
{
    const DobjId text = Text(DobjDrawing::Page, {100, 100}, "A", 1000);
    DobjTransform flip;
    // The negative factor mirrors the y axis. The size takes its magnitude, 1000 * 2 = 2000,
    // because a text of negative height would be meaningless.
    flip.e = -2;
    flip.mode = kDobjTransformScaleSizes;
    DobjTransformObject(text, flip);
    EXPECT_EQ(DobjRead(text).attr.text.size, 2000);
}

TEST_F(Transforms, DuplicatingAGroupCopiesHiddenChildrenUnselected)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId b = Rect(DobjDrawing::Page, {20, 20, 30, 30});
    // Setting the '?' attribute to 1 hides the second rectangle. The copy must keep that state,
    // whereas the selection set on the group must not carry over.
    DobjSetAttr(b, '?', {{}, 1});
    const DobjId group = PageGroup({a, b});
    DobjSetSelected(group, DobjMode::Set);
    DobjTransform move;
    move.c = 100;
    // The transform applies to the copy alone: its first child starts at (100, 0) while the source
    // rectangle stays at (0, 0).
    const DobjId copy = DobjDuplicate(group, move);
    ASSERT_TRUE(copy);
    const std::vector<DobjId> children = DobjChildren(copy);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_FALSE(DobjIsSelected(copy));
    EXPECT_TRUE(DobjIsHidden(children[1]));
    EXPECT_EQ(DobjGetPoints(children[0]).points.front(), (MapPoint{100, 0}));
    EXPECT_EQ(DobjGetPoints(a).points.front(), (MapPoint{0, 0}));
}

TEST_F(Transforms, ReprojectingToTheSameSystemChangesNothing)
{
    const DobjId rect = Rect(DobjDrawing::Map, {-97000000, 32000000, -95000000, 34000000});
    const DobjPointList before = DobjGetPoints(rect);
    // Naming the current system counts as success with nothing to do; an unknown name gives a
    // negative result and must also leave the points untouched.
    EXPECT_EQ(DobjReproject(MapProjection().def.name), 0);
    EXPECT_EQ(DobjGetPoints(rect), before);
    EXPECT_LT(DobjReproject("NO SUCH SYSTEM"), 0);
    EXPECT_EQ(DobjGetPoints(rect), before);
}

TEST_F(Transforms, FindsWalkTheTopLevelInOrderWhileResultsAreRelinked)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId b = Rect(DobjDrawing::Page, {100, 100, 110, 110});
    const DobjId c = Rect(DobjDrawing::Page, {0, 0, 5, 5});
    for (const DobjId id : {a, b, c})
        DobjSetSelected(id, DobjMode::Set);
    std::vector<DobjId> found;
    // The second rectangle lies outside the search area. Moving each hit to the end changes a, b,
    // c to b, c, a and then to b, a, c, yet the walk must neither skip c nor return a again.
    for (DobjId id = DobjFindFirst(kDobjPageRoot, {0, 0, 20, 20}, kDobjAllKinds, 1, 0); id;
         id = DobjFindNext()) {
        found.push_back(id);
        DobjUnlink(kDobjPageRoot, id);
        DobjAppendChild(kDobjPageRoot, id);
    }
    EXPECT_EQ(found, (std::vector<DobjId>{a, c}));
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{b, a, c}));
    EXPECT_EQ(DobjCountKind(DobjMaskOf(DobjKind::Rectangle)), 3);
    MapRect extent;
    DobjSelectionExtent(extent, false);
    // The selection extent covers all three selected rectangles, including the one that the search
    // passed over, hence 110 and not 10.
    EXPECT_EQ(extent, (MapRect{0, 0, 110, 110}));
}

} // namespace

namespace {

TEST_F(Transforms, AMapTextFollowsAChangeOfProjectionKeepingItsGroundSize)
{
    const DobjId text = Text(DobjDrawing::Map, {-110000000, 40000000}, "Rockies", 1200);
    const double before = DobjStoredTextHeight(text); // millionths of a degree
    ASSERT_EQ(DobjReproject("USLAMBERT"), 0);
    const MapPoint at = DobjGetPoints(text).points.front();
    EXPECT_LT(at.x, -1000000); // metres west of the central meridian
    EXPECT_GT(at.x, -1300000);
    // Eastward on the ground is turned clockwise west of the central meridian.
    double degrees = DobjRead(text).attr.text.rotation / 65536.0;
    // Brings the angle into the range around zero, so that a small clockwise turn stored as, say,
    // 350 degrees compares as -10.
    if (degrees > 180)
        degrees -= 360;
    EXPECT_LT(degrees, -3.0);
    EXPECT_GT(degrees, -20.0);
    // The height on the ground, now in metres.
    EXPECT_NEAR(DobjStoredTextHeight(text) / (before * kMetresPerMicrodegree), 1.0, 0.02);
}

} // namespace
