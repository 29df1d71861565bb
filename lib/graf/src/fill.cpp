// Fill set-up and fill dispatch.
#include "graf/fill.h"

#include "fillstate.h"
#include "geometry/mapgeom.h"
#include "graf/brush.h"
#include "graf/canvas.h"
#include "graf/styles.h"
#include "penpath.h"
#include "platform/dc.h"

#include <algorithm>

namespace {

constexpr int kDensityFull = 100;
constexpr int kWeightScale = 255;

FillState g_fill;

bool Visible(ColourValue c)
{
    const GrafCanvas* canvas = GrafCurrentCanvas();
    return canvas != nullptr ? canvas->ColourVisible(c) : !ClrIsNone(c);
}

bool SameColour(ColourValue a, ColourValue b)
{
    return a.value == b.value;
}

/// The step of a hatch definition nearest a density 0-255 (a tie goes to the lower step).
int NearestHatchStep(const HatchDef& def, int d, bool useB)
{
    const auto key = [&](std::size_t j) { return useB ? def.steps[j].keyB : def.steps[j].keyA; };
    const std::size_t n = def.steps.size();
    for (std::size_t j = 1; j < n; ++j)
        if (d <= key(j))
            return d - key(j - 1) <= key(j) - d ? static_cast<int>(j - 1) : static_cast<int>(j);
    return static_cast<int>(n) - 1;
}

/// The hatch step of one family, or an empty step when the family or its definition is absent.
HatchStep FamilyStep(const HatchFamily& family, int weight, bool otherPresent)
{
    if (!family.Present())
        return {};
    const HatchDef* def = StyleTablesCurrent().Hatch(family.def);
    if (def == nullptr || def->steps.empty())
        return {};
    return def->steps[static_cast<std::size_t>(NearestHatchStep(*def, weight, otherPresent))];
}

/// Uses a built brush, or falls back to a solid fill when it has only one colour.
int UseBrush(const BrushBuild& build, ColourValue colour2)
{
    if (build.result == BrushResult::AllSet)
        return SGrafSetSolidFill(g_fill.fillColour);
    if (build.result == BrushResult::NoneSet)
        return SGrafSetSolidFill(colour2);
    g_fill.brushPattern = true;
    g_fill.pattern = build.pattern;
    return 1;
}

BrushKey KeyOf(const FillState& f)
{
    return {static_cast<std::int16_t>(f.kind),
            static_cast<std::int16_t>(f.chosenSize),
            static_cast<std::int16_t>(f.fillNumber),
            static_cast<std::int16_t>(f.density),
            0,
            0};
}

int SetPatternFill(const FillDef& def, ColourValue colour2)
{
    std::vector<std::uint16_t> sizes;
    for (int i = 0; i < def.header.patternCount; ++i)
        sizes.push_back(def.header.slots[static_cast<std::size_t>(i)].size);
    const auto i = static_cast<std::size_t>(SGrafNearestSize(sizes));
    g_fill.chosenSize = sizes[i];
    g_fill.kind = 0;
    return UseBrush(SGrafPatternBrush(def.patterns[i]), colour2);
}

int SetHatchFill(const FillDef& def, ColourValue colour1, ColourValue colour2, int weight)
{
    g_fill.kind = 1;
    g_fill.fillColour = colour1;
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < def.header.hatchCount; ++i)
        keys.push_back(def.header.hatches[static_cast<std::size_t>(i)].sizeKey);
    const auto i = static_cast<std::size_t>(SGrafNearestSize(keys));
    const HatchEntry& entry = def.header.hatches[i];
    g_fill.chosenSize = entry.sizeKey;
    const HatchStep s1 = FamilyStep(entry.family1, weight, entry.family2.Present());
    const HatchStep s2 = FamilyStep(entry.family2, weight, entry.family1.Present());
    return UseBrush(SGrafHatchBrush(entry, s1, s2), colour2);
}

/// The brush that paints the current fill, anchored to the page.
Brush CurrentBrush(const GrafCanvas& canvas)
{
    const Rgb colour = canvas.ColourRgb(g_fill.fillColour);
    if (!g_fill.brushPattern)
        return SolidBrush(colour);
    const MapPoint origin = canvas.PageOriginVdc();
    BrushKey key = KeyOf(g_fill);
    key.phaseX = static_cast<std::int16_t>(origin.x % std::max(g_fill.pattern.width, 1));
    key.phaseY = static_cast<std::int16_t>(origin.y % std::max(g_fill.pattern.height, 1));
    std::optional<BrushPattern> anchored = SGrafBrushCacheFind(key);
    if (!anchored) {
        anchored = SGrafAnchorBrush(g_fill.pattern, key.phaseX, key.phaseY);
        SGrafBrushCacheAdd(key, *anchored);
    }
    Brush brush;
    brush.style = BrushStyle::Pattern;
    brush.colour = colour;
    brush.pattern = std::move(*anchored);
    return brush;
}

void SelectFill(const GrafCanvas& canvas)
{
    DcSetBrush(canvas.Dc(), CurrentBrush(canvas));
    const bool opaque = g_fill.brushPattern && Visible(g_fill.background);
    DcSetBackground(canvas.Dc(),
                    Background{opaque, opaque ? canvas.ColourRgb(g_fill.background) : kRgbWhite});
    if (g_fill.frames) {
        const GrafPen& pen = GrafPenCurrent();
        DcSetPen(canvas.Dc(), Pen{PenStyle::Solid, pen.colour, pen.width, RasterCode::Copy});
    }
}

enum ShapeParts FillParts()
{
    return g_fill.frames ? ShapeParts::Fill | ShapeParts::Outline : ShapeParts::Fill;
}

std::vector<DevicePoint> DeviceRing(std::span<const MapPoint> ring)
{
    std::vector<DevicePoint> out;
    out.reserve(ring.size());
    for (MapPoint p : ring)
        out.push_back({p.x, p.y});
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

int PaintRings(const std::vector<std::vector<DevicePoint>>& rings)
{
    GrafCanvas* canvas = GrafCurrentCanvas();
    if (canvas == nullptr || !canvas->Dc() || rings.empty())
        return 0;
    GrafPenFlush();
    const RegionHandle region =
        rings.size() == 1 ? RegionFromPolygon(rings.front()) : RegionFromPolygons(rings);
    if (!region)
        return -1;
    SelectFill(*canvas);
    DcDrawRegion(canvas->Dc(), region, FillParts());
    RegionDelete(region);
    return 1;
}

/// Converts a shape wholly inside the clip rectangle straight to VDC rings and fills them.
int FastPolyFill(const ShapeList& shape)
{
    const GrafCanvas* canvas = GrafCurrentCanvas();
    std::vector<std::vector<DevicePoint>> rings;
    for (const ShapePart& part : ShapeParts(shape)) {
        std::vector<DevicePoint> ring;
        ring.reserve(part.points.size());
        for (MapPoint p : part.points) {
            const MapPoint v = canvas->ToVdc(p);
            const DevicePoint d{v.x, v.y};
            if (ring.empty() || !(ring.back() == d))
                ring.push_back(d);
        }
        if (ring.size() > 1 && ring.front() == ring.back())
            ring.pop_back();
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    return rings.empty() ? 0 : PaintRings(rings);
}

} // namespace

FillState& GrafFillState()
{
    return g_fill;
}

int SGrafSetSolidFill(ColourValue colour)
{
    g_fill.kind = 1;
    g_fill.density = kDensityFull;
    g_fill.fillNumber = -1;
    g_fill.background = ColourValue{0x20000000u};
    g_fill.fillColour = colour;
    g_fill.brushPattern = false;
    g_fill.active = Visible(colour);
    return g_fill.active ? 1 : 0;
}

int SGrafSetFillValues(ColourValue colour1, ColourValue colour2, int pattern, int density)
{
    g_fill.active = true;
    g_fill.brushPattern = false;
    if (!Visible(colour1) && !Visible(colour2)) {
        g_fill.active = false;
        return 0;
    }
    if (!Visible(colour1))
        return SGrafSetSolidFill(colour2);
    if (SameColour(colour1, colour2))
        return SGrafSetSolidFill(colour1);
    if (density == 0)
        return SGrafSetSolidFill(colour2);
    if (density > kDensityFull || density < 0)
        density = kDensityFull;
    g_fill.density = density;
    const int weight = density * kWeightScale / kDensityFull;
    g_fill.patternColour = colour1;
    const ColourValue mixBase = Visible(colour2) ? colour2 : kColourWhite;
    g_fill.fillColour = density == kDensityFull
                            ? colour1
                            : ClrMix(mixBase, colour1, static_cast<std::uint32_t>(weight), kWeightScale);
    g_fill.background = colour2;
    g_fill.fillNumber = pattern;
    const FillDef* def = StyleTablesCurrent().Fill(pattern);
    if (def == nullptr) {
        g_fill.active = false;
        return 0;
    }
    if (def->header.patternCount > 0)
        return SetPatternFill(*def, colour2);
    if (def->header.hatchCount == 0) {
        g_fill.active = false;
        return 0;
    }
    return SetHatchFill(*def, colour1, colour2, weight);
}

bool SGrafFillActive()
{
    return g_fill.active;
}

int SGrafNearestSize(std::span<const std::uint16_t> sizes)
{
    const int n = static_cast<int>(sizes.size());
    const int pref = g_fill.sizePref;
    int i = 0;
    while (i < n && sizes[static_cast<std::size_t>(i)] < pref)
        ++i;
    if (i == n)
        return std::max(n - 1, 0);
    if (i == 0)
        return 0;
    const int above = sizes[static_cast<std::size_t>(i)] - pref;
    const int below = pref - sizes[static_cast<std::size_t>(i - 1)];
    return above > below ? i - 1 : i;
}

int SGrafSetFillSizePref(int value)
{
    g_fill.sizePref = value;
    return 1;
}

bool SGrafSetFillFrames(bool on)
{
    const bool previous = g_fill.frames;
    g_fill.frames = on;
    return previous;
}

bool SGrafSetFillRectangle(bool on)
{
    const bool previous = g_fill.rectangle;
    g_fill.rectangle = on;
    return previous;
}

int SGrafFillClipped(const PointArea& area)
{
    GrafCanvas* canvas = GrafCurrentCanvas();
    if (canvas == nullptr || area.Empty())
        return 0;
    if (!Visible(g_fill.fillColour) && !Visible(g_fill.background))
        return 0;
    const auto rings = area.Rings();
    if (g_fill.rectangle && !rings.empty() && rings.front().size() >= 3) {
        if (!canvas->Dc())
            return 0;
        const MapPoint a = rings.front()[0], c = rings.front()[2];
        const DeviceRect r{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x) + 1,
                           std::max(a.y, c.y) + 1};
        GrafPenFlush();
        SelectFill(*canvas);
        DcRectangle(canvas->Dc(), r, FillParts());
        return static_cast<int>(area.Count());
    }
    if (canvas->Quiet() || !Visible(g_fill.fillColour))
        return static_cast<int>(area.Count());
    std::vector<std::vector<DevicePoint>> parts;
    for (std::span<const MapPoint> ring : rings) {
        std::vector<DevicePoint> d = DeviceRing(ring);
        if (d.size() >= 3)
            parts.push_back(std::move(d));
    }
    if (!parts.empty() && PaintRings(parts) < 0)
        return -1;
    return static_cast<int>(area.Count());
}

int SGrafFillShape(const ShapeList& shape, const MapRect& bounds, FillMode mode)
{
    if (mode == FillMode::Current ? !g_fill.active : !g_fill.dotActive)
        return 0;
    const std::optional<MapRect> clip = SGrafClipRect();
    if (!clip)
        return 0;
    const RectRelation relation = CrdRectRelation(*clip, bounds);
    if (relation == RectRelation::Apart)
        return 0;
    const GrafCanvas* canvas = GrafCurrentCanvas();
    const bool inside = relation == RectRelation::Inside;
    if (inside && mode == FillMode::Current && !canvas->Quiet() && !g_fill.rectangle)
        return FastPolyFill(shape);
    const bool measure = mode == FillMode::Dots && !inside;
    const double whole = measure ? SGrafShapeArea2(shape) : 0.0;
    const ClipResult clipped = SGrafClipShape(shape, *clip, inside, measure, g_fill.area);
    if (g_fill.area.Empty())
        return 0;
    if (mode == FillMode::Current)
        return SGrafFillClipped(g_fill.area);
    const double ratio = measure && whole != 0.0 ? clipped.clippedArea2 / whole : 1.0;
    return SGrafDotFill(g_fill.area, ratio);
}

int SGrafFillPoints(std::span<const MapPoint> points)
{
    if (!g_fill.active)
        return 0;
    const std::optional<MapRect> clip = SGrafClipRect();
    if (!clip)
        return 0;
    MapRect bounds = kEmptyRect;
    CrdRectAddPoints(bounds, points);
    const RectRelation relation = CrdRectRelation(*clip, bounds);
    if (relation == RectRelation::Apart)
        return 0;
    SGrafClipPoints(points, *clip, relation == RectRelation::Inside, g_fill.area);
    return g_fill.area.Empty() ? 0 : SGrafFillClipped(g_fill.area);
}
