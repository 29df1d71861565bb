// The active-layer dialog: the map's drawable layers with the active ones marked. A click applies
// the marks at once and closes the dialog, so one click chooses a layer and a Ctrl+click adds or
// removes one. The keys only move the marks (the arrows, Ctrl+Space), and OK or Enter applies them.
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/window.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/toolbar.h"

#include <utility>

namespace {

MapDatabase* Db()
{
    const ToolHost& host = ToolGetHost();
    return host.database ? host.database() : nullptr;
}

/// A new list of the drawable layers, the rows of the choice's active layers selected.
DlgListHandle MarkedLayerList(MapDatabase& db)
{
    const DlgListHandle list = LyrListCreate(db, kNoLayer, kLpickDrawableMask);
    if (list.value == 0)
        return list;
    std::vector<int> rows;
    std::vector<LayerId> layers;
    for (int row = LyrListNextItem(db, list, -1, 0); row >= 0; row = LyrListNextItem(db, list, row, 0)) {
        rows.push_back(row);
        layers.push_back(LyrListItemLayer(db, list, row));
    }
    const std::vector<bool> marks = LpickCopyMarks(LpickChoice(), layers);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (marks[i])
            DlgListRowState(list, rows[i], DlgRowOp::Select);
    return list;
}

/// The layers of the list's selected rows.
std::vector<LayerId> SelectedLayers(MapDatabase& db, DlgListHandle list)
{
    std::vector<LayerId> layers;
    for (int row = LyrListNextItem(db, list, -1, 0); row >= 0; row = LyrListNextItem(db, list, row, 0))
        if (DlgListRowState(list, row, DlgRowOp::IsSelected) == 1)
            layers.push_back(LyrListItemLayer(db, list, row));
    return layers;
}

/// Makes the layers of the list's selected rows the active ones.
void ApplyMarks(MapDatabase& db, DlgListHandle list)
{
    LpickSetMarked(SelectedLayers(db, list));
    ToolUpdateButtons(DrawTarget::Page, true);
}

} // namespace

void LpickRegisterActiveLayerDialog()
{
    DlgSchema schema{kLpickDialog, "activelayer.ui", sizeof(ActiveLayerDlgState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kLpickLayerList, "Layers", DlgControlType::List, DlgBind(&ActiveLayerDlgState::layers),
         notSaved | DlgControlFlags::RaiseOnClick, static_cast<std::uint16_t>(FrameworkEvent::ControlFirst),
         0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, 0, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

std::intptr_t SACTLYRDLGFILTER(Dialog& dialog, const DlgEvent& event)
{
    MapDatabase* db = Db();
    if (db == nullptr)
        return 1;
    if (!event.Is(FrameworkEvent::ControlFirst) || event.item != kLpickLayerList)
        return 1;
    DlgListHandle list;
    {
        const DlgStateLock state(dialog);
        if (const ActiveLayerDlgState* record = state.As<ActiveLayerDlgState>())
            list = DlgListHandle{record->layers};
    }
    if (!list)
        return 1;
    ApplyMarks(*db, list);
    DlgEnd(dialog, kDlgOk);
    return 1;
}

bool LpickRunDialog()
{
    if (Db() == nullptr)
        return false;
    if (DlgFindSchema(kLpickDialog) == nullptr)
        LpickRegisterActiveLayerDialog();
    const ActiveLayerChoice before = LpickChoice();
    // The list is made here rather than as the dialog starts, so that it is freed however the
    // dialog ends.
    const DlgListHandle list = MarkedLayerList(*Db());
    if (list.value == 0)
        return false;
    ActiveLayerDlgState state{list.value};
    // A click has applied the marks already; OK takes those the keys made.
    if (DlgModal(WindowFrame(), kLpickDialog, state, SACTLYRDLGFILTER) == kDlgOk && Db() != nullptr)
        ApplyMarks(*Db(), list);
    DlgListFree(list);
    const ActiveLayerChoice& after = LpickChoice();
    return after.marked != before.marked || after.layers != before.layers;
}
