// The select-layer prompt.

#include "windows/layerpick.h"

#include "db/database.h"
#include "lyrnew/lookup.h"
#include "messages/windows.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"

// Asks the user for one layer out of a list the caller passes in, and returns the chosen layer or
// an empty id. The dialog is described once as a schema, whose list control is bound to the handle
// in SelectLayerState and raises kSelectLayerPicked for a pick. The filter ends the dialog with
// OK's result on that event, so both ways of choosing lead to the same scan of the rows. The
// choice is read from the row states of the passed list after the dialog has closed.
void LpickRegisterDialogs()
{
    DlgSchema schema{kSelectLayerDialog, "selectlayer.ui", sizeof(SelectLayerState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kSelectLayerList, "Layers", DlgControlType::List, DlgBind(&SelectLayerState::layers),
         notSaved | DlgControlFlags::PickRaises, kSelectLayerPicked, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, 0, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

namespace {

/// The prompt's filter: its caption and help, and a picked row (a double click) ends it.
std::intptr_t SSELECTLAYERFILTER(Dialog& dialog, const DlgEvent& event, const std::string& title,
                                 HelpContext help)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        WindowSetText(DlgWindow(dialog), title);
        AppAddCaptionHelp(DlgWindow(dialog), help);
        DlgRefill(dialog, kSelectLayerList);
    } else if (event.code.value == kSelectLayerPicked) {
        DlgEnd(dialog, kDlgOk); // a picked row is the choice
    }
    return 1;
}

} // namespace

LayerId LpickRunSelectLayer(const std::string& title, DlgListHandle layers, HelpContext help)
{
    MapDatabase* db = DbCurrentDatabase();
    // An empty handle, counts that cannot be had and a list without rows all come to 0 rows, and
    // so to the one message below.
    const auto counts = layers ? DlgListCounts(layers) : std::nullopt;
    const int rows = counts ? static_cast<int>(counts->rows) : 0;
    if (db == nullptr || rows <= 0) {
        MsgBox(WindowFrame(), MsgText(kMsgTableNoLayer), MsgText(kMsgTableCaption), MsgBoxStyle::Ok);
        return {};
    }
    if (DlgFindSchema(kSelectLayerDialog) == nullptr)
        LpickRegisterDialogs();
    // The first row is marked before the dialog opens, so that a choice is already there when it
    // appears.
    DlgListRowState(layers, 0, DlgRowOp::Mark);
    SelectLayerState state{layers.value};
    const int result = DlgModal(WindowFrame(), kSelectLayerDialog, state,
                                [&title, help](Dialog& dialog, const DlgEvent& event) {
                                    return SSELECTLAYERFILTER(dialog, event, title, help);
                                });
    if (result != kDlgOk)
        return {};
    // The first selected row wins; with none selected the result is the same empty id as for
    // Cancel.
    for (int row = 0; row < rows; ++row)
        if (DlgListRowState(layers, row, DlgRowOp::IsSelected) == 1)
            return LyrListItemLayer(*db, layers, row);
    return {};
}
