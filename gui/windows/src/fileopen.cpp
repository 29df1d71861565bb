// File Open. See fileopen.h.
#include "windows/fileopen.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/notify.h"
#include "display/image.h"
#include "display/redraw.h"
#include "display/views.h"
#include "platform/dlgdirs.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "project/project.h"
#include "project/windowblocks.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/helptopics.h"
#include "sys/path.h"
#include "sys/undo.h"
#include "windows/import.h"
#include "windows/opentable.h"
#include "workspace/modified.h"

#include <filesystem>
#include <messages/windows.h>

namespace {

constexpr int kOpenTypeCount = 7;
constexpr std::size_t kTypedNameMax = 130;

struct OpenState
{
    bool busy = false;
    FdlgRecentFileHook recent;
};

OpenState& State()
{
    static OpenState state;
    return state;
}

/// The types whose files may be opened read-only: the first two of the list.
bool TypeAllowsReadOnly(int type)
{
    return type == 0 || type == 1;
}

bool IsForeignKind(FdlgKind kind)
{
    return kind == FdlgKind::Spreadsheet || kind == FdlgKind::SpreadsheetOther ||
           kind == FdlgKind::DelimitedText || kind == FdlgKind::CommaText;
}

bool KindAllowsReadOnly(FdlgKind kind)
{
    return kind == FdlgKind::Geographic || kind == FdlgKind::Table;
}

bool HasWildcard(std::string_view name)
{
    return name.find_first_of("?*") != std::string_view::npos;
}

/// What an opened file's state asks of the user: the box of the first condition that holds, in the
/// order of the table; none passes.
struct StateCheck
{
    bool (*holds)(std::uint16_t bits, std::int16_t finished, FdlgKind kind);
    MessageNumber readOnly;   // the file is refused with this
    MessageNumber forWriting; // the file stays open only on OK
};
constexpr StateCheck kStateChecks[] = {
    {[](std::uint16_t bits, std::int16_t, FdlgKind) { return (bits & kStateWouldReproject) != 0; },
     kMsgOpenReprojectReadOnly, kMsgOpenReproject},
    {[](std::uint16_t bits, std::int16_t finished, FdlgKind) {
         return finished == static_cast<std::int16_t>(FinishedState::Finished) &&
                (bits & kStateIndexStale) != 0;
     },
     kMsgOpenIndexStaleReadOnly, kMsgOpenIndexStale},
    // A table is "pending" only until it has a settings file, which the Open Table dialog gives it:
    // only a geographic file has a finishing step that read-only access cannot run.
    {[](std::uint16_t, std::int16_t finished, FdlgKind kind) {
         return kind == FdlgKind::Geographic && finished == static_cast<std::int16_t>(FinishedState::Pending);
     },
     kMsgOpenUnfinishedReadOnly, kMsgOpenUnfinished},
};

bool OpenProject(FdlgOpenRequest& request)
{
    std::string path = request.path;
    if (!WksOpenProjectPrompted(path))
        return false;
    FdlgAddRecentFile(path);
    return true;
}

} // namespace

namespace {

/// The state bits of an opened file; 0 when they cannot be read.
std::uint16_t StateBitsOf(MapDatabase& db, FileHandle file)
{
    FileProp bits;
    return DbGetFileProp(db, file, FileAttribute::StateBits, bits, 2) < 0
               ? 0
               : static_cast<std::uint16_t>(bits.number);
}

/// Asks what a condition of the file's state asks: read-only, the file is refused; for writing, it
/// stays only on OK.
bool Ask(const StateCheck& check, const FdlgOpenRequest& request)
{
    if (!request.writable) {
        MsgBox(WindowFrame(), MsgFormat(check.readOnly, request.path), MsgText(kMsgOpenTitle),
               MsgBoxStyle::IconStop);
        return false;
    }
    return MsgBox(WindowFrame(), MsgFormat(check.forWriting, request.path), MsgText(kMsgOpenTitle),
                  MsgBoxStyle::OkCancel | MsgBoxStyle::IconQuestion) == MsgBoxAnswer::Ok;
}

} // namespace

bool FdlgCheckOpenedFile(MapDatabase& db, const FdlgOpenRequest& request)
{
    FileProp finished;
    if (DbGetFileProp(db, request.file, FileAttribute::Finished, finished, 2) < 0)
        return true;
    const std::uint16_t bits = StateBitsOf(db, request.file);
    for (const StateCheck& check : kStateChecks)
        if (check.holds(bits, static_cast<std::int16_t>(finished.number), request.kind))
            return Ask(check, request);
    return true;
}

namespace {

/// Keeps an opened file when the checks of its state and the Open Table dialog (for a table) let
/// it stay, and commits it: the commit rebuilds what the checks announced (missing indexes, the
/// re-projection into the map's system) and places a point table's points. A table's state is asked
/// about as it was opened, before the dialog: a point index that the dialog's choice is about to
/// make is no missing index to announce. A file that is not kept is closed without writing anything
/// back, so that a refused table gets no settings file.
bool KeepOpenedFile(MapDatabase& db, FdlgOpenRequest& request, bool table)
{
    const bool reprojectAsked = (StateBitsOf(db, request.file) & kStateWouldReproject) != 0;
    bool keep =
        FdlgCheckOpenedFile(db, request) && (!table || OtabRunDialog(db, request.file, request.writable));
    // A table that the dialog made points in another system than the map's is converted at the
    // commit: that is asked as for a file opened so.
    if (keep && table && !reprojectAsked && (StateBitsOf(db, request.file) & kStateWouldReproject) != 0)
        keep = Ask(kStateChecks[0], request);
    if (keep && table)
        DbSetFileProp(db, request.file, FileAttribute::RoleOrigin,
                      static_cast<std::int32_t>(RoleOrigin::Defined));
    if (keep && DbCommitFile(db, request.file) != DbResult::Ok) {
        keep = false;
        // The caller shows the pending error: there must be one that says why.
        if (table && !ErrCodeFull().IsError())
            ErrSet(kErrReadyText, MsgText(kMsgOtabNotApplied), ErrArgKind::Text);
    }
    if (keep) {
        UndoDiscard();
        return true;
    }
    DbCloseFile(db, request.file, kCloseNoWrite);
    request.file = FileHandle{};
    return false;
}

/// Opens the request's file for the request's access; the handle goes into the request.
bool OpenRequested(MapDatabase& db, FdlgOpenRequest& request)
{
    if (!request.file.Valid())
        request.file = DbOpenFile(db, request.path, request.writable ? 1 : 0);
    return request.file.Valid();
}

/// A spreadsheet or text file becomes a new table, which then opens as a table does.
bool ImportAndOpen(MapDatabase& db, FdlgOpenRequest& request)
{
    const std::optional<std::string> table = FdlgImportFile(db, request.kind, request.path);
    if (!table)
        return false;
    FdlgOpenRequest destination;
    destination.kind = FdlgKind::Table;
    destination.path = *table;
    if (!FdlgOpenTable(db, destination))
        return false;
    request.file = destination.file;
    return true;
}

/// Brings the request's file in, as its kind asks. The map is not drawn meanwhile (the prompts
/// and dialogs included); what was asked for is drawn once afterwards.
bool OpenOfKind(MapDatabase& db, FdlgOpenRequest& request, bool foreign)
{
    const MapRedrawSuspension suspended;
    if (foreign)
        return ImportAndOpen(db, request);
    const NotifyBatch batch(db, reinterpret_cast<std::intptr_t>(&db));
    switch (request.kind) {
    case FdlgKind::Project:
        return OpenProject(request);
    case FdlgKind::Geographic:
        return FdlgOpenGeoFile(db, request);
    case FdlgKind::Table:
        return FdlgOpenTable(db, request);
    default:
        return false;
    }
}

} // namespace

bool FdlgOpenGeoFile(MapDatabase& db, FdlgOpenRequest& request)
{
    return OpenRequested(db, request) && KeepOpenedFile(db, request, false);
}

bool FdlgOpenTable(MapDatabase& db, FdlgOpenRequest& request)
{
    return OpenRequested(db, request) && KeepOpenedFile(db, request, true);
}

bool FdlgOpenByKind(FdlgOpenRequest& request)
{
    MapDatabase* db = DbCurrentDatabase();
    request.kind = FdlgFileKind(request.path);
    const bool foreign = IsForeignKind(request.kind);
    if ((!FdlgIsDatabaseKind(request.kind) && !foreign) || db == nullptr) {
        MsgBox(WindowFrame(), MsgText(kMsgUnknownKind), MsgText(kMsgUnknownKindCaption),
               MsgBoxStyle::IconStop);
        return false;
    }
    DlgSetDefaultDir({}, PathSplit(request.path).dir);
    // The first geographic file or point table of the map shows whole: the map and its insets zoom
    // to it.
    const bool geoBefore = DbAnyGeoFileOpen(*db);
    const bool table = request.kind == FdlgKind::Table || foreign;
    const bool opened = OpenOfKind(*db, request, foreign);
    if (opened) {
        if (request.kind != FdlgKind::Project)
            WksSetModified();
        const bool points =
            table && DbGetFileKind(*db, request.file, kKindPointApart) == FileKind::PointTable;
        if (!geoBefore && (request.kind == FdlgKind::Geographic || points))
            MapZoomAllViews();
        // A project keeps its own view, but the map's full extent (the home that Entire Map and a
        // Previous View past the history go to) is that of the project's files.
        if (request.kind == FdlgKind::Project)
            MapComputeFullExtent();
        if (!table || points)
            MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
        WksInvalidatePageWindow();
    }
    ErrFlush();
    return opened;
}

std::optional<std::string> FdlgGetFileName(FileDialog& dialog)
{
    std::string name = FileDlgFileName(dialog);
    name.resize(std::min(name.size(), kTypedNameMax));
    if (name.empty() || name.front() == '*')
        return std::nullopt;
    if (name.front() == '/')
        return name;
    return PathMake(FileDlgDirectory(dialog), name, {});
}

std::optional<std::string> FdlgChooseFolder(WindowHandle owner, const std::string& start)
{
    FileDlgRequest request;
    request.owner = owner;
    request.mode = FileDlgMode::Folder;
    request.title = MsgText(kMsgNtabChooseFolder);
    request.directory = start;
    std::string chosen;
    request.hook = [&chosen](FileDialog&, const FileDlgEvent& event) {
        if (event.kind == FileDlgEventKind::Ok)
            chosen = event.path;
        return event.kind == FileDlgEventKind::Ok;
    };
    if (FileDlgRun(request) != 1 || chosen.empty())
        return std::nullopt;
    return chosen;
}

void FdlgShowFileInfo(FileDialog& dialog, const std::string& path)
{
    std::string name;
    std::int64_t size = -1;
    const FdlgKind kind = FdlgFileKind(path);
    MapDatabase* db = DbCurrentDatabase();
    if (db != nullptr && FdlgIsDatabaseKind(kind) && !HasWildcard(path)) {
        FileInfo info;
        const DbResult result = DbGetFileInfo(*db, path, info);
        if (result == DbResult::NotFound) {
            name = MsgText(kMsgAlreadyOpen);
        } else if (result == DbResult::Ok) {
            name = info.description;
            size = info.size;
        }
    }
    FileDlgSetItemText(dialog, kOpenItemName, name);
    if (size < 0) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        size = error ? -1 : static_cast<std::int64_t>(bytes);
    }
    FileDlgSetItemText(dialog, kOpenItemSize, size < 0 ? MsgText(kMsgSizeUnknown) : std::to_string(size));
    ErrFlush();
}

void FdlgEnableReadOnly(FileDialog& dialog, bool enable)
{
    if (!enable)
        FileDlgSetChecked(dialog, kOpenItemReadOnly, false);
    FileDlgEnableItem(dialog, kOpenItemReadOnly, enable);
}

bool FILEDLGFILTER(FileDialog& dialog, const FileDlgEvent& event)
{
    if (State().busy)
        return false;
    switch (event.kind) {
    case FileDlgEventKind::Init:
    case FileDlgEventKind::TypeChanged:
        FdlgEnableReadOnly(dialog, TypeAllowsReadOnly(FileDlgChosenType(dialog)));
        return true;
    case FileDlgEventKind::NameChosen:
        FdlgShowFileInfo(dialog, event.path);
        if (!std::filesystem::is_directory(event.path))
            FdlgEnableReadOnly(dialog, KindAllowsReadOnly(FdlgFileKind(event.path)));
        return true;
    case FileDlgEventKind::ItemChanged:
        return true;
    case FileDlgEventKind::Ok: {
        State().busy = true;
        FdlgOpenRequest request;
        request.path = event.path;
        request.writable = !FileDlgChecked(dialog, kOpenItemReadOnly).value_or(false);
        const bool opened = FdlgOpenByKind(request);
        State().busy = false;
        return opened;
    }
    }
    return true;
}

int FdlgCmdOpen()
{
    FileDlgRequest request;
    request.owner = WindowFrame();
    request.mode = FileDlgMode::Open;
    request.title = MsgText(kMsgOpenTitle);
    request.types = FdlgBuildTypeList(kMsgOpenTypeGeographic, kOpenTypeCount);
    request.directory = DlgDefaultDir();
    request.panel = {{kOpenItemReadOnly, FilePanelKind::Check, MsgText(kMsgOpenReadOnly)},
                     {kOpenItemName, FilePanelKind::Value, MsgText(kMsgOpenFileName)},
                     {kOpenItemSize, FilePanelKind::Value, MsgText(kMsgOpenFileSize)}};
    request.helpTopic = HelpTopicOfContext(HelpContext::FileOpenDialog);
    request.hook = FILEDLGFILTER;
    return FileDlgRun(request);
}

FdlgRecentFileHook FdlgSetRecentFileHook(FdlgRecentFileHook hook)
{
    FdlgRecentFileHook before = std::move(State().recent);
    State().recent = std::move(hook);
    return before;
}

void FdlgAddRecentFile(const std::string& path)
{
    if (State().recent)
        State().recent(path);
}
