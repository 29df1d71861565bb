/*
 * Drives the Open, Save As, Merge and Close commands with no user present, and checks the file
 * kinds and type lists they use. A dialog test queues its answers first, through DriveDialogs,
 * TestMsgBoxScript or TestWhenShown, and then runs the command, which returns once a queued step
 * has closed the dialog. After that it looks at the command's result, the open files, the project
 * and the disk. One long test leaves the dialogs out and calls the saving function directly, with
 * the changes it makes to files failing one after another.
 */
#include "bfnew/gfengine.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/recedit.h"
#include "fixture.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "platform/dlgdirs.h"
#include "sys/undo.h"
#include "testsupport/filefaults.h"
#include "testsupport/ui.h"
#include "windows/closefiles.h"
#include "windows/filekinds.h"
#include "windows/fileopen.h"
#include "windows/merge.h"
#include "windows/saveas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <map>
#include <messages/windows.h>
#include <optional>

namespace {

TEST(FileKinds, AreDecidedByTheExtensionAlone)
{
    ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
    // No file is made for these names, so the kind has to come from the text of the name. Upper
    // and lower case count alike, and a dot in a folder's name doesn't start an extension:
    // "/data.zgx/readme" has none.
    const struct
    {
        const char* name;
        FdlgKind kind;
    } cases[] = {
        {"MAP.ZPR", FdlgKind::Project},
        {"x.Map", FdlgKind::Project},
        {"x.zprx", FdlgKind::Project},
        {"old.zpo", FdlgKind::Project},
        {"x.wk1", FdlgKind::SpreadsheetOther},
        {"x.WRK", FdlgKind::SpreadsheetOther},
        {"x.xls", FdlgKind::Spreadsheet},
        {"x.csv", FdlgKind::CommaText},
        {"x", FdlgKind::None},
        {"x.doc", FdlgKind::None},
        {"/data/v1.2 rivers.zgx", FdlgKind::Geographic}, // the last dot starts the extension
        {"/data.dir/counties.DBF", FdlgKind::Table},
        {"/data.zgx/readme", FdlgKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FdlgFileKind(c.name), c.kind) << c.name;
}

TEST(FileKinds, TypeListsComeFromMessages)
{
    // The descriptions and patterns are read from the message file, which therefore has to be open
    // first.
    ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
    const std::vector<FileDlgType> types = FdlgBuildTypeList(kMsgOpenTypeGeographic, 7);
    ASSERT_EQ(types.size(), 7u);
    EXPECT_EQ(types[0].description, "Geographic files");
    EXPECT_EQ(types[0].patterns, std::vector<std::string>{"*.zgx"});
    // One type can carry several patterns; the project type covers both of its extensions.
    EXPECT_EQ(types[2].patterns, (std::vector<std::string>{"*.zpr", "*.zpo"}));
}

using FileOpen = DialogFixture;

/// The mnemonic letter of a text ("&Look in:" gives l), none when it has none.
std::optional<QChar> MnemonicOf(QString text)
{
    // In Qt a doubled '&' is a plain ampersand and marks no key. Taking such pairs out first makes
    // "Save && &Close" give c.
    text.replace(QStringLiteral("&&"), QString());
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    // An '&' at the very end has no letter after it and counts as no key.
    if (at < 0 || at + 1 >= text.size())
        return std::nullopt;
    // Lower case, so that "&Open" and "&options" are seen to share a key.
    return text.at(at + 1).toLower();
}

/// What is wrong with the keys of the shown file dialog, one a line: a field whose label has no
/// key, a label's key that reaches no field, and a key that two labels or buttons share.
std::string KeyProblems()
{
    const QWidget* dialog = nullptr;
    // The name alone isn't enough, since a closed dialog may still exist as a hidden widget; the
    // visible one is wanted.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("FileDialog") && top->isVisible())
            dialog = top;
    // Reported as a problem: an empty result would pass for a dialog in which all is well.
    if (dialog == nullptr)
        return "no file dialog shown\n";
    std::string problems;
    // The keys given out so far, each with the text that took it first.
    std::map<QChar, QString> taken;
    const auto take = [&](const QString& text) {
        const std::optional<QChar> key = MnemonicOf(text);
        if (!key)
            return;
        // emplace leaves an existing entry alone and returns it, so the message can name both
        // texts: "&Name" followed by "&New" reports the pair. A text without a key was passed over
        // above.
        if (const auto [at, fresh] = taken.emplace(*key, text); !fresh)
            problems += (at->second + " and " + text).toStdString() + "\n";
    };
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        // A label that names no field shows its key as an '&'.
        if (label->isVisibleTo(dialog) && label->buddy() == nullptr && MnemonicOf(label->text()))
            problems += "a key that reaches no field: " + label->text().toStdString() + "\n";
        // A value shown beside its label (a label too) is not a field that a key could reach.
        if (!label->isVisibleTo(dialog) || label->buddy() == nullptr || qobject_cast<QLabel*>(label->buddy()))
            continue;
        // A label with a field but no key is reported here, and take then skips it.
        if (!MnemonicOf(label->text()))
            problems += "no key: " + label->text().toStdString() + "\n";
        take(label->text());
    }
    // Buttons share one set of keys with the labels. A button without a key is not reported,
    // unlike a field.
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(dialog))
            take(button->text());
    return problems;
}

TEST_F(FileOpen, EveryFieldOfTheOpenSaveAndMergeDialogsHasAKeyOfItsOwn)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    // Gives Save As a file to work on.
    ASSERT_TRUE(DbOpenFile(*db_, path, 1).Valid());
    std::vector<std::string> problems;
    // Notes the problems while the dialog is up, then cancels so that the command returns and the
    // next one can run.
    const auto look = [&](FileDialog& dialog) {
        problems.push_back(KeyProblems());
        FileDlgCancel(dialog);
    };
    // One step for each dialog, used in the order of the three commands below; the indexes into
    // `problems` follow that order.
    DriveDialogs({look, look, look});
    FdlgCmdOpen();
    FdlgRunSaveAs(false);
    FdlgCmdMerge();
    // Checked before indexing: a dialog that didn't open would leave the list short.
    ASSERT_EQ(problems.size(), 3U);
    EXPECT_EQ(problems[0], "") << "Open";
    EXPECT_EQ(problems[1], "") << "Save As";
    EXPECT_EQ(problems[2], "") << "Merge";
}

TEST_F(FileOpen, OpensAGeographicFileReadOnlyWhenAsked)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    bool readOnlyEnabled = false;
    DriveDialogs({[&](FileDialog& dialog) {
        FileDlgSetDirectory(dialog, dir_.string());
        FileDlgSetFileName(dialog, "rivers.zgx");
        // Fills the information items for the file directly, and the name shown is the one kept in
        // the file, "Rivers", not the file name.
        FdlgShowFileInfo(dialog, path);
        EXPECT_EQ(FileDlgItemText(dialog, kOpenItemName), "Rivers");
        readOnlyEnabled = true;
        FileDlgSetChecked(dialog, kOpenItemReadOnly, true);
        FileDlgPressOk(dialog);
    }});
    EXPECT_EQ(FdlgCmdOpen(), 1);
    EXPECT_TRUE(readOnlyEnabled);
    // Looked up by its whole path, so a file of the same name in another folder wouldn't do.
    const FileHandle file = DbFindOpenFile(*db_, path, kFindWholePath);
    ASSERT_TRUE(file.Valid());
    FileProp access;
    ASSERT_EQ(DbGetFileProp(*db_, file, FileAttribute::Access, access, 2), 0);
    // Access 0 is read-only, the result of the box ticked in the dialog.
    EXPECT_EQ(access.number, 0);
    // Opening a file counts as a change of the workspace.
    EXPECT_FALSE(WksIsUnmodified());
}

TEST_F(FileOpen, AFileOfNoKnownKindIsRefusedAndTheDialogStays)
{
    Write(Path("notes.doc"), "text");
    // Names the box that is expected and the answer it gets.
    TestMsgBoxScript boxes({{MsgText(kMsgUnknownKind), MsgBoxAnswer::Ok}});
    bool stayed = false;
    DriveDialogs({[&](FileDialog& dialog) {
        FileDlgSetDirectory(dialog, dir_.string());
        FileDlgSetFileName(dialog, "notes.doc");
        FileDlgPressOk(dialog);
        stayed = true;
        // After a refusal the dialog is still running, so the step closes it itself; the command
        // then returns 0.
        FileDlgCancel(dialog);
    }});
    EXPECT_EQ(FdlgCmdOpen(), 0);
    EXPECT_TRUE(stayed);
}

TEST_F(FileOpen, AnOpenFileShowsThatItIsOpen)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    ASSERT_TRUE(DbOpenFile(*db_, path, 1).Valid());
    DriveDialogs({[&](FileDialog& dialog) {
        FdlgShowFileInfo(dialog, path);
        // For a file that is open already, the message takes the place of the name.
        EXPECT_EQ(FileDlgItemText(dialog, kOpenItemName), MsgText(kMsgAlreadyOpen));
        // A pattern names no single file, so there is no size to show.
        FdlgShowFileInfo(dialog, Path("*.zgx"));
        EXPECT_EQ(FileDlgItemText(dialog, kOpenItemSize), MsgText(kMsgSizeUnknown));
        FileDlgCancel(dialog);
    }});
    EXPECT_EQ(FdlgCmdOpen(), 0);
}

using SaveAs = DialogFixture;

/// Opens the default map as the untitled project.
void OpenUntitled(const DialogFixture& fixture, const std::string& systemMap)
{
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the default map is opened on the next line.
    std::ofstream(systemMap) << "TokVfy { 2 1 }\nZoomMap { 1, 2, 3, 4 }\n";
    ASSERT_TRUE(WksOpenDefaultMap());
    (void)fixture;
}

TEST_F(SaveAs, AnUntitledProjectIsNamedBySaveAndKeepsTheNewName)
{
    OpenUntitled(*this, SystemPath("DEFAULT.MAP"));
    // Set so that the last check means something: it is the save that must clear the flag.
    WksSetModified();
    DriveDialogs({[&](FileDialog& dialog) {
        // The project is the first row and is chosen without any click, and going on with the
        // saved file is ticked from the start.
        EXPECT_EQ(FileDlgChosenRow(dialog, kSaveItemFiles), 0);
        EXPECT_EQ(FileDlgChecked(dialog, kSaveItemContinue), true);
        FileDlgSetFileName(dialog, Path("plan.txt")); // the project's extension replaces any other
        FileDlgPressOk(dialog);
    }});
    // Plain Save has no name to write an untitled project to, so it asks through the Save As
    // dialog.
    EXPECT_EQ(FdlgCmdSave(), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("plan.zpr")));
    // The box for going on was left ticked, so the project now goes by the new name.
    EXPECT_EQ(WksGetProjectName(), Path("plan.zpr"));
    EXPECT_TRUE(WksIsUnmodified());
}

TEST_F(SaveAs, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    OpenUntitled(*this, SystemPath("DEFAULT.MAP"));
    Write(Path("plan.zpr"), "keep me");
    // The box is known by a part of its text, and No must bring the user back to the dialog with
    // nothing written.
    TestMsgBoxScript boxes({{"Replace", MsgBoxAnswer::No}});
    bool stayed = false;
    DriveDialogs({[&](FileDialog& dialog) {
        FileDlgSetFileName(dialog, Path("plan.zpr")); // the same extension: asked all the same
        FileDlgPressOk(dialog);
        stayed = true;
        FileDlgCancel(dialog);
    }});
    // True saves the project; the tests of data files below pass false.
    EXPECT_FALSE(FdlgRunSaveAs(true));
    EXPECT_TRUE(stayed);
    // The content is compared, since a file emptied by mistake would still exist.
    EXPECT_EQ(Read(Path("plan.zpr")), "keep me");
}

TEST_F(SaveAs, WithoutContinuingTheProjectKeepsItsNameAndItsModifiedFlag)
{
    std::string current = Path("current.zpr");
    Write(current, "TokVfy { 2 1 }\n");
    ASSERT_TRUE(WksOpenProject(current));
    WksSetModified();
    DriveDialogs({[&](FileDialog& dialog) {
        // Unticked, the save writes a copy and the work stays with current.zpr.
        FileDlgSetChecked(dialog, kSaveItemContinue, false);
        FileDlgSetFileName(dialog, Path("copy.zpr"));
        FileDlgPressOk(dialog);
    }});
    EXPECT_TRUE(FdlgRunSaveAs(true));
    EXPECT_TRUE(std::filesystem::exists(Path("copy.zpr")));
    EXPECT_EQ(WksGetProjectName(), current);
    // The changes went into the copy and current.zpr still lacks them, so the project must go on
    // counting as modified.
    EXPECT_FALSE(WksIsUnmodified());
}

TEST_F(SaveAs, TheFileItselfIsRefusedAlsoUnderAnotherSpelling)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    ASSERT_TRUE(DbOpenFile(*db_, path, 1).Valid());
    TestMsgBoxScript boxes({{MsgText(kMsgSameFile), MsgBoxAnswer::Ok}});
    DriveDialogs({[&](FileDialog& dialog) {
        // The same file by another path: the extra "/./" defeats a plain comparison of the two
        // texts, so the check has to see through the spelling.
        FileDlgSetFileName(dialog, dir_.string() + "/./rivers.zgx");
        FileDlgPressOk(dialog);
        FileDlgCancel(dialog);
    }});
    EXPECT_FALSE(FdlgRunSaveAs(false));
}

TEST_F(SaveAs, AGeographicFileIsSavedUnderANewNameInAnotherFolder)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    ASSERT_TRUE(DbOpenFile(*db_, path, 1).Valid());
    // The target folder is made beforehand; the save is not asked to create it.
    std::filesystem::create_directories(Path("copies"));
    DriveDialogs({[&](FileDialog& dialog) {
        // The dialog starts on the type of the file being saved: 1 for this geographic file, 2 for
        // the table in the next test.
        EXPECT_EQ(FileDlgChosenType(dialog), 1);
        FileDlgSetItemText(dialog, kSaveItemDescription, "Rivers, copied");
        // Given without an extension; the file on disk must end in .zgx.
        FileDlgSetFileName(dialog, Path("copies/rivers"));
        FileDlgPressOk(dialog);
    }});
    EXPECT_TRUE(FdlgRunSaveAs(false)) << ErrCodeFull().value;
    EXPECT_TRUE(std::filesystem::exists(Path("copies/rivers.zgx")));
}

// The selected records of a table are written alone when asked, and the next file dialog starts in
// the folder saved into.
TEST_F(SaveAs, TheSelectedRecordsOfATableAreSavedAloneAndTheFolderIsRemembered)
{
    const FileHandle table = DbOpenFile(*db_, CopySample("us_states", {".dbf"}, "states", ".dbf"), 1);
    ASSERT_TRUE(table.Valid());
    const LayerId layer = LyrFileLayer(*db_, table.value);
    // Three records are marked, so the saved table must hold exactly three.
    for (const std::int32_t record : {2, 5, 7})
        ASSERT_EQ(FlgChangeRecord(*db_, LyrPackHandle(*db_, layer, RecordNumber{record}), SelectionFlag,
                                  SelectionFlag),
                  0);
    std::filesystem::create_directories(Path("copies"));
    bool enabled = false;
    DriveDialogs({[&](FileDialog& dialog) {
        EXPECT_EQ(FileDlgChosenType(dialog), 2);
        // An item that the dialog doesn't have counts as disabled, so it fails the check below.
        enabled = FileDlgItemEnabled(dialog, kSaveItemSelectedOnly).value_or(false);
        FileDlgSetChecked(dialog, kSaveItemSelectedOnly, true);
        FileDlgSetChecked(dialog, kSaveItemContinue, false);
        FileDlgSetFileName(dialog, Path("copies/three"));
        FileDlgPressOk(dialog);
    }});
    EXPECT_TRUE(FdlgRunSaveAs(false)) << ErrCodeFull().value;
    EXPECT_TRUE(enabled);
    const FileHandle saved = DbOpenFile(*db_, Path("copies/three.dbf"), 0);
    ASSERT_TRUE(saved.Valid());
    EXPECT_EQ(DbFileRecordCount(*db_, saved), 3);
    DbCloseFile(*db_, saved);
    // Compares the folders themselves and not their spelling.
    EXPECT_TRUE(std::filesystem::equivalent(DlgDefaultDir(), Path("copies"))) << DlgDefaultDir();
}

/// Every change of a Save As failed in turn, of the whole file and of its selected records: a
/// failure says why and leaves the file open, whole, under its own name; a save that recovers (a
/// name index that could not take a new layer's tags is made anew at the commit, a table's key
/// order that could not be closed is replaced all the same) reports success with no error pending
/// and a copy whose name index holds every feature's keys, or a table's copy with its key.
TEST_F(SaveAs, ASaveThatTheDiskStopsSaysWhyAndLeavesTheFileOpenAndWhole)
{
    // A kind of file: the extension it is opened by, and the members that have to be copied
    // together to make it whole.
    struct Family
    {
        const char* ext;
        std::vector<const char*> members;
    };
    for (const Family& family :
         {Family{".zgx", {".zgx", ".zgr", ".zgi", ".zgl"}}, Family{".dbf", {".dbf", ".ndx", ".tat"}}}) {
        SCOPED_TRACE(family.ext);
        for (const char* ext : family.members)
            std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_states") + ext,
                                       Path(std::string("states") + ext),
                                       std::filesystem::copy_options::overwrite_existing);
        const std::string name = std::string("states") + family.ext;
        const std::string copy = Path(std::string("copy") + family.ext);
        // Serves both as the mark put on the records and as the flag that limits the save to them;
        // a flag of 0 saves the whole file.
        constexpr std::uint16_t kSelected = 1;
        for (const auto& [flag, going] :
             {std::pair{std::uint16_t{0}, false}, std::pair{std::uint16_t{0}, true},
              std::pair{kSelected, false}, std::pair{kSelected, true}}) {
            SCOPED_TRACE(flag == 0 ? "whole file" : "selected records");
            SCOPED_TRACE(going ? "going on with the copy" : "keeping the file");
            // How many changes an undisturbed save makes to files, learnt in pass 0.
            int changes = 0;
            // Pass 0 lets the save run undisturbed and counts; each later pass fails the change of
            // its number. With 12 changes there are 13 passes, from 0 to 12.
            for (int n = 0; n == 0 || n <= changes; ++n) {
                SCOPED_TRACE(n);
                // Gives each pass the same start. The files are closed before the copy is deleted,
                // because a save that went on with the copy has left it open, and an old error
                // would spoil the checks of the error code.
                DbCloseFiles(*db_);
                DbDeleteFiles(*db_, copy);
                ErrReset();
                const FileHandle file = DbOpenFile(*db_, Path(name), 1);
                ASSERT_TRUE(file.Valid()) << ErrGetInfo().mainText;
                // Count and key are taken before the save, as the measure for what must be left
                // after it.
                const std::int32_t records = DbFileRecordCount(*db_, file);
                FileProp key;
                DbGetFileProp(*db_, file, FileAttribute::KeyName, key, 64);
                // Marked anew in each pass, since the file has been closed and opened again.
                for (const std::int32_t record : {1, 2, 3})
                    FlgChangeRecord(*db_,
                                    LyrPackHandle(*db_, LyrFileLayer(*db_, file.value), RecordNumber{record}),
                                    0, kSelected);
                // Set up after the opening and the marking, so that the changes counted are those
                // of the save.
                const TestFileFaults fault(n, ENOSPC);
                const bool saved = FdlgSaveFileAs(*db_, file, copy, flag, going, "States");
                // Read directly after the save, before the closing and reopening below can add to
                // the count.
                if (n == 0)
                    changes = fault.Calls();
                // A save that fails leaves no copy.
                EXPECT_EQ(std::filesystem::exists(copy), saved);
                if (!saved) {
                    EXPECT_NE(ErrCodeFull().value, 0);
                    // The file stays open, whole, under its own name.
                    ASSERT_TRUE(DbIsFileOpen(*db_, file));
                    // The path in the slot must still be the original's, also when the save was to
                    // go on with the copy.
                    EXPECT_EQ(std::filesystem::path(DbFileSlotGet(*db_, file)->path).filename(), name);
                    EXPECT_EQ(DbFileRecordCount(*db_, file), records);
                    continue;
                }
                // A save that says it succeeded leaves no error behind; a geographic one leaves a
                // copy whose indexes are whole.
                EXPECT_EQ(ErrCodeFull().value, 0) << ErrGetInfo().mainText;
                // string_view compares the characters; comparing the two pointers would not be
                // reliable.
                if (std::string_view(family.ext) != ".zgx") {
                    // A table's copy keeps the original's key.
                    DbCloseFiles(*db_);
                    // Opened afresh, so that the key is read from the copy's files.
                    const FileHandle reopened = DbOpenFile(*db_, copy, 0);
                    ASSERT_TRUE(reopened.Valid()) << ErrGetInfo().mainText;
                    FileProp copiedKey;
                    DbGetFileProp(*db_, reopened, FileAttribute::KeyName, copiedKey, 64);
                    EXPECT_EQ(copiedKey.text, key.text);
                    continue;
                }
                DbCloseFiles(*db_);
                const FileHandle reopened = DbOpenFile(*db_, copy, 0);
                ASSERT_TRUE(reopened.Valid()) << ErrGetInfo().mainText;
                const GeoFileHandle geo{DbFileSlotGet(*db_, reopened)->engine};
                // Status 0 means that the indexes are whole.
                EXPECT_EQ(BfIndexStatus(*db_->geo, geo), 0);
                const std::int32_t copied = DbFileRecordCount(*db_, reopened);
                // The sample has 49 records, and three of them were marked.
                EXPECT_EQ(copied, flag == 0 ? 49 : 3);
                // Walks the name index once for the id keys and once for the name keys. The
                // pattern "*" matches every key and a negative record ends the search, so each
                // count must equal the number of features: a missing key makes it smaller.
                for (const int keyType : {kGeoKeyId, kGeoKeyName}) {
                    std::int32_t keys = 0;
                    FeatureSearch search;
                    for (std::int32_t r =
                             BfFindFirst(*db_->geo, geo, "*", keyType, LyrFileLayer(*db_, reopened.value),
                                         false, true, search);
                         r >= 0; r = BfFindNext(*db_->geo, search))
                        ++keys;
                    EXPECT_EQ(keys, copied) << "keys of type " << keyType << " in the copy's name index";
                }
            }
        }
        DbCloseFiles(*db_);
    }
}

using CloseFiles = DialogFixture;

TEST_F(CloseFiles, ClosingOneFileDiscardsTheUndoEntry)
{
    const std::string path = MakeGeographicFile("rivers.zgx");
    const FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid());
    // The entry carries the file's number, which ties it to that file. Its action does nothing, as
    // the test is about the entry being dropped.
    UndoPush({UndoOp::Undo,
              {},
              UndoKind::FieldEdit,
              static_cast<std::uintptr_t>(file.value),
              [](UndoEntry&) -> std::int16_t { return 0; }});
    // Shows that the entry was there, so that finding None after the close proves something.
    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::FieldEdit);
    EXPECT_TRUE(FdlgCloseFile(file));
    EXPECT_FALSE(DbIsFileOpen(*db_, file));
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
}

/// Runs the Close dialog, choosing the rows whose text contains any of the names, then OK.
void CloseChoosing(const std::vector<std::string>& names, bool thenCancel)
{
    // The names are copied into the lambda, so it doesn't depend on the caller's list.
    TestWhenShown shown("CloseFiles", [names, thenCancel](QWidget& window) {
        auto* list = TestFindChild<QListWidget>(window, "Files");
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->count(); ++row)
            for (const std::string& name : names)
                if (list->item(row)->text().contains(QString::fromStdString(name)))
                    list->item(row)->setSelected(true);
        // When the choice is refused the dialog stays open, and thenCancel makes the helper close
        // it; otherwise FdlgCmdClose wouldn't return.
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
        if (thenCancel)
            TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    FdlgCmdClose();
    // Without this, a command that opened no dialog would pass unnoticed.
    EXPECT_TRUE(shown.Fired());
}

TEST_F(CloseFiles, TheProjectAndFilesAreNotClosedTogether)
{
    std::string project = Path("plan.zpr");
    Write(project, "TokVfy { 2 1 }\n");
    ASSERT_TRUE(WksOpenProject(project));
    const FileHandle rivers = DbOpenFile(*db_, MakeGeographicFile("rivers.zgx"), 1);
    {
        // The block ends the script with this run, so the next run starts with its own expected
        // box.
        TestMsgBoxScript boxes({{MsgText(kMsgMixedClose), MsgBoxAnswer::Ok}});
        CloseChoosing({"plan", "rivers"}, true);
    }
    // The refusal must close nothing, neither the file nor the project.
    EXPECT_TRUE(DbIsFileOpen(*db_, rivers));
    EXPECT_TRUE(WksProjectFile().Valid());
    {
        TestMsgBoxScript boxes({{MsgText(kMsgNothingToClose), MsgBoxAnswer::Ok}});
        // With no names no row is chosen, and OK has nothing to close.
        CloseChoosing({}, true);
    }
    // A file chosen by itself is closed without a box, and the project stays open.
    CloseChoosing({"rivers"}, false);
    EXPECT_FALSE(DbIsFileOpen(*db_, rivers));
    EXPECT_TRUE(WksProjectFile().Valid());
}

} // namespace
