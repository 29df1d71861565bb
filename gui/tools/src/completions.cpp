// The drawing tools' completions.
#include "tools/completions.h"

#include "display/image.h"
#include "drawing/arrange.h"
#include "drawing/draw.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "qel/error.h"
#include "sys/undo.h"
#include "tools/framework.h"
#include "tools/newfeature.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int kCirclePoints = 60;
constexpr double kMinRadius = 0.2;

bool OnDrawing(const ToolState& s)
{
    return s.drawTarget == DrawTarget::Page || s.drawTarget == DrawTarget::Map;
}

/// The drawing tools make objects only on a drawing; the first check is for an id.
bool CanMake(const ToolState& s)
{
    if (!OnDrawing(s))
        return false;
    if (DobjCanAllocate() == 0) {
        ErrSet(ErrorCode{kToolNoObjectError});
        return false;
    }
    return true;
}

/// The end of a finish that made an object (or failed to): a made result discards the undo slot,
/// as every edit that has no undo of its own does.
int Made(ToolState& s, DobjId id)
{
    s.newObject = static_cast<std::uint32_t>(static_cast<std::uint16_t>(id.value));
    if (!id)
        return kToolFinishFailed;
    UndoDiscard();
    return 1;
}

bool OnFeatures(const ToolState& s)
{
    return s.drawTarget == DrawTarget::Features;
}

/// A new feature's outcome as a finish result: the figure ends as after a made object or an error.
int FeatureMade(ToolState& s, int status)
{
    s.newObject = 0;
    if (status != 0)
        return kToolFinishFailed;
    UndoDiscard();
    return 1;
}

std::int32_t Trunc(double v)
{
    return DblToInt32Saturated(v);
}

} // namespace

void ToolResetDefaults()
{
    GraphicAttr style;
    style.drawFlags = kDrawFill | kDrawOutline;
    style.line = LineAttr{kColourBlack, 1, 14, 0};
    style.fill = FillAttr{kColourWhite, kColourWhite, 1, kDensityFull};
    style.shadow = ShadowAttr{kColourBlack, 100, -100};
    style.rect = RectAttr{10, 10, 1};
    style.symbol = SymbolAttr{kColourBlack, 0, 37, 222};
    style.text.face = "Arial";
    style.text.colour = kColourBlack.value;
    style.text.rotation = 0;
    style.text.size = 1800;
    DobjDefaultAttr() = style;
    DobjDefaultNorth() = 0;
}

DobjId ToolCreateObject(DobjKind kind, const std::vector<MapPoint>& points, const std::string& text)
{
    DobjPointList list;
    list.points = points;
    list.text = text;
    const DobjId id = DobjMakeObject(kind, DobjDefaultAttr(), list);
    if (!id) {
        ErrSet(ErrorCode{kToolNoObjectError});
        return kDobjNone;
    }
    // The default style as the style dialogs give it, which also turns a new symbol to north when
    // the symbol style asks for it.
    DobjApplyStyle(id);
    // Shown without being drawn: the redraw of the invalidated result draws it.
    DobjSetShown(id, DobjMode::Set);
    DobjSetSelected(id, DobjMode::Set);
    WksSetModified();
    return id;
}

std::vector<MapPoint> ToolCirclePolygon(MapPoint centre, double radius, int n)
{
    const double r = std::max(radius, kMinRadius);
    std::vector<MapPoint> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double theta = i * 2.0 * std::numbers::pi / n;
        points.push_back({Trunc(centre.x + r * std::cos(theta)), Trunc(centre.y + r * std::sin(theta))});
    }
    return points;
}

int ToolFinishSymbol(const EventRecord& /*event*/, ToolState& s)
{
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewPointFeature(s));
    if (!CanMake(s))
        return kToolFinishFailed;
    return Made(s, ToolCreateObject(DobjKind::Symbol, {s.currentPoint}));
}

int ToolFinishLine(const EventRecord& /*event*/, ToolState& s)
{
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewFeature(ToolFeatureShape({s.anchorPoint, s.movingPoint})));
    if (!CanMake(s))
        return kToolFinishFailed;
    return Made(s, ToolCreateObject(DobjKind::Polyline, {s.anchorPoint, s.movingPoint}));
}

int ToolFinishPolyline(const EventRecord& /*event*/, ToolState& s)
{
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewFeature(ToolFeatureShape(s.vertices)));
    if (!OnDrawing(s))
        return kToolFinishFailed;
    return Made(s, ToolCreateObject(DobjKind::Polyline, s.vertices));
}

int ToolFinishRectangle(const EventRecord& /*event*/, ToolState& s)
{
    if (!OnFeatures(s) && !CanMake(s))
        return kToolFinishFailed;
    const MapPoint a = s.anchorPoint, m = s.movingPoint;
    if (a.x == m.x || a.y == m.y) {
        UndoDiscard(); // a rectangle along a line makes nothing, but ends the edit all the same
        return 1;
    }
    const std::int32_t x0 = std::min(a.x, m.x), x1 = std::max(a.x, m.x);
    const std::int32_t y0 = std::min(a.y, m.y), y1 = std::max(a.y, m.y);
    const std::vector<MapPoint> corners{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewFeature(ToolFeatureShape(corners)));
    return Made(s, ToolCreateObject(DobjKind::Rectangle, corners));
}

int ToolFinishCircle(const EventRecord& /*event*/, ToolState& s)
{
    if (s.radius == 0.0)
        return 0;
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewFeature(ToolFeatureCircle(s.anchorPoint, s.radius, kCirclePoints)));
    if (!CanMake(s))
        return kToolFinishFailed;
    if (s.drawTarget == DrawTarget::Page)
        return Made(s, ToolCreateObject(DobjKind::Polygon,
                                        ToolCirclePolygon(s.anchorPoint, s.radius, kCirclePoints)));
    // On the map the radius is a ground distance; a circle split at longitude 180 gives one
    // polygon a part, grouped, so that no ring runs across the map and the circle stays one thing.
    ShapeList circle;
    CrdCirclePolygon(s.anchorPoint, s.radius, kCirclePoints, circle);
    std::vector<DobjId> parts;
    for (const ShapePart& part : ShapeParts(circle)) {
        if (part.points.empty())
            continue;
        const DobjId id = ToolCreateObject(DobjKind::Polygon, {part.points.begin(), part.points.end()});
        if (!id)
            break;
        parts.push_back(id);
    }
    if (parts.empty())
        return Made(s, kDobjNone);
    if (parts.size() == 1)
        return Made(s, parts.front());
    const DobjId group = DobjGroupObjects(DobjRootOf(DobjCurrentDrawing()), parts);
    return Made(s, group ? group : parts.back());
}

int ToolFinishPolygon(const EventRecord& /*event*/, ToolState& s)
{
    if (s.vertexCount < 3)
        return 0;
    if (OnFeatures(s))
        return FeatureMade(s, ToolNewFeature(ToolFeatureShape(s.vertices)));
    if (!CanMake(s))
        return kToolFinishFailed;
    // A polygon is stored as collected: no closing vertex.
    return Made(s, ToolCreateObject(DobjKind::Polygon, s.vertices));
}

void ToolReportNewObject(ToolState& s, bool grow)
{
    MapRect box{};
    const DobjId id{static_cast<std::int16_t>(s.newObject)};
    if (!id || !DobjGetBox(id, box, true))
        box = {s.anchorPoint.x, s.anchorPoint.y, s.anchorPoint.x, s.anchorPoint.y};
    s.resultRect = grow ? ToolGrowByHandleMargin(s.element, box) : box;
}

void ToolPickUpStyle(DobjId id)
{
    if (!id || DobjIsGroup(id))
        return;
    const DrawObject object = DobjRead(id);
    GraphicAttr& style = DobjDefaultAttr();
    const auto lineButLast = [&style, &object] {
        const auto keep = style.line.flags;
        style.line = object.attr.line;
        style.line.flags = keep;
    };
    switch (object.kind) {
    case DobjKind::Polyline:
        style.line = object.attr.line;
        break;
    case DobjKind::Polygon:
        style.drawFlags = object.attr.drawFlags;
        style.fill = object.attr.fill;
        lineButLast();
        break;
    case DobjKind::Rectangle:
        style.drawFlags = object.attr.drawFlags;
        style.fill = object.attr.fill;
        style.shadow = object.attr.shadow;
        style.rect = object.attr.rect;
        lineButLast();
        break;
    case DobjKind::Symbol:
        style.symbol = object.attr.symbol;
        DobjDefaultNorth() = object.north;
        break;
    case DobjKind::Text: {
        const SymbolAttr symbol = style.symbol;
        style = object.attr;
        style.symbol = symbol;
        break;
    }
    default:
        break;
    }
}
