// The graphics layer's module state: one struct for the whole layer, made by the start-up (or at
// first use) and dropped by the shutdown, so that every test starts from the start-up values.
#pragma once

#include "fillstate.h"
#include "graf/attr.h"
#include "graf/metrics.h"
#include "graf/symbols.h"
#include "graf/transform.h"
#include "linestate.h"
#include "platform/dc.h"
#include "platform/handles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct TransformState
{
    std::array<ElementTransform, kElementCount> table{};
    ElementTransform current{};
    PageElementId element = kElemMap;
    CoordMode mode = kCoordWorld;
    std::uint8_t clipFlag = 0;
    std::array<std::uint8_t, kGrafStackDepth> modeStack{};
    int modeDepth = 0;
    std::array<PageElementId, kGrafStackDepth> elementStack{};
    int elementDepth = 0;
    bool clipWindowSet = false;
    SmallRect clipWindow{};
    SmallRect effectiveClip{};
    MapRect currentExtent{};
    SmallRect defaultRect{0, 0, 639, 479};
    OutputKind output = OutputKind::PageWindow;
};

struct ColourSlotCache
{
    std::uint32_t value = 0xFFFFFFFFu; // forgotten
    std::uint32_t rgb = 0xFF000000u;   // no real colour has a fourth byte
};

struct ConnectState
{
    WindowHandle window;
    DcHandle dc;
    std::array<std::pair<WindowHandle, DcHandle>, 4> stack{};
    int depth = 0; // pairs
    WindowHandle defaultWindow;
    std::int16_t xfer = 0;
    bool rubberBand = false;
    bool patternWish = false;
    std::int16_t penWidth = 1; // fine units of the DC
    /// Fine units (dcfine.h) of the connected DC to its logical pixel, and so to a VDC unit on a
    /// window: the unit of the polyline buffer, the fills' rings and the pen width.
    int fineScale = 1;
    /// The DC's thinnest stroke in its logical pixels (platform/dc.h).
    double thinnestStroke = 1.0;
    ColourSlotCache line, fill, back, text, bit;
    Pen pen;
    Brush brush;
    Background background;
    Rgb textRgb = kRgbBlack;
    Rgb bitRgb = kRgbBlack;
};

/// The polyline buffer, in fine VDC units (VDC times the connection's fine scale).
struct PolylineState
{
    std::vector<MapPoint> runs; // runs of points; runStarts marks them
    std::vector<std::size_t> runStarts;
    bool open = false;
    bool breakRun = false;
    bool savedRubberBand = false;
    std::int16_t savedWidth = 1;
    MapPoint lastFlushed{};
    std::int16_t mode = 1;
    bool flushEnabled = true;
    bool flushing = false;
    std::uint8_t joinMode = 1;
    MapPoint penLast{};
    // Scratch of the unbuffered paths, kept so that drawing a line allocates nothing.
    std::vector<ShapePart> parts;    // a feature's parts
    std::vector<MapPoint> line;      // a feature's part in fine VDC
    std::vector<MapPoint> thinned;   // a polyline being thinned
    std::vector<DevicePoint> device; // a polyline on its way to the device
};

struct AttrState
{
    GraphicAttr current{};
    bool lineValid = false;
    bool fillValid = false;
    bool shadowValid = false;
    bool symbolValid = false;
    bool textValid = false;
    GraphicAttr shadowSave{};
};

struct TextState
{
    FontHandle textFont;
    FontHandle symbolFont;
    std::int32_t textHeight = 0;  // VDC em height of the text font
    std::int32_t symbolSize = -1; // VDC size of the symbol font
    bool symbolLast = false;
    std::int32_t ascent = 0, descent = 0;
};

struct ShapeState
{
    MapPoint pen{};
};

struct TrackState
{
    bool metricsMeasured = false;
    DeviceMetrics metrics{};
    std::uint16_t prefWidth = 0, prefHeight = 0;
    bool cellCached = false;
    std::int16_t cellWidth = 8, cellHeight = 16;
    bool tracking = false;
    TrackCallback callback;
    std::int16_t look = 2;
    MapPoint grid{1, 1};
    std::int16_t snapX = 250, snapY = 250;
    std::uint8_t savedJoin = 1;
};

/// A symbol placed at (0.5, 0.5) for a code, size and angle: drawing it elsewhere moves it by
/// whole device units.
struct PlacedSymbolCacheEntry
{
    int code = -1;
    double size = 0, rotation = 0;
    PlacedSymbol placed;
};

/// Rings on their way to the device, kept from one painted feature to the next so that painting
/// allocates nothing once the buffers have grown: the first `count` device rings are in use.
struct RingScratch
{
    std::vector<ShapePart> parts;
    std::vector<MapPoint> vdc;
    std::vector<std::vector<DevicePoint>> device;
    std::size_t count = 0;
};

struct GrafState
{
    TransformState transform;
    ConnectState connect;
    PolylineState polyline;
    AttrState attr;
    TextState text;
    ShapeState shape;
    TrackState track;
    LineState line;
    FillState fill;
    std::vector<PlacedSymbolCacheEntry> symbolCache; // the most recent last
    RingScratch rings;
};

/// The state while the graphics layer runs; null before its first use and after its shutdown.
extern GrafState* g_grafState;

/// Makes the state at first use.
GrafState& GrafMakeState();

/// The state, made at first use. Inline: every drawing call reaches the state through it.
inline GrafState& Graf()
{
    return g_grafState != nullptr ? *g_grafState : GrafMakeState();
}
