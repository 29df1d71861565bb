// Themes of every kind saved in a project and read back: the United States sample with two themes
// on each layer, ranged and proportional, over numbers, texts and expressions, counted, saved,
// closed and opened again; every setting comes back, and counting again gives the same counts.
#include "display/page.h"
#include "display/ranges.h"
#include "display/thmstats.h"
#include "lyrnew/current.h"
#include "samplefixture.h"

namespace {

using namespace samplestest;
namespace fs = std::filesystem;

using ThemesSaved = Samples;

/// The two themes one layer is given.
struct LayerThemes
{
    const char* layer;
    // The index is the theme slot, so field[i] and kind[i] together make one theme.
    std::array<const char*, 2> field;
    std::array<ThemeKind, 2> kind;
};

// Each layer pairs a ranged theme with one that is not ranged. The ranged one is in slot 0 except
// on US_CITIES, where it is in slot 1, so the test must look up the slot.
const LayerThemes kThemes[] = {
    {"US_COUNTIES:us_counties", {"UNEMP", "UNEMP"}, {ThemeKind::RangedFill, ThemeKind::DotDensity}},
    {"US_STATES:us_states", {"NAME", "LEN(NAME)"}, {ThemeKind::RangedFill, ThemeKind::PropFill}},
    {"US_RIVERS:us_rivers", {"LEN(NAME)", "LEN(NAME)"}, {ThemeKind::RangedLine, ThemeKind::PropLine}},
    {"US_CITIES:us_cities", {"POP", "POP"}, {ThemeKind::PropSymbol, ThemeKind::RangedSymbol}},
};

/// A body as it reads back: statistics and computed ranges are made again when drawn.
ThemeBody Saved(ThemeBody b)
{
    // The body comes in by value, so clearing it here leaves the caller's counts intact for the
    // later comparison.
    b.stats = ThemeStats{};
    b.statsValid = 0;
    b.rangesComputed = 0;
    b.dataChanged = 0;
    return b;
}

TEST_F(ThemesSaved, EveryKindOfThemeComesBackFromTheProjectAndCountsTheSame)
{
    const fs::path folder = dir_ / "themes";
    // The test saves over the project, so it works in a folder of its own. Outside the samples
    // folder the path is opened as it is.
    fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", folder, fs::copy_options::recursive);
    std::string path = (folder / "unemployment.zpr").string();
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();

    // Whole records are copied, because the live ones go when the project is closed.
    std::map<std::string, ThemeRecord> before;
    for (const LayerThemes& t : kThemes) {
        SCOPED_TRACE(t.layer);
        const LayerId layer = LyrFindByName(*db_, t.layer, kNameFull);
        ASSERT_TRUE(layer.Valid());
        ThemeHeader h;
        ThmGetHeader(layer, h);
        h.themesInUse = 2;
        h.field = {t.field[0], t.field[1]};
        h.kind = t.kind;
        h.valueType = {ExprType::None, ExprType::None};
        // The size owner differs from the other two, so a mix-up between them on reading would
        // show in the header comparison.
        h.patternOwner = 0;
        h.sizeOwner = 1;
        h.colourOwner = 0;
        ASSERT_EQ(ThmSetHeader(layer, h), 0);
        for (int slot = 0; slot < 2; ++slot) {
            ThmInvalidateStats(layer, slot); // new fields, as the Layers dialog does
            // A reference into the live record: the edits below need no call to store them.
            ThemeBody& b =
                ThmGetRecord(layer, slot, ThemeFilter::Any, false)->body[static_cast<std::size_t>(slot)];
            // Quotes, a comma and braces also delimit values in the project file, so they test
            // that text is escaped on writing and restored on reading.
            b.title = std::string("Theme \"") + t.field[static_cast<std::size_t>(slot)] + "\", {kept}";
            b.rangePattern = "#,###.# to #,###.#";
            b.entry[2] = {1234.5, "a row, with \"quotes\""};
            // A negative index would become a huge one in the cast, so it is raised to 0.
            b.prop[static_cast<std::size_t>(
                       std::max(0, ThmPropIndex(t.kind[static_cast<std::size_t>(slot)])))]
                .high = 12.5;
        }
        RangeSettings rs;
        // US_COUNTIES has RangedFill first and gives 0; US_CITIES has PropSymbol first and gives
        // 1.
        const int ranged = ThmKindIsRanged(t.kind[0]) ? 0 : 1;
        ThmGetRangeSettings(layer, ranged, false, rs);
        rs.count = 4;
        // The ranged theme of US_STATES is over NAME, a text, which has no deviation; the other
        // ranged fields are numbers.
        rs.method = static_cast<std::int16_t>(layer == LyrFindByName(*db_, "US_STATES:us_states", kNameFull)
                                                  ? kMethodValueLists
                                                  : kMethodDeviation);
        ASSERT_EQ(ThmSetRangeSettings(layer, ranged, rs), 0);
        if (rs.method == kMethodValueLists) {
            // Values go in pairs, low then high, and an empty high means the single value: "A|D|"
            // takes Alabama to Connecticut, but not Delaware, which sorts after "D".
            const char* lists[] = {"Texas||", "A|D|", "New York||New Jersey||", "W|Z|"};
            for (int i = 0; i < 4; ++i) {
                RangeRecord r = ThmGetRecord(layer, ranged, ThemeFilter::Any, false)
                                    ->body[static_cast<std::size_t>(ranged)]
                                    .range[static_cast<std::size_t>(i)];
                r.valueList = lists[i];
                ThmSetRange(layer, ranged, i, r);
            }
        }
        ASSERT_EQ(ThmComputeRanges(layer, ranged), 0) << PendingText();
        // Taken after the count, so that it holds the statistics; one record carries both slots.
        before[t.layer] = *ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    }
    std::array<std::uint8_t, 4> shown{};
    for (int e = 0; e < 4; ++e)
        shown[static_cast<std::size_t>(e)] = PageElementAt(7 + e).present;
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    const std::string first = Read(path);
    // The layers must go first, since that is what makes their theme records stale. What is read
    // below then comes from the file.
    DbCloseFiles(*db_);
    ThmDropStaleRecords();

    SGrafResetTransforms();
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    for (const LayerThemes& t : kThemes) {
        SCOPED_TRACE(t.layer);
        const LayerId layer = LyrFindByName(*db_, t.layer, kNameFull);
        ASSERT_TRUE(layer.Valid());
        const ThemeRecord* after = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
        ASSERT_NE(after, nullptr);
        const ThemeRecord& was = before[t.layer];
        ThemeHeader expected = was.header;
        expected.valueType = {ExprType::None, ExprType::None}; // asked of the field again
        EXPECT_EQ(after->header, expected);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE(slot);
            // Compared before the ranges are computed again, which would fill in the statistics
            // that Saved clears.
            EXPECT_EQ(after->body[slot], Saved(was.body[slot]));
        }
        const int ranged = ThmKindIsRanged(t.kind[0]) ? 0 : 1;
        ASSERT_EQ(ThmComputeRanges(layer, ranged), 0);
        const ThemeBody& counted =
            ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[static_cast<std::size_t>(ranged)];
        const ThemeBody& wasCounted = was.body[static_cast<std::size_t>(ranged)];
        EXPECT_EQ(counted.stats, wasCounted.stats);
        // Two empty counts would also be equal, so some records must have been counted.
        EXPECT_GT(counted.stats.inside, 0);
        if (std::string_view(t.field[0]) == "NAME") { // Texas; Alabama to Connecticut; two; four
            const std::int32_t names[] = {1, 6, 2, 4};
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(counted.range[i].actualCount, names[i]) << i;
        }
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(counted.range[i], wasCounted.range[i]) << i;
    }
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(PageElementAt(7 + e).present, shown[static_cast<std::size_t>(e)]) << 7 + e;
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    // Counting again must leave no trace in the file: the second save matches the first to the
    // byte.
    EXPECT_EQ(Read(path), first);
}

} // namespace
