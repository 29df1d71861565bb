// The page redraw: the one routine that draws the whole page layout (background, the frame, the
// map frame and its insets, the map drawing, the legends, scale bar and title, the page drawing,
// the frame's outline), in a fixed order, with draw hooks that other parts register for overlays,
// the record marks of a redraw, and the redraw-state word that suspends map redraws.
//
// The same routine serves the page window, the printer and pictures; PageOutputTarget tells them
// apart, and everything window-only (hooks, the marks of the window, the off-screen image, the
// redraw suspension, quiet mode and the key-input redraw mode) applies to window output alone, so
// that a printout is never blank because the screen's redraws were switched off.
#pragma once

#include "display/page.h"

#include <cstdint>

/// A draw hook: called in its phase of every window redraw; a negative result stops the redraw.
using DrawHookFn = DrawResult (*)();

inline constexpr int kDrawHookSlots = 10;
/// Phase bit that disables a hook (the phase then never matches).
inline constexpr std::uint8_t kDrawHookDisabled = 0x80;
/// Hook phases: before the map frames, after them, after the frame's outline, and at the end.
inline constexpr std::uint8_t kDrawPhaseBeforeMaps = 1;
inline constexpr std::uint8_t kDrawPhaseAfterMaps = 2;
inline constexpr std::uint8_t kDrawPhaseOverlay = 3;
inline constexpr std::uint8_t kDrawPhaseEnd = 4;

/// Draws the page layout as the draw mode and output target say, into the drawing context the
/// caller has connected (printing, pictures) or, on window output, into the page window. 0 or
/// more done; kDrawUserStop when Cancel was pressed (the abort flag is cleared); kDrawPrinterStop
/// when the printer's cancel stopped it; any other negative value is the failing step's result.
/// The graphics stacks, the temporary marks and the drawing context are always restored.
DrawResult MapRedraw();

/// The first free hook slot, taken by the callback; -1 when all ten are taken.
int MapAddDrawHook(DrawHookFn callback, std::uint8_t phase);
/// Clears the slot of the callback; its slot or -1.
int MapRemoveDrawHook(DrawHookFn callback);
/// The first slot holding the callback (null finds a free slot); -1 when none.
int MapFindDrawHook(DrawHookFn callback);
int MapDisableDrawHook(DrawHookFn callback);
int MapEnableDrawHook(DrawHookFn callback);
/// On window output, calls every enabled hook of the phase in slot order; the first negative
/// result, else the last result, 0 when none ran. Other outputs: 0 at once.
DrawResult MapRunDrawHooks(std::uint8_t phase);

/// What the drawing objects' painter is asked: to draw the map drawing or the page drawing, or to
/// note that the page was cleared.
inline constexpr int kPaintMapDrawing = 0, kPaintPageDrawing = 1, kPaintPageCleared = -1;
/// The drawing objects' painter, installed by the drawing-object store: draws the drawing that
/// `which` names (only selected objects when selectedOnly), or notes a cleared page. None draws no
/// drawing objects.
using DrawingPainterFn = DrawResult (*)(int which, bool selectedOnly);
DrawingPainterFn MapSetDrawingPainter(DrawingPainterFn painter);
/// Calls the installed painter; 0 when none is installed.
DrawResult MapPaintDrawing(int which, bool selectedOnly);

/// The program's one redraw-state word: kMapRedrawSuspended holds map redraws, kMapRedrawResume
/// lifts that, and kMapRedrawRunning is set while a redraw runs; 0 clears every bit. The status
/// bar's StatSetRedrawFlags changes this word. A window redraw asked for while redraws are
/// suspended draws nothing; the change that ends the suspension invalidates the whole page (with
/// its map image) once, so nothing asked for meanwhile is lost.
inline constexpr std::uint16_t kMapRedrawRunning = 0x8000;
inline constexpr std::uint16_t kMapRedrawSuspended = 0x4000;
inline constexpr std::uint16_t kMapRedrawResume = 0x2000;
void MapSetRedrawFlags(std::uint16_t flags);
std::uint16_t MapRedrawFlags();

/// Suspends map redraws for its lifetime and resumes them at its end (a redraw asked for meanwhile
/// then happens once).
class MapRedrawSuspension
{
public:
    MapRedrawSuspension() { MapSetRedrawFlags(kMapRedrawSuspended); }
    ~MapRedrawSuspension() { MapSetRedrawFlags(kMapRedrawResume); }
    MapRedrawSuspension(const MapRedrawSuspension&) = delete;
    MapRedrawSuspension& operator=(const MapRedrawSuspension&) = delete;
};

/// The marks a redraw uses on records: on window output the fixed drawn and labelled bits; on
/// other outputs two bits reserved for that redraw, so the window's marks stay as they were.
struct DrawMarks
{
    std::uint16_t drawn = 0;
    std::uint16_t labelled = 0;
    std::uint16_t point = 0; // the symbol pass in the window's map frame
};
const DrawMarks& MapDrawMarks();

/// The printer's progress and abort check, installed by printing: given the features drawn so
/// far, true to cancel. None (the default) never cancels.
using PrintAbortCheck = bool (*)(std::int32_t drawn);
void MapSetPrintAbortCheck(PrintAbortCheck check);
/// Asks the installed check; true when printing was cancelled.
bool MapPrintCancelled(std::int32_t drawn);

/// Fills element a's viewport, seen through element b in the coordinate mode (clipped to the
/// client area unless clipToElement), with a solid fill of the colour.
void MapFillElementBackground(PageElementId a, PageElementId b, std::uint8_t mode, bool clipToElement,
                              ColourValue colour);
/// The whole visible page in the window background colour.
void MapClearPage();

/// The window background colour and the page colour of the colour library.
inline constexpr ColourValue kColourWindowBackground{0x1000000C};
inline constexpr ColourValue kColourPage{0x1000044F};
inline constexpr ColourValue kColourSystemWindow{0x10000005};

/// Begins an element: its coordinate frame current and, unless the draw mode is 1, its
/// background when framed. 0 when it is skipped (not present, no visible area, excluded by the
/// draw mode, or in draw mode 0 wholly hidden by a later opaque element that is drawn).
int PageBeginElement(int index);
/// Begin, content, end; the content's result.
DrawResult PageDrawElement(int index);
/// The element's outline, when present, visible and framed.
void PageEndElement(int index);
