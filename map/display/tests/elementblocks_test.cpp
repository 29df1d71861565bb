// The saved settings of the page's framed elements written and read back: every field of the
// title, the scale bar, the map legend and the frames survives, and a block that does not read
// changes nothing.
#include "display/elementblocks.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "graf/styles.h"
#include "platform/colour.h"
#include "tok/stream.h"

#include <gtest/gtest.h>
#include <string>

namespace {

/// Everything the four blocks keep.
struct PageSnapshot
{
    // The members are held by value and the comparison covers all four, so a change in any one of
    // them makes two snapshots unequal.
    TitleRecord title;
    ScaleBarRecord scaleBar;
    MapLegendSettings legend;
    std::array<PageElement, kPageElementCount> elements;
    bool operator==(const PageSnapshot&) const = default;
};

// Copies the live settings, so a snapshot keeps its values while later resets and reads change the
// page.
PageSnapshot Take()
{
    // The elements start out empty here and are filled one by one in the loop below.
    PageSnapshot s{PageTitle(), SbarSettings(), MapLegend(), {}};
    for (int i = 0; i < kPageElementCount; ++i)
        s.elements[static_cast<std::size_t>(i)] = PageElementAt(i);
    return s;
}

// The settings are shared by the whole test program, so this is called around each test and also
// between writing and reading back.
void ResetPage()
{
    PageInitElements();
    PageTitle() = TitleRecord{};
    SbarInitSettings();
    LegInitSettings();
}

/// Settings unlike the defaults in every kind of field.
void Customise()
{
    TitleRecord& title = PageTitle();
    title.lines[0].text = "Unemployment | by county | 2009";
    title.lines[0].attr = TextAttrInit(3, 24, ClrExplicit(20, 30, 90).value, false, false);
    // Set after TextAttrInit, because that assignment replaces the whole attribute and would
    // overwrite a face chosen earlier.
    title.lines[0].attr.face = "DejaVu Serif";
    // The inner quotes matter: the block puts texts between quotes, so these must not end the text
    // early when it is read back.
    title.lines[2].text = "Source: the \"statistics\" bureau";
    title.lines[2].attr.horizontal = 2;
    ScaleBarRecord& bar = SbarSettings();
    bar.SbarCaption = "Miles (@um)";
    bar.SbarSegments = 3;
    // 125.5 has an exact binary form, so the float can be compared for equality after its trip
    // through text.
    bar.SbarSegmentLength = 125.5F;
    bar.SbarFillStyle = kSbarCentreLine;
    // Too large for 16 bits: cut down to them it would come back as 70000 - 65536 = 4464 and the
    // comparison would fail.
    bar.SbarLineWidth = 70000;
    bar.SbarColour = ClrExplicit(200, 0, 0);
    bar.SbarNumberText.size = 850;
    MapLegendSettings& legend = MapLegend();
    legend.title = "Layers";
    legend.columns = 2;
    legend.swatchSize = 24;
    legend.textSource = kLegendTextDescription;
    legend.sortByText = 1;
    legend.fitText = 0;
    legend.rowStyle.style1 = kTextStyle1Bold;
    PageElement& legendFrame = PageElementAt(kPageMapLegend);
    legendFrame.present = 1;
    legendFrame.frameAttr.fill.foreground = ClrExplicit(240, 240, 230);
    legendFrame.frameAttr.rect.radiusX = 12;
    // This element and the inset below have no block of their own among the four, so their changes
    // have to come back through the frames block.
    PageElementAt(kPageThemeLegend1).framed = 0;
    PageElementAt(kPageInset1 + 1).present = 1;
    PageElementAt(kPageTitle).frameAttr.line.width = 5;
}

// The dialog number picks which block is written. A failed write is recorded with EXPECT, since
// ASSERT cannot be used in a function that returns a value; the caller then gets whatever text
// there is.
std::string Write(std::uint16_t dialog)
{
    std::string text;
    TokStream out(&text);
    EXPECT_EQ(STOKWRITEPAGEBLOCK(out, nullptr, 0, dialog, 0, nullptr), TokResult::Ok);
    return text;
}

// Hands the result back unchecked, because callers expect Ok in some tests and Failed in others.
TokResult Read(const std::string& text, std::uint16_t dialog)
{
    TokStream in(text);
    return STOKREADPAGEBLOCK(in, nullptr, 0, dialog, 0, nullptr);
}

class ElementBlocks : public testing::Test
{
protected:
    void SetUp() override
    {
        PageRegisterElementDialogs();
        ResetPage();
    }
    void TearDown() override { ResetPage(); }
};

TEST_F(ElementBlocks, EveryBlockRestoresWhatItKeeps)
{
    Customise();
    const PageSnapshot saved = Take();
    const std::string title = Write(kTitleDialog);
    const std::string bar = Write(kScaleBarDialog);
    const std::string legend = Write(kMapLegendDialog);
    const std::string frames = Write(kPageFramesDialog);
    // A round trip alone would miss a mistake that writing and reading share, so the written text
    // is checked as well.
    EXPECT_NE(title.find("Line1  { \"Unemployment | by county | 2009\" }"), std::string::npos) << title;
    // The scale bar's named choices and its lengths are kept as the record's numbers; the unit
    // shown beside the segment length is not kept.
    for (const char* kept : {"Segments  { 3 }", "Position  { 1 }", "FillStyle  { 1 }", "LineWidth  { 70000 }",
                             "SegmentLength  { 125.5 }"})
        EXPECT_NE(bar.find(kept), std::string::npos) << kept << " in " << bar;
    EXPECT_EQ(bar.find("SegmentUnit"), std::string::npos) << bar;
    // So are the map legend's column count, swatch size and the choice of its row texts.
    for (const char* kept : {"Columns  { 2 }", "SwatchSize  { 24 }", "TextSource  { 1 }"})
        EXPECT_NE(legend.find(kept), std::string::npos) << kept << " in " << legend;

    ResetPage();
    // Without this check, a reset that did nothing would let the final comparison pass even if the
    // reads restored nothing.
    ASSERT_NE(Take(), saved);
    // The frames go in first, so the three blocks read after them must leave the other elements'
    // frames as they are for the last comparison to hold.
    EXPECT_EQ(Read(frames, kPageFramesDialog), TokResult::Ok);
    EXPECT_EQ(Read(title, kTitleDialog), TokResult::Ok);
    EXPECT_EQ(Read(bar, kScaleBarDialog), TokResult::Ok);
    EXPECT_EQ(Read(legend, kMapLegendDialog), TokResult::Ok);
    EXPECT_EQ(Take(), saved);
}

TEST_F(ElementBlocks, EachBlockKeepsItsOwnElement)
{
    // The title block alone brings back the title and its frame, and nothing of the others.
    const PageSnapshot defaults = Take();
    // Changes the other elements too, so anything of theirs carried in the title block would show
    // up as a difference from the defaults.
    Customise();
    const PageSnapshot saved = Take();
    const std::string title = Write(kTitleDialog);
    ResetPage();
    ASSERT_EQ(Read(title, kTitleDialog), TokResult::Ok);
    const PageSnapshot read = Take();
    EXPECT_EQ(read.title, saved.title);
    EXPECT_EQ(read.elements[kPageTitle], saved.elements[kPageTitle]);
    EXPECT_EQ(read.elements[kPageMapLegend], defaults.elements[kPageMapLegend]);
    EXPECT_EQ(read.scaleBar, defaults.scaleBar);
    EXPECT_EQ(read.legend, defaults.legend);
}

TEST_F(ElementBlocks, ABlockThatDoesNotReadChangesNothing)
{
    Customise();
    const std::string bar = Write(kScaleBarDialog);
    const std::string title = Write(kTitleDialog);
    ResetPage();
    // The page is at its defaults while the texts hold customised values, so a block applied
    // halfway before failing would differ from this snapshot.
    const PageSnapshot before = Take();
    const struct
    {
        const char* what;
        std::string text;
        // Passed separately from the text, so the last case can pair a well-formed title block
        // with a number that has no template; only the number can make it fail.
        std::uint16_t dialog;
    } cases[] = {
        {"cut short", bar.substr(0, bar.size() / 2), kScaleBarDialog},
        {"no opening brace", "Caption \"x\" }\n", kScaleBarDialog},
        {"a number that is none", "{\n Segments { many }\n}\n", kScaleBarDialog},
        {"an unknown template", title, 1242},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text, c.dialog), TokResult::Failed) << c.what;
        // Compared after every case, so the message names the text that changed something.
        EXPECT_EQ(Take(), before) << c.what;
    }
    std::string ignored;
    TokStream out(&ignored);
    // Writing refuses the unknown number just as reading does; the stream only needs somewhere to
    // write, and its text is not looked at.
    EXPECT_EQ(STOKWRITEPAGEBLOCK(out, nullptr, 0, 1242, 0, nullptr), TokResult::Failed);
}

} // namespace
