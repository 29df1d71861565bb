// The print layout: which part of the page goes onto which sheet, and where on it.
//
// From the page's frame rectangle, the page setup's margins and the printer's sheet metrics it
// makes one tile per sheet for a print mode. Lengths on the page and the sheet are thousandths of
// an inch; device rectangles are printer pixels. Every rectangle here has y growing upward: on the
// sheet from its lower edge, like the page, so that the first row of sheets holds the low y of the
// page and a margin at the low y of the page lies at the lower edge of the sheet. The tiles are in
// the order the sheets print: the rows from the top of the page (its high y) down, each from the
// left; the overhang pieces of actual size after them. Made from the low y up, the rows printed
// the foot of the page first.
//
// Invariants after a layout function: tiles that touch share their boundary coordinate; no tile's
// page rectangle reaches past the page rectangle's high x or high y; a layout holds at most
// kPrtMaxTiles tiles, and a layout that would need more has none (`tiles` empty, `failed` set).
#pragma once

#include "geometry/types.h"
#include "platform/print.h"
#include "print/records.h"

#include <array>
#include <cstdint>
#include <vector>

/// The most tiles a layout holds.
inline constexpr int kPrtMaxTiles = 1260;

/// One sheet of a layout.
struct PrintTile
{
    MapRect device;          // where it prints, printer pixels
    MapRect sheet;           // the same area on the sheet
    MapRect page;            // the part of the page it shows
    std::int32_t weight = 0; // records in its map area + 40
};

/// The nine cells from which tiles take their sheet rectangles: the first row of sheets (low y),
/// the middle rows and the last row, each in the first column, middle columns and the last.
enum PrtCell : std::uint8_t
{
    kCellFirstLeft,
    kCellFirstMiddle,
    kCellFirstRight,
    kCellMiddleLeft,
    kCellCentre,
    kCellMiddleRight,
    kCellLastLeft,
    kCellLastMiddle,
    kCellLastRight,
    kCellCount,
};

/// The state of one layout. PrtLayout computes everything up to the cells; a layout function
/// fills the grid and the tiles.
struct PrintLayout
{
    MapRect page{};                              // P: the frame rectangle, grown by PrtFitAspect
    MapRect page0{};                             // P0: before growth
    std::int32_t pageWidth = 0, pageHeight = 0;  // P0's extents + 1
    MapRect printablePx{};                       // the printable area in pixels
    std::int32_t pl = 0, pb = 0, pr = 0, pt = 0; // the printable area in thousandths (low, high)
    std::int32_t printW = 0, printH = 0;
    std::int32_t sheetWidth = 0, sheetHeight = 0;
    std::int32_t minLeft = 0, minRight = 0, minBottom = 0, minTop = 0; // the printer's margins
    MapRect area{};   // A: the printable area inside the page setup's margins
    MapRect areaPx{}; // D: the same in pixels
    std::array<MapRect, kCellCount> cells{};
    int columns = 1, rows = 1;
    std::int32_t totalWidth = 0, totalHeight = 0; // the grid's sheet area (tiled)
    std::uint16_t dpiX = kPrintResolution, dpiY = kPrintResolution;
    PrintMode mode = PrintMode::Fitted;
    std::vector<PrintTile> tiles;
    bool failed = false;
};

/// Pixels to thousandths of an inch and back, rounding half up.
std::int32_t PrtPixelsToThou(std::int32_t pixels, std::uint16_t dpi);
std::int32_t PrtThouToPixels(std::int32_t thou, std::uint16_t dpi);

/// Computes the sheet geometry of a layout from the job's attributes, the page setup's margins and
/// the page's frame rectangle. Must run before each layout function.
void PrtLayout(PrintLayout& layout, const PrintJobAttr& job, const PageSetupRecord& setup,
               const MapRect& frame);

/// Grows a rectangle symmetrically until its height-to-width ratio is `ratio`; it never shrinks.
void PrtFitAspect(float ratio, MapRect& rect);

/// Mode 0: the page 1:1, centred on one sheet or continued over as many as it needs. A page wider
/// (taller) than the area inside the margins but not than the span to the far printable edge is
/// printed on one sheet reaching into that margin, still 1:1.
void PrtLayoutActualSize(PrintLayout& layout);
/// Mode 1: the whole page at the largest scale that fits inside the margins, centred.
void PrtLayoutFitted(PrintLayout& layout);

/// Mode 2's grid: columns and rows of whole sheets for the page setup's page size, and whether the
/// paper is better turned.
struct PrtGrid
{
    int columns = 1, rows = 1;
    bool turn = false;
};
PrtGrid PrtTileGrid(const PrintJobAttr& job, const PageSetupRecord& setup);
/// Mode 2: the page scaled uniformly over the grid; the page setup's margins stay on the outer
/// edges of the grid only.
void PrtLayoutTiled(PrintLayout& layout, const PrtGrid& grid);

/// Runs the layout function of a mode (after PrtLayout).
void PrtLayoutMode(PrintLayout& layout, PrintMode mode, const PrtGrid& grid);
