// The change-projection dialog and the re-projection of the open files.
#include "setup/chgproj.h"

#include "db/fileslot.h"
#include "db/notify.h"
#include "display/image.h"
#include "display/views.h"
#include "drawing/draw.h"
#include "drawing/store.h"
#include "drawing/transform.h"
#include "fileops/reproject.h"
#include "geometry/coordsys.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/setup.h"
#include "platform/dlglist.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/coordsyslist.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "sys/strbuf.h"
#include "sys/undo.h"
#include "windows/closefiles.h"
#include "workspace/modified.h"

#include <algorithm>
#include <vector>

namespace {

using S = ChangeProjectionState;

enum ChgProjItem : std::uint16_t
{
    kItemOk = 1,
    kItemCancel = 2,
    kItemSystems = 100,
    kItemDescription = 101,
};

enum ChgProjEvent : std::uint16_t
{
    kEvtSelection = 2717,
    kEvtOk = 2718,
};

// Dereferences the pointer unchecked, so a map database must exist before the code here runs.
MapDatabase& Db()
{
    return *AppDatabase();
}

/// The chosen name: the selected row's text, row 0 the map's own system; none without a selection.
std::optional<std::string> SelectedName(DlgListHandle list)
{
    // The search looks for the first selected row; a negative row means there is none, which the
    // callers take as nothing to show or apply.
    const int row = DlgListFind(list, DlgFind::Selected, {}, 0, 0);
    if (row < 0)
        return std::nullopt;
    if (row == 0)
        return MapProjection().def.name;
    return DlgListGetText(list, row, 0);
}

std::string FileName(FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(Db(), file);
    return slot != nullptr ? slot->path : std::string();
}

void CloseNamed(std::string& closed, FileHandle file)
{
    // The name has to be read before the file is closed, because it comes from the file's slot.
    ThmAddClosedName(closed, FileName(file));
    FdlgCloseFile(file);
}

/// The walk over the open files. True when a cancel came during the first file: nothing was done.
bool ReprojectFiles(const std::string& name, std::string& closed)
{
    // Turns to Cancelled once a later file is cancelled; from then on the loop re-projects nothing
    // and only closes and names files. With files A, B and C and a cancel during B, A stays
    // re-projected and the list becomes "B, C".
    DbResult running = DbResult::Ok;
    int processed = 0;
    FileHandle failed{-1};
    for (FileHandle file = DbNextFileByMask(Db(), FileHandle{-1}, kMaskGeoAndPointTables); file.Valid();) {
        // The successor is fetched while the current file is still open, since the walk continues
        // from its handle and the steps below may close it.
        const FileHandle next = DbNextFileByMask(Db(), file, kMaskGeoAndPointTables);
        // A file that failed in the previous round is closed here, one round late. The check skips
        // it if it has been closed in the meantime.
        if (failed.Valid() && DbIsFileOpen(Db(), failed))
            FdlgCloseFile(failed);
        failed = FileHandle{-1};
        if (running == DbResult::Cancelled) {
            CloseNamed(closed, file);
        } else {
            const std::string fileName = FileName(file);
            const DbResult result = SdbReprojectFile(Db(), file, name, kReprojectSetMap, {});
            if (result == DbResult::Cancelled) {
                // A failed file counts as processed too, so a cancel during the second file after
                // a failure of the first is treated as a later cancel, not as one that undoes
                // everything.
                if (processed == 0)
                    return true;
                running = result;
                CloseNamed(closed, file);
            } else {
                if (result == DbResult::Failed) {
                    // A failure does not stop the walk: the user is told at once, and the file is
                    // closed later without entering the list of closed names.
                    ErrShowText2(MsgText(kMsgFileNotReprojected), fileName);
                    failed = file;
                }
                ++processed;
            }
        }
        file = next;
    }
    // When the last file of the walk fails, no further round follows to close it, so that is done
    // here.
    if (failed.Valid() && DbIsFileOpen(Db(), failed))
        FdlgCloseFile(failed);
    return false;
}

void ResetLabelHeights()
{
    LabelSettings labels;
    labels.height = 0.0;
    for (LayerId layer = LyrNextByMask(Db(), LayerMask::kAll, LayerId{-1}); layer.Valid();
         layer = LyrNextByMask(Db(), LayerMask::kAll, layer))
        LyrSetLabelAttr(Db(), layer, LabelMask::kHeight, labels);
}

void ShowDescription(Dialog& dialog, S& state)
{
    const auto name = SelectedName(DlgListHandle{state.systems});
    if (!name)
        return;
    StrCopyN(state.description, ThmCoordSysDescription(*name));
    DlgRefill(dialog, kItemDescription);
}

void Initialise(Dialog& dialog, S& state)
{
    const DlgListHandle shared = DlgCoordSysList();
    if (!shared)
        return;
    // The list is shared, so an earlier selection is cleared before the row of the map's system is
    // selected; the search ignores case and falls back to row 0.
    DlgListRowState(shared, 0, DlgRowOp::ClearAll);
    int row = DlgListFind(shared, DlgFind::ByTextNoCase, {0, MapProjection().def.name}, 0, 0);
    if (row < 0)
        row = 0;
    DlgListRowState(shared, row, DlgRowOp::Select);
    state.systems = shared.value;
    // The dialog takes its own reference to the shared list; the Destroy event gives it back.
    DlgListAddRef(shared);
    DlgRefill(dialog, kItemSystems);
    ShowDescription(dialog, state);
}

std::intptr_t SCHGPROJFILTER(Dialog& dialog, const DlgEvent& event)
{
    DlgStateLock lock(dialog);
    S* state = lock.As<S>();
    if (state == nullptr)
        return 0;
    if (event.Is(FrameworkEvent::DialogInit)) {
        Initialise(dialog, *state);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        // Zero means that no list was taken. Resetting the field afterwards keeps a second Destroy
        // from freeing the reference twice.
        if (state->systems != 0)
            DlgListFree(DlgListHandle{state->systems});
        state->systems = 0;
    } else if (event.code.value == kEvtSelection) {
        ShowDescription(dialog, *state);
    } else if (event.code.value == kEvtOk) {
        // Without a selection OK only closes the dialog. Otherwise the whole change runs before
        // the dialog ends.
        if (const auto name = SelectedName(DlgListHandle{state->systems}))
            ThmChgProjApply(*name);
        DlgEnd(dialog, kDlgOk);
    }
    return 0;
}

DlgSchema ChgProjSchema()
{
    using T = DlgControlType;
    DlgSchema schema{kChangeProjectionDialog, "chgproj.ui", sizeof(S), {}};
    schema.controls = {
        {kItemSystems, "Systems", T::List, DlgBind(&S::systems), DlgControlFlags::NotSaved, kEvtSelection, 0},
        {kItemDescription, "Description", T::Label, DlgBind(&S::description), DlgControlFlags::NotSaved, 0,
         0},
        {kItemOk, "OK", T::Button, {}, DlgControlFlags::NotSaved, kEvtOk, 0},
        {kItemCancel, "Cancel", T::Button, {}, DlgControlFlags::NotSaved, 0, 0},
    };
    return schema;
}

} // namespace

void ThmAddClosedName(std::string& list, std::string_view name)
{
    // The inner minimum keeps the unsigned subtraction from wrapping when the list is already
    // longer than the limit.
    std::size_t room = kClosedFilesMax - std::min(list.size(), kClosedFilesMax);
    if (!list.empty()) {
        // A separator is added only if at least one character of the name fits after it. At 253
        // characters the room is 2 and nothing is appended; at 250 the room is 5, the separator
        // leaves 3, and a longer name is cut to three characters.
        if (room < 3) {
            room = 0;
        } else {
            list += ", ";
            room -= 2;
        }
    }
    list.append(name.substr(0, std::min(name.size(), room)));
}

std::string ThmCoordSysDescription(std::string_view name)
{
    CoordSysDef def;
    if (CrdParseName(name, def) != 0)
        return {};
    // Cut to 100 characters, which leaves the last byte of the dialog's buffer for the terminator.
    return def.description.substr(0, kProjDescriptionSize);
}

void ThmChgProjApply(std::string_view name)
{
    CoordSysDef def;
    if (CrdParseName(name, def) != 0) {
        ErrShowText2(MsgText(kMsgSystemUnknown), name);
        return;
    }
    // Choosing the current system ends here, before any file, view or undo step is touched.
    if (CrdSameSystem(def, MapProjection().def) == 1)
        return;
    if (DbNextFileByMask(Db(), FileHandle{-1}, FileMask{465}).Valid()) {
        ErrShowText2(MsgText(kMsgReadOnlyOpen), MsgText(kMsgReadOnlyOpenDetail));
        return;
    }
    AppWaitCursorOn();
    std::string closed;
    bool changed = false;
    {
        // The batch lasts to the end of this block, so it is over before the views are zoomed and
        // the image is invalidated.
        NotifyBatch batch(Db(), 0);
        ProjectionObject target;
        if (CrdSetupProjection(def, target) == 0) {
            // A cancel during the first file leaves everything in the old system: the map and
            // its drawing too, as they were.
            const ProjectionObject before = MapProjection();
            // Must be saved before the drawing is re-projected, as the restore after an early
            // cancel depends on it.
            const DobjSavedDrawing drawing = DobjSaveMapDrawing();
            // The map drawing goes into the new system first, while the map is still in the old.
            DobjReproject(name);
            // The walk returns true for a cancel during the first file, hence the negation. With
            // no file open it returns false, and the map still changes.
            changed = !ReprojectFiles(std::string(name), closed);
            if (!changed) {
                MapProjection() = before;
                DobjRestoreMapDrawing(drawing);
            } else {
                // Without an open file no re-projection took the map into the new system.
                if (CrdSameSystem(MapProjection().def, target.def) != 1)
                    MapProjection() = target;
                ResetLabelHeights();
            }
        }
    }
    AppWaitCursorOff();
    if (changed) {
        // The views still hold extents of the old system: show the whole map in the new one.
        MapZoomAllViews();
        // The project's views and label heights changed with the files, which are rewritten.
        WksSetModified();
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    }
    if (!closed.empty())
        ErrShowText2(MsgText(kMsgFilesClosed), closed);
    // Reached after a cancel during the first file as well; only the early returns above keep the
    // undo steps.
    UndoDiscard();
}

void ThmRegisterChangeProjection()
{
    DlgRegister(ChgProjSchema());
}

int ThmRunChangeProjection()
{
    // Zeroed so that the list handle starts as none until the init event fills it.
    S state{};
    DlgModal(WindowFrame(), kChangeProjectionDialog, state, SCHGPROJFILTER);
    return 1;
}
