/*
 * Builds small page drawings, selects some of the objects and runs the arranging and style
 * commands on them, then checks boxes, child order, selection and counters. The commands are given
 * no object ids: they act on the selection, so each test has to select before it calls them. Order
 * is read from the children of the page root, which is also where new groups and copies are
 * expected.
 */
#include "drawfixture.h"
#include "drawing/arrange.h"
#include "drawing/find.h"

namespace {

using Arrange = DrawingTest;

// Looks only at direct children of the page root, in their order, so a selected member inside a
// group would not be listed.
std::vector<DobjId> Selected()
{
    std::vector<DobjId> ids;
    for (const DobjId id : DobjChildren(kDobjPageRoot))
        if (DobjIsSelected(id))
            ids.push_back(id);
    return ids;
}

TEST_F(Arrange, AligningMovesTheDrawnExtentsOntoTheReference)
{
    const DobjId a = Rect(DobjDrawing::Page, {1000, 1000, 2000, 2000});
    const DobjId b = Rect(DobjDrawing::Page, {3000, 500, 3500, 800});
    DobjSetSelected(a, DobjMode::Set);
    // One object has nothing to be aligned with, so the command reports that instead of moving it.
    EXPECT_EQ(DobjAlign('l'), kDobjCommandOneSelected);
    DobjSetSelected(b, DobjMode::Set);
    EXPECT_EQ(DobjAlign('l'), kDobjCommandDone);
    EXPECT_EQ(DobjRead(b).box.xmin, DobjRead(a).box.xmin);
    // Aligning left changes x only, so b keeps its lower edge.
    EXPECT_EQ(DobjRead(b).box.ymin, 500);
    EXPECT_EQ(DobjAlign('t'), kDobjCommandDone);
    EXPECT_EQ(DobjRead(b).box.ymax, DobjRead(a).box.ymax);
    const MapRect before = DobjRead(b).box;
    EXPECT_EQ(DobjAlign('e'), kDobjCommandDone); // no offset defined: nothing moves
    EXPECT_EQ(DobjRead(b).box, before);
}

TEST_F(Arrange, OrderKeepsRelativeOrderAndSelection)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId b = Rect(DobjDrawing::Page, {0, 0, 20, 20});
    const DobjId c = Rect(DobjDrawing::Page, {0, 0, 30, 30});
    const DobjId d = Rect(DobjDrawing::Page, {0, 0, 40, 40});
    DobjSetSelected(a, DobjMode::Set);
    DobjSetSelected(c, DobjMode::Set);
    // The selected a and c go to the end of the list, turning a, b, c, d into b, d, a, c; 'b'
    // below takes them to the start.
    DobjOrder('f');
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{b, d, a, c}));
    EXPECT_EQ(Selected(), (std::vector<DobjId>{a, c}));
    DobjOrder('b');
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{a, c, b, d}));
    EXPECT_EQ(Selected(), (std::vector<DobjId>{a, c}));
    // Still 4: reordering must neither lose an object nor count one twice.
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).objects, 4);
}

TEST_F(Arrange, GroupingAndUngroupingRestoreTheObjects)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId b = Rect(DobjDrawing::Page, {100, 100, 200, 200});
    const DobjId c = Text(DobjDrawing::Page, {50, 50}, "x", 1000);
    const DobjId loose = Rect(DobjDrawing::Page, {0, 0, 5, 5});
    for (const DobjId id : {a, b, c})
        DobjSetSelected(id, DobjMode::Set);
    DobjGroupCmd('g');
    const std::vector<DobjId> top = DobjChildren(kDobjPageRoot);
    // An assertion that stops the test, since top[1] is read below.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], loose);
    EXPECT_TRUE(DobjIsGroup(top[1]));
    EXPECT_EQ(Selected(), (std::vector<DobjId>{top[1]}));
    EXPECT_EQ(DobjChildren(top[1]), (std::vector<DobjId>{a, b, c}));
    // The right edge comes from b, the member reaching furthest.
    EXPECT_EQ(DobjRead(top[1]).box.xmax, 200);
    DobjGroupCmd('b');
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{loose, a, b, c}));
    EXPECT_EQ(Selected(), (std::vector<DobjId>{a, b, c}));
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).objects, 4);
}

TEST_F(Arrange, DuplicateAndDeleteWorkOnTheSelection)
{
    const DobjId a = Rect(DobjDrawing::Page, {1000, 1000, 2000, 1500});
    DobjSetSelected(a, DobjMode::Set);
    EXPECT_EQ(DobjDuplicateSelected(275, 225), 1);
    const std::vector<DobjId> top = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(top.size(), 2u);
    // The selection passes from a to its copy, which is why the delete below removes the copy and
    // leaves a.
    EXPECT_EQ(Selected(), (std::vector<DobjId>{top[1]}));
    // Shifted by 275 and 225: 1000 + 275 = 1275 and 1500 + 225 = 1725.
    EXPECT_EQ(DobjRead(top[1]).box, (MapRect{1275, 1225, 2275, 1725}));
    EXPECT_EQ(DobjDeleteSelected(), 1);
    EXPECT_EQ(DobjChildren(kDobjPageRoot), (std::vector<DobjId>{a}));
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).selected, 0);
}

} // namespace

#include "drawing/styledlg.h"

namespace {

TEST_F(Arrange, TheSymbolStyleGoesToSelectedSymbolsAndIntoGroupsOnly)
{
    const DobjId loose = Symbol(DobjDrawing::Page, {100, 100}, 200);
    const DobjId rect = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    const DobjId inner = Symbol(DobjDrawing::Page, {300, 300}, 200);
    const DobjId group = PageGroup({rect, inner});
    const DobjId unselected = Symbol(DobjDrawing::Page, {500, 500}, 200);
    // The symbol inner is not selected itself and can get the style only through its group;
    // unselected is the control and keeps size 200.
    for (const DobjId id : {loose, group})
        DobjSetSelected(id, DobjMode::Set);
    // The style applied is the default one, so it must be set before the call.
    DobjDefaultAttr().symbol = {kColourBlack, 0, 60, 400};
    DobjSetCurrentDrawing(DobjDrawing::Page);
    DobjApplyDefaultToSelection(kSymbolStyleKinds);
    EXPECT_EQ(DobjRead(loose).attr.symbol.size, 400);
    EXPECT_EQ(DobjRead(inner).attr.symbol.number, 60);
    EXPECT_EQ(DobjRead(unselected).attr.symbol.size, 200);
    // A group passes the whole style to every member, whatever its kind.
    EXPECT_EQ(DobjRead(rect).attr, DobjDefaultAttr());
}

} // namespace
