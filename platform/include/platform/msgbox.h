// Message boxes. Every box of the program goes through MsgBox, so that a test, or a script host
// running unattended, can answer boxes itself (MsgBoxSetResponder) instead of a person.
//
// With no responder and no display (no application object, or the offscreen platform), a box is
// not shown: its text goes to standard error and the default button is taken. A shown box with an
// owner window (the frame, a child window, a dialog or a control) belongs to the owner's top-level
// window and is modal to it; without one, or with TaskModal or SystemModal, to the whole program.
#pragma once

#include "platform/handles.h"

#include <functional>
#include <string>

/// Buttons, icon and modality of a box; combine one value of each group.
enum class MsgBoxStyle : unsigned
{
    Ok = 0x0000,
    OkCancel = 0x0001,
    YesNoCancel = 0x0003,
    YesNo = 0x0004,
    ButtonMask = 0x000F,
    IconStop = 0x0010,
    IconQuestion = 0x0020,
    IconExclamation = 0x0030,
    IconInformation = 0x0040,
    IconMask = 0x00F0,
    TaskModal = 0x2000,
    SystemModal = 0x1000,
};

constexpr MsgBoxStyle operator|(MsgBoxStyle a, MsgBoxStyle b)
{
    return static_cast<MsgBoxStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr MsgBoxStyle operator&(MsgBoxStyle a, MsgBoxStyle b)
{
    return static_cast<MsgBoxStyle>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}

/// The button that ended a box. The framework reports the keys that answer it: Enter for OK,
/// Escape for Cancel.
enum class MsgBoxAnswer : int
{
    Ok = 13,
    Cancel = 27,
    Yes = 6,
    No = 7,
};

/// What a responder is asked.
struct MsgBoxRequest
{
    WindowHandle owner;
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    MsgBoxStyle style;
};

/// Shows a box and returns the button pressed. Texts are in the program's byte encoding
/// (Windows-1252 or UTF-8) and are converted for display here.
MsgBoxAnswer MsgBox(WindowHandle owner, const std::string& text, const std::string& caption,
                    MsgBoxStyle style);

/// Answers every following box with the responder instead of showing it; an empty function
/// restores the real boxes. Returns the previous responder.
using MsgBoxResponder = std::function<MsgBoxAnswer(const MsgBoxRequest&)>;
MsgBoxResponder MsgBoxSetResponder(MsgBoxResponder responder);

/// Sounds the system bell once.
void PlatformBeep();
