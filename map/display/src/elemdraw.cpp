// The begin / draw / end protocol of the page elements: an element's background when it begins,
// its content, its outline when it ends; and the plain background fills of the page.
//
// An element is skipped whole when it is not on the page, has no visible area, is excluded by the
// draw mode, or (draw mode 0) lies under a later element that is drawn opaque over the whole
// visible page.
#include "display/elements.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/redraw.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/shapes.h"
#include "graf/transform.h"
#include "sys/events.h"

#include <algorithm>

namespace {

/// The fill pattern of a solid fill.
constexpr std::int16_t kSolidPattern = 1;
constexpr std::int16_t kDensitySolid = 100;
/// Content margins: at least this many page units per hundredth.
constexpr std::int32_t kMarginMin = 20;
constexpr int kLastElement = kPageElementCount - 1;
constexpr int kFirstLegendIndex = 7;

RectCorners CornersOf(const MapRect& r)
{
    return {MapPoint{r.xmin, r.ymin}, MapPoint{r.xmin, r.ymax}, MapPoint{r.xmax, r.ymax},
            MapPoint{r.xmax, r.ymin}};
}

bool Inside(const MapRect& inner, const MapRect& outer)
{
    return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
           inner.ymax <= outer.ymax;
}

/// Whether a later element is drawn at all and paints an opaque background: present, in one of
/// the redraw's lists, framed with a fill that draws, and a valid frame.
bool DrawnOpaque(int index)
{
    const PageElement& e = PageElementAt(index);
    const FillAttr& fill = e.frameAttr.fill;
    return index != kPageBw && e.present != 0 && e.framed != 0 && (e.frameAttr.drawFlags & kDrawFill) != 0 &&
           fill.pattern != 0 && SGrafColorVisible(fill.foreground) && SGrafElement(e.elementId).valid != 0;
}

/// Draw mode 0: the visible page lies wholly inside a later opaque element.
bool HiddenByLater(int index)
{
    const MapRect& page = SGrafGetWorldWindow(kElemPageView);
    for (int later = index + 1; later <= kLastElement; ++later)
        if (DrawnOpaque(later) && Inside(page, SGrafGetViewport(PageElementAt(later).elementId)))
            return true;
    return false;
}

bool Skipped(int index, std::uint16_t mode)
{
    const PageElement& e = PageElementAt(index);
    MapRect visible;
    if (e.present == 0 || !SGrafElementViewportRect(e.elementId, visible))
        return true;
    switch (mode) {
    case kDrawModeSelectedMapObjects:
        return true;
    case kDrawModeSelectedElements:
        return !PageElementSelected(index);
    case kDrawModeSelectedFeatures:
        return index != kPageMapFrame;
    default:
        return HiddenByLater(index);
    }
}

/// The frame's background (and, for the virtual page, its shadow and border), in page units.
void DrawBackground(const PageElement& e)
{
    GraphicAttr attr = e.frameAttr;
    const bool virtualPage = e.elementId == kElemVirtualPage;
    if (virtualPage)
        attr.fill.foreground = kColourPage;
    else if (e.elementId == kElemFrame && !SGrafColorVisible(attr.fill.foreground))
        attr.fill.foreground = kColourWhite;
    SGrafSelectElement(kElemVirtualPage);
    SGrafSetCoordMode(virtualPage ? (kCoordWorld | kCoordClipClient) : kCoordWorld);
    SGrafSetAttr(attr, kPartLine | kPartFill | kPartShadow | kPartRect);
    if (!virtualPage)
        SGrafSetDrawFlags(static_cast<std::uint16_t>(attr.drawFlags & ~kDrawOutline));
    SGrafDrawRect(CornersOf(SGrafGetViewport(e.elementId)));
    SGrafSetCoordMode(kCoordWorld);
    SGrafSelectElement(e.elementId);
}

/// The viewport less the content margins; an axis too small collapses to its centre.
MapRect ContentRect(const MapRect& vp, std::int16_t lineWidth)
{
    const std::int32_t half = static_cast<std::uint16_t>(lineWidth) / 2;
    const std::int64_t w = std::int64_t{vp.xmax} - vp.xmin;
    const std::int64_t h = std::int64_t{vp.ymax} - vp.ymin;
    const auto mx = static_cast<std::int32_t>(half + std::max<std::int64_t>(w / 100, kMarginMin));
    const auto my = static_cast<std::int32_t>(half + std::max<std::int64_t>(h / 100, kMarginMin));
    MapRect r{vp.xmin + mx, vp.ymin + my, vp.xmax - mx, vp.ymax - my};
    if (r.xmin >= r.xmax) {
        r.xmin = static_cast<std::int32_t>((std::int64_t{vp.xmin} + vp.xmax) / 2);
        r.xmax = r.xmin + 1;
    }
    if (r.ymin >= r.ymax) {
        r.ymin = static_cast<std::int32_t>((std::int64_t{vp.ymin} + vp.ymax) / 2);
        r.ymax = r.ymin + 1;
    }
    return r;
}

DrawResult DrawContent(int index)
{
    switch (index) {
    case kPageMapFrame:
    case kPageInset1:
    case kPageInset1 + 1:
    case kPageInset1 + 2: {
        // The visible part only: a partial redraw reads only the features under its clip window.
        MapRect area;
        if (!SGrafElementWorldRect(PageElementAt(index).elementId, area))
            return 0;
        return MapDrawLayers(index, area, false);
    }
    case kPageMapLegend:
        return LegLayout(index);
    case kPageScaleBar:
        return SbarDraw();
    case kPageTitle:
        return TitleDraw();
    default:
        if (index >= kFirstLegendIndex && index < kFirstLegendIndex + kPageThemeLegendCount)
            return ThmDrawLegendFrame(index);
        return 0;
    }
}

} // namespace

int PageBeginElement(int index)
{
    const auto mode = static_cast<std::uint16_t>(MapDrawMode() & 3);
    const PageElement& e = PageElementAt(index);
    SGrafSetCoordMode(kCoordWorld);
    SGrafSelectElement(e.elementId);
    SGrafSetRubberBandMode(false);
    if (Skipped(index, mode))
        return 0;
    if (mode != kDrawModeSelectedFeatures && e.framed != 0)
        DrawBackground(e);
    return 1;
}

DrawResult PageDrawElement(int index)
{
    if (EvtPoll())
        return kDrawUserStop;
    if (PageBeginElement(index) == 0)
        return 0;
    const PageElement& e = PageElementAt(index);
    const bool content = index >= kFirstLegendIndex;
    const MapRect viewport = SGrafGetViewport(e.elementId);
    if (content) {
        SGrafSetViewport(e.elementId, ContentRect(viewport, e.frameAttr.line.width));
        SGrafSelectElement(e.elementId);
        SGrafSetCoordMode(kCoordWorld);
    }
    const DrawResult result = DrawContent(index);
    if (content) {
        SGrafSetViewport(e.elementId, viewport);
        SGrafSelectElement(e.elementId);
        SGrafSetCoordMode(kCoordWorld);
    }
    if (result >= 0)
        PageEndElement(index);
    return result;
}

void PageEndElement(int index)
{
    const PageElement& e = PageElementAt(index);
    SGrafSetCoordMode(kCoordWorld);
    SGrafSelectElement(e.elementId);
    MapRect visible;
    if (e.present == 0 || !SGrafElementViewportRect(e.elementId, visible))
        return;
    SGrafSelectElement(kElemVirtualPage);
    SGrafSetCoordMode(kCoordWorld);
    if (e.framed != 0 && SGrafSetAttr(e.frameAttr, kPartLine | kPartRect) != 0) {
        SGrafSetDrawFlags(static_cast<std::uint16_t>(e.frameAttr.drawFlags & (kDrawOutline | kDrawRounded)));
        SGrafDrawRect(CornersOf(SGrafGetViewport(e.elementId)));
    }
    SGrafSelectElement(e.elementId);
}

void MapFillElementBackground(PageElementId a, PageElementId b, std::uint8_t mode, bool clipToElement,
                              ColourValue colour)
{
    SGrafSelectElement(b);
    SGrafSetCoordMode(clipToElement ? mode : static_cast<std::uint8_t>(mode | kCoordClipClient));
    const FillAttr fill{colour, colour, kSolidPattern, kDensitySolid};
    SGrafSetFillAttr(fill);
    const std::uint16_t flags = SGrafSetDrawFlags(kDrawFill);
    SGrafDrawRect(CornersOf(SGrafGetViewport(a)));
    SGrafSetDrawFlags(flags);
    SGrafSetCoordMode(mode);
}

void MapClearPage()
{
    MapFillElementBackground(kElemPageView, kElemVirtualPage, kCoordVdc, false, kColourWindowBackground);
    MapPaintDrawing(kPaintPageCleared, false);
}
