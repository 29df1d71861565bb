// Layer-settings files: token files of the layer-settings kind that keep layers' settings beside
// a geographic file (its companion) and the user's defaults (DEFAULT.LAY, read into the template
// layers at start-up). This sets up which named blocks such a file holds and who reads and writes
// them; the block handlers belong to the workspace files, which install them here.
#pragma once

#include "tok/handler.h"

#include <string>

struct MapDatabase;

/// The handlers of the two blocks of a layer-settings file and parameter A of both (the resource
/// library).
struct LyrSettingsHandlers
{
    TokBlockReader readLyrSett = nullptr; // "LyrSett"
    TokBlockWriter writeLyrSett = nullptr;
    TokBlockReader readLayerSet = nullptr; // "LayerSet", the older form
    TokBlockWriter writeLayerSet = nullptr;
    TokParam resourceModule = 0;
};

/// Installs the handlers; until then the blocks are skipped when read and not written.
void LyrSetSettingsHandlers(MapDatabase& db, const LyrSettingsHandlers& handlers);

/// The names of the two blocks.
inline constexpr const char* kLyrSettBlock = "LyrSett";
inline constexpr const char* kLayerSetBlock = "LayerSet";

/// Reads a layer-settings file for the layers of one file (-1: all layers). Each block gets the
/// file's slot as data (null for all), the resource library as parameter A and, for "LyrSett",
/// the file handle as B; the database is the argument. 1 read, 0 failed (no such open file, or the
/// token-file layer failed and reported why).
int LyrReadSettingsFile(MapDatabase& db, const std::string& path, int file);
int LyrLoadAllSettings(MapDatabase& db, const std::string& path);

/// Writes a layer-settings file with the "LyrSett" block of one file; on success the dirty bytes
/// of the file's layers (and of their linked layers of the same file) are cleared. 1 or 0; after
/// a failure every dirty byte stays set.
int LyrWriteSettingsFile(MapDatabase& db, const std::string& path, int file);
