// The dialog runner with remembered settings, the coordinate-system list and the dialog services
// that need no open files.
#include "platform/dlgschema.h"
#include "shell/coordsyslist.h"
#include "shell/dlgrunner.h"
#include "shell/dlgservice.h"
#include "shell_fixture.h"
#include "tok/blocks.h"

#include <fstream>
#include <messages/shell.h>

namespace {

// The state the runner hands to the hook and the worker. The hook adds 1 at each call, so the
// value tells how many hook calls came before the moment it is read.
struct Settings
{
    std::int32_t value = 0;
};

class RunnerTest : public ShellTest
{
protected:
    // Registers a dialog with one bound integer and adds a settings block under the same id to the
    // fixture's own table, which the runner then uses. The script test answers true, so each run
    // counts as a script's: the dialog is skipped and the hook sees skipped as true.
    void SetUp() override
    {
        ShellTest::SetUp();
        DlgSchema schema;
        schema.templateId = kLocationSettingsId;
        schema.file = "none.ui";
        schema.stateSize = sizeof(Settings);
        DlgControl value;
        value.item = 100;
        value.name = "Value";
        value.field = DlgBind(&Settings::value);
        schema.controls.push_back(value);
        ASSERT_TRUE(DlgRegister(schema));
        TokBlockSpec spec;
        spec.name = "Location";
        spec.b = kLocationSettingsId;
        spec.mask = 1;
        spec.flags = TokBlockFlag::kDialog;
        TokBlkAdd(table, spec);
        DlgSetSettingsTable(&table);
        DlgSetScriptDialogTest([] { return true; });
    }
    // The table is a member of the fixture and dies with it, so the runner must let go of its
    // address first. The script test is cleared too, as it would otherwise hold for later tests.
    void TearDown() override
    {
        DlgSetSettingsTable(nullptr);
        DlgSetScriptDialogTest({});
        ShellTest::TearDown();
    }

    TokBlkTable table;
    // One entry for each hook call: the phase number, an s if the dialog was skipped, and the
    // result handed in. "2s(0)" is phase 2 of a skipped dialog with result 0.
    std::string phases;
    // Only the Before phase answers with beforeResult, which decides whether the run goes on; the
    // other phases pass the result through unchanged.
    DlgSettingsHook Hook(std::int16_t beforeResult)
    {
        return [this, beforeResult](void* settings, bool skipped, std::int16_t result, DlgHookPhase phase) {
            phases += std::to_string(static_cast<int>(phase)) + (skipped ? "s" : "") + "(" +
                      std::to_string(result) + ") ";
            static_cast<Settings*>(settings)->value += 1;
            return phase == DlgHookPhase::Before ? beforeResult : result;
        };
    }
};

TEST_F(RunnerTest, AScriptRunSkipsTheDialogAndRunsBothPhasesAndTheWorkerOnTheSharedSettings)
{
    int worked = 0;
    const auto result =
        DlgRunWithSettings({}, 1305, sizeof(Settings), {}, DlgFlags::None, Hook(0), [&](void* settings) {
            worked = static_cast<Settings*>(settings)->value;
            return kRunCancelled;
        });
    // Phase 1 is given -1, its answer 0 reaches phase 2, and the worker's result reaches phase 3.
    EXPECT_EQ(phases, "1s(-1) 2s(0) 3s(-32767) ");
    // The worker runs between phases 2 and 3, so it sees two increments.
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(result, -32767); // the cancel, sign-extended from 16 bits
    // The run was for dialog 1305, yet its three increments are found in the settings of 1903:
    // both ids use one block.
    DlgSettingsLock lock(1903);
    ASSERT_TRUE(lock);
    EXPECT_EQ(static_cast<Settings*>(lock.Data())->value, 3);
}

TEST_F(RunnerTest, AStopInPhaseOneStillEndsWithPhaseThreeAndRunsNoWorker)
{
    // The hook's -1 from phase 1 goes straight to phase 3 and becomes the result; phase 2 and the
    // worker are left out.
    bool worked = false;
    EXPECT_EQ(DlgRunWithSettings({}, 1903, sizeof(Settings), {}, DlgFlags::None, Hook(-1),
                                 [&](void*) {
                                     worked = true;
                                     return RunResult{0};
                                 }),
              -1);
    EXPECT_EQ(phases, "1s(-1) 3s(-1) ");
    EXPECT_FALSE(worked);
    // Without a hook a skipped dialog ends with -1 too.
    EXPECT_EQ(DlgRunWithSettings({}, 1903, sizeof(Settings), {}, DlgFlags::None, {},
                                 [&](void*) {
                                     worked = true;
                                     return RunResult{0};
                                 }),
              -1);
    EXPECT_FALSE(worked);
}

TEST_F(RunnerTest, ADialogWithoutABlockRunsNothingAndLocksNothing)
{
    // The missing block is a fault of the program, reported as an internal warning.
    EXPECT_EQ(DlgRunWithSettings({}, 1450, sizeof(Settings), {}, DlgFlags::None, Hook(0), {}), -1);
    EXPECT_TRUE(catcher_.Said("tokblock")) << (boxes.empty() ? "no box" : boxes.front());
    // The hook is not called even for phase 1, since there are no settings to hand to it.
    EXPECT_EQ(phases, "");
    DlgSettingsLock lock(1450);
    EXPECT_FALSE(lock);
}

class CoordSysTest : public ShellTest
{
protected:
    // Writes a dictionary file: four header bytes, then zero-filled records of kCsysRecordSize
    // with the name at the start and the map-system flag at byte 38. goodHeader changes only the
    // fourth header byte. The stream closes on return, so the caller can read the whole file at
    // once.
    std::string Dictionary(const std::vector<std::pair<std::string, char>>& records, bool goodHeader = true)
    {
        std::string path = dir + "/COORDSYS";
        std::ofstream out(path, std::ios::binary);
        const unsigned char header[] = {0x01, 0x00, 0x0D, static_cast<unsigned char>(goodHeader ? 0x80 : 0)};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (const auto& [name, mapSystem] : records) {
            std::string record(kCsysRecordSize, '\0');
            // Replaces as many bytes as the name has, so the record keeps its size; the name must
            // end before byte 38, which is set next.
            record.replace(0, name.size(), name);
            record[38] = mapSystem;
            out.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
        return path;
    }
    static std::vector<std::string> Names(const std::vector<CsysListEntry>& entries)
    {
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.name);
        return names;
    }
};

TEST_F(CoordSysTest, AHeaderOnlyGivesTheThreeHeadings)
{
    const auto entries = CsysReadList(Dictionary({}));
    ASSERT_TRUE(entries);
    // The headings are rows of the list themselves and stand even when nothing belongs under them.
    EXPECT_EQ(Names(*entries), (std::vector<std::string>{"Map System", "UTM Zones", "Others"}));
}

TEST_F(CoordSysTest, TheMapSystemRowHeadsTheMapsOwnSystemsThenTheUtmZonesThenTheRest)
{
    const auto entries =
        CsysReadList(Dictionary({{"utm18", 0}, {"LAMBERT", 0}, {"UTM17", 0}, {"LL", 1}, {"albers", 0}}));
    ASSERT_TRUE(entries);
    // LL has the flag and follows the first heading, and UTM17 follows the second. The remaining
    // names are sorted without regard to case with the row "Others" among them: albers and LAMBERT
    // come before it, and the lower-case utm18, not grouped with UTM17, after it.
    EXPECT_EQ(Names(*entries), (std::vector<std::string>{"Map System", "LL", "UTM Zones", "UTM17", "albers",
                                                         "LAMBERT", "Others", "utm18"}));
}

TEST_F(CoordSysTest, AForeignFileIsReportedAndGivesNoList)
{
    EXPECT_FALSE(CsysReadList(Dictionary({{"LL", 1}}, false)));
    // Counted before the missing file is tried, so the single box belongs to the wrong header.
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_FALSE(CsysReadList(dir + "/missing"));
}

TEST_F(CoordSysTest, TheInstalledDictionaryGivesAKeptListThatCallersCopy)
{
    const DlgListHandle list = DlgCoordSysList();
    ASSERT_TRUE(list);
    // A second call gives the same handle: the list is kept by the shell and not freed by callers.
    // DlgUnitScales gives a copy, which the caller must free.
    EXPECT_EQ(DlgCoordSysList(), list);
    const DlgListHandle copy = DlgUnitScales(kDialogUnitCoordSys);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, list);
    EXPECT_EQ(DlgListCounts(copy)->rows, DlgListCounts(list)->rows);
    // More than three rows means that systems were read, not just the three headings.
    EXPECT_GT(DlgListCounts(list)->rows, 3);
    DlgListFree(copy);
    // The kept list outlives the call that made it, so it is dropped here for the tests that
    // follow.
    DlgCoordSysListReset();
}

TEST_F(ShellTest, DialogServicesMapUnitsMasksExpressionsAndFieldNames)
{
    EXPECT_EQ(DlgUnitCode(11), 0);
    EXPECT_EQ(DlgUnitFactor(11), UnitFactor(0));
    EXPECT_EQ(DlgUnitCode(8), kUnitDegrees);
    PrefsRecord prefs{};
    IniDefaultSettings(prefs);
    // The format for unit 8 is checked with plain coordinates in force, so the preference is
    // applied before DlgUnitFormat is asked.
    prefs.coordFormat = kCoordFormatPlain;
    IniApplySettings(prefs);
    EXPECT_EQ(DlgUnitFormat(8), "%10.0f");
    EXPECT_EQ(DlgUnitFactor(8), 1.0);

    // Both masks hold the bits asked for and more: 0x42 gives 0x06E2, which has 0x40 and 0x02 in
    // it. A request of 0x400 alone gives an empty mask.
    EXPECT_EQ(DlgLayerRequestMask(0x01), 0x07E1);
    EXPECT_EQ(DlgLayerRequestMask(0x42), 0x06E2);
    EXPECT_EQ(DlgLayerRequestMask(0x400), 0);

    std::string error;
    // An expression of blanks is refused, and the reason comes back in error.
    EXPECT_FALSE(DlgCheckExpression(LayerId{0}, kExprClassNumber, "   ", error));
    EXPECT_EQ(error, MsgText(kMsgExprCheckInvalid));

    std::string plain = "no codes here";
    EXPECT_FALSE(DlgExpandText(plain));
    EXPECT_EQ(DlgSeparator(3), 0);

    const std::vector<std::string> names{"NAME", "_ID", "area"};
    // Names that begin with a capital come first, then the underscore, then those that begin in
    // lower case; within a group case does not count, so "Pop" equals "POP".
    EXPECT_LT(DlgCompareFieldNames(names[0], names[1]), 0);
    EXPECT_LT(DlgCompareFieldNames(names[1], names[2]), 0);
    EXPECT_LT(DlgCompareFieldNames("Area", "name"), 0);
    // A total order: the three groups hold however the names compare ignoring case.
    EXPECT_LT(DlgCompareFieldNames("NAME", "area"), 0);
    EXPECT_GT(DlgCompareFieldNames("zone", "_ID"), 0);
    EXPECT_EQ(DlgCompareFieldNames("Pop", "POP"), 0);
}

} // namespace
