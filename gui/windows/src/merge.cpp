// File Merge. See merge.h.
#include "windows/merge.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/tbsaccess.h"
#include "dbf/tbsdatabase.h"
#include "fileops/merge.h"
#include "lyrnew/layer.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/dlgdirs.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/helptopics.h"
#include "sys/path.h"
#include "sys/syserror.h"
#include "sys/undo.h"
#include "windows/closefiles.h"
#include "windows/compress.h"

#include <algorithm>
#include <messages/windows.h>

namespace {

/// The open files a merge can go into: geographic files, tables and point tables.
constexpr FileMask kTargetMask{kMaskGeographic | kMaskTable | kMaskPointTable | kMaskWritable | kMaskMarked |
                               kMaskUnmarked};
// The number of entries in the dialog's type list. ChooseTarget picks an entry by the kind's
// number less one, so the list must keep the order of the kinds.
constexpr int kMergeTypeCount = 2;

// One flag shared by every call of the filter and set around RunMerge. The merge opens dialogs and
// messages of its own, and an event that reaches the filter meanwhile is turned back.
bool& Busy()
{
    static bool busy = false;
    return busy;
}

void Refuse(FileDialog& dialog, const std::string& text)
{
    MsgBox(FileDlgWindow(dialog), text, MsgText(kMsgMergeCaption), MsgBoxStyle::IconStop);
}

// Any answer but OK, such as closing the box, counts as a no.
bool Ask(FileDialog& dialog, const std::string& text)
{
    return MsgBox(FileDlgWindow(dialog), text, MsgText(kMsgSpaceCaption),
                  MsgBoxStyle::OkCancel | MsgBoxStyle::IconStop) == MsgBoxAnswer::Ok;
}

// Keeps the order of state.sources, because RemoveSource uses the chosen row as an index into that
// vector.
std::vector<std::string> SourceNames(const MergeState& state)
{
    std::vector<std::string> names;
    for (const MergeSource& s : state.sources)
        names.push_back(s.name);
    return names;
}

// To be called after every change to state.sources: it brings the shown rows and the Remove button
// back in step with the vector.
void ShowSources(FileDialog& dialog, const MergeState& state)
{
    FileDlgSetRows(dialog, kMergeItemSources, SourceNames(state));
    FileDlgEnableItem(dialog, kMergeItemRemove, !state.sources.empty());
}

// Takes the chosen row as the new target and works out its kind from its path. That kind then
// decides which sources MergeAddSource accepts. Without a valid row, target and kind are both
// reset to none.
void ChooseTarget(FileDialog& dialog, MergeState& state, MapDatabase& db)
{
    const int row = FileDlgChosenRow(dialog, kMergeItemTargets).value_or(-1);
    state.target = row >= 0 && static_cast<std::size_t>(row) < state.targets.size()
                       ? state.targets[static_cast<std::size_t>(row)]
                       : FileHandle{};
    state.targetKind = FdlgKind::None;
    if (state.target.Valid()) {
        FileProp path;
        if (DbGetFileProp(db, state.target, FileAttribute::Path, path, 4096) == 0)
            state.targetKind = FdlgFileKind(path.text);
    }
    // Sources were accepted for the former target's kind, so they are dropped with it, even when
    // the new target is of the same kind.
    state.sources.clear();
    ShowSources(dialog, state);
    if (state.targetKind == FdlgKind::Geographic || state.targetKind == FdlgKind::Table) {
        // The type list has no entry for "none", so its rows start one below the kind's number.
        // Point tables and other kinds leave the type and the name pattern as they were.
        const int type = static_cast<int>(state.targetKind) - 1;
        FileDlgChooseType(dialog, type);
        FileDlgSetFileName(dialog, state.targetKind == FdlgKind::Geographic ? "*.zgx" : "*.dbf");
    }
}

void RemoveSource(FileDialog& dialog, MergeState& state)
{
    const int row = FileDlgChosenRow(dialog, kMergeItemSources).value_or(-1);
    if (row < 0 || static_cast<std::size_t>(row) >= state.sources.size()) {
        PlatformBeep();
        return;
    }
    // The bounds check above must come first: erasing from an empty vector or past its end is
    // undefined.
    state.sources.erase(state.sources.begin() + row);
    ShowSources(dialog, state);
}

/// Asks about the disk when the target and its sources may not fit twice and a half.
bool CheckSpace(FileDialog& dialog, MapDatabase& db, const MergeState& state)
{
    if (state.sources.empty()) {
        Refuse(dialog, MsgText(kMsgMergeNoSources));
        return false;
    }
    // The target is measured through its open handle, the sources by path. A target that cannot be
    // measured stops the merge, while such a source merely adds nothing to the total.
    std::int64_t total = 0;
    if (DbFileSize(db, state.target, {}, total) != DbResult::Ok)
        return false;
    for (const MergeSource& s : state.sources) {
        std::int64_t size = 0;
        if (DbFileSize(db, FileHandle{}, s.path, size) == DbResult::Ok)
            total += size;
    }
    FileProp path;
    DbGetFileProp(db, state.target, FileAttribute::Path, path, 4096);
    // At a factor of 2.5, a target of 4 MB with sources of 2 MB and 4 MB asks for 25 MB. Only a
    // cancelled check stops the merge; every other answer lets it go on.
    return FdlgCheckDiskSpace(FileDlgWindow(dialog), path.text,
                              static_cast<std::uint64_t>(kRewriteSpaceFactor * static_cast<double>(total))) !=
           kSpaceCancelled;
}

/// The sources as the map database takes them: one row a path.
DlgListHandle SourceList(const MergeState& state)
{
    // The caller owns the list and must free it, as RunMerge does right after the merge.
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    for (const MergeSource& s : state.sources) {
        const int row = DlgListAppendRow(list);
        DlgListSetCell(list, row, 0, s.path, 0);
    }
    return list;
}

/// The target's columns with every source's, for a merge that combines them; none with the
/// problem shown.
TbsHandle CombinedStructure(FileDialog& dialog, MapDatabase& db, const MergeState& state)
{
    // The caller owns the structure returned and must destroy it; on a problem it is destroyed
    // here and an empty handle goes back.
    const TbsHandle structure = TbsCreate();
    if (!structure) {
        ErrSet(kErrOutOfMemory);
        return {};
    }
    DbTbsAccess access(db);
    // The target's columns go in first, then each source adds to the same structure, so the check
    // below sees the whole set at once.
    TbsLoadFromLayer(access, structure, state.target.value, kTbsLoadTable);
    for (const MergeSource& s : state.sources) {
        // A source that cannot be opened is passed over, and its columns are then missing from the
        // combined structure. Each opened file is closed again before the next one, so only one
        // source is open at a time here.
        const FileHandle file = DbOpenFile(db, s.path, 0);
        if (!file.Valid())
            continue;
        TbsLoadFromLayer(access, structure, file.value, kTbsLoadTable | kTbsLoadSkip);
        DbCloseFile(db, file, 0);
    }
    // The problem's own text comes back as the pending error's detail; the refusal shows it and
    // the error is cleared, so that the dialog's end does not show it a second time.
    const bool olderError = ErrCodeFull().IsError();
    const TbsInvalid problem = TbsValidate(&access, structure, kTbsCorrect | kTbsReportPending);
    if (problem != TbsInvalid::Valid) {
        const std::string text = ErrGetInfo().detailText;
        // An error that was already pending before the check is left in place for its own report.
        if (!olderError)
            ErrSet(ErrorCode{});
        Refuse(dialog, problem == TbsInvalid::TooMany ? MsgText(kMsgMergeTooManyColumns)
                                                      : MsgFormat(kMsgMergeBadColumns, text));
        TbsDestroy(structure);
        return {};
    }
    return structure;
}

// Settles the options, turns them into a mode and, for tables that combine columns, builds the
// structure before any file is merged. False means that nothing was merged or that the merge
// failed, and the dialog then stays open for another try.
bool RunMerge(FileDialog& dialog, MapDatabase& db, MergeState& state)
{
    if (state.sources.empty()) {
        Refuse(dialog, MsgText(kMsgMergeNoSources));
        return false;
    }
    const bool geographic = state.targetKind == FdlgKind::Geographic;
    // When the options are not asked for, the values already in the state are used as they stand.
    if (state.askOptions) {
        const int answer = geographic ? DlgModal(FileDlgWindow(dialog), kMergeGeoDialog, state.geo)
                                      : DlgModal(FileDlgWindow(dialog), kMergeTableDialog, state.table);
        if (answer != kDlgOk)
            return false;
    }
    // Created only after the options dialog has been answered, so the wait cursor does not cover
    // the time the user takes to choose.
    const CursorGuard wait(CursorId::Wait);
    const int mode = geographic ? MergeGeoMode(state.geo.option) : MergeTableMode(state.table.option);
    if (mode == 0) {
        if (!geographic)
            ErrSet(kErrValueRefused);
        return false;
    }
    // Stays empty for geographic files and for tables that do not combine columns; the merge then
    // receives an empty handle.
    TbsHandle structure;
    if (!geographic && state.table.combine != 0) {
        structure = CombinedStructure(dialog, db, state);
        if (!structure)
            return false;
    }
    const DlgListHandle sources = SourceList(state);
    const bool merged = SdbMergeFiles(db, sources, state.target, structure, mode, {}) == DbResult::Ok;
    DlgListFree(sources);
    if (structure)
        TbsDestroy(structure);
    // The undo steps are dropped whether or not the merge succeeded. The early returns above come
    // before this point and keep them.
    UndoDiscard();
    return merged;
}

} // namespace

// The option is the value of the dialog's radio group and indexes the array, so both must keep the
// same order. Option 2 gives kMergeAppend, while 3 is out of range and gives 0, which RunMerge
// takes as no mode.
int MergeGeoMode(std::uint8_t option)
{
    constexpr int modes[] = {kMergeReplace, kMergeReject, kMergeAppend};
    return option < std::size(modes) ? modes[option] : 0;
}

// Works as MergeGeoMode does, but with its own order: option 2 means kMergeReplace here, not
// kMergeAppend, and the last valid option is 4.
int MergeTableMode(std::uint8_t option)
{
    constexpr int modes[] = {kMergeFill, kMergeSum, kMergeReplace, kMergeReject, kMergeAppend};
    return option < std::size(modes) ? modes[option] : 0;
}

// Checks one file against the list, the target's kind, the free layer ids and the coordinate
// system, and adds it only when nothing refuses it. Every false return leaves state.sources as it
// was.
bool MergeAddSource(FileDialog& dialog, MergeState& state, const std::string& path)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return false;
    const PathParts parts = PathSplit(path);
    MergeSource source{parts.name + parts.ext, path};
    for (const MergeSource& s : state.sources)
        if (s.path == path) {
            Refuse(dialog, MsgText(kMsgMergeAlreadySource));
            return false;
        }
    const FdlgKind kind = FdlgFileKind(path);
    // While the target's kind is None no file can pass: its own kind is either None too or
    // different from the target's.
    if (kind == FdlgKind::None || kind != state.targetKind) {
        Refuse(dialog, MsgText(kMsgMergeWrongKind));
        return false;
    }
    FileInfo info;
    const DbResult got = DbGetFileInfo(*db, path, info);
    if (got == DbResult::NotFound) {
        Refuse(dialog, MsgText(kMsgMergeSourceOpen));
        return false;
    }
    if (got != DbResult::Ok) {
        ErrFlush();
        return false;
    }
    // Tables always report themselves unfinished, since only geographic files keep a mark of it.
    if (kind == FdlgKind::Geographic && (info.flags & kInfoUnfinished) != 0) {
        Refuse(dialog, MsgText(kMsgMergeUnfinished));
        return false;
    }
    const int free = LyrCountFreeIds(*db);
    // With 10 free ids, a file of 11 layers is refused, one of 6 to 10 brings a question if it is
    // geographic, and one of 5 goes through without. The half is a whole-number division, so 7
    // free ids ask from 4 layers on.
    if (info.layers > free) {
        Refuse(dialog, MsgFormat(kMsgMergeNoLayers, static_cast<int>(info.layers), free));
        return false;
    }
    if (kind == FdlgKind::Geographic && info.layers > free / 2 && !Ask(dialog, MsgText(kMsgMergeManyLayers)))
        return false;
    if ((info.flags & kInfoWouldReproject) != 0) {
        std::string system;
        DbAnyGeoFileOpen(*db, &system);
        if (!Ask(dialog, MsgFormat(kMsgMergeOtherSystem, info.coordSysName, system)))
            return false;
    }
    // A notice only: the file is still added.
    if ((info.flags & kInfoMemo) != 0)
        MsgBox(FileDlgWindow(dialog), MsgText(kMsgMergeMemo), MsgText(kMsgMergeTitle),
               MsgBoxStyle::IconInformation);
    // Reached after the last check, since moving the source out leaves nothing to use in the local
    // variable.
    state.sources.push_back(std::move(source));
    ShowSources(dialog, state);
    return true;
}

// Drives the dialog: choosing a target sets the kind, OK adds a source of that kind, and the Run
// button checks the space and merges. All the handlers share the one MergeState that FdlgCmdMerge
// owns.
bool MERGEDLGFILTER(FileDialog& dialog, const FileDlgEvent& event, MergeState& state)
{
    MapDatabase* db = DbCurrentDatabase();
    if (Busy() || db == nullptr)
        return false;
    switch (event.kind) {
    case FileDlgEventKind::Init: {
        FileDlgEnableTypes(dialog, false);
        std::vector<std::string> rows;
        const DlgListHandle list = FdlgDescribedFileList(*db, kTargetMask);
        // Rows and targets grow together, so a row number in the dialog is also the index of its
        // file handle. A missing text becomes an empty row rather than being skipped, which would
        // shift the ones after it.
        for (int row = 0; row < DbFileListCount(list); ++row) {
            rows.push_back(DlgListGetText(list, row, 0).value_or(""));
            state.targets.push_back(DbFileListTag(list, row));
        }
        DlgListFree(list);
        FileDlgSetRows(dialog, kMergeItemTargets, rows);
        FileDlgEnableItem(dialog, kMergeItemRemove, false);
        return true;
    }
    case FileDlgEventKind::ItemChanged:
        if (event.item == kMergeItemTargets) {
            ChooseTarget(dialog, state, *db);
        } else if (event.item == kMergeItemRemove) {
            RemoveSource(dialog, state);
        } else if (event.item == kMergeItemRun && CheckSpace(dialog, *db, state)) {
            // Must be reset on the way out, or the filter would turn back every later event, in
            // later dialogs too.
            Busy() = true;
            const bool merged = RunMerge(dialog, *db, state);
            Busy() = false;
            ErrFlush();
            // A refused, cancelled or failed merge keeps the dialog and its list of sources.
            if (merged)
                FileDlgFinish(dialog);
        }
        return true;
    case FileDlgEventKind::NameChosen: {
        std::string name;
        FileInfo info;
        // A pattern such as "*.dbf", which ChooseTarget puts in the name box, names no file and is
        // not looked up. The empty name then clears the description shown before.
        if (event.path.find_first_of("?*") == std::string::npos &&
            DbGetFileInfo(*db, event.path, info) == DbResult::Ok)
            name = info.description;
        FileDlgSetItemText(dialog, kMergeItemFileName, name);
        return true;
    }
    case FileDlgEventKind::Ok:
        MergeAddSource(dialog, state, event.path);
        // The same answer whether or not the file was added, since OK only adds a source here and
        // does not finish the dialog.
        return false;
    case FileDlgEventKind::TypeChanged:
        return true;
    }
    return true;
}

// Each schema is bound to the members of one options struct, so RunMerge must open the dialog with
// that same struct: state.geo for the geographic one, state.table for the other.
void MergeRegisterDialogs()
{
    {
        DlgSchema schema{kMergeGeoDialog, "mergegeo.ui", sizeof(MergeGeoOptions), {}};
        schema.controls = {
            {kMergeItemOption, "Matched", DlgControlType::Radio, DlgBind(&MergeGeoOptions::option),
             DlgControlFlags::None, 0, 0},
            {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
            {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
        };
        DlgRegister(std::move(schema));
    }
    {
        DlgSchema schema{kMergeTableDialog, "mergetable.ui", sizeof(MergeTableOptions), {}};
        schema.controls = {
            {kMergeItemOption, "Matched", DlgControlType::Radio, DlgBind(&MergeTableOptions::option),
             DlgControlFlags::None, 0, 0},
            {kMergeItemCombine, "Combine", DlgControlType::Check, DlgBind(&MergeTableOptions::combine),
             DlgControlFlags::None, 0, 0},
            {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
            {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
        };
        DlgRegister(std::move(schema));
    }
}

int FdlgCmdMerge()
{
    // Both dialogs are registered together, so finding one stands for both.
    if (DlgFindSchema(kMergeGeoDialog) == nullptr)
        MergeRegisterDialogs();
    MergeState state;
    FileDlgRequest request;
    request.owner = WindowFrame();
    request.mode = FileDlgMode::Open;
    request.title = MsgText(kMsgMergeTitle);
    request.types = FdlgBuildTypeList(kMsgMergeTypeGeographic, kMergeTypeCount);
    request.directory = DlgDefaultDir();
    request.acceptLabel = MsgText(kMsgMergeAdd);
    request.panel = {{kMergeItemTargets, FilePanelKind::List, MsgText(kMsgMergeTargets)},
                     {kMergeItemFileName, FilePanelKind::Value, MsgText(kMsgOpenFileName)},
                     {kMergeItemSources, FilePanelKind::List, MsgText(kMsgMergeSources)},
                     {kMergeItemRemove, FilePanelKind::Button, MsgText(kMsgMergeRemove)},
                     {kMergeItemRun, FilePanelKind::Button, MsgText(kMsgMergeRun)}};
    request.helpTopic = HelpTopicOfContext(HelpContext::MergeDialog);
    // The hook holds a reference to the local state, so it must not be called once FileDlgRun has
    // returned.
    request.hook = [&state](FileDialog& dialog, const FileDlgEvent& event) {
        return MERGEDLGFILTER(dialog, event, state);
    };
    FileDlgRun(request);
    // The result is 1 even when the dialog was left without a merge.
    return 1;
}
