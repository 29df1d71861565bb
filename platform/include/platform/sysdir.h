// Where the program's files live: the system directory, where the installation keeps what the
// program reads at run time (the system text file, the dialogs, support files), and the user's
// own places under the XDG base directories. The host names the system directory in the
// environment variable MEROSYS, share/tavor beside its own bin directory unless the user set it,
// so that an installed tree works wherever it is moved as a whole.
#pragma once

#include <string>

/// The environment variable that names the system directory.
inline constexpr const char* kSystemDirVariable = "MEROSYS";

/// The system directory: $MEROSYS when it is set and not empty, else share/tavor beside the
/// folder of the library (so that a script host installed elsewhere, such as an interpreter, finds
/// it) when there is one, else share/tavor beside the program's bin directory; the current
/// directory before the application object exists.
std::string PlatformSystemDir();

/// The user's data directory of the program: $XDG_DATA_HOME/tavor, else ~/.local/share/tavor. The
/// path is only built; whoever writes there creates it.
std::string PlatformUserDataDir();

/// The user's documents directory (the XDG one), else the home directory.
std::string PlatformUserDocumentsDir();

/// The shared INI file kvo.ini: $XDG_CONFIG_HOME/tavor/kvo.ini, else ~/.config/tavor/kvo.ini.
std::string PlatformSharedIniPath();

/// The login name of the user who runs the program; empty when the system has none.
std::string PlatformLoginName();
