/*
 * Tests the handlers of drawing, older range and label edit blocks, either through a whole map
 * file or by calling a handler on a stream typed in the test. Drawings pass through three
 * callbacks that share one static map of texts. The stores are set through free functions, so a
 * test that replaces one puts the earlier one back before it ends.
 */
#include "fixture.h"
#include "project/otherblocks.h"
#include "tok/scanner.h"
#include "tok/stream.h"

#include <array>
#include <map>
#include <utility>

namespace {

using OtherBlocks = ProjectFixture;

/// A drawing store that keeps the drawings as text, for the drawing blocks' tests.
std::map<int, std::string>& Drawings()
{
    static std::map<int, std::string> drawings;
    return drawings;
}

bool WriteDrawing(TokStream& out, int drawing)
{
    return out.Write("/ FREEHAND FILE - Version 3\n" + Drawings()[drawing] + "\nENDFILE\n");
}

bool ReadDrawing(TokStream& in, int drawing)
{
    std::string text;
    // Takes ENDFILE as well but leaves the closing brace to the caller. Tokens are joined without
    // blanks, which suits the single word used here.
    for (std::optional<std::string> token = TokReadToken(in); token && *token != "ENDFILE";
         token = TokReadToken(in))
        text += *token;
    Drawings()[drawing] = text;
    return true;
}

std::int32_t CountDrawing(int drawing)
{
    // A count of 0 makes the block come out with a bare ENDFILE, without WriteDrawing's heading.
    return Drawings()[drawing].empty() ? 0 : 1;
}

TEST_F(OtherBlocks, DrawingsGoThroughTheDrawingStoreAndComeBack)
{
    const WksDrawingStore before = WksSetDrawingStore({ReadDrawing, WriteDrawing, CountDrawing});
    Drawings() = {{1, "CIRCLE"}, {2, ""}};
    ASSERT_TRUE(WksWriteMapFile(Path("drawn.map"), MapBlock::kDrawings));
    const std::string text = Read(Path("drawn.map"));
    EXPECT_NE(text.find("FreHandMap  { \nENDFILE\n }\n"), std::string::npos) << text; // no objects
    Drawings().clear();
    ASSERT_TRUE(WksReadMapFile(Path("drawn.map"), MapBlock::kDrawings));
    EXPECT_EQ(Drawings()[1], "CIRCLE");
    WksSetDrawingStore(before);
}

TEST_F(OtherBlocks, RangeEntriesWithOtherNamesArePassedOver)
{
    int stored = 0;
    // Lets the lambda reach the local count without a capture; cleared at the end because that
    // count dies with the test.
    static int* counter = nullptr;
    counter = &stored;
    const WksOlderRangeStore before = WksSetOlderRangeStore(
        {[](int, int, std::span<const std::byte, kOlderRangeSize>) { return ++*counter > 0; }, nullptr});
    // None of these names is a letter A or B followed by a usable row number, so nothing is
    // stored, yet the block is read to its end.
    const std::string text = "{ RngC1 { a } Rng { b } RngA34 { c } RngBx { d } Other { e } }";
    TokStream in(text);
    EXPECT_EQ(TOKBLK_RRANGES(in, nullptr, reinterpret_cast<TokParam>("rdatapic"), 0, 0, nullptr),
              TokResult::Failed);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(stored, 0);
    WksSetOlderRangeStore(before);
    counter = nullptr;
}

TEST_F(OtherBlocks, LabelEditsOfEarlierFilesAreSkippedWhole)
{
    const std::string text = "{ LABELBGN_W { 1 { 2 } } LABELEND_W } ZoomMap";
    TokStream in(text);
    EXPECT_EQ(TOKBLK_RLABEDIT(in, nullptr, 0, 0, 0, nullptr), TokResult::Ok);
    EXPECT_EQ(TokReadToken(in), "ZoomMap");
}

} // namespace
