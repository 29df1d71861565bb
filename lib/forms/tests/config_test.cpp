// The configuration file with the unit catalogue: what the build wrote, read back through the
// form "unitdef", written again, and applied to the display units.
#include "fixture.h"
#include "forms/config.h"
#include "graf/pagevars.h"
#include "graf/styles.h"
#include "sys/units.h"
#include "tok/file.h"
#include "tok/header.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {

// fixture.h defines kSystemDir earlier in this translation unit, so it is initialised before this
// string is built from it.
const std::string kConfig = kSystemDir + "/mero.cfg";

// The display units are not part of FormsState, so starting and stopping the module is not relied
// on to restore them; the fixture resets them on both sides of each test.
class ConfigTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        StartWithSystemForms();
        UnitReset();
    }
    void TearDown() override
    {
        UnitReset();
        FormsTest::TearDown();
    }
};

std::string Slurp(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a search in the result fails and not
    // the reading itself.
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ConfigTest, ReadsTheStyleLibraryAndTheUnitCatalogue)
{
    ASSERT_TRUE(WksReadConfigFile(kConfig));
    EXPECT_GT(StyleTablesCurrent().UserFillCount(), 0);
    // No message box means that the file was read without a reported fault.
    EXPECT_TRUE(boxes.empty());

    const auto distances = UnitCatalogueKind(1);
    ASSERT_EQ(distances.size(), 5u);
    EXPECT_EQ(distances[0].factor, 1000.0);
    EXPECT_EQ(distances[0].title, "Kilometers");
    EXPECT_EQ(distances[0].name, "km");
    EXPECT_EQ(distances[0].picture, "%.3f");
    EXPECT_EQ(distances[2].factor, 1609.344);
    EXPECT_EQ(UnitCatalogueKind(3).at(3).factor, 0.000352777778);
    EXPECT_EQ(UnitCatalogueKind(8).back().title, "1:1 000 000");
    // Kinds run from 0 to 8. Kind 0 exists but has no units here, while 9 is past the last; both
    // give an empty list.
    EXPECT_TRUE(UnitCatalogueKind(0).empty());
    EXPECT_TRUE(UnitCatalogueKind(9).empty());

    // The wording list: three texts per measure code, code 0's empty; code 8 starts with the
    // page unit.
    EXPECT_EQ(UnitCatalogueText(0), "");
    EXPECT_EQ(UnitCatalogueText(3), "Meters");
    EXPECT_EQ(UnitCatalogueText(4), "m");
    EXPECT_EQ(UnitCatalogueText(15), "Miles");
    EXPECT_EQ(UnitCatalogueText(8 * 3 + 2), "%.1f");
    // Code 8 has the texts 24 to 26, so 27 is the first index past the end. Indexes outside the
    // list give an empty text.
    EXPECT_EQ(UnitCatalogueText(27), "");
    EXPECT_EQ(UnitCatalogueText(-1), "");
}

TEST_F(ConfigTest, UnitBlockWrittenAndReadBackKeepsEveryValue)
{
    ASSERT_TRUE(WksReadConfigFile(kConfig));
    std::vector<std::vector<UnitCatalogueEntry>> before;
    for (int k = 0; k < kUnitKindCount; ++k)
        before.push_back(UnitCatalogueKind(k));
    // Position i holds the choice for kind i + 1, counted from 0. The leading 0 picks kilometers
    // and the sixth value, 3, picks square miles; the wording list takes over their texts, which
    // the checks at the end look for.
    ASSERT_TRUE(UnitCatalogueApply(std::array{0, 1, 2, 2, 1, 3, 1, 1}));

    TokBlkTable table;
    UnitCatalogueAddBlock(table);
    const std::string path = WriteFile("units.cfg", "");
    ASSERT_TRUE(TokFileWrite(path, TokKindMask(TokKind::Config), table, nullptr, kTokAllBlocks));
    EXPECT_NE(Slurp(path).find("\"Square miles\""), std::string::npos);

    // A hand-written block replaces what was read; the written file brings it all back.
    const std::string other = WriteFile("other.cfg", "TokVfy { 8 1 }\nUnits {\n Scales1 { 7, \"Sevens\", "
                                                     "\"s\", \"%g\" }\n Scales8 { }\n}\n");
    ASSERT_TRUE(WksReadConfigFile(other));
    ASSERT_EQ(UnitCatalogueKind(1).size(), 1u);
    EXPECT_EQ(UnitCatalogueKind(1)[0].factor, 7.0);
    EXPECT_EQ(UnitCatalogueKind(1)[0].name, "s");
    EXPECT_TRUE(UnitCatalogueKind(8).empty());
    EXPECT_EQ(UnitCatalogueKind(6).size(), 5u); // not named in the block: kept
    ASSERT_TRUE(WksReadConfigFile(path));
    for (int k = 0; k < kUnitKindCount; ++k) {
        const auto after = UnitCatalogueKind(k);
        ASSERT_EQ(after.size(), before[static_cast<std::size_t>(k)].size()) << "kind " << k;
        for (std::size_t e = 0; e < after.size(); ++e) {
            const auto& b = before[static_cast<std::size_t>(k)][e];
            EXPECT_EQ(after[e].factor, b.factor);
            EXPECT_EQ(after[e].title, b.title);
            EXPECT_EQ(after[e].name, b.name);
            EXPECT_EQ(after[e].picture, b.picture);
        }
    }
    // The wording comes back as the choices left it: this text was "Meters" before they were
    // applied.
    EXPECT_EQ(UnitCatalogueText(3), "Kilometers");
    EXPECT_EQ(UnitCatalogueText(6 * 3), "Square miles");
    EXPECT_EQ(UnitCatalogueText(8 * 3 + 1), "cm");
}

TEST_F(ConfigTest, ApplyingChoicesSetsTheDisplayUnitsOrNothing)
{
    ASSERT_TRUE(WksReadConfigFile(kConfig));
    ASSERT_TRUE(UnitCatalogueApply(std::array{0, 0, 2, 2, 1, 3, 1, 1}));
    EXPECT_EQ(UnitFactor(1), 1000.0);
    EXPECT_EQ(UnitName(1), "km");
    EXPECT_EQ(UnitFactor(3), 0.0254);
    EXPECT_EQ(UnitFactor(6), 2589988.110336);
    EXPECT_EQ(UnitFactor(8), 0.01); // from the page units
    EXPECT_EQ(UnitName(8), "cm");
    // Formatting divides by the unit's factor, so twice the factor shows as 2 with the unit's
    // three decimals.
    EXPECT_EQ(UnitFormatValue(2 * 2589988.110336, 6), "2.000");
    EXPECT_EQ(UnitCatalogueText(1 * 3 + 2), "%.3f");

    // A choice past its kind's units changes nothing.
    EXPECT_FALSE(UnitCatalogueApply(std::array{1, 0, 0, 0, 0, 0, 9, 0}));
    EXPECT_EQ(UnitFactor(1), 1000.0);
    EXPECT_EQ(UnitCatalogueText(1 * 3), "Kilometers");
    EXPECT_FALSE(UnitCatalogueApply(std::array{-1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(UnitName(1), "km");
}

TEST_F(ConfigTest, PageVariablesWordUnitsFromTheCatalogue)
{
    ASSERT_TRUE(WksReadConfigFile(kConfig));
    PvSources sources;
    // The catalogue is handed over as a function, so the second expansion finds the new wording
    // without installing the sources again.
    sources.unitItem = UnitCatalogueText;
    sources.projectionKind = [] { return 0; };
    PvInstallSources(sources);
    EXPECT_EQ(PvExpandString("@sw (@uw)"), "Meters (m)");
    ASSERT_TRUE(UnitCatalogueApply(std::array{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(UnitCatalogueText(3), "Miles");
    EXPECT_EQ(PvExpandString("@sw (@uw)"), "Miles (mi)");
    // The sources were installed outside the forms module, so the test clears them itself.
    PvReset();
}

TEST_F(ConfigTest, CatalogueIsEmptyUntilRead)
{
    EXPECT_TRUE(UnitCatalogueKind(1).empty());
    EXPECT_EQ(UnitCatalogueText(3), "");
    // With no units read, even choice 0 is past the end of its kind, and the default factor stays.
    EXPECT_FALSE(UnitCatalogueApply(std::array{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(UnitFactor(3), 0.001);
}

} // namespace
