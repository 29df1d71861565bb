// The drawing-context connection: which (window, DC) pair the graphics layer draws into, the
// stack that lets drawing stretches nest, and the drawing state last sent to the DC (transfer
// mode, pen width and style, five colours), which is sent again only when it changes.
//
// Invariants: drawing happens only between SGrafBegin and the SGrafEnd that receives its flags;
// the stack holds at most four pairs; every connection selects coordinate mode 3 and forgets the
// cached state, so the next setter sends its value. A setter or primitive that finds no DC shows
// a fixed message naming itself and sends nothing.
#pragma once

#include "platform/colour.h"
#include "platform/dc.h"
#include "platform/handles.h"

#include <cstdint>
#include <string_view>

/// Flags of SGrafBegin: the DC was fetched here, a pair was pushed.
inline constexpr std::uint16_t kGrafBeganFetched = 1;
inline constexpr std::uint16_t kGrafBeganPushed = 2;

/// The most pairs the DC stack holds.
inline constexpr int kGrafDcStackPairs = 4;

/// Transfer modes.
inline constexpr std::int16_t kXferNormal = 0;
inline constexpr std::int16_t kXferRubberBand = 1;
inline constexpr std::int16_t kXferPattern = 2;

/// Connects a window or a DC for a stretch of drawing. With neither, the default window. Returns
/// the flags that SGrafEnd takes; 0 when the window or DC is connected already.
std::uint16_t SGrafBegin(WindowHandle window, DcHandle dc);
/// Undoes the SGrafBegin that gave the flags, reconnecting the pair it replaced.
void SGrafEnd(std::uint16_t flags);
void SGrafConnect(WindowHandle window, DcHandle dc);

/// Begins and ends a drawing stretch for a scope.
class SGrafSession
{
public:
    SGrafSession(WindowHandle window, DcHandle dc) : flags_(SGrafBegin(window, dc)) {}
    ~SGrafSession() { SGrafEnd(flags_); }
    SGrafSession(const SGrafSession&) = delete;
    SGrafSession& operator=(const SGrafSession&) = delete;
    std::uint16_t Flags() const { return flags_; }

private:
    std::uint16_t flags_;
};

/// The window used when SGrafBegin gets neither window nor DC (the page window).
void SGrafSetDefaultWindow(WindowHandle window);
WindowHandle SGrafDefaultWindow();

DcHandle SGrafGetDC();
WindowHandle SGrafGetWindow();
bool SGrafHasDC();

/// Shows a misuse message of the graphics layer ("Called bar while no DC").
void SGrafMisuse(std::string_view text);
/// Shows "Called <name> while no DC" and returns false when no DC is connected.
bool SGrafNeedDC(std::string_view name);

void SGrafResetAttrs();

void SetXferMode(std::int16_t mode);
bool SGrafSetRubberBandMode(bool on);
bool SGrafGetRubberBandMode();
/// Gathers what the current context inverts until SGrafEndInvertUnion and inverts it once then, so
/// that overlapping exclusive-or drawings show their union (DcBeginInvertUnion).
void SGrafBeginInvertUnion();
void SGrafEndInvertUnion();
void SGrafSetPatternXfer(bool wanted);

/// Sets the pen width (device units); also the join tolerance of the polyline buffer.
void setlnwidth(std::int16_t width);
std::int16_t SGrafPenWidth();
/// Dotted pen (on) or solid; false when no DC is connected.
bool SetZEFLineStyle(int on);

void SGrafSetLineColor(ColourValue colour);
void SGrafSetFillColor(ColourValue colour);
void SGrafSetBackColor(ColourValue colour);
void SGrafSetTextColor(ColourValue colour);
void SGrafSetBitColor(ColourValue colour);
void SGrafSetColor(ColourValue colour);
/// False only for the no-colour value.
bool SGrafColorVisible(ColourValue colour);

/// What the cache last sent: the pen, the brush, the background and the text and bit colours.
Pen SGrafCurrentPen();
const Brush& SGrafCurrentBrush();
const Background& SGrafCurrentBackground();
