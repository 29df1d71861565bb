// File and layer-settings blocks against the real map database: a table's link and a layer's style
// survive closing and reopening their files, and a workspace's file list reopens what was open.
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "qel/message.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/fileblocks.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kLabelHeight = 0.1 + 1e-17 * 3; // a double that a short decimal does not give back
constexpr std::int16_t kLineWidth = 7;

class FileBlocks : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        WksStart();
        dir_ = fs::temp_directory_path() / ("fileblocks-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        WksInstallLayerSettings(*db_);
    }
    void TearDown() override
    {
        if (db_ && DbCountFilesByMask(*db_, kMaskAllFiles) > 0)
            DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksStop();
        fs::remove_all(dir_);
        MsgFileClose();
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    LayerId GeoLayer() { return LyrFileLayer(*db_, DbNextFileByMask(*db_, {}, kMaskGeoFiles).value); }
    LayerId TableLayer() { return LyrFileLayer(*db_, DbNextFileByMask(*db_, {}, kMaskAllTables).value); }

    FeatureHandle FirstFeature()
    {
        RecordIterator it;
        const LayerId layers[] = {GeoLayer()};
        return DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    }

    /// Opens the counties, styles their layer, and makes a linked table with one row through the
    /// first feature.
    void MakeLinkedPair()
    {
        ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
        const LayerId geo = GeoLayer();
        LayerSettings s;
        ASSERT_EQ(LyrCopySettingsOut(*db_, geo, s), 1);
        s.line.width = kLineWidth;
        s.labels.height = kLabelHeight;
        s.labels.expression1 = "NAME";
        ASSERT_EQ(LyrCopySettingsFrom(*db_, geo, s), 1);
        const TbsHandle tbs = TbsCreate();
        for (const auto& [name, type, width, decimals] :
             {std::tuple{"ID", 9, 5, 0}, std::tuple{"RATE", 5, 8, 2}}) {
            const TbsFieldId id = TbsAppendField(tbs);
            TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
            TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(type));
            TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(width));
            TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(decimals));
        }
        TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrPeek(*db_, geo)->settings.name));
        const FileHandle table = DbCreateFile(*db_, Path("rates.dbf"), nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        ASSERT_TRUE(table.Valid());
        rate_ = FieldId::Of(table.value, 1);
        ASSERT_EQ(LyrIsLinked(*db_, geo), 1);
        const double value = 4.5;
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), &value, sizeof value);
        ASSERT_EQ(DbPutValue(*db_, FirstFeature(), rate_, bytes, 0), 0);
    }

    /// The pair is linked again, its row reads through the feature and the style is back.
    void ExpectPairRestored()
    {
        const LayerId geo = GeoLayer();
        const LayerId table = TableLayer();
        ASSERT_TRUE(geo.Valid());
        ASSERT_TRUE(table.Valid());
        EXPECT_EQ(LyrGetLinked(*db_, table), geo);
        rate_ = FieldId::Of(DbNextFileByMask(*db_, {}, kMaskAllTables).value, 1);
        std::array<std::uint8_t, 8> back{};
        ASSERT_EQ(DbGetValue(*db_, FirstFeature(), rate_, back, 0), 0);
        double value = 0;
        std::memcpy(&value, back.data(), sizeof value);
        EXPECT_EQ(value, 4.5);
        LayerSettings s;
        ASSERT_EQ(LyrCopySettingsOut(*db_, geo, s), 1);
        EXPECT_EQ(s.line.width, kLineWidth);
        EXPECT_EQ(s.labels.height, kLabelHeight);
        EXPECT_EQ(s.labels.expression1, "NAME");
    }

    std::unique_ptr<MapDatabase> db_;
    FieldId rate_;
    fs::path dir_;
};

TEST_F(FileBlocks, ATablesLinkAndALayersStyleSurviveClosingAndReopening)
{
    MakeLinkedPair();
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));
    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    // Opening takes the table's attributes from its settings file; the commit that follows an
    // open applies them.
    const FileHandle table = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(table.Valid());
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, table)));
    ExpectPairRestored();
}

TEST_F(FileBlocks, AWorkspaceFileListReopensItsFilesAndAMissingOneStopsTheRead)
{
    MakeLinkedPair();
    const std::string workspace = Path("work.wor");
    WksSetWorkspacePath(workspace);
    const std::uint32_t kind = TokKindMask(TokKind::Workspace);
    TokBlkTable table;
    TokBlkAdd(table, {"DataFiles", TOKBLKREADFILES, TOKBLKWRITEFILES, nullptr, 0, 0, 1, kTokAllBlocks,
                      static_cast<std::uint16_t>(TokDataKind::Pointer), 0});
    ASSERT_TRUE(TokFileWrite(workspace, kind, table, db_.get(), kTokAllBlocks));
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));

    ASSERT_TRUE(TokFileRead(workspace, kind, table, db_.get(), false, kTokAllBlocks));
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoAndTables), 2);
    ExpectPairRestored();

    // The list holds the table by a path relative to the workspace; a moved table stops the read
    // after the geographic file was opened again.
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));
    fs::rename(dir_ / "rates.dbf", dir_ / "moved.dbf");
    EXPECT_FALSE(TokFileRead(workspace, kind, table, db_.get(), false, kTokAllBlocks));
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoFiles), 1);
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskAllTables), 0);
    WksSetWorkspacePath({});
}

} // namespace
