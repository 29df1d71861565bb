// Rewriting and compressing a copy of the sample counties through the real map database, layer
// manager, geographic engine and progress dialog, with Cancel pressed and failures injected.
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "fileops/rewrite.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"
#include "testsupport/mapdb.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"

#include <QPushButton>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCounties = 3107;
constexpr std::int32_t kDeleted = 100;

class Rewrite : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        ProgRegisterDialogs();
        fs::create_directories(dir_ / "out");
        for (const char* ext : {".zgx", ".zgr", ".zgi"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        LyrInstallGeoHost(*db_);
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        MapDbTest::TearDown();
    }

    /// Opens the counties for writing and deletes every 31st feature, 100 in all.
    void OpenWithDeletions()
    {
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid()) << ErrCodeFull().value;
        layer_ = LyrFileLayer(*db_, file_.value);
        ASSERT_TRUE(layer_.Valid());
        for (std::int32_t i = 0; i < kDeleted; ++i)
            ASSERT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, layer_, RecordNumber{i * 31}), kPartOwn), 0)
                << i;
        ASSERT_EQ(DbCommitFile(*db_, file_), DbResult::Ok);
    }

    std::pair<std::int32_t, std::int32_t> Counts()
    {
        std::int32_t total = 0;
        std::int32_t deleted = 0;
        EXPECT_EQ(LyrCountRecords(*db_, LyrFileLayer(*db_, file_.value), total, &deleted), 0);
        return {total, deleted};
    }

    int LayerCount()
    {
        int n = 0;
        for (std::int16_t id = 0; id < kTemplateRegion.value; ++id)
            n += LyrIsValid(*db_, LayerId{id}) == 1 ? 1 : 0;
        return n;
    }

    FileHandle file_;
    LayerId layer_;
};

TEST_F(Rewrite, CompressingDropsTheDeletedFeaturesInPlace)
{
    OpenWithDeletions();
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    const int layers = LayerCount();
    std::int32_t seen = 0;
    ASSERT_EQ(SdbRewriteWithCallback(*db_, file_, 0,
                                     [&](MapDatabase&, FeatureHandle) {
                                         ++seen;
                                         return 0;
                                     }),
              DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(seen, kCounties - kDeleted);
    EXPECT_TRUE(DbIsFileOpen(*db_, file_));
    EXPECT_EQ(LyrFileLayer(*db_, file_.value), layer_) << "the layer stays";
    EXPECT_EQ(Counts(), (std::pair{kCounties - kDeleted, 0}));
    EXPECT_EQ(LayerCount(), layers) << "the copy leaves no layer behind";
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().stem() == "counties" || entry.path().filename() == "out", true)
            << entry.path();
}

TEST_F(Rewrite, AMissingSpatialIndexDoesNotShortenTheCopy)
{
    fs::remove(dir_ / "counties.zgi");
    OpenWithDeletions();
    ASSERT_EQ(SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(Counts(), (std::pair{kCounties - kDeleted, 0}));
}

TEST_F(Rewrite, ASeparateCopyLeavesTheOriginalOpen)
{
    OpenWithDeletions();
    const std::string target = (dir_ / "out" / "live counties.zgx").string();
    const std::string description = "Live counties";
    ASSERT_EQ(SdbRewriteFile(*db_, file_, &target, &description, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    FileInfo info;
    ASSERT_EQ(DbGetFileInfo(*db_, target, info), DbResult::Ok);
    EXPECT_EQ(info.records, kCounties - kDeleted);
    EXPECT_EQ(info.deleted, 0);
    EXPECT_EQ(info.description, description);
}

TEST_F(Rewrite, CancelOrAFailureMidwayLeavesTheOriginalByteIdentical)
{
    OpenWithDeletions();
    const auto before = TestSnapshot(dir_);

    // Cancel pressed in the progress dialog after 200 records.
    std::int32_t calls = 0;
    const DbResult cancelled = SdbRewriteWithCallback(*db_, file_, 0, [&](MapDatabase&, FeatureHandle) {
        if (++calls == 200) {
            QWidget* progress = TestFindWindow(QStringLiteral("Progress"));
            EXPECT_NE(progress, nullptr);
            if (progress != nullptr)
                TestPostClick(*TestFindChild<QPushButton>(*progress, QStringLiteral("Cancel")));
            // Serves events until the click has reached the dialog.
            for (int pump = 0; pump < 1000 && !ProgSetValue(calls); ++pump) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // lets the next poll fall due
        }
        return 0;
    });
    EXPECT_EQ(cancelled, DbResult::Cancelled);
    EXPECT_LT(calls, kCounties - kDeleted);

    // The caller's work stops the rewrite with its own result.
    EXPECT_EQ(static_cast<int>(SdbRewriteWithCallback(*db_, file_, kRewriteNoCancelPoll,
                                                      [&](MapDatabase&, FeatureHandle h) {
                                                          return LyrHandleRecord(*db_, h).value == 1000 ? 5
                                                                                                        : 0;
                                                      })),
              5);

    // Writes of the copy fail once it passes a size limit.
    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = before.at("counties.zgx").size() / 2;
    setrlimit(RLIMIT_FSIZE, &limited);
    const DbResult failed = SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {});
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(failed, DbResult::Failed);

    EXPECT_TRUE(DbIsFileOpen(*db_, file_));
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    const auto after = TestSnapshot(dir_);
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " is new or changed";
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(after.count(name), 1u) << name << " is gone";
}

TEST_F(Rewrite, AReadOnlyFileIsNotRewrittenInPlace)
{
    file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 0);
    ASSERT_TRUE(file_.Valid());
    EXPECT_EQ(SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 12505);
    const std::string target = (dir_ / "out" / "copy.zgx").string();
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    EXPECT_EQ(SdbRewriteFile(*db_, file_, &target, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
}

} // namespace
