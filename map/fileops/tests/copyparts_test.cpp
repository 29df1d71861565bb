// The header blocks and companion settings that a rewrite carries to its copy, through the real
// map database and geographic engine.
#include "bfnew/gfengine.h"
#include "db/db.h"
#include "fileops/copyparts.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CopyParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        dir_ = fs::temp_directory_path() / ("copyparts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        ASSERT_EQ(LyrStoreCreate(*db_), 0);
        ASSERT_EQ(FlgCreateStore(*db_), 0);
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        FlgDestroyStore(*db_);
        LyrStoreDestroy(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        fs::remove_all(dir_);
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    FileHandle Create(const std::string& name, const std::string& description)
    {
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, Path(name), &description, &ll, nullptr);
        EXPECT_GE(f.value, 1) << ErrCodeFull().value;
        return f;
    }

    std::vector<std::uint8_t> Block(FileHandle f, int slot)
    {
        std::vector<std::uint8_t> block;
        EXPECT_GE(BfReadUserBlock(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, f)->engine}, slot, &block), 0);
        return block;
    }

    std::string Description(FileHandle f)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, f, FileAttribute::Description, p, 256), 0);
        return p.text;
    }

    std::unique_ptr<MapDatabase> db_;
    fs::path dir_;
};

TEST_F(CopyParts, HeaderBlocksAndTheDescriptionReachTheCopy)
{
    const FileHandle original = Create("roads.zgx", "Main roads");
    const std::vector<std::uint8_t> extra = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_GE(BfWriteUserBlock(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, original)->engine}, 7, extra), 0);

    const FileHandle copy = Create("copy.zgx", "Copy");
    ASSERT_EQ(SdbCopyGeoHeader(*db_, original, copy, nullptr), DbResult::Ok);
    EXPECT_EQ(Description(copy), "Main roads");
    for (int slot = kCopiedBlockFirst; slot <= kCopiedBlockLast; ++slot)
        EXPECT_EQ(Block(copy, slot), Block(original, slot)) << slot;
    EXPECT_EQ(Block(copy, 7), extra);

    const std::string given = "Roads, compressed";
    ASSERT_EQ(SdbCopyGeoHeader(*db_, original, copy, &given), DbResult::Ok);
    EXPECT_EQ(Description(copy), given);
    EXPECT_EQ(Description(original), "Main roads");
}

TEST_F(CopyParts, TheSettingsFileIsCopiedWhenThereIsOne)
{
    std::ofstream(Path("roads.zgl")) << "TokVfy { 1 1 }\nLyrSett { }\n";
    ASSERT_EQ(SdbCopySettingsFile(*db_, Path("roads.zgx"), Path("copy.zgx")), DbResult::Ok);
    std::ifstream in(Path("copy.zgl"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "TokVfy { 1 1 }");
    EXPECT_EQ(SdbCopySettingsFile(*db_, Path("none.zgx"), Path("other.zgx")), DbResult::Failed);
    EXPECT_FALSE(fs::exists(Path("other.zgl")));
}

} // namespace
