// The page redraw: the fixed order in which the page layout is drawn, the draw hooks, the marks a
// redraw puts on records and the redraw-state word.
//
// Invariants: every exit of MapRedraw after its first step pops what that step pushed, frees the
// temporary mark bits of a print or picture redraw and closes the drawing context it opened; the
// hook table never holds a callback twice unless it was added twice.
#include "display/redraw.h"

#include "db/database.h"
#include "display/image.h"
#include "display/labels.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/styles.h"
#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "qel/key.h"
#include "sys/events.h"

#include <array>

namespace {

struct DrawHook
{
    DrawHookFn callback = nullptr;
    std::uint8_t phase = 0;
};

struct RedrawState
{
    std::array<DrawHook, kDrawHookSlots> hooks{};
    std::uint16_t redrawFlags = 0;
    bool heldWhileSuspended = false; // a window redraw was asked for while redraws were suspended
    PrintAbortCheck printCheck = nullptr;
    DrawingPainterFn drawingPainter = nullptr;
    DrawMarks marks{DrawnFlag, RedrawFlag, SymbolFlag};
    DrawMarks windowMarks{DrawnFlag, RedrawFlag, SymbolFlag};
};

RedrawState& State()
{
    static RedrawState state;
    return state;
}

constexpr int kFirstDrawList[] = {kPageMapFrame, kPageInset1, kPageInset1 + 1, kPageInset1 + 2};
constexpr int kSecondDrawList[] = {7, 8, 9, 10, kPageMapLegend, kPageScaleBar, kPageTitle};

bool WindowOutput()
{
    return PageOutputTarget() == kOutputWindow;
}

/// Whether window output is switched off: the key-input redraw mode, quiet mode or a suspension.
bool WindowDrawingOff()
{
    return KeyRedrawMode() == KeyRedraw::Off || KeyQuietMode() ||
           (State().redrawFlags & kMapRedrawSuspended) != 0;
}

/// Clears the marks of the last redraw, or on other outputs takes two fresh bits for this one (when
/// none can be had, that redraw draws without marks).
void ResetDrawMarks(MapDatabase* db)
{
    RedrawState& s = State();
    s.marks = s.windowMarks;
    if (db == nullptr || db->flags == nullptr)
        return;
    if (WindowOutput()) {
        FlgChangeAll(*db, HighlightFlag | DrawnFlag | RedrawFlag | SymbolFlag, 0);
        return;
    }
    s.marks.drawn = FlgReserveBit(*db);
    s.marks.labelled = s.marks.drawn != 0 ? FlgReserveBit(*db) : 0;
    s.marks.point = 0;
    const auto bits = static_cast<std::uint16_t>(s.marks.drawn | s.marks.labelled);
    if (bits != 0)
        FlgChangeAll(*db, bits, 0);
    LblSetLabelledMark(s.marks.labelled);
}

void EndDrawMarks(MapDatabase* db)
{
    RedrawState& s = State();
    if (!WindowOutput() && db != nullptr && db->flags != nullptr) {
        if (s.marks.drawn != 0)
            FlgFreeBit(*db, s.marks.drawn);
        if (s.marks.labelled != 0)
            FlgFreeBit(*db, s.marks.labelled);
        LblSetLabelledMark(s.windowMarks.labelled);
    }
    s.marks = s.windowMarks;
}

/// Narrows a set clip window to the frame element's rectangle (a partial redraw).
void ClipToFrame()
{
    SmallRect clip;
    if (!SGrafGetClipWindow(clip))
        return;
    std::array<std::int32_t, 4> r{};
    const MapRect& vp = SGrafGetViewport(PageElementAt(kPageFrame).elementId);
    r = {vp.xmin, vp.ymin, vp.xmax, vp.ymax};
    SGrafCvtRects(r, kElemPageView, kCvtPageToVdc);
    MapRect narrowed{std::max<std::int32_t>(clip.xmin, std::min(r[0], r[2])),
                     std::max<std::int32_t>(clip.ymin, std::min(r[1], r[3])),
                     std::min<std::int32_t>(clip.xmax, std::max(r[0], r[2])),
                     std::min<std::int32_t>(clip.ymax, std::max(r[1], r[3]))};
    SGrafSetClipWindow(narrowed);
}

template <std::size_t N> DrawResult DrawList(const int (&list)[N])
{
    DrawResult result = 0;
    for (const int index : list) {
        result = PageDrawElement(index);
        if (result < 0)
            break;
    }
    return result;
}

/// The page's elements, hooks and outline in drawing order; the result at the point where it stopped.
DrawResult DrawPage(std::uint16_t mode)
{
    if (MapCheckThemes() == 0)
        return 0;
    if (WindowOutput())
        PageBeginElement(kPageVirtualPage);
    PageBeginElement(kPageFrame);
    DrawResult result = MapRunDrawHooks(kDrawPhaseBeforeMaps);
    if (result < 0)
        return result;
    ClipToFrame();
    result = DrawList(kFirstDrawList);
    if (result < 0)
        return result;
    result = MapRunDrawHooks(kDrawPhaseAfterMaps);
    if (result < 0)
        return result;
    if (mode == kDrawModeAll || mode == kDrawModeSelectedMapObjects) {
        result = MapPaintDrawing(kPaintMapDrawing, mode == kDrawModeSelectedMapObjects);
        if (result < 0)
            return result;
    }
    result = DrawList(kSecondDrawList);
    if (result < 0)
        return result;
    if (mode == kDrawModeAll || mode == kDrawModeSelectedElements) {
        result = MapPaintDrawing(kPaintPageDrawing, mode == kDrawModeSelectedElements);
        if (result < 0)
            return result;
    }
    PageEndElement(kPageFrame);
    return MapRunDrawHooks(kDrawPhaseOverlay);
}

} // namespace

DrawingPainterFn MapSetDrawingPainter(DrawingPainterFn painter)
{
    const DrawingPainterFn before = State().drawingPainter;
    State().drawingPainter = painter;
    return before;
}

DrawResult MapPaintDrawing(int which, bool selectedOnly)
{
    const DrawingPainterFn painter = State().drawingPainter;
    return painter != nullptr ? painter(which, selectedOnly) : 0;
}

DrawResult MapRedraw()
{
    const bool modePushed = SGrafPushCoordMode(kCoordWorld);
    const bool elementPushed = SGrafPushElement(kElemMap);
    const auto mode = static_cast<std::uint16_t>(MapDrawMode() & 3);
    if (PageOutputTarget() == kOutputAfterPrint)
        PageSetOutputTarget(kOutputWindow);
    const bool window = WindowOutput();
    auto popPushed = [&] {
        if (elementPushed)
            SGrafPopElement(false);
        if (modePushed)
            SGrafPopCoordMode(false);
    };
    if (window && WindowDrawingOff()) {
        // A suspension holds the redraw rather than dropping it: the resume asks for it again.
        if ((State().redrawFlags & kMapRedrawSuspended) != 0)
            State().heldWhileSuspended = true;
        popPushed();
        return 0;
    }
    std::uint16_t began = 0;
    if (window)
        began = SGrafBegin(WindowHandle{}, DcHandle{});
    if (window && KeyRedrawMode() == KeyRedraw::Erase)
        SGrafEraseWindow();
    if (KeyRedrawMode() == KeyRedraw::Erase)
        KeySetRedrawMode(KeyRedraw::On);
    // The redraw polls for Cancel itself, through the abort test: it must be on while it runs.
    const bool abortTest = EvtSetAbortTest(true);
    if (window)
        MapClearPage();
    State().redrawFlags |= kMapRedrawRunning;
    MapDatabase* db = DbCurrentDatabase();
    ResetDrawMarks(db);

    DrawResult result = DrawPage(mode);

    if (result >= 0 || result == kDrawUserStop)
        MapRunDrawHooks(kDrawPhaseEnd);
    if (result != kDrawUserStop)
        State().redrawFlags = 0;
    if (EvtPoll())
        result = kDrawUserStop;
    popPushed();
    EndDrawMarks(db);
    if (result == kDrawUserStop)
        EvtClearAbort();
    EvtSetAbortTest(abortTest);
    if (window)
        SGrafEnd(began);
    return result;
}

int MapFindDrawHook(DrawHookFn callback)
{
    const auto& hooks = State().hooks;
    for (std::size_t i = 0; i < hooks.size(); ++i)
        if (hooks[i].callback == callback)
            return static_cast<int>(i);
    return -1;
}

int MapAddDrawHook(DrawHookFn callback, std::uint8_t phase)
{
    const int slot = MapFindDrawHook(nullptr);
    if (slot >= 0)
        State().hooks[static_cast<std::size_t>(slot)] = {callback, phase};
    return slot;
}

int MapRemoveDrawHook(DrawHookFn callback)
{
    const int slot = MapFindDrawHook(callback);
    if (slot >= 0 && callback != nullptr)
        State().hooks[static_cast<std::size_t>(slot)] = {};
    return callback != nullptr ? slot : -1;
}

int MapDisableDrawHook(DrawHookFn callback)
{
    const int slot = callback != nullptr ? MapFindDrawHook(callback) : -1;
    if (slot >= 0)
        State().hooks[static_cast<std::size_t>(slot)].phase |= kDrawHookDisabled;
    return slot;
}

int MapEnableDrawHook(DrawHookFn callback)
{
    const int slot = callback != nullptr ? MapFindDrawHook(callback) : -1;
    if (slot >= 0)
        State().hooks[static_cast<std::size_t>(slot)].phase &= static_cast<std::uint8_t>(~kDrawHookDisabled);
    return slot;
}

DrawResult MapRunDrawHooks(std::uint8_t phase)
{
    if (!WindowOutput())
        return 0;
    DrawResult result = 0;
    for (const DrawHook& hook : State().hooks) {
        if (hook.callback == nullptr || hook.phase != phase)
            continue;
        result = hook.callback();
        if (result < 0)
            return result;
    }
    return result;
}

void MapSetRedrawFlags(std::uint16_t flags)
{
    std::uint16_t& word = State().redrawFlags;
    constexpr auto kResumeOrSuspend = static_cast<std::uint16_t>(kMapRedrawResume | kMapRedrawSuspended);
    if ((flags & kMapRedrawResume) != 0)
        word = static_cast<std::uint16_t>((word & ~kResumeOrSuspend) | (flags & ~kResumeOrSuspend));
    else if (flags != 0)
        word = static_cast<std::uint16_t>(word | flags);
    else
        word = 0;
    RedrawState& s = State();
    if (s.heldWhileSuspended && (word & kMapRedrawSuspended) == 0) {
        s.heldWhileSuspended = false;
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    }
}

std::uint16_t MapRedrawFlags()
{
    return State().redrawFlags;
}

const DrawMarks& MapDrawMarks()
{
    return State().marks;
}

void MapSetPrintAbortCheck(PrintAbortCheck check)
{
    State().printCheck = check;
}

bool MapPrintCancelled(std::int32_t drawn)
{
    const PrintAbortCheck check = State().printCheck;
    return PageOutputTarget() == kOutputPrinter && check != nullptr && check(drawn);
}
