// Page variables against a fixed clock.
#include "fixture.h"
#include "graf/pagevars.h"

namespace {

// Gives each test a chosen time through At, and expands text through Expand, which also leaves its
// success in complete.
class PageVarsTest : public GrafTest
{
protected:
    void At(int hour, int minute)
    {
        PvSources sources;
        sources.now = [hour, minute] {
            std::tm t{};
            t.tm_year = 2026 - 1900;
            // Months count from 0 in std::tm, so 2 is March.
            t.tm_mon = 2;
            t.tm_mday = 7;
            t.tm_hour = hour;
            t.tm_min = minute;
            return t;
        };
        PvInstallSources(sources);
    }
    void TearDown() override
    {
        // Installed sources would otherwise stay in force for the next test.
        PvReset();
        GrafTest::TearDown();
    }
    std::string Expand(std::string_view text, std::size_t size = 256)
    {
        std::string out;
        complete = PvExpand(text, out, size);
        return out;
    }
    bool complete = false;
};

} // namespace

TEST_F(PageVarsTest, CodesExpand)
{
    At(0, 30);
    // A width covers the code itself: "@-8dy" is five characters long, so three of the five dots
    // are passed over and "26.." remains. With a width of 1 there is nothing left to pass over.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@dc-@dm-@dd @th:@tm", "2026-03-07 00:30"},
        {"@@dy @dm", "26 03"}, // "@@" leaves "@dy" for the next pass
        {"@DY", "26"},
        {"@xq", "@xq"},
        {"@-8dy.....", "26.."},
        {"@-1dy", "2"}, // cut to the width; nothing passed over
        {"@3pn", "Tav"},
        {"tail @", "tail @"},
        {"@>pn", "TAVOR GIS"},
        {"@<pn", "tavor gis"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(PageVarsTest, TwelveHourClock)
{
    // Hour 0 stays "00" and does not become 12, while 13 wraps to "01".
    for (const auto& [hour, text] : {std::pair{0, "00"}, {12, "12"}, {13, "01"}}) {
        At(hour, 30);
        EXPECT_EQ(Expand("@th"), text);
    }
}

TEST_F(PageVarsTest, FullOutputStopsAtTheLastValueThatFitsAndFails)
{
    At(9, 5);
    // A size of 30 leaves room for at most 29 characters.
    const std::string out = Expand("@dc-@dm-@dd @pd @dc", 30);
    EXPECT_FALSE(complete);
    EXPECT_LE(out.size(), 29u);
    EXPECT_EQ(out.substr(0, 11), "2026-03-07 ");
}
