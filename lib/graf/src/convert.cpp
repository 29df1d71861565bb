// Coordinate-space conversions: the two integer mappings of an element's axis, the converters by
// conversion code over arrays of coordinates, distances, points and rectangles, and the
// conversion of a single coordinate by the current mode.
//
// The integer arithmetic (exact products, truncation toward zero, 16-bit wrap of VDC results) is
// what makes drawing, picking and printing line up. A divisor that is 0 counts as 1, so that no
// extent, however it was set, can fault a conversion.
#include "graf/attr.h"
#include "graf/transform.h"
#include "intmath.h"
#include "qel/error.h"
#include "state.h"

#include <cmath>
#include <cstdlib>

namespace {

std::int64_t NonZero(std::int64_t v)
{
    return v == 0 ? 1 : v;
}

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536 and 65536 becomes 0. The
// step through unsigned types makes negative input wrap by the same rule.
std::int16_t Low16(std::int64_t v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}

// The offset a forward mapping adds to the VDC origin. With world origin 100, world extent 1000
// and VDC extent 300, v = 150 gives 50 * 300 / 1000 = 15, and v = 93 gives -2100 / 1000 = -2, not
// -3. The VDC extent is read as unsigned, so a stored -25536 counts as 40000.
std::int64_t ForwardQ(std::int32_t v, std::int32_t worldOrigin, std::int32_t worldExtent,
                      std::int16_t vdcExtent)
{
    const std::int32_t d = GrafWrap32(std::int64_t{v} - worldOrigin);
    return std::int64_t{d} * static_cast<std::uint16_t>(vdcExtent) / NonZero(worldExtent);
}

// Unlike ForwardQ, neither the difference nor the result is narrowed, and the VDC origin is
// already added. An offset of 100000 at equal extents stays 100000, where the 16-bit path would
// give -31072. A 33-bit difference times a 16-bit extent fits easily in 64 bits.
std::int64_t ForwardWide(std::int32_t v, std::int32_t worldOrigin, std::int32_t worldExtent,
                         std::int16_t vdcExtent, std::int16_t vdcOrigin)
{
    const std::int64_t d = std::int64_t{v} - worldOrigin;
    return vdcOrigin + d * static_cast<std::uint16_t>(vdcExtent) / NonZero(worldExtent);
}

std::int32_t Inverse(std::int16_t v, std::int16_t vdcOrigin, std::int32_t worldExtent, std::int16_t vdcExtent,
                     std::int32_t worldOrigin)
{
    // Subtracting in 16 bits undoes the wrap of the forward sum. Origin 30000 plus offset 10000 is
    // stored as -25536; -25536 - 30000 = -55536, which wraps back to 10000.
    const auto d = static_cast<std::int16_t>(v - vdcOrigin);
    // The division works on the magnitude and the sign returns afterwards, so both directions
    // truncate toward zero: d = -7 with extents 1000 and 300 gives 7000 / 300 = 23, then -23.
    // Widening d before std::abs lets -32768 have a positive counterpart.
    const std::uint64_t magnitude =
        static_cast<std::uint64_t>(std::abs(std::int32_t{d})) * static_cast<std::uint32_t>(worldExtent) /
        static_cast<std::uint64_t>(NonZero(static_cast<std::uint16_t>(vdcExtent)));
    const auto low = static_cast<std::uint32_t>(magnitude);
    // The negation is done in 64 bits because low can be as large as 4294967295, which has no
    // 32-bit signed negative.
    const std::int32_t q = d < 0 ? GrafWrap32(-std::int64_t{low}) : GrafWrap32(low);
    return GrafWrap32(std::int64_t{worldOrigin} + q);
}

const ElementTransform& Current()
{
    return Graf().transform.current;
}
// The id goes to the table's subscript as given, so callers must pass one the table holds.
const ElementTransform& Table(PageElementId id)
{
    return Graf().transform.table[id];
}

// Converts to double before subtracting, so bounds of -2000000000 and 2000000000 give 4000000000
// instead of overflowing 32 bits.
double Span(std::int32_t lo, std::int32_t hi)
{
    return double(hi) - lo;
}

double NonZeroD(double v)
{
    return v == 0 ? 1 : v;
}

/// World to page through the current element's window and viewport (one axis).
std::int32_t WindowToViewport(std::int32_t v, bool x)
{
    // The window and viewport come from the table entry of the current element id, while the
    // world/VDC codes read transform.current.
    const ElementTransform& e = Table(Graf().transform.element);
    const std::int32_t wlo = x ? e.window.xmin : e.window.ymin;
    const std::int32_t whi = x ? e.window.xmax : e.window.ymax;
    const std::int32_t vlo = x ? e.viewport.xmin : e.viewport.ymin;
    const std::int32_t vhi = x ? e.viewport.xmax : e.viewport.ymax;
    // Both ranges count their end points, hence the + 1. Window 0..99 onto viewport 0..199 gives
    // 200 / 100 = 2, so 10 maps to 20 and 99 to 198. A window whose maximum is one below its
    // minimum counts 0 and is divided by 1.
    const double s = (Span(vlo, vhi) + 1) / NonZeroD(Span(wlo, whi) + 1);
    return GrafWrap32(std::int64_t{vlo} + GrafTrunc((double(v) - wlo) * s));
}

// Multiplies before dividing, and the order matters because the result is truncated. With viewport
// 0..48 and window 0..0, an offset of 49 gives exactly 1; multiplying by a precomputed 1/49 gives
// slightly less than 1, which truncates to 0.
std::int32_t ViewportToWindow(std::int32_t v, bool x)
{
    const ElementTransform& e = Table(Graf().transform.element);
    const std::int32_t wlo = x ? e.window.xmin : e.window.ymin;
    const std::int32_t whi = x ? e.window.xmax : e.window.ymax;
    const std::int32_t vlo = x ? e.viewport.xmin : e.viewport.ymin;
    const std::int32_t vhi = x ? e.viewport.xmax : e.viewport.ymax;
    return GrafWrap32(std::int64_t{wlo} +
                      GrafTrunc((double(v) - vlo) * (Span(wlo, whi) + 1) / NonZeroD(Span(vlo, vhi) + 1)));
}

// Callers carry on after this call, so each leaves the rejected cell unconverted and moves to the
// next one.
void BadCode(CvtCode code)
{
    const std::string text = "SGrafCvt: unsupported conversion code " + std::to_string(code);
    ErrInternal(kErrFatal, text, "grfptcvt", __LINE__);
}

/// One coordinate of one axis by code; false for a code that does not convert coordinates alone.
bool CvtCoord(std::int32_t& cell, CvtCode code, bool x, bool wholeCellFor13)
{
    // Codes that start from VDC or device units use just the low 16 bits of the cell: 65546 is
    // converted as 10.
    const auto in16 = static_cast<std::int16_t>(cell);
    switch (code) {
    case kCvtWorldToVdc:
        cell = x ? SGrafForwardX(Current(), cell) : SGrafForwardY(Current(), cell);
        return true;
    case kCvtVdcToWorld:
        cell = x ? SGrafInverseX(Current(), in16) : SGrafInverseY(Current(), in16);
        return true;
    case kCvtPageToVdc:
        cell = x ? SGrafForwardX(Table(kElemPageView), cell) : SGrafForwardY(Table(kElemPageView), cell);
        return true;
    case kCvtVdcToPage:
        cell = x ? SGrafInverseX(Table(kElemPageView), in16) : SGrafInverseY(Table(kElemPageView), in16);
        return true;
    // In the kElemDevice entry the world side holds VDC and the VDC side holds device units, so
    // VDC to device is a forward mapping and device to VDC an inverse one.
    case kCvtVdcToDevice: {
        // CvtAxis asks for the whole cell on the X axis alone, and CvtPoint never does. A cell of
        // 70000 is therefore mapped as 70000 by SGrafCvtX but as 4464 by SGrafCvtY and by the
        // point conversions.
        const std::int32_t v = wholeCellFor13 ? cell : in16;
        cell = x ? SGrafForwardX(Table(kElemDevice), v) : SGrafForwardY(Table(kElemDevice), v);
        return true;
    }
    case kCvtDeviceToVdc:
        cell = static_cast<std::int16_t>(x ? SGrafInverseX(Table(kElemDevice), in16)
                                           : SGrafInverseY(Table(kElemDevice), in16));
        return true;
    // World/device and world/page codes end here with the cell untouched; CvtPoint handles those
    // itself.
    default:
        return false;
    }
}

// Converts a pair in place. It can return false after narrowing the inputs, so a caller that must
// keep rejected values passes copies, as SGrafCvtPoints does.
bool CvtPoint(std::int32_t& xc, std::int32_t& yc, CvtCode code)
{
    // An odd code has its source values cut to signed 16 bits before any conversion.
    if ((code & 1) != 0) {
        xc = static_cast<std::int16_t>(xc);
        yc = static_cast<std::int16_t>(yc);
    }
    switch (code) {
    // Goes through VDC in two integer steps, so truncation and the 16-bit wrap happen at the VDC
    // stage too; one combined scale would give different pixels.
    case kCvtWorldToDevice:
        CvtCoord(xc, kCvtWorldToVdc, true, false);
        CvtCoord(yc, kCvtWorldToVdc, false, false);
        CvtCoord(xc, kCvtVdcToDevice, true, false);
        CvtCoord(yc, kCvtVdcToDevice, false, false);
        break;
    case kCvtDeviceToWorld:
        CvtCoord(xc, kCvtDeviceToVdc, true, false);
        CvtCoord(yc, kCvtDeviceToVdc, false, false);
        CvtCoord(xc, kCvtVdcToWorld, true, false);
        CvtCoord(yc, kCvtVdcToWorld, false, false);
        break;
    case kCvtWorldToPage:
        xc = WindowToViewport(xc, true);
        yc = WindowToViewport(yc, false);
        break;
    case kCvtPageToWorld:
        xc = ViewportToWindow(xc, true);
        yc = ViewportToWindow(yc, false);
        break;
    default:
        if (!CvtCoord(xc, code, true, false) || !CvtCoord(yc, code, false, false))
            return false;
    }
    // Bit 0x10 of the code means the result is delivered as a signed 16-bit value.
    if ((code & 0x10) != 0) {
        xc = static_cast<std::int16_t>(xc);
        yc = static_cast<std::int16_t>(yc);
    }
    return true;
}

// Scales a length, so no origin takes part. On false the cell is unchanged; world to device and
// device to world are not supported for lengths.
bool CvtDistance(std::int32_t& cell, CvtCode code, bool x)
{
    const auto w16 = static_cast<std::int16_t>(cell);
    auto scaleForward = [&](const ElementTransform& e) {
        const std::int16_t vdc = x ? e.vdcExtentX : e.vdcExtentY;
        const std::int32_t world = x ? e.worldExtentX : e.worldExtentY;
        // The whole 32-bit length is scaled, then wrapped: 500 with extents 300 over 1000 gives
        // 150, while a result of 65536 becomes 0.
        cell = Low16(std::int64_t{cell} * static_cast<std::uint16_t>(vdc) / NonZero(world));
    };
    auto scaleInverse = [&](const ElementTransform& e) {
        const std::int16_t vdc = x ? e.vdcExtentX : e.vdcExtentY;
        const std::int32_t world = x ? e.worldExtentX : e.worldExtentY;
        const std::uint64_t m = static_cast<std::uint64_t>(std::abs(std::int32_t{w16})) *
                                static_cast<std::uint32_t>(world) /
                                static_cast<std::uint64_t>(NonZero(static_cast<std::uint16_t>(vdc)));
        const auto low = static_cast<std::uint32_t>(m);
        cell = w16 < 0 ? GrafWrap32(-std::int64_t{low}) : GrafWrap32(low);
    };
    const ElementTransform& d = Table(kElemDevice);
    const ElementTransform& e = Table(Graf().transform.element);
    switch (code) {
    case kCvtWorldToVdc:
        scaleForward(Current());
        return true;
    case kCvtPageToVdc:
        scaleForward(Table(kElemPageView));
        return true;
    case kCvtVdcToWorld:
        scaleInverse(Current());
        return true;
    case kCvtVdcToPage:
        scaleInverse(Table(kElemPageView));
        return true;
    case kCvtVdcToDevice: {
        // This product is unsigned 32-bit and wraps modulo 2^32, with w16 sign-extended first. The
        // quotient is then stored zero-extended, so the cell ends in 0..65535 and is never
        // negative.
        const std::uint32_t p =
            static_cast<std::uint32_t>(std::int32_t{w16}) *
            static_cast<std::uint32_t>(static_cast<std::uint16_t>(x ? d.vdcExtentX : d.vdcExtentY));
        const auto div = static_cast<std::uint32_t>(
            NonZero(static_cast<std::uint32_t>(x ? d.worldExtentX : d.worldExtentY)));
        cell = static_cast<std::uint16_t>(p / div);
        return true;
    }
    case kCvtDeviceToVdc: {
        const std::uint32_t p = static_cast<std::uint32_t>(std::int32_t{w16}) *
                                static_cast<std::uint32_t>(x ? d.worldExtentX : d.worldExtentY);
        const auto div =
            static_cast<std::uint32_t>(NonZero(static_cast<std::uint16_t>(x ? d.vdcExtentX : d.vdcExtentY)));
        cell = static_cast<std::uint16_t>(p / div);
        return true;
    }
    case kCvtWorldToPage: {
        // Lengths use the plain spans without the + 1 of the coordinate mappings. Window 0..100
        // and viewport 0..200 turn 10 into exactly 20; with inclusive counts it would be 10 * 201
        // / 101, truncated to 19.
        const double vp = x ? Span(e.viewport.xmin, e.viewport.xmax) : Span(e.viewport.ymin, e.viewport.ymax);
        const double win = x ? Span(e.window.xmin, e.window.xmax) : Span(e.window.ymin, e.window.ymax);
        cell = GrafTrunc(double(cell) * vp / NonZeroD(win));
        return true;
    }
    case kCvtPageToWorld: {
        const double vp = x ? Span(e.viewport.xmin, e.viewport.xmax) : Span(e.viewport.ymin, e.viewport.ymax);
        const double win = x ? Span(e.window.xmin, e.window.xmax) : Span(e.window.ymin, e.window.ymax);
        cell = GrafTrunc(double(cell) * win / NonZeroD(vp));
        return true;
    }
    default:
        return false;
    }
}

/// Runs a conversion with the element made current for it.
template <typename F> void WithElement(PageElementId element, F&& f)
{
    // Element 0 means keep the current element. If the push reports failure, f still runs with
    // whatever is current, and the pop is skipped so that the stack stays balanced.
    const bool pushed = element != 0 && SGrafPushElement(element);
    f();
    if (pushed)
        SGrafPopElement(false);
}

// Must list the same codes as CvtCoord: a code added there alone would still be rejected by
// SGrafCvtX and SGrafCvtY.
bool IsAxisCode(CvtCode code)
{
    switch (code) {
    case kCvtVdcToDevice:
    case kCvtVdcToWorld:
    case kCvtDeviceToVdc:
    case kCvtWorldToVdc:
    case kCvtPageToVdc:
    case kCvtVdcToPage:
        return true;
    default:
        return false;
    }
}

void CvtAxis(std::span<std::int32_t> cells, PageElementId element, CvtCode code, bool x)
{
    // An empty span returns before the element is pushed, so even an unsupported code goes
    // unreported.
    if (cells.empty())
        return;
    WithElement(element, [&] {
        for (std::int32_t& cell : cells) {
            if (!IsAxisCode(code) || !CvtCoord(cell, code, x, x)) {
                BadCode(code);
                continue;
            }
            if ((code & 0x10) != 0)
                cell = static_cast<std::int16_t>(cell);
        }
    });
}

// No narrowing by bit 0x10 follows here, because CvtDistance sets the width of its own results; a
// device length of 40000 stays 40000.
void CvtDistances(std::span<std::int32_t> cells, PageElementId element, CvtCode code, bool x)
{
    if (cells.empty())
        return;
    WithElement(element, [&] {
        for (std::int32_t& cell : cells)
            if (!CvtDistance(cell, code, x))
                BadCode(code);
    });
}

} // namespace

// Wraps twice, first the offset and then the sum with the origin: 30000 + 10000 is returned as
// -25536.
std::int16_t SGrafForwardX(const ElementTransform& e, std::int32_t v)
{
    return static_cast<std::int16_t>(e.vdcOriginX +
                                     Low16(ForwardQ(v, e.worldOriginX, e.worldExtentX, e.vdcExtentX)));
}
std::int16_t SGrafForwardY(const ElementTransform& e, std::int32_t v)
{
    return static_cast<std::int16_t>(e.vdcOriginY +
                                     Low16(ForwardQ(v, e.worldOriginY, e.worldExtentY, e.vdcExtentY)));
}
std::int64_t SGrafForwardWideX(const ElementTransform& e, std::int32_t v)
{
    return ForwardWide(v, e.worldOriginX, e.worldExtentX, e.vdcExtentX, e.vdcOriginX);
}
std::int64_t SGrafForwardWideY(const ElementTransform& e, std::int32_t v)
{
    return ForwardWide(v, e.worldOriginY, e.worldExtentY, e.vdcExtentY, e.vdcOriginY);
}
// Result in units of 1/fine VDC. Scaling before the division keeps the fraction: offset 5 with
// extents 300 over 1000 gives 1 at fine 1, but 5 * 4800 / 1000 = 24 at fine 16, which is 1.5 VDC.
std::int64_t SGrafForwardFineX(const ElementTransform& e, std::int32_t v, int fine)
{
    const std::int64_t d = std::int64_t{v} - e.worldOriginX;
    return std::int64_t{e.vdcOriginX} * fine +
           d * (std::int64_t{static_cast<std::uint16_t>(e.vdcExtentX)} * fine) / NonZero(e.worldExtentX);
}
std::int64_t SGrafForwardFineY(const ElementTransform& e, std::int32_t v, int fine)
{
    const std::int64_t d = std::int64_t{v} - e.worldOriginY;
    return std::int64_t{e.vdcOriginY} * fine +
           d * (std::int64_t{static_cast<std::uint16_t>(e.vdcExtentY)} * fine) / NonZero(e.worldExtentY);
}
// Here v is already in fine units, so just the origins are multiplied by fine; scaling the extent
// as well would apply it twice. The result is in fine device units.
std::int64_t SGrafFineToDeviceX(const ElementTransform& device, std::int64_t v, int fine)
{
    const std::int64_t d = v - std::int64_t{device.worldOriginX} * fine;
    return std::int64_t{device.vdcOriginX} * fine +
           d * static_cast<std::uint16_t>(device.vdcExtentX) / NonZero(device.worldExtentX);
}
std::int64_t SGrafFineToDeviceY(const ElementTransform& device, std::int64_t v, int fine)
{
    const std::int64_t d = v - std::int64_t{device.worldOriginY} * fine;
    return std::int64_t{device.vdcOriginY} * fine +
           d * static_cast<std::uint16_t>(device.vdcExtentY) / NonZero(device.worldExtentY);
}
// Undoes SGrafForwardX up to truncation. With origins 0 and extents 1000 and 300, both 50 and 51
// map forward to 15, and 15 comes back as 50.
std::int32_t SGrafInverseX(const ElementTransform& e, std::int16_t v)
{
    return Inverse(v, e.vdcOriginX, e.worldExtentX, e.vdcExtentX, e.worldOriginX);
}
std::int32_t SGrafInverseY(const ElementTransform& e, std::int16_t v)
{
    return Inverse(v, e.vdcOriginY, e.worldExtentY, e.vdcExtentY, e.worldOriginY);
}

void SGrafCvtX(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    CvtAxis(cells, element, code, true);
}
void SGrafCvtY(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    CvtAxis(cells, element, code, false);
}
void SGrafCvtWidths(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    CvtDistances(cells, element, code, true);
}
void SGrafCvtHeights(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    CvtDistances(cells, element, code, false);
}

// Uses the vertical page-to-world scale of the element that is current at the call, so the same
// length can give different results under different elements.
std::int32_t PtsLenConvert(std::int32_t hundredths)
{
    std::int32_t cell[1] = {PointsToPage(hundredths)};
    SGrafCvtHeights(cell, 0, kCvtPageToWorld);
    return cell[0];
}

void SGrafCvtPoints(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    if (cells.size() < 2)
        return;
    WithElement(element, [&] {
        // Cells are x, y pairs; an odd last cell is left as it is.
        for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
            std::int32_t x = cells[i], y = cells[i + 1];
            if (!CvtPoint(x, y, code)) {
                BadCode(code);
                continue;
            }
            cells[i] = x;
            cells[i + 1] = y;
        }
    });
}

void SGrafCvtRects(std::span<std::int32_t> cells, PageElementId element, CvtCode code)
{
    // Converts whole rectangles only, as two points each: of 10 cells the first 8 are converted.
    // The corners are not put back in order afterwards.
    SGrafCvtPoints(cells.first(cells.size() / 4 * 4), element, code);
}

SmallPoint SGrafWorldToVdc(MapPoint p)
{
    return {SGrafForwardX(Current(), p.x), SGrafForwardY(Current(), p.y)};
}
MapPoint SGrafVdcToWorld(SmallPoint p)
{
    return {SGrafInverseX(Current(), p.x), SGrafInverseY(Current(), p.y)};
}
SmallPoint SGrafPageToVdc(MapPoint p)
{
    return {SGrafForwardX(Table(kElemPageView), p.x), SGrafForwardY(Table(kElemPageView), p.y)};
}
MapPoint SGrafVdcToPage(SmallPoint p)
{
    return {SGrafInverseX(Table(kElemPageView), p.x), SGrafInverseY(Table(kElemPageView), p.y)};
}
MapPoint SGrafWindowToViewport(MapPoint p)
{
    return {WindowToViewport(p.x, true), WindowToViewport(p.y, false)};
}
MapPoint SGrafViewportToWindow(MapPoint p)
{
    return {ViewportToWindow(p.x, true), ViewportToWindow(p.y, false)};
}

std::int16_t SGrafModeToVdcX(std::int32_t v)
{
    switch (Graf().transform.mode) {
    case kCoordVdc:
        return static_cast<std::int16_t>(v);
    case kCoordPage:
        return SGrafForwardX(Table(kElemPageView), v);
    case kCoordWorld:
        return SGrafForwardX(Current(), v);
    // Any other mode yields 0 rather than an error.
    default:
        return 0;
    }
}

std::int16_t SGrafModeToVdcY(std::int32_t v)
{
    switch (Graf().transform.mode) {
    case kCoordVdc:
        return static_cast<std::int16_t>(v);
    case kCoordPage:
        return SGrafForwardY(Table(kElemPageView), v);
    case kCoordWorld:
        return SGrafForwardY(Current(), v);
    default:
        return 0;
    }
}

// Gives the same results as SGrafForwardX and SGrafForwardY, with the mapping taken from f instead
// of the current element. The arithmetic must stay in step with ForwardQ, or batched points would
// stop matching single ones.
void SGrafWorldToVdcBatch(std::span<const MapPoint> source, std::span<SmallPoint> destination,
                          const WorldVdcFields& f)
{
    // The shorter span decides the count; destination entries beyond it are not written.
    const std::size_t n = std::min(source.size(), destination.size());
    const std::int64_t wx = NonZero(f.worldExtentX), wy = NonZero(f.worldExtentY);
    const std::int64_t vx = static_cast<std::uint16_t>(f.vdcExtentX),
                       vy = static_cast<std::uint16_t>(f.vdcExtentY);
    for (std::size_t i = 0; i < n; ++i) {
        // The difference is 32-bit, but vx and vy are 64-bit, so the products below are formed in
        // 64 bits.
        const std::int32_t dx = GrafWrap32(std::int64_t{source[i].x} - f.worldOriginX);
        const std::int32_t dy = GrafWrap32(std::int64_t{source[i].y} - f.worldOriginY);
        destination[i] = {static_cast<std::int16_t>(f.vdcOriginX + Low16(dx * vx / wx)),
                          static_cast<std::int16_t>(f.vdcOriginY + Low16(dy * vy / wy))};
    }
}
