// The input gate of redraw pumps. Internal to the platform.
//
// While a gate is open, user input for any widget other than the allowed window (and its
// children) is kept back, in order, and queued framework events wait; the screen is still served.
// Kept input is replayed, in order, once no gate is open and no drawing context is open.
#pragma once

#include "platform/handles.h"

class QObject;

class InputGate
{
public:
    explicit InputGate(WindowHandle allowed);
    ~InputGate();
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;
};

/// True while a gate is open.
bool InputGateHolds();

/// True when user input for the receiver, and for every window inside it, would be kept back now.
/// Test support drives windows only when their input is not kept, as a user's input would reach
/// them.
bool InputGateKeeps(const QObject* receiver);

/// Replays kept input when no gate and no drawing context is open.
void InputGateReplay();
