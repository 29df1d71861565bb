// The application's debug level: 0 unless the environment variable DEBUG or the command-line
// option d sets one at start-up. The heap fills blocks with marker bytes while it is not 0.
#pragma once

/// The current debug level.
int AppDebugLevel();

/// Sets the debug level (start-up, and tests that need the debug behaviour).
void AppSetDebugLevel(int level);
