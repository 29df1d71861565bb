// The select-multiple-features dialog.
#include "messages/select.h"
#include "platform/dialog.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/window.h"
#include "qel/message.h"
#include "select/analysis.h"
#include "select/dialogs.h"
#include "select/find.h"
#include "select/locdialogs.h"
#include "select/query.h"
#include "select/sortorders.h"
#include "select/zipmatch.h"

namespace {

/// On initialisation the list control shows the candidates.
std::intptr_t SSELMFEATDLGFILTER(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit))
        DlgRefill(dialog, kSelPickItemList);
    return 1;
}

} // namespace

// The pick dialog's schema is registered last, so SelRunPickDialog can look for that one schema to
// learn whether this whole function has already run.
void SelRegisterDialogs()
{
    SortRegisterDialogs();
    QryRegisterDialogs();
    LocRegisterDialogs();
    ZipRegisterDialogs();
    FindRegisterDialogs();
    AnaRegisterDialogs();
    DlgSchema schema{kSelPickDialog, "selpick.ui", sizeof(SelPickState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kSelPickItemList, "Candidates", DlgControlType::List, DlgBind(&SelPickState::candidates), notSaved,
         0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, 0, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

// Returns an index into `rows`, or -1 when the list cannot be made or the dialog ends with
// anything but OK.
int SelRunPickDialog(const std::vector<std::string>& rows)
{
    if (DlgFindSchema(kSelPickDialog) == nullptr)
        SelRegisterDialogs();
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    if (!list)
        return -1;
    // Rows are appended in vector order to a new list, so list row n stands for rows[n] and the
    // row found below can be returned as it is.
    for (const std::string& row : rows)
        DlgListSetCell(list, DlgListAppendRow(list), 0, row, 0);
    DlgListRowState(list, 0, DlgRowOp::Mark);
    SelPickState state{list.value};
    const int result = DlgModal(WindowFrame(), kSelPickDialog, state, SSELMFEATDLGFILTER);
    int chosen = -1;
    if (result == kDlgOk) {
        chosen = 0;
        for (int row = 0; row < static_cast<int>(rows.size()); ++row)
            if (DlgListRowState(list, row, DlgRowOp::IsSelected) == 1) {
                // The lowest selected row wins; if OK was pressed with no row selected, the result
                // stays 0.
                chosen = row;
                break;
            }
    }
    // The dialog state merely borrows this handle, and the selection is read from the list after
    // the dialog closes, so it is freed last.
    DlgListFree(list);
    return chosen;
}
