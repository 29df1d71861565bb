// Handing a document or an address to the desktop's opener.
#pragma once

#include <string>

/// Opens a file or an address (program bytes) with the desktop's own application for it; never
/// through a shell, so the text cannot run a command. False when the desktop refused it.
bool DesktopOpen(const std::string& target);
