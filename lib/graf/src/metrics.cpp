// Device metrics and rubber-band tracking.
#include "graf/metrics.h"

#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "platform/font.h"
#include "platform/window.h"
#include "qel/key.h"
#include "state.h"
#include "surface.h"

namespace {

// Keeps the screen's pixel and physical sizes, the default font cell and the state of one pointer
// track, all in the TrackState that K() returns. SGrafDeviceMetrics fills the metrics on demand
// and SGrafMetrics only returns them, so the first has to run before the second is of use. A track
// runs from SGrafTrackBegin through SGrafTrackMove to SGrafTrackEnd, with the caller's callback
// doing the drawing between SGrafRubberBandOn and SGrafRubberBandOff. Drawing the band a second
// time at the same place takes it off again.
constexpr std::uint16_t kFallbackPixelsX = 640;
constexpr std::uint16_t kFallbackPixelsY = 480;
constexpr std::uint16_t kFallbackPhysicalX = 8889;
constexpr std::uint16_t kFallbackPhysicalY = 6667;
constexpr std::int16_t kFallbackCellWidth = 8;
constexpr std::int16_t kFallbackCellHeight = 16;
constexpr std::int16_t kLookShown = 2;
constexpr std::int16_t kLookNone = -1;
/// The band's width in logical pixels: a band one pixel wide looks like one more boundary on a
/// map of many small areas and vanishes among them.
constexpr int kBandWidth = 2;

TrackState& K()
{
    return Graf().track;
}

/// The screen as the platform reports it: its size in pixels and its resolution. A screen counts
/// as measured when it reports a size.
bool MeasureScreen(std::uint16_t& pixelsX, std::uint16_t& pixelsY, int& dpiX, int& dpiY)
{
    const DeviceCaps caps = DcGetCaps(SGrafGetDC());
    // The resolutions must be positive too, since SGrafDeviceMetrics divides by one of them. The
    // outputs are written only after this test, so on failure the caller's fallback pixel sizes
    // survive.
    if (caps.width <= 0 || caps.height <= 0 || caps.dotsPerInchX <= 0 || caps.dotsPerInchY <= 0)
        return false;
    pixelsX = static_cast<std::uint16_t>(caps.width);
    pixelsY = static_cast<std::uint16_t>(caps.height);
    dpiX = caps.dotsPerInchX;
    dpiY = caps.dotsPerInchY;
    return true;
}

void Show(MapPoint& pointer, MapPoint& tracked, std::int16_t look)
{
    TrackState& k = K();
    bool drawn = false;
    // A band already on screen is drawn once more to remove it before the new look is set; a
    // negative look means that none is shown.
    if (k.look >= 0) {
        k.callback(pointer, tracked, kTrackDraw);
        SGrafBreakRun();
        drawn = true;
    }
    k.look = look;
    if (k.look >= 0) {
        k.callback(pointer, tracked, kTrackDraw);
        drawn = true;
    }
    if (drawn)
        SGrafFlush();
}

} // namespace

void SGrafSetScreenSizePrefs(std::uint16_t width, std::uint16_t height)
{
    // Metrics already measured do not change with this; the new size counts from the next
    // measurement, which SGrafResetDeviceMetrics makes possible.
    K().prefWidth = width;
    K().prefHeight = height;
}

int SGrafDeviceMetrics()
{
    TrackState& k = K();
    // Zero is returned only by the call that makes a measurement; 1 means that the values were
    // there already or are fallbacks.
    if (k.metricsMeasured)
        return 1;
    DeviceMetrics& m = k.metrics;
    std::uint16_t px = kFallbackPixelsX, py = kFallbackPixelsY;
    int dpiX = 0, dpiY = 0;
    const bool screen = SGrafHasDC() && MeasureScreen(px, py, dpiX, dpiY);
    bool measured = screen;
    // A preferred size needs both values. It counts as measured even without a screen, in which
    // case the pixel sizes are the fallback ones.
    if (k.prefWidth != 0 && k.prefHeight != 0) {
        m.physicalWidth = k.prefWidth;
        m.physicalHeight = k.prefHeight;
        measured = true;
    } else if (screen) {
        // The screen's own resolution, one value for both axes: square pixels stay square.
        const int dpi = dpiX;
        // Physical sizes are in thousandths of an inch: 1920 pixels at 96 dots per inch give
        // 20000.
        m.physicalWidth =
            static_cast<std::uint16_t>(std::uint32_t{px} * 1000 / static_cast<std::uint32_t>(dpi));
        m.physicalHeight =
            static_cast<std::uint16_t>(std::uint32_t{py} * 1000 / static_cast<std::uint32_t>(dpi));
    } else {
        m.physicalWidth = kFallbackPhysicalX;
        m.physicalHeight = kFallbackPhysicalY;
    }
    m.pixelWidth = px;
    m.pixelHeight = py;
    // Pixels per 1000 physical units, so 1920 over 20000 gives 96 again. The lower bound of 1
    // keeps a zero size from dividing by zero.
    m.perThousandX =
        static_cast<std::uint16_t>(std::uint32_t{px} * 1000 / std::max<std::uint32_t>(m.physicalWidth, 1));
    m.perThousandY =
        static_cast<std::uint16_t>(std::uint32_t{py} * 1000 / std::max<std::uint32_t>(m.physicalHeight, 1));
    // Fallback values are not marked as measured, so the next call tries the screen again.
    k.metricsMeasured = measured;
    return measured ? 0 : 1;
}

const DeviceMetrics& SGrafMetrics()
{
    return K().metrics;
}

void SGrafResetDeviceMetrics()
{
    // Clears only the mark; the old numbers stay readable until the next SGrafDeviceMetrics.
    K().metricsMeasured = false;
}

int SGrafDefaultFontSize(std::int16_t* width, std::int16_t* height)
{
    TrackState& k = K();
    // Only a size taken from the font is cached. While the font gives no information, the fallback
    // cell is returned with result 1 and the next call asks again.
    if (!k.cellCached) {
        const auto info = FontGetInfo(FontDefault());
        if (info) {
            k.cellWidth = static_cast<std::int16_t>(info->averageWidth);
            k.cellHeight = static_cast<std::int16_t>(info->height);
            k.cellCached = true;
        } else {
            k.cellWidth = kFallbackCellWidth;
            k.cellHeight = kFallbackCellHeight;
        }
    }
    if (height != nullptr)
        *height = k.cellHeight;
    if (width != nullptr)
        *width = k.cellWidth;
    return k.cellCached ? 0 : 1;
}

int SGrafDefaultLineHeight()
{
    std::int16_t height = 0;
    SGrafDefaultFontSize(nullptr, &height);
    // Never below 1, so that a caller can divide by it.
    return std::max<int>(height, 1);
}

int SGrafDefaultCharWidth()
{
    std::int16_t width = 0;
    SGrafDefaultFontSize(&width, nullptr);
    return std::max<int>(width, 1);
}

int SGrafWindowRect(MapRect& out)
{
    const WindowHandle window = SGrafGetWindow();
    if (!window)
        return 1;
    const DeviceRect r = WindowClientRect(window);
    out = {r.xmin, r.ymin, r.xmax, r.ymax};
    return 0;
}

int SGrafWindowPhysicalSize(MapPoint& out)
{
    MapRect r{};
    if (SGrafWindowRect(r) != 0)
        return 1;
    SGrafDeviceMetrics();
    const DeviceMetrics& m = SGrafMetrics();
    // A window 960 pixels wide at 96 pixels per thousand is 10000 units wide.
    out.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.xmax - r.xmin) * 1000u /
                                      std::max<std::uint32_t>(m.perThousandX, 1));
    out.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.ymax - r.ymin) * 1000u /
                                      std::max<std::uint32_t>(m.perThousandY, 1));
    return 0;
}

std::int32_t SGrafSnapToGrid(std::int32_t value, std::int32_t step)
{
    // A step of 0 or 1 means no grid, and the test also keeps the division below from dividing by
    // zero.
    if (step < 2)
        return value;
    const std::int32_t q = value / step, r = value % step;
    // Exactly half a step goes down: with step 10, 15 gives 10 and 16 gives 20.
    return q * step + (r > (step >> 1) ? step : 0);
}

MapPoint SGrafSnapPoint(MapPoint point, MapPoint grid)
{
    return {SGrafSnapToGrid(point.x, grid.x), SGrafSnapToGrid(point.y, grid.y)};
}

void SGrafRubberBandOn()
{
    // There is one place to save the join mode, so the calls must come in pairs and not nest: a
    // second call would save kJoinExact over the caller's mode.
    K().savedJoin = SGrafJoinMode();
    SGrafSetJoinMode(kJoinExact);
    SGrafSetLineAttr(LineAttr{kColourBlack, 1, 1, 0});
    // Logical pixels, its vertices still in fine units, so that the band keeps its width at any
    // pixel ratio.
    setlnwidth(static_cast<std::int16_t>(kBandWidth * GrafFineScale()));
    SGrafSetLineColor(kColourBlack);
    SetZEFLineStyle(2);
    SGrafSetRubberBandMode(true);
}

void SGrafRubberBandOff()
{
    SGrafSetRubberBandMode(false);
    SGrafSetJoinMode(K().savedJoin);
}

int SGrafTrackBegin(MapPoint& pointer, MapPoint& tracked, TrackCallback callback, bool draw)
{
    TrackState& k = K();
    // One track at a time; a second one is refused before it touches the callback or the points of
    // the first.
    if (k.tracking)
        return 1;
    tracked = pointer;
    KeyCheckQuiet();
    k.callback = std::move(callback);
    k.callback(pointer, tracked, kTrackBegin);
    const bool map = SGrafGetCoordMode() == kCoordWorld && SGrafCurrentElement() != kElemVirtualPage;
    // World coordinates outside the virtual page get a step of 1, which SGrafSnapToGrid treats as
    // no snapping.
    k.grid = map ? MapPoint{1, 1} : MapPoint{k.snapX, k.snapY};
    tracked = SGrafSnapPoint(tracked, k.grid);
    pointer = tracked;
    if (draw) {
        SGrafRubberBandOn();
        // With no look set, Show draws the band once instead of first removing one that was never
        // drawn.
        k.look = kLookNone;
        Show(pointer, tracked, kLookShown);
        SGrafRubberBandOff();
    }
    KeyNestEnter();
    k.tracking = true;
    return 0;
}

int SGrafTrackMove(MapPoint& pointer, MapPoint& tracked, int /*poll*/)
{
    TrackState& k = K();
    if (!k.tracking)
        return 1;
    // Reported on every call, even when the snapped point stays the same and the band is left
    // alone.
    k.callback(pointer, tracked, kTrackMoved);
    const MapPoint snapped = SGrafSnapPoint(pointer, k.grid);
    if (snapped == tracked)
        return 0;
    if (k.look >= 0) {
        SGrafRubberBandOn();
        // The first draw still uses the old tracked point and so removes the old band; changing
        // tracked before it would leave that band on screen.
        k.callback(pointer, tracked, kTrackDraw);
        SGrafBreakRun();
        tracked = snapped;
        k.callback(pointer, tracked, kTrackDraw);
        SGrafFlush();
        SGrafRubberBandOff();
    }
    tracked = snapped;
    return 1;
}

int SGrafTrackEnd(MapPoint& pointer, MapPoint& tracked, bool erase)
{
    TrackState& k = K();
    if (!k.tracking)
        return 1;
    KeyNestLeave(kKeyNone);
    if (erase && k.look >= 0) {
        SGrafRubberBandOn();
        k.callback(pointer, tracked, kTrackDraw);
        SGrafFlush();
        SGrafRubberBandOff();
    }
    // The caller gets the snapped position back, not the raw pointer.
    pointer = tracked;
    k.callback(pointer, tracked, kTrackEnd);
    // Cleared after the callback, so a SGrafTrackBegin from within the end notice is refused.
    k.tracking = false;
    return 0;
}

int SGrafTrackRedrawAt(MapPoint point, MapPoint& tracked)
{
    TrackState& k = K();
    if (!k.tracking)
        return 1;
    // The track itself does not move: tracked is put back after the draw, and the next move still
    // removes the band where it was.
    const MapPoint saved = tracked;
    tracked = point;
    SGrafRubberBandOn();
    k.callback(point, tracked, kTrackDraw);
    SGrafFlush();
    SGrafRubberBandOff();
    tracked = saved;
    return 0;
}

std::int16_t SGrafTrackLook()
{
    return K().look;
}

bool SGrafTracking()
{
    return K().tracking;
}
