// Merge and Compress through their dialogs give what the map database's own merge and rewrite give
// on twin copies of the same files; the disk-space question and the source checks refuse as they
// should.
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/recedit.h"
#include "db/tbsaccess.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/tbsdatabase.h"
#include "fileops/merge.h"
#include "fileops/restructure.h"
#include "fileops/rewrite.h"
#include "fixture.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "platform/dlglist.h"
#include "sys/path.h"
#include "testsupport/filefaults.h"
#include "testsupport/tablestruct.h"
#include "testsupport/ui.h"
#include "windows/compress.h"
#include "windows/import.h"
#include "windows/merge.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <messages/dbf.h>
#include <messages/windows.h>

namespace {

// Runs the Merge and Compress commands the way a user does, through their modal dialogs, and
// checks the tables left on disk. A command returns only after its dialog is gone, so a test first
// registers what to do in the dialog (TestWhenShown, DriveDialogs, a message-box script) and then
// calls the command. The fixture makes small tables from comma text, copies them and marks rows
// deleted; the comparing tests treat a twin directly through the database and expect the same
// bytes from the dialog. Files are closed before their bytes are compared.
class MergeCompressTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        // Two tests replace the free-space answer with 2048 or 0 bytes. That answer is held
        // outside the test object, so without this reset it would reach the tests that run
        // afterwards.
        FdlgSetDiskFree(nullptr);
        DialogFixture::TearDown();
    }

    /// A table made from comma-separated rows, closed.
    std::string Table(const std::string& name, const std::string& rows)
    {
        TestWriteFile(Path(name + ".csv"), rows);
        ImpSource source;
        source.kind = FdlgKind::CommaText;
        source.path = Path(name + ".csv");
        // EXPECT, not ASSERT: the fatal macros return without a value, which does not compile in a
        // function returning a string. A failed import is therefore reported, and the path is
        // returned all the same.
        EXPECT_EQ(ImpImportDataFile(*db_, source, {Path(name + ".dbf"), name}), 0) << PendingText();
        return Path(name + ".dbf");
    }

    /// A copy of a table family under another name.
    std::string Twin(const std::string& path, const std::string& name)
    {
        // The destination comes before the source in this call, the reverse of this helper's own
        // parameters.
        EXPECT_EQ(DbCopyFiles(*db_, Path(name), path, nullptr, nullptr, false), DbResult::Ok);
        return Path(name);
    }

    /// Deletes the records of the given rows.
    void DeleteRows(FileHandle file, std::initializer_list<std::int32_t> rows)
    {
        // Rows count from 0. A deleted row keeps its place and is still counted until the table is
        // rewritten, so the numbers in one list do not shift as the deletions proceed.
        const LayerId layer = LyrFileLayer(*db_, file.value);
        for (const std::int32_t row : rows)
            ASSERT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, layer, RecordNumber{row}), kPartOwn), 0)
                << row;
    }

    /// In the Merge dialog: the first open file as the target, the source from the fixture's folder
    /// added, and Merge pressed; false when the button could not be pressed.
    bool MergeFirstFileWith(FileDialog& dialog, const char* source) const
    {
        // The target has to be chosen by position: row 0 is the file opened first, so callers open
        // the target before any other table.
        if (!FileDlgChooseRow(dialog, kMergeItemTargets, 0))
            return false;
        FileDlgSetDirectory(dialog, dir_.string());
        FileDlgSetFileName(dialog, source);
        // OK in this dialog adds the named file to the sources and keeps the dialog open; the
        // merge itself starts with the separate button pressed next.
        FileDlgPressOk(dialog);
        return FileDlgPressButton(dialog, kMergeItemRun);
    }

    /// In Merge Tables: fill the target's blanks, OK.
    static void FillBlanks(QWidget& dialog)
    {
        // Option 0 of the matched-row choices, which MergeTableMode turns into kMergeFill, the
        // mode the twin is merged with.
        TestClick(*TestFindChild<QRadioButton>(dialog, "Matched0"));
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    }

    /// Chooses the list rows whose text starts with the name and presses a button of the dialog.
    static void ChooseAndPress(QWidget& dialog, const std::string& name, const char* button)
    {
        auto* list = TestFindChild<QListWidget>(dialog, "Files");
        ASSERT_NE(list, nullptr);
        // Matches by prefix, so text after the file name in a row does no harm. Selections add up,
        // and if no row matches, the button is still pressed with nothing newly selected.
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().startsWith(QString::fromStdString(name)))
                list->item(row)->setSelected(true);
        TestClick(*TestFindChild<QPushButton>(dialog, button));
    }
};

/// Notes whether a progress box was made, and whether it had a bar (the plain box has none).
class ProgressSeen : public QObject
{
public:
    // The filter sits on the whole application because the box is created inside the command,
    // where the test has no pointer to it.
    ProgressSeen() { qApp->installEventFilter(this); }
    ~ProgressSeen() override { qApp->removeEventFilter(this); }
    bool shown = false;
    // Starts true and is only ever and-ed, so one box without a bar turns it false for good. With
    // no box at all it stays true, which is why shown has to be asserted before it.
    bool bar = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish arrives when the widget is about to be shown, after its constructor has built the
        // children, so the search for the bar can find it. The widget-type test must come before
        // the cast, and isWindow leaves out child widgets with a similar name.
        if (event->type() == QEvent::Polish && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && watched->objectName().startsWith("Progress")) {
            shown = true;
            bar = bar && watched->findChild<QFrame*>("Bar") != nullptr;
        }
        // False lets the event continue to the widget; the filter only watches.
        return false;
    }
};

TEST_F(MergeCompressTest, CompressThroughTheDialogIsTheDatabasesRewrite)
{
    const std::string rows = "Code,Value\nk1,1.5\nk2,2.5\nk3,3.5\nk4,4.5\nk5,5.5\n";
    const std::string path = Table("values", rows);
    const std::string twin = Twin(path, "twin.dbf");
    const FileHandle file = DbOpenFile(*db_, path, 1);
    const FileHandle other = DbOpenFile(*db_, twin, 1);
    ASSERT_TRUE(file.Valid() && other.Valid());
    // Rows 1 and 3, counted from 0, are k2 and k4; k1, k3 and k5 remain, the 3 records expected
    // after the rewrite.
    DeleteRows(file, {1, 3});
    DeleteRows(other, {1, 3});
    ASSERT_EQ(SdbRewriteWithCallback(*db_, other, 0, {}), DbResult::Ok);
    {
        // Both tables are open at this point, so the one to compress is picked by name and the
        // already rewritten twin is left alone.
        TestWhenShown press("Compress", [](QWidget& dialog) { ChooseAndPress(dialog, "values.dbf", "OK"); });
        // The progress box has the bar that the rewrite inside it fills.
        ProgressSeen progress;
        EXPECT_EQ(FdlgCmdCompress(), 1);
        EXPECT_TRUE(press.Fired());
        ASSERT_TRUE(progress.shown);
        EXPECT_TRUE(progress.bar);
    }
    EXPECT_EQ(DbFileRecordCount(*db_, file), 3);
    EXPECT_EQ(DbFileRecordCount(*db_, other), 3);
    DbCloseFile(*db_, file);
    DbCloseFile(*db_, other);
    EXPECT_EQ(TestReadFile(path), TestReadFile(twin));
}

TEST_F(MergeCompressTest, ACompressedTableKeepsTheCodePageOfItsTexts)
{
    // The shipped counties name their texts' code page (Windows-1252, 0x57) in the header's byte
    // 29; the compressed table is a new file whose rows are the old bytes, so it must name it too.
    const std::string path = CopySample("us_counties", {".dbf", ".ndx", ".tat"}, "counties", ".dbf");
    // Checks the sample first: without this, a sample with another byte here would make the final
    // comparison fail for a reason unrelated to the rewrite.
    ASSERT_EQ(static_cast<unsigned char>(TestReadFile(path).at(29)), 0x57);
    const FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid());
    DeleteRows(file, {2});
    ASSERT_EQ(SdbRewriteWithCallback(*db_, file, 0, {}), DbResult::Ok);
    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);
    EXPECT_EQ(static_cast<unsigned char>(TestReadFile(path).at(29)), 0x57);
}

/// Define Columns' restructure and Compress of a table with a memo column, an order on an
/// expression and a column's settings: the memos, the order and the settings are all there after
/// each, and the memos and the order after a reopen.
TEST_F(MergeCompressTest, ATableWithMemosAndAnExpressionOrderIsRestructuredAndCompressedWhole)
{
    const std::string path = Path("notes.dbf");
    {
        TestTableStructure columns(
            {{"ID", kTbsCharacter, 8}, {"NOTE", kTbsCharacter, 12}, {"MEMO", kTbsMemo, 10}});
        columns.Key("ID");
        const FileHandle made = DbCreateFile(*db_, path, nullptr, nullptr, columns);
        ASSERT_TRUE(made.Valid()) << PendingText();
        ASSERT_EQ(DbCommitFile(*db_, made), DbResult::Ok);
        // The rows are written through the table engine below the map database, so its handle is
        // taken from the open file's slot.
        const TableHandle table{static_cast<std::uint16_t>(DbFileSlotGet(*db_, made)->engine)};
        for (const char* id : {"A", "B", "C"}) {
            ASSERT_GE(DbfAppendBlank(table), 0);
            ASSERT_EQ(DbfPutFieldText(DbfColumnHandle(table, 0), id), 1);
            ASSERT_EQ(DbfPutFieldText(DbfColumnHandle(table, 1), std::string("note ") + id), 1);
            // A memo column stores a block number as text, not the memo itself. All three rows
            // name block 1, which starts at byte 1 * 512 of the memo file.
            ASSERT_EQ(DbfPutFieldText(DbfColumnHandle(table, 2), "1"), 1);
        }
        ASSERT_EQ(DbCloseFile(*db_, made), DbResult::Ok);
    }
    // A dBase III memo file whose block 1 holds the text that every row names.
    std::string memo(512, '\0');
    // The header begins with the number of the next free block: block 0 is the header and block 1
    // the text, so 2.
    memo[0] = 2;
    std::string block = "the memo\x1A\x1A";
    // Two 0x1A bytes end the text and zeros fill the block, which makes the file 1024 bytes long.
    block.resize(512, '\0');
    memo += block;
    // Written while the table is closed and under the same base name, so that the open below finds
    // it as the table's memo file.
    TestWriteFile(Path("notes.dbt"), memo);
    FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);
    const std::string expression = "UPPER(NOTE)+ID";
    ASSERT_GE(DbAddIndex(*db_, file, expression).value, 0) << PendingText();
    const std::string firstText = "The note";
    // The extra 1 takes in the terminating zero: "The note" is 8 characters, so 9 bytes are
    // stored, and the check below can read them back as a C string.
    const std::vector<std::uint8_t> text(firstText.c_str(), firstText.c_str() + firstText.size() + 1);
    ASSERT_EQ(DbSetFieldProp(*db_, layer, DbFindField(*db_, layer, "NOTE"), 20, text), 0);
    DeleteRows(file, {0});

    // Captures by reference, so it follows file when the reopen gives it a new handle. An ASSERT
    // in here leaves only the lambda, not the test.
    const auto expectWhole = [&](std::int32_t rows, int noteWidth, bool settings) {
        EXPECT_EQ(DbFileRecordCount(*db_, file), rows);
        // Looked up on each call, so the checks go to whichever table the file slot holds after a
        // rebuild or a reopen.
        const TableHandle table{static_cast<std::uint16_t>(DbFileSlotGet(*db_, file)->engine)};
        EXPECT_EQ(DbfTableSlot(table)->fields[1].width, noteWidth);
        bool out = false;
        ASSERT_EQ(DbfGoto(table, 0, out), 0);
        std::string named;
        EXPECT_EQ(DbfGetFieldText(DbfColumnHandle(table, 2), named), 1);
        // A search instead of an equality, because the column is 10 wide and its text may come
        // with padding around the number.
        EXPECT_NE(named.find('1'), std::string::npos) << "the row still names its memo";
        // The memo file must stay byte for byte the same: the remaining rows keep their block
        // number, so moving the block would break them.
        EXPECT_EQ(TestReadFile(Path("notes.dbt")), memo);
        const IndexId order = DbFindIndexByName(*db_, file, expression);
        EXPECT_GE(order.value, 0) << "the order on the expression";
        // This check goes through layer, which was obtained from the first open; the call after
        // the reopen passes false and skips it.
        if (settings) {
            std::array<std::uint8_t, 80> got{};
            ASSERT_GE(DbGetFieldProp(*db_, layer, DbFindField(*db_, layer, "NOTE"), 20, got), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data())), firstText);
        }
    };

    // Define Columns widens NOTE: the table is rebuilt through the map database.
    {
        const TbsGuard wider(SdbTableStructure(*db_, file));
        ASSERT_TRUE(wider.get());
        // NOTE grows from 12 to 30 characters, so a key of UPPER(NOTE)+ID grows from 20 to 38. The
        // order cannot simply be carried over with its old keys.
        TbsSetProperty(wider.get(), TbsFindField(wider.get(), "NOTE"), TbsCode::Width, TbsValue::Number(30));
        DbTbsAccess access(*db_, SdbRestructureRun());
        ASSERT_EQ(TbsApplyToLayer(access, wider.get(), file.value), 1) << PendingText();
    }
    // The rebuild drops deleted rows too: A was marked, so B and C are left.
    expectWhole(2, 30, true);

    // Rows have been renumbered by the rebuild, so row 0 is now B, and compressing leaves only C.
    DeleteRows(file, {0});
    TestWhenShown press("Compress", [](QWidget& dialog) { ChooseAndPress(dialog, "notes.dbf", "OK"); });
    EXPECT_EQ(FdlgCmdCompress(), 1);
    EXPECT_TRUE(press.Fired());
    expectWhole(1, 30, true);

    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);
    file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    expectWhole(1, 30, false);
}

TEST_F(MergeCompressTest, CancellingTheSpaceQuestionLeavesTheFileAsItWas)
{
    const std::string path = Table("values", "Code,Value\nk1,1.5\nk2,2.5\n");
    const FileHandle deleting = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(deleting.Valid());
    DeleteRows(deleting, {0});
    DbCloseFile(*db_, deleting);
    // Read after the deletion is made and the table closed, so the deletion mark is already in
    // these bytes and only Compress could change them afterwards.
    const std::string before = TestReadFile(path);
    const FileHandle file = DbOpenFile(*db_, path, 1);
    // 2048 bytes divided by 1024 gives the "2 KB free" that the box is expected to say.
    FdlgSetDiskFree([](const std::string&) -> std::uint64_t { return 2048; });
    TestMsgBoxScript boxes({{"2 KB free", MsgBoxAnswer::Cancel}});
    TestWhenShown press("Compress", [](QWidget& dialog) { ChooseAndPress(dialog, "values.dbf", "OK"); });
    // The command gives 1 after a cancelled question as well, so its result does not tell whether
    // a table was rewritten; the count and the bytes below do.
    EXPECT_EQ(FdlgCmdCompress(), 1);
    // The row marked deleted still counts; a rewrite would have left 1.
    EXPECT_EQ(DbFileRecordCount(*db_, file), 2);
    DbCloseFile(*db_, file);
    EXPECT_EQ(TestReadFile(path), before);
}

TEST_F(MergeCompressTest, TheSpaceQuestionNamesTheLargerOfTwoFilesThatDoNotFit)
{
    std::string rows = "Code,Value\n";
    for (int i = 0; i < 200; ++i)
        rows += "k" + std::to_string(i) + "," + std::to_string(i) + ".5\n";
    const FileHandle large = DbOpenFile(*db_, Table("large", rows), 1);
    const FileHandle small = DbOpenFile(*db_, Table("small", "Code,Value\nk1,1.5\n"), 1);
    ASSERT_TRUE(large.Valid() && small.Valid());
    std::int64_t size = 0;
    ASSERT_EQ(DbFileSize(*db_, large, {}, size), DbResult::Ok);
    // With nothing free neither table fits, so the question has to choose which of the two to
    // name.
    FdlgSetDiskFree([](const std::string&) -> std::uint64_t { return 0; });
    // The order of rounding matters, since the KB figure is compared as text: the product is cut
    // to whole bytes first, then divided as integers. A product of 5000.7 would become 5000 and
    // then 4 KB.
    const auto needed =
        static_cast<long>(static_cast<std::uint64_t>(kRewriteSpaceFactor * static_cast<double>(size)) / 1024);
    // One answer is scripted although two files are short of space: the larger one's need is the
    // figure in the question.
    TestMsgBoxScript boxes({{MsgFormat(kMsgSpaceShort, 0L, needed), MsgBoxAnswer::Cancel}});
    TestWhenShown press("Compress", [](QWidget& dialog) {
        auto* list = TestFindChild<QListWidget>(dialog, "Files");
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(true);
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(FdlgCmdCompress(), 1);
    EXPECT_TRUE(press.Fired());
}

TEST_F(MergeCompressTest, MergeThroughTheDialogIsTheDatabasesMerge)
{
    // The a2 of this table has a blank Value, which the source's a2 fills with 7.25; a1 has no
    // match and stays, and b1 is added, which makes 3 records.
    const std::string target = Table("target", "Code,Value\na1,1.5\na2,\n");
    const std::string source = Table("source", "Code,Value\na2,7.25\nb1,3.5\n");
    const std::string twin = Twin(target, "twin.dbf");
    const FileHandle file = DbOpenFile(*db_, target, 1);
    const FileHandle other = DbOpenFile(*db_, twin, 1);
    ASSERT_TRUE(file.Valid() && other.Valid());
    // The database's merge takes its sources as a list with a path in column 0. The list belongs
    // to the caller and is freed once the merge is done.
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    DlgListSetCell(list, DlgListAppendRow(list), 0, source, 0);
    ASSERT_EQ(SdbMergeFiles(*db_, list, other, {}, kMergeFill, {}), DbResult::Ok) << PendingText();
    DlgListFree(list);

    // Merge Tables opens from within the press of the Merge button, while the file dialog is still
    // being driven, so its answer must be registered beforehand.
    TestWhenShown options("MergeTables", FillBlanks);
    bool ended = false;
    DriveDialogs({[&](FileDialog& dialog) {
        ASSERT_TRUE(FileDlgChooseRow(dialog, kMergeItemTargets, 0)); // target.dbf, the first open file
        FileDlgSetDirectory(dialog, dir_.string());
        FileDlgSetFileName(dialog, "source.dbf");
        FileDlgPressOk(dialog);
        EXPECT_EQ(FileDlgItemText(dialog, kMergeItemSources), "");
        ASSERT_TRUE(FileDlgPressButton(dialog, kMergeItemRun));
        // Set last, because a failed ASSERT leaves only the lambda; the check after the command
        // shows that the steps ran to their end.
        ended = true;
    }});
    EXPECT_EQ(FdlgCmdMerge(), 1);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(options.Fired());
    EXPECT_EQ(DbFileRecordCount(*db_, file), 3);
    DbCloseFile(*db_, file);
    DbCloseFile(*db_, other);
    EXPECT_EQ(TestReadFile(target), TestReadFile(twin));
}

/// Every change of a merge through the dialog failed in turn: each failure is shown, and the target
/// and the source (opened read-only) can be merged again.
TEST_F(MergeCompressTest, AMergeThatTheDiskStopsSaysWhyAndLeavesBothFilesToMergeAgain)
{
    const std::string target = Table("target", "Code,Value\na1,1.5\na2,\n");
    const std::string source = Table("source", "Code,Value\na2,7.25\nb1,3.5\n");
    const std::string pristine = Twin(target, "pristine.dbf");
    int changes = 0;
    // Round 0 fails nothing and counts the changes, rounds 1 to changes fail one each, and the
    // last is a plain merge again. With 5 changes, n runs from 0 to 6 and rounds 1 to 5 fail.
    for (int n = 0; n == 0 || n <= changes + 1; ++n) {
        SCOPED_TRACE(n);
        DbCloseFiles(*db_);
        // The target starts each round from the pristine copy. The source is not restored, so the
        // last round also shows that the failures before it left the source usable.
        DbDeleteFiles(*db_, target);
        ASSERT_EQ(DbCopyFiles(*db_, target, pristine, nullptr, nullptr, false), DbResult::Ok);
        const FileHandle file = DbOpenFile(*db_, target, 1);
        ASSERT_TRUE(file.Valid());
        // Clears an error left by the previous round.
        ErrReset();
        std::vector<std::string> boxes;
        // Collects the text of the boxes instead of scripting them, as which message appears
        // depends on the change that failed. The lambda refers to this round's vector, so the
        // earlier responder must be put back before the round ends.
        const MsgBoxResponder before = MsgBoxSetResponder([&](const MsgBoxRequest& box) {
            boxes.push_back(box.text);
            return MsgBoxAnswer::Ok;
        });
        TestWhenShown options("MergeTables", FillBlanks);
        {
            // The last round fails nothing: the files merge as they did at first.
            const TestFileFaults fault(n <= changes ? n : 0, ENOSPC);
            DriveDialogs({[&](FileDialog& dialog) {
                EXPECT_TRUE(MergeFirstFileWith(dialog, "source.dbf"));
                FileDlgCancel(dialog); // a merge that failed leaves the dialog open
            }});
            EXPECT_EQ(FdlgCmdMerge(), 1);
            // Counted only in round 0: a merge that fails stops early, and its lower count would
            // cut the loop short. It must be read before fault goes out of scope.
            if (n == 0)
                changes = fault.Calls();
        }
        MsgBoxSetResponder(before);
        // Two target rows and the added b1 make 3; a merge stopped before b1 was added shows
        // fewer.
        const bool merged = DbFileRecordCount(*db_, file) == 3;
        // A merge that worked may still report a disk that refused its clean-up.
        if (!merged) {
            EXPECT_FALSE(boxes.empty()) << "a failed merge says why";
        }
        if (n == 0 || n > changes) {
            EXPECT_TRUE(merged);
        }
    }
}

TEST_F(MergeCompressTest, TheRemoveAndMergeButtonsShareARowAtTheRightAtTheirOwnWidth)
{
    bool looked = false;
    DriveDialogs({[&](FileDialog& dialog) {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        // The dialog's widgets are named "Item" followed by the item's number.
        auto* remove = TestFindChild<QPushButton>(*window, QStringLiteral("Item%1").arg(kMergeItemRemove));
        auto* run = TestFindChild<QPushButton>(*window, QStringLiteral("Item%1").arg(kMergeItemRun));
        ASSERT_TRUE(remove != nullptr && run != nullptr);
        const QRect a = remove->geometry(), b = run->geometry();
        EXPECT_EQ(a.top(), b.top());
        // QRect::right() is left + width - 1, so buttons that merely touch pass: one at 10 with
        // width 80 ends at 89, and its neighbour may start at 90.
        EXPECT_LT(a.right(), b.left());
        // In a parent 400 wide, the two buttons together must stay under 200, and the right one
        // must end beyond 300.
        EXPECT_LT(a.width() + b.width(), remove->parentWidget()->width() / 2); // not stretched
        EXPECT_GT(b.right(), remove->parentWidget()->width() * 3 / 4);         // at the right end
        looked = true;
        FileDlgCancel(dialog);
    }});
    EXPECT_EQ(FdlgCmdMerge(), 1);
    EXPECT_TRUE(looked);
}

TEST_F(MergeCompressTest, SourcesAreCheckedBeforeTheyAreAdded)
{
    const std::string target = Table("target", "Code,Value\na1,1.5\n");
    const std::string source = Table("source", "Code,Value\nb1,3.5\n");
    const std::string open = Table("open", "Code,Value\nc1,3.5\n");
    const std::string rivers = MakeGeographicFile("rivers.zgx");
    ASSERT_TRUE(DbOpenFile(*db_, target, 1).Valid());
    ASSERT_TRUE(DbOpenFile(*db_, open, 1).Valid());
    // Four files are tried below but only three boxes come, in this order: rivers is the wrong
    // kind, source is accepted silently, source again is already listed, and open is a table in
    // use.
    TestMsgBoxScript boxes({{MsgText(kMsgMergeWrongKind), MsgBoxAnswer::Ok},
                            {MsgText(kMsgMergeAlreadySource), MsgBoxAnswer::Ok},
                            {MsgText(kMsgMergeSourceOpen), MsgBoxAnswer::Ok}});
    DriveDialogs({[&](FileDialog& dialog) {
        FileDlgChooseRow(dialog, kMergeItemTargets, 0);
        EXPECT_FALSE(FileDlgPressButton(dialog, kMergeItemRemove)); // nothing to remove yet
        for (const std::string& path : {rivers, source, source, open}) {
            FileDlgSetDirectory(dialog, dir_.string());
            FileDlgSetFileName(dialog, PathSplit(path).name + PathSplit(path).ext);
            FileDlgPressOk(dialog);
        }
        // Only source got into the list, so it is row 0, and removing it empties the list.
        FileDlgChooseRow(dialog, kMergeItemSources, 0);
        EXPECT_TRUE(FileDlgPressButton(dialog, kMergeItemRemove));
        EXPECT_FALSE(FileDlgPressButton(dialog, kMergeItemRemove)); // the last one went
        FileDlgCancel(dialog);
    }});
    EXPECT_EQ(FdlgCmdMerge(), 1);
}

TEST_F(MergeCompressTest, ColumnsThatCannotBeCombinedAreRefusedWithTheProblemsText)
{
    // Each table is narrow enough alone; their columns together are wider than a table may be.
    const auto wide = [this](const std::string& name, char prefix) {
        // Code is in both tables, while the A and B prefixes keep the other names apart, so
        // combining adds columns. Nine texts of 250 characters make 2250 per table and 4500
        // together.
        std::string header = "Code";
        std::string row = "k1";
        for (int i = 1; i <= 9; ++i) {
            header += std::string(",") + prefix + std::to_string(i);
            row += "," + std::string(250, 'x');
        }
        return Table(name, header + "\n" + row + "\n");
    };
    const std::string target = wide("target", 'A');
    const std::string source = wide("source", 'B');
    const std::string before = TestReadFile(target);
    const FileHandle file = DbOpenFile(*db_, target, 1);
    ASSERT_TRUE(file.Valid());
    TestWhenShown options("MergeTables", [](QWidget& dialog) {
        TestClick(*TestFindChild<QCheckBox>(dialog, "Combine"));
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    // The inner message names the column and the outer one wraps it; B9 is the last of the
    // source's columns.
    TestMsgBoxScript boxes(
        {{MsgFormat(kMsgMergeBadColumns, MsgFormat(kMsgTbsTooWide, "B9")), MsgBoxAnswer::Ok}});
    DriveDialogs({[&](FileDialog& dialog) {
        EXPECT_TRUE(MergeFirstFileWith(dialog, "source.dbf"));
        // The refusal leaves the file dialog open, so it has to be cancelled for the command to
        // return.
        FileDlgCancel(dialog);
    }});
    EXPECT_EQ(FdlgCmdMerge(), 1);
    EXPECT_TRUE(options.Fired());
    // The refusal is told by its box alone and must not leave an error pending as well.
    EXPECT_FALSE(ErrCodeFull().IsError()) << PendingText();
    DbCloseFile(*db_, file);
    EXPECT_EQ(TestReadFile(target), before);
}

TEST(MergeModes, OptionsGiveTheDatabasesModes)
{
    EXPECT_EQ(MergeGeoMode(0), kMergeReplace);
    EXPECT_EQ(MergeGeoMode(2), kMergeAppend);
    // A number past the last option gives 0, no mode at all, instead of falling back to a
    // neighbour: the layer options end at 2 and the table options at 4.
    EXPECT_EQ(MergeGeoMode(3), 0);
    EXPECT_EQ(MergeTableMode(0), kMergeFill);
    EXPECT_EQ(MergeTableMode(1), kMergeSum);
    EXPECT_EQ(MergeTableMode(4), kMergeAppend);
    EXPECT_EQ(MergeTableMode(5), 0);
}

} // namespace
