// The drawing-context connection, its stack, and the cache of drawing state last sent to the DC.
#include "graf/connect.h"

#include "graf/attr.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "platform/dcfine.h"
#include "qel/error.h"
#include "state.h"

#include <string>

namespace {

ConnectState& C()
{
    return Graf().connect;
}

std::uint32_t PackedRgb(ColourValue colour)
{
    return ClrRgbPacked(ClrToRgb(colour));
}

// Normal and pattern modes both copy, so a switch between them sends the pen again with the same
// raster.
RasterCode PenRaster(std::int16_t mode)
{
    return mode == kXferRubberBand ? RasterCode::Invert : RasterCode::Copy;
}

/// The brush's code 2 of pattern fills copies like code 1 here: patterns carry their own
/// transparency through the background.
RasterCode BrushRaster(std::int16_t mode)
{
    return mode == kXferRubberBand ? RasterCode::Invert : RasterCode::Copy;
}

void SendPen()
{
    if (SGrafPolylinesOpen())
        SGrafFlushPolylines(); // buffered lines keep the pen they were drawn with
    if (SGrafHasDC())
        DcSetPen(C().dc, C().pen);
}

void SendBrush()
{
    if (SGrafHasDC())
        DcSetBrush(C().dc, C().brush);
}

void Push(WindowHandle window, DcHandle dc)
{
    ConnectState& c = C();
    if (c.depth >= kGrafDcStackPairs) {
        SGrafMisuse("SGrafBegin/SGrafEnd DC stack overflow");
        return;
    }
    c.stack[c.depth++] = {window, dc};
}

/// Pops the top pair; false when nothing remains below it to reconnect.
bool Pop()
{
    ConnectState& c = C();
    if (c.depth < 1) {
        SGrafMisuse("SGrafBegin/SGrafEnd DC stack underflow");
        return false;
    }
    --c.depth;
    // The top entry is the current connection itself, so popping at depth 1 leaves nothing to
    // return to; from depth 2 the caller reconnects stack[0].
    return c.depth >= 1;
}

/// Compares a colour with its slot; true when the RGB changed and must be sent.
bool Changed(ColourSlotCache& slot, ColourValue colour)
{
    if (slot.value == colour.value)
        return false;
    // Remembering the value even when the RGB turns out unchanged lets the next call with it stop
    // at the first test, before the conversion.
    slot.value = colour.value;
    const std::uint32_t rgb = PackedRgb(colour);
    if (rgb == slot.rgb)
        return false;
    slot.rgb = rgb;
    return true;
}

} // namespace

// Returns the flags that SGrafEnd needs to undo this call. Zero means the window or DC was already
// connected: nothing was pushed, no state was reset, and SGrafEnd(0) leaves the connection alone.
std::uint16_t SGrafBegin(WindowHandle window, DcHandle dc)
{
    ConnectState& c = C();
    std::uint16_t flags = 0;
    if (!window && !dc)
        window = c.defaultWindow;
    if (window) {
        if (window == c.window)
            return 0;
        if (!dc) {
            dc = DcGetWindow(window);
            // Marks the DC as obtained here, so SGrafEnd releases it; a DC passed in by the caller
            // is not released.
            flags |= kGrafBeganFetched;
        }
        Push(window, dc);
        flags |= kGrafBeganPushed;
        SGrafConnect(window, dc);
        return flags;
    }
    if (dc == c.dc)
        return 0;
    Push(WindowHandle{}, dc);
    SGrafConnect(WindowHandle{}, dc);
    return kGrafBeganPushed;
}

void SGrafEnd(std::uint16_t flags)
{
    ConnectState& c = C();
    if ((flags & ~(kGrafBeganFetched | kGrafBeganPushed)) != 0)
        SGrafMisuse("Bad param in SGrafEnd() - stack is getting hit");
    // Buffered lines must go out while the DC is still held, before the release below.
    if (flags != 0)
        SGrafFlushPolylines();
    if ((flags & kGrafBeganFetched) != 0) {
        if (!c.window)
            SGrafMisuse("SGrafEnd: trying to close a NULL DC");
        else
            DcRelease(c.dc);
    }
    if (flags != 0) {
        // Cleared before the reconnect, since SGrafConnect flushes when c.dc is set and the DC may
        // just have been released.
        c.window = {};
        c.dc = {};
    }
    if ((flags & kGrafBeganPushed) != 0 && Pop()) {
        const auto [window, dc] = c.stack[c.depth - 1];
        // Reconnecting resets the pen, brush, background and attributes to their defaults, so an
        // outer caller must set its drawing state again after the inner end.
        SGrafConnect(window, dc);
    }
}

void SGrafConnect(WindowHandle window, DcHandle dc)
{
    ConnectState& c = C();
    // Flushes while c.dc is still the old DC, to which the buffered lines belong.
    if (c.dc)
        SGrafFlushPolylines();
    c.window = window;
    c.dc = dc;
    c.fineScale = dc ? DcFineScale(dc) : 1;
    c.thinnestStroke = dc ? DcGetCaps(dc).thinnestStroke : 1.0;
    if (!dc)
        SGrafMisuse("Connecting SGraf to a NULL DC");
    SGrafSetCoordMode(kCoordWorld);
    // Comes after c.dc is assigned because it sends the default pen, brush and background to that
    // DC.
    SGrafResetAttrs();
}

void SGrafSetDefaultWindow(WindowHandle window)
{
    C().defaultWindow = window;
}

WindowHandle SGrafDefaultWindow()
{
    return C().defaultWindow;
}

DcHandle SGrafGetDC()
{
    return C().dc;
}

WindowHandle SGrafGetWindow()
{
    return C().window;
}

bool SGrafHasDC()
{
    return static_cast<bool>(C().dc);
}

void SGrafMisuse(std::string_view text)
{
    ErrShowText(text);
}

bool SGrafNeedDC(std::string_view name)
{
    if (SGrafHasDC())
        return true;
    SGrafMisuse("Called " + std::string(name) + " while no DC");
    return false;
}

void SGrafResetAttrs()
{
    ConnectState& c = C();
    c.line = c.fill = c.back = c.text = c.bit = ColourSlotCache{};
    SGrafClearAttr();
    c.rubberBand = false;
    c.xfer = kXferNormal;
    c.patternWish = false;
    c.penWidth = 1;
    c.pen = Pen{};
    c.brush = Brush{};
    c.background = Background{};
    if (c.dc) {
        DcSetPen(c.dc, c.pen);
        DcSetBrush(c.dc, c.brush);
        DcSetBackground(c.dc, c.background);
    }
}

void SetXferMode(std::int16_t mode)
{
    ConnectState& c = C();
    if (mode == c.xfer)
        return;
    c.xfer = mode;
    if (!SGrafNeedDC("SetXferMode"))
        return;
    c.pen.raster = PenRaster(mode);
    c.brush.raster = BrushRaster(mode);
    SendPen();
    SendBrush();
}

bool SGrafSetRubberBandMode(bool on)
{
    ConnectState& c = C();
    // Leaving rubber band mode picks up the latest patternWish, including one made while the mode
    // was on.
    SetXferMode(on ? kXferRubberBand : (c.patternWish ? kXferPattern : kXferNormal));
    c.rubberBand = on;
    return on;
}

bool SGrafGetRubberBandMode()
{
    return C().rubberBand;
}

void SGrafBeginInvertUnion()
{
    if (SGrafHasDC())
        DcBeginInvertUnion(C().dc);
}

void SGrafEndInvertUnion()
{
    if (SGrafHasDC())
        DcEndInvertUnion(C().dc);
}

void SGrafSetPatternXfer(bool wanted)
{
    ConnectState& c = C();
    // While rubber band mode is on, the wish is just remembered, so that inverted drawing is not
    // switched back to copying halfway.
    if (!c.rubberBand && wanted != c.patternWish)
        SetXferMode(wanted ? kXferPattern : kXferNormal);
    c.patternWish = wanted;
}

void setlnwidth(std::int16_t width)
{
    ConnectState& c = C();
    if (width == c.penWidth)
        return;
    c.penWidth = width;
    if (!SGrafNeedDC("setlnwidth"))
        return;
    c.pen.width = width;
    SendPen();
}

std::int16_t SGrafPenWidth()
{
    return C().penWidth;
}

bool SetZEFLineStyle(int on)
{
    if (!SGrafNeedDC("SetZEFLineStyle"))
        return false;
    // The dotted style does not outlast the next changed line colour, because SGrafSetLineColor
    // sets the pen back to solid; choose the colour first and the style second.
    C().pen.style = on != 0 ? PenStyle::Dot : PenStyle::Solid;
    SendPen();
    return true;
}

void SGrafSetLineColor(ColourValue colour)
{
    ConnectState& c = C();
    if (Changed(c.line, colour)) {
        if (!SGrafNeedDC("SGrafSetLineColor"))
            return;
        c.pen.colour = ClrToRgb(colour);
        c.pen.style = PenStyle::Solid;
        SendPen();
    }
    // Done even when the line colour was unchanged, because the bit colour may have been set
    // separately in between.
    SGrafSetBitColor(colour);
}

void SGrafSetBackColor(ColourValue colour)
{
    ConnectState& c = C();
    if (!Changed(c.back, colour))
        return;
    if (!SGrafNeedDC("SGrafSetBackColor"))
        return;
    c.background.colour = ClrToRgb(colour);
    DcSetBackground(c.dc, c.background);
}

void SGrafSetFillColor(ColourValue colour)
{
    ConnectState& c = C();
    // The slot is written without a comparison, so the brush is made solid and sent again even if
    // the colour is the same as last time.
    c.fill.value = colour.value;
    c.fill.rgb = PackedRgb(colour);
    if (!SGrafNeedDC("SGrafSetFillColor"))
        return;
    c.brush.style = BrushStyle::Solid;
    c.brush.colour = ClrToRgb(colour);
    SendBrush();
}

void SGrafSetTextColor(ColourValue colour)
{
    ConnectState& c = C();
    if (!Changed(c.text, colour))
        return;
    if (!SGrafNeedDC("SGrafSetTextColor"))
        return;
    c.textRgb = ClrToRgb(colour);
    DcSetTextColour(c.dc, c.textRgb);
}

void SGrafSetBitColor(ColourValue colour)
{
    ConnectState& c = C();
    if (!Changed(c.bit, colour))
        return;
    if (!SGrafNeedDC("SGrafSetBitColor"))
        return;
    // Unlike the text colour, this one is just stored; nothing goes to the DC here.
    c.bitRgb = ClrToRgb(colour);
}

void SGrafSetColor(ColourValue colour)
{
    // Checked once up front, so a missing DC is reported with one message instead of one per
    // colour.
    if (!SGrafNeedDC("SGrafSetColor"))
        return;
    SGrafSetLineColor(colour);
    SGrafSetFillColor(colour);
    SGrafSetTextColor(colour);
    SGrafSetBitColor(colour);
}

bool SGrafColorVisible(ColourValue colour)
{
    return !ClrIsNone(colour);
}

// Returns a copy, so a caller can keep a pen while later calls change the cached one; the brush
// and background come back as references that follow such changes.
Pen SGrafCurrentPen()
{
    return C().pen;
}

const Brush& SGrafCurrentBrush()
{
    return C().brush;
}

const Background& SGrafCurrentBackground()
{
    return C().background;
}
