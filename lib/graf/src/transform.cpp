// Element transforms and coordinate modes: the table of page elements, their recalculation
// against elements 0 and 2, the current element and mode with their stacks, the clip window, and
// the DC clip rectangle that follows them.
#include "graf/transform.h"

#include "graf/connect.h"
#include "graf/primitives.h"
#include "intmath.h"
#include "state.h"

#include <algorithm>
#include <cmath>

namespace {

/// A mode value that is never selected: selecting the real mode after it refreshes everything.
constexpr CoordMode kModeForceReselect = 90;
// Clamped coordinates stay within -32767 to 32767, so ClampVdc never yields -32768, the value that
// marks the origin of an invalid element.
constexpr std::int16_t kVdcLimit = 32767;
constexpr std::int16_t kInvalidOrigin = -32768;
constexpr std::int32_t kQueryGrowth = 5;

TransformState& T()
{
    return Graf().transform;
}

std::int16_t ClampVdc(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -kVdcLimit, kVdcLimit));
}

// Reads an extent held as a negative number as 2^31 or more, so the comparisons in RecalcDirect
// and DeviceExtent treat it as very large and not as below 1 or 2.
std::uint32_t Unsigned(std::int32_t v)
{
    return static_cast<std::uint32_t>(v);
}

/// Elements 0 and 2: straight from their own window and viewport.
void RecalcDirect(TransformState& t, PageElementId id)
{
    // Element 0 must be recalculated before element 2, because element 2's device extents are
    // scaled by element 0's extents as they stand in the table.
    ElementTransform& e = t.table[id];
    e.vdcClip = {ClampVdc(e.viewport.xmin), ClampVdc(e.viewport.ymin), ClampVdc(e.viewport.xmax),
                 ClampVdc(e.viewport.ymax)};
    e.vdcOriginX = e.vdcClip.xmin;
    e.vdcOriginY = e.vdcClip.ymin;
    // Both edges belong to the rectangle, hence the + 1: 0 to 639 gives 640. An extent above 32767
    // turns negative in 16 bits, so readers convert it back through uint16_t: -32767 to 32767 is
    // stored as -1 and read as 65535.
    e.vdcExtentX = static_cast<std::int16_t>(e.vdcClip.xmax - e.vdcClip.xmin + 1);
    e.vdcExtentY = static_cast<std::int16_t>(e.vdcClip.ymax - e.vdcClip.ymin + 1);
    e.worldOriginX = e.window.xmin;
    e.worldOriginY = e.window.ymin;
    // The subtraction is done in 64 bits because the two edges may lie further apart than 32 bits
    // can hold.
    e.worldExtentX = GrafWrap32(std::int64_t{e.window.xmax} - e.window.xmin + 1);
    e.worldExtentY = GrafWrap32(std::int64_t{e.window.ymax} - e.window.ymin + 1);
    if (id == kElemDevice) {
        e.deviceExtentX = static_cast<std::uint16_t>(e.vdcExtentX);
        e.deviceExtentY = static_cast<std::uint16_t>(e.vdcExtentY);
    } else {
        const ElementTransform& d = t.table[kElemDevice];
        const std::uint32_t wx = std::max<std::uint32_t>(Unsigned(d.worldExtentX), 1);
        const std::uint32_t wy = std::max<std::uint32_t>(Unsigned(d.worldExtentY), 1);
        // Both factors are at most 65535, so the product, at most 4294836225, still fits 32
        // unsigned bits. With element 0 at 640 VDC units over 640 world units, an extent of 320
        // gives 320 * 640 / 640 = 320.
        const auto dx = static_cast<std::uint16_t>(std::uint32_t{static_cast<std::uint16_t>(e.vdcExtentX)} *
                                                   static_cast<std::uint16_t>(d.vdcExtentX) / wx);
        const auto dy = static_cast<std::uint16_t>(std::uint32_t{static_cast<std::uint16_t>(e.vdcExtentY)} *
                                                   static_cast<std::uint16_t>(d.vdcExtentY) / wy);
        // A quotient of 0 is raised to 1, so element 2 keeps a device extent of at least one unit.
        e.deviceExtentX = dx == 0 ? 1 : dx;
        e.deviceExtentY = dy == 0 ? 1 : dy;
    }
    // A usable window spans at least two units each way: 0 to 1 has extent 2 and is valid, 5 to 5
    // has extent 1 and is not.
    e.valid = (Unsigned(e.worldExtentX) < 2 || Unsigned(e.worldExtentY) < 2) ? 0 : 1;
}

// Scales a VDC extent to device units by element 0's VDC extent over its world extent, so element
// 0 must be up to date. A world extent of 0 counts as 1, which avoids a division by zero.
std::uint16_t DeviceExtent(const TransformState& t, std::int16_t vdcExtent, bool xAxis)
{
    const ElementTransform& d = t.table[kElemDevice];
    const std::uint32_t world = std::max<std::uint32_t>(Unsigned(xAxis ? d.worldExtentX : d.worldExtentY), 1);
    const std::uint32_t vdc = static_cast<std::uint16_t>(xAxis ? d.vdcExtentX : d.vdcExtentY);
    return static_cast<std::uint16_t>(std::uint32_t{static_cast<std::uint16_t>(vdcExtent)} * vdc / world);
}

/// Element 18 maps VDC onto itself over element 2's VDC rectangle, whatever was set for it.
void RecalcNone(TransformState& t)
{
    ElementTransform& e = t.table[kElemNone];
    const ElementTransform& page = t.table[kElemPageView];
    e.valid = 1;
    e.vdcClip = page.vdcClip;
    e.vdcOriginX = e.vdcClip.xmin;
    e.vdcOriginY = e.vdcClip.ymin;
    e.vdcExtentX = static_cast<std::int16_t>(e.vdcClip.xmax - e.vdcClip.xmin + 1);
    e.vdcExtentY = static_cast<std::int16_t>(e.vdcClip.ymax - e.vdcClip.ymin + 1);
    // Equal origins and equal extents on the world and VDC sides are what make this mapping the
    // identity.
    e.worldOriginX = e.vdcOriginX;
    e.worldOriginY = e.vdcOriginY;
    // Going through uint16_t keeps an extent above 32767 positive when it is widened to the world
    // extent.
    e.worldExtentX = static_cast<std::uint16_t>(e.vdcExtentX);
    e.worldExtentY = static_cast<std::uint16_t>(e.vdcExtentY);
    e.deviceExtentX = DeviceExtent(t, e.vdcExtentX, true);
    e.deviceExtentY = DeviceExtent(t, e.vdcExtentY, false);
    e.visibleViewport = page.window;
    // Its window and viewport follow, so that world to page through them agrees with world to VDC.
    e.window = {e.vdcClip.xmin, e.vdcClip.ymin, e.vdcClip.xmax, e.vdcClip.ymax};
    e.viewport = page.window;
}

/// Any element but 0, 2 and 18: against element 2.
void RecalcElement(TransformState& t, PageElementId id)
{
    if (id == kElemNone) {
        RecalcNone(t);
        return;
    }
    ElementTransform& e = t.table[id];
    const ElementTransform& page = t.table[kElemPageView];
    // The part of the viewport that lies in element 2's window, in page units. The edges are
    // inclusive, so an overlap of a single unit still counts as visible.
    const MapRect visible{
        std::max(e.viewport.xmin, page.window.xmin), std::max(e.viewport.ymin, page.window.ymin),
        std::min(e.viewport.xmax, page.window.xmax), std::min(e.viewport.ymax, page.window.ymax)};
    if (visible.xmin > visible.xmax || visible.ymin > visible.ymax) {
        // Nothing of the element is on the page. Its extents become 1, so they can't act as zero
        // divisors, while vdcClip and the world origin keep their earlier values; valid has to be
        // checked before those are used.
        e.valid = 0;
        e.worldExtentX = e.worldExtentY = 1;
        e.vdcExtentX = e.vdcExtentY = 1;
        e.deviceExtentX = e.deviceExtentY = 1;
        e.vdcOriginX = e.vdcOriginY = kInvalidOrigin;
        e.visibleViewport = {-1, -1, 1, 1};
        return;
    }
    e.valid = 1;
    e.visibleViewport = visible;
    e.vdcClip = {SGrafForwardX(page, visible.xmin), SGrafForwardY(page, visible.ymin),
                 SGrafForwardX(page, visible.xmax), SGrafForwardY(page, visible.ymax)};
    // Where the page's Y axis runs against the VDC axis, the lower page edge maps to the larger
    // VDC value. The edges are put in order here because the origin and extent below are taken
    // from the minimum.
    if (e.vdcClip.ymax < e.vdcClip.ymin)
        std::swap(e.vdcClip.ymin, e.vdcClip.ymax);
    e.vdcOriginX = e.vdcClip.xmin;
    e.vdcOriginY = e.vdcClip.ymin;
    e.vdcExtentX = static_cast<std::int16_t>(e.vdcClip.xmax - e.vdcClip.xmin + 1);
    e.vdcExtentY = static_cast<std::int16_t>(e.vdcClip.ymax - e.vdcClip.ymin + 1);
    e.deviceExtentX = DeviceExtent(t, e.vdcExtentX, true);
    e.deviceExtentY = DeviceExtent(t, e.vdcExtentY, false);
    // World units per page unit, from the whole window and viewport and not from the visible part.
    // Window 0 to 199 over viewport 0 to 99 gives 200 / 100 = 2; if only 10 to 59 is visible, the
    // world origin becomes 0 + 10 * 2 = 20 and the extent 50 * 2 = 100.
    const double sx =
        (double(e.window.xmax) - e.window.xmin + 1) / (double(e.viewport.xmax) - e.viewport.xmin + 1);
    const double sy =
        (double(e.window.ymax) - e.window.ymin + 1) / (double(e.viewport.ymax) - e.viewport.ymin + 1);
    e.worldOriginX =
        GrafWrap32(std::int64_t{e.window.xmin} + GrafTrunc((double(visible.xmin) - e.viewport.xmin) * sx));
    e.worldOriginY =
        GrafWrap32(std::int64_t{e.window.ymin} + GrafTrunc((double(visible.ymin) - e.viewport.ymin) * sy));
    e.worldExtentX = GrafTrunc((double(visible.xmax) - visible.xmin + 1) * sx);
    e.worldExtentY = GrafTrunc((double(visible.ymax) - visible.ymin + 1) * sy);
    // When the window is much smaller than the viewport, a narrow visible part can truncate to 0:
    // five page units at a scale of 0.1 make 0.5. The extent is then held at 1.
    if (e.worldExtentX == 0)
        e.worldExtentX = 1;
    if (e.worldExtentY == 0)
        e.worldExtentY = 1;
}

// Refreshes the copies kept for the current element, its extent and the clip after the table, the
// element or the clip window has changed. The mode and flag are saved first, since the next step
// overwrites the mode so that SGrafSetCoordMode sees a change.
void Reselect()
{
    TransformState& t = T();
    const std::uint8_t m = t.mode | t.clipFlag;
    t.mode = kModeForceReselect;
    SGrafSetCoordMode(m);
}

// Leaves the intersection in r even when it returns false. The result is stricter than Inverted:
// an overlap one unit wide, with xmin equal to xmax, gives false here although it is not inverted.
bool Intersect(SmallRect& r, const SmallRect& with)
{
    r = {std::max(r.xmin, with.xmin), std::max(r.ymin, with.ymin), std::min(r.xmax, with.xmax),
         std::min(r.ymax, with.ymax)};
    return r.xmin < r.xmax && r.ymin < r.ymax;
}

// The sums are formed in 32 bits and then clamped, so growing near the limit can't wrap: 32765 + 5
// gives 32767.
SmallRect Grown(const SmallRect& r, std::int32_t by)
{
    return {ClampVdc(r.xmin - by), ClampVdc(r.ymin - by), ClampVdc(r.xmax + by), ClampVdc(r.ymax + by)};
}

/// Whether an inclusive rectangle holds no pixel: an intersection of rectangles that do not meet
/// comes out with its minimum beyond its maximum.
bool Inverted(const SmallRect& r)
{
    return r.xmin > r.xmax || r.ymin > r.ymax;
}

/// An element's clip rectangle within the clip window, both widened by kQueryGrowth, for the
/// queries of the visible area; false when even so they do not meet (the element lies wholly
/// outside the part of the window being drawn).
bool QueryRect(const TransformState& t, PageElementId element, SmallRect& out)
{
    out = Grown((t.clipFlag != 0 ? t.table[kElemPageView] : t.table[element]).vdcClip, kQueryGrowth);
    const SmallRect window = Grown(t.clipWindow, kQueryGrowth);
    // As both rectangles were widened, a gap of up to 10 units between them still passes. An
    // element ending at 100 and a window starting at 110 both reach 105 and leave one column.
    out = {std::max(out.xmin, window.xmin), std::max(out.ymin, window.ymin), std::min(out.xmax, window.xmax),
           std::min(out.ymax, window.ymax)};
    return !Inverted(out);
}

// The smallest rectangle that RecalcDirect accepts as a window, with an extent of 2 each way.
const MapRect kStartRect{0, 0, 1, 1};

// Start values for one element. With windowSame the window equals the viewport, so world and page
// units agree; otherwise the window stays at kStartRect.
struct ElementDefault
{
    PageElementId id;
    MapRect viewport;
    bool windowSame;
};

// The viewports are in page units, within the 0 to 11000 by 0 to 8500 window that the reset gives
// element 2. Elements not listed start with kStartRect for both rectangles.
constexpr ElementDefault kDefaults[] = {
    {3, {850, 850, 7850, 6500}, false},   {4, {0, 0, 10999, 8499}, true},
    {5, {850, 6650, 10150, 7650}, true},  {6, {600, 600, 10400, 7900}, true},
    {7, {8000, 1750, 10150, 6500}, true}, {12, {8000, 850, 10150, 1600}, true},
    {13, {900, 900, 1800, 1800}, true},   {14, {900, 900, 2400, 2400}, true},
};

} // namespace

void SGrafResetTransformsIn(TransformState& t)
{
    // This also empties both stacks, drops the clip window and puts defaultRect back to its
    // initial value, so a rectangle given earlier to SGrafSetDefaultDeviceRect has to be given
    // again after a reset.
    t = TransformState{};
    for (auto& e : t.table) {
        e = ElementTransform{};
        e.window = kStartRect;
        e.viewport = kStartRect;
    }
    for (const ElementDefault& d : kDefaults) {
        t.table[d.id].viewport = d.viewport;
        if (d.windowSame)
            t.table[d.id].window = d.viewport;
    }
    const MapRect device{t.defaultRect.xmin, t.defaultRect.ymin, t.defaultRect.xmax, t.defaultRect.ymax};
    t.table[kElemDevice].window = device;
    t.table[kElemDevice].viewport = device;
    t.table[kElemPageView].window = {0, 0, 11000, 8500};
    t.table[kElemPageView].viewport = device;
    // The order matters: element 0 supplies the device scale for the others, and element 2 must be
    // ready before the loop clips the rest against it.
    RecalcDirect(t, kElemDevice);
    RecalcDirect(t, 1);
    RecalcDirect(t, kElemPageView);
    // The computed values stay in the table, but the elements become usable only when a later
    // SGrafRecalc, of the element itself or of element 2, sets valid again from their rectangles.
    for (int id = kElemMap; id < kElementCount; ++id) {
        RecalcElement(t, static_cast<PageElementId>(id));
        // Every element but 0 to 2 (and 18, which is always usable) starts invalid.
        if (id != kElemNone)
            t.table[id].valid = 0;
    }
    // current is a copy of the table entry, not a reference to it, so later changes to the table
    // reach it only through Reselect or a change of mode.
    t.current = t.table[t.element];
    t.mode = kCoordWorld;
    t.currentExtent = kEmptyRect;
    t.effectiveClip = t.current.vdcClip;
}

void SGrafResetTransforms()
{
    SGrafResetTransformsIn(T());
}

void SGrafSetWorldWindow(PageElementId element, const MapRect& rect)
{
    if (element >= kElementCount)
        return;
    MapRect r = rect;
    // Only the Y edges are put in order; the X edges are stored as given.
    if (r.ymin > r.ymax)
        std::swap(r.ymin, r.ymax);
    T().table[element].window = r;
    SGrafRecalc(element);
}

void SGrafSetViewport(PageElementId element, const MapRect& rect)
{
    if (element >= kElementCount)
        return;
    // For element 18 the rectangle is ignored, since RecalcNone derives both its window and its
    // viewport from element 2.
    if (element != kElemNone) {
        MapRect r = rect;
        if (r.ymin > r.ymax)
            std::swap(r.ymin, r.ymax);
        T().table[element].viewport = r;
    }
    SGrafRecalc(element);
}

const MapRect& SGrafGetWorldWindow(PageElementId element)
{
    // An id beyond the table gives the last element. The reference points into the shared table,
    // so its contents change with later calls.
    return T().table[std::min<int>(element, kElementCount - 1)].window;
}

const MapRect& SGrafGetViewport(PageElementId element)
{
    return T().table[std::min<int>(element, kElementCount - 1)].viewport;
}

void SGrafRecalc(PageElementId element)
{
    TransformState& t = T();
    if (element >= kElementCount)
        return;
    // Neither the other elements nor the current copy are refreshed here. They take up the new
    // device scale at their own next recalculation, which is why SGrafSelectDevice sets element 2
    // last.
    if (element == kElemDevice) {
        RecalcDirect(t, kElemDevice);
        return;
    }
    // The elements from kElemMap on are clipped against element 2's window and mapped through it,
    // so a change to it makes all of their results stale.
    if (element == kElemPageView) {
        RecalcDirect(t, kElemPageView);
        for (int id = kElemMap; id < kElementCount; ++id)
            RecalcElement(t, static_cast<PageElementId>(id));
    } else {
        RecalcElement(t, element);
    }
    Reselect();
}

const ElementTransform& SGrafElement(PageElementId element)
{
    return T().table[std::min<int>(element, kElementCount - 1)];
}

const ElementTransform& SGrafCurrentTransform()
{
    return T().current;
}

void SGrafSelectElement(PageElementId element)
{
    TransformState& t = T();
    // Selecting the element that is already current does nothing, so it can't be used to set the
    // DC clip again.
    if (element >= kElementCount || element == t.element)
        return;
    t.element = element;
    Reselect();
}

PageElementId SGrafCurrentElement()
{
    return T().element;
}

bool SGrafPushElement(PageElementId element)
{
    TransformState& t = T();
    // On a full stack nothing is pushed and the selection stays, so a caller that got false must
    // not pop.
    if (t.elementDepth >= kGrafStackDepth)
        return false;
    t.elementStack[t.elementDepth++] = t.element;
    SGrafSelectElement(element);
    return true;
}

bool SGrafPopElement(bool all)
{
    TransformState& t = T();
    if (t.elementDepth == 0)
        return false;
    // With all set, the element from before the first push returns and the stack is emptied. After
    // going from 3 to 5 to 7 the stack holds 3 and 5: a plain pop selects 5, a pop of all selects
    // 3.
    const PageElementId e = all ? t.elementStack[0] : t.elementStack[t.elementDepth - 1];
    t.elementDepth = all ? 0 : t.elementDepth - 1;
    SGrafSelectElement(e);
    return true;
}

void SGrafSetCoordMode(std::uint8_t modeAndFlag)
{
    TransformState& t = T();
    const CoordMode mode = modeAndFlag & 0x7F;
    const std::uint8_t flag = modeAndFlag & kCoordClipClient;
    // The copies are rebuilt only when the mode changes; selecting the same mode again merely
    // applies the clip flag. Code that has changed the table must therefore go through Reselect.
    if (mode != t.mode) {
        MapRect extent = kEmptyRect;
        const bool ok = mode == kCoordPage ? SGrafElementViewportRect(t.element, extent)
                                           : SGrafElementWorldRect(t.element, extent);
        // An invalid element, or one outside the clip window, leaves an empty extent and not the
        // one of the previous selection.
        t.currentExtent = ok ? extent : kEmptyRect;
        t.current = t.table[t.element];
        t.mode = mode;
    }
    // This has to follow the refresh above, because the clip is taken from t.current.
    SGrafApplyClip(flag);
}

CoordMode SGrafGetCoordMode()
{
    return T().mode;
}

bool SGrafPushCoordMode(std::uint8_t modeAndFlag)
{
    TransformState& t = T();
    if (t.modeDepth >= kGrafStackDepth)
        return false;
    // The clip flag is saved in the same byte as the mode, so popping restores both and sets the
    // DC clip again.
    t.modeStack[t.modeDepth++] = t.mode | t.clipFlag;
    SGrafSetCoordMode(modeAndFlag);
    return true;
}

bool SGrafPopCoordMode(bool all)
{
    TransformState& t = T();
    if (t.modeDepth == 0)
        return false;
    const std::uint8_t m = all ? t.modeStack[0] : t.modeStack[t.modeDepth - 1];
    t.modeDepth = all ? 0 : t.modeDepth - 1;
    SGrafSetCoordMode(m);
    return true;
}

void SGrafApplyClip(std::uint8_t flag)
{
    TransformState& t = T();
    // The flag stays in the state and also steers the visible area queries, which use element 2's
    // clip rectangle while it is set.
    t.clipFlag = flag & kCoordClipClient;
    if (t.clipFlag == 0) {
        // The result of Intersect is not needed: rectangles that do not meet leave an inverted
        // effectiveClip, which is tested before it reaches the DC.
        t.effectiveClip = t.current.vdcClip;
        if (t.clipWindowSet)
            Intersect(t.effectiveClip, t.clipWindow);
    }
    // Without a DC only the state changes; the device clip is set by the next call made while one
    // is connected.
    if (!SGrafHasDC())
        return;
    const DcHandle dc = SGrafGetDC();
    if (t.clipFlag != 0) {
        // The whole client area, but never beyond the clip window: a paint of part of the window
        // must not erase what lies outside the part it draws again.
        DeviceRect client = DcClientRect(dc);
        if (t.clipWindowSet) {
            // A copy is grown, so the margins do not build up in the stored clip window from call
            // to call.
            SmallRect w = t.clipWindow;
            SGrafGrowByDCMargins(w);
            const DeviceRect d = SGrafVdcRectToDevice(w);
            client = {std::max(client.xmin, d.xmin), std::max(client.ymin, d.ymin),
                      std::min(client.xmax, d.xmax), std::min(client.ymax, d.ymax)};
            // Where the two do not meet, the rectangle is collapsed to zero width instead of being
            // passed on inverted: client 0 to 100 and window 150 to 200 give 150 to 100, which
            // becomes 150 to 150. The height is treated likewise below.
            if (client.xmax < client.xmin)
                client.xmax = client.xmin;
            if (client.ymax < client.ymin)
                client.ymax = client.ymin;
        }
        DcSetClip(dc, client);
        return;
    }
    // Also a copy, so effectiveClip stays without margins. The test for inversion comes before the
    // growing, which could close a small gap and let an element outside the window through.
    SmallRect r = t.effectiveClip;
    if (Inverted(r)) {
        // The element lies wholly outside the clip window: nothing of it may reach the device,
        // which would read the inverted rectangle as the one between the two.
        DcSetClip(dc, DeviceRect{});
        return;
    }
    SGrafGrowByDCMargins(r);
    DcSetClip(dc, SGrafVdcRectToDevice(r));
}

void SGrafClipToClient()
{
    SGrafApplyClip(kCoordClipClient);
}

// The rectangle is in VDC units and is narrowed to 16 bits without clamping, so its values must
// already fit. An empty optional removes the window.
void SGrafSetClipWindow(std::optional<MapRect> rect)
{
    TransformState& t = T();
    t.clipWindowSet = rect.has_value();
    // An inverted rectangle stays inverted: it is the empty window of a part of the page that
    // lies outside what is drawn, not the band between its edges.
    if (rect)
        t.clipWindow = {static_cast<std::int16_t>(rect->xmin), static_cast<std::int16_t>(rect->ymin),
                        static_cast<std::int16_t>(rect->xmax), static_cast<std::int16_t>(rect->ymax)};
    // The current extent and the effective clip both depend on the clip window, so they are
    // rebuilt even when the mode and element stay the same.
    Reselect();
}

bool SGrafGetClipWindow(SmallRect& out)
{
    if (!T().clipWindowSet)
        return false;
    out = T().clipWindow;
    return true;
}

const MapRect& SGrafCurrentExtent()
{
    return T().currentExtent;
}

bool SGrafElementVdcRect(PageElementId element, SmallRect& out)
{
    const TransformState& t = T();
    if (element >= kElementCount || !t.table[element].valid)
        return false;
    out = (t.clipFlag != 0 ? t.table[kElemPageView] : t.table[element]).vdcClip;
    // Returns false for an overlap only one unit wide or high, too, and out then still holds the
    // intersection.
    if (t.clipWindowSet)
        return Intersect(out, t.clipWindow);
    return true;
}

bool SGrafElementViewportRect(PageElementId element, MapRect& out)
{
    const TransformState& t = T();
    if (element >= kElementCount || !t.table[element].valid)
        return false;
    // With a clip window the answer is worked back from VDC through element 2, so it includes the
    // widening by kQueryGrowth and may reach slightly beyond the visible part.
    if (t.clipWindowSet) {
        SmallRect r{};
        if (!QueryRect(t, element, r))
            return false;
        const ElementTransform& page = t.table[kElemPageView];
        out = {SGrafInverseX(page, r.xmin), SGrafInverseY(page, r.ymin), SGrafInverseX(page, r.xmax),
               SGrafInverseY(page, r.ymax)};
        return true;
    }
    out = (element == kElemDevice || element == kElemNone) ? t.table[element].viewport
                                                           : t.table[element].visibleViewport;
    return true;
}

bool SGrafElementWorldRect(PageElementId element, MapRect& out)
{
    const TransformState& t = T();
    if (element >= kElementCount || !t.table[element].valid)
        return false;
    const ElementTransform& e = t.table[element];
    if (t.clipWindowSet) {
        SmallRect r{};
        if (!QueryRect(t, element, r))
            return false;
        out = {SGrafInverseX(e, r.xmin), SGrafInverseY(e, r.ymin), SGrafInverseX(e, r.xmax),
               SGrafInverseY(e, r.ymax)};
        return true;
    }
    // Origin and extent become inclusive edges, hence the - 1: origin 20 with extent 100 ends at
    // 119. The sum is formed in 64 bits so that it can't overflow before GrafWrap32.
    out = {e.worldOriginX, e.worldOriginY, GrafWrap32(std::int64_t{e.worldOriginX} + e.worldExtentX - 1),
           GrafWrap32(std::int64_t{e.worldOriginY} + e.worldExtentY - 1)};
    return true;
}

// Only stores the rectangle; elements 0 and 2 take it over at the next SGrafSelectDevice.
void SGrafSetDefaultDeviceRect(const SmallRect& rect)
{
    T().defaultRect = rect;
}

bool SGrafSelectDevice(OutputKind kind)
{
    TransformState& t = T();
    const MapRect r{t.defaultRect.xmin, t.defaultRect.ymin, t.defaultRect.xmax, t.defaultRect.ymax};
    // Element 0 gets both rectangles first, which makes its mapping one to one. Setting element
    // 2's viewport afterwards recalculates the elements that depend on it and reselects the
    // current one; element 2's window is left as it was.
    SGrafSetViewport(kElemDevice, r);
    SGrafSetWorldWindow(kElemDevice, r);
    SGrafSetViewport(kElemPageView, r);
    t.output = kind;
    return true;
}

OutputKind SGrafOutputKind()
{
    return T().output;
}

void SGrafSetOutputKind(OutputKind kind)
{
    // Changes the recorded kind alone, without the new viewports that SGrafSelectDevice sets.
    T().output = kind;
}
