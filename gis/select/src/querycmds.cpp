// The menu commands of select by layer, by value and by location, Find and ZIP-code matching.
#include "select/querycmds.h"

#include "db/database.h"
#include "resources/commands.h"
#include "select/query.h"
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
    CmdRegisterPlain(table, Id(CommandId::SelectByLayer), CmdUpdateSelection, OnDatabase(SelByLayerCommand));
    CmdRegisterPlain(table, Id(CommandId::SelectByValue), CmdUpdateSelection, OnDatabase(SelByValueCommand));
}
