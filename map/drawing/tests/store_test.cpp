/*
 * Checks the store that holds the drawing objects: how ids are given out and reused, how the lists
 * under the roots and groups keep drawing order, and how counters follow deletion and selection.
 * It also covers the limits on points and on the sizes of map objects, and the applying of the
 * default style. Each test starts with a fresh store from the fixture, on which the exact ids and
 * counts expected here depend.
 */
#include "drawfixture.h"
#include "drawing/transform.h"

namespace {

using Store = DrawingTest;

TEST_F(Store, IdsComeInOrderAndAFreedIdComesBackFirst)
{
    EXPECT_EQ(DobjNewId().value, 3);
    EXPECT_EQ(DobjNewId().value, 4);
    const DobjId five = DobjNewId();
    EXPECT_EQ(five.value, 5);
    // A freed id is used before the counter moves on, so 4 returns first and the counter then
    // continues from 5 to 6.
    DobjFreeId(DobjId{4});
    EXPECT_EQ(DobjNewId().value, 4);
    EXPECT_EQ(DobjNewId().value, 6);
}

TEST_F(Store, TheIdCounterStopsAfterTheLastIdUntilOneIsFreed)
{
    DobjId last;
    // The loop ends at the first id that tests false, which is how a full store answers; last
    // keeps the one before it.
    for (DobjId id = DobjNewId(); id; id = DobjNewId())
        last = id;
    EXPECT_EQ(last.value, 32764);
    EXPECT_FALSE(DobjNewId());
    EXPECT_EQ(DobjCanAllocate(), 0);
    DobjFreeId(DobjId{100});
    EXPECT_EQ(DobjNewId().value, 100);
    // One freed id allows exactly one new object; the counter itself does not start again.
    EXPECT_FALSE(DobjNewId());
}

TEST_F(Store, ListsLinkAndUnlinkInDrawingOrder)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId b = Rect(DobjDrawing::Page, {0, 0, 20, 20});
    const DobjId c = DobjNewId();
    DobjPrependChild(kDobjPageRoot, c);
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{c, a, b}));
    // Unlinking reports 1 when the object was found under the given parent and 0 when it was not.
    EXPECT_EQ(DobjUnlink(kDobjMapRoot, a), 0); // not under that root: nothing changes
    EXPECT_EQ(DobjChildren(kDobjPageRoot).size(), 3u);
    EXPECT_EQ(DobjUnlink(kDobjPageRoot, b), 1);
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{c, a}));
    DobjAppendChild(kDobjPageRoot, b);
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{c, a, b}));
}

TEST_F(Store, DeletingAGroupFreesEveryDescendant)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId inner = DobjNewId();
    DobjSetAttr(inner, '=', {{}, static_cast<int>(DobjKind::Group)});
    // The rectangle is already in the page root's list, so it is taken out before it joins the
    // group.
    DobjUnlink(kDobjPageRoot, a);
    DobjAppendChild(inner, a);
    const DobjId outer = DobjNewId();
    DobjSetAttr(outer, '=', {{}, static_cast<int>(DobjKind::Group)});
    DobjAppendChild(outer, inner);
    DobjAppendChild(outer, Text(DobjDrawing::Page, {5, 5}, "x", 1000));
    DobjUnlink(kDobjPageRoot, DobjChildren(outer).back()); // Text joined the root; it belongs to outer
    DobjAppendChild(kDobjPageRoot, outer);
    // The four are the rectangle, the text and the two groups: a group counts as an object too.
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).objects, 4);
    DobjDelete(kDobjPageRoot, outer);
    EXPECT_TRUE(DobjChildren(kDobjPageRoot).empty());
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).objects, 0);
    // Deleting moves the ids to the free list, the nested ones included, where they wait to be
    // given out again.
    EXPECT_EQ(DobjChildren(kDobjFreeRoot).size(), 4u);
}

TEST_F(Store, APointCountOutsideTheLimitsLoadsAsTwoMissingPoints)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{201}}) {
        const DobjId id = Rect(DobjDrawing::Page, {0, 0, 10, 10});
        DobjSetPoints(id, {std::vector<MapPoint>(count, MapPoint{1, 1}), {}});
        DobjLoadPoints(id);
        // The load puts its result in a shared buffer, which every load overwrites, so it is read
        // straight after the call.
        EXPECT_EQ(DobjPointBuffer().points, (std::vector<MapPoint>{{-1, -1}, {-1, -1}})) << count;
    }
}

TEST_F(Store, MapSymbolsAndTextsGrowWithTheZoomAndNeverWrap)
{
    const DobjId symbol = Symbol(DobjDrawing::Map, {-96000000, 33000000}, 200);
    const DobjId text = Text(DobjDrawing::Map, {-96000000, 33000000}, "Town", 1200);
    EXPECT_EQ(DobjRead(symbol).attr.symbol.size, 200);
    EXPECT_EQ(DobjRead(text).attr.text.size, 1200);
    // The view is 4 degrees wide instead of the 8 at which the objects were made, so both sizes
    // double.
    PlaceMap(kTestMapFrame, {-98000000, 31500000, -94000000, 34500000}); // zoomed in twice
    EXPECT_EQ(DobjRead(symbol).attr.symbol.size, 400);
    EXPECT_EQ(DobjRead(text).attr.text.size, 2400);
    PlaceMap(kTestMapFrame, {-96001000, 32999250, -95999000, 33000750}); // 4000 times
    // The view is now 2000 units wide instead of 8000000, which would make the symbol 200 * 4000 =
    // 800000. The 16-bit size stops at its largest value; the text's height, a float, goes on
    // growing.
    EXPECT_EQ(DobjRead(symbol).attr.symbol.size, 65535);
    EXPECT_EQ(DobjRead(text).attr.text.size, 65535);
    EXPECT_GT(DobjRead(text).textHeight, 65535.0f);
}

TEST_F(Store, SelectionCountsFollowRealChangesOnly)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    DobjSetSelected(a, DobjMode::Set);
    DobjSetSelected(a, DobjMode::Set);
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).selected, 1);
    DobjSetSelected(a, DobjMode::Toggle);
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).selected, 0);
    // The empty id is accepted and must leave the counters alone.
    DobjSetSelected(kDobjNone, DobjMode::Set);
    EXPECT_EQ(DobjCountersOf(DobjDrawing::None).selected, 0);
}

TEST_F(Store, ApplyingTheStyleKeepsTheTextRotation)
{
    const DobjId text = Text(DobjDrawing::Page, {100, 100}, "Aa", 1000);
    DrawObject object = DobjRead(text);
    object.attr.text.rotation = 90 * 65536;
    // DobjRead returns a copy, so the turn reaches the store only through this write.
    DobjWrite(text, object);
    DobjDefaultAttr().text = TextAttrInit(1, 20, 0x01000000, false, false);
    DobjDefaultAttr().text.size = 2000;
    EXPECT_EQ(DobjApplyStyle(text), 1);
    EXPECT_EQ(DobjRead(text).attr.text.rotation, 90 * 65536);
    EXPECT_EQ(DobjRead(text).attr.text.size, 2000);
    // A root has no style to take, which is reported as 0.
    EXPECT_EQ(DobjApplyStyle(kDobjPageRoot), 0);
}

} // namespace
