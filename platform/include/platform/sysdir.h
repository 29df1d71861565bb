// The system directory: where the installation keeps what the program reads at run time (the
// system text file, the dialogs, support files). The host names it in the environment variable
// MEROSYS, share/tavor beside its own bin directory unless the user set it, so that an installed
// tree works wherever it is moved as a whole.
#pragma once

#include <string>

/// The environment variable that names the system directory.
inline constexpr const char* kSystemDirVariable = "MEROSYS";

/// The system directory: $MEROSYS when it is set and not empty, else share/tavor beside the
/// program's bin directory (the current directory before the application object exists).
std::string PlatformSystemDir();
