// What the error path needs of the application shell, which sits far above it. Start-up installs
// the shell's answers; until then the defaults below hold, which is also what tests run with.
#pragma once

#include "platform/handles.h"

#include <functional>

struct QelShell
{
    /// The window that owns the error boxes; none by default.
    std::function<WindowHandle()> frameWindow;
    /// True once the shell's second start-up stage has completed: error boxes then beep first.
    std::function<bool()> ready;
    /// The debug level (environment variable DEBUG or option d); 0 by default.
    std::function<int()> debugLevel;
    /// The Save and Terminate box that a fatal internal error shows before the program ends; none
    /// by default.
    std::function<void()> panicBox;
    /// Ends the program with the code; by default std::exit. An internal error that gets control
    /// back goes on as a warning.
    std::function<void(int)> exit;
};

/// Installs the shell's answers; an empty member keeps its default. Returns the previous set.
QelShell QelSetShell(QelShell shell);

/// The installed answers for the frame window and the debug level, or their defaults; the system
/// services read them too (the heap's boxes and debug fill).
WindowHandle ShellFrameWindow();
int ShellDebugLevel();

/// Ends the program through the installed exit (std::exit by default); the table engine's
/// untrapped errors end it so. Returns only when an installed exit returns.
void ShellExit(int code);
