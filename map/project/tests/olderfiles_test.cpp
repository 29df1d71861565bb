// Older map files open as the program reads them: the layers of their file blocks, the themes of
// their older theme blocks and range rows, and the page settings of their older page blocks.
#include "display/olderpage.h"
#include "display/oldthemes.h"
#include "display/page.h"
#include "display/thmstats.h"
#include "graf/symbols.h"
#include "lyrnew/current.h"
#include "lyrnew/props.h"
#include "project/olderfiles.h"
#include "project/otherblocks.h"
#include "qel/error.h"
#include "samplefixture.h"
#include "sys/textattr.h"

namespace {

using namespace samplestest;

/// The parts of an older file; each test leaves out what it does not want.
struct OlderParts
{
    // When false, the Ranges block is left out although RangeSet still announces three ranges.
    bool ranges = true;
    // Goes into LayerA as a full name, file and layer joined by a colon. A name that fits no open
    // layer costs the file its theme but does not fail the read.
    std::string themeLayer = "US_COUNTIES:us_counties";
};

// Builds the text of an older map file around one theme. Names ending in A belong to the theme's
// first entry, names ending in B to its second, which stays unused here because LayerB is empty.
// The data files are named relative to the map file, so the text only works when saved in the
// copied sample folder. The unknown Bogus block stands ahead of Ranges on purpose: a read that
// stopped there would lose the ranges the tests check.
std::string OlderFile(const OlderParts& parts)
{
    std::string text = "TokVfy { 2 1 }\n"
                       "FileGeo { \"./us_counties.zgx\" u }\n"
                       "FileAttr { \"./us_counties.dbf\" u }\n"
                       "ThemeVars {\n Count { 1 }\n LayerA { \"" +
                       parts.themeLayer +
                       "\" }\n FieldA { UNEMP }\n TypeA { 0 }\n"
                       " LayerB { \"\" }\n ColourOwner { 0 }\n ThemesOn { 1 }\n}\n"
                       "RangeSet { MethodA { 4 } CountA { 3 } }\n"
                       "DotSet { ValuePerDotA { 10 } DotCountA { 50000 } DotSizeA { 36 } }\n"
                       "ProporSet { SymbolLowA { 0 } SymbolHighA { 72 } SymbolSizeA { 72 } SymbolA { 14 } }\n"
                       "Legends {\n TitleA { \"Unemployment, percent\" }\n DescendingA { 0 }\n"
                       " Text1A { \"low\" }\n Text33A { \"others\" }\n Text34A { \"no data\" }\n"
                       " Value0A { 2.5 }\n}\n"
                       "TitleSet { Title { \"An older map\" } Subtitle { \"converted\" } TitleFace { 2 }"
                       " TitleSize { 18 } SubtitleSize { 10 } }\n"
                       "ScaleSet { Length { 250 } Segments { 3 } LineWidth { -5 } Caption { miles } }\n"
                       "BaseLeg { DrawOrder { 0 } Title { Layers } Columns { 2 } TitleSize { 12 } }\n"
                       "PgLaySet { Present0 { 1 } }\n"
                       "LayerSet { Layer { \"nothing here\" } }\n"
                       "Bogus { Unknown { 1 } }\n"
                       "Windows { PageLeft { 5 } }\n";
    // Only the first row is filled in, to follow each value through the conversion. The other two
    // give just their bounds and so also cover rows with missing fields.
    if (parts.ranges)
        text += "Ranges {\n"
                " RngA0 { Min { 0 } Max { 5 } Values { \"\" } Count { 900 } Share { 28.6 } ReqShare { 33.3 }"
                " FillFore { 16777216 } Pattern { 1 } Density { 100 } Symbol { 14 } SymbolSize { 72 } }\n"
                " RngA1 { Min { 5 } Max { 10 } }\n"
                " RngA2 { Min { 10 } Max { 40 } }\n"
                "}\n";
    return text;
}

// Counts the calls of the default window arrangement. It stands outside the fixture so that the
// hook, a lambda without captures, can reach it.
int arranged = 0;

// Adds to the sample fixture what older files need: legend defaults, a store for older range rows,
// an arrangement hook that counts its calls, and a private copy of a sample folder. The two hooks
// are set through free functions and would outlast the test, so the earlier ones are kept here and
// put back at the end.
class OlderFiles : public Samples
{
protected:
    void SetUp() override
    {
        Samples::SetUp();
        ThmInitLegendDefaults();
        previousRows_ = WksSetOlderRangeStore({ThmStoreOldRow, ThmLoadOldRow});
        arranged = 0;
        previousArrange_ = WksSetDefaultArrangement([] { ++arranged; });
        folder_ = dir_ / "older maps";
        // A copy lets the tests write their map beside the data files it names and leaves the
        // installed sample as it is. The blank in the folder's name is part of what is tested.
        fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", folder_, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base fixture last.
        WksSetDefaultArrangement(previousArrange_);
        WksSetOlderRangeStore(previousRows_);
        Samples::TearDown();
    }

    // Writes the file afresh on each call, so one test can open it twice with different parts. The
    // result tells whether the file was read, not whether its theme was converted.
    bool Open(const OlderParts& parts)
    {
        const std::string path = (folder_ / "older.map").string();
        Write(path, OlderFile(parts));
        return WksReadMapFile(path, MapBlock::kAll);
    }

    fs::path folder_;
    WksOlderRangeStore previousRows_;
    WksArrangeWindows previousArrange_ = nullptr;
};

TEST_F(OlderFiles, AnOlderMapOpensWithItsLayersThemesAndPageSettings)
{
    ASSERT_TRUE(Open({})) << PendingText();
    const LayerId counties = LyrFindByFullName(*db_, "US_COUNTIES:us_counties");
    ASSERT_TRUE(counties.Valid());
    // The geometry and the table come from two separate blocks, FileGeo and FileAttr, and must end
    // up as one linked layer.
    EXPECT_EQ(LyrIsLinked(*db_, counties), 1);

    ThemeHeader header;
    ASSERT_EQ(ThmGetHeader(counties, header), 0);
    EXPECT_EQ(header.themesInUse, 1);
    EXPECT_EQ(header.field[0], "UNEMP");
    EXPECT_EQ(header.kind[0], ThemeKind::RangedFill);
    const ThemeRecord* record = ThmGetRecord(counties, 0, ThemeFilter::Any, false);
    ASSERT_NE(record, nullptr);
    const ThemeBody& body = record->body[0];
    EXPECT_EQ(body.ranges.method, 5) << "the older method 4 is the current 5";
    EXPECT_EQ(body.ranges.count, 3);
    EXPECT_EQ(body.range[0].maximum, 5);
    EXPECT_EQ(body.range[0].actualCount, 900);
    // The two shares are kept differently: 28.6 loses its fraction and becomes 28, while the
    // requested 33.3 is held in tenths as 333.
    EXPECT_EQ(body.range[0].actualShare, 28);
    EXPECT_EQ(body.range[0].requestedShare, 333);
    EXPECT_EQ(body.range[0].description, "low");
    EXPECT_EQ(body.range[0].style.symbol.size, 1000) << "72 points are an inch";
    // Older files count symbols from zero, so their 14 is added to the first symbol code.
    EXPECT_EQ(body.range[0].style.symbol.number, kSymbolFirstCode + 14);
    EXPECT_EQ(body.range[2].maximum, 40);
    // Text1A is the text of the first range, but Text33A and Text34A belong to no range: they hold
    // the wording for other values and for missing data.
    EXPECT_EQ(body.ranges.others.description, "others");
    EXPECT_EQ(body.noDataText, "no data");
    EXPECT_EQ(body.title, "Unemployment, percent");
    // The older flag asks the opposite question, so a DescendingA of 0 turns into 1 here.
    EXPECT_EQ(body.ascending, 1);
    EXPECT_EQ(body.entry[0].value, 2.5);
    EXPECT_EQ(body.legendFrame, 7);
    // Element 3 takes the DotSet values, with 50000 dots cut to the limit and 10 per dot kept.
    // Element 2 takes those of ProporSet, where 72 points again become 1000.
    EXPECT_EQ(body.prop[3].sizeHigh, 32000) << "dot counts stop at 32000";
    EXPECT_EQ(body.prop[3].low, 10);
    EXPECT_EQ(body.prop[2].sizeHigh, 1000);
    EXPECT_EQ(body.statsValid, 0) << "converted themes compute their statistics again";

    EXPECT_EQ(PageTitle().lines[0].text, "An older map");
    EXPECT_EQ(PageTitle().lines[1].text, "converted");
    // The older block knows a title and a subtitle only. The third line stays empty but takes over
    // the subtitle's text attributes.
    EXPECT_EQ(PageTitle().lines[2].text, "");
    EXPECT_EQ(PageTitle().lines[2].attr, PageTitle().lines[1].attr);
    EXPECT_EQ(PageTitle().lines[0].attr, TextAttrInit(2, 18, 0, false, false));
    EXPECT_EQ(SbarSettings().SbarSegments, 3);
    EXPECT_EQ(SbarSettings().SbarSegmentLength, 250.0F);
    EXPECT_EQ(SbarSettings().SbarLineWidth, -5) << "the older 16-bit width is sign-extended";
    EXPECT_EQ(SbarSettings().SbarCaption, "miles");
    EXPECT_EQ(MapLegend().title, "Layers");
    EXPECT_EQ(MapLegend().columns, 2);
    // Turned round like the range order: a DrawOrder of 0 means sorting by text.
    EXPECT_EQ(MapLegend().sortByText, 1);
    EXPECT_EQ(PageElementAt(0).frameAttr.shadow.dx, 250);
    EXPECT_EQ(PageElementAt(1).frameAttr.shadow.dx, 100);
    EXPECT_EQ(PageElementAt(3).present, 0);
    EXPECT_EQ(PageElementAt(12).frameAttr.fill.background, kColourNone);
    // Measured from the frame instead of a fixed number, so the check does not depend on the page
    // size in use.
    EXPECT_EQ(SGrafGetWorldWindow(kElemVirtualPage).xmin, SGrafGetWorldWindow(kElemFrame).xmin - 500);
    EXPECT_EQ(arranged, 1);
}

TEST_F(OlderFiles, ThemesNeedTheRangesAndALayerThatIsThere)
{
    ASSERT_TRUE(Open({.ranges = false})) << PendingText();
    const LayerId counties = LyrFindByFullName(*db_, "US_COUNTIES:us_counties");
    ASSERT_TRUE(counties.Valid());
    EXPECT_EQ(ThmLayerHasThemes(counties), 0) << "theme variables without ranges convert nothing";
    EXPECT_EQ(PageTitle().lines[0].text, "An older map");

    // Clears the errors of the first open, so that the code checked below belongs to the second.
    ErrFlush();
    // The read succeeds although the theme's layer is missing: the error is reported, the theme is
    // dropped and the rest of the map stays.
    ASSERT_TRUE(Open({.ranges = true, .themeLayer = "NOWHERE:nothing"})) << PendingText();
    EXPECT_EQ(ErrCodeFull().value, ErrorCode{8613}.value) << "the layer that is not there";
    EXPECT_EQ(ThmLayerHasThemes(LyrFindByFullName(*db_, "US_COUNTIES:us_counties")), 0);
}

/// An older file with one theme whose two entries both name the counties, the second entry's
/// value list typed as the older dialog kept it.
std::string TwoEntriesOnOneLayer()
{
    return "TokVfy { 2 1 }\n"
           "FileGeo { \"./us_counties.zgx\" u }\n"
           "FileAttr { \"./us_counties.dbf\" u }\n"
           "ThemeVars {\n Count { 1 }\n LayerA { \"US_COUNTIES:us_counties\" }\n FieldA { UNEMP }\n"
           " TypeA { 0 }\n LayerB { \"US_COUNTIES:us_counties\" }\n FieldB { STATE }\n TypeB { 0 }\n"
           " ColourOwner { 1 }\n PatternOwner { 0 }\n SizeOwner { 1 }\n ThemesOn { 1 }\n}\n"
           "RangeSet { MethodA { 2 } CountA { 4 } MethodB { 8 } CountB { 2 } }\n"
           "DotSet { ValuePerDotA { 1 } }\n"
           "ProporSet { SymbolSizeB { 36 } }\n"
           "Legends { TitleA { \"first\" } TitleB { \"second\" } }\n"
           "Ranges {\n RngA0 { Min { 0 } Max { 5 } }\n"
           " RngB0 { Values { \"Texas, A to C\" } }\n}\n";
}

TEST_F(OlderFiles, OneThemeWhoseTwoEntriesNameOneLayerGivesItTwoThemes)
{
    const std::string path = (folder_ / "two.map").string();
    Write(path, TwoEntriesOnOneLayer());
    ASSERT_TRUE(WksReadMapFile(path, MapBlock::kAll)) << PendingText();
    const LayerId counties = LyrFindByFullName(*db_, "US_COUNTIES:us_counties");
    ASSERT_TRUE(counties.Valid());
    ThemeHeader h;
    ThmGetHeader(counties, h);
    // The file counts one theme, but both of its entries name the counties, so the layer receives
    // two.
    EXPECT_EQ(h.themesInUse, 2);
    EXPECT_EQ(h.field[0], "UNEMP");
    EXPECT_EQ(h.field[1], "STATE");
    EXPECT_EQ(h.colourOwner, 1);
    EXPECT_EQ(h.sizeOwner, 1);
    const ThemeRecord* r = ThmGetRecord(counties, 0, ThemeFilter::Any, false);
    ASSERT_NE(r, nullptr);
    // Each of the two themes gets a legend frame of its own, numbered on from the first.
    EXPECT_EQ(r->body[0].legendFrame, 7);
    EXPECT_EQ(r->body[1].legendFrame, 8);
    EXPECT_EQ(r->body[0].title, "first");
    EXPECT_EQ(r->body[1].title, "second");
    EXPECT_EQ(r->body[0].ranges.method, 2);
    // The typed list is split at its commas into pairs, each half closed by a bar. A single value
    // leaves the second half empty, so "Texas" becomes "Texas||", and the span "A to C" becomes
    // "A|C|".
    EXPECT_EQ(r->body[1].range[0].valueList, "Texas||A|C|");
    // The texts' theme counts the counties of its lists once drawn.
    ASSERT_EQ(ThmComputeRanges(counties, 1), 0);
    // The record is fetched again after the computation instead of relying on the earlier pointer.
    // 411 is the number of sample counties whose state is on the list.
    EXPECT_EQ(ThmGetRecord(counties, 0, ThemeFilter::Any, false)->body[1].range[0].actualCount, 411);
}

TEST_F(OlderFiles, ACurrentFilePassesUnchanged)
{
    const Expected& sample = kSamples[0];
    std::string path = (folder_ / sample.project).string();
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    EXPECT_EQ(PageTitle().lines[0].text, sample.title);
    // The default arrangement belongs to older files; a current one must not trigger it.
    EXPECT_EQ(arranged, 0);
}

// The same older number means different things on different layers: 3 is a ranged line on a line
// layer but a proportional symbol on regions. On regions, 0 and 9 both give the ranged fill.
TEST(OlderThemeKinds, TheOlderTypeAndTheLayerGiveTheKind)
{
    const int region = static_cast<int>(LayerType::Region), line = static_cast<int>(LayerType::Line);
    const int point = static_cast<int>(LayerType::Point), dpoint = static_cast<int>(LayerType::Dpoint);
    const struct
    {
        int type, layer;
        ThemeKind kind;
    } cases[] = {
        {1, line, ThemeKind::PropLine},     {3, line, ThemeKind::RangedLine},
        {1, point, ThemeKind::PropSymbol},  {4, dpoint, ThemeKind::RangedSymbol},
        {1, region, ThemeKind::PropFill},   {2, region, ThemeKind::RangedSymbol},
        {3, region, ThemeKind::PropSymbol}, {4, region, ThemeKind::DotDensity},
        {0, region, ThemeKind::RangedFill}, {9, region, ThemeKind::RangedFill},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThmOldKind(c.type, c.layer), c.kind) << c.type << " on " << c.layer;
}

} // namespace
