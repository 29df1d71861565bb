// The menu commands of select by layer, by value and by location, Find and ZIP-code matching.
#include "select/querycmds.h"

#include "cmdreg.h"
#include "select/find.h"
#include "select/locdialogs.h"
#include "select/query.h"
#include "select/zipmatch.h"
#include "shell/menustate.h"

using sel::Id;
using sel::OnDatabase;

void SelRegisterQueryCommands(CommandTable& table)
{
    // Commands wrapped directly in OnDatabase hand back their own return value.
    CmdRegisterPlain(table, Id(CommandId::SelectFind), CmdUpdateSelection, OnDatabase(FindDialog));
    CmdRegisterPlain(table, Id(CommandId::SelectByLayer), CmdUpdateSelection, OnDatabase(SelByLayerCommand));
    CmdRegisterPlain(table, Id(CommandId::SelectByValue), CmdUpdateSelection, OnDatabase(SelByValueCommand));
    // The location and ZIP dialogs return a result of their own, which this wrapper drops in
    // favour of a constant 1. The function pointer is captured by value because the registered
    // command is called long after this lambda's parameters are gone.
    const auto dialog = [&](CommandId command, CmdUpdateFn update, std::int32_t (*run)(MapDatabase&)) {
        CmdRegisterPlain(table, Id(command), update, OnDatabase([run](MapDatabase& db) {
                             run(db);
                             return 1;
                         }));
    };
    dialog(CommandId::SelectByLocationInside, CmdUpdateSelection, SelRunLocIDialog);
    dialog(CommandId::SelectByLocationOverlap, CmdUpdateSelection, SelRunLocODialog);
    dialog(CommandId::SelectByLocationNear, CmdUpdateSelection, SelRunLocNDialog);
    dialog(CommandId::SelectByLocationTouch, CmdUpdateSelection, SelRunLocTDialog);
    // Matching ZIP codes is enabled by the state of the tables, not by that of the selection.
    dialog(CommandId::TableMatchZip, CmdUpdateTables, ZipMatchDialog);
}
