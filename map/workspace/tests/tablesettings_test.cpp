// A table's settings file over the real map database and the sample states: what a closed table
// tells about itself (description, link kind), and its link found again when the geographic file
// it names is open under another name.
#include "db/files.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "testsupport/mapdb.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class TableSettings : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        WksStart();
        WksInstallLayerSettings(*db_);
        table_ = CopySample("us_states", {".dbf", ".ndx", ".tat"}, "states", ".dbf");
        // Named otherwise than the file the settings name ("US_STATES:us_states").
        geo_ = CopySample("us_states", {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"}, "states", ".zgx");
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        WksStop();
        MapDbTest::TearDown();
    }

    std::string table_;
    std::string geo_;
};

TEST_F(TableSettings, AClosedTableTellsItsDescriptionAndALinkOnlyToAnOpenLayer)
{
    std::string text = TestReadFile(Path("states.tat"));
    const std::string blank = "Description  { \"\" }";
    ASSERT_NE(text.find(blank), std::string::npos);
    text.replace(text.find(blank), blank.size(), "Description  { \"The fifty states\" }");
    TestWriteFile(Path("states.tat"), text);

    FileInfo info;
    ASSERT_EQ(DbGetFileInfo(*db_, table_, info), DbResult::Ok) << PendingText();
    EXPECT_EQ(info.description, "The fifty states");
    EXPECT_EQ(info.subkind, FileSubkind::PlainTable) << "no layer to link to is open";
    EXPECT_EQ(info.records, 49);

    ASSERT_TRUE(DbOpenFile(*db_, geo_, 0).Valid()) << PendingText();
    ASSERT_EQ(DbGetFileInfo(*db_, table_, info), DbResult::Ok) << PendingText();
    EXPECT_EQ(info.subkind, FileSubkind::LinkedTable) << "the layer's name part finds it";
    EXPECT_EQ(info.description, "The fifty states");
}

TEST_F(TableSettings, TheLinkIsFoundAgainUnderAnotherFileName)
{
    const FileHandle geo = DbOpenFile(*db_, geo_, 0);
    ASSERT_TRUE(geo.Valid()) << PendingText();
    // Opened and committed, as the Open Table dialog and a project's reopen do.
    const FileHandle table = DbOpenFile(*db_, table_, 1);
    ASSERT_TRUE(table.Valid()) << PendingText();
    ASSERT_EQ(DbCommitFile(*db_, table), DbResult::Ok) << PendingText();
    const LayerId tableLayer = LyrFileLayer(*db_, table.value);
    EXPECT_EQ(LyrGetLinked(*db_, tableLayer), LyrFileLayer(*db_, geo.value));
}

} // namespace
