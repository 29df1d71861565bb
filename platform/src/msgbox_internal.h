// The message box on the screen. Internal to the platform.
#pragma once

#include "platform/msgbox.h"

#include <cstdint>

/// The object name of the box's window.
inline constexpr const char* kMsgBoxObjectName = "MessageBox";

/// Shows a box for the request and returns the button pressed. A box with an owner that exists is
/// a window of the owner's top-level window and modal to it; a box without one, or with the task
/// or system modal style, is modal to the whole program.
MsgBoxAnswer MsgBoxShowNow(const MsgBoxRequest& request);

/// The number of message boxes shown so far (those the responder answered included); a change
/// tells that a box came up meanwhile.
std::uint32_t MsgBoxesShown();
