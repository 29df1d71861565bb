// The menu commands of select by layer, by value and by location, Find and ZIP-code matching.
#include "select/querycmds.h"

#include "db/database.h"
#include "resources/commands.h"
#include "select/find.h"
#include "select/locdialogs.h"
#include "select/query.h"
#include "select/zipmatch.h"
#include "shell/commands.h"
#include "shell/menustate.h"

namespace {

std::uint16_t Id(CommandId command)
{
    return static_cast<std::uint16_t>(command);
}

/// Runs a command on the current map database; 1 without one.
template <typename Run> CmdPlainHandler OnDatabase(Run run)
{
    return [run] {
        MapDatabase* db = DbCurrentDatabase();
        return db != nullptr ? run(*db) : 1;
    };
}

} // namespace

void SelRegisterQueryCommands(CommandTable& table)
{
    CmdRegisterPlain(table, Id(CommandId::SelectFind), CmdUpdateSelection, OnDatabase(FindDialog));
    CmdRegisterPlain(table, Id(CommandId::SelectByLayer), CmdUpdateSelection, OnDatabase(SelByLayerCommand));
    CmdRegisterPlain(table, Id(CommandId::SelectByValue), CmdUpdateSelection, OnDatabase(SelByValueCommand));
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
    dialog(CommandId::TableMatchZip, CmdUpdateTables, ZipMatchDialog);
}
