// Re-projecting a copy of the sample counties on disk through the real map database, engine and
// progress dialog: there and back within the tolerance, deleted features included, and Cancel
// leaving the file as it was.
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/recedit.h"
#include "fileops/reproject.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"

#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <messages/fileops.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A millionth of a degree of latitude is about 0.11 m, so 20 allow about 2.2 m. Some slack is
// needed because UTM coordinates are kept as whole metres, which alone can cost half a metre on
// each axis.
constexpr std::int32_t kTolerance = 20; // millionths of a degree
// Deleted in SetUp, so that each test starts with a deleted feature whose coordinates must still
// be converted; the record after it stays live for comparison.
constexpr std::int32_t kDeletedRecord = 5;
constexpr std::int32_t kLiveRecord = 6;

class ReprojectFile : public MapDbTest
{
protected:
    // The base class goes first because the lines below use its db_ and dir_. The samples are
    // copied into the test's own folder, as the tests rewrite the file in place.
    void SetUp() override
    {
        MapDbTest::SetUp();
        ProgRegisterDialogs();
        for (const char* ext : {".zgx", ".zgr", ".zgi"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        LyrInstallGeoHost(*db_);
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid());
        const LayerId layer = LyrFileLayer(*db_, file_.value);
        ASSERT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, layer, RecordNumber{kDeletedRecord}), kPartOwn),
                  0);
        // The deletion is committed here so that it is not pending when a test takes its snapshot
        // or starts a conversion.
        ASSERT_EQ(DbCommitFile(*db_, file_), DbResult::Ok);
        for (const char* name : {"LL", "UTM16N"}) {
            CoordSysDef def;
            ASSERT_EQ(CrdParseName(name, def), 0);
            ASSERT_EQ(CrdSetupProjection(def, std::string(name) == "LL" ? ll_ : utm_), 0);
        }
    }
    void TearDown() override
    {
        // The files are closed while the database still exists, before the base class takes its
        // own part down.
        DbCloseFiles(*db_);
        MapDbTest::TearDown();
    }

    ShapeList Shape(std::int32_t record)
    {
        // Reads through the engine handle in the file's slot, by record number, not through a
        // feature handle of the database. That way the coordinates of the deleted record can be
        // fetched just like those of a live one.
        const GeoFileHandle h{DbFileSlotGet(*db_, file_)->engine};
        ShapeList shape;
        EXPECT_GE(BfGoto(*db_->geo, h, record), 0);
        EXPECT_GE(BfGetShape(*db_->geo, h, shape), 0);
        return shape;
    }

    std::string SystemName()
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, file_, FileAttribute::CoordSysName, p, 16), 0);
        return p.text;
    }

    /// The bytes of every file beside the file set, but for the layer-settings companion, which
    /// every close of a writable file writes.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".zgl")
                continue;
            // The buffer gets the file's size first and is then filled in binary mode, so that the
            // comparison is byte for byte. The map is keyed by name, which makes it independent of
            // the directory's order.
            std::string bytes(entry.file_size(), '\0');
            std::ifstream(entry.path(), std::ios::binary)
                .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            files[entry.path().filename().string()] = bytes;
        }
        return files;
    }

    FileHandle file_;
    ProjectionObject ll_;
    ProjectionObject utm_;
};

/// Counts the views zooms of successful conversions while it lives.
struct ViewsZoomCounter
{
    // The installed function keeps a reference to the caller's counter, so the int must outlive
    // this object. The tests declare it first, which makes it the last to be destroyed.
    explicit ViewsZoomCounter(int& zooms)
    {
        SdbInstallViewsZoom([&zooms] { ++zooms; });
    }
    // Installing an empty function ends the counting; without it, a later conversion would write
    // to an int that is gone.
    ~ViewsZoomCounter() { SdbInstallViewsZoom({}); }
    // Copying is ruled out because the destructor of either copy would remove the function while
    // the other still counts.
    ViewsZoomCounter(const ViewsZoomCounter&) = delete;
    ViewsZoomCounter& operator=(const ViewsZoomCounter&) = delete;
};

TEST_F(ReprojectFile, ToUtmAndBackWithinToleranceDeletedFeaturesIncluded)
{
    // Both shapes are read before the conversion, as they are the reference for the exact check in
    // UTM and for the tolerance check after the way back.
    const ShapeList deleted = Shape(kDeletedRecord);
    const ShapeList live = Shape(kLiveRecord);
    int zooms = 0;
    const ViewsZoomCounter counter(zooms);
    ASSERT_EQ(SdbReprojectFile(*db_, file_, "UTM16N", kReprojectSetMap, {}), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(zooms, 1) << "the views show the file in its new system";
    // With kReprojectSetMap the map's own projection moves to the new system along with the file.
    EXPECT_EQ(MapProjection().def.name, "UTM16N");
    EXPECT_EQ(SystemName(), "UTM16N");
    for (const auto& [record, before] : {std::pair{kDeletedRecord, deleted}, std::pair{kLiveRecord, live}}) {
        // The expected cells come from SdbConvertShape applied to the old coordinates, so the file
        // must hold exactly what the conversion of a single shape gives, without a tolerance.
        ShapeList expected = before;
        ASSERT_TRUE(SdbConvertShape(ll_, expected, utm_));
        EXPECT_EQ(Shape(record).cells, expected.cells) << record;
    }

    ASSERT_EQ(SdbReprojectFile(*db_, file_, "LL", kReprojectSetMap, {}), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(SystemName(), "LL");
    for (const auto& [record, before] : {std::pair{kDeletedRecord, deleted}, std::pair{kLiveRecord, live}}) {
        const ShapeList after = Shape(record);
        ASSERT_EQ(after.cells.size(), before.cells.size());
        // Cell 0 is a part header and not a point, so the comparison of coordinates starts at 1.
        for (std::size_t i = 1; i < after.cells.size(); ++i) {
            EXPECT_LE(std::abs(after.cells[i].x - before.cells[i].x), kTolerance) << record << " " << i;
            EXPECT_LE(std::abs(after.cells[i].y - before.cells[i].y), kTolerance) << record << " " << i;
        }
    }
}

TEST_F(ReprojectFile, TheSameSystemIsRefusedUnlessAsked)
{
    const auto before = Snapshot();
    EXPECT_EQ(SdbReprojectFile(*db_, file_, "LL", kReprojectSetMap, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 8303);
    EXPECT_EQ(ErrGetInfo().detailText, MsgText(kMsgAlreadyInSystem));
    // The reset clears code and detail so that the next refusal is judged by its own. Silence is
    // requested again after each reset, before the next call that is meant to fail.
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    // Without kReprojectSetMap a target that differs from the map's system is refused. The unknown
    // name below gives the same code, so the detail text is what tells the two cases apart.
    EXPECT_EQ(SdbReprojectFile(*db_, file_, "UTM16N", 0, {}), DbResult::Failed) << "not the map's system";
    EXPECT_EQ(ErrCodeFull().value, 28783);
    EXPECT_EQ(ErrGetInfo().detailText, MsgText(kMsgNotMapSystem));
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    EXPECT_EQ(SdbReprojectFile(*db_, file_, "NOSUCHSYS", kReprojectSetMap, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 28783);
    EXPECT_EQ(ErrGetInfo().detailText, "NOSUCHSYS");
    // One snapshot covers all three refusals: none of them may have written to the family before
    // it gave up.
    EXPECT_TRUE(Snapshot() == before);
    // The call that failed at the top succeeds once kReprojectSameSystem is added, and the file
    // stays in LL.
    EXPECT_EQ(SdbReprojectFile(*db_, file_, "LL", kReprojectSameSystem | kReprojectSetMap, {}), DbResult::Ok);
    EXPECT_EQ(SystemName(), "LL");
}

TEST_F(ReprojectFile, CancelLeavesTheFileAsItWas)
{
    const auto before = Snapshot();
    const ShapeList live = Shape(kLiveRecord);
    int zooms = 0;
    const ViewsZoomCounter counter(zooms);
    std::int32_t calls = 0;
    const DbResult result =
        SdbReprojectFile(*db_, file_, "UTM16N", kReprojectSetMap, [&](MapDatabase&, FeatureHandle) {
            // The click is posted from inside the conversion, at the 100th feature, when some
            // features have been handled and the dialog is open.
            if (++calls == 100) {
                QWidget* progress = TestFindWindow(QStringLiteral("Progress"));
                EXPECT_NE(progress, nullptr);
                if (progress != nullptr)
                    TestPostClick(*TestFindChild<QPushButton>(*progress, QStringLiteral("Cancel")));
                // Serves events until the click has reached the dialog.
                for (int pump = 0; pump < 1000 && !ProgSetValue(calls); ++pump) {
                }
                // Cancel is polled at intervals of time, so the pause makes sure that the next
                // poll falls due while features are still left.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            // Zero lets the conversion go on; the stop has to come from the dialog and not from
            // this function.
            return 0;
        });
    EXPECT_EQ(result, DbResult::Cancelled);
    EXPECT_EQ(zooms, 0);
    EXPECT_TRUE(DbIsFileOpen(*db_, file_));
    EXPECT_EQ(SystemName(), "LL");
    EXPECT_EQ(Shape(kLiveRecord).cells, live.cells);
    // The loop shows that each file present now was there before with the same bytes. Equal sizes
    // then rule out that one has gone missing.
    const auto after = Snapshot();
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " is new or changed";
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
