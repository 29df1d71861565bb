// The printer choice: the default printer or one of the system's printers, kept in the setup
// record by its native name ("device,driver,port") and its user name ("device on port").
#pragma once

#include "print/records.h"

class Dialog;

#include <optional>
#include <string>

/// The Printer Setup command: 0 after the dialog (chosen or cancelled), -1 when no printer exists
/// or the lists cannot be made.
int PrtCmdPrinterSetup();
/// Stores the printer chosen in the dialog's list as the setup's names; the native name to open
/// when a specific printer is chosen, none for the default printer.
std::optional<std::string> PrtTakeListChoice(PrintSetupRecord& setup);
void PrtRegisterPrinterSetupDialog();

/// The printer setup button of the print and page setup dialogs: closes the session, runs the
/// Printer Setup command and opens the session again on the printer now chosen. When that fails
/// with a specific printer it says so and ends the dialog (false); with the default printer it
/// tries once more as a specific one. True when the session is open again.
bool PrtChangePrinterFrom(Dialog& dialog, bool forPrinting);
