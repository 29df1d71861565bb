// The menu commands of the analysis operations and the registration of their dialogs.
#include "cmdreg.h"
#include "select/aggregate.h"
#include "select/analysis.h"
#include "select/buffer.h"
#include "select/calccol.h"
#include "select/combine.h"
#include "shell/menustate.h"

using sel::Id;
using sel::OnDatabase;

// Fills the command table with five analysis commands and passes dialog registration on to the
// modules that supply the dialogs. Each entry joins a command id, an update handler and a dialog
// function wrapped by OnDatabase.
void AnaRegisterDialogs()
{
    AggRegisterDialogs();
    CombineRegisterDialogs();
    BufferRegisterDialogs();
    CalcRegisterDialogs();
}

void SelRegisterAnalysisCommands(CommandTable& table)
{
    // Table commands take CmdUpdateTables and layer commands CmdUpdateLayers, so a new entry must
    // pick the handler that matches its id.
    CmdRegisterPlain(table, Id(CommandId::TableAggregateByLocation), CmdUpdateTables,
                     OnDatabase(AggRunByLocationDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersCombineByValue), CmdUpdateLayers,
                     OnDatabase(GeopCombineByValueDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersCombineSelection), CmdUpdateLayers,
                     OnDatabase(GeopCombineSelectionDialog));
    CmdRegisterPlain(table, Id(CommandId::LayersBuffer), CmdUpdateLayers, OnDatabase(GeopRunBufferDialog));
    CmdRegisterPlain(table, Id(CommandId::TableCalculateColumn), CmdUpdateTables, OnDatabase(CalcColDialog));
}
