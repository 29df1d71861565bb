// Small helpers of the selection and analysis menu-command registrations.
#pragma once

#include "db/database.h"
#include "resources/commands.h"
#include "shell/commands.h"

#include <cstdint>

namespace sel {

/// The number under which the command table knows a command.
inline std::uint16_t Id(CommandId command)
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

} // namespace sel
