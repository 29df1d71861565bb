// The end of the desktop session as this system announces it (see sessionend.cpp).
#pragma once

/// Gives SIGTERM and SIGHUP their default action again; the frame's end calls it.
void SessionEndUnwatch();
/// True from the signal until the session ends: what pumps events stops, as on a close request.
bool SessionEndPending();
/// True while an operation pumps events (WindowPumpEvents runs).
bool EventPumpRunning();
