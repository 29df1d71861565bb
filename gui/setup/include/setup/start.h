// The set-up dialogs' part of the start-up: their schemas and their menu commands.
#pragma once

class CommandTable;

/// Registers the schemas of the Layers, New layer, Frames and change-projection dialogs.
void SetupRegisterDialogs();

/// Gives the command table the Layers, Frames and Projection commands.
void SetupRegisterCommands(CommandTable& table);

/// Destroys the kept Layers dialog (at the end of the program).
void SetupStop();
