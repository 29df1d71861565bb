// The message box on the screen. Internal to the platform.
#pragma once

#include "platform/msgbox.h"

/// The object name of the box's window.
inline constexpr const char* kMsgBoxObjectName = "MessageBox";

/// Shows a box for the request and returns the button pressed. A box with an owner that exists is
/// a window of the owner's top-level window and modal to it; a box without one, or with the task
/// or system modal style, is modal to the whole program.
MsgBoxAnswer MsgBoxShowNow(const MsgBoxRequest& request);

/// True while a message box is up (shown, or being answered by the responder).
bool MsgBoxIsUp();
