// The menu commands of the analysis operations and the registration of their dialogs.
#include "db/database.h"
#include "resources/commands.h"
#include "select/aggregate.h"
#include "select/analysis.h"
#include "select/buffer.h"
#include "select/calccol.h"
#include "select/combine.h"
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

void AnaRegisterDialogs()
{
    AggRegisterDialogs();
    CombineRegisterDialogs();
    BufferRegisterDialogs();
    CalcRegisterDialogs();
}

void SelRegisterAnalysisCommands(CommandTable& table)
{
    CmdRegisterPlain(table, Id(CommandId::TableAggregateByLocation), CmdUpdateTables,
                     OnDatabase(AggRunByLocationDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersCombineByValue), CmdUpdateLayers,
                     OnDatabase(GeopCombineByValueDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersCombineSelection), CmdUpdateLayers,
                     OnDatabase(GeopCombineSelectionDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersBuffer), CmdUpdateLayers, OnDatabase(GeopRunBufferDialog));
    CmdRegisterPlain(table, Id(CommandId::TableCalculateColumn), CmdUpdateTables, OnDatabase(CalcColDialog));
}
