// The themes of older files turned into theme records: which layers take which entries, their
// legend frames, and the blocks a conversion needs.
#include "display/oldthemes.h"
#include "display/page.h"
#include "themefixture.h"

#include <cstdio>
#include <cstring>

namespace themetest {
namespace {

// Builds the five blocks of an older file in memory, with two theme entries on two open sample
// layers, and turns them into theme records. SetUp fills the blocks, a test changes vars_ before
// it calls Convert, which hands over the blocks as they then stand, and ExpectSlot compares what
// the layer was given. vars_.count decides whether entry B goes to its own layer, joins entry A's
// or is left out.
class OldThemes : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ThmInitLegendDefaults();
        counties_ = Counties();
        states_ = OpenSample("us_states");
        Name(0, "US_COUNTIES:us_counties", "UNEMP", 0);
        Name(1, "US_STATES:us_states", "FIPS", 4);
        vars_.themesOn = 1;
        vars_.colourOwner = 1;
        // Each pair is a method and a number of ranges: {2, 4} gives the counties a ranges.count
        // of 4, and the method 4 of {4, 3} reaches the states as 5.
        ranges_.entry[0] = {2, 4};
        ranges_.entry[1] = {4, 3};
        // Only entry B gets dot values, as its type 4 becomes a dot-density theme; they end up in
        // prop[3], 7.5 as low and 40 as sizeHigh.
        dots_.entry[1].valuePerDot = 7.5;
        dots_.entry[1].dotCount = 40;
        std::strcpy(legends_.entry[0].title, "first");
        std::strcpy(legends_.entry[1].title, "second");
    }
    void Name(int entry, const char* layer, const char* field, std::int16_t type)
    {
        OldThemeEntry& e = vars_.entry[static_cast<std::size_t>(entry)];
        std::snprintf(e.layer, sizeof e.layer, "%s", layer);
        std::snprintf(e.field, sizeof e.field, "%s", field);
        e.type = type;
    }
    int Convert() { return ThmConvertOldBlocks({&vars_, &ranges_, &proportional_, &dots_, &legends_}); }
    /// Checks what a slot of a layer was given: its field, kind, legend frame and title.
    static void ExpectSlot(LayerId layer, int slot, const char* field, ThemeKind kind, int frame,
                           const char* title)
    {
        SCOPED_TRACE(std::string(field) + " in slot " + std::to_string(slot));
        ThemeHeader h;
        ThmGetHeader(layer, h);
        const auto at = static_cast<std::size_t>(slot);
        EXPECT_EQ(h.field[at], field);
        EXPECT_EQ(h.kind[at], kind);
        EXPECT_EQ(Record(layer)->body[at].legendFrame, frame);
        EXPECT_EQ(Record(layer)->body[at].title, title);
    }
    static const ThemeRecord* Record(LayerId layer)
    {
        return ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    }

    LayerId counties_, states_;
    OldThemeVars vars_;
    OldRangeSet ranges_;
    OldProportional proportional_;
    OldDots dots_;
    OldLegends legends_;
};

TEST_F(OldThemes, OneThemeOnEachOfTwoLayersTakesTheFirstAndSecondLegendFrames)
{
    vars_.count = 1;
    // One frame is off and the other on, so a conversion that showed or hid both alike would be
    // noticed.
    PageElementAt(7).present = 0;
    PageElementAt(8).present = 1;
    ASSERT_EQ(Convert(), 0);
    ThemeHeader h;
    ThmGetHeader(counties_, h);
    EXPECT_EQ(h.themesInUse, 1);
    EXPECT_EQ(h.colourOwner, 1);
    ExpectSlot(counties_, 0, "UNEMP", ThemeKind::RangedFill, 7, "first");
    EXPECT_EQ(Record(counties_)->body[0].ranges.count, 4);
    ThmGetHeader(states_, h);
    EXPECT_EQ(h.themesInUse, 1);
    ExpectSlot(states_, 0, "FIPS", ThemeKind::DotDensity, 8, "second");
    const ThemeBody& second = Record(states_)->body[0];
    EXPECT_EQ(second.ranges.method, 5) << "the older method 4";
    EXPECT_EQ(second.prop[3].low, 7.5);
    EXPECT_EQ(second.prop[3].sizeHigh, 40);
    EXPECT_EQ(PageElementAt(7).present, 0) << "the frames are shown as they were";
    EXPECT_EQ(PageElementAt(8).present, 1);
}

TEST_F(OldThemes, TwoThemesOrAnotherNumberGoToTheFirstEntrysLayer)
{
    // With a count of 2 entry B's own layer name is passed over: FIPS becomes slot 1 of the
    // counties.
    vars_.count = 2;
    ASSERT_EQ(Convert(), 0);
    ThemeHeader h;
    ThmGetHeader(counties_, h);
    EXPECT_EQ(h.themesInUse, 2);
    ExpectSlot(counties_, 0, "UNEMP", ThemeKind::RangedFill, 7, "first");
    ExpectSlot(counties_, 1, "FIPS", ThemeKind::DotDensity, 8, "second");
    EXPECT_FALSE(ThmLayerHasThemes(states_));

    // Without the first conversion's record, what is checked below can only come from the second.
    ThmDropRecord(counties_);
    vars_.count = 3;
    vars_.themesOn = 0;
    ASSERT_EQ(Convert(), 0);
    ThmGetHeader(counties_, h);
    EXPECT_EQ(h.themesInUse, 0) << "themes switched off";
    EXPECT_EQ(h.field[0], "UNEMP");
    EXPECT_EQ(Record(counties_)->body[0].title, "first");
    EXPECT_EQ(Record(counties_)->body[1].title, "") << "entry B is not converted";
}

TEST_F(OldThemes, NothingIsConvertedWithoutEveryBlockOrWithoutALayerName)
{
    vars_.count = 1;
    // Entry A is a ranged theme without dot values, yet the missing dots block stops its
    // conversion too.
    EXPECT_EQ(ThmConvertOldBlocks({&vars_, &ranges_, &proportional_, nullptr, &legends_}), -1);
    EXPECT_FALSE(ThmLayerHasThemes(counties_));
    // Empty names are no error: the result is 0, not -1, and neither layer gets a theme.
    vars_.entry[0].layer[0] = '\0';
    vars_.entry[1].layer[0] = '\0';
    EXPECT_EQ(Convert(), 0);
    EXPECT_FALSE(ThmLayerHasThemes(counties_));
    EXPECT_FALSE(ThmLayerHasThemes(states_));
}

} // namespace
} // namespace themetest
