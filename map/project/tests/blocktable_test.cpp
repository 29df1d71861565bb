/*
 * Writes map files through the project's block table with various block masks, reads them back,
 * and compares the block names in the text or the state the read leaves. Two tests first free and
 * rebuild the tables with small marker handlers, so that blocks owned by other modules show up in
 * a full write. Zoom settings and graphics windows are shared state that a write leaves in place.
 * The reading tests therefore clear or change them first, so that a value checked afterwards must
 * come from the file.
 */
#include "fixture.h"
#include "geometry/coordsys.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/values.h"

#include <cstring>
#include <set>

namespace {

using BlockTable = ProjectFixture;

/// A block handler pair that writes and reads one number, for blocks whose owners are elsewhere.
TokResult WriteMark(TokStream& out, void*, TokParam, TokParam, int, void*)
{
    // Only the braces and a value are written here; the block's name has to be on the line
    // already. The leading space matters, as BlockNames looks for a space before the brace.
    return TokWriteText(out, " { 1 }\n") ? TokResult::Ok : TokResult::Failed;
}
TokResult ReadMark(TokStream& in, void*, TokParam, TokParam, int, void*)
{
    // The value is not looked at. The stream just has to end up behind the closing brace, so that
    // the next token is the name of the next block.
    return TokSkipToClose(in) ? TokResult::Ok : TokResult::Failed;
}

// Collects the top-level block names of a written file. A line counts if it starts with no space,
// holds a space and a brace, and is not the TokVfy header. "ZoomMap { 7 }" gives "ZoomMap", while
// an indented " Count { 1 }" is passed over.
std::set<std::string> BlockNames(const std::string& text)
{
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ' ' && line.find(" {") != std::string::npos &&
            !line.starts_with("TokVfy"))
            names.insert(line.substr(0, line.find(' ')));
    return names;
}

// Data files and layer settings get a reader and a writer; the file load and the older layer sets
// get a reader alone, so they add nothing to a written file.
WksForeignHandlers EveryForeignHandler()
{
    WksForeignHandlers handlers;
    handlers.readFileLoad = ReadMark;
    handlers.readDataFiles = ReadMark;
    handlers.writeDataFiles = WriteMark;
    handlers.readLayerSettings = ReadMark;
    handlers.writeLayerSettings = WriteMark;
    handlers.readOlderLayerSets = ReadMark;
    return handlers;
}

TEST_F(BlockTable, HoldsItsBlocksInOrderAndKnowsTheOlderOnes)
{
    const TokBlkTable* table = WksMapBlockTable();
    ASSERT_NE(table, nullptr);
    // Must hold before the fixed positions below are looked up, since their entries are
    // dereferenced unchecked.
    ASSERT_EQ(TokBlkCount(*table), kMapFileBlockCount);
    EXPECT_EQ(TokBlkEntry(*table, 0)->name, "FileGeo");
    EXPECT_EQ(TokBlkEntry(*table, 63)->name, "Workspace");
    EXPECT_EQ(TokBlkEntry(*table, 81)->name, "Labedits");
    // The two lists run in parallel: place i holds a table index in one and the name expected at
    // that index in the other.
    for (int i = 0; i < kOlderBlockCount; ++i)
        EXPECT_EQ(TokBlkEntry(*table, WksOlderBlockIndexes()[static_cast<std::size_t>(i)])->name,
                  kOlderBlockNames[static_cast<std::size_t>(i)]);
    for (const TokBlockDef& entry : table->entries)
        EXPECT_EQ(entry.flags & TokBlockFlag::kNoDefaultWriter, 0) << entry.name;
}

TEST_F(BlockTable, AWriteOfTheFilesMaskHoldsOnlyTheBlocksWithWriters)
{
    WksFreeBlockTables();
    ASSERT_TRUE(WksBuildBlockTables(EveryForeignHandler()));
    ASSERT_TRUE(WksWriteMapFile(Path("files.zpr"), MapBlock::kFiles));
    // Two of the names come from WriteMark; the writer of Thematic is not among the handlers
    // supplied above. Comparing whole sets also catches a block too many.
    EXPECT_EQ(BlockNames(Read(Path("files.zpr"))),
              (std::set<std::string>{"DataFiles", "LyrSett", "Thematic"}));
}

TEST_F(BlockTable, AFullWriteLeavesOutTheBlocksThatAreOnlyRead)
{
    WksFreeBlockTables();
    ASSERT_TRUE(WksBuildBlockTables(EveryForeignHandler()));
    ASSERT_TRUE(WksWriteMapFile(Path("all.zpr"), MapBlock::kAll));
    const std::set<std::string> names = BlockNames(Read(Path("all.zpr")));
    for (const char* readOnly :
         {"FileGeo",   "FileAttr",  "FileDP",   "WinLeg1",  "WinLeg2",  "WinLeg3",   "VprtLeg1",
          "VprtLeg2",  "VprtLeg3",  "PgLaySet", "TitleSet", "ScaleSet", "ThemeVars", "RangeSet",
          "DotSet",    "ProporSet", "BaseLeg",  "Legends",  "Ranges",   "LayerSet",  "Windows",
          "FreeEdits", "FreeMapEd", "SelLayer", "PrPrint"})
        EXPECT_EQ(names.count(readOnly), 0u) << readOnly;
    for (const char* written : {"ZoomMap", "ZoomProj", "WinMap", "VprtIns3", "Workspace", "FreHandPag",
                                "Labedits", "ClrPalette", "Thematic"})
        EXPECT_EQ(names.count(written), 1u) << written;
    EXPECT_TRUE(WksIsUnmodified());
}

TEST_F(BlockTable, WorldWindowsAndViewportsReadBackAndOlderLegendNamesSetTheSameElement)
{
    SGrafSetWorldWindow(kElemMap, {-1250000, 24000000, 6600000, 49500000});
    SGrafSetViewport(kElemMap, {1000, 2000, 9000, 7000});
    SGrafSetWorldWindow(kElemLegend1, {1, 2, 3, 4});
    WksZoom().map[0] = 11;
    WksZoom().map[3] = -44;
    std::strcpy(WksZoom().projection, "LAMBERT"); // the writer stores the map's own system instead
    ASSERT_TRUE(WksWriteMapFile(Path("view.zpr"), MapBlock::kAll));

    // Without this reset the values set above would pass the checks even if the read did nothing.
    SGrafResetTransforms();
    WksZoom() = {};
    ASSERT_TRUE(WksReadMapFile(Path("view.zpr"), MapBlock::kAll));
    EXPECT_EQ(SGrafGetWorldWindow(kElemMap), (MapRect{-1250000, 24000000, 6600000, 49500000}));
    EXPECT_EQ(SGrafGetViewport(kElemMap), (MapRect{1000, 2000, 9000, 7000}));
    EXPECT_EQ(SGrafGetWorldWindow(kElemLegend1), (MapRect{1, 2, 3, 4}));
    EXPECT_EQ(WksZoom().map[0], 11);
    EXPECT_EQ(WksZoom().map[3], -44);
    EXPECT_EQ(std::string(WksZoom().projection), MapProjection().def.name);

    // The legend's window is 1, 2, 3, 4 at this point, so the new numbers show that the older name
    // reaches the same element.
    Write(Path("older.map"), "TokVfy { 2 1 }\nWinLeg1 { 5, 6, 70, 80 }\n");
    ASSERT_TRUE(WksReadMapFile(Path("older.map"), MapBlock::kAll));
    EXPECT_EQ(SGrafGetWorldWindow(kElemLegend1), (MapRect{5, 6, 70, 80}));
}

TEST_F(BlockTable, DrawingsAndLabelEditsAreWrittenEmptyAndSkippedWhenRead)
{
    ASSERT_TRUE(WksWriteMapFile(Path("empty.zpr"), MapBlock::kDrawings | MapBlock::kLabelEdits));
    const std::string text = Read(Path("empty.zpr"));
    // An empty drawing block still carries its ENDFILE line, while empty label edits have nothing
    // between the braces.
    EXPECT_NE(text.find("FreHandPag  { \nENDFILE\n }\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Labedits  { \n }\n"), std::string::npos) << text;

    // Label edits of another writer, and drawings, are passed over whole: the blocks after them
    // are still read.
    Write(Path("edits.map"), "TokVfy { 2 1 }\nLabedits { LABELBGN_W { 1 2 } LABELEND_W }\n"
                             "FreHandMap {\n/ FREEHAND FILE - Version 2\nRECT { x } ENDFILE }\n"
                             "ZoomMap { 7, 8, 9, 10 }\n");
    WksZoom() = {};
    ASSERT_TRUE(WksReadMapFile(Path("edits.map"), MapBlock::kAll));
    EXPECT_EQ(WksZoom().map[3], 10);
}

TEST_F(BlockTable, AMaskOfNothingReadsNothing)
{
    Write(Path("zoom.map"), "TokVfy { 2 1 }\nZoomMap { 7, 8, 9, 10 }\n");
    WksZoom() = {};
    // The file is sound, so the refusal and the untouched zoom come from the empty mask alone.
    EXPECT_FALSE(WksReadMapFile(Path("zoom.map"), 0));
    EXPECT_EQ(WksZoom().map[3], 0);
}

} // namespace
