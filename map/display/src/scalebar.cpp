// The scale bar element: a bar of a rounded ground length divided into segments, the distances
// under its divisions and a caption above it, drawn in page units inside the element's viewport.
//
// The bar's length comes from the ground distance that one inch of the page covers at the centre
// of the map, measured over a baseline long enough to stay exact however far the map is zoomed in.
#include "display/scalebar.h"

#include "display/elements.h"
#include "display/page.h"
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "graf/attr.h"
#include "graf/pagevars.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "grafscope.h"
#include "platform/numparse.h"
#include "sys/events.h"
#include "sys/numtext.h"
#include "sys/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kPageInch = 1000;
constexpr double kLongestBar = 95; // hundredths of the element's width
constexpr double kShortestBar = 20;
constexpr std::int32_t kLargestBlock = 95; // hundredths of the element's height
constexpr std::int32_t kBarHeightMin = 10;
constexpr std::int32_t kBarHeightMax = 40;
constexpr std::int32_t kEdgeGap = 5; // hundredths between the block and the element's edge
constexpr double kBarShare = 0.75;   // the bar's height against the numbers' height
constexpr double kBlockSpacing = 1.5;
constexpr double kCaptionRaised = 0.95;
constexpr double kCaptionLowered = 0.75;
constexpr int kNumberWidth = 10;
constexpr int kNumberDigitsMax = 7;
constexpr int kNumberDigitsZero = 3;
constexpr std::array<double, 4> kSteps{10.0, 5.0, 2.0, 1.0};
// The ground baseline is at least this many map units long, so that rounding the two points to
// whole map units costs no more than a millionth.
constexpr double kBaselineUnits = 1.0e6;
constexpr std::int16_t kSolidLine = 1;
constexpr std::int16_t kSolidFill = 1;
constexpr std::uint8_t kCentred = 1;

TextAttr DefaultText()
{
    TextAttr t;
    t.face = "DejaVu Sans";
    t.colour = kColourBlack.value;
    t.size = 1000;
    t.horizontal = kCentred;
    return t;
}

ScaleBarRecord Defaults()
{
    ScaleBarRecord r;
    r.SbarCaptionText = DefaultText();
    r.SbarNumberText = DefaultText();
    return r;
}

ScaleBarRecord& Record()
{
    static ScaleBarRecord record = Defaults();
    return record;
}

/// The size of a one-line text in page units, with the current text style.
MapPoint PageTextSize(const std::string& text)
{
    return SGrafTextPageSize(PvExpandString(text));
}

/// Draws a text at a page point while the element's world window may differ from its viewport.
int DrawPageText(const std::string& text, MapPoint page)
{
    return SGrafDrawTextAt(text, SGrafViewportToWindow(page));
}

MapPoint PagePoint(double x, double y)
{
    return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

void Line(double x0, double y0, double x1, double y1)
{
    SGrafLine(PagePoint(x0, y0), PagePoint(x1, y1));
}

/// The bar's outline, divisions and fills. Negative when a fill failed.
int DrawBar(const SbarLayout& l, std::int32_t barY, std::int32_t barH)
{
    const ScaleBarRecord& r = Record();
    const LineAttr line{r.SbarColour, kSolidLine, static_cast<std::int16_t>(r.SbarLineWidth & 0xFFFF), 0};
    if (SGrafSetLineAttr(line) == 0)
        return 0;
    const auto hw = static_cast<std::int32_t>(std::trunc(l.barLength / 2));
    const std::int32_t hh = barH / 2;
    const double cx = l.cx;
    if (l.segments == 1) {
        Line(cx - hw, barY + hh, cx - hw, barY - hh);
        Line(cx - hw, barY, cx + hw, barY);
        Line(cx + hw, barY + hh, cx + hw, barY - hh);
        return 0;
    }
    Line(cx - hw, barY + hh, cx + hw, barY + hh);
    Line(cx + hw, barY + hh, cx + hw, barY - hh);
    Line(cx + hw, barY - hh, cx - hw, barY - hh);
    Line(cx - hw, barY - hh, cx - hw, barY + hh);
    const auto seg = static_cast<std::int32_t>(std::trunc(l.barLength / l.segments));
    for (int i = 1; i < l.segments; ++i) {
        const double x = cx - hw + double(i) * seg;
        Line(x, barY - hh, x, barY - hh + barH);
    }
    if (r.SbarFillStyle == kSbarPlain)
        return 0;
    int result = 0;
    for (int i = 1; i <= l.segments && result >= 0; i += 2) {
        const double x = cx - hw + double(i) * seg;
        if (r.SbarFillStyle == kSbarFilled) {
            SGrafSetFillAttr(FillAttr{r.SbarColour, kColourNone, kSolidFill, kDensityFull});
            const std::uint16_t flags = SGrafSetDrawFlags(kDrawFill);
            const double x0 = x - seg, x1 = x;
            result = SGrafDrawRect({PagePoint(x0, barY - hh), PagePoint(x0, barY + hh),
                                    PagePoint(x1, barY + hh), PagePoint(x1, barY - hh)});
            SGrafSetDrawFlags(flags);
        } else {
            Line(x, barY, x - seg, barY);
        }
    }
    return result;
}

/// The distance numbers under the bar: negative when a text failed.
int DrawNumbers(const SbarLayout& l, std::int32_t barY, std::int32_t hh, MapPoint numSize)
{
    const std::int32_t y = barY - hh - numSize.y;
    if (l.segments == 1)
        return DrawPageText(SbarFormatNumber(l.segmentLength), {l.cx, y});
    const auto hw = static_cast<std::int32_t>(std::trunc(l.barLength / 2));
    const auto seg = static_cast<std::int32_t>(std::trunc(l.barLength / l.segments));
    double widest = 0;
    for (int i = 0; i <= l.segments; ++i)
        widest = std::max<double>(widest, PageTextSize(SbarFormatNumber(l.segmentLength * i)).x);
    const double maxW = widest + numSize.x / 2.0;
    const double fit = maxW > 0 ? std::trunc(l.barLength / maxW) : 1;
    int step = fit > 0 ? static_cast<int>(std::ceil(l.segments / fit)) : l.segments;
    step = std::max(step, 1);
    int result = 0;
    double x = double(l.cx) + hw;
    for (int i = l.segments; i >= 0 && result >= 0; i -= step, x -= double(seg) * step) {
        const std::string text = SbarFormatNumber(l.segmentLength * i);
        if (x + numSize.x / 8.0 + PageTextSize(text).x / 2.0 < l.viewport.xmax)
            result = DrawPageText(text, PagePoint(x, y));
    }
    return result;
}

/// The layout of the element's viewport and the settings, before the length is rounded.
SbarLayout Measure(double perInch)
{
    const ScaleBarRecord& r = Record();
    SbarLayout l;
    l.viewport = SGrafGetViewport(kElemScaleBar);
    const MapRect& v = l.viewport;
    l.cx = static_cast<std::int32_t>((std::int64_t{v.xmin} + v.xmax) / 2);
    l.cy = static_cast<std::int32_t>((std::int64_t{v.ymin} + v.ymax) / 2);
    l.w1 = static_cast<std::int32_t>(std::trunc((double(v.xmax) - v.xmin) * 0.01));
    l.h1 = static_cast<std::int32_t>(std::trunc((double(v.ymax) - v.ymin) * 0.01));
    l.segments = std::max<int>(r.SbarSegments, 1);
    l.segmentLength = std::fabs(double(r.SbarSegmentLength));
    l.perInch = perInch;
    return l;
}

} // namespace

ScaleBarRecord& SbarSettings()
{
    return Record();
}

void SbarInitSettings()
{
    Record() = Defaults();
}

double SbarPickStep(const SbarLayout& layout, int n, double x)
{
    // The exponent as the number is printed, so that 9.999995 counts as 10.
    char text[32];
    std::snprintf(text, sizeof text, "%12.5e", x);
    int k = 0;
    const char* e = std::strchr(text, 'e');
    if (e != nullptr)
        k = NumParsePrefix<int>(e + 1).value_or(0);
    const double power = std::pow(10.0, k);
    for (double mantissa : kSteps)
        if (n * mantissa * power <= layout.maxGround)
            return mantissa * power;
    return power;
}

void SbarRoundLength(SbarLayout& l)
{
    l.maxGround = kLongestBar * l.w1 / kPageInch * l.perInch;
    l.minGround = kShortestBar * l.w1 / kPageInch * l.perInch;
    const double ground = l.segments * l.segmentLength;
    if (ground > l.maxGround || ground < l.minGround)
        l.segmentLength = SbarPickStep(l, l.segments, l.maxGround / l.segments);
    l.barLength = l.segments * l.segmentLength / l.perInch * kPageInch;
}

std::string SbarFormatNumber(double value)
{
    const int digits =
        value == 0 ? kNumberDigitsZero
                   : std::min(kNumberDigitsMax,
                              std::abs(static_cast<int>(std::trunc(std::log10(std::fabs(value))))) + 2);
    std::string text = StrFormatNumber(value, kNumberWidth, digits, 0);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    return text;
}

double SbarGroundPerInch(MapPoint point)
{
    GrafElementScope element(kElemMap);
    const MapRect& window = SGrafGetWorldWindow(kElemMap);
    const MapRect& viewport = SGrafGetViewport(kElemMap);
    const double viewportWidth = double(viewport.xmax) - viewport.xmin;
    if (viewportWidth <= 0)
        return 0.0;
    const double unitsPerInch = (double(window.xmax) - window.xmin) / viewportWidth * kPageInch;
    if (unitsPerInch <= 0)
        return 0.0;
    const double inches = std::max(1.0, std::ceil(kBaselineUnits / unitsPerInch));
    const double half = unitsPerInch * inches / 2;
    const MapPoint left = PagePoint(point.x - half, point.y);
    const MapPoint right = PagePoint(point.x + half, point.y);
    double factor = UnitFactor(UnitForMode(kUnitDistance));
    if (factor == 0)
        factor = 1.0;
    // The coordinate routines give miles (map units on a plain-unit map), the display units count
    // in the unit catalogue's internal unit, the metre.
    const double ground = CrdDistance(left, right);
    const double internal = MapProjection().kind == ProjectionKind::Units ? ground : ground * kMetresPerMile;
    return internal / inches / factor;
}

DrawResult SbarDraw()
{
    if (EvtPoll())
        return kDrawUserStop;
    if (PageElementAt(kPageScaleBar).present == 0)
        return 0;
    if (MapProjection().def.name.empty())
        return 0;
    const MapRect& map = SGrafGetWorldWindow(kElemMap);
    const MapPoint centre{static_cast<std::int32_t>((std::int64_t{map.xmin} + map.xmax) / 2),
                          static_cast<std::int32_t>((std::int64_t{map.ymin} + map.ymax) / 2)};
    const double perInch = SbarGroundPerInch(centre);
    if (!(perInch > 0.0) || !std::isfinite(perInch))
        return 0;

    GrafElementScope element(kElemScaleBar);
    SGrafCoordModeScope mode(kCoordPage);
    SbarLayout l = Measure(perInch);
    SbarRoundLength(l);

    const ScaleBarRecord& r = Record();
    TextAttr captionStyle = r.SbarCaptionText;
    captionStyle.horizontal = kCentred;
    TextAttr numberStyle = r.SbarNumberText;
    numberStyle.horizontal = kCentred;
    const bool captionShown = !r.SbarCaption.empty();
    MapPoint captionSize{0, 0};
    if (captionShown) {
        SGrafSetTextAttr(captionStyle);
        captionSize = PageTextSize(r.SbarCaption);
    }
    SGrafSetTextAttr(numberStyle);
    const MapPoint numSize = PageTextSize("0");
    const std::int32_t barH =
        std::max(static_cast<std::int32_t>(kBarShare * std::min(numSize.y, kBarHeightMax * l.h1)),
                 kBarHeightMin * l.h1);
    const auto blockH = static_cast<std::int32_t>(std::min<double>(
        std::trunc((double(captionSize.y) + numSize.y) * kBlockSpacing + barH), kLargestBlock * l.h1));

    const MapRect& v = l.viewport;
    std::int32_t top = v.ymax - kEdgeGap * l.h1;
    if (r.SbarPosition == kSbarCentred)
        top = blockH / 2 + l.cy;
    else if (r.SbarPosition == kSbarBottom)
        top = v.ymin + kEdgeGap * l.h1 + blockH;
    const std::int32_t barY = top - blockH / 2;

    SGrafSetDrawFlags(0);
    int result = DrawBar(l, barY, barH);
    if (result >= 0 && captionShown) {
        const std::int32_t y0 = barY + barH / 2;
        const double p = y0 + captionSize.y + kEdgeGap * l.h1 < v.ymax ? kCaptionRaised : kCaptionLowered;
        SGrafSetDrawFlags(0);
        SGrafSetTextAttr(captionStyle);
        result = DrawPageText(r.SbarCaption,
                              {l.cx, y0 + static_cast<std::int32_t>(std::trunc(captionSize.y * p))});
    }
    if (result >= 0) {
        SGrafSetDrawFlags(0);
        SGrafSetTextAttr(numberStyle);
        result = DrawNumbers(l, barY, barH / 2, numSize);
    }
    return static_cast<DrawResult>(std::clamp(result, -32768, 32767));
}
