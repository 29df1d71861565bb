// Preferences: the usable defaults, the settings file written and read back through the schema
// of the preferences dialog, the shared INI keys and the reset from the pristine copy.
#include "display/prefs.h"
#include "platform/dlgdirs.h"
#include "platform/profile.h"
#include "select/pick.h"
#include "shell_fixture.h"
#include "sys/strbuf.h"
#include "sys/swapdir.h"
#include "testsupport/ui.h"

#include <QCheckBox>
#include <QPushButton>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Follows a PrefsRecord through its life: filled with defaults, applied to the running program,
// written to SETTINGS.INI in the user directory and read back, also by way of the Preferences
// dialog. Applying changes state outside the record, such as the map preferences, the selection
// switch and the file dialogs' directory, so tests that alter shared switches put them back at the
// end.
class PrefsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        IniRegisterDialogs();
    }
    std::string UserFile(const std::string& name) const { return dir + "/user/" + name; }
    // Reads in binary so that comparisons see the exact bytes. A file that can't be opened gives
    // an empty string.
    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PrefsTest, TheDefaultsDrawLabelsZoomFitThePageAndShowTheButtonBar)
{
    PrefsRecord record{};
    IniDefaultSettings(record);
    EXPECT_EQ(record.labelMinSize, 4);
    EXPECT_EQ(record.labelMaxSize, 72);
    EXPECT_EQ(record.zoomFactor, 2.0);
    EXPECT_EQ(record.pageFit, 1);
    EXPECT_EQ(record.buttonBar, 1);
    EXPECT_STREQ(record.defaultMap, "DEFAULT.MAP");
    IniApplySettings(record);
    // The record holds whole label sizes, the map preferences hundredths: 4 becomes 400 and 72
    // becomes 7200.
    EXPECT_EQ(MapPrefs().labelMinSize, 400);
    EXPECT_EQ(MapPrefs().labelMaxSize, 7200);
    EXPECT_EQ(MapPrefs().zoomFactor, 2.0F);
    EXPECT_EQ(IniCurrent().pageFit, 1);
}

TEST_F(PrefsTest, TheSettingsFileKeepsEveryPreferenceThroughTheDialogsControlNames)
{
    PrefsRecord written{};
    IniDefaultSettings(written);
    // The map name, zoom factor and largest label differ from the defaults (DEFAULT.MAP, 2.0, 72),
    // so a read that fell back to defaults would fail below. The blanks in the path test the
    // quoting.
    StrCopyN(written.workingDir, "/data/maps with blanks/");
    StrCopyN(written.defaultMap, "WORLD.MAP");
    written.unitChoices[0] = 2; // miles for distances
    written.coordFormat = kCoordFormatDegrees;
    written.zoomFactor = 3.5;
    written.labelMaxSize = 36;
    written.buttonSet = kButtonSetLarge;
    written.beepsOff = 1;
    ASSERT_TRUE(IniWriteSettings(written));

    const std::string text = Slurp(UserFile("SETTINGS.INI"));
    EXPECT_NE(text.find("ZoomFactor  { 3.5 }"), std::string::npos) << text;
    EXPECT_NE(text.find("WorkingDir  { \"/data/maps with blanks/\" }"), std::string::npos) << text;

    // A fresh zeroed record, so the values compared can't be left over from the one written. 3.5
    // is exact in binary, which allows a plain equality check.
    PrefsRecord read{};
    ASSERT_TRUE(IniReadSettings(read));
    EXPECT_STREQ(read.workingDir, written.workingDir);
    EXPECT_STREQ(read.defaultMap, "WORLD.MAP");
    EXPECT_EQ(read.unitChoices[0], 2);
    EXPECT_EQ(read.coordFormat, kCoordFormatDegrees);
    EXPECT_EQ(read.zoomFactor, 3.5);
    EXPECT_EQ(read.labelMaxSize, 36);
    EXPECT_EQ(read.buttonSet, kButtonSetLarge);
    EXPECT_EQ(read.beepsOff, 1);
}

TEST_F(PrefsTest, TheDialogsSelectionSwitchesReachTheSelectionAndTheSettingsFile)
{
    PrefsRecord start{};
    IniDefaultSettings(start);
    EXPECT_EQ(start.partialSelection, 1);
    EXPECT_EQ(start.lineHighlight, 0);
    IniApplySettings(start);
    ASSERT_TRUE(SelPartialSelection());

    // Set up before IniPrefsDialog() is called, since the clicks must happen while the dialog is
    // open.
    TestWhenShown prefs(QStringLiteral("Preferences"), [](QWidget& dialog) {
        auto* partial = TestFindChild<QCheckBox>(dialog, "PartialSelection");
        auto* arrow = TestFindChild<QCheckBox>(dialog, "LineHighlight");
        ASSERT_TRUE(partial != nullptr && arrow != nullptr);
        EXPECT_TRUE(partial->isChecked());
        EXPECT_FALSE(arrow->isChecked());
        TestClick(*partial);
        TestClick(*arrow);
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(IniPrefsDialog(), 1);
    // The checks inside the handler count only if it ran.
    ASSERT_TRUE(prefs.Fired());
    EXPECT_FALSE(SelPartialSelection()); // areas now take only features wholly inside
    EXPECT_EQ(IniCurrent().lineHighlight, 1);

    const std::string text = Slurp(UserFile("SETTINGS.INI"));
    EXPECT_NE(text.find("PartialSelection  { 0 }"), std::string::npos) << text;
    EXPECT_NE(text.find("LineHighlight  { 1 }"), std::string::npos) << text;
    PrefsRecord read{};
    ASSERT_TRUE(IniReadSettings(read));
    EXPECT_EQ(read.partialSelection, 0);
    EXPECT_EQ(read.lineHighlight, 1);
    // The selection switch lives outside the record and would stay off for later tests in this
    // process.
    IniApplySettings(start);
    EXPECT_TRUE(SelPartialSelection());
}

TEST_F(PrefsTest, AMissingOrGarbledSettingsFileGivesTheDefaults)
{
    PrefsRecord record{};
    EXPECT_FALSE(IniReadSettings(record));
    EXPECT_EQ(record.labelMinSize, 4);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next read.
    std::ofstream(UserFile("SETTINGS.INI")) << "not a token file\n";
    EXPECT_FALSE(IniReadSettings(record));
    EXPECT_EQ(record.zoomFactor, 2.0);
}

TEST_F(PrefsTest, ApplyingMakesTheWorkingDirectoryTheFileDialogsDefaultUnlessTheCommandLineNamedAProject)
{
    PrefsRecord record{};
    IniDefaultSettings(record);
    StrCopyN(record.workingDir, "/tmp/first/");
    IniApplySettings(record);
    EXPECT_EQ(DlgDefaultDir(), "/tmp/first/");
    // While this flag is set, applying a record leaves the dialogs' directory alone: /tmp/first/
    // stays although the record now says /tmp/second/.
    IniSetCommandLineProject(true);
    StrCopyN(record.workingDir, "/tmp/second/");
    IniApplySettings(record);
    EXPECT_EQ(DlgDefaultDir(), "/tmp/first/");
    // The flag is shared by the whole process, so it's cleared for the tests that follow.
    IniSetCommandLineProject(false);
}

TEST_F(PrefsTest, TheSharedKeysTreatThePlaceholderAsMissingAndAMissingUserGetsTheLoginName)
{
    ProfileWrite(IniSharedFile(), "Mero", "UserDir", "HBV");
    ProfileWrite(IniSharedFile(), "Mero", "LastOpen1", "/maps/a.prj");
    EXPECT_EQ(IniReadKey("UserDir", "fallback"), "fallback");
    EXPECT_EQ(IniReadKey("LastOpen1"), "/maps/a.prj");

    // The test's INI file has no UserID yet, so a name is found and written back to KVOCommon
    // together with the swap directory.
    IniReadCommonKeys();
    EXPECT_NE(IniUserName(), "UNKNOWN");
    EXPECT_LE(IniUserName().size(), kPrefsUserNameMax);
    EXPECT_EQ(ProfileRead(IniSharedFile(), "KVOCommon", "UserID"), IniUserName());
    EXPECT_EQ(ProfileRead(IniSharedFile(), "KVOCommon", "TmpPath"), SwapDirGet());

    // Blanks are trimmed before the name is cut to eight characters: "averylongname" gives
    // "averylon". Cutting first would spend two of the eight on the leading blanks.
    ProfileWrite(IniSharedFile(), "KVOCommon", "UserID", "  averylongname  ");
    IniReadCommonKeys();
    EXPECT_EQ(IniUserName(), "averylon");
}

TEST_F(PrefsTest, LoadingWithoutSettingsWritesThemAndAsksNothing)
{
    // False reports that no settings were found, even though the call leaves a readable file
    // behind.
    EXPECT_FALSE(IniStartPreferences());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(UserFile("SETTINGS.INI")));
    PrefsRecord read{};
    EXPECT_TRUE(IniReadSettings(read));
    EXPECT_STREQ(read.userName, IniUserName().c_str());
}

TEST_F(PrefsTest, AResetCopiesThePristineSettingsWholeAndAMissingOneKeepsTheOldFile)
{
    const std::string system = dir + "/system";
    std::filesystem::create_directory(system);
    const std::string pristine(512, 'x'); // a multiple of the old copy's block size
    std::ofstream(system + "/SETTINGS.ORG", std::ios::binary) << pristine;
    // Points the system directory at the test's own folder, so the pristine copy can be replaced
    // and removed without touching the one all tests share.
    SupSetDirectories(dir + "/user/", system + "/");
    ASSERT_TRUE(IniResetSettings());
    // The content isn't valid settings text, so equality shows that the reset copies bytes and
    // doesn't parse them.
    EXPECT_EQ(Slurp(UserFile("SETTINGS.INI")), pristine);

    std::filesystem::remove(system + "/SETTINGS.ORG");
    EXPECT_FALSE(IniResetSettings());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_NE(boxes[0].find("SETTINGS.ORG"), std::string::npos);
    // The failed reset must not truncate the target: it still has its 512 bytes.
    EXPECT_EQ(std::filesystem::file_size(UserFile("SETTINGS.INI")), pristine.size());
}

} // namespace
