// The whole program for the fuzz targets whose readers need it (projects, side files, imports,
// expressions over real layers): started once per process as a script host starts it, off-screen,
// with its homes in a folder of its own, every message box answered with OK and every file prompt
// cancelled. It is never shut down: the process ends with it.
//
// Invariants: the program's homes lie apart from the inputs' private folder, so FuzzClearDir never
// removes them; a sample copied for the inputs is copied afresh before each input that may change it
// (closing a file writes its settings beside it), so every input meets the same files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct MapDatabase;

/// Starts the program once (later calls do nothing). Aborts when it cannot start.
void FuzzStartProgram();

/// The running program's map database.
MapDatabase& FuzzDatabase();

/// Copies the members of a shipped sample ("world/world_countries" with ".zgx", ".dbf", ...) into
/// the private folder under the sample's own name, replacing earlier copies; the folder's path.
/// Aborts when a member is missing.
std::string FuzzCopySample(std::string_view sample, std::initializer_list<const char*> extensions);
