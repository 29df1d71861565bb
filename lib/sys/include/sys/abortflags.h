// The user-abort flag that the status bar's Cancel button raises, and the switch of the abort
// test that long drawing runs every few features. Event polling reads both.
#pragma once

/// Raises the user-abort flag (Cancel pressed).
void EvtRequestAbort();

/// Clears the user-abort flag (at the start of each map redraw).
void EvtClearAbort();

/// True while the user-abort flag is raised.
bool EvtAbortRequested();

/// Switches the abort test of long drawing on or off (it is on at load); returns the previous
/// setting.
bool EvtSetAbortTest(bool on);

/// True while the abort test is on.
bool EvtAbortTestOn();
