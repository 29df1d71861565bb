// The framework of a script host that runs no Qt of its own (the rest is in window.h).
#pragma once

/// True while the framework runs through FrameworkStartForScript: the host runs no event loop, so
/// the library serves pending events itself.
bool FrameworkOwnedByScript();

/// True when no one can answer a window: the framework runs for a script host without a display.
/// Modal dialogs and prompts that no responder answers then end at once as cancelled (reported on
/// standard error), as message boxes take their default answer, so that an unattended script
/// never waits for a click that cannot come.
bool FrameworkUnattended();

/// Reports on standard error that a dialog was cancelled because no one can answer it.
void FrameworkReportUnanswered(const char* what);
