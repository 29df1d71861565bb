// ZIP-code matching over a point table made here, with the centroid file the build writes.
#include "db/access.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/keys.h"
#include "db/recedit.h"
#include "dbf/structure.h"
#include "messages/select.h"
#include "project/blocktable.h"
#include "qel/message.h"
#include "select/dialogs.h"
#include "select/zipmatch.h"
#include "selfixture.h"
#include "shell/dlgrunner.h"
#include "testsupport/filefaults.h"
#include "testsupport/tablestruct.h"
#include "testsupport/ui.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace {

// Runs the ZIP matcher over a small point table built afresh for each fixture test and checks the
// stored points, the counts and the messages. The fixture creates and commits the table and fills
// `job` with its layer and ZIP column; a test then adds rows through Office, runs the match and
// reads positions back through PointOf. A derived fixture adds the dialog set-up, so the same rows
// can be placed through the window. Coordinates are whole numbers in millionths, x before y:
// -100000000 stands for -100.0.
constexpr FieldId kPoint{19};

class ZipMatchTest : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        DbSetKeyBase("ZIP");
        // The test works on its own copy, so it can delete the file without harming the build's.
        // Without an overwrite option copy_file throws when the target exists, so the system
        // directory must start without one.
        std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/ZIPCENT.DAT", SystemPath("ZIPCENT.DAT"));
        TestTableStructure s({{"ID", kTbsCharacter, 8},
                              {"ZIP", kTbsCharacter, 12},
                              {"LON", kTbsFloat, 14, 6},
                              {"LAT", kTbsFloat, 14, 6}});
        s.Key("ID").Points("LON", "LAT");
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, Path("offices.dbf"), nullptr, &ll, s);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // layer that was never set.
        ASSERT_TRUE(f.Valid()) << PendingText();
        ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << PendingText();
        layer = LyrFileLayer(*db_, f.value);
        job.layer = layer.value;
        job.column = DbFindField(*db_, layer, "ZIP").value;
    }

    // Adds one row and returns its handle. The checks are non-fatal because a function that
    // returns a value cannot use ASSERT.
    FeatureHandle Office(const char* key, const char* zip, MapPoint at)
    {
        const FeatureHandle h = DbAddRecord(*db_, layer, key, kPartOwn);
        EXPECT_TRUE(h.Valid());
        // The length takes in the closing zero: "10001-1234" is written as 11 bytes, which fits
        // the 12 characters of the column.
        EXPECT_EQ(DbPutValue(*db_, h, FieldId{job.column},
                             std::span(reinterpret_cast<const std::uint8_t*>(zip), std::strlen(zip) + 1), 9),
                  0);
        EXPECT_EQ(DbPutValue(*db_, h, kPoint, Bytes(at), 13), 0) << PendingText();
        return h;
    }

    // Packs x into bytes 0-3 and y into bytes 4-7 in the machine's own byte order. PointOf unpacks
    // the same layout, so the two must change together.
    static std::array<std::uint8_t, 8> Bytes(MapPoint p)
    {
        std::array<std::uint8_t, 8> b{};
        std::memcpy(b.data(), &p.x, 4);
        std::memcpy(b.data() + 4, &p.y, 4);
        return b;
    }

    MapPoint PointOf(FeatureHandle h)
    {
        std::array<std::uint8_t, 8> b{};
        EXPECT_GE(DbGetValue(*db_, h, kPoint, b, 13), -2); // the origin reads as a blank point
        MapPoint p;
        std::memcpy(&p.x, b.data(), 4);
        std::memcpy(&p.y, b.data() + 4, 4);
        return p;
    }

    LayerId layer;
    ZipMatchState job;
};

// Covers blanks between digits, digits after the fifth, and a text with fewer than five, which
// still gives a code. A letter or a sign ahead of the first digit gives none, and neither does an
// empty text.
TEST(ZipCodes, TheFirstFiveDigitsOfATextAreItsCode)
{
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"12345-6789", 12345},     {"1 2 3 4 5", 12345}, {"123456", 12345},        {"1234", 1234},
        {"K1A 0B1", std::nullopt}, {"", std::nullopt},   {"  -123", std::nullopt},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(ZipCodeOf(text), code) << text;
}

// One row for each outcome: a known code, a code that the centroid file lacks, and a text that is
// no ZIP code.
TEST_F(ZipMatchTest, CodesArePlacedAndTheUnknownGoToTheOrigin)
{
    // The starting point is neither the centroid nor the origin, so a placed, a zeroed and an
    // untouched point can be told apart.
    const MapPoint somewhere{-100000000, 35000000};
    const FeatureHandle manhattan = Office("A", "10001-1234", somewhere);
    const FeatureHandle unknown = Office("B", "99999", somewhere);
    const FeatureHandle canada = Office("C", "K1A 0B1", somewhere);
    ZipMatchCounts counts;
    ASSERT_EQ(ZipMatchRun(*db_, job, counts), 0) << PendingText();
    const MapPoint p = PointOf(manhattan);
    EXPECT_NEAR(p.x / 1e6, -73.997, 0.001);
    EXPECT_NEAR(p.y / 1e6, 40.751, 0.001);
    EXPECT_EQ(PointOf(unknown), (MapPoint{0, 0}));
    EXPECT_EQ(PointOf(canada), somewhere); // no ZIP code: the point stays
    EXPECT_EQ(counts.matched, 1);
    EXPECT_EQ(counts.notMatched, 1);
    EXPECT_EQ(counts.invalid, 1);
    EXPECT_EQ(counts.tried, 3);

    // Only the records without a usable point are tried again.
    job.records = static_cast<std::int16_t>(ZipRecords::Unmatched);
    // Row A now has its centroid and C kept its old point, so only B, at the origin, is left. The
    // count of 1, not 4, also shows that a run starts its counts afresh.
    ASSERT_EQ(ZipMatchRun(*db_, job, counts), 0);
    EXPECT_EQ(counts.tried, 1);
    EXPECT_EQ(counts.notMatched, 1);
}

// Finds the last file call by counting those of a good run, then repeats the run with exactly that
// call failing.
TEST_F(ZipMatchTest, IndexesThatCannotBeRebuiltAfterTheBatchFailTheRun)
{
    const MapPoint somewhere{-100000000, 35000000};
    for (const char* key : {"A", "B", "C"})
        Office(key, "10001", somewhere);
    ZipMatchCounts counts;
    ASSERT_EQ(ZipMatchRun(*db_, job, counts), 0) << PendingText(); // the first also saves the new rows
    int calls = 0;
    {
        // The counter lives in its own block, so it is gone before the failing one is set up. The
        // run before it has already saved the new rows; otherwise the count would include calls
        // that the failing run does not make.
        const TestFileFaults count;
        ASSERT_EQ(ZipMatchRun(*db_, job, counts), 0) << PendingText();
        calls = count.Calls();
    }
    ASSERT_GT(calls, 0);
    // The last file change of the run is the rebuild of the indexes when the batch ends.
    const TestFileFaults fail(calls);
    EXPECT_EQ(ZipMatchRun(*db_, job, counts), -1);
    EXPECT_TRUE(fail.Fired());
    EXPECT_EQ(counts.tried, 3); // every record was walked before the batch ended
}

TEST_F(ZipMatchTest, WithoutTheCentroidFileNothingIsTouchedAndTheUserIsTold)
{
    const MapPoint somewhere{-100000000, 35000000};
    const FeatureHandle h = Office("A", "10001", somewhere);
    std::filesystem::remove(SystemPath("ZIPCENT.DAT"));
    ZipMatchCounts counts;
    EXPECT_EQ(ZipMatchRun(*db_, job, counts), -1);
    // The run has to fail before it writes: a row with a known code keeps its old point.
    EXPECT_EQ(PointOf(h), somewhere);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("ZIPCENT.DAT"), std::string::npos);
}

} // namespace

namespace {

class ZipMatchDialogTest : public ZipMatchTest
{
protected:
    void SetUp() override
    {
        ZipMatchTest::SetUp();
        SelRegisterDialogs();
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        // The settings table comes from the block tables, so those are built first.
        DlgSetSettingsTable(WksMapBlockTable());
    }
    void TearDown() override
    {
        // The dialogs let go of the settings table before the block tables behind it are freed.
        DlgSetSettingsTable(nullptr);
        WksFreeBlockTables();
        ZipMatchTest::TearDown();
    }
};

TEST_F(ZipMatchDialogTest, TheDialogPlacesTheRecordsOfTheChosenTable)
{
    const FeatureHandle manhattan = Office("A", "10001-1234", MapPoint{-100000000, 35000000});
    QString column;
    // The dialog is modal, so the clicks are prepared before it opens and run while ZipMatchDialog
    // is still waiting.
    TestWhenShown dialog("MatchZip", [&](QWidget& window) {
        auto* columns = TestFindChild<QComboBox>(window, "Column");
        // Read before the test makes its own choice, so it holds the column that the dialog
        // offered.
        column = columns->currentText();
        TestChoose(*columns, columns->findText("ZIP"));
        TestClick(*TestFindChild<QRadioButton>(window, "RecordsSelected"));
        TestClick(*TestFindChild<QPushButton>(window, "OK")); // nothing selected: refused, it stays
        TestClick(*TestFindChild<QRadioButton>(window, "RecordsAll"));
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    EXPECT_EQ(ZipMatchDialog(*db_), 0);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_EQ(column, "ZIP"); // a column named for ZIP codes is offered first
    // Looks through all the boxes, so the check does not depend on what the accepted run shows
    // after the refusal.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), MsgText(kMsgSelNoSelection)), boxes.end());
    EXPECT_NEAR(PointOf(manhattan).x / 1e6, -73.997, 0.001);
}

} // namespace
