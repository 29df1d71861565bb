// The drawing state that fills, styled lines, the clipper and the dot fill draw through.
//
// These operations take points in the units of the current coordinate mode (the current
// element's world units, page units, or device units as they stand) and paint into the connected
// drawing context. What they need of the element transforms, the coordinate mode and the
// connection is this small interface; the graphics layer's connection installs its own
// implementation, and GrafDeviceCanvas maps a world window linearly onto a device rectangle of
// a context, which is all that sample sheets and off-screen drawings need.
//
// Device coordinates (VDC) grow upward, as everywhere in the program. Conversions into VDC are
// 32-bit and unclipped: the callers clip first, so that what reaches the context fits 16 bits.
#pragma once

// platform/dc.h comes first: its ShapeParts enumeration must be declared before the ShapeParts
// function of geometry/types.h, which would otherwise hide it.
// clang-format off
#include "platform/dc.h"
#include "geometry/types.h"
// clang-format on

#include "platform/colour.h"
#include "platform/handles.h"

#include <optional>
#include <span>

class GrafCanvas
{
public:
    virtual ~GrafCanvas() = default;

    /// The connected drawing context; none when nothing is connected.
    virtual DcHandle Dc() const = 0;

    /// Current units to VDC, rounded to the nearest unit. Values outside 16 bits are the
    /// caller's to clip.
    virtual MapPoint ToVdc(MapPoint point) const = 0;
    /// VDC to current units.
    virtual MapPoint FromVdc(MapPoint vdc) const = 0;

    /// The current element's VDC clip rectangle (inclusive corners); none when the element is
    /// invalid or empty.
    virtual std::optional<MapRect> VdcClip() const = 0;

    /// The visible part of the current element in current units.
    virtual MapRect Extent() const = 0;

    /// Current units per VDC unit along x; in the layer legend the page's.
    virtual double UnitsPerVdc(bool legend) const = 0;

    /// A width in page units as VDC units (truncated).
    virtual int PageWidthToVdc(int pageWidth) const = 0;

    /// Whether the current element is the layer legend, whose lines are drawn in page units.
    virtual bool InLayerLegend() const { return false; }
    /// Converts points from world to page units in place and makes page units current until
    /// EndPageUnits (legend drawing); the base has one unit system and does nothing.
    virtual void BeginPageUnits(std::span<MapPoint> /*points*/) {}
    virtual void EndPageUnits() {}

    /// Quiet mode: clipped polygons are not painted.
    virtual bool Quiet() const { return false; }

    /// The VDC position of the page origin: pattern brushes are anchored there, so that a
    /// scrolled view shows no seams.
    virtual MapPoint PageOriginVdc() const { return {0, 0}; }

    /// Whether a colour draws anything on this device.
    virtual bool ColourVisible(ColourValue colour) const;
    /// The device colour of a colour value.
    virtual Rgb ColourRgb(ColourValue colour) const;
};

/// A canvas over a drawing context: the world window maps linearly onto the device rectangle
/// (both inclusive corners, y upward), page units are world units, and the clip rectangle is the
/// device rectangle.
class GrafDeviceCanvas : public GrafCanvas
{
public:
    GrafDeviceCanvas(DcHandle dc, const MapRect& world, const MapRect& device);

    DcHandle Dc() const override { return dc_; }
    MapPoint ToVdc(MapPoint point) const override;
    MapPoint FromVdc(MapPoint vdc) const override;
    std::optional<MapRect> VdcClip() const override;
    MapRect Extent() const override { return world_; }
    double UnitsPerVdc(bool legend) const override;
    int PageWidthToVdc(int pageWidth) const override;
    MapPoint PageOriginVdc() const override { return ToVdc({0, 0}); }

    /// Changes the world window (zooming and panning).
    void SetWorld(const MapRect& world);

private:
    DcHandle dc_;
    MapRect world_;
    MapRect device_;
    double sx_ = 1, sy_ = 1;
};

/// Installs the canvas that the fills, lines and clipper draw through (null: none), and gives
/// the one before.
GrafCanvas* GrafSetCanvas(GrafCanvas* canvas);
/// The installed canvas; null when none is.
GrafCanvas* GrafCurrentCanvas();

/// Installs a canvas for a scope.
class GrafCanvasScope
{
public:
    explicit GrafCanvasScope(GrafCanvas& canvas) : previous_(GrafSetCanvas(&canvas)) {}
    ~GrafCanvasScope() { GrafSetCanvas(previous_); }
    GrafCanvasScope(const GrafCanvasScope&) = delete;
    GrafCanvasScope& operator=(const GrafCanvasScope&) = delete;

private:
    GrafCanvas* previous_;
};
