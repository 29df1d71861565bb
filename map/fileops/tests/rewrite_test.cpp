// Rewriting and compressing a copy of the sample counties through the real map database, layer
// manager, geographic engine and progress dialog, with Cancel pressed and failures injected.
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/recedit.h"
#include "db/recordset.h"
#include "db/walk.h"
#include "db/walkkey.h"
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

#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <messages/db.h>
#include <messages/fileops.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCounties = 3107;
// The deletions take records 0, 31, 62 and so on up to 99 * 31 = 3069, which is still below 3107.
// That leaves 3007 live features, the number most checks below expect.
constexpr std::int32_t kDeleted = 100;

// Keeps one open file and its layer in members, so that the helpers can ask about "the" file after
// a rewrite has exchanged what lies behind the handle.
class Rewrite : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        ProgRegisterDialogs();
        // Separate copies are written to this subfolder, so the checks for leftovers beside the
        // counties are not disturbed by them.
        fs::create_directories(dir_ / "out");
        for (const char* ext : {".zgx", ".zgr", ".zgi"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        LyrInstallGeoHost(*db_);
    }
    void TearDown() override
    {
        // Closing needs the database, so it precedes the teardown of the base class.
        DbCloseFiles(*db_);
        MapDbTest::TearDown();
    }

    /// Opens the counties for writing and deletes every 31st feature, 100 in all.
    void OpenWithDeletions()
    {
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid()) << ErrCodeFull().value;
        layer_ = LyrFileLayer(*db_, file_.value);
        // A failed ASSERT in here only leaves this helper, not the test that called it.
        ASSERT_TRUE(layer_.Valid());
        for (std::int32_t i = 0; i < kDeleted; ++i)
            ASSERT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, layer_, RecordNumber{i * 31}), kPartOwn), 0)
                << i;
        // Committed so that the deletions are not still pending when a snapshot is taken.
        ASSERT_EQ(DbCommitFile(*db_, file_), DbResult::Ok);
    }

    // The total includes the deleted features: after the deletions the pair is 3107 and 100, and
    // after compressing it is 3007 and 0.
    std::pair<std::int32_t, std::int32_t> Counts()
    {
        std::int32_t total = 0;
        std::int32_t deleted = 0;
        EXPECT_EQ(LyrCountRecords(*db_, LyrFileLayer(*db_, file_.value), total, &deleted), 0);
        return {total, deleted};
    }

    int LayerCount()
    {
        // Ids from kTemplateRegion upwards are left out. Comparing the number before and after a
        // rewrite shows whether the working copy left a layer of its own behind.
        int n = 0;
        for (std::int16_t id = 0; id < kTemplateRegion.value; ++id)
            n += LyrIsValid(*db_, LayerId{id}) == 1 ? 1 : 0;
        return n;
    }

    /// The features that a search of the whole plane finds through the file's spatial index; -1
    /// when the search fails (an index missing or out of date).
    std::int32_t FoundInPlane(FileHandle file)
    {
        const std::vector<LayerId> layers{LyrFileLayer(*db_, file.value)};
        const MapRect plane{-2147483647, -2147483647, 2147483646, 2147483646};
        RecordIterator it;
        std::int32_t found = 0;
        // The walk goes through the file's spatial index slot and is limited to the file's own
        // layer, so other open files cannot add to the number.
        FeatureHandle h = DbWalkByKey(*db_, WalkKey::Area(plane), IndexId::Of(file, kIdxSlotSpatial), 0,
                                      layers, kNoRecordSet, it);
        for (; h.Valid(); h = DbKeyWalkNext(*db_, it))
            ++found;
        // An invalid handle ends the loop for two reasons. kWalkEnd is the regular end, and any
        // other value is a failure; without this check a broken index would look like a smaller or
        // empty result.
        return h.value == kWalkEnd ? found : -1;
    }

    /// The first line of the open progress dialog.
    static std::string ProgressLine()
    {
        QWidget* progress = TestFindWindow(QStringLiteral("Progress"));
        if (progress == nullptr)
            return {};
        // Empty labels are skipped, and without an open dialog the result is an empty string, so a
        // caller inside a callback gets a failed comparison instead of a crash.
        for (const QLabel* label : progress->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                return label->text().toStdString();
        return {};
    }

    FileHandle file_;
    LayerId layer_;
};

TEST_F(Rewrite, CompressingDropsTheDeletedFeaturesInPlace)
{
    OpenWithDeletions();
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    // Counted while the file is already open, so its own layer is part of the number on both
    // sides.
    const int layers = LayerCount();
    std::int32_t seen = 0;
    ASSERT_EQ(SdbRewriteWithCallback(*db_, file_, 0,
                                     [&](MapDatabase&, FeatureHandle) {
                                         ++seen;
                                         return 0;
                                     }),
              DbResult::Ok)
        << ErrCodeFull().value;
    // The callback runs once for each feature that is copied; deleted ones are not offered to it.
    EXPECT_EQ(seen, kCounties - kDeleted);
    EXPECT_TRUE(DbIsFileOpen(*db_, file_));
    // Handle and layer id both outlast the exchange of the file, so holders of either need not
    // look them up again.
    EXPECT_EQ(LyrFileLayer(*db_, file_.value), layer_) << "the layer stays";
    EXPECT_EQ(Counts(), (std::pair{kCounties - kDeleted, 0}));
    EXPECT_EQ(LayerCount(), layers) << "the copy leaves no layer behind";
    // Every file left must have the stem "counties", whatever its extension. A working copy or a
    // backup under another name would show up here.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().stem() == "counties" || entry.path().filename() == "out", true)
            << entry.path();
}

TEST_F(Rewrite, AMissingSpatialIndexDoesNotShortenTheCopy)
{
    // Removed before the open, so the rewrite starts from a family without this index. Were the
    // copy driven by a spatial search, features could be missed without an error; the full 3007
    // shows that none are.
    fs::remove(dir_ / "counties.zgi");
    OpenWithDeletions();
    ASSERT_EQ(SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(Counts(), (std::pair{kCounties - kDeleted, 0}));
}

TEST_F(Rewrite, ASeparateCopyLeavesTheOriginalOpen)
{
    OpenWithDeletions();
    // The blank in the name is deliberate, as paths with spaces have to work as well.
    const std::string target = (dir_ / "out" / "live counties.zgx").string();
    const std::string description = "Live counties";
    ASSERT_EQ(SdbRewriteFile(*db_, file_, &target, &description, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    // The handle still stands for the old file, deleted features included; only the file at the
    // target is compressed.
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    FileInfo info;
    // Asked by path, because the rewrite does not hand back a handle for the separate copy.
    ASSERT_EQ(DbGetFileInfo(*db_, target, info), DbResult::Ok);
    EXPECT_EQ(info.records, kCounties - kDeleted);
    EXPECT_EQ(info.deleted, 0);
    EXPECT_EQ(info.description, description);
}

TEST_F(Rewrite, ContinuingGoesOnWithANewFileOfTheSelectedRecords)
{
    OpenWithDeletions();
    const auto before = TestSnapshot(dir_);
    // Zero would mean that no bit was free, and the selection below could not be marked.
    const std::uint16_t bit = FlgAllocBit(*db_);
    ASSERT_NE(bit, 0);
    // None of the three is a multiple of 31, so all are live and none can be dropped as deleted.
    for (const std::int32_t record : {1, 2, 3000})
        ASSERT_EQ(FlgChangeRecord(*db_, LyrPackHandle(*db_, layer_, RecordNumber{record}), 0, bit), 0);
    DbRecordSetGuard set(*db_);
    // Turns the marked records into the record set that limits the rewrite; the guard must stay
    // alive until the rewrite is done with it.
    ASSERT_EQ(DbRecordSetFlagTest(*db_, set.get(), bit, bit, 1), 0);
    const std::string target = (dir_ / "out" / "three.zgx").string();
    const std::string description = "Three counties";
    ASSERT_EQ(SdbRewriteFile(*db_, file_, &target, &description, set.get(), kRewriteContinue, {}),
              DbResult::Ok)
        << ErrCodeFull().value;

    EXPECT_TRUE(DbIsFileOpen(*db_, file_)) << "the same handle";
    // Continuing swaps the file behind the handle: path, access, contents and description are now
    // those of the target, while handle and layer id are kept for those who hold them.
    EXPECT_EQ(DbFileSlotGet(*db_, file_)->path, target);
    EXPECT_EQ(DbFileSlotGet(*db_, file_)->access, 1);
    EXPECT_EQ(LyrFileLayer(*db_, file_.value), layer_) << "the same layer";
    EXPECT_EQ(Counts(), (std::pair{3, 0}));
    // Three hits rather than -1 also prove that the new file came with a usable spatial index.
    EXPECT_EQ(FoundInPlane(file_), 3);
    EXPECT_EQ(DbFileSlotGet(*db_, file_)->desc.description, description);
    // The old family stays as it was; its layer settings were written as a close writes them.
    for (const auto& [name, bytes] : TestSnapshot(dir_))
        if (name.rfind("counties", 0) == 0 && name != "counties" + MsgText(kMsgExtLayerSettings)) {
            // Names are compared from the new state to the old, so a changed or added member of
            // the old family fails here.
            EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " changed";
        }
}

TEST_F(Rewrite, ASeparateCopyHasACurrentSpatialIndexAndOpensReadOnly)
{
    OpenWithDeletions();
    const std::string target = (dir_ / "out" / "copy.zgx").string();
    ASSERT_EQ(SdbRewriteFile(*db_, file_, &target, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    const FileHandle copy = DbOpenFile(*db_, target, 0);
    ASSERT_TRUE(copy.Valid()) << ErrCodeFull().value;
    ASSERT_EQ(DbCommitFile(*db_, copy), DbResult::Ok) << ErrCodeFull().value;
    // FoundInPlane gives -1 for a missing or outdated index, so 3007 means that the index beside
    // the copy is current and holds all live features.
    EXPECT_EQ(FoundInPlane(copy), kCounties - kDeleted);
}

TEST_F(Rewrite, TheProgressLineNamesTheFileAndCancelIsIgnoredWhenNotPolled)
{
    OpenWithDeletions();
    std::string line;
    std::int32_t calls = 0;
    const auto pressCancelAt200 = [&](MapDatabase&, FeatureHandle) {
        // The line is read here because the dialog exists only while the rewrite runs. The click
        // is then pumped through in the same way as in a real cancel, so that the flag alone
        // decides the outcome.
        if (++calls == 200) {
            line = ProgressLine();
            TestPostClick(*TestFindChild<QPushButton>(*TestFindWindow(QStringLiteral("Progress")),
                                                      QStringLiteral("Cancel")));
            for (int pump = 0; pump < 1000 && !ProgSetValue(calls); ++pump) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return 0;
    };
    // With kRewriteNoCancelPoll the click has no effect: the result is Ok and the callback sees
    // all 3007 features.
    EXPECT_EQ(SdbRewriteWithCallback(*db_, file_, kRewriteNoCancelPoll, pressCancelAt200), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(calls, kCounties - kDeleted);
    // The progress line shows the file name without its folder and in capitals.
    EXPECT_EQ(line, MsgFormat(kMsgRewriteProgress, "COUNTIES.ZGX"));
}

// Three ways to stop midway are tried one after another on the same open file, and a single
// comparison at the end covers them all. Each attempt thus also has to leave the file fit for the
// next one.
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
    // Fewer calls than live features show that the rewrite really stopped on the way and not after
    // the last record.
    EXPECT_LT(calls, kCounties - kDeleted);

    // The caller's work stops the rewrite with its own result.
    EXPECT_EQ(static_cast<int>(SdbRewriteWithCallback(*db_, file_, kRewriteNoCancelPoll,
                                                      [&](MapDatabase&, FeatureHandle h) {
                                                          // Record 1000 is not a multiple of 31 (992 and 1023
                                                          // are), so it is live and will be reached. The 5
                                                          // returned there must come back unchanged as the
                                                          // result.
                                                          return LyrHandleRecord(*db_, h).value == 1000 ? 5
                                                                                                        : 0;
                                                      })),
              5);

    // Writes of the copy fail once it passes a size limit.
    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an ordinary error that the rewrite can handle, so this has to happen
    // before the limit is set.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // The copy keeps 3007 of 3107 features and so is bound to outgrow half the old size. Only the
    // soft limit is lowered; the hard one stays, or the old value could not be restored without
    // privileges.
    limited.rlim_cur = before.at("counties.zgx").size() / 2;
    setrlimit(RLIMIT_FSIZE, &limited);
    const DbResult failed = SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {});
    // Restored before anything is checked, because the limit applies to all files the process
    // writes and not just to the copy.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(failed, DbResult::Failed);

    EXPECT_TRUE(DbIsFileOpen(*db_, file_));
    EXPECT_EQ(Counts(), (std::pair{kCounties, kDeleted}));
    const auto after = TestSnapshot(dir_);
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " is new or changed";
    // The loop above finds new and changed files, this one finds missing ones; both are needed to
    // call the folder identical.
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(after.count(name), 1u) << name << " is gone";
}

TEST_F(Rewrite, AReadOnlyFileIsNotRewrittenInPlace)
{
    file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 0);
    ASSERT_TRUE(file_.Valid());
    // Rewriting in place would have to replace the file itself, so access 0 is refused with 12505,
    // the same code that SdbCheckWritable gives.
    EXPECT_EQ(SdbRewriteFile(*db_, file_, nullptr, nullptr, kNoRecordSet, 0, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 12505);
    const std::string target = (dir_ / "out" / "copy.zgx").string();
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    // A separate copy only reads the source, so read-only access is enough. The reset above keeps
    // the earlier 12505 out of the message if this fails.
    EXPECT_EQ(SdbRewriteFile(*db_, file_, &target, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
}

} // namespace
