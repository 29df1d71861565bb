// The dialogs of the import: the range of a spreadsheet and the destination table, and the import
// step of File Open that runs them. See import.h.
#include "db/database.h"
#include "db/files.h"
#include "platform/dialog.h"
#include "platform/dlgdirs.h"
#include "platform/dlgschema.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "windows/fileopen.h"
#include "windows/import.h"

#include <cstring>
#include <filesystem>
#include <messages/db.h>
#include <messages/windows.h>

namespace {

/// Raised by the range dialog's choices.
constexpr std::uint16_t kRangeChoiceEvent = 2717;
/// Raised by the destination dialog's OK and Browse buttons.
constexpr std::uint16_t kImportOkEvent = 2716, kImportBrowseEvent = 2728;

/// The import needs this many times the source's size free beside the destination.
constexpr std::uint64_t kImportSpaceFactor = 3;

void Copy(char* to, std::size_t size, std::string_view text)
{
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

DlgControl Ok()
{
    return {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0};
}

DlgControl Cancel()
{
    return {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0};
}

/// The destination's path: the folder, the name and the table extension.
std::string DestinationPath(const ImpTableState& state)
{
    // The name is kept whole ("Cities.v2" stays so); only a missing table extension is added.
    std::string name = state.name;
    const std::string ext = MsgText(kMsgExtTable);
    if (name.size() < ext.size() ||
        StrCaseCmp(std::string_view(name).substr(name.size() - ext.size()), ext) != 0)
        name += ext;
    return PathMake(state.directory, name, {});
}

} // namespace

void ImpRegisterDialogs()
{
    {
        using S = ImpRangeState;
        DlgSchema schema{kImportRangeDialog, "importrange.ui", sizeof(S), {}};
        schema.controls = {
            {kImpItemWholeSheet, "UseRange", DlgControlType::Radio, DlgBind(&S::useRange),
             DlgControlFlags::None, kRangeChoiceEvent, 0},
            {kImpItemFirstCell, "FirstCell", DlgControlType::Edit, DlgBind(&S::firstCell),
             DlgControlFlags::None, 0, 0},
            {kImpItemLastCell, "LastCell", DlgControlType::Edit, DlgBind(&S::lastCell), DlgControlFlags::None,
             0, 0},
            {kImpItemHeaderFirst, "HeaderFirst", DlgControlType::Check, DlgBind(&S::headerFirst),
             DlgControlFlags::None, kRangeChoiceEvent, 0},
            {kImpItemHeaderRow, "HeaderRow", DlgControlType::Spin, DlgBind(&S::headerRow),
             DlgControlFlags::None, 0, 0},
            Ok(),
            Cancel(),
        };
        DlgRegister(std::move(schema));
    }
    {
        using S = ImpTableState;
        const auto notSaved = DlgControlFlags::NotSaved;
        DlgSchema schema{kImportTableDialog, "importtable.ui", sizeof(S), {}};
        schema.controls = {
            {kImpItemSource, "Source", DlgControlType::Label, DlgBind(&S::source), notSaved, 0, 0},
            {kImpItemDirectory, "Directory", DlgControlType::Edit, DlgBind(&S::directory), notSaved, 0, 0},
            {kImpItemName, "TableName", DlgControlType::Edit, DlgBind(&S::name), notSaved, 0, 0},
            {kImpItemDescription, "Description", DlgControlType::Edit, DlgBind(&S::description), notSaved, 0,
             0},
            {kImpItemBrowse, "BrowseFolder", DlgControlType::Button, {}, notSaved, kImportBrowseEvent, 0},
            {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kImportOkEvent, 0},
            Cancel(),
        };
        DlgRegister(std::move(schema));
    }
}

std::intptr_t IMPRANGEFILTER(Dialog& dialog, const DlgEvent& event)
{
    if (!event.Is(FrameworkEvent::DialogInit) && event.code != EventCode(kRangeChoiceEvent))
        return 1;
    ImpRangeState now;
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<ImpRangeState>())
            now = *work;
    }
    // The cells are typed only for a range, the row of names only when it is not the first.
    DlgEnableItem(dialog, kImpItemFirstCell, now.useRange == 1);
    DlgEnableItem(dialog, kImpItemLastCell, now.useRange == 1);
    DlgEnableItem(dialog, kImpItemHeaderRow, now.headerFirst != 1);
    return 1;
}

std::intptr_t IMPTABLEFILTER(Dialog& dialog, const DlgEvent& event)
{
    if (event.code != EventCode(kImportBrowseEvent) && event.code != EventCode(kImportOkEvent))
        return 1;
    ImpTableState now;
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<ImpTableState>())
            now = *work;
    }
    if (event.code == EventCode(kImportOkEvent)) {
        // The new table goes into an existing folder: a folder that is not there is named as such.
        std::error_code error;
        if (std::filesystem::is_directory(now.directory, error))
            DlgEnd(dialog, kDlgOk);
        else
            MsgBox(DlgWindow(dialog), MsgFormat(kMsgImpNoFolder, now.directory), MsgText(kMsgImpTableCaption),
                   MsgBoxStyle::IconStop);
        return 1;
    }
    const std::optional<std::string> chosen = FdlgChooseFolder(DlgWindow(dialog), now.directory);
    if (!chosen)
        return 1;
    {
        const DlgStateLock lock(dialog);
        if (auto* work = lock.As<ImpTableState>())
            Copy(work->directory, sizeof work->directory, *chosen);
    }
    DlgRefill(dialog, kImpItemDirectory);
    return 1;
}

std::optional<std::string> FdlgImportFile(MapDatabase& db, FdlgKind kind, const std::string& path)
{
    if (DlgFindSchema(kImportTableDialog) == nullptr)
        ImpRegisterDialogs();
    ImpTableState state;
    const PathParts parts = PathSplit(path);
    Copy(state.directory, sizeof state.directory, parts.dir.empty() ? DlgDefaultDir() : parts.dir);
    Copy(state.name, sizeof state.name, parts.name);
    Copy(state.source, sizeof state.source, PathSplit(path).name + PathSplit(path).ext);
    if (DlgModal(WindowFrame(), kImportTableDialog, state, IMPTABLEFILTER) != kDlgOk)
        return std::nullopt;
    const std::string destination = DestinationPath(state);
    const std::string caption = MsgText(kMsgImpTableCaption);
    if (DbFindOpenFile(db, destination, kFindWholePath).Valid()) {
        MsgBox(WindowFrame(), MsgFormat(kMsgImpTableOpen, destination), caption, MsgBoxStyle::IconStop);
        return std::nullopt;
    }
    // The new table is opened once it is made, which a file of its name open in another folder
    // refuses: asked now, before the table standing at the destination is replaced.
    if (DbFindOpenFile(db, destination).Valid()) {
        const PathParts name = PathSplit(destination);
        MsgBox(WindowFrame(), MsgFormat(kMsgFileAlreadyOpen, name.name + name.ext), caption,
               MsgBoxStyle::IconStop);
        return std::nullopt;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && PathDiskFree(destination) < kImportSpaceFactor * size) {
        ErrSet(kErrReadyText, MsgText(kMsgImpNoRoom), ErrArgKind::Text);
        return std::nullopt;
    }
    // An existing table is replaced only when the user says so, and only once the new one is
    // complete.
    if (PathIsFile(destination) &&
        MsgBox(WindowFrame(), MsgFormat(kMsgImpTableExists, destination), caption,
               MsgBoxStyle::YesNo | MsgBoxStyle::IconExclamation) != MsgBoxAnswer::Yes)
        return std::nullopt;
    ImpSource source;
    source.kind = kind;
    source.path = path;
    ImpDestination target{destination, state.description};
    if (ImpImportDataFile(db, source, target) != 0)
        return std::nullopt;
    return destination;
}
