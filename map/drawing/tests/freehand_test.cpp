/*
 * Puts drawings through their freehand text form and checks both directions: objects made in the
 * store are written to a string, the store is cleared, and the string is read back and compared.
 * Other tests feed hand-made text to the reader to fix its rules on keywords, structure, limits
 * and damage, and on the older form. A second fixture sends the drawings through project files,
 * where block masks and the kept text of a damaged drawing come into play. All tests share the one
 * store, so a drawing has to be cleared between writing and reading, or the old objects would be
 * mixed with the new.
 */
#include "drawfixture.h"
#include "drawing/freehand.h"
#include "drawing/startup.h"
#include "drawing/transform.h"
#include "freehandkeep.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "storestate.h"
#include "testsupport/tempdir.h"

#include <messages/drawing.h>

namespace {

using Freehand = DrawingTest;

// The root picks what is written: 1 is the page's drawing, 2 the map's, and -1 the selected
// objects. A write that fails marks the test as failed, but the text so far is still returned.
std::string Written(int root)
{
    std::string text;
    TokStream out(&text);
    EXPECT_FALSE(DobjWriteFreehand(root, out, true).has_value());
    return text;
}

// An empty result means the text was read; otherwise it holds the message to show. With 0 the text
// itself names its drawing, while 1 accepts only a page drawing and 2 only a map drawing.
std::optional<std::string> ReadText(const std::string& text, int drawing)
{
    TokStream in(text);
    return DobjReadFreehand(in, drawing);
}

/// Every object of a drawing as text: kind, points, text, sizes and style, groups nested.
std::string Describe(DobjId parent)
{
    std::string out;
    for (const DobjId id : DobjChildren(parent)) {
        const DrawObject object = DobjRead(id);
        out += std::to_string(static_cast<int>(object.kind)) + "(";
        if (object.kind == DobjKind::Group) {
            out += Describe(id);
        } else {
            for (const MapPoint p : DobjGetPoints(id).points)
                out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
            // Colours, fill and symbol size are left out, so two equal descriptions do not prove
            // these equal; tests that depend on them must check them separately.
            out += "[" + DobjGetPoints(id).text + "] " + std::to_string(object.attr.text.size) + " " +
                   std::to_string(object.attr.text.rotation) + " " + std::to_string(object.attr.line.width);
        }
        out += ")";
    }
    return out;
}

/// A rectangle and a two-line text with quotes, grouped, the group turned; and a loose symbol.
void MakeSample()
{
    const DobjId rect = Rect(DobjDrawing::Page, {1000, 1000, 3000, 2000});
    const DobjId text = Text(DobjDrawing::Page, {1500, 1500}, "He said \"hi\"\nand left", 1200);
    // The helper takes both objects from the page root before it puts them in the group, so the
    // root holds the group alone at this point.
    const DobjId group = PageGroup({rect, text});
    DobjTransform turn;
    turn.mode = kDobjTransformTurn;
    turn.angle = 30;
    // The matrix has to describe the same turn as the angle: for 30 degrees a and e are about
    // 0.866, b is -0.5 and d is 0.5.
    turn.a = turn.e = std::cos(30 * kDegreesToRadians);
    turn.b = -std::sin(30 * kDegreesToRadians);
    turn.d = -turn.b;
    DobjTransformChildren(group, turn);
    Symbol(DobjDrawing::Page, {4000, 4000}, 250);
}

TEST_F(Freehand, APageDrawingReadsBackAsItWasWritten)
{
    MakeSample();
    const std::string before = Describe(kDobjPageRoot);
    const std::string text = Written(1);
    // The size line gives the page as left, right, bottom, top, which is the fixture's page in
    // another order than MapRect has it.
    EXPECT_NE(text.find("PAGESIZE\n0 7999 0 5999\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BGROUP\n"), std::string::npos);
    DobjClearDrawings(1);
    EXPECT_EQ(ReadText(text, 0), std::nullopt);
    EXPECT_EQ(Describe(kDobjPageRoot), before);
    // Writing a second time also catches a loss in what Describe leaves out, such as a colour.
    EXPECT_EQ(Written(1), text);
}

TEST_F(Freehand, APageTwiceAsWideDoublesEveryXFromItsLeftEdge)
{
    Rect(DobjDrawing::Page, {1000, 1000, 3000, 2000});
    const std::string text = Written(1);
    DobjClearDrawings(1);
    // 15998 is exactly twice the 7999 stored in the text's PAGESIZE line, and the height is
    // unchanged. The reader scales by that ratio, so x 1000 becomes 2000 and 3000 becomes 6000,
    // while y stays as it was.
    PlaceElement(kElemVirtualPage, {0, 0, 15998, 5999});
    EXPECT_EQ(ReadText(text, 1), std::nullopt);
    const std::vector<MapPoint> points = DobjGetPoints(DobjChildren(kDobjPageRoot).front()).points;
    EXPECT_EQ(points[0], (MapPoint{2000, 1000}));
    EXPECT_EQ(points[2], (MapPoint{6000, 2000}));
}

TEST_F(Freehand, KeywordsMatchInAnyCaseButOnlyAsWholeLines)
{
    // The line with a leading space and the one with a trailing x are passed over without an
    // error; only the third spelling starts an object, hence the single child expected below.
    const std::string text =
        "page\n polyline\nPOLYLINEx\npolyline\n { 0\nBlack 1 10 0\n }\n2\n\t1\t2\n\t3\t4\nENDFILE\n";
    EXPECT_EQ(ReadText(text, 0), std::nullopt);
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1u);
    EXPECT_EQ(DobjGetPoints(DobjChildren(kDobjPageRoot).front()).points,
              (std::vector<MapPoint>{{1, 2}, {3, 4}}));
}

TEST_F(Freehand, TheReaderSaysWhatIsWrong)
{
    const std::string polyline = "POLYLINE\n { 0\nBlack 1 10 0\n }\n";
    // One group more than the limit, and none of them closed: the depth has to be refused as the
    // groups open, before the missing ends could matter.
    std::string deep = "PAGE\n";
    for (int i = 0; i < kFreehandMaxGroups + 1; ++i)
        deep += "BGROUP\n";
    struct Case
    {
        std::string text;
        int drawing;
        // Left empty where the text must be read without complaint.
        std::optional<MessageNumber> message;
    };
    // The structure cases show that an object needs PAGE or MAP before it and that PAGE may not
    // come inside an open group, whereas an EGROUP with no group open is ignored. The count of 201
    // is past the number of points an object may have.
    const std::vector<Case> cases{
        {"PAGE\n" + polyline + "201\n", 0, kMsgFreehandReadFailed},
        {"MAP\nENDFILE\n", 1, kMsgFreehandMapInPage},
        {"PAGE\nENDFILE\n", 2, kMsgFreehandPageInMap},
        // A drawing named by the file is the one read into from then on.
        {"MAP\nPAGE\nENDFILE\n", 0, kMsgFreehandPageInMap},
        {"MAP\nPAGESIZE\n0 100 0 100\nENDFILE\n", 0, kMsgFreehandPageInMap},
        {"PAGE\nPROJECTION\nLL\nENDFILE\n", 0, kMsgFreehandMapInPage},
        {polyline + "1\n\t1\t1\nENDFILE\n", 0, kMsgFreehandBadStructure},
        {"PAGE\nBGROUP\nPAGE\n", 0, kMsgFreehandBadStructure},
        {"PAGE\nEGROUP\nEGROUP\nENDFILE\n", 0, std::nullopt},
        {deep, 0, kMsgFreehandTooDeep},
        {"PAGE\n" + polyline + "1\n\t1\t1", 0, std::nullopt},             // ends without a line end
        {"PAGE\n" + polyline + "1\n\t1\t1\n", 0, kMsgFreehandReadFailed}, // ends after one
    };
    for (const Case& c : cases) {
        // Some cases leave objects behind and damaged ones leave kept text, so each case starts
        // from cleared drawings.
        DobjClearDrawings(0);
        const std::optional<std::string> result = ReadText(c.text, c.drawing);
        EXPECT_EQ(result, c.message ? std::optional(MsgText(*c.message)) : std::nullopt) << c.text;
    }
}

TEST_F(Freehand, FortyNineNestedGroupsAreRead)
{
    std::string text = "PAGE\n";
    for (int i = 0; i < kFreehandMaxGroups; ++i)
        text += "BGROUP\n";
    // The symbol gives the innermost group a child, so the walk below finds a first child at every
    // level and stops at something that is not a group.
    text += "SYMBOL\n { 0\nBlack 0 35 250\n }\n250.00 0\n\t10\t10\n";
    for (int i = 0; i < kFreehandMaxGroups; ++i)
        text += "EGROUP\n";
    EXPECT_EQ(ReadText(text + "ENDFILE\n", 0), std::nullopt);
    DobjId at = kDobjPageRoot;
    int depth = 0;
    // The bound of 100 ends the walk even if the lists were linked in a circle.
    while (DobjIsGroup(DobjChildren(at).front()) && depth < 100) {
        at = DobjChildren(at).front();
        ++depth;
    }
    EXPECT_EQ(depth, kFreehandMaxGroups);
}

TEST_F(Freehand, ALongPolylineIsWrittenAsTwoMissingPoints)
{
    const DobjId id = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    // Only the kind is changed here; the rectangle's points are then replaced by 201 equal ones,
    // one more than the writer accepts. It writes a count of 2 and two points of -1 instead of
    // cutting the list short.
    DobjSetAttr(id, '=', {{}, static_cast<int>(DobjKind::Polyline)});
    DobjSetPoints(id, {std::vector<MapPoint>(201, MapPoint{5, 5}), {}});
    EXPECT_NE(Written(1).find("2\n\t-1\t-1\n\t-1\t-1\n"), std::string::npos);
}

TEST_F(Freehand, OnlySelectedAndVisibleObjectsAreWrittenForTheSelection)
{
    const DobjId a = Rect(DobjDrawing::Page, {0, 0, 10, 10});
    Rect(DobjDrawing::Page, {0, 0, 20, 20});
    const DobjId hidden = Rect(DobjDrawing::Page, {0, 0, 30, 30});
    DobjSetSelected(a, DobjMode::Set);
    DobjSetSelected(hidden, DobjMode::Set);
    // This object is selected as well, so it shows that being selected is not enough: a hidden
    // object is left out.
    DobjSetAttr(hidden, '?', {{}, 1});
    std::string text;
    TokStream out(&text);
    EXPECT_FALSE(DobjWriteFreehand(-1, out, true).has_value());
    DobjClearDrawings(1);
    EXPECT_EQ(ReadText(text, 1), std::nullopt);
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1u);
    // The third point is the upper right corner, which differs among the three rectangles and so
    // tells which one was written.
    EXPECT_EQ(DobjGetPoints(DobjChildren(kDobjPageRoot).front()).points[2], (MapPoint{10, 10}));
}

TEST_F(Freehand, AMapDrawingWithTheMapsOwnSystemIsTakenAsItStands)
{
    Rect(DobjDrawing::Map, {-97000000, 32000000, -95000000, 34000000});
    Symbol(DobjDrawing::Map, {-96000000, 33000000}, 300);
    const std::string before = Describe(kDobjMapRoot);
    const std::string text = Written(2);
    // The fixture's map is in latitude and longitude, written as LL. As the same system is in
    // force when the text is read, the points need no conversion and must come back exactly.
    EXPECT_NE(text.find("MAP\nVISIBLE\nPROJECTION\nLL\n"), std::string::npos) << text;
    DobjClearDrawings(2);
    EXPECT_EQ(ReadText(text, 2), std::nullopt);
    EXPECT_EQ(Describe(kDobjMapRoot), before);
    // Describe does not cover a symbol's size. The map's view has not moved since the symbol was
    // made, so its size is still 300.
    EXPECT_EQ(DobjRead(DobjChildren(kDobjMapRoot).back()).attr.symbol.size, 300);
}

/// The drawings as project files carry them: the block tables built and the drawing blocks
/// connected to the store, in a folder of the test's own.
class FreehandInAProject : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Tables left from earlier would otherwise be mixed with those built next.
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        DobjConnectProjectBlocks(true);
    }
    void TearDown() override
    {
        DobjConnectProjectBlocks(false);
        // Text kept from a damaged drawing must not be saved in place of a later test's drawing.
        DobjForgetKeptDrawings();
        WksFreeBlockTables();
        DrawingTest::TearDown();
    }
    TestTempDir dir;
};

TEST_F(FreehandInAProject, ADamagedDrawingInAProjectIsReportedAndSavedWhole)
{
    MakeSample();
    const std::string path = dir.File("drawn.map");
    ASSERT_TRUE(WksWriteMapFile(path, MapBlock::kDrawings));
    std::string file = TestReadFile(path);
    // Damage the first point count of the rectangle: the objects after it cannot be read.
    const std::size_t at = file.find("\n4\n");
    // The first line holding just a 4 is the count of the rectangle's corners. Without this check
    // a failed search would make replace throw.
    ASSERT_NE(at, std::string::npos);
    file.replace(at, 3, "\n999\n");
    TestWriteFile(path, file);
    boxes.clear();
    // Messages are let through for this one read, so that its report lands in boxes, which was
    // emptied just before to make the count exact.
    ErrSetSilent(ErrSilence::Normal);
    // The read as a whole succeeds although the drawing in it is damaged; the damage shows only in
    // the message.
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kDrawings));
    ErrSetSilent(ErrSilence::Silent);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], MsgText(kMsgFreehandReadFailed));
    // Saving again keeps every line of the damaged drawing, and the blocks after it still read.
    ASSERT_TRUE(WksWriteMapFile(path, MapBlock::kDrawings));
    EXPECT_EQ(TestReadFile(path), file);
    // Once the drawing is changed, what is in the store is saved.
    Rect(DobjDrawing::Page, {10, 10, 20, 20});
    ASSERT_TRUE(WksWriteMapFile(path, MapBlock::kDrawings));
    EXPECT_EQ(TestReadFile(path).find("\n999\n"), std::string::npos);
}

TEST_F(FreehandInAProject, AReadDeletesTheDrawingsItsMaskCoversThoughTheFileHoldsNone)
{
    const std::string path = dir.File("no drawings.map");
    // The file gets the label edits alone, so whatever disappears below is removed because of the
    // read's mask and not replaced by something from the file.
    ASSERT_TRUE(WksWriteMapFile(path, MapBlock::kLabelEdits));
    const auto objects = [](DobjDrawing which) { return DobjCountersOf(which).objects; };
    Rect(DobjDrawing::Page, {1000, 1000, 3000, 2000});
    Rect(DobjDrawing::Map, {10, 10, 20, 20});
    // The page layout alone leaves both drawings.
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kLabelEdits | MapBlock::kPageLayout));
    EXPECT_EQ(objects(DobjDrawing::Page), 1);
    EXPECT_EQ(objects(DobjDrawing::Map), 1);
    // The files and layers take the map's drawing with them; the page's stays.
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kLabelEdits | MapBlock::kFiles));
    EXPECT_EQ(objects(DobjDrawing::Page), 1);
    EXPECT_EQ(objects(DobjDrawing::Map), 0);
    // The read before removed the map's object, so a new one is needed for the last read to have
    // both drawings to delete.
    Rect(DobjDrawing::Map, {10, 10, 20, 20});
    // The drawings' own bit deletes both.
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kLabelEdits | MapBlock::kDrawings));
    EXPECT_EQ(objects(DobjDrawing::Page), 0);
    EXPECT_EQ(objects(DobjDrawing::Map), 0);
}

} // namespace

namespace {

TEST_F(Freehand, TheOlderFormGivesItsStylesDirectly)
{
    const std::string text = "PAGE\n"
                             "POLYLINE\n2 Red 15 1 name\n2\n\t10\t20\n\t30\t40\n"
                             "SYMBOL\n3 12.5 Blue 45 0 name\n\t100\t200\n"
                             "TEXTSTR\n1 10 Black 0 0 0 1 2 90 name 0\n\t300\t400\nOld text!\n"
                             "ENDFILE\n";
    // The older form has to be asked for by the caller. Its style stands on one line after the
    // keyword: for the polyline 2 is the line style, 15 the width and 1 the flags.
    EXPECT_EQ(ReadText(text, kFreehandOlderPage), std::nullopt);
    const std::vector<DobjId> ids = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(ids.size(), 3u);
    const DrawObject line = DobjRead(ids[0]);
    EXPECT_EQ(line.attr.line.style, 2);
    EXPECT_EQ(line.attr.line.width, 15);
    EXPECT_EQ(line.attr.line.flags, 1);
    EXPECT_EQ(DobjGetPoints(ids[0]).points, (std::vector<MapPoint>{{10, 20}, {30, 40}}));
    const DrawObject symbol = DobjRead(ids[1]);
    // 12.5 * 1000 / 72 is 173.6, and the fraction is dropped.
    EXPECT_EQ(symbol.attr.symbol.size, 173); // 12.5 points in thousandths of an inch
    EXPECT_EQ(symbol.attr.symbol.rotation, 45 * 65536);
    const DrawObject old = DobjRead(ids[2]);
    EXPECT_EQ(old.attr.text.size, 1000);
    EXPECT_EQ(old.attr.text.rotation, 90 * 65536);
    EXPECT_EQ(old.attr.text.vertical, 2);
    EXPECT_EQ(DobjGetPoints(ids[2]).text, "Old text!"); // as it stands: no unquoting
}

TEST_F(Freehand, AnOlderTurnOfManyCirclesIsTakenRoundAndAFarPointIsDamage)
{
    const std::string text = "PAGE\n"
                             "SYMBOL\n3 12.5 Blue 36090 0 name\n\t100\t200\n"
                             "TEXTSTR\n1 10 Black 0 0 0 1 2 9.8e12 name 0\n\t300\t400\nOld text!\n"
                             "ENDFILE\n";
    EXPECT_EQ(ReadText(text, kFreehandOlderPage), std::nullopt);
    const std::vector<DobjId> ids = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(ids.size(), 2u);
    // 36090 degrees times 65536 does not fit in 32 bits, so the whole circles must be taken off
    // before the angle is scaled.
    EXPECT_EQ(DobjRead(ids[0]).attr.symbol.rotation, 90 * 65536); // 100 circles and 90 degrees
    const std::int32_t turn = DobjRead(ids[1]).attr.text.rotation;
    // For so large a number only the range is checked: the turn must end up within one circle
    // either way.
    EXPECT_GE(turn, -360 * 65536);
    EXPECT_LE(turn, 360 * 65536);

    DobjClearDrawings(1);
    // 4294967306 is 2 to the power of 32 plus 10. Cut to 32 bits it would pass for an ordinary x
    // of 10, so it has to be refused, and the polyline's good first point is not kept either.
    EXPECT_EQ(ReadText("PAGE\nPOLYLINE\n2 Red 15 1 name\n2\n\t10\t20\n\t4294967306\t40\nENDFILE\n",
                       kFreehandOlderPage),
              MsgText(kMsgFreehandReadFailed));
    EXPECT_TRUE(DobjChildren(kDobjPageRoot).empty());
}

} // namespace

namespace {

TEST_F(Freehand, ALongTextIsCutAtItsLimit)
{
    // A text of nothing but quotes is the hardest case for the quoting. It is cut when it is
    // stored, before any writing.
    Text(DobjDrawing::Page, {10, 10}, std::string(600, '"'), 1000);
    EXPECT_EQ(DobjGetPoints(DobjChildren(kDobjPageRoot).front()).text.size(), kDobjMaxText);
    const std::string text = Written(1);
    DobjClearDrawings(1);
    EXPECT_EQ(ReadText(text, 1), std::nullopt);
    // The limit counts the characters of the text itself, so a text of full length must come back
    // without losing any to the quoting.
    EXPECT_EQ(DobjGetPoints(DobjChildren(kDobjPageRoot).front()).text, std::string(kDobjMaxText, '"'));
}

} // namespace

namespace {

TEST_F(Freehand, AKeptDrawingGoesWhenItsDrawingIsCleared)
{
    // Damaged at its first object: nothing is read, and the text is kept to be saved again ...
    const std::string damaged = "PAGE\nPOLYLINE\n { 0\nBlack 1 10 0\n }\n201\nENDFILE\n";
    EXPECT_EQ(ReadText(damaged, 1), MsgText(kMsgFreehandReadFailed));
    EXPECT_EQ(Written(1), damaged);
    // ... until the drawing is cleared, as opening a file without drawings does: saving then
    // writes the empty drawing, not the one that was left behind.
    DobjClearDrawings(0);
    // The damaged count serves as the mark of the kept text; the page's own size line, 0 7999 0
    // 5999, does not contain it.
    EXPECT_EQ(Written(1).find("201"), std::string::npos);
}

} // namespace

namespace {

TEST_F(FreehandInAProject, TheOlderBlocksOfAProjectReadInTheOlderForm)
{
    const std::string path = dir.File("older.map");
    TestWriteFile(path,
                  "TokVfy { 2 1 }\n"
                  "FreeEdits  { \nPAGE\nPOLYLINE\n2 Red 15 1 name\n2\n\t10\t20\n\t30\t40\nENDFILE\n }\n"
                  "FreeMapEd  { \nMAP\nSYMBOL\n3 12.5 Blue 45 0 name\n\t-96000000\t33000000\nENDFILE\n }\n");
    // Here no caller asks for the older form: the names of the blocks decide it, and also which
    // drawing each one goes to.
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kDrawings));
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1u);
    EXPECT_EQ(DobjRead(DobjChildren(kDobjPageRoot).front()).attr.line.width, 15);
    ASSERT_EQ(DobjChildren(kDobjMapRoot).size(), 1u);
    const DobjId symbol = DobjChildren(kDobjMapRoot).front();
    EXPECT_EQ(DobjRead(symbol).attr.symbol.rotation, 45 * 65536);
    EXPECT_FLOAT_EQ(DobjRecord(symbol).symbolSize, 12.5f); // a map's older size is taken as it stands
    // Saved again, they are written in the current form under the current names.
    ASSERT_TRUE(WksWriteMapFile(path, MapBlock::kDrawings));
    const std::string saved = TestReadFile(path);
    EXPECT_EQ(saved.find("FreeEdits"), std::string::npos);
    EXPECT_NE(saved.find("FreHandPag  { \n/ FREEHAND FILE - Version 2.0\nPAGE\n"), std::string::npos)
        << saved;
    // The style now stands in braces on lines of its own, where the older form had it on one line.
    EXPECT_NE(saved.find("SYMBOL\n { 0\nBlue"), std::string::npos) << saved;
}

} // namespace
