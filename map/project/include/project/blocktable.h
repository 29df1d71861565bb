// The block table of project and map files: which named blocks such a file holds, who reads and
// writes each, the data each covers and the mask bits by which a caller picks blocks for one read
// or write. The same table keeps the remembered settings of dialogs, which the dialog runner finds
// by dialog id.
//
// Invariants: the table is built once, in the fixed order of kMapFileBlockCount entries, and is
// never changed afterwards except for the instance counts of the token-file driver. Blocks of
// earlier versions are read and never written. A dialog-state block whose dialog has no schema
// when the table is built takes part in no read or write (its mask is 0), since its record cannot
// be laid out; the same holds for blocks whose handlers are not installed (WksForeignHandlers).
#pragma once

#include "tok/blocks.h"
#include "tok/handler.h"

#include <array>
#include <cstdint>

/// Bits of a map-block mask: an entry takes part when its mask shares a bit with the caller's.
namespace MapBlock {
inline constexpr std::uint32_t kFiles = 0x0001;      // open files, layers, layer settings, themes
inline constexpr std::uint32_t kPageLayout = 0x0002; // page windows and viewports, frames, palette
inline constexpr std::uint32_t kMapFrame = 0x0004;   // the map frame's window, title, scale bar
inline constexpr std::uint32_t kZoomMap = 0x0008;
inline constexpr std::uint32_t kZoomInsetA = 0x0010;
inline constexpr std::uint32_t kZoomInsetB = 0x0020;
inline constexpr std::uint32_t kZoomInsetC = 0x0040;
inline constexpr std::uint32_t kZoomProjection = 0x0080;
inline constexpr std::uint32_t kWorldWindows = 0x00F8; // the map's and the insets' world windows
inline constexpr std::uint32_t kOlderLayerSets = 0x0100;
inline constexpr std::uint32_t kLegends = 0x0300;
inline constexpr std::uint32_t kOlderThemes = 0x0400;
inline constexpr std::uint32_t kLabelEdits = 0x0800;
inline constexpr std::uint32_t kDrawings = 0x1000;
inline constexpr std::uint32_t kDialogSettings = 0x4000;
inline constexpr std::uint32_t kAll = 0xFFFFFFFF;
} // namespace MapBlock

inline constexpr int kMapFileBlockCount = 82;

/// The zoom record: the rectangles of the map and of the three insets, and the projection name.
inline constexpr std::size_t kZoomProjectionSize = 30;
struct WksZoomRecord
{
    std::int32_t map[4] = {};
    std::int32_t insets[3][4] = {};
    char projection[kZoomProjectionSize] = {};
};
WksZoomRecord& WksZoom();

/// The handlers and records of blocks whose contents other parts of the program own. A null
/// handler leaves its block out of every read and write; a null record makes the block keep its
/// own buffered copy of the dialog's settings.
struct WksForeignHandlers
{
    TokBlockReader readFileLoad = nullptr; // "FileGeo", "FileAttr", "FileDP"
    TokBlockReader readDataFiles = nullptr;
    TokBlockWriter writeDataFiles = nullptr;
    TokBlockReader readLayerSettings = nullptr; // "LyrSett"
    TokBlockWriter writeLayerSettings = nullptr;
    TokBlockReader readOlderLayerSets = nullptr; // "LayerSet"
    /// "PgFrames", "MTitle", "Scale", "LLegend": the page's own records carried through a plain
    /// form; they replace the default dialog handlers over the records below.
    TokBlockReader readPageBlock = nullptr;
    TokBlockWriter writePageBlock = nullptr;
    void* pageFrames = nullptr; // records of the dialogs whose settings live with others
    void* titleSettings = nullptr;
    void* scaleBarSettings = nullptr;
    void* layerLegendSettings = nullptr;
    void* printerSetup = nullptr;
    void* pageSetup = nullptr;
    void* printSettings = nullptr;
    TokParam resourceModule = 0;
};

/// The handlers of every block whose owner is part of the program: the open files and the layer
/// settings of the workspace blocks, and the page's frames, title, scale bar and map legend. The
/// start-up and the build-time writers build their tables from it, so both hold the same blocks.
/// The schemas of those dialog blocks must be registered before the table is built.
WksForeignHandlers WksStandardHandlers();

/// Builds the map-file block table (and the configuration file's) once; later calls do nothing
/// and succeed. False when an entry cannot be added: the entries added so far stay.
bool WksBuildBlockTables(const WksForeignHandlers& handlers);

/// Frees the tables; WksMapBlockTable gives null afterwards.
void WksFreeBlockTables();

/// The tables; null before they are built.
TokBlkTable* WksMapBlockTable();

/// The blocks of earlier versions that are converted after a load, in this order.
inline constexpr int kOlderBlockCount = 13;
inline constexpr std::array<const char*, kOlderBlockCount> kOlderBlockNames = {
    "PgLaySet", "TitleSet", "ScaleSet", "ThemeVars", "RangeSet",  "DotSet", "ProporSet",
    "BaseLeg",  "Legends",  "Ranges",   "LayerSet",  "Workspace", "Windows"};
/// The index of each of those blocks in the map-file table; -1 before the table is built.
const std::array<int, kOlderBlockCount>& WksOlderBlockIndexes();

/// A form-state block reader for records whose first 16-bit word must not stay 1 (it becomes 0);
/// data is the record, parameter A the form's name.
TokResult TOKBLKEABRD(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
