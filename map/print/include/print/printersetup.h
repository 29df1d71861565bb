// The printer choice: the default printer or one of the system's printers, kept in the setup
// record by its native name ("device,driver,port") and its user name ("device on port").
#pragma once

#include "print/records.h"

#include <optional>
#include <string>

/// The Printer Setup command: 0 after the dialog (chosen or cancelled), -1 when no printer exists
/// or the lists cannot be made.
int PrtCmdPrinterSetup();
/// Stores the printer chosen in the dialog's list as the setup's names; the native name to open
/// when a specific printer is chosen, none for the default printer.
std::optional<std::string> PrtTakeListChoice(PrintSetupRecord& setup);
void PrtRegisterPrinterSetupDialog();
