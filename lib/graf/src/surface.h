// What fills, styled lines, the clipper, arrowheads and the dot fill need of the connection and
// the element transforms, read straight from the layer's own state: the connected DC, the current
// coordinate mode's conversions into VDC, the current element's clip and extent, and the painting
// of VDC regions and symbols through element 0.
//
// Conversions into VDC are 32-bit and unclipped: the callers clip first, so that what reaches the
// context fits 16 bits. Everything painted here leaves through element 0 (VDC to device), as the
// plain primitives do; no space is flipped.
//
// Shapes reach the context in its fine units (platform/dcfine.h): on a screen whose pixel ratio is
// 2 a VDC unit of a window is one logical pixel and two fine units, and lines, outlines and fills
// keep that half pixel from the mode's units to the device, so that they land on the screen's own
// pixels. Fine VDC is VDC times the connection's fine scale; at a fine scale of 1 it is VDC, and
// nothing is drawn otherwise than at a logical scale. Everything a caller sees (VDC, device
// rectangles, widths, picking) stays in whole VDC units.
#pragma once

#include "geometry/types.h"
#include "graf/forwardaxis.h"
#include "graf/symbols.h"
#include "platform/colour.h"
#include "platform/dc.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

/// Fine units of the connected DC to a VDC unit (1 with no DC).
int GrafFineScale();

/// The transform that maps the current mode's units onto VDC; none in VDC mode.
const ElementTransform* GrafModeTransform();
/// Whether two transforms take points along both axes alike, forward and back.
bool GrafSameAxes(const ElementTransform& a, const ElementTransform& b);

/// A point in the current coordinate mode as VDC, rounded, without the 16-bit wrap.
MapPoint GrafToVdc(MapPoint point);
/// The same in fine VDC at a fine scale (1 or GrafFineScale()): truncated to 1 / fine of a unit.
MapPoint GrafToFineVdc(MapPoint point, int fine);
/// A VDC point (16-bit range) in the current coordinate mode.
MapPoint GrafFromVdc(MapPoint vdc);

/// GrafToFineVdc prepared once for the many points of a shape: the current mode's axes into fine
/// VDC (a whole factor of `fine` in VDC mode), each result clamped to 32 bits. The mode and its
/// element must not change while it is used.
struct GrafModeAxes
{
    ForwardAxis x;
    ForwardAxis y;
    MapPoint operator()(MapPoint p) const
    {
        return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x(p.x), kCoordMin, kCoordMax)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(y(p.y), kCoordMin, kCoordMax))};
    }
};
GrafModeAxes GrafPrepareModeAxes(int fine);

/// The current element's VDC clip rectangle (inclusive corners); none when the element is invalid
/// or nothing of it is left.
std::optional<MapRect> GrafVdcClip();

/// Current units per VDC unit along x; page units per VDC unit in the layer legend.
double GrafUnitsPerVdc(bool legend);
/// A width in page units as VDC units, or fine VDC units at a fine scale (truncated).
int GrafPageWidthToVdc(int pageWidth, int fine = 1);

/// Whether the current element is the layer legend, whose lines are drawn in page units.
bool GrafInLayerLegend();
/// Converts world points to page units in place and makes page units current until
/// GrafEndPageUnits.
void GrafBeginPageUnits(std::span<MapPoint> points);
void GrafEndPageUnits();

/// The VDC position of the page origin: pattern brushes are anchored there, so that a scrolled
/// view shows no seams.
MapPoint GrafPageOriginVdc();

/// A VDC point on the device, through element 0.
DevicePoint GrafVdcPointToDevice(MapPoint vdc);
/// A fine VDC point in fine device units of the same scale, through element 0.
DevicePoint GrafFineVdcToDevice(MapPoint vdc, int fine);
/// GrafFineVdcToDevice of every point, into `out` (as long as `vdc`), with the device's mapping
/// prepared once.
void GrafFineVdcToDevicePoints(std::span<const MapPoint> vdc, int fine, std::span<DevicePoint> out);
/// A VDC length (along x) in device units, through element 0.
double GrafVdcWidthToDevice(double vdc);

/// A device rectangle in the connected DC's fine units.
DeviceRect GrafInFineUnits(const DeviceRect& rect);

/// Strokes a polyline of fine VDC points (at GrafFineScale()) with the pen, its runs of points
/// that fall together thinned first, without the buffer.
void GrafFineVdcPolyline(std::span<const MapPoint> points);

/// Paints VDC rings (fine VDC at `fine`, 1 or GrafFineScale()) as one even-odd region with the
/// brush (and with the current pen when `parts` holds the outline); the brush and background that
/// the connection cache holds are restored. Pending plain lines are painted first. False when no
/// DC is connected or no region was made.
bool GrafPaintVdcRegion(const std::vector<std::vector<MapPoint>>& rings, int fine, const Brush& brush,
                        const Background& background, ShapePartsMode parts);

/// GrafPaintVdcRegion for the rings of a shape in the current coordinate mode: each ring is
/// converted to fine VDC and on to the device in one go, with repeated points and the closing point
/// dropped at each stage and rings of fewer than three points left out. 1 when painted (or
/// collapsed on the device), 0 when no DC is connected or no ring has three VDC points, -1 when
/// no region was made.
int GrafPaintShapeRegion(const ShapeList& shape, const Brush& brush, const Background& background,
                         ShapePartsMode parts);

/// Paints an inclusive VDC rectangle (fine VDC at `fine`) in the same way.
bool GrafPaintVdcRect(const MapRect& rect, int fine, const Brush& brush, const Background& background,
                      ShapePartsMode parts);

/// Paints the symbol of a code 0 to 255 (its outline, else the fallback's) centred on the middle
/// of a device pixel, `size` device units a side, turned counter-clockwise, in a colour (placed
/// and painted in the DC's fine units, about the fine pixel in the middle of that pixel); then
/// restores the pen and brush that the connection cache holds. Placed outlines are cached by
/// code, size and angle. The parts painted; 0 for codes outside 0 to 255 or a symbol that misses
/// the context.
int GrafPaintSymbol(int code, DevicePoint pixel, double size, double rotationDegrees, Rgb colour);

/// The most placed symbols kept.
inline constexpr std::size_t kPlacedSymbolCache = 32;
