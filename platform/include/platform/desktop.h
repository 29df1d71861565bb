// Handing a document or an address to the desktop's opener.
#pragma once

#include <optional>
#include <string>

/// Opens a text (program bytes) with the desktop's own application for it: an address that names
/// its scheme, or the path of an existing file or folder (a relative one from the working
/// directory). Any other text is refused without being opened. Never through a shell, so the text
/// cannot run a command. False when the text was refused or the desktop refused it.
bool DesktopOpen(const std::string& target);
/// The address DesktopOpen hands to the desktop for a text (a file's as a file URL); none when it
/// refuses the text.
std::optional<std::string> DesktopTarget(const std::string& target);
