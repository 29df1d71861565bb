// Start and end of the graphics layer's module state.
#pragma once

/// Makes a fresh state: every transform, cache, buffer and switch at its start-up value.
void GrafStart();
/// Releases the fonts and drops the state.
void GrafStop();
