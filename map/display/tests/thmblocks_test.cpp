// The theme settings block written and read back: every saved field survives, layers are found by
// name, and what a file holds is checked before it is used.
#include "display/page.h"
#include "display/thmblocks.h"
#include "display/thmstats.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "themefixture.h"

#include <regex>

namespace themetest {
namespace {

// The tests work on text in memory: Write saves the store, Read loads a block into it, and a test
// may edit the text in between. Customise supplies settings unlike the defaults, and Saved strips
// from a body what a read does not bring back, so that before and after can be compared whole.
class Blocks : public ThemeTest
{
protected:
    // The result is checked with EXPECT because a fatal ASSERT needs a function returning void.
    std::string Write()
    {
        std::string text;
        TokStream out(&text);
        EXPECT_EQ(STOKWRITETHEMESETTINGS(out, nullptr, 0, 0, 0, nullptr), TokResult::Ok);
        return text;
    }
    TokResult Read(const std::string& text)
    {
        TokStream in(text);
        return STOKREADTHEMESETTINGS(in, nullptr, 0, 0, 0, nullptr);
    }
    static int Count(const std::string& text, const std::string& pattern)
    {
        const std::regex re(pattern);
        return static_cast<int>(
            std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
    }
    /// A body as it reads back: the statistics and the computed ranges are made again.
    static ThemeBody Saved(ThemeBody b)
    {
        b.stats = ThemeStats{};
        b.statsValid = 0;
        b.rangesComputed = 0;
        b.dataChanged = 0;
        return b;
    }
    /// Fills a record's slots with settings unlike the defaults.
    void Customise(LayerId layer)
    {
        ThemeHeader h;
        ThmGetHeader(layer, h);
        h.themesInUse = 1;
        h.field = {"POP / AREA", ""};
        h.kind = {ThemeKind::RangedFill, ThemeKind::DotDensity};
        h.sizeOwner = 1;
        ThmSetHeader(layer, h);
        ThemeRecord* r = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
        ThemeBody& b = r->body[0];
        b.title = "People per \"square\" mile";
        b.titleStyle.size = 1234;
        b.titleStyle.face = "DejaVu Serif";
        b.rowStyle.style1 = kTextStyle1Bold;
        b.swatchOutline = ClrExplicit(10, 20, 30);
        b.columns = 3;
        b.ascending = 0;
        b.rangePattern = "#,### to #,###";
        // Range 6 is the last of the 7 in use, while range 31 and entry 4 below lie past their
        // counts and must survive too.
        b.ranges.count = 7;
        b.ranges.method = 3;
        b.ranges.requestedMin = 0.1;
        b.ranges.requestedMax = 12345.678;
        b.ranges.others.style.fill.pattern = 9;
        b.ranges.noData.description = "unknown";
        b.range[6].valueList = "1||2|3|";
        b.range[6].description = "Seventh, with a comma";
        b.range[6].minimum = -3.25;
        b.range[6].style.line.width = 77;
        b.range[6].style.symbol.colour = ClrExplicit(1, 2, 3);
        b.range[31].requestedShare = 250;
        b.entry[4] = {42.5, "Forty-two and a half"};
        b.legendFrame = 8;
        b.dotPattern = "1 dot = ## people";
        b.prop[3].low = 500;
        b.prop[3].clampHigh = 1;
        b.prop[3].sizeHigh = 321;
        b.prop[2].negative.symbol.number = 61;
        r->body[1].othersText = "Rest";
    }
};

TEST_F(Blocks, EverySavedFieldSurvivesTheRoundTrip)
{
    const LayerId states = OpenSample("us_states");
    const LayerId rivers = OpenSample("us_rivers");
    Customise(states);
    ThmGetRecord(rivers, 0, ThemeFilter::Any, true)->body[1].entry[9].value = -7;
    ThmLoadRecord(0)->body[0].range[0].description = "default row";
    const std::string text = Write();
    EXPECT_EQ(Count(text, "\\bLayer +\\{"), 3);
    // Both searches land on the same place, so the first LyrName is that of the defaults, and
    // their block leads the text.
    EXPECT_EQ(text.find("LyrName  { _DfltValues_ }"), text.find("LyrName"));
    EXPECT_EQ(Count(text, "LyrTheme0 +\\{"), 3); // both slots, though one theme is in use
    EXPECT_EQ(Count(text, "LyrTheme1 +\\{"), 3);
    // Three records of two slots give 6. Rng31 and PLegVal9 are the last keys of their runs, so
    // whole tables are written, not just the part in use.
    EXPECT_EQ(Count(text, "  Rng31 +\\{"), 6);
    EXPECT_EQ(Count(text, "  PLegVal9 +\\{"), 6);

    // These are copies, not references, because stopping the store takes the records away. The
    // restart makes sure that what is compared later came from the text.
    const ThemeRecord before = *ThmGetRecord(states, 0, ThemeFilter::Any, false);
    const ThemeRecord riversBefore = *ThmGetRecord(rivers, 0, ThemeFilter::Any, false);
    const ThemeRecord defaultsBefore = *ThmLoadRecord(0);
    ThmStopStore();
    ThmInitStore();
    ASSERT_EQ(Read(text), TokResult::Ok);
    EXPECT_FALSE(ErrCodeFull().IsError());
    ASSERT_EQ(ThmRecordCount(), 3);
    const ThemeRecord& after = *ThmGetRecord(states, 0, ThemeFilter::Any, false);
    EXPECT_EQ(after.header.themesInUse, 1);
    EXPECT_EQ(after.header.field, before.header.field);
    EXPECT_EQ(after.header.kind, before.header.kind);
    EXPECT_EQ(after.header.sizeOwner, 1);
    EXPECT_EQ(after.header.valueType[0], ExprType::None); // asked again after a read
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ThemeBody expected = Saved(before.body[s]);
        if (s == 1)
            expected.legendFrame = -1; // slot 1 holds no theme
        EXPECT_EQ(after.body[s], expected);
    }
    EXPECT_EQ(ThmGetRecord(rivers, 0, ThemeFilter::Any, false)->body[1], Saved(riversBefore.body[1]));
    const ThemeRecord& defaults = *ThmLoadRecord(0);
    EXPECT_EQ(defaults.body[0].range[0].description, "default row");
    EXPECT_EQ(defaults.body[0], Saved(defaultsBefore.body[0]));
}

TEST_F(Blocks, AnUnknownLayerIsReportedAndTheOthersRead)
{
    const LayerId states = OpenSample("us_states");
    const LayerId rivers = OpenSample("us_rivers");
    ThmGetRecord(states, 0, ThemeFilter::Any, true)->body[0].title = "States";
    ThmGetRecord(rivers, 0, ThemeFilter::Any, true)->body[0].title = "Rivers";
    std::string text = Write();
    const std::string riverName = *LyrGetNameText(*db_, rivers, kNameFull, kNameWithFile);
    // Rename the rivers in the file; the states come after them.
    const std::size_t at = text.find(riverName);
    // std::string::replace throws when the position is npos, so the test must stop here if the
    // name is not found.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, riverName.size(), "Gone:Rivers");
    ThmStopStore();
    ThmInitStore();
    // Clears the error code so that the 8613 below comes from this read. The read still returns
    // Ok: an unknown layer is reported through the code and passed over.
    ErrReset();
    ASSERT_EQ(Read(text), TokResult::Ok);
    EXPECT_EQ(ErrCodeFull().value, 8613);
    EXPECT_EQ(ThmGetRecord(rivers, 0, ThemeFilter::Any, false), nullptr);
    ASSERT_NE(ThmGetRecord(states, 0, ThemeFilter::Any, false), nullptr);
    EXPECT_EQ(ThmGetRecord(states, 0, ThemeFilter::Any, false)->body[0].title, "States");
}

TEST_F(Blocks, KeysAreMatchedAsTheFormatSaysAndUnknownOnesSkipped)
{
    const LayerId states = OpenSample("us_states");
    const std::string name = *LyrGetNameText(*db_, states, kNameFull, kNameWithFile);
    // LAYER and LYRNAME are in capitals and still have to match, or no record would exist below.
    // The nested Other block, the Unknown key and the stray group must be skipped with their
    // braces balanced, or the reader would lose its place before the last LyrTheme0.
    const std::string text =
        " {\n  Other { a { b } c }\n  LAYER {\n  LYRNAME { \"" + name +
        "\" }\n  Unknown { 1 2 }\n  { stray }\n  LYRTHEME0 { \n   Title { Capitals }\n }\n"
        "  LyrTheme0 { \n   Title { Kept }\n   Nonsense { 5 }\n }\n }\n }\n";
    ASSERT_EQ(Read(text), TokResult::Ok);
    const ThemeRecord* r = ThmGetRecord(states, 0, ThemeFilter::Any, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->body[0].title, "Kept");
}

TEST_F(Blocks, NumbersFromTheFileAreCheckedBeforeUse)
{
    const LayerId states = OpenSample("us_states");
    ThmGetRecord(states, 0, ThemeFilter::Any, true);
    std::string text = Write();
    // Counts, kinds, frames and indexes out of their tables.
    const auto set = [&text](const std::string& key, const std::string& value) {
        // Each match in the text is replaced, so a bad value reaches the defaults as well as the
        // states. The old value ends at the first closing brace.
        text = std::regex_replace(text, std::regex("   " + key + " +\\{[^}]*\\}"),
                                  "   " + key + " { " + value + " }");
    };
    set("Ranges", "999");
    set("Entries", "-40");
    set("LegendFrame", "3");
    set("Themes", "7");
    set("Kind1", "31000");
    const std::string extra = "  LyrTheme9 { \n   Title { Nine }\n }\n  LyrThXtra2 { Rng1 { } }\n";
    // The defaults come first in the text, so the last match lies in the states' record, the one
    // checked below. Indexes 32 and 10 are one past the last range and entry, and -1 is one before
    // the first.
    text.insert(text.rfind("  LyrThXtra1"), extra);
    text.insert(text.rfind("  Rng31"), "  Rng32 { \n   Values { x|| }\n }\n  PLegVal10 { 5 }\n  Rng-1 { }\n");
    ThmStopStore();
    ThmInitStore();
    ASSERT_EQ(Read(text), TokResult::Ok);
    const ThemeRecord& r = *ThmGetRecord(states, 0, ThemeFilter::Any, false);
    // Numbers with a limit are brought within it: 7 themes become 2, 999 ranges become
    // kThmRangeLimit, -40 entries become 0, and frame 3 becomes -1. The kind stays 31000, so code
    // that uses it has to cope with a kind outside the table.
    EXPECT_EQ(r.header.themesInUse, 2);
    EXPECT_EQ(static_cast<int>(r.header.kind[0]), 31000);
    EXPECT_EQ(ThmPropIndex(r.header.kind[0]), -1);
    for (const ThemeBody& b : r.body) {
        EXPECT_EQ(b.ranges.count, kThmRangeLimit);
        EXPECT_EQ(b.entryCount, 0);
        EXPECT_EQ(b.legendFrame, -1);
        EXPECT_NE(b.title, "Nine");
    }
    // A theme of an unknown kind draws nothing of its own and fails nothing.
    RangeSettings rs;
    EXPECT_EQ(ThmGetRangeSettings(states, 0, false, rs), -1);
}

TEST_F(Blocks, BrokenBlocksFail)
{
    EXPECT_EQ(Read("Layer { }"), TokResult::Failed);                  // the value's own brace
    EXPECT_EQ(Read(" { Layer LyrName { x } }"), TokResult::Failed);   // the layer's brace
    EXPECT_EQ(Read(" { Layer { LyrName { } } }"), TokResult::Failed); // no name: not a success
    // Text that ends in the middle of a layer is a failure, while a complete block with no layers,
    // on the next line, is a success.
    EXPECT_EQ(Read(" { Layer { LyrName "), TokResult::Failed);
    EXPECT_EQ(Read(" { }"), TokResult::Ok);
}

int legendFramesTouched = 0;
// Turns on every theme legend frame, the change that a read has to undo, and counts its calls so
// that the test can tell it ran.
void ShowEveryLegendFrame()
{
    ++legendFramesTouched;
    for (int i = 0; i < kPageThemeLegendCount; ++i)
        PageElementAt(kPageThemeLegend1 + i).present = 1;
}

TEST_F(Blocks, AReadLeavesTheLegendFramesShownAsBefore)
{
    PageInitElements();
    const LayerId states = OpenSample("us_states");
    const std::string name = *LyrGetNameText(*db_, states, kNameFull, kNameWithFile);
    std::array<std::uint8_t, kPageThemeLegendCount> before{};
    for (int i = 0; i < kPageThemeLegendCount; ++i)
        before[static_cast<std::size_t>(i)] = PageElementAt(kPageThemeLegend1 + i).present;
    const ThmLegendFrameAssigner old = ThmSetLegendFrameAssigner(ShowEveryLegendFrame);
    legendFramesTouched = 0;
    ASSERT_EQ(Read(" { Layer { LyrName { \"" + name + "\" } } }"), TokResult::Ok);
    // Without this check the flags could match simply because the assigner was not called. A layer
    // block holding just a name is enough to make the record.
    EXPECT_EQ(legendFramesTouched, 1); // the new record had its frames assigned
    for (int i = 0; i < kPageThemeLegendCount; ++i)
        EXPECT_EQ(PageElementAt(kPageThemeLegend1 + i).present, before[static_cast<std::size_t>(i)]);
    ThmSetLegendFrameAssigner(old);
}

TEST_F(Blocks, StatisticsAreMadeAgainAfterARead)
{
    const LayerId layer = SmallLayer({4, 8, 15});
    OneTheme(layer, ThemeKind::RangedFill, "V");
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const std::string text = Write();
    // The store keeps running, so the read goes over a record that already has computed ranges.
    // The legend is then not ready, because the read discards them.
    ASSERT_EQ(Read(text), TokResult::Ok);
    EXPECT_EQ(ThmLegendReady(layer, 0), 0);
    ThemeStats s;
    // Asking for statistics makes them from the layer's data again: 4 + 8 + 15 = 27. The legend
    // still needs ThmComputeRanges before it counts as ready.
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    EXPECT_DOUBLE_EQ(s.sum, 27);
    EXPECT_EQ(ThmComputeRanges(layer, 0), 0);
    EXPECT_EQ(ThmLegendReady(layer, 0), 1);
}

} // namespace
} // namespace themetest
