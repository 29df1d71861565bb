// Older workspace files and moved data files, against the real map database, file dialog and
// message boxes: FileGeo, FileAttr and FileDP open their files with the access they name, an older
// table links to the layer holding its keys (or stays plain with error 8921), and a data file that
// moved is found again through the file dialog when the user looks for it.
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "platform/filedialog.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/fileblocks.h"
#include "workspace/start.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class OldFileBlocks : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        WksStart();
        fs::create_directories(dir_ / "old");
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        // The counties' own table without its settings file, as an older workspace left it.
        for (const char* ext : {".dbf", ".ndx"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("rates") + ext));
        WksSetWorkspacePath(Path("old.wor"));
    }
    void TearDown() override
    {
        WksSetWorkspacePath({});
        FileDlgSetResponder({});
        WksStop();
        MsgFileClose();
        MapDbTest::TearDown();
    }

    /// Reads a workspace file holding the text, with the older file blocks in its table.
    bool ReadWorkspace(const std::string& text)
    {
        {
            std::ofstream out(Path("old.wor"));
            out << "TokVfy { 2 1 }\n" << text;
        }
        TokBlkTable table;
        const struct
        {
            const char* name;
            TokParam a;
        } blocks[] = {{"FileGeo", 0}, {"FileAttr", 1}, {"FileDP", 2}};
        for (const auto& b : blocks)
            TokBlkAdd(table, {b.name, TOKBLK_RFLOAD, nullptr, nullptr, b.a, 0, 1, kTokAllBlocks,
                              static_cast<std::uint16_t>(TokDataKind::Pointer), 0});
        return TokFileRead(Path("old.wor"), TokKindMask(TokKind::Workspace), table, db_.get(), false,
                           kTokAllBlocks);
    }

    FileHandle Open(FileMask mask) { return DbNextFileByMask(*db_, {}, mask); }
    std::int32_t Access(FileHandle f)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, f, FileAttribute::Access, p, 4), 0);
        return p.number;
    }
};

TEST_F(OldFileBlocks, FileBlocksOpenTheirFilesWithTheAccessTheyName)
{
    struct Case
    {
        const char* text;
        int access;
    };
    const Case cases[] = {
        {"FileGeo { \"./counties.geo\" }\n", 1}, // the extension is the program's own
        {"FileGeo { \"./counties.zgx\" u }\n", 1},
        {"FileGeo { \"./counties.zgx\" r }\n", 0},
        {"FileGeo { \"./counties.zgx\" x }\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ReadWorkspace(c.text));
        const FileHandle geo = Open(kMaskGeoFiles);
        ASSERT_TRUE(geo.Valid());
        EXPECT_EQ(Access(geo), c.access);
    }
    // An empty path closes every data file and opens none; a missing file fails FileGeo.
    ASSERT_TRUE(ReadWorkspace("FileGeo { \"\" }\n"));
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoAndTables), 0);
    ErrReset();
    EXPECT_FALSE(ReadWorkspace("FileGeo { \"./gone.zgx\" }\n"));
    EXPECT_EQ(ErrCodeFull().value, 16585);
}

TEST_F(OldFileBlocks, AnOlderTableLinksToTheLayerThatHoldsItsKeys)
{
    ASSERT_TRUE(ReadWorkspace("FileGeo { \"./counties.zgx\" }\nFileAttr { \"./rates.dbf\" }\n"));
    const FileHandle table = Open(kMaskAllTables);
    ASSERT_TRUE(table.Valid());
    const LayerId geo = LyrFileLayer(*db_, Open(kMaskGeoFiles).value);
    EXPECT_EQ(LyrGetLinked(*db_, geo), LyrFileLayer(*db_, table.value));

    // Without the layer that holds its keys the table opens plain and says why (its settings file,
    // written as it closed, would link it again: it goes first).
    ASSERT_TRUE(ReadWorkspace("FileGeo { \"\" }\n"));
    fs::remove(dir_ / "rates.tat");
    ErrReset();
    ASSERT_TRUE(ReadWorkspace("FileAttr { \"./rates.dbf\" }\n"));
    const FileHandle plain = Open(kMaskAllTables);
    ASSERT_TRUE(plain.Valid());
    EXPECT_EQ(LyrIsLinked(*db_, LyrFileLayer(*db_, plain.value)), 0);
    EXPECT_EQ(ErrCodeFull().value, 8921);

    // A point table that cannot be opened leaves its error and the read goes on.
    ErrReset();
    ASSERT_TRUE(ReadWorkspace("FileDP { \"./none.dbf\" }\n"));
    EXPECT_EQ(ErrCodeFull().value, 16585);
    EXPECT_TRUE(Open(kMaskAllTables).Valid()) << "the table opened before stays";
}

TEST_F(OldFileBlocks, AMovedDataFileIsFoundAgainThroughTheFileDialog)
{
    fs::rename(dir_ / "rates.dbf", dir_ / "old" / "rates.dbf");
    std::string path = Path("rates.dbf");
    int dialogs = 0;
    // The user first picks a file of another name, is told so, then picks the moved file.
    FileDlgSetResponder([&](FileDialog& dialog) {
        ++dialogs;
        FileDlgSetFileName(dialog, Path("counties.zgx"));
        FileDlgPressOk(dialog);
        FileDlgSetFileName(dialog, (dir_ / "old" / "rates.dbf").string());
        FileDlgPressOk(dialog);
    });
    {
        TestMsgBoxScript boxes({{"not where the workspace says", MsgBoxAnswer::Ok},
                                {"same name and extension", MsgBoxAnswer::Ok}});
        EXPECT_EQ(WksLocateDataFile(path, "u"), 1);
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(path, (dir_ / "old" / "rates.dbf").string());

    // Cancel in the question or in the dialog gives up.
    path = Path("rates.dbf");
    {
        TestMsgBoxScript boxes({{"not where the workspace says", MsgBoxAnswer::Cancel}});
        EXPECT_EQ(WksLocateDataFile(path, "u"), 0);
    }
    FileDlgSetResponder([](FileDialog& dialog) { FileDlgCancel(dialog); });
    {
        TestMsgBoxScript boxes({{"not where the workspace says", MsgBoxAnswer::Ok}});
        EXPECT_EQ(WksLocateDataFile(path, "u"), 0);
    }
    EXPECT_EQ(path, Path("rates.dbf"));
}

} // namespace
