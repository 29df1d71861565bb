// The set-up dialogs' registrations.
#include "setup/start.h"

#include "resources/commands.h"
#include "setup/chgproj.h"
#include "setup/framesdlg.h"
#include "setup/layersdlg.h"
#include "setup/newlayer.h"
#include "shell/commands.h"
#include "shell/menustate.h"

// Registers the set-up dialogs' schemas and their three menu commands, and frees the layers dialog
// at the end.
void SetupRegisterDialogs()
{
    ThmRegisterLayersDialog();
    LyrRegisterNewLayerDialog();
    ThmRegisterFramesDialog();
    ThmRegisterChangeProjection();
}

// All three commands share CmdUpdateLayers, which makes them one menu group: its states are
// computed once per menu opening, not once per command.
void SetupRegisterCommands(CommandTable& table)
{
    const auto id = [](CommandId command) { return static_cast<std::uint16_t>(command); };
    CmdRegisterPlain(table, id(CommandId::LayersDialog), CmdUpdateLayers, ThmShowLayersDialog);
    CmdRegisterPlain(table, id(CommandId::LayersTheme), CmdUpdateLayers, ThmRunFrames);
    CmdRegisterPlain(table, id(CommandId::LayersProjection), CmdUpdateLayers, ThmRunChangeProjection);
}

void SetupStop()
{
    ThmFreeLayersDialog();
}
