// Long index work runs under the progress dialog, titled by what it does.
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/files.h"
#include "db/indexes.h"
#include "dbf/navigate.h"
#include "qel/error.h"
#include "sys/progress.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"

#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

/// The first lines that the progress dialog showed while the watcher ran.
class ProgressWatch
{
public:
    // A timer with interval 0 fires whenever events are processed, so the dialog is sampled each
    // time the work under test lets events through. The lambda holds a pointer to this object,
    // which must therefore stay where it is.
    ProgressWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* dialog = TestFindWindow(QStringLiteral("Progress")))
                shown_.insert(TestFindChild<QLabel>(*dialog, QStringLiteral("Text"))->text().toStdString());
        });
        timer_.start(0);
    }
    const std::set<std::string>& Shown() const { return shown_; }

private:
    QTimer timer_;
    // A set, because the same line is sampled many times and should count once.
    std::set<std::string> shown_;
};

class IndexProgress : public MapDbTest
{
};

} // namespace

TEST_F(IndexProgress, OrdersAreBuiltAndRebuiltUnderTheProgressDialog)
{
    std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties.dbf"),
                               dir_ / "counties.dbf");
    const FileHandle file = DbOpenFile(*db_, (dir_ / "counties.dbf").string(), 1);
    ASSERT_TRUE(file.Valid()) << ErrCodeFull().value;
    FileSlot& slot = *DbFileSlotGet(*db_, file);
    const TableHandle table{static_cast<std::uint16_t>(slot.engine)};
    {
        // The inner block ends this watch before the rebuild starts, so each watch sees only its
        // own work.
        ProgressWatch watch;
        ASSERT_EQ(IdxSetKeyColumn(*db_, slot, "FIPS"), 0) << ErrCodeFull().value;
        // Orders beyond the built-in ones are numbered from kIdxFirstExtra, so a smaller result
        // means failure.
        ASSERT_GE(IdxCreateIndex(*db_, slot, DbfFieldByName(table, "NAME")), kIdxFirstExtra)
            << ErrCodeFull().value;
        EXPECT_EQ(watch.Shown(), std::set<std::string>{"Building the index"});
    }
    ProgressWatch watch;
    EXPECT_EQ(DbRebuildIndexes(*db_, file, 2), 0) << ErrCodeFull().value;
    // Equality also rules out the building text, so a rebuild must not pass for a first build.
    EXPECT_EQ(watch.Shown(), std::set<std::string>{"Rebuilding the indexes"});
    EXPECT_FALSE(ProgIsOpen());
}

TEST_F(IndexProgress, AMapFileIsFinishedUnderTheProgressDialog)
{
    const std::string path = (dir_ / "roads.zgx").string();
    const std::string description = "Roads";
    const std::string ll = "LL";
    FileHandle file = DbCreateFile(*db_, path, &description, &ll, TbsHandle{});
    ASSERT_TRUE(file.Valid()) << ErrCodeFull().value;
    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok) << ErrCodeFull().value;
    // A file that no program finished: its creator block is empty.
    constexpr int kFreeFileId = 100;
    // The set is opened in the engine under an id of its own, after the database has closed the
    // file. Writing an empty creator block undoes the finishing that DbCreateFile did.
    const GeoFileHandle set = BfOpenFileSet(*db_->geo, kFreeFileId, path, GeoOpenMode::ReadWrite);
    ASSERT_GT(set.value, 0);
    ASSERT_GE(BfWriteUserBlock(*db_->geo, set, kGeoBlockCreator, {}), 0);
    ASSERT_GE(BfCloseFileSet(*db_->geo, set), 0);

    file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << ErrCodeFull().value;
    // The watch starts after the open, so the line it finds comes from the commit. Other lines may
    // appear too, hence contains and not equality.
    ProgressWatch watch;
    EXPECT_EQ(DbCommitFile(*db_, file), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_TRUE(watch.Shown().contains("Finishing the map file")) << watch.Shown().size();
    EXPECT_FALSE(ProgIsOpen());
}
