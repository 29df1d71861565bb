// The change of the map's coordinate system: a dialog of the systems of the dictionary with a
// description of the chosen one; on OK every open geographic file and point table is re-projected
// into it, one after the other, and the label heights of all layers are derived again.
#pragma once

#include "platform/dialog.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kChangeProjectionDialog = 1151;
inline constexpr std::size_t kProjDescriptionSize = 100;
/// The longest list of closed files that the message after a cancel shows.
inline constexpr std::size_t kClosedFilesMax = 255;

struct ChangeProjectionState
{
    std::uint32_t systems; // the list of systems (a DlgList)
    char description[kProjDescriptionSize + 1];
};

void ThmRegisterChangeProjection();

/// The Projection command: runs the dialog; 1.
int ThmRunChangeProjection();

/// The description of a system of the dictionary; empty for a name it does not hold.
std::string ThmCoordSysDescription(std::string_view name);

/// Puts the map and every open geographic file and point table into the named system, as OK does.
/// A cancel during the first file puts the map back into its old system and changes nothing
/// else; a cancel during a later file closes that file and every later one and names them.
void ThmChgProjApply(std::string_view name);

/// Appends a file name to the list of closed files, after ", ", within kClosedFilesMax.
void ThmAddClosedName(std::string& list, std::string_view name);
