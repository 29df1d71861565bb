// Compressing and restructuring tables through the real map database, table layer and progress
// dialog: deleted rows stay behind whatever state the key index is in, and Cancel or a failure
// midway leaves the original byte for byte as it was.
#include "db/fields.h"
#include "db/indexes.h"
#include "db/recordset.h"
#include "fileops/restructure.h"
#include "fileops/rewrite.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "tablefixture.h"
#include "testsupport/filefaults.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Kept at ten times kDeletedRows, so that marking every tenth row spreads the deletions over the
// whole table and leaves 900 live rows.
constexpr std::int32_t kRows = 1000;
constexpr std::int32_t kDeletedRows = 100;

// What has happened to towns.ndx between closing and reopening the table: left as it was, removed,
// or given a file time older than the table's.
enum class KeyIndex
{
    Sound,
    Missing,
    Stale,
};

// Builds the table that most tests here rewrite and reads back the column settings and extra
// indexes, which the base fixture has no helpers for. Tests that need Towns again must first close
// the table and empty the directory.
class TableRewrite : public TableFixture
{
protected:
    /// A table of 1,000 rows keyed K0000 to K0999 with VAL = the row, every tenth row deleted,
    /// reopened for writing with its key index in the given state.
    FileHandle Towns(KeyIndex state)
    {
        // The structure stays in structures_ and is destroyed in TearDown. Its key column ID is
        // what gives the table the towns.ndx that the index states act on.
        FileHandle f = CreateTable("towns.dbf", Structure({{"ID", 9, 10, 0}, {"VAL", 6, 10, 2}}, "ID"));
        for (std::int32_t i = 0; i < kRows; ++i) {
            char key[16];
            // Zero padding makes the order of the keys equal the order of the rows, and row i can
            // be told by its key: row 11 holds K0011.
            std::snprintf(key, sizeof key, "K%04d", i);
            AddRow(f, {key, std::to_string(i).c_str()});
        }
        // Marks rows 0, 10, 20 up to 990. Row 0 is among them, so the first live row is K0001 and
        // the last is K0999.
        for (std::int32_t i = 0; i < kDeletedRows; ++i)
            MarkDeleted(f, i * 10);
        // The table has to be closed before its index file is removed or its time changed, because
        // the state is meant to be found by the open that follows.
        EXPECT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
        if (state == KeyIndex::Missing)
            fs::remove(Path("towns.ndx"));
        // The time is set relative to the table's own, not to the clock, so the index is an hour
        // older however long the rows took to write.
        if (state == KeyIndex::Stale)
            fs::last_write_time(Path("towns.ndx"),
                                fs::last_write_time(Path("towns.dbf")) - std::chrono::hours(1));
        f = DbOpenFile(*db_, Path("towns.dbf"), 1);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        return f;
    }

    /// A text column property of a column of the file's layer, "?" when it cannot be read.
    std::string ColumnText(FileHandle f, const char* column, ColumnProperty property)
    {
        const LayerId layer = LyrFileLayer(*db_, f.value);
        // Filled with zeros, so a text shorter than the buffer is still terminated when it is read
        // back as a C string.
        std::array<std::uint8_t, 256> bytes{};
        if (DbGetFieldProp(*db_, layer, DbFindField(*db_, layer, column), static_cast<int>(property), bytes) <
            0)
            return "?";
        return reinterpret_cast<const char*>(bytes.data());
    }

    void SetColumnText(FileHandle f, const char* column, ColumnProperty property, const std::string& text)
    {
        const LayerId layer = LyrFileLayer(*db_, f.value);
        // The extra element carries the terminating zero, so "Value" is handed over as 6 bytes.
        const std::vector<std::uint8_t> bytes(text.c_str(), text.c_str() + text.size() + 1);
        ASSERT_EQ(
            DbSetFieldProp(*db_, layer, DbFindField(*db_, layer, column), static_cast<int>(property), bytes),
            0);
    }

    /// The key expressions of the table's extra indexes.
    std::vector<std::string> ExtraIndexes(FileHandle f)
    {
        // Walks the slots from kIdxFirstExtra to kIdxLastExtra, passing over those without an
        // index and those whose order the table layer doesn't know. The key index is not listed,
        // and the result is empty when there are no extra ones.
        std::vector<std::string> texts;
        const FileSlot& slot = *DbFileSlotGet(*db_, f);
        for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n)
            if (const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)]; ix.Has(kIdxPresent))
                if (const OrderInfo* info = DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}))
                    texts.push_back(info->keyExpression);
        return texts;
    }
};

TEST_F(TableRewrite, CompressingKeepsTheLiveRowsWhateverTheKeyIndex)
{
    // Each state gets a table of its own, with the same expectations for all three: the state of
    // the index must not show in the result.
    for (const KeyIndex state : {KeyIndex::Sound, KeyIndex::Missing, KeyIndex::Stale}) {
        SCOPED_TRACE(static_cast<int>(state));
        const FileHandle f = Towns(state);
        ASSERT_TRUE(f.Valid());
        const LayerId layer = LyrFileLayer(*db_, f.value);
        std::int32_t seen = 0;
        // Rewrites in place. The callback is called for the rows that are carried over, and
        // returning 0 lets the rewrite go on.
        ASSERT_EQ(SdbRewriteWithCallback(*db_, f, 0,
                                         [&](MapDatabase&, FeatureHandle) {
                                             ++seen;
                                             return 0;
                                         }),
                  DbResult::Ok)
            << ErrCodeFull().value;
        EXPECT_EQ(seen, kRows - kDeletedRows);
        EXPECT_EQ(LyrFileLayer(*db_, f.value), layer) << "the layer stays";
        ASSERT_EQ(Rows(f), kRows - kDeletedRows);
        // The deleted rows close up. Row 0 is gone, so K0001 moves to row 0 and K0009 to row 8;
        // K0010 is gone too, so K0011 follows at row 9. By the end 100 rows have dropped out,
        // which puts the row with VAL 999 at 899.
        EXPECT_EQ(Cell(f, 0, 0), "K0001");
        EXPECT_EQ(Cell(f, 8, 0), "K0009");
        EXPECT_EQ(Cell(f, 9, 0), "K0011");
        EXPECT_EQ(Cell(f, 899, 1), "999");
        for (std::int32_t row = 0; row < Rows(f); ++row) {
            bool out = false;
            ASSERT_EQ(DbfGoto(Table(f), row, out), row);
            ASSERT_EQ(DbfIsDeleted(Table(f)), 0) << row;
        }
        // The key index is back, current, and finds a key of the copy.
        const FileSlot& slot = *DbFileSlotGet(*db_, f);
        // Checked with ASSERT because the handle of this slot is used just below.
        ASSERT_TRUE(slot.indexes[kIdxSlotKey].Has(kIdxPresent));
        EXPECT_FALSE(slot.indexes[kIdxSlotKey].Has(kIdxMissing));
        // One key for each live row: 1,000 keys would mean that the deleted rows were still
        // indexed.
        EXPECT_EQ(DbfOrderKeyCount(OrderHandle{static_cast<std::uint16_t>(slot.indexes[kIdxSlotKey].handle)}),
                  kRows - kDeletedRows);
        EXPECT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
        // With the table closed, the directory may hold towns files with any extension, but
        // nothing under another name, such as a working copy left behind.
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().stem(), "towns") << entry.path();
        // Towns creates towns.dbf anew for the next state, so that state has to start from an
        // empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(TableRewrite, CancelOrAFailureMidwayLeavesTheOriginalByteIdentical)
{
    const FileHandle f = Towns(KeyIndex::Sound);
    ASSERT_TRUE(f.Valid());
    // Taken once, before three interrupted rewrites of the same open table: by Cancel, by the
    // callback and by a failed write. The comparison at the end covers all of them.
    const auto before = Snapshot();

    std::int32_t calls = 0;
    // The click is made from inside the callback, while the dialog is up. PressCancel returns
    // after the click has been served and the next poll is due, so a later poll of the rewrite
    // itself ends it with Cancelled.
    EXPECT_EQ(SdbRewriteWithCallback(*db_, f, 0,
                                     [&](MapDatabase&, FeatureHandle) {
                                         if (++calls == 300)
                                             PressCancel(calls);
                                         return 0;
                                     }),
              DbResult::Cancelled);
    // The number of rows after the click depends on when the dialog is next polled, so the test
    // asks just that the rewrite stopped short of the 900 live rows, not that it stopped at 300.
    EXPECT_LT(calls, kRows - kDeletedRows);
    ASSERT_TRUE(DbIsFileOpen(*db_, f));

    // A callback result other than 0 comes back as the result of the rewrite. The cast lets it be
    // compared with 5, a number picked by the test.
    EXPECT_EQ(static_cast<int>(SdbRewriteWithCallback(*db_, f, kRewriteNoCancelPoll,
                                                      [&](MapDatabase& db, FeatureHandle h) {
                                                          return LyrHandleRecord(db, h).value == 500 ? 5 : 0;
                                                      })),
              5);
    ASSERT_TRUE(DbIsFileOpen(*db_, f));

    // Writes of the copy fail once it passes a size limit.
    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the rewrite can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits and lowers just the soft one. The hard limit stays, so the soft
    // one can be raised again without special rights.
    struct rlimit limited = old;
    // The copy holds 900 of the 1,000 rows, about nine tenths of the original's size, so a limit
    // of half that size is reached in the middle of writing it.
    limited.rlim_cur = before.at("towns.dbf").size() / 2;
    setrlimit(RLIMIT_FSIZE, &limited);
    const DbResult failed = SdbRewriteFile(*db_, f, nullptr, nullptr, kNoRecordSet, 0, {});
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(failed, DbResult::Failed);

    ASSERT_TRUE(DbIsFileOpen(*db_, f)) << ErrCodeFull().value;
    // Rows counts deleted rows as well, so 1,000 means that the table has not been compressed.
    EXPECT_EQ(Rows(f), kRows);
    // The maps compare names as well as bytes, so a leftover file of a broken-off copy would fail
    // this too.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TableRewrite, ASeparateCopyHoldsTheLiveRowsAndLeavesTheOriginal)
{
    const FileHandle f = Towns(KeyIndex::Sound);
    ASSERT_TRUE(f.Valid());
    const std::string target = Path("live towns.dbf");
    // Without kRewriteContinue the handle stays on towns.dbf, which is why Rows still gives 1,000
    // while the copy has 900 records.
    ASSERT_EQ(SdbRewriteFile(*db_, f, &target, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(Rows(f), kRows);
    FileInfo info;
    ASSERT_EQ(DbGetFileInfo(*db_, target, info), DbResult::Ok);
    EXPECT_EQ(info.records, kRows - kDeletedRows);
    // The key index of the copy takes the copy's name, blank included.
    EXPECT_TRUE(fs::exists(Path("live towns.ndx")));
}

TEST_F(TableRewrite, EveryCopyKeepsTheColumnSettingsAndTheExtraIndexes)
{
    enum class Copy
    {
        InPlace,
        Separate,
        Continuing,
        Restructured,
    };
    for (const Copy kind : {Copy::InPlace, Copy::Separate, Copy::Continuing, Copy::Restructured}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Not const, as the handle is replaced when the separate copy is opened and again when the
        // table is reopened.
        FileHandle f = Towns(KeyIndex::Sound);
        ASSERT_TRUE(f.Valid());
        SetColumnText(f, "VAL", ColumnProperty::FirstText, "Value");
        SetColumnText(f, "VAL", ColumnProperty::LongText, "What the town is worth");
        // An expression over both columns, so the index depends on the text and the number being
        // carried over.
        ASSERT_GE(DbAddIndex(*db_, f, "UPPER(ID)+STR(VAL,10,2)").value, 0) << ErrCodeFull().value;
        const std::string copy = Path("copy.dbf");
        switch (kind) {
        case Copy::InPlace:
            ASSERT_EQ(SdbRewriteWithCallback(*db_, f, 0, {}), DbResult::Ok) << ErrCodeFull().value;
            break;
        case Copy::Separate:
            ASSERT_EQ(SdbRewriteFile(*db_, f, &copy, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
                << ErrCodeFull().value;
            // The handle still belongs to the original here. Closing it and opening the copy lets
            // the checks after the switch look at the copy for every kind.
            ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
            f = DbOpenFile(*db_, copy, 1);
            ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
            break;
        case Copy::Continuing:
            ASSERT_EQ(SdbRewriteFile(*db_, f, &copy, nullptr, kNoRecordSet, kRewriteContinue, {}),
                      DbResult::Ok)
                << ErrCodeFull().value;
            // The handle has moved to the copy, so no reopening is needed.
            EXPECT_EQ(DbFileSlotGet(*db_, f)->path, copy);
            break;
        case Copy::Restructured: {
            const TbsGuard s(SdbTableStructure(*db_, f));
            ASSERT_TRUE(s.get());
            // Widening ID from 10 to 12 changes the layout of the rows but no value, and leaves
            // VAL, which carries the settings, as it was.
            TbsSetProperty(s.get(), TbsFindField(s.get(), "ID"), TbsCode::Width, TbsValue::Number(12));
            ASSERT_EQ(SdbRestructureFile(*db_, f, s.get(), 0, {}), DbResult::Ok) << ErrCodeFull().value;
            break;
        }
        }
        // The column settings live with the open table; the separate copy was closed.
        EXPECT_EQ(Rows(f), kRows - kDeletedRows);
        if (kind != Copy::Separate) {
            EXPECT_EQ(ColumnText(f, "VAL", ColumnProperty::FirstText), "Value");
            EXPECT_EQ(ColumnText(f, "VAL", ColumnProperty::LongText), "What the town is worth");
        }
        EXPECT_EQ(ExtraIndexes(f), std::vector<std::string>{"UPPER(ID)+STR(VAL,10,2)"});
        // Copied before closing, since the slot it is read from belongs to the open file. The path
        // differs by kind: towns.dbf in place and restructured, copy.dbf for the other two.
        const std::string path = DbFileSlotGet(*db_, f)->path;
        ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
        f = DbOpenFile(*db_, path, 1);
        ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
        // Checked a second time because the first check sees the indexes of the open table, and
        // this one shows that the file brings its index along when opened.
        EXPECT_EQ(ExtraIndexes(f), std::vector<std::string>{"UPPER(ID)+STR(VAL,10,2)"}) << "reopened";
        DbCloseFiles(*db_);
        for (const auto& entry : fs::directory_iterator(dir_))
            fs::remove(entry.path());
    }
}

TEST_F(TableRewrite, ContinuingWithTheSelectedRowsLeavesTheOriginalAndPassesCancelWhenNotPolled)
{
    const FileHandle f = Towns(KeyIndex::Sound);
    ASSERT_TRUE(f.Valid());
    const LayerId layer = LyrFileLayer(*db_, f.value);
    const auto before = Snapshot();
    // A flag bit marks the chosen records, and the record set is then filled by testing for that
    // bit.
    const std::uint16_t bit = FlgAllocBit(*db_);
    // None of these is a multiple of ten, so all three are live rows and the copy should hold
    // exactly three.
    for (const std::int32_t row : {1, 2, 999})
        ASSERT_EQ(FlgChangeRecord(*db_, LyrPackHandle(*db_, layer, RecordNumber{row}), 0, bit), 0);
    DbRecordSetGuard set(*db_);
    ASSERT_EQ(DbRecordSetFlagTest(*db_, set.get(), bit, bit, 1), 0);
    const std::string target = Path("three.dbf");
    std::int32_t calls = 0;
    // Presses Cancel at every row, and the rewrite must still finish with Ok because
    // kRewriteNoCancelPoll is given.
    const auto pressCancel = [&](MapDatabase&, FeatureHandle) {
        PressCancel(++calls);
        return 0;
    };
    ASSERT_EQ(SdbRewriteFile(*db_, f, &target, nullptr, set.get(), kRewriteContinue | kRewriteNoCancelPoll,
                             pressCancel),
              DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(DbFileSlotGet(*db_, f)->path, target);
    // The layer keeps its identity although the file beneath it is now three.dbf.
    EXPECT_EQ(LyrFileLayer(*db_, f.value), layer);
    EXPECT_EQ(Rows(f), 3);
    // The selected rows close up in their old order, so record 999 becomes row 2.
    EXPECT_EQ(Cell(f, 2, 0), "K0999");
    EXPECT_TRUE(DbFileSlotGet(*db_, f)->indexes[kIdxSlotKey].Has(kIdxPresent));
    for (const auto& [name, bytes] : Snapshot())
        if (name.rfind("towns", 0) == 0) {
            EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " changed";
        }
}

TEST_F(TableRewrite, ASavedCopyIsWholeWhenItSucceedsAndAbsentWhenItFails)
{
    // Save As of a table (one made here, and the sample states with their settings file), of its
    // selected rows or whole, keeping the table open or going on with the copy: each run of five
    // file calls of the save fails in turn (as on a disk that is full for a while) until the save
    // makes none.
    constexpr int kFailedCalls = 5;
    const std::uint16_t bit = FlgAllocBit(*db_);
    // Runs one save in which file calls fail from the n-th on, checks the outcome, and clears up.
    // It returns whether a failure was reached; false means that the save got through with fewer
    // than n calls.
    const auto saveFailingFrom = [&](const std::string& table, bool selected, bool continuing, int n) {
        FileHandle f;
        if (table == "towns") {
            f = Towns(KeyIndex::Sound);
        } else {
            for (const char* ext : {".dbf", ".ndx", ".tat"})
                fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_states") + ext, Path(table + ext));
            f = DbOpenFile(*db_, Path(table + ".dbf"), 1);
        }
        EXPECT_TRUE(f.Valid());
        const LayerId layer = LyrFileLayer(*db_, f.value);
        // Live in towns, where no multiple of ten is chosen, and low enough for the much smaller
        // states table.
        for (const std::int32_t row : {1, 2, 41})
            EXPECT_EQ(FlgChangeRecord(*db_, LyrPackHandle(*db_, layer, RecordNumber{row}), 0, bit), 0);
        const std::int32_t rows = Rows(f);
        const auto before = Snapshot();
        DbRecordSetGuard set(*db_);
        EXPECT_EQ(DbRecordSetFlagTest(*db_, set.get(), bit, bit, 1), 0);
        const std::string target = Path("three.dbf");
        // Cleared so that the error checks below speak of the save alone.
        ErrReset();
        DbResult result = DbResult::Ok;
        bool fired = false;
        {
            // Lives in a block of its own so that the faults end with the save and don't hit the
            // checks that follow. With n = 3, calls 3 to 7 fail and call 8 works again, so
            // cleaning up after a failure may succeed or fail depending on n.
            const TestFileFaults fault(n, ENOSPC, kFailedCalls);
            // The two calls have opposite defaults: SdbRewriteFile stays with the old table unless
            // told to continue, and DbSaveFileAs goes on with the copy unless told to keep the old
            // one.
            result = selected ? SdbRewriteFile(*db_, f, &target, nullptr, set.get(),
                                               continuing ? kRewriteContinue : 0, {})
                              : DbSaveFileAs(*db_, f, target, nullptr, 1, continuing ? 0 : kSaveAsKeepOld);
            fired = fault.Fired();
        }
        // A failed save must leave the handle on the original even when continuing was asked for.
        const bool continued = result == DbResult::Ok && continuing;
        EXPECT_EQ(DbFileSlotGet(*db_, f)->path, continued ? target : Path(table + ".dbf"));
        if (result == DbResult::Ok) {
            EXPECT_EQ(ErrCodeFull().value, 0) << "saved with an error pending";
            if (continued)
                DbCloseFile(*db_, f);
            FileInfo info;
            EXPECT_EQ(DbGetFileInfo(*db_, target, info), DbResult::Ok);
            // Saving the whole table does not compress it: for towns the copy has 1,000 records,
            // deleted ones included, against 3 for the selection.
            EXPECT_EQ(info.records, selected ? 3 : rows);
        } else {
            EXPECT_NE(ErrCodeFull().value, 0) << "failed with no error";
            EXPECT_FALSE(fs::exists(target));
        }
        for (const auto& [name, bytes] : Snapshot())
            if (name.rfind(table, 0) == 0) {
                EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " changed";
            }
        DbCloseFiles(*db_);
        ErrReset();
        for (const auto& entry : fs::directory_iterator(dir_))
            fs::remove(entry.path());
        return fired;
    };
    for (const std::string table : {"towns", "states"})
        for (const bool selected : {true, false})
            for (const bool continuing : {false, true})
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(table + (selected ? " selected" : " whole") +
                                 (continuing ? " continuing " : " kept ") + std::to_string(n));
                    if (!saveFailingFrom(table, selected, continuing, n) || HasFailure())
                        break;
                }
}

TEST_F(TableRewrite, ASeparateCopyOfALinkedTableIsAPlainTable)
{
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB", ".dbf", ".ndx", ".tat"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_states") + ext,
                      Path(std::string("states") + ext));
    const FileHandle geo = DbOpenFile(*db_, Path("states.zgx"), 0);
    ASSERT_TRUE(geo.Valid()) << ErrCodeFull().value;
    const FileHandle table = DbOpenFile(*db_, Path("states.dbf"), 1);
    ASSERT_TRUE(table.Valid()) << ErrCodeFull().value;
    ASSERT_EQ(LyrLinkTable(*db_, LyrFileLayer(*db_, geo.value), LyrFileLayer(*db_, table.value)), 0);
    // Makes sure that the link took effect, as a plain source would make the check of the copy
    // below meaningless.
    ASSERT_EQ(DbFileSlotGet(*db_, table)->desc.subkind, FileSubkind::LinkedTable);
    const std::string copy = Path("copy.dbf");
    ASSERT_EQ(SdbRewriteFile(*db_, table, &copy, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    // The copy becomes plain without the open table losing its own link.
    EXPECT_EQ(DbFileSlotGet(*db_, table)->desc.subkind, FileSubkind::LinkedTable);
    FileInfo info;
    ASSERT_EQ(DbGetFileInfo(*db_, copy, info), DbResult::Ok);
    EXPECT_EQ(info.subkind, FileSubkind::PlainTable);
    // Rewriting drops deleted rows while Rows counts them, so the two agree as long as the sample
    // has none.
    EXPECT_EQ(info.records, Rows(table));
}

TEST_F(TableRewrite, RestructuringAddsDropsAndRetypesColumns)
{
    const FileHandle f = Towns(KeyIndex::Sound);
    ASSERT_TRUE(f.Valid());
    const TbsHandle s = SdbTableStructure(*db_, f);
    ASSERT_TRUE(s);
    // Handed to the fixture at once, so TearDown destroys it even when a later ASSERT leaves the
    // test early.
    structures_.push_back(s);
    // VAL becomes a text of 6, NOTE is new.
    const TbsFieldId val = TbsFindField(s, "VAL");
    TbsSetProperty(s, val, TbsCode::ValueType, TbsValue::Number(9));
    TbsSetProperty(s, val, TbsCode::Width, TbsValue::Number(6));
    TbsSetProperty(s, val, TbsCode::Decimals, TbsValue::Number(0));
    const TbsFieldId note = TbsAppendField(s);
    TbsSetProperty(s, note, TbsCode::Name, TbsValue::Text("NOTE"));
    TbsSetProperty(s, note, TbsCode::ValueType, TbsValue::Number(9));
    TbsSetProperty(s, note, TbsCode::Width, TbsValue::Number(8));
    ASSERT_EQ(SdbRestructureFile(*db_, f, s, 0, {}), DbResult::Ok) << ErrCodeFull().value;
    ASSERT_EQ(Rows(f), kRows - kDeletedRows);
    // ID, VAL and NOTE, in that order: the appended field comes last, which the column numbers
    // below rely on.
    EXPECT_EQ(DbfTableSlot(Table(f))->fields.size(), 3u);
    EXPECT_EQ(DbfTableSlot(Table(f))->fields[1].type, 'C');
    EXPECT_EQ(Cell(f, 0, 0), "K0001");
    // VAL of K0001, carried over from the number column as text. The new NOTE in column 2 has no
    // source and stays blank.
    EXPECT_EQ(Cell(f, 0, 1), "1");
    EXPECT_EQ(Cell(f, 0, 2), "");
    EXPECT_TRUE(DbFileSlotGet(*db_, f)->indexes[kIdxSlotKey].Has(kIdxPresent));

    // A structure none of whose fields comes from the table is refused.
    const TbsHandle foreign = Structure({{"OTHER", 9, 4, 0}}, "OTHER");
    TbsSetProperty(foreign, {}, TbsCode::LayerName, TbsValue::Text("Table"));
    EXPECT_EQ(SdbRestructureFile(*db_, f, foreign, 0, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 28777);
    EXPECT_EQ(Rows(f), kRows - kDeletedRows);

    // The structure code restructures through the database with the same rewrite.
    const TbsHandle wider = SdbTableStructure(*db_, f);
    ASSERT_TRUE(wider);
    structures_.push_back(wider);
    TbsSetProperty(wider, TbsFindField(wider, "NOTE"), TbsCode::Width, TbsValue::Number(20));
    DbTbsAccess access(*db_, SdbRestructureRun());
    // Success is 1 here, not DbResult::Ok. The access object gives the structure code both the
    // database and the restructuring function to run.
    EXPECT_EQ(TbsApplyToLayer(access, wider, f.value), 1);
    EXPECT_EQ(DbfTableSlot(Table(f))->fields[2].width, 20);
    EXPECT_EQ(Rows(f), kRows - kDeletedRows);

    // A structure that is not valid is refused before anything is written.
    const TbsHandle keyless = SdbTableStructure(*db_, f);
    ASSERT_TRUE(keyless);
    structures_.push_back(keyless);
    // Makes NOTE the key and then turns it into a number, which breaks the rule that a key is a
    // character column.
    TbsSetProperty(keyless, {}, TbsCode::KeyColumn, TbsValue::Text("NOTE"));
    TbsSetProperty(keyless, TbsFindField(keyless, "NOTE"), TbsCode::ValueType, TbsValue::Number(6));
    // Clears the 28777 of the refusal above, so that the code checked next comes from this call.
    ErrReset();
    EXPECT_EQ(SdbRestructureFile(*db_, f, keyless, 0, {}), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 29203) << "the key must be a character column";
    EXPECT_EQ(DbfTableSlot(Table(f))->fields[2].type, 'C');
}

} // namespace

namespace {

/// A dBase III memo file whose block 1 holds the text.
std::string MemoFile(const std::string& text)
{
    // Block 0 is the header, 512 bytes long, so the text in block 1 starts at byte 512.
    std::string bytes(512, '\0');
    bytes[0] = 2; // the next free block
    // Two 0x1A bytes end a memo text. Filling up to 512 makes the file 1,024 bytes; a text of more
    // than 510 bytes would lose its end.
    std::string block = text + "\x1A\x1A";
    block.resize(512, '\0');
    return bytes + block;
}

TEST_F(TableRewrite, CompressingATableWithMemosKeepsItsMemoFile)
{
    FileHandle f = CreateTable("notes.dbf", Structure({{"ID", 9, 8, 0}, {"NOTE", 11, 10, 0}}, "ID"));
    // The memo column holds a block number as text. Both rows name block 1, so dropping row A must
    // not take the block away from B.
    AddRow(f, {"A", "1"});
    AddRow(f, {"B", "1"});
    MarkDeleted(f, 0);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    const std::string memo = MemoFile("the memo of B");
    // Written while the table is closed, replacing whatever notes.dbt holds, so that the open
    // below finds this content.
    std::ofstream(Path("notes.dbt"), std::ios::binary | std::ios::trunc) << memo;
    f = DbOpenFile(*db_, Path("notes.dbf"), 1);
    ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;

    ASSERT_EQ(SdbRewriteFile(*db_, f, nullptr, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    ASSERT_EQ(Rows(f), 1);
    EXPECT_EQ(Cell(f, 0, 0), "B");
    // The block number is carried over unchanged, which is right just as long as the memo file
    // keeps its blocks in place; hence the comparison of whole files below.
    EXPECT_EQ(Cell(f, 0, 1), "1") << "the row still names its block";
    const std::string separate = Path("copy.dbf");
    ASSERT_EQ(SdbRewriteFile(*db_, f, &separate, nullptr, kNoRecordSet, 0, {}), DbResult::Ok)
        << ErrCodeFull().value;
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    for (const char* name : {"notes.dbt", "copy.dbt"}) {
        // A missing memo file gives an empty string and so a failed comparison naming the file,
        // where file_size would throw.
        std::string bytes(fs::exists(Path(name)) ? fs::file_size(Path(name)) : 0, '\0');
        std::ifstream(Path(name), std::ios::binary)
            .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(bytes, memo) << name;
    }

    // A new column layout carries the memo column's blocks and the memo file with them.
    f = DbOpenFile(*db_, Path("notes.dbf"), 1);
    ASSERT_TRUE(f.Valid());
    const TbsHandle s = SdbTableStructure(*db_, f);
    structures_.push_back(s);
    // The wider ID shifts the memo column within the row, so its block number has to be moved by
    // column and not by position.
    TbsSetProperty(s, TbsFindField(s, "ID"), TbsCode::Width, TbsValue::Number(12));
    ASSERT_EQ(SdbRestructureFile(*db_, f, s, 0, {}), DbResult::Ok) << ErrCodeFull().value;
    ASSERT_EQ(Rows(f), 1);
    EXPECT_EQ(DbfTableSlot(Table(f))->fields[0].width, 12);
    EXPECT_EQ(Cell(f, 0, 1), "1");
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    std::string bytes(fs::file_size(Path("notes.dbt")), '\0');
    std::ifstream(Path("notes.dbt"), std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(bytes, memo);
}

} // namespace
