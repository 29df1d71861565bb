// The framework of a script host that runs no Qt of its own (the rest is in window.h).
#pragma once

/// True while the framework runs through FrameworkStartForScript: the host runs no event loop, so
/// the library serves pending events itself.
bool FrameworkOwnedByScript();
