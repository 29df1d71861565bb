// The smaller blocks of project and map files: the range tables of earlier map files ("Ranges"),
// the free-hand drawings of the page and the map, and the moved-label edits ("Labedits").
//
//   Ranges { RngA0 { ... } RngB12 { ... } }     earlier files: two tables of 34 range records
//   FreHandPag { ENDFILE }                      a drawing without objects
//   Labedits { }                                written empty, skipped when read
#pragma once

#include "tok/handler.h"
#include "tok/stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

/// The older range tables: two tables of kOlderRangeCount records of kOlderRangeSize bytes.
inline constexpr int kOlderRangeTables = 2;
inline constexpr int kOlderRangeCount = 34;
inline constexpr std::size_t kOlderRangeSize = 166;
/// The longest entry name of a "Ranges" block.
inline constexpr std::size_t kOlderRangeNameMax = 10;

/// Where the theme store keeps the older range tables. Until it installs them, ranges that are
/// read are dropped and the writer writes none.
struct WksOlderRangeStore
{
    bool (*store)(int table, int index, std::span<const std::byte, kOlderRangeSize> record) = nullptr;
    bool (*load)(int table, int index, std::span<std::byte, kOlderRangeSize> record) = nullptr;
};
WksOlderRangeStore WksSetOlderRangeStore(const WksOlderRangeStore& store);

/// Reads "Ranges" (parameter A the form name as a NUL-terminated text). Ok when at least one entry
/// was read and the "}" found. When fewer than both full tables were read, records 20 and 32 and
/// records 21 and 33 of both tables change places.
TokResult TOKBLK_RRANGES(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WRANGES(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// The drawings (parameter A): 1 the page's, 2 the map's; 101 and 102 those of earlier versions.
inline constexpr TokParam kDrawingPage = 1;
inline constexpr TokParam kDrawingMap = 2;
inline constexpr TokParam kDrawingOlderPage = 101;
inline constexpr TokParam kDrawingOlderMap = 102;

/// The free-hand drawing store's reader, writer and object count. Until the drawing store installs
/// them, drawings read are skipped and drawings are written without objects.
struct WksDrawingStore
{
    bool (*read)(TokStream& in, int drawing) = nullptr;   // reads up to the drawing's end mark
    bool (*write)(TokStream& out, int drawing) = nullptr; // writes the drawing with its header
    std::int32_t (*count)(int drawing) = nullptr;
    void (*clear)(int which) = nullptr; // 1 the page's objects, 2 the map's, 0 both
};
WksDrawingStore WksSetDrawingStore(const WksDrawingStore& store);

/// Deletes the objects of a drawing before a read: 1 the page's, 2 the map's, 0 both (the map's
/// first). Nothing until the drawing store is installed.
inline constexpr int kClearPageDrawing = 1;
inline constexpr int kClearMapDrawing = 2;
inline constexpr int kClearBothDrawings = 0;
void WksClearDrawings(int which);

TokResult TOKBLK_RDCMTS(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
/// Writes the drawing, "ENDFILE" alone when it holds no objects; a failed drawing write shows
/// message 5901 and the block is still closed.
TokResult TOKBLK_WRCMTS(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Moved labels are not kept in project files: the block is written empty and skipped when read.
TokResult TOKBLK_RLABEDIT(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WLABEDIT(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
