// The recently-used files: their order, their menu names and their keys in the shared INI file.
#include "platform/profile.h"
#include "shell/mru.h"
#include "shell_fixture.h"

namespace {

// Checks the list of recently opened projects through its public calls: adding, naming, saving and
// loading. The list outlives a single test, so each one starts by refilling it with five known
// paths, and Entries() reads the whole order back for comparison.
class MruTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (int i = 0; i < kMruEntries; ++i)
            CmdMruAdd({});
        // Added oldest first, because each add goes on top: /a.prj ends as entry 0 and /e.prj as
        // entry 4.
        for (const char* path : {"/e.prj", "/d.prj", "/c.prj", "/b.prj", "/a.prj"})
            CmdMruAdd(path);
    }
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < kMruEntries; ++i)
            entries.push_back(CmdMruEntry(i));
        return entries;
    }
};

TEST_F(MruTest, AnOpenedEntryMovesToTheTopAndASixthFileDropsTheOldest)
{
    CmdMruAdd("/d.prj"); // entry 3
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/d.prj", "/a.prj", "/b.prj", "/c.prj", "/e.prj"}));
    CmdMruAdd("/f.prj");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/f.prj", "/d.prj", "/a.prj", "/b.prj", "/c.prj"}));
}

TEST_F(MruTest, LongEntriesShowTheirStartAndTheirLastFolderWithTheName)
{
    const struct
    {
        std::string path;
        std::string shown;
    } cases[] = {
        {"/home/ann/maps/usa/states.prj", "/home/ann/maps/usa/states.prj"}, // 29 characters
        {"/home/anna/maps/usa/states.prj", "/ho.../usa/states.prj"},        // 30
        {"/home/anna/maps with blanks/usa/s.prj", "/ho.../usa/s.prj"},
    };
    // Each path is added on top, so entry 0 is the case at hand.
    for (const auto& c : cases) {
        CmdMruAdd(c.path);
        EXPECT_EQ(CmdMruDisplayName(0), c.shown) << c.path;
    }
}

TEST_F(MruTest, TheEntriesTravelThroughTheSharedIniFileAndThePlaceholderReadsAsEmpty)
{
    CmdMruSave();
    EXPECT_EQ(ProfileRead(IniSharedFile(), "Mero", "LastOpen1"), "/a.prj");
    EXPECT_EQ(ProfileRead(IniSharedFile(), "Mero", "LastOpen5"), "/e.prj");
    // Keys count from 1 and entries from 0, so LastOpen2 comes back as entry 1. It stays an empty
    // slot; the later entries don't move up.
    ProfileWrite(IniSharedFile(), "Mero", "LastOpen2", "HBV");
    CmdMruLoad();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/a.prj", "", "/c.prj", "/d.prj", "/e.prj"}));
}

} // namespace
