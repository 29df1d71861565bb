// The off-screen map image of the page window.
//
// The bitmap has the size of the window's client area, so that window and bitmap share their
// coordinates; the image rectangle is the part of it that shows the map frame, and only that part
// is copied to the window. Device rectangles here are half-open pixel rectangles of the window
// ({xmin, ymin, xmax, ymax}, y upward), which are also the graphics layer's VDC on window output.
//
// Invariants: valid implies a bitmap; the pending area is kNoPendingArea whenever the image is
// valid; a context is open on the bitmap only between MapImageBegin and MapImageEnd.
#include "display/image.h"

#include "db/database.h"
#include "display/page.h"
#include "display/prefs.h"
#include "display/redraw.h"
#include "geometry/mapgeom.h"
#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/shapes.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "sys/ticks.h"

#include <algorithm>
#include <array>

namespace {

/// Visible Region, Line, Point and Dpoint layers.
constexpr std::uint16_t kDrawableLayers = 1007;

struct ImageState
{
    BitmapHandle bitmap;
    bool enabled = true;
    bool valid = false;
    bool wholeStale = false;
    MapRect imageRect{};
    MapRect pending = kNoPendingArea;
    DcHandle imageDc;
    std::optional<MapRect> savedClip;
    bool replacedClip = false;
    std::uint32_t lastCopy = 0;
};

ImageState& State()
{
    static ImageState state;
    return state;
}

bool Empty(const MapRect& r)
{
    return r.xmax <= r.xmin || r.ymax <= r.ymin;
}

bool Inside(const MapRect& inner, const MapRect& outer)
{
    return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
           inner.ymax <= outer.ymax;
}

std::optional<MapRect> ClientRect()
{
    const WindowHandle window = SGrafDefaultWindow();
    if (!WindowExists(window))
        return std::nullopt;
    const DeviceRect r = WindowClientRect(window);
    if (r.IsEmpty())
        return std::nullopt;
    return MapRect{r.xmin, r.ymin, r.xmax, r.ymax};
}

/// A rectangle of an element's world (or page units through element 2) in window pixels,
/// ordered and half-open.
MapRect ToDevice(const MapRect& r, PageElementId element, CvtCode code)
{
    std::array<std::int32_t, 4> cells{r.xmin, r.ymin, r.xmax, r.ymax};
    const PageElementId current = SGrafCurrentElement();
    SGrafCvtRects(cells, element, code);
    SGrafSelectElement(current);
    return {std::min(cells[0], cells[2]), std::min(cells[1], cells[3]), std::max(cells[0], cells[2]) + 1,
            std::max(cells[1], cells[3]) + 1};
}

/// The map frame's viewport in window pixels.
MapRect MapFrameDevice()
{
    return ToDevice(SGrafGetViewport(kElemMap), kElemPageView, kCvtPageToVdc);
}

/// The map frame's clip rectangle as the graphics layer gives it (narrowed by the clip window).
std::optional<MapRect> MapFrameClip()
{
    SmallRect r;
    if (!SGrafElementVdcRect(kElemMap, r))
        return std::nullopt;
    return MapRect{r.xmin, r.ymin, r.xmax + 1, r.ymax + 1};
}

DeviceRect AsDevice(const MapRect& r)
{
    return {r.xmin, r.ymin, r.xmax, r.ymax};
}

void DeleteBitmap()
{
    ImageState& s = State();
    if (s.bitmap && !s.imageDc)
        BitmapDelete(s.bitmap);
    if (!s.imageDc)
        s.bitmap = {};
    s.valid = false;
}

void AddPending(const MapRect& r)
{
    ImageState& s = State();
    if (Empty(r))
        return;
    if (Empty(s.pending))
        s.pending = r;
    else
        CrdRectUnion(s.pending, r);
}

/// The rectangle of the element's frame as drawn: the world window widened by the outline and
/// the shadow.
MapRect FrameExtent(PageElementId id, const MapRect& window)
{
    for (const PageElement& e : PageElements()) {
        if (e.elementId != id)
            continue;
        const PageElementId current = SGrafCurrentElement();
        SGrafSelectElement(id);
        MapRect extent = window;
        SGrafShapeExtent(kShapeKindRect, extent, &window, nullptr, &e.frameAttr);
        SGrafSelectElement(current);
        return extent;
    }
    return window;
}

/// Whether the map holds drawable layers whose combined extent is not empty.
bool MapHasExtent()
{
    MapDatabase* db = DbCurrentDatabase();
    MapRect extent = kEmptyRect;
    return db != nullptr && db->layers != nullptr && LyrGetExtentByMask(*db, kDrawableLayers, extent) >= 0 &&
           extent.xmin <= extent.xmax && extent.ymin <= extent.ymax;
}

} // namespace

void MapRectClip(MapRect& a, const MapRect& b)
{
    a.xmin = std::max(a.xmin, b.xmin);
    a.ymin = std::max(a.ymin, b.ymin);
    a.xmax = std::min(a.xmax, b.xmax);
    a.ymax = std::min(a.ymax, b.ymax);
}

int MapInvalidate(PageElementId id, const std::optional<MapRect>& rect, int flags)
{
    if (id == kElemDevice || id == kElemPageView)
        return 0;
    const std::optional<MapRect> client = ClientRect();
    if (!client)
        return 0;
    ImageState& s = State();
    MapRect r = SGrafGetWorldWindow(id);
    if (rect) {
        MapRectClip(r, *rect);
        // Apart from the element's window: nothing of it to repaint (the device rectangle below is
        // put in order, which would turn the inverted rectangle into the gap between the two).
        if (r.xmin > r.xmax || r.ymin > r.ymax)
            return 0;
    } else {
        r = FrameExtent(id, r);
    }
    r = ToDevice(r, id, kCvtWorldToVdc);
    r = {r.xmin - 1, r.ymin - 1, r.xmax + 1, r.ymax + 1};
    MapRectClip(r, *client);
    if (Empty(r))
        return 0;
    const bool wholeWindow = id == kElemVirtualPage && !rect;
    if (wholeWindow)
        WindowInvalidateAll(SGrafDefaultWindow());
    else
        WindowInvalidate(SGrafDefaultWindow(), AsDevice(r));
    if ((flags & kInvalidateImage) == 0)
        return 0;
    const MapRect map = MapFrameDevice();
    MapRect onMap = r;
    MapRectClip(onMap, map);
    AddPending(onMap);
    if (wholeWindow || Inside(map, s.pending)) {
        s.wholeStale = true;
        s.valid = false;
    } else if (Empty(onMap)) {
        if (s.valid)
            s.pending = kNoPendingArea;
    } else {
        s.valid = false;
    }
    return 0;
}

int MapImageBegin(DcHandle& imageDc)
{
    ImageState& s = State();
    MapImageEnable(MapPrefs().mapImage != 0);
    imageDc = {};
    if (!s.enabled)
        return 0;
    if (s.valid && s.bitmap) {
        MapImageCopy();
        return 1;
    }
    const std::optional<MapRect> client = ClientRect();
    if (!client)
        return 0;
    MapRect area;
    if (!s.bitmap || s.wholeStale) {
        MapRect m = MapFrameDevice();
        const MapRect image = Inside(m, *client) ? m : *client;
        MapRectClip(m, *client);
        SmallRect clip;
        s.savedClip.reset();
        if (SGrafGetClipWindow(clip))
            s.savedClip = MapRect{clip.xmin, clip.ymin, clip.xmax, clip.ymax};
        SGrafSetClipWindow(MapRect{m.xmin, m.ymin, m.xmax - 1, m.ymax - 1});
        s.replacedClip = true;
        if (image != s.imageRect) {
            s.imageRect = image;
            DeleteBitmap();
        }
        area = m;
    } else {
        const std::optional<MapRect> clip = MapFrameClip();
        if (!clip)
            return 0;
        area = *clip;
    }
    if (s.bitmap) {
        const TextExtent size = BitmapSize(s.bitmap);
        if (size.width != client->xmax || size.height != client->ymax)
            DeleteBitmap();
    }
    s.imageDc = DcOpenBitmap(s.bitmap, client->xmax, client->ymax);
    if (!s.imageDc)
        return 0;
    if (!s.bitmap) {
        s.bitmap = DcCloseBitmap(s.imageDc);
        s.imageDc = DcOpenBitmap(s.bitmap);
    }
    const ColourValue page = SGrafColorVisible(kColourPage) ? kColourPage : kColourSystemWindow;
    DcSetPen(s.imageDc, Pen{PenStyle::Null});
    DcSetBrush(s.imageDc, SolidBrush(ClrToRgb(page)));
    DcRectangle(s.imageDc, AsDevice(area), ShapePartsMode::Fill);
    s.lastCopy = SysTicks();
    imageDc = s.imageDc;
    return 0;
}

void MapImageEnd(DcHandle& imageDc)
{
    ImageState& s = State();
    if (imageDc) {
        s.bitmap = DcCloseBitmap(imageDc);
        imageDc = {};
    }
    s.imageDc = {};
    if (s.replacedClip)
        SGrafSetClipWindow(s.savedClip);
    s.replacedClip = false;
}

void MapImageCopy()
{
    ImageState& s = State();
    const std::optional<MapRect> client = ClientRect();
    if (PageOutputTarget() != kOutputWindow || !s.bitmap || !client)
        return;
    DcGuard dc(SGrafDefaultWindow());
    if (!dc)
        return;
    // Only the part being painted again: outside it the window keeps what was drawn over the map
    // (the selection's exclusive-or highlight), which the paint does not draw again there. Only
    // the map frame either: an image of the window's size (a frame that runs out of the window)
    // holds nothing drawn beyond the frame.
    MapRect area = s.imageRect;
    MapRectClip(area, MapFrameDevice());
    if (SmallRect clip; SGrafGetClipWindow(clip))
        MapRectClip(area, MapRect{clip.xmin, clip.ymin, clip.xmax + 1, clip.ymax + 1});
    if (Empty(area))
        return;
    DcSetClip(dc.Get(), AsDevice(area));
    const TextExtent size = BitmapSize(s.bitmap);
    BitmapCopyToDc(dc.Get(), s.bitmap, {0, 0, size.width, size.height});
}

void MapTimedRefresh()
{
    ImageState& s = State();
    if (!s.imageDc || !SysTicksDue(s.lastCopy, kImageRefreshInterval))
        return;
    s.lastCopy = SysTicks();
    MapImageCopy();
}

void MapSetImageValid(bool valid)
{
    ImageState& s = State();
    s.valid = valid && s.bitmap;
    if (valid) {
        s.pending = kNoPendingArea;
        s.wholeStale = false;
    }
}

void MapImageEnable(bool on)
{
    State().enabled = on;
    if (!on)
        DeleteBitmap();
}

int MapImageStale()
{
    return State().valid ? 0 : 1;
}

int MapImageValid()
{
    return State().valid && State().bitmap ? 1 : 0;
}

int MapImageActive()
{
    const ImageState& s = State();
    return MapPrefs().mapImage != 0 && s.enabled && s.bitmap ? 1 : 0;
}

bool MapScrollImageBits(std::int32_t dx, std::int32_t dy)
{
    ImageState& s = State();
    return s.bitmap && !s.imageDc && BitmapScroll(s.bitmap, dx, dy);
}

void MapShiftImage(std::int32_t dx, std::int32_t dy)
{
    ImageState& s = State();
    MapScrollImageBits(dx, dy);
    s.imageRect = {s.imageRect.xmin + dx, s.imageRect.ymin + dy, s.imageRect.xmax + dx,
                   s.imageRect.ymax + dy};
    // The bitmap has the window's size: what was moved beyond it is gone.
    if (s.bitmap && !s.imageDc) {
        const TextExtent size = BitmapSize(s.bitmap);
        MapRectClip(s.imageRect, MapRect{0, 0, size.width, size.height});
    }
}

void MapScrollImage(const MapRect& visible, bool horizontal)
{
    // The bitmap shares the window's coordinates, so the scroll first moves the image with the
    // map frame (MapShiftImage); what is left here is the strip of the frame that the moved image
    // does not cover: it becomes pending and is invalidated. (Scrolling the bits once more would
    // move the map twice.)
    ImageState& s = State();
    if (MapImageActive() == 0 || !MapHasExtent())
        return;
    MapRect m = MapFrameDevice();
    MapRectClip(m, visible);
    if (Empty(m))
        return;
    const MapRect image = s.imageRect;
    if (Inside(m, image))
        return;
    MapRect overlap = m;
    MapRectClip(overlap, image);
    if (Empty(overlap)) {
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
        return;
    }
    MapRect strip = m;
    if (horizontal) {
        if (m.xmin < image.xmin)
            strip.xmax = image.xmin;
        else
            strip.xmin = image.xmax;
    } else {
        if (m.ymin < image.ymin)
            strip.ymax = image.ymin;
        else
            strip.ymin = image.ymax;
    }
    // The strip is drawn into the bitmap where it lies in the window: the image covers it then.
    AddPending(strip);
    CrdRectUnion(s.imageRect, strip);
    s.valid = false;
    WindowInvalidate(SGrafDefaultWindow(), AsDevice(strip));
}

const MapRect& MapPendingArea()
{
    return State().pending;
}

BitmapHandle MapImageBitmap()
{
    return State().imageDc ? BitmapHandle{} : State().bitmap;
}

void MapImageReset()
{
    ImageState& s = State();
    if (s.imageDc)
        DcRelease(s.imageDc);
    s.imageDc = {};
    if (s.bitmap)
        BitmapDelete(s.bitmap);
    s = ImageState{};
}
