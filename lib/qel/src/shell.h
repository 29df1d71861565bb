// The shell's answers, as installed with QelSetShell or their defaults.
#pragma once

#include "qel/shell.h"

WindowHandle ShellFrameWindow();
bool ShellReady();
int ShellDebugLevel();
void ShellPanicBox();
void ShellExit(int code);
