// Drawing contexts over QPainter, on window images and off-screen bitmaps.
//
// The y flip lives here and nowhere else: an area coordinate y maps to H - y of the image (H its
// logical height), and the pixel whose lower left corner is (x, y) is the image pixel
// (x, H - 1 - y). A fine call (dcfine.h) divides its shape's coordinates by the fine scale on the
// way, and nothing else differs between it and its logical counterpart.
#include "platform/dc.h"

#include "canvas.h"
#include "font_internal.h"
#include "platform/dcfine.h"
#include "platform/text.h"
#include "registry.h"
#include "resource_internal.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

/// The most Qt brushes a context keeps made.
constexpr std::size_t kMadeBrushes = 8;

/// A Qt brush made for a solid or hatched fill, and what it was made for.
struct MadeBrush
{
    BrushStyle style;
    HatchStyle hatch;
    Rgb colour;
    QBrush brush;
};

struct DcState
{
    Pen pen;
    Brush brush;
    Background background;
    Rgb textColour = kRgbBlack;
    FontHandle font;
    std::optional<DeviceRect> clip;
    DevicePoint position;
    /// The Qt brushes last made for solid and hatched fills, reused while a fill comes back (a
    /// map's classes take turns), so that the painter sees the same brush and none is made again.
    std::vector<MadeBrush> madeBrushes;
    std::size_t nextMadeBrush = 0; // the one replaced next once all are made
    QBrush patternBrush;           // the brush made for the last pattern fill
    /// The Qt pen last made for a stroke, reused while the pen and its width stay the same.
    QPen qtPen;
    std::optional<std::pair<Pen, double>> qtPenKind;
};

struct DcEntry
{
    WindowHandle window;
    BitmapHandle bitmap;
    DcState state;
    Surface* surface = nullptr; // a surface of another device
};

/// A region's rings, end to end in one array; `ends[i]` is one past the last point of ring i.
/// Every ring has at least three points and is stored open (its first point is not repeated).
struct Region
{
    std::vector<DevicePoint> points;
    std::vector<std::uint32_t> ends;
    DeviceRect bounds;
};

/// The rings of a polygon being painted, each of at least three points and open: a stored
/// region's or a caller's own, painted where they lie.
using Rings = std::span<const std::span<const DevicePoint>>;

struct DrawState
{
    std::unordered_map<std::uint32_t, DcEntry> contexts;
    std::unordered_map<std::uint32_t, std::unique_ptr<Surface>> bitmaps;
    std::unordered_map<std::uint32_t, Region> regions;
    std::uint32_t lastDc = 0, lastBitmap = 0, lastRegion = 0;
    /// The context and bitmap found last: a drawing makes many calls on one context. Entries of
    /// unordered maps stay where they are until erased, and erasing clears these.
    std::uint32_t foundDc = 0, foundBitmap = 0;
    DcEntry* foundDcEntry = nullptr;
    Surface* foundSurface = nullptr;
    /// The points of the line or ring being painted, kept so that painting allocates nothing.
    std::vector<QPointF> ring;
    /// The rings of the polygon being painted, kept for the same reason.
    std::vector<std::span<const DevicePoint>> rings;
};

DrawState& Draw()
{
    static DrawState state;
    return state;
}

QColor ToQ(Rgb c)
{
    return QColor(c.red, c.green, c.blue);
}

DcEntry* FindDc(DcHandle dc)
{
    DrawState& draw = Draw();
    if (draw.foundDcEntry != nullptr && draw.foundDc == dc.value)
        return draw.foundDcEntry;
    auto it = draw.contexts.find(dc.value);
    if (it == draw.contexts.end())
        return nullptr;
    draw.foundDc = dc.value;
    draw.foundDcEntry = &it->second;
    return draw.foundDcEntry;
}

Surface* FindBitmap(BitmapHandle bitmap)
{
    DrawState& draw = Draw();
    if (draw.foundSurface != nullptr && draw.foundBitmap == bitmap.value)
        return draw.foundSurface;
    auto it = draw.bitmaps.find(bitmap.value);
    if (it == draw.bitmaps.end())
        return nullptr;
    draw.foundBitmap = bitmap.value;
    draw.foundSurface = it->second.get();
    return draw.foundSurface;
}

/// Forgets the contexts and bitmaps found last, before any of them is erased.
void ForgetFound()
{
    Draw().foundDcEntry = nullptr;
    Draw().foundSurface = nullptr;
}

Surface* SurfaceOf(const DcEntry& entry)
{
    if (entry.surface != nullptr)
        return entry.surface;
    return entry.bitmap ? FindBitmap(entry.bitmap) : WindowSurface(entry.window);
}

/// The painter of a context, set up for one drawing call; null when the surface is gone.
struct Target
{
    QPainter* painter = nullptr;
    Surface* surface = nullptr;
    DcState* state = nullptr;
    int height = 0;
    /// Logical pixels to a unit of the call's shape (its points, rectangles and pen width): 1, or
    /// one over the fine scale in a fine call. Clips, positions and pictures stay logical.
    double unit = 1.0;
    int fine = 1; // the fine scale of a fine call
    /// Where a smooth stroke crosses the shape pixel it runs through, from its lower left corner:
    /// its middle, or its upper right corner for a fine pen a whole even number of image pixels
    /// wide, which then covers whole pixels as an odd one does through the middle.
    double through = 0.5;

    explicit operator bool() const { return painter != nullptr; }
    QPointF Area(DevicePoint p) const { return QPointF(p.x, height - p.y); }
    QRectF Area(const DeviceRect& r) const { return QRectF(r.xmin, height - r.ymax, r.Width(), r.Height()); }
    /// A rectangle of the call's shape units in area coordinates.
    QRectF Shape(const DeviceRect& r) const
    {
        return QRectF(r.xmin * unit, height - r.ymax * unit, r.Width() * unit, r.Height() * unit);
    }
    /// A shape pixel's centre for anti-aliased strokes, its corner index for aliased ones.
    QPointF Pixel(DevicePoint p, bool smooth) const
    {
        return smooth ? QPointF((p.x + through) * unit, height - (p.y + through) * unit)
                      : QPointF(p.x * unit, height - (p.y + 1) * unit);
    }
};

/// The pen and brush that draw nothing, made once: Qt makes a pen or brush for every call given a
/// style alone.
const QPen& NoPen()
{
    static const QPen pen(Qt::NoPen);
    return pen;
}

const QBrush& NoBrush()
{
    static const QBrush brush(Qt::NoBrush);
    return brush;
}

/// An inverted dotted line is a rubber band over the map. Inverting alone leaves the middle greys
/// of a map (outlines, areas dense with them) nearly as they were, so the band's dashes take turns
/// with dashes that flip the high bit of each colour, which moves every channel by half its range.
/// Both are exclusive-or operations: the band drawn twice restores every pixel. The dashes and the
/// gaps between them, where the second tone goes, are in pen widths.
const QList<qreal> kRubberBandDashes{3, 3};
constexpr QRgb kRubberBandHalfFlip = 0x808080;

bool IsRubberBand(const Pen& pen)
{
    return pen.style == PenStyle::Dot && pen.raster == RasterCode::Invert;
}

/// True when the target draws into the mask of an open inversion union.
bool IntoUnion(const Target& t)
{
    return t.painter == t.surface->unionPainter.get();
}

/// Sets the composition of a raster code. In an inversion union an inverted pixel is only marked
/// (set to white), so that a pixel covered twice is still inverted once.
void ApplyRaster(const Target& t, RasterCode raster)
{
    if (raster != RasterCode::Invert)
        t.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    else
        t.painter->setCompositionMode(IntoUnion(t) ? QPainter::RasterOp_SetDestination
                                                   : QPainter::RasterOp_NotDestination);
}

/// Switches smoothing on or off; QPainter itself does work for every switch, even to the same.
/// Under a clip, QPainter builds the clip again at each switch; the clip is switched off around
/// it instead, which keeps the clip it has (always a rectangle here, the same either way).
void SetSmooth(QPainter& painter, bool on)
{
    if (painter.testRenderHint(QPainter::Antialiasing) == on)
        return;
    const bool clipped = painter.hasClipping();
    if (clipped)
        painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, on);
    if (clipped)
        painter.setClipping(true);
}

/// Sets the painter's clip to the context's, unless it has it already.
void ApplyClip(Target& t, const std::optional<DeviceRect>& clip)
{
    // Without a clip of its own a context is clipped to the image: that changes no pixel, and
    // QPainter fills and strokes about twice as fast under a rectangular clip as under none.
    const QRectF area = clip ? t.Area(*clip) : QRectF(0, 0, t.surface->Width(), t.height);
    if (t.surface->painterClip && *t.surface->painterClip == area)
        return;
    t.painter->setClipRect(area);
    t.surface->painterClip = area;
}

/// Brings the painter to the context's settings for one drawing call. The painter keeps them
/// between calls, so only what differs from the last call is set.
Target Begin(DcHandle dc)
{
    DcEntry* entry = FindDc(dc);
    Surface* surface = entry != nullptr ? SurfaceOf(*entry) : nullptr;
    if (surface == nullptr || !surface->painter)
        return {};
    QPainter* drawing = surface->unionPainter ? surface->unionPainter.get() : surface->painter.get();
    Target target{drawing, surface, &entry->state, surface->Height()};
    QPainter& painter = *target.painter;
    if (!painter.transform().isIdentity())
        painter.setTransform(QTransform());
    SetSmooth(painter, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ApplyClip(target, entry->state.clip);
    const Qt::BGMode mode = entry->state.background.opaque ? Qt::OpaqueMode : Qt::TransparentMode;
    if (painter.backgroundMode() != mode)
        painter.setBackgroundMode(mode);
    const QColor background = ToQ(entry->state.background.colour);
    if (painter.background().style() != Qt::SolidPattern || painter.background().color() != background)
        painter.setBackground(QBrush(background));
    if (painter.brushOrigin() != QPoint(0, target.height))
        painter.setBrushOrigin(QPointF(0, target.height));
    return target;
}

/// Fine units to a logical pixel of a surface: its image's pixel ratio, rounded, at least 1 and
/// at most kDcMaxFineScale; 1 on another device, whose units are its own pixels already.
int FineScale(const Surface& surface)
{
    if (surface.device != nullptr || surface.image.isNull())
        return 1;
    const long ratio = std::lround(surface.image.devicePixelRatio());
    return static_cast<int>(std::clamp<long>(ratio, 1, kDcMaxFineScale));
}

/// Begin for a fine call: the call's shape counts in fine units.
Target BeginFine(DcHandle dc)
{
    Target target = Begin(dc);
    if (target) {
        target.fine = FineScale(*target.surface);
        target.unit = 1.0 / target.fine;
    }
    return target;
}

Qt::PenStyle QtPenStyle(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::Dot:
        return Qt::DotLine;
    case PenStyle::DashDot:
        return Qt::DashDotLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Null:
        return Qt::NoPen;
    case PenStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

bool SamePen(const Pen& a, const Pen& b)
{
    return a.style == b.style && a.colour == b.colour && a.width == b.width && a.raster == b.raster;
}

/// Sets the pen for a stroke; false when the pen draws nothing. Strokes are smooth unless they
/// invert. The brush is left as it is, so that a fill that comes back finds it set: a stroke that
/// draws a polygon or a path takes the brush off first (OutlineOnly), a polyline needs none.
bool UsePen(Target& t)
{
    const Pen& pen = t.state->pen;
    if (pen.style == PenStyle::Null)
        return false;
    // A pen is never thinner than the device's thinnest stroke: one image pixel in a fine call.
    const double width = std::max<double>(pen.width, t.surface->minStroke) * t.unit;
    DcState& state = *t.state;
    if (!state.qtPenKind || !SamePen(state.qtPenKind->first, pen) || state.qtPenKind->second != width) {
        state.qtPen = QPen(QBrush(ToQ(pen.colour)), width, QtPenStyle(pen.style), Qt::FlatCap, Qt::MiterJoin);
        if (IsRubberBand(pen))
            state.qtPen.setDashPattern(kRubberBandDashes);
        state.qtPenKind = std::pair(pen, width);
    }
    t.painter->setPen(state.qtPen);
    ApplyRaster(t, pen.raster);
    SetSmooth(*t.painter, pen.raster != RasterCode::Invert);
    // Only fine calls on an image of a whole ratio move an even pen: a logical call strokes as it
    // always has.
    const bool wholeImagePixels = t.fine > 1 && t.surface->image.devicePixelRatio() == t.fine;
    t.through = wholeImagePixels && std::max(pen.width, 1) % 2 == 0 ? 1.0 : 0.5;
    return true;
}

/// Makes a stroke with the pen UsePen set; a rubber band's second tone follows in its gaps.
template <typename Stroke> void StrokeWithPen(const Target& t, Stroke stroke)
{
    stroke();
    if (!IsRubberBand(t.state->pen))
        return;
    QPen second = t.state->qtPen;
    second.setColor(QColor::fromRgb(kRubberBandHalfFlip));
    second.setDashOffset(kRubberBandDashes.front());
    t.painter->setPen(second);
    t.painter->setCompositionMode(IntoUnion(t) ? QPainter::RasterOp_SourceOrDestination
                                               : QPainter::RasterOp_SourceXorDestination);
    stroke();
    t.painter->setPen(t.state->qtPen);
    ApplyRaster(t, RasterCode::Invert);
}

/// Takes the brush off before a stroke drawn as a polygon or path, which would fill it.
void OutlineOnly(const Target& t)
{
    t.painter->setBrush(NoBrush());
}

bool SmoothPen(const Target& t)
{
    return t.state->pen.raster != RasterCode::Invert;
}

Qt::BrushStyle QtHatch(HatchStyle hatch)
{
    switch (hatch) {
    case HatchStyle::Vertical:
        return Qt::VerPattern;
    case HatchStyle::ForwardDiagonal:
        return Qt::BDiagPattern; // Qt names diagonals by the screen's downward y
    case HatchStyle::BackwardDiagonal:
        return Qt::FDiagPattern;
    case HatchStyle::Cross:
        return Qt::CrossPattern;
    case HatchStyle::DiagonalCross:
        return Qt::DiagCrossPattern;
    case HatchStyle::Horizontal:
        break;
    }
    return Qt::HorPattern;
}

QImage PatternImage(const BrushPattern& pattern, Rgb colour, const Background& background)
{
    QImage image(std::max(pattern.width, 1), std::max(pattern.height, 1),
                 QImage::Format_ARGB32_Premultiplied);
    const int stride = (image.width() + 7) / 8;
    const QRgb set = ToQ(colour).rgba();
    const QRgb clear = background.opaque ? ToQ(background.colour).rgba() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t byte = static_cast<std::size_t>(y * stride + x / 8);
            const bool on = byte < pattern.bits.size() && (pattern.bits[byte] & (0x80 >> (x % 8))) != 0;
            image.setPixel(x, y, on ? set : clear);
        }
    return image;
}

/// The brush of a fill, kept by the context until its next fill; NoBrush when it fills nothing.
/// Fills are never smoothed. A reference, as a copy of a Qt brush costs an atomic count twice.
const QBrush& FillBrush(const Target& t)
{
    DcState& state = *t.state;
    const Brush& brush = state.brush;
    switch (brush.style) {
    case BrushStyle::Hollow:
        return NoBrush();
    case BrushStyle::Pattern: {
        state.patternBrush = QBrush(PatternImage(brush.pattern, brush.colour, state.background));
        if (t.surface->minStroke != 1.0)
            state.patternBrush.setTransform(
                QTransform::fromScale(t.surface->minStroke, t.surface->minStroke));
        return state.patternBrush;
    }
    case BrushStyle::Hatch:
    case BrushStyle::Solid:
        break;
    }
    const HatchStyle hatch = brush.style == BrushStyle::Hatch ? brush.hatch : HatchStyle{};
    for (const MadeBrush& made : state.madeBrushes)
        if (made.style == brush.style && made.hatch == hatch && made.colour == brush.colour)
            return made.brush;
    MadeBrush made{brush.style, hatch, brush.colour,
                   brush.style == BrushStyle::Hatch ? QBrush(ToQ(brush.colour), QtHatch(brush.hatch))
                                                    : QBrush(ToQ(brush.colour))};
    if (state.madeBrushes.size() < kMadeBrushes) {
        state.madeBrushes.push_back(std::move(made));
        return state.madeBrushes.back().brush;
    }
    MadeBrush& replaced = state.madeBrushes[state.nextMadeBrush];
    state.nextMadeBrush = (state.nextMadeBrush + 1) % kMadeBrushes;
    replaced = std::move(made);
    return replaced.brush;
}

/// Fills an area with a brush, first with the background where an opaque background shows
/// between a hatch's lines; `paint` fills the area with the painter's brush and no pen.
template <typename Paint> void FillWith(Target& t, const QBrush& brush, RasterCode raster, Paint paint)
{
    if (brush.style() == Qt::NoBrush)
        return;
    QPainter& painter = *t.painter;
    SetSmooth(painter, false);
    ApplyRaster(t, raster);
    painter.setPen(NoPen());
    if (t.state->background.opaque && brush.style() != Qt::SolidPattern &&
        brush.style() != Qt::TexturePattern && raster == RasterCode::Copy) {
        painter.setBrush(QBrush(ToQ(t.state->background.colour)));
        paint();
    }
    painter.setBrush(brush);
    paint();
}

/// Hatch lines as strokes clipped to the shape, for devices on which a hatch brush's cell would
/// shrink to the device's own pixels (printers): one line of the hatch's direction every eight
/// screen pixels, one screen pixel wide, anchored to the device origin like the brush.
void StrokeHatch(Target& t, const QPainterPath& shape, HatchStyle hatch, Rgb colour)
{
    QPainter& painter = *t.painter;
    const double unit = t.surface->minStroke;
    const double step = 8.0 * unit;
    const QRectF box = shape.boundingRect();
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(ToQ(colour)), unit, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const double originY = t.height;
    // The hatch lines at anchor + k * step that fall in [from, to], counted in whole steps: adding
    // step to a double would stop advancing far from the origin.
    const auto eachLine = [step](double anchor, double from, double to, const auto& draw) {
        const double first = anchor + std::floor((from - anchor) / step) * step;
        const double steps = std::floor((to - first) / step);
        if (!std::isfinite(steps))
            return;
        for (std::int64_t k = 0; k <= static_cast<std::int64_t>(steps); ++k)
            draw(first + static_cast<double>(k) * step);
    };
    const auto lines = [&](bool horizontal) {
        const double from = horizontal ? box.top() : box.left();
        const double to = horizontal ? box.bottom() : box.right();
        const double anchor = horizontal ? originY : 0.0;
        eachLine(anchor, from, to, [&](double at) {
            painter.drawLine(horizontal ? QLineF(box.left(), at, box.right(), at)
                                        : QLineF(at, box.top(), at, box.bottom()));
        });
    };
    const auto diagonals = [&](bool rising) {
        // Lines x - y = c (falling on the page, as y grows downward here) or x + y = c.
        const double span = box.width() + box.height();
        const double c0 = rising ? box.left() + box.top() : box.left() - box.bottom();
        const double anchor = rising ? originY : -originY;
        eachLine(anchor, c0, c0 + span, [&](double c) {
            painter.drawLine(rising ? QLineF(c - box.bottom(), box.bottom(), c - box.top(), box.top())
                                    : QLineF(c + box.top(), box.top(), c + box.bottom(), box.bottom()));
        });
    };
    switch (hatch) {
    case HatchStyle::Horizontal:
        lines(true);
        break;
    case HatchStyle::Vertical:
        lines(false);
        break;
    case HatchStyle::ForwardDiagonal:
        diagonals(true);
        break;
    case HatchStyle::BackwardDiagonal:
        diagonals(false);
        break;
    case HatchStyle::Cross:
        lines(true);
        lines(false);
        break;
    case HatchStyle::DiagonalCross:
        diagonals(true);
        diagonals(false);
        break;
    }
    painter.restore();
    t.surface->painterClip.reset();
}

/// Fills a shape as its parts say; `shape` gives its outline as a path where hatches are stroked.
template <typename Paint, typename Shape>
void FillShape(Target& t, ShapePartsMode parts, Paint paint, Shape shape)
{
    if (HasPart(parts, ShapePartsMode::FillBackground))
        FillWith(t, QBrush(ToQ(t.state->background.colour)), RasterCode::Copy, paint);
    if (!HasPart(parts, ShapePartsMode::Fill))
        return;
    const Brush& brush = t.state->brush;
    if (brush.style == BrushStyle::Hatch && t.surface->device != nullptr &&
        brush.raster == RasterCode::Copy) {
        if (t.state->background.opaque)
            FillWith(t, QBrush(ToQ(t.state->background.colour)), RasterCode::Copy, paint);
        StrokeHatch(t, shape(), brush.hatch, brush.colour);
        return;
    }
    FillWith(t, FillBrush(t), brush.raster, paint);
}

/// A ring in area coordinates, moved by (dx, dy); closed by its first point when `close` is set
/// (strokes), so that the last edge is drawn.
std::span<const QPointF> AreaRing(const Target& t, std::span<const DevicePoint> from, double dx, double dy,
                                  bool close)
{
    std::vector<QPointF>& ring = Draw().ring;
    ring.resize(from.size() + (close ? 1 : 0));
    const double u = t.unit;
    for (std::size_t k = 0; k < from.size(); ++k)
        ring[k] = QPointF((from[k].x + dx) * u, t.height - (from[k].y - dy) * u);
    if (close)
        ring.back() = ring.front();
    return ring;
}

/// Rings in area coordinates, moved by (dx, dy), as one even-odd path.
QPainterPath AreaPath(const Target& t, Rings rings, double dx, double dy)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Each ring gives its points and its closing point.
    std::size_t points = 0;
    for (std::span<const DevicePoint> ring : rings)
        points += ring.size() + 1;
    path.reserve(static_cast<int>(points));
    for (std::span<const DevicePoint> from : rings) {
        const auto ring = AreaRing(t, from, dx, dy, true);
        path.moveTo(ring.front());
        for (std::size_t k = 1; k < ring.size(); ++k)
            path.lineTo(ring[k]);
    }
    return path;
}

/// Fills rings with the painter's brush: one ring as a polygon, several as one path.
void FillRegion(const Target& t, Rings rings)
{
    if (rings.size() == 1) {
        const auto ring = AreaRing(t, rings.front(), 0, 0, false);
        t.painter->drawPolygon(ring.data(), static_cast<int>(ring.size()), Qt::OddEvenFill);
        return;
    }
    t.painter->drawPath(AreaPath(t, rings, 0, 0));
}

/// Whether the pen is at most one image pixel wide. QPainter strokes such a pen pixel by pixel,
/// and then a polyline comes out as the same path does; wider pens are outlined, where the two
/// differ.
bool ThinPen(const Target& t)
{
    return t.surface->device == nullptr &&
           std::max(t.state->pen.width, 1) * t.unit * t.surface->image.devicePixelRatio() <= 1.0;
}

/// Strokes rings with the painter's pen, moved by (dx, dy). Several rings are one path, so that
/// a wide pen's strokes join into one outline as they always have.
void StrokeRegion(const Target& t, Rings rings, double dx, double dy)
{
    if (rings.size() == 1 && ThinPen(t)) {
        const auto ring = AreaRing(t, rings.front(), dx, dy, true);
        StrokeWithPen(t, [&] { t.painter->drawPolyline(ring.data(), static_cast<int>(ring.size())); });
        return;
    }
    OutlineOnly(t);
    const QPainterPath path = AreaPath(t, rings, dx, dy);
    StrokeWithPen(t, [&] { t.painter->drawPath(path); });
}

} // namespace

bool DcAnyOpen()
{
    return !Draw().contexts.empty();
}

bool DcIsAnyOpen()
{
    return DcAnyOpen();
}

DcHandle DcGetWindow(WindowHandle window)
{
    Surface* surface = WindowSurface(window);
    if (surface == nullptr || surface->image.isNull())
        return {};
    surface->Begin();
    const DcHandle dc{++Draw().lastDc};
    Draw().contexts.emplace(dc.value, DcEntry{window, {}, {}});
    return dc;
}

bool DcRelease(DcHandle dc)
{
    DcEntry* entry = FindDc(dc);
    if (entry == nullptr)
        return false;
    Surface* surface = SurfaceOf(*entry);
    ForgetFound();
    Draw().contexts.erase(dc.value);
    if (surface != nullptr)
        surface->End();
    return true;
}

void DcBeginInvertUnion(DcHandle dc)
{
    if (DcEntry* entry = FindDc(dc))
        if (Surface* surface = SurfaceOf(*entry))
            surface->BeginInvertUnion();
}

void DcEndInvertUnion(DcHandle dc)
{
    if (DcEntry* entry = FindDc(dc))
        if (Surface* surface = SurfaceOf(*entry))
            surface->EndInvertUnion();
}

void DcSetPen(DcHandle dc, const Pen& pen)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.pen = pen;
}

void DcSetBrush(DcHandle dc, const Brush& brush)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.brush = brush;
}

void DcSetBackground(DcHandle dc, const Background& background)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.background = background;
}

void DcSetTextColour(DcHandle dc, Rgb colour)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.textColour = colour;
}

void DcSetFont(DcHandle dc, FontHandle font)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.font = font;
}

Pen DcGetPen(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    return entry != nullptr ? entry->state.pen : Pen{};
}

void DcSetClip(DcHandle dc, std::optional<DeviceRect> clip)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.clip = clip;
}

std::optional<DeviceRect> DcGetClip(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    return entry != nullptr ? entry->state.clip : std::nullopt;
}

DeviceRect DcClientRect(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    const Surface* surface = entry != nullptr ? SurfaceOf(*entry) : nullptr;
    return surface != nullptr ? DeviceRect{0, 0, surface->Width(), surface->Height()} : DeviceRect{};
}

DcMargins DcGetMargins(DcHandle)
{
    return {};
}

DeviceCaps DcGetCaps(DcHandle dc)
{
    DeviceCaps caps;
    const DcEntry* entry = FindDc(dc);
    const Surface* surface = entry != nullptr ? SurfaceOf(*entry) : nullptr;
    if (surface == nullptr)
        return caps;
    caps.width = surface->Width();
    caps.height = surface->Height();
    caps.thinnestStroke = surface->minStroke;
    if (surface->device != nullptr) {
        caps.dotsPerInchX = surface->device->logicalDpiX();
        caps.dotsPerInchY = surface->device->logicalDpiY();
        return caps;
    }
    caps.pixelRatio = surface->image.devicePixelRatio();
    caps.dotsPerInchX = surface->image.logicalDpiX();
    caps.dotsPerInchY = surface->image.logicalDpiY();
    return caps;
}

void DcMoveTo(DcHandle dc, DevicePoint point)
{
    if (DcEntry* entry = FindDc(dc))
        entry->state.position = point;
}

DevicePoint DcGetPosition(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    return entry != nullptr ? entry->state.position : DevicePoint{};
}

void DcLineTo(DcHandle dc, DevicePoint point)
{
    const DevicePoint from = DcGetPosition(dc);
    const DevicePoint line[] = {from, point};
    DcPolyline(dc, line);
    DcMoveTo(dc, point);
}

void DcEdge(DcHandle dc, DevicePoint from, DevicePoint to, Rgb colour)
{
    DcSetPen(dc, Pen{PenStyle::Solid, colour, 1, RasterCode::Copy});
    DcMoveTo(dc, from);
    DcLineTo(dc, to);
}

namespace {

void StrokePolyline(Target& t, std::span<const DevicePoint> points)
{
    if (!t || points.size() < 2 || !UsePen(t))
        return;
    std::vector<QPointF>& line = Draw().ring;
    line.clear();
    const bool smooth = SmoothPen(t);
    for (const DevicePoint& p : points)
        line.push_back(t.Pixel(p, smooth));
    // A smooth ring is stroked as a closed outline: Qt bevels the corner where a polyline meets its
    // own first point, unlike every other corner of the ring and unlike the pieces a clip cuts
    // from it, so that a repaint of part of the window would draw that corner otherwise.
    if (smooth && points.size() > 3 && points.front() == points.back()) {
        OutlineOnly(t);
        t.painter->drawPolygon(line.data(), static_cast<int>(line.size()) - 1);
    } else {
        StrokeWithPen(t, [&] { t.painter->drawPolyline(line.data(), static_cast<int>(line.size())); });
    }
}

void PaintRectangle(Target& t, const DeviceRect& rect, ShapePartsMode parts)
{
    if (!t || rect.IsEmpty())
        return;
    const QRectF area = t.Shape(rect);
    FillShape(
        t, parts, [&] { t.painter->drawRect(area); },
        [&] {
            QPainterPath path;
            path.addRect(area);
            return path;
        });
    if (HasPart(parts, ShapePartsMode::Outline) && UsePen(t)) {
        const DevicePoint corners[] = {{rect.xmin, rect.ymin},
                                       {rect.xmax - 1, rect.ymin},
                                       {rect.xmax - 1, rect.ymax - 1},
                                       {rect.xmin, rect.ymax - 1}};
        QPolygonF outline;
        for (const DevicePoint& p : corners)
            outline << t.Pixel(p, SmoothPen(t));
        OutlineOnly(t);
        StrokeWithPen(t, [&] { t.painter->drawPolygon(outline); });
    }
}

} // namespace

void DcPolyline(DcHandle dc, std::span<const DevicePoint> points)
{
    Target t = Begin(dc);
    StrokePolyline(t, points);
}

void DcFinePolyline(DcHandle dc, std::span<const DevicePoint> points)
{
    Target t = BeginFine(dc);
    StrokePolyline(t, points);
}

void DcDot(DcHandle dc, DevicePoint point, Rgb colour, RasterCode raster)
{
    Target t = Begin(dc);
    if (!t)
        return;
    ApplyRaster(t, raster);
    const double size = t.surface->minStroke;
    const double inset = (size - 1.0) / 2.0;
    t.painter->fillRect(QRectF(point.x - inset, t.height - 1 - point.y - inset, size, size), ToQ(colour));
}

void DcRectangle(DcHandle dc, const DeviceRect& rect, ShapePartsMode parts)
{
    Target t = Begin(dc);
    PaintRectangle(t, rect, parts);
}

void DcFineRectangle(DcHandle dc, const DeviceRect& rect, ShapePartsMode parts)
{
    Target t = BeginFine(dc);
    PaintRectangle(t, rect, parts);
}

namespace {

/// Adds a region made of the rings that have at least three points; none when no ring has.
template <typename Rings> RegionHandle AddRegion(const Rings& rings)
{
    Region region;
    region.bounds = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                     std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    for (std::span<const DevicePoint> ring : rings) {
        if (ring.size() < 3)
            continue;
        region.points.insert(region.points.end(), ring.begin(), ring.end());
        region.ends.push_back(static_cast<std::uint32_t>(region.points.size()));
        for (const DevicePoint& p : ring)
            region.bounds = {std::min(region.bounds.xmin, p.x), std::min(region.bounds.ymin, p.y),
                             std::max(region.bounds.xmax, p.x), std::max(region.bounds.ymax, p.y)};
    }
    if (region.ends.empty())
        return {};
    const RegionHandle handle{++Draw().lastRegion};
    Draw().regions.emplace(handle.value, std::move(region));
    return handle;
}

} // namespace

RegionHandle RegionFromPolygon(std::span<const DevicePoint> points)
{
    const std::span<const DevicePoint> rings[] = {points};
    return AddRegion(rings);
}

RegionHandle RegionFromPolygons(std::span<const std::vector<DevicePoint>> parts)
{
    return AddRegion(parts);
}

bool RegionDelete(RegionHandle region)
{
    return Draw().regions.erase(region.value) > 0;
}

DeviceRect RegionBounds(RegionHandle region)
{
    auto it = Draw().regions.find(region.value);
    return it == Draw().regions.end() ? DeviceRect{} : it->second.bounds;
}

namespace {

/// Paints the fill and outline of rings as the parts say.
void PaintRegion(Target& t, Rings r, ShapePartsMode parts)
{
    FillShape(
        t, parts, [&] { FillRegion(t, r); }, [&] { return AreaPath(t, r, 0, 0); });
    if (HasPart(parts, ShapePartsMode::Outline) && UsePen(t)) {
        // The outline runs through the centres of the boundary pixels, as rectangles' outlines do.
        const bool smooth = SmoothPen(t);
        StrokeRegion(t, r, smooth ? t.through : 0, smooth ? -t.through : -1);
    }
}

} // namespace

void DcDrawRegion(DcHandle dc, RegionHandle region, ShapePartsMode parts)
{
    auto it = Draw().regions.find(region.value);
    Target t = Begin(dc);
    if (!t || it == Draw().regions.end())
        return;
    const Region& r = it->second;
    std::vector<std::span<const DevicePoint>>& rings = Draw().rings;
    rings.clear();
    for (std::size_t i = 0; i < r.ends.size(); ++i) {
        const std::uint32_t begin = i == 0 ? 0 : r.ends[i - 1];
        rings.emplace_back(r.points.data() + begin, r.ends[i] - begin);
    }
    PaintRegion(t, rings, parts);
}

void DcFinePolygons(DcHandle dc, std::span<const std::vector<DevicePoint>> rings, ShapePartsMode parts)
{
    std::vector<std::span<const DevicePoint>>& painted = Draw().rings;
    painted.clear();
    for (const std::vector<DevicePoint>& ring : rings)
        if (ring.size() >= 3)
            painted.emplace_back(ring);
    if (painted.empty())
        return;
    Target t = BeginFine(dc);
    if (t)
        PaintRegion(t, painted, parts);
}

int DcFineScale(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    const Surface* surface = entry != nullptr ? SurfaceOf(*entry) : nullptr;
    return surface != nullptr ? FineScale(*surface) : 1;
}

void DcTextOut(DcHandle dc, std::string_view text, TextFlags flags)
{
    Target t = Begin(dc);
    if (!t || text.empty())
        return;
    const QString qtext = QString::fromStdString(TextToUtf8(text));
    const QFont font = FontQFont(t.state->font);
    const QFontMetricsF metrics(font, t.surface->PaintDevice());
    const double width = metrics.horizontalAdvance(qtext);
    const double angle = FontAngle(t.state->font) / 10.0;
    const QPointF origin = t.Area(t.state->position);
    QPainter& painter = *t.painter;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);
    painter.rotate(-angle);
    if (t.state->background.opaque)
        painter.fillRect(QRectF(0, 0, width, metrics.height()), ToQ(t.state->background.colour));
    painter.setFont(font);
    painter.setPen(ToQ(t.state->textColour));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QPointF(0, metrics.ascent()), qtext);
    if (flags == TextFlags::UpdatePosition) {
        const double radians = angle * std::numbers::pi / 180.0;
        t.state->position.x += static_cast<int>(std::lround(width * std::cos(radians)));
        t.state->position.y += static_cast<int>(std::lround(width * std::sin(radians)));
    }
}

TextExtent DcGetTextExtent(DcHandle dc, std::string_view text)
{
    const DcEntry* entry = FindDc(dc);
    Surface* surface = entry != nullptr ? SurfaceOf(*entry) : nullptr;
    const QFont font = FontQFont(entry != nullptr ? entry->state.font : FontHandle{});
    const QFontMetricsF metrics =
        surface != nullptr ? QFontMetricsF(font, surface->PaintDevice()) : QFontMetricsF(font);
    const QString qtext = QString::fromStdString(TextToUtf8(text));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(qtext))),
            static_cast<int>(std::ceil(metrics.height()))};
}

DcHandle DcOpenSurface(Surface& surface)
{
    if (!surface.painter)
        return {};
    ++surface.openContexts;
    const DcHandle dc{++Draw().lastDc};
    DcEntry entry{{}, {}, {}};
    entry.surface = &surface;
    Draw().contexts.emplace(dc.value, std::move(entry));
    return dc;
}

void DcDropSurface(const Surface& surface)
{
    ForgetFound();
    std::erase_if(Draw().contexts, [&](const auto& item) { return item.second.surface == &surface; });
}

DcHandle DcOpenBitmap(BitmapHandle bitmap, int width, int height)
{
    if (bitmap) {
        if (FindBitmap(bitmap) == nullptr)
            return {};
    } else {
        if (width <= 0 || height <= 0)
            return {};
        auto surface = std::make_unique<Surface>();
        SurfaceResize(*surface, QSize(width, height), ScreenPixelRatio());
        if (surface->image.isNull())
            return {};
        bitmap = BitmapHandle{++Draw().lastBitmap};
        Draw().bitmaps.emplace(bitmap.value, std::move(surface));
    }
    FindBitmap(bitmap)->Begin();
    const DcHandle dc{++Draw().lastDc};
    Draw().contexts.emplace(dc.value, DcEntry{{}, bitmap, {}});
    return dc;
}

BitmapHandle DcCloseBitmap(DcHandle dc)
{
    const DcEntry* entry = FindDc(dc);
    if (entry == nullptr || !entry->bitmap)
        return {};
    const BitmapHandle bitmap = entry->bitmap;
    DcRelease(dc);
    return bitmap;
}

bool BitmapCopyToDc(DcHandle dc, BitmapHandle bitmap, const DeviceRect& target)
{
    const Surface* source = FindBitmap(bitmap);
    Target t = Begin(dc);
    if (!t || source == nullptr || target.IsEmpty())
        return false;
    t.painter->drawImage(t.Area(target), source->image);
    return true;
}

namespace {

/// The darkest grey of a greyed picture: black strokes come out this light, the rest between it
/// and white by their own lightness.
constexpr int kGreyedDarkest = 136;

QImage Greyed(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = kGreyedDarkest + qGray(row[x]) * (255 - kGreyedDarkest) / 255;
            row[x] = qRgba(grey, grey, grey, qAlpha(row[x]));
        }
    }
    return image;
}

} // namespace

bool DcDrawPicture(DcHandle dc, PictureId picture, const DeviceRect& target, PictureLook look)
{
    Target t = Begin(dc);
    if (!t || target.IsEmpty())
        return false;
    const QImage image =
        PictureImage(picture, QSize(target.Width(), target.Height()), t.surface->image.devicePixelRatio());
    if (image.isNull())
        return false;
    t.painter->drawImage(t.Area(target), look == PictureLook::Greyed ? Greyed(image) : image);
    return true;
}

bool BitmapScroll(BitmapHandle bitmap, int dx, int dy)
{
    Surface* surface = FindBitmap(bitmap);
    if (surface == nullptr || surface->painter)
        return false;
    QImage moved(surface->image.size(), surface->image.format());
    moved.setDevicePixelRatio(surface->image.devicePixelRatio());
    moved.fill(Qt::white);
    QPainter painter(&moved);
    painter.drawImage(QPointF(dx, -dy), surface->image);
    painter.end();
    surface->image = std::move(moved);
    return true;
}

TextExtent BitmapSize(BitmapHandle bitmap)
{
    const Surface* surface = FindBitmap(bitmap);
    return surface != nullptr ? TextExtent{surface->Width(), surface->Height()} : TextExtent{};
}

bool BitmapDelete(BitmapHandle bitmap)
{
    const Surface* surface = FindBitmap(bitmap);
    if (surface == nullptr || surface->painter)
        return false;
    ForgetFound();
    Draw().bitmaps.erase(bitmap.value);
    return true;
}

const QImage* BitmapImage(BitmapHandle bitmap)
{
    const Surface* surface = FindBitmap(bitmap);
    return surface != nullptr ? &surface->image : nullptr;
}

std::optional<Rgb> BitmapPixel(BitmapHandle bitmap, int x, int y)
{
    const Surface* surface = FindBitmap(bitmap);
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height())
        return std::nullopt;
    const double ratio = surface->image.devicePixelRatio();
    const int px = static_cast<int>(x * ratio);
    const int py = static_cast<int>((surface->Height() - 1 - y) * ratio);
    const QRgb c = surface->image.pixel(px, py);
    return Rgb{static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
               static_cast<std::uint8_t>(qBlue(c))};
}

bool BitmapSavePng(BitmapHandle bitmap, const std::string& path)
{
    const Surface* surface = FindBitmap(bitmap);
    if (surface == nullptr || surface->painter)
        return false;
    return surface->image.save(QString::fromStdString(path), "PNG");
}
