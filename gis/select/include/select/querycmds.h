// The menu commands of the query dialogs: select by layer, by value and by location, Find and
// ZIP-code matching.
#pragma once

class CommandTable;

/// Registers the commands in the program's command table.
void SelRegisterQueryCommands(CommandTable& table);
