// Save As. See saveas.h.
#include "windows/saveas.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/recordset.h"
#include "fileops/rewrite.h"
#include "lyrnew/flags.h"
#include "platform/dlgdirs.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "project/project.h"
#include "qel/error.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/syserror.h"
#include "windows/fileopen.h"
#include "workspace/modified.h"

#include <cstdio>
#include <filesystem>
#include <messages/windows.h>
#include <utility>

namespace {

// Runs the Save As dialog and writes the chosen open file under a new name. The run function puts
// its state on the stack and publishes it through a module-wide pointer, because the dialog hook
// is a plain function with no context of its own. The hook fills the list of files, adapts the
// items to the chosen one, and on OK checks the path and the options before anything is written. A
// project is then saved by renaming it for the time of the save, while geographic files and tables
// go through the database, whole or with their selected records only.
constexpr ErrorCode kErrNotSaved{45767};
constexpr std::size_t kDescriptionMax = 80;
constexpr int kTypeProject = 0;
constexpr int kTypeGeographic = 1;
constexpr int kTypeTable = 2;
constexpr int kSaveTypeCount = 3;

/// One row of the list of open files.
struct OpenFile
{
    std::string name;
    FileHandle file;
};

// Lives for one run of the dialog. The file list must match the dialog's rows one for one, since a
// chosen row is used as an index into it.
struct SaveAsState
{
    bool projectOnly = false;
    std::vector<OpenFile> files;
    bool saved = false;
    std::string savedPath;
};

// The busy flag turns away events that reach the hook while a save is running. The state pointer
// is borrowed from the running dialog's stack frame and is null when no dialog runs.
struct Module
{
    bool busy = false;
    SaveAsState* state = nullptr;
};

Module& Globals()
{
    static Module module;
    return module;
}

MapDatabase* Db()
{
    return DbCurrentDatabase();
}

std::vector<OpenFile> OpenFiles(bool projectOnly)
{
    std::vector<OpenFile> files;
    MapDatabase* db = Db();
    if (db == nullptr)
        return files;
    const DlgListHandle list = DbFileListCreate(*db, kMaskAllFiles);
    for (int row = 0; row < DbFileListCount(list); ++row) {
        const FileHandle file = DbFileListTag(list, row);
        // In project-only mode the list keeps the project file alone, so it is empty when that
        // file is not in the database's list.
        if (!projectOnly || file == WksProjectFile())
            files.push_back({DlgListGetText(list, row, 0).value_or(""), file});
    }
    DlgListFree(list);
    return files;
}

// Rebuilds the state's files and the dialog's rows together, so that row numbers stay valid
// indexes. It puts the choice back on row 0, so a caller that wants another row must choose it
// afterwards.
void FillFileList(FileDialog& dialog, SaveAsState& state)
{
    state.files = OpenFiles(state.projectOnly);
    std::vector<std::string> rows;
    for (const OpenFile& file : state.files)
        rows.push_back(file.name);
    FileDlgSetRows(dialog, kSaveItemFiles, rows);
    FileDlgChooseRow(dialog, kSaveItemFiles, 0);
}

// The pointer leads into the state's file vector and is dead once the list is filled again. No
// choice, or a row outside the vector, gives null.
const OpenFile* ChosenFile(FileDialog& dialog, const SaveAsState& state)
{
    const int row = FileDlgChosenRow(dialog, kSaveItemFiles).value_or(-1);
    return row >= 0 && row < static_cast<int>(state.files.size())
               ? &state.files[static_cast<std::size_t>(row)]
               : nullptr;
}

std::string TextAttribute(MapDatabase& db, FileHandle file, FileAttribute attribute)
{
    FileProp prop;
    return DbGetFileProp(db, file, attribute, prop, 65536) >= 0 ? prop.text : std::string();
}

// Chooses the type and gives the typed name its extension: with a first pattern of "*.abc",
// "roads.old" becomes "roads.abc". An empty name stays empty, so that no bare extension appears.
void SelectType(FileDialog& dialog, int type, const std::vector<FileDlgType>& types)
{
    FileDlgChooseType(dialog, type);
    const std::string stem = PathSplit(FileDlgFileName(dialog)).name;
    if (!stem.empty() && type >= 0 && type < static_cast<int>(types.size()) &&
        !types[static_cast<std::size_t>(type)].patterns.empty())
        FileDlgSetFileName(dialog,
                           stem + PathSplit(types[static_cast<std::size_t>(type)].patterns.front()).ext);
}

/// Sets the items for the chosen file's kind.
void AdaptToFile(FileDialog& dialog, SaveAsState& state)
{
    MapDatabase* db = Db();
    const OpenFile* chosen = ChosenFile(dialog, state);
    if (db == nullptr || chosen == nullptr)
        return;
    const FileKind kind = DbGetFileKind(*db, chosen->file);
    // The selected records of a geographic file or a table may be written alone; a geographic file
    // is by default saved as a copy, the map kept on the old one. (A project keeps the option as
    // it is: an untitled project saved through this dialog must go on under its new name.)
    const bool data = kind == FileKind::Geographic || kind == FileKind::Table;
    FileDlgEnableItem(dialog, kSaveItemSelectedOnly, data);
    // A disabled box could still be checked from an earlier choice, and the save reads it without
    // regard to the file's kind.
    if (!data)
        FileDlgSetChecked(dialog, kSaveItemSelectedOnly, false);
    if (kind == FileKind::Geographic)
        FileDlgSetChecked(dialog, kSaveItemContinue, false);
    FileDlgEnableItem(dialog, kSaveItemDescription, data);
    static const std::vector<FileDlgType> types = FdlgBuildTypeList(kMsgSaveTypeProject, kSaveTypeCount);
    // The project-only dialog offers a single type, so there is nothing to choose there.
    if (!state.projectOnly)
        SelectType(dialog,
                   kind == FileKind::Geographic ? kTypeGeographic
                   : kind == FileKind::Table    ? kTypeTable
                                                : kTypeProject,
                   types);
    FileDlgSetItemText(dialog, kSaveItemDescription,
                       TextAttribute(*db, chosen->file, FileAttribute::Description));
}

void StopBox(MessageNumber text)
{
    MsgBox(WindowFrame(), MsgText(text), MsgText(kMsgSaveAsCaption), MsgBoxStyle::IconStop);
}

/// Two paths name the same file: the same file when both exist, else the same absolute path.
bool SameFile(const std::string& a, const std::string& b)
{
    // The error code overloads keep a bad path or an unreachable drive from throwing out of the
    // dialog hook.
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return std::filesystem::equivalent(a, b, error);
    // This form accepts paths that do not exist yet, which is the usual case for a new name.
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

/// True when the new path names the file itself or another open file.
bool NameTaken(MapDatabase& db, FileHandle file, const std::string& path)
{
    for (FileHandle other = DbNextFileByMask(db, FileHandle{}, kMaskAllFiles); other.Valid();
         other = DbNextFileByMask(db, other, kMaskAllFiles))
        if (SameFile(TextAttribute(db, other, FileAttribute::Path), path))
            return true;
    return SameFile(TextAttribute(db, file, FileAttribute::Path), path);
}

MessageNumber ExtensionOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Geographic:
        return kMsgExtGeographicSave;
    case FileKind::Table:
        return kMsgExtTableSave;
    default:
        return kMsgExtProjectSave;
    }
}

// A file without a flag array counts as having no selected records, which makes a save of the
// selection stop with a message.
std::int32_t SelectedRecords(MapDatabase& db, FileHandle file)
{
    const FlagArray* array = FlgArrayOf(db, file.value);
    return array != nullptr ? array->counters[0] : 0;
}

/// The project saved under a new name: on failure, and when the user does not continue with the
/// new file, the project keeps its old name and its modified flag.
bool SaveProjectAs(const std::string& path, bool continueWithNew)
{
    const std::string oldName = WksGetProjectName();
    const bool wasUnmodified = WksIsUnmodified();
    // The save takes no path, so the project has to carry the new name before it is called.
    WksSetProjectName(path);
    const bool saved = WksSaveProject();
    if (!saved || !continueWithNew) {
        WksSetProjectName(oldName);
        // The flag is put back by hand: a copy saved elsewhere does not mean that the project
        // under its old name has been saved.
        if (wasUnmodified)
            WksClearModified();
        else
            WksSetModified();
    }
    if (saved)
        FdlgAddRecentFile(path);
    // Sent after the name is settled, and on failure too, so that receivers find the name the
    // project really ends up with.
    EvtSend(WindowHandle{}, AppEvent::ProjectLoaded);
    return saved;
}

// The checks run from cheap to intrusive, and each failure returns before anything is written. The
// path is taken by value because its extension is changed here; the caller's copy stays as typed.
bool Save(FileDialog& dialog, SaveAsState& state, std::string path)
{
    MapDatabase* db = Db();
    const OpenFile* chosen = ChosenFile(dialog, state);
    if (db == nullptr || chosen == nullptr) {
        StopBox(kMsgSaveAsNoFile);
        return false;
    }
    if (!DbIsFileOpen(*db, chosen->file)) {
        ErrSet(kErrWrongFileKind, chosen->file.value, ErrArgKind::Long);
        ErrFlush();
        return false;
    }
    const FileKind kind = DbGetFileKind(*db, chosen->file);
    // The extension is set before the name is compared and the overwrite is asked, so that both
    // concern the path that is really written.
    PathSetExt(path, MsgText(ExtensionOf(kind)));
    if (NameTaken(*db, chosen->file, path)) {
        StopBox(kMsgSameFile);
        return false;
    }
    if (!FdlgConfirmOverwrite(path))
        return false;
    const bool selectedOnly = FileDlgChecked(dialog, kSaveItemSelectedOnly).value_or(false);
    const bool continueWithNew = FileDlgChecked(dialog, kSaveItemContinue).value_or(false);
    std::string description = FileDlgItemText(dialog, kSaveItemDescription).value_or("");
    // The limit counts bytes: a description of 95 is cut to its first 80, and a shorter one is
    // left as it is.
    description.resize(std::min(description.size(), kDescriptionMax));
    if (selectedOnly && SelectedRecords(*db, chosen->file) == 0) {
        StopBox(kMsgNoneSelected);
        return false;
    }
    bool saved = false;
    if (kind == FileKind::Project) {
        // The selection and the description play no part for a project.
        saved = SaveProjectAs(path, continueWithNew);
    } else {
        saved = FdlgSaveFileAs(*db, chosen->file, path, selectedOnly ? SelectionFlag : 0, continueWithNew,
                               description);
        if (saved)
            WksSetModified();
    }
    // The general error is set only when the failed save left none, so that a more exact cause is
    // the one reported.
    if (!saved && ErrCode() == 0)
        ErrSet(kErrNotSaved, path, ErrArgKind::FileName);
    ErrFlush();
    return saved;
}

} // namespace

// True means that the caller may write to the path: either nothing exists there, or the file can
// be opened for writing and the user answered Yes.
bool FdlgConfirmOverwrite(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    // This mode opens an existing file for reading and writing without emptying it, so the test
    // leaves the contents intact if the user then answers No.
    if (FILE* file = std::fopen(path.c_str(), "r+b")) {
        std::fclose(file);
    } else {
        MsgBox(WindowFrame(), MsgFormat(kMsgNotWritable, path), MsgText(kMsgSaveAsTitle),
               MsgBoxStyle::IconExclamation);
        return false;
    }
    return MsgBox(WindowFrame(), MsgFormat(kMsgReplaceQuestion, path), MsgText(kMsgSaveAsTitle),
                  MsgBoxStyle::YesNo | MsgBoxStyle::IconExclamation) == MsgBoxAnswer::Yes;
}

// A nonzero flag bit writes only the records that carry it, by a rewrite from a record set; zero
// copies the whole file under a progress title. In both ways the old file stays in use unless the
// caller asks to continue with the new one.
bool FdlgSaveFileAs(MapDatabase& db, FileHandle file, const std::string& newPath, std::uint16_t flagBit,
                    bool continueWithNew, const std::string& description)
{
    FileProp access;
    const std::uint8_t oldAccess = DbGetFileProp(db, file, FileAttribute::Access, access, 2) == 0
                                       ? static_cast<std::uint8_t>(access.number)
                                       : 1;
    if (flagBit != 0) {
        const RecordSetHandle set = DbRecordSetCreate(db);
        // A nonzero result means that the set could not be built. The set is freed on this path as
        // well as after the rewrite, since it belongs to this function.
        if (DbRecordSetFlagTest(db, set, flagBit, flagBit, 1) != 0) {
            DbRecordSetFree(db, set);
            ErrSet(kErrStoppedNoResources);
            return false;
        }
        const DbResult result =
            SdbRewriteFile(db, file, &newPath, &description, set, continueWithNew ? kRewriteContinue : 0, {});
        DbRecordSetFree(db, set);
        return result == DbResult::Ok;
    }
    // The lambda captures locals by reference, which holds because the run has ended by the time
    // its result is read below.
    const RunResult result = ProgRunTitled(MsgFormat(kMsgSavingFile, newPath), 0, ProgFlags::None, [&] {
        return RunResult{static_cast<std::int32_t>(
            DbSaveFileAs(db, file, newPath, &description, oldAccess, continueWithNew ? 0 : kSaveAsKeepOld))};
    });
    return result.value == 0;
}

// Drives one dialog through the shared state. For OK the result tells whether the file was saved;
// other events give true, except while a save is running or when no state is set.
bool SAVEASDLGFILTER(FileDialog& dialog, const FileDlgEvent& event)
{
    SaveAsState* state = Globals().state;
    if (Globals().busy)
        return false;
    if (state == nullptr) {
        ErrSet(kErrNotFound);
        ErrFlush();
        return false;
    }
    switch (event.kind) {
    case FileDlgEventKind::Init:
        FillFileList(dialog, *state);
        FileDlgSetChecked(dialog, kSaveItemContinue, true);
        FileDlgEnableTypes(dialog, false);
        FileDlgEnableItem(dialog, kSaveItemFiles, !state->projectOnly);
        // Comes last, because it reads the chosen row and must be able to clear the continue box
        // that was checked above.
        AdaptToFile(dialog, *state);
        break;
    case FileDlgEventKind::ItemChanged:
        if (event.item == kSaveItemFiles)
            AdaptToFile(dialog, *state);
        break;
    case FileDlgEventKind::Ok: {
        // Message boxes and progress shown by the save can let further dialog events in, and these
        // must not start a second save or refill the list in use.
        Globals().busy = true;
        const bool saved = Save(dialog, *state, event.path);
        Globals().busy = false;
        if (!saved) {
            // The row is read before the refill, which would move the choice to row 0. The list is
            // rebuilt because the open files may differ after a failed attempt.
            const int row = FileDlgChosenRow(dialog, kSaveItemFiles).value_or(0);
            FillFileList(dialog, *state);
            FileDlgChooseRow(dialog, kSaveItemFiles, row);
            AdaptToFile(dialog, *state);
        }
        state->saved = saved;
        // The path is kept as typed, without the extension set during the save; only its directory
        // is used later.
        if (saved)
            state->savedPath = event.path;
        return saved;
    }
    default:
        break;
    }
    ErrFlush();
    return true;
}

// True only when the dialog ended with 1 and the hook recorded a save, so a cancelled dialog gives
// false.
bool FdlgRunSaveAs(bool projectOnly)
{
    SaveAsState state;
    state.projectOnly = projectOnly;
    FileDlgRequest request;
    request.owner = WindowFrame();
    request.mode = FileDlgMode::Save;
    request.title = MsgText(kMsgSaveAsTitle);
    request.types = FdlgBuildTypeList(kMsgSaveTypeProject, projectOnly ? 1 : kSaveTypeCount);
    request.directory = DlgDefaultDir();
    request.panel = {{kSaveItemFiles, FilePanelKind::List, MsgText(kMsgSaveAsFiles)},
                     {kSaveItemDescription, FilePanelKind::Edit, MsgText(kMsgSaveAsDescription)},
                     {kSaveItemSelectedOnly, FilePanelKind::Check, MsgText(kMsgSaveAsSelectedOnly)},
                     {kSaveItemContinue, FilePanelKind::Check, MsgText(kMsgSaveAsContinue)}};
    request.helpTopic = HelpTopicOfContext(HelpContext::SaveAsDialog);
    request.hook = SAVEASDLGFILTER;
    // The former pointer is kept and put back after the run, so that a nested dialog returns its
    // outer one's state and no pointer to this local outlives the call.
    SaveAsState* outer = std::exchange(Globals().state, &state);
    const int result = FileDlgRun(request);
    Globals().state = outer;
    // The next file dialog starts in the new file's directory, but a cancelled or failed run
    // leaves the default as it was.
    if (result == 1 && state.saved)
        DlgSetDefaultDir({}, PathSplit(state.savedPath).dir);
    return result == 1 && state.saved;
}

// The result is 1 even when the save fails; callers cannot learn the outcome from it.
int FdlgCmdSave()
{
    WksSaveProject();
    return 1;
}

int FdlgCmdSaveAs()
{
    FdlgRunSaveAs(false);
    return 1;
}
