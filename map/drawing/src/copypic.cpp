// Copy as picture. See copypic.h.
#include "drawing/copypic.h"

#include "db/database.h"
#include "display/image.h"
#include "display/page.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "display/views.h"
#include "drawing/arrange.h"
#include "drawing/find.h"
#include "drawing/store.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "platform/clipboard.h"
#include "platform/dc.h"
#include "qel/error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// CopyPicObjects and CopyPicKindFor take their target as a plain int but pick a DobjDrawing from
// it, so the two sets of values have to stay equal.
static_assert(kCopyTargetPage == static_cast<int>(DobjDrawing::Page) &&
              kCopyTargetMap == static_cast<int>(DobjDrawing::Map));

constexpr ErrorCode kErrPictureFailed{0xB000 | 723};

/// Shows a map window in the map element: its scale is that window's from now on, so that the
/// layers and labels of a picture zoomed onto the selection keep to their zoom ranges there.
void SetMapWindow(const MapRect& window)
{
    // The window has to be in place before MapScaleChanged, which is told only the element and not
    // the new window.
    SGrafSetWorldWindow(kElemMap, window);
    MapScaleChanged(kElemMap);
}

/// Everything of the graphics layer and the page that a picture changes, put back on scope exit.
class PictureState
{
public:
    // The constructor only records and changes nothing, so it must run before the first setter of
    // a picture.
    PictureState()
        : target_(PageOutputTarget()), mode_(MapDrawMode()), output_(SGrafOutputKind()),
          deviceViewport_(SGrafGetViewport(kElemDevice)), deviceWindow_(SGrafGetWorldWindow(kElemDevice)),
          viewViewport_(SGrafGetViewport(kElemPageView)), viewWindow_(SGrafGetWorldWindow(kElemPageView)),
          mapWindow_(SGrafGetWorldWindow(kElemMap))
    {
        clip_ = CopyPicSaveClip();
    }
    // Runs on every way out of CopyPicRender, including the return when no bitmap could be opened.
    // The output kind goes back last, after the rectangles and the map scale.
    ~PictureState()
    {
        CopyPicRestoreClip(clip_);
        MapSetDrawMode(mode_);
        PageSetOutputTarget(target_);
        // The default device rectangle holds 16-bit cells while the saved viewport holds 32-bit
        // ones, hence the casts.
        SGrafSetDefaultDeviceRect({static_cast<std::int16_t>(deviceViewport_.xmin),
                                   static_cast<std::int16_t>(deviceViewport_.ymin),
                                   static_cast<std::int16_t>(deviceViewport_.xmax),
                                   static_cast<std::int16_t>(deviceViewport_.ymax)});
        SGrafSetViewport(kElemDevice, deviceViewport_);
        SGrafSetWorldWindow(kElemDevice, deviceWindow_);
        SGrafSetViewport(kElemPageView, viewViewport_);
        SGrafSetWorldWindow(kElemPageView, viewWindow_);
        // Goes through SetMapWindow and not the bare setter, so that the map scale returns
        // together with the window.
        SetMapWindow(mapWindow_);
        SGrafSetOutputKind(output_);
    }
    // A copy would put the same state back a second time, perhaps over a later change.
    PictureState(const PictureState&) = delete;
    PictureState& operator=(const PictureState&) = delete;

private:
    std::int16_t target_;
    std::uint16_t mode_;
    OutputKind output_;
    MapRect deviceViewport_, deviceWindow_, viewViewport_, viewWindow_, mapWindow_;
    // Empty when no clip window was set, which is kept apart from a clip of zero size.
    std::optional<MapRect> clip_;
};

// Puts the corners in ascending order on both axes: {10, 50, 30, 20} becomes {10, 20, 30, 50}.
MapRect Ordered(const MapRect& r)
{
    return {std::min(r.xmin, r.xmax), std::min(r.ymin, r.ymax), std::max(r.xmin, r.xmax),
            std::max(r.ymin, r.ymax)};
}

/// The page rectangle in the window's device units.
MapRect PageToDevice(const MapRect& page)
{
    // The cells are converted in place through the current page view, so this must run before the
    // picture gives that element another window.
    std::array<std::int32_t, 4> cells{page.xmin, page.ymin, page.xmax, page.ymax};
    SGrafCvtRects(cells, kElemPageView, kCvtPageToVdc);
    // The conversion can turn an axis round, so the corners are ordered again.
    return Ordered({cells[0], cells[1], cells[2], cells[3]});
}

/// The world window of the map element set to the extent, widened to the frame's proportions.
void ShowExtentInMap(MapRect extent)
{
    // The narrower direction of the extent is widened evenly on both sides. With a frame of 200 by
    // 100 and an extent of 100 by 100, grow is (100 * 200 / 100 - 100) / 2 = 50, so x gains 50 at
    // each end and the extent becomes 200 by 100.
    const MapRect& frame = SGrafGetViewport(kElemMap);
    const double fw = std::abs(static_cast<double>(frame.xmax) - frame.xmin);
    const double fh = std::abs(static_cast<double>(frame.ymax) - frame.ymin);
    const double ew = static_cast<double>(extent.xmax) - extent.xmin;
    const double eh = static_cast<double>(extent.ymax) - extent.ymin;
    // A frame without width or height has no proportions and would lead to a division by zero.
    if (fw > 0 && fh > 0) {
        if (ew * fh > eh * fw) {
            const double grow = (ew * fh / fw - eh) / 2;
            extent.ymin = static_cast<std::int32_t>(extent.ymin - grow);
            extent.ymax = static_cast<std::int32_t>(extent.ymax + grow);
        } else {
            const double grow = (eh * fw / fh - ew) / 2;
            extent.xmin = static_cast<std::int32_t>(extent.xmin - grow);
            extent.xmax = static_cast<std::int32_t>(extent.xmax + grow);
        }
    }
    // An extent that is a single point has nothing to widen and stays empty; the map then keeps
    // the window it has.
    if (extent.xmax == extent.xmin || extent.ymax == extent.ymin)
        return;
    SetMapWindow(extent);
}

} // namespace

std::optional<MapRect> CopyPicSaveClip()
{
    SmallRect clip;
    if (!SGrafGetClipWindow(clip))
        return std::nullopt;
    return MapRect{clip.xmin, clip.ymin, clip.xmax, clip.ymax};
}

void CopyPicRestoreClip(const std::optional<MapRect>& saved)
{
    SGrafSetClipWindow(saved);
}

// Scales all four cells about the origin by one factor, which keeps the proportions. If the
// largest cell is twice kCopyPicFitLimit, the factor is 0.5 and a cell of 101 becomes 50, the
// fraction being cut off. The cast to 16 bits relies on the limit itself fitting into 16 bits.
MapRect CopyPicFit16(const MapRect& in)
{
    // Taken in 64 bits, because the magnitude of the lowest 32-bit value doesn't fit into 32 bits.
    const std::int64_t largest =
        std::max({std::llabs(in.xmin), std::llabs(in.ymin), std::llabs(in.xmax), std::llabs(in.ymax)});
    if (largest <= kCopyPicFitLimit)
        return in;
    const double f = static_cast<double>(kCopyPicFitLimit) / static_cast<double>(largest);
    auto scale = [f](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v * f)); };
    return {scale(in.xmin), scale(in.ymin), scale(in.xmax), scale(in.ymax)};
}

// Draws the page rectangle into a new bitmap of the size it has in the window. An empty handle
// means another type, an empty area, no bitmap or a failed drawing; only the last sets an error
// here. The caller owns the bitmap returned.
BitmapHandle CopyPicRender(const MapRect& page, std::uint16_t drawMode, int type)
{
    if (type != kCopyPicBitmap)
        return {};
    const MapRect area = Ordered(page);
    if (area.xmax <= area.xmin || area.ymax <= area.ymin)
        return {};
    // Measured while the page view still shows the window's own state; the setters below replace
    // it.
    const MapRect device = CopyPicFit16(PageToDevice(area));
    // Both edge pixels belong to the picture: cells 0 to 99 make a width of 100.
    const double width = static_cast<double>(device.xmax) - device.xmin + 1;
    const double height = static_cast<double>(device.ymax) - device.ymin + 1;
    // One factor for both sides keeps the proportions; it is at most 1, so a small picture is
    // never enlarged.
    const double cap = std::min(1.0, kCopyPicMaxSide / std::max(width, height));
    // A very thin strip could be cut to 0 by the cap, and a bitmap needs at least one pixel each
    // way.
    const int w = std::max(1, static_cast<int>(width * cap));
    const int h = std::max(1, static_cast<int>(height * cap));

    PictureState restore;
    const DcHandle dc = DcOpenBitmap({}, w, h);
    if (!dc)
        return {};
    const SmallRect bitmapRect{0, 0, static_cast<std::int16_t>(w - 1), static_cast<std::int16_t>(h - 1)};
    DrawResult result = 0;
    {
        // The target, device rectangle and output kind are set before the session connects the
        // bitmap's device context. The inner block ends the session before DcCloseBitmap takes the
        // context away.
        PageSetOutputTarget(kOutputBitmap);
        SGrafSetDefaultDeviceRect(bitmapRect);
        SGrafSelectDevice(OutputKind::Bitmap);
        SGrafSetWorldWindow(kElemPageView, area);
        SGrafSession session(WindowHandle{}, dc);
        SGrafSetClipWindow(MapRect{0, 0, w - 1, h - 1});
        MapSetDrawMode(drawMode);
        result = MapRedraw();
    }
    // Closed on failure too, since that is what yields the bitmap that then has to be deleted.
    const BitmapHandle bitmap = DcCloseBitmap(dc);
    if (result < 0) {
        ErrSet(kErrPictureFailed);
        BitmapDelete(bitmap);
        return {};
    }
    return bitmap;
}

// Pictures only the part of the page that the page view currently shows, with everything on it.
BitmapHandle CopyPicPage(int type)
{
    MapRect page = SGrafGetViewport(kElemVirtualPage);
    MapRectClip(page, Ordered(SGrafGetWorldWindow(kElemPageView)));
    return CopyPicRender(page, kDrawModeAll, type);
}

BitmapHandle CopyPicSelection(int type)
{
    MapRect extent;
    if (MapSelectionViewExtent(extent) != 1)
        return {};
    // The map frame shows exactly the extent while the selected features alone are drawn.
    const MapRect mapWindow = SGrafGetWorldWindow(kElemMap);
    SetMapWindow(extent);
    std::array<std::int32_t, 4> cells{extent.xmin, extent.ymin, extent.xmax, extent.ymax};
    // Converted after the window change, since the place of the extent on the page depends on the
    // map's window.
    SGrafCvtRects(cells, kElemMap, kCvtWorldToPage);
    const BitmapHandle bitmap =
        CopyPicRender(Ordered({cells[0], cells[1], cells[2], cells[3]}), kDrawModeSelectedFeatures, type);
    // CopyPicRender puts back the window it found, which is the extent, so the user's window has
    // to be restored here.
    SetMapWindow(mapWindow);
    return bitmap;
}

// A target other than kCopyTargetMap is handled as the page.
BitmapHandle CopyPicObjects(int type, int target)
{
    const DobjDrawing before = DobjCurrentDrawing();
    // DobjSelectionExtent is given no drawing and works on the current one, so that is switched
    // for this call and put back at once.
    DobjSetCurrentDrawing(target == kCopyTargetMap ? DobjDrawing::Map : DobjDrawing::Page);
    MapRect extent;
    DobjSelectionExtent(extent, true);
    DobjSetCurrentDrawing(before);
    // The first box replaces an empty extent and later ones widen it: {0, 0, 10, 10} and {20, 5,
    // 30, 40} give {0, 0, 30, 40}.
    if (target != kCopyTargetMap) {
        // On the page the selected page elements are pictured with the objects.
        for (const auto& [index, box] : DobjSelectedPageElements())
            extent = extent == kDobjEmptyBox
                         ? box
                         : MapRect{std::min(extent.xmin, box.xmin), std::min(extent.ymin, box.ymin),
                                   std::max(extent.xmax, box.xmax), std::max(extent.ymax, box.ymax)};
    }
    if (extent == kDobjEmptyBox)
        return {};
    if (target != kCopyTargetMap) {
        MapRectClip(extent, Ordered(SGrafGetWorldWindow(kElemVirtualPage)));
        return CopyPicRender(extent, kDrawModeSelectedElements, type);
    }
    // Map objects are pictured as the whole map frame, with its window moved around them for the
    // time of the drawing.
    const MapRect mapWindow = SGrafGetWorldWindow(kElemMap);
    ShowExtentInMap(extent);
    const BitmapHandle bitmap = CopyPicRender(SGrafGetViewport(kElemMap), kDrawModeSelectedMapObjects, type);
    SetMapWindow(mapWindow);
    return bitmap;
}

// Doesn't delete the bitmap, whether it succeeds or fails; ToolCmdCopyPicture does that in both
// cases.
int CopyPicToClipboard(BitmapHandle bitmap)
{
    if (!bitmap || !ClipboardSetBitmap(bitmap)) {
        ErrSet(kErrPictureFailed);
        return -1;
    }
    return 0;
}

int CopyPicKindFor(int target)
{
    if (target == kCopyTargetFeatures) {
        MapDatabase* db = DbCurrentDatabase();
        // Only whether a selected record exists matters, so the count may stop at the first one.
        return db != nullptr && FlgCountRecords(*db, {}, SelectionFlag, SelectionFlag, kCountStopFirst) > 0
                   ? kCopyPicFeatures
                   : kCopyPicPage;
    }
    // Selected page elements count for the page alone. With nothing selected the choice falls
    // through to the whole page.
    if (target == kCopyTargetPage || target == kCopyTargetMap) {
        const DobjDrawing drawing = target == kCopyTargetMap ? DobjDrawing::Map : DobjDrawing::Page;
        if (DobjCountersOf(drawing).selected > 0 ||
            (target == kCopyTargetPage && !DobjSelectedPageElements().empty()))
            return kCopyPicObjects;
    }
    return kCopyPicPage;
}

// A kind other than the three known ones copies nothing and returns 0.
int ToolCmdCopyPicture(int kind, int target)
{
    BitmapHandle bitmap;
    bool failed = false;
    if (kind == kCopyPicPage) {
        bitmap = CopyPicPage(kCopyPicBitmap);
        failed = !bitmap;
    } else if (kind == kCopyPicObjects) {
        bitmap = CopyPicObjects(kCopyPicBitmap, target);
        failed = !bitmap;
    } else if (kind == kCopyPicFeatures) {
        bitmap = CopyPicSelection(kCopyPicBitmap);
        failed = !bitmap;
    }
    // The picture functions also return an empty handle without setting an error, for instance
    // when nothing is selected, so it is set here.
    if (failed)
        ErrSet(kErrPictureFailed);
    if (bitmap) {
        if (CopyPicToClipboard(bitmap) != 0)
            failed = true;
        BitmapDelete(bitmap);
    }
    return failed ? -1 : 0;
}
