// Page elements: the numbered coordinate frames through which everything is drawn, their
// world-to-device transforms, the coordinate modes in which primitives read coordinates, and the
// conversions between the coordinate spaces.
//
// Element 2 maps page units onto the 16-bit virtual device coordinates (VDC) of the window or
// printer band being drawn; element 0 maps VDC onto the device; every other element maps its own
// world onto VDC through its viewport on the page. No space is flipped against another: a larger y
// is a larger y everywhere, and only the platform turns device y into screen rows.
//
// Invariants: every element's world and VDC extents are at least 1, so every conversion is
// defined, also before the first device is selected; element 18 is always valid and maps VDC onto
// itself; the current transform is a copy of the current element's record, refreshed whenever the
// mode is re-applied; a change of element 2 recomputes elements 3 to 18 before the setter returns.
#pragma once

#include "geometry/types.h"
#include "platform/dc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// Coordinate spaces: odd ones are 16-bit, even ones 32-bit.
enum class CoordSpace : std::uint8_t
{
    Device = 1,
    World = 2,
    Vdc = 3,
    Page = 6,
};

/// A conversion code: target space << 4 | source space.
using CvtCode = std::uint8_t;
inline constexpr CvtCode kCvtWorldToDevice = 0x12;
inline constexpr CvtCode kCvtDeviceToWorld = 0x21;
inline constexpr CvtCode kCvtVdcToDevice = 0x13;
inline constexpr CvtCode kCvtDeviceToVdc = 0x31;
inline constexpr CvtCode kCvtVdcToWorld = 0x23;
inline constexpr CvtCode kCvtWorldToVdc = 0x32;
inline constexpr CvtCode kCvtPageToWorld = 0x26;
inline constexpr CvtCode kCvtWorldToPage = 0x62;
inline constexpr CvtCode kCvtPageToVdc = 0x36;
inline constexpr CvtCode kCvtVdcToPage = 0x63;

/// The numbered coordinate frames of the page.
using PageElementId = std::uint8_t;
inline constexpr PageElementId kElemDevice = 0;
inline constexpr PageElementId kElemPageView = 2;
inline constexpr PageElementId kElemMap = 3;
inline constexpr PageElementId kElemVirtualPage = 4;
inline constexpr PageElementId kElemTitle = 5;
inline constexpr PageElementId kElemFrame = 6;
inline constexpr PageElementId kElemLegend1 = 7;
inline constexpr PageElementId kElemLayerLegend = 11;
inline constexpr PageElementId kElemScaleBar = 12;
inline constexpr PageElementId kElemBw = 13;
inline constexpr PageElementId kElemInset1 = 14;
inline constexpr PageElementId kElemNone = 18;
inline constexpr int kElementCount = 19;

/// How primitives read the coordinates they are given.
using CoordMode = std::uint8_t;
inline constexpr CoordMode kCoordVdc = 0;   // VDC already
inline constexpr CoordMode kCoordPage = 2;  // page units, through element 2
inline constexpr CoordMode kCoordWorld = 3; // the current element's world
/// Or-ed with a mode: clip to the window's whole client area instead of the element.
inline constexpr std::uint8_t kCoordClipClient = 0x80;

/// The depth of the element and mode stacks.
inline constexpr int kGrafStackDepth = 9;

/// What the drawing goes to.
enum class OutputKind : std::int16_t
{
    PageWindow = 0,
    Printer = 1,
    Bitmap = 2,
    Picture = 3,
    None = -3,
};

struct ElementTransform
{
    std::uint8_t valid = 0;
    std::int32_t worldExtentX = 1;
    std::int16_t vdcExtentX = 1;
    std::uint16_t deviceExtentX = 1;
    std::int16_t vdcOriginX = 0;
    std::int32_t worldOriginX = 0;
    std::int32_t worldExtentY = 1;
    std::int16_t vdcExtentY = 1;
    std::uint16_t deviceExtentY = 1;
    std::int16_t vdcOriginY = 0;
    std::int32_t worldOriginY = 0;
    MapRect window{0, 0, 1, 1};
    MapRect viewport{0, 0, 1, 1};
    SmallRect vdcClip{0, 0, 0, 0};
    MapRect visibleViewport{-1, -1, 1, 1};
};

/// Restores every element, the stacks, the clip window and the output kind to their start-up
/// values (elements 0 and 2 valid on the default 640 x 480 rectangle, all others invalid but for
/// element 18). The graphics start-up calls it; so do tests.
void SGrafResetTransforms();

void SGrafSetWorldWindow(PageElementId element, const MapRect& rect);
/// Element 18's viewport is never stored.
void SGrafSetViewport(PageElementId element, const MapRect& rect);
const MapRect& SGrafGetWorldWindow(PageElementId element);
const MapRect& SGrafGetViewport(PageElementId element);
void SGrafRecalc(PageElementId element);

/// The record of an element in the table.
const ElementTransform& SGrafElement(PageElementId element);
/// The copy of the current element's record that conversions read.
const ElementTransform& SGrafCurrentTransform();

void SGrafSelectElement(PageElementId element);
PageElementId SGrafCurrentElement();
/// False (nothing changes) when the stack holds 9 already.
bool SGrafPushElement(PageElementId element);
/// False when the stack is empty; `all` empties it and re-selects its bottom entry.
bool SGrafPopElement(bool all);

/// Selects a mode, with kCoordClipClient or-ed in to clip to the client area.
void SGrafSetCoordMode(std::uint8_t modeAndFlag);
CoordMode SGrafGetCoordMode();
bool SGrafPushCoordMode(std::uint8_t modeAndFlag);
bool SGrafPopCoordMode(bool all);

/// Pushes a mode for a scope and pops it after (only when the push was taken).
class SGrafCoordModeScope
{
public:
    explicit SGrafCoordModeScope(std::uint8_t modeAndFlag) : pushed_(SGrafPushCoordMode(modeAndFlag)) {}
    ~SGrafCoordModeScope()
    {
        if (pushed_)
            SGrafPopCoordMode(false);
    }
    SGrafCoordModeScope(const SGrafCoordModeScope&) = delete;
    SGrafCoordModeScope& operator=(const SGrafCoordModeScope&) = delete;

private:
    bool pushed_;
};

/// Sets the clip flag and the connected DC's clip rectangle without changing the mode.
void SGrafApplyClip(std::uint8_t flag);
void SGrafClipToClient();
/// A rectangle (low 16 bits of each value, inclusive) limits every element's clip; none clears it.
/// An inverted rectangle is empty: nothing is drawn while it is set.
void SGrafSetClipWindow(std::optional<MapRect> rect);
/// False when no clip window is set.
bool SGrafGetClipWindow(SmallRect& out);
/// The visible part of the current element in the coordinates of the current mode.
const MapRect& SGrafCurrentExtent();

/// The queries: false when the element is invalid (or, with a clip window, nothing is left).
bool SGrafElementVdcRect(PageElementId element, SmallRect& out);
bool SGrafElementViewportRect(PageElementId element, MapRect& out);
bool SGrafElementWorldRect(PageElementId element, MapRect& out);

/// Sets the default rectangle that SGrafSelectDevice gives elements 0 and 2.
void SGrafSetDefaultDeviceRect(const SmallRect& rect);
/// Points elements 0 and 2 at the default rectangle and records the output kind; returns true.
bool SGrafSelectDevice(OutputKind kind);
OutputKind SGrafOutputKind();
void SGrafSetOutputKind(OutputKind kind);

// Conversions. Values travel in 32-bit cells whatever their space; a value of a 16-bit space is
// held sign-extended in the low 16 bits of its cell. A point is two cells, a rectangle four. A
// non-zero element is made current for the call; 0 means the current element. An unsupported code
// is an internal error: that value is left unchanged.

void SGrafCvtX(std::span<std::int32_t> cells, PageElementId element, CvtCode code);
void SGrafCvtY(std::span<std::int32_t> cells, PageElementId element, CvtCode code);
void SGrafCvtWidths(std::span<std::int32_t> cells, PageElementId element, CvtCode code);
void SGrafCvtHeights(std::span<std::int32_t> cells, PageElementId element, CvtCode code);
/// A length in hundredths of a point as a height in the current element's world units (a
/// legend's swatch size). It goes from page units to world units in one step, which is what the
/// way through VDC gives without its rounding to whole VDC units.
std::int32_t PtsLenConvert(std::int32_t hundredths);
/// cells holds x, y pairs.
void SGrafCvtPoints(std::span<std::int32_t> cells, PageElementId element, CvtCode code);
/// cells holds xmin, ymin, xmax, ymax quadruples.
void SGrafCvtRects(std::span<std::int32_t> cells, PageElementId element, CvtCode code);

/// Forward mapping of one axis: world value to VDC, wrapping in 16 bits.
std::int16_t SGrafForwardX(const ElementTransform& e, std::int32_t v);
std::int16_t SGrafForwardY(const ElementTransform& e, std::int32_t v);
/// The same without the 16-bit wrap: where the value really lies in VDC.
std::int64_t SGrafForwardWideX(const ElementTransform& e, std::int32_t v);
std::int64_t SGrafForwardWideY(const ElementTransform& e, std::int32_t v);
/// The same at a fine scale (1 to 4): `fine` times the VDC value, keeping to 1 / fine of a VDC
/// unit the fraction that SGrafForwardWideX / Y drop. A fine scale of 1 gives SGrafForwardWideX / Y.
std::int64_t SGrafForwardFineX(const ElementTransform& e, std::int32_t v, int fine);
std::int64_t SGrafForwardFineY(const ElementTransform& e, std::int32_t v, int fine);
/// Element 0's mapping of a fine VDC value to fine device units, `fine` of each to its unit.
std::int64_t SGrafFineToDeviceX(const ElementTransform& device, std::int64_t v, int fine);
std::int64_t SGrafFineToDeviceY(const ElementTransform& device, std::int64_t v, int fine);
/// Inverse mapping of one axis: VDC value to world.
std::int32_t SGrafInverseX(const ElementTransform& e, std::int16_t v);
std::int32_t SGrafInverseY(const ElementTransform& e, std::int16_t v);

SmallPoint SGrafWorldToVdc(MapPoint p);
MapPoint SGrafVdcToWorld(SmallPoint p);
SmallPoint SGrafPageToVdc(MapPoint p);
MapPoint SGrafVdcToPage(SmallPoint p);
/// World to page and back through the current element's window and viewport.
MapPoint SGrafWindowToViewport(MapPoint p);
MapPoint SGrafViewportToWindow(MapPoint p);

/// One coordinate by the current mode, to VDC.
std::int16_t SGrafModeToVdcX(std::int32_t v);
std::int16_t SGrafModeToVdcY(std::int32_t v);

/// The integer fields of a world-to-VDC mapping, given explicitly.
struct WorldVdcFields
{
    std::int32_t worldOriginX = 0, worldOriginY = 0;
    std::int32_t worldExtentX = 1, worldExtentY = 1;
    std::int16_t vdcOriginX = 0, vdcOriginY = 0;
    std::int16_t vdcExtentX = 1, vdcExtentY = 1;
};
/// World to VDC over many points: the fast path of fills and styled lines.
void SGrafWorldToVdcBatch(std::span<const MapPoint> source, std::span<SmallPoint> destination,
                          const WorldVdcFields& fields);
