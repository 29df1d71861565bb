// The About dialog: the program's picture with its version, and on request the credits, which
// scroll through the picture while it opens like a curtain and close it again afterwards.
#pragma once

#include "platform/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t kAboutDialogId = 6023;

/// Registers the About dialog's schema.
void AppRegisterAboutDialog();

/// Runs the About dialog over the frame; returns 1.
int AppRunAbout();

/// The dialog's filter: puts the panel's painter in place as it starts; the Credits button plays
/// the credits. Returns 1.
std::intptr_t SABOUTFILTER(Dialog& dialog, const DlgEvent& event);
/// The panel's painter.
void SABOUTVOIDFILTER(DlgCanvas& canvas);

/// The lines of the credits text in the system directory (empty when it cannot be read).
std::vector<std::string> AppCreditsLines();

/// The pause between two steps of the credits, in milliseconds (tests make it 0).
void AppSetCreditsStepDelay(int milliseconds);
