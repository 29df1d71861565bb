// The preferences dialog, shared by the preferences' own files. Internal to the shell.
#pragma once

#include "shell/prefs.h"

/// Runs dialog 515 over the record; its result (1 OK).
int IniPrefsDialogRun(PrefsRecord& record);
