// Fill set-up and fill dispatch.
#include "graf/fill.h"

#include "fillstate.h"
#include "geometry/mapgeom.h"
#include "graf/attr.h"
#include "graf/brush.h"
#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "platform/dc.h"
#include "qel/key.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int kPercentFull = 100;
constexpr int kWeightScale = 255;

FillState& Fl()
{
    return Graf().fill;
}

bool SameColour(ColourValue a, ColourValue b)
{
    return a.value == b.value;
}

/// The step of a hatch definition nearest a density 0-255 (a tie goes to the lower step).
int SGrafNearestHatchStep(const HatchDef& def, int d, bool useB)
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
    return def->steps[static_cast<std::size_t>(SGrafNearestHatchStep(*def, weight, otherPresent))];
}

/// Uses a built brush, or falls back to a solid fill when it has only one colour.
int UseBrush(const BrushBuild& build, ColourValue colour2)
{
    if (build.result == BrushResult::AllSet)
        return SGrafSetSolidFill(Fl().fillColour);
    if (build.result == BrushResult::NoneSet)
        return SGrafSetSolidFill(colour2);
    Fl().brushPattern = true;
    Fl().pattern = build.pattern;
    return 1;
}

BrushKey SGrafBrushKey(const FillState& f)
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
    std::array<std::uint16_t, kFillPatternSlots> slots{};
    const std::size_t n = std::min<std::size_t>(def.header.patternCount, slots.size());
    for (std::size_t i = 0; i < n; ++i)
        slots[i] = def.header.patternSlots[i].size;
    const std::span<const std::uint16_t> sizes(slots.data(), n);
    const auto i = static_cast<std::size_t>(SGrafNearestSize(sizes));
    Fl().chosenSize = sizes[i];
    Fl().kind = 0;
    return UseBrush(SGrafPatternBrush(def.patterns[i]), colour2);
}

int SetHatchFill(const FillDef& def, ColourValue colour1, ColourValue colour2, int weight)
{
    Fl().kind = 1;
    Fl().fillColour = colour1;
    std::array<std::uint16_t, kFillHatchEntries> entries{};
    const std::size_t n = std::min<std::size_t>(def.header.hatchCount, entries.size());
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = def.header.hatches[i].sizeKey;
    const std::span<const std::uint16_t> keys(entries.data(), n);
    const auto i = static_cast<std::size_t>(SGrafNearestSize(keys));
    const HatchEntry& entry = def.header.hatches[i];
    Fl().chosenSize = entry.sizeKey;
    const HatchStep s1 = FamilyStep(entry.family1, weight, entry.family2.Present());
    const HatchStep s2 = FamilyStep(entry.family2, weight, entry.family1.Present());
    return UseBrush(SGrafHatchBrush(entry, s1, s2), colour2);
}

/// The brush that paints the current fill, anchored to the page.
Brush CurrentBrush()
{
    const Rgb colour = ClrToRgb(Fl().fillColour);
    if (!Fl().brushPattern)
        return SolidBrush(colour);
    const DevicePoint origin = GrafVdcPointToDevice(GrafPageOriginVdc());
    BrushKey key = SGrafBrushKey(Fl());
    key.phaseX = static_cast<std::int16_t>(origin.x % std::max(Fl().pattern.width, 1));
    key.phaseY = static_cast<std::int16_t>(origin.y % std::max(Fl().pattern.height, 1));
    std::optional<BrushPattern> anchored = SGrafBrushCacheFind(key);
    if (!anchored) {
        anchored = SGrafAnchorBrush(Fl().pattern, key.phaseX, key.phaseY);
        SGrafBrushCacheAdd(key, *anchored);
    }
    Brush brush;
    brush.style = BrushStyle::Pattern;
    brush.colour = colour;
    brush.pattern = std::move(*anchored);
    return brush;
}

/// The background behind a pattern: opaque in the fill's background colour when it has one.
Background FillBackground()
{
    const bool opaque = Fl().brushPattern && SGrafColorVisible(Fl().background);
    return Background{opaque, opaque ? ClrToRgb(Fl().background) : kRgbWhite};
}

/// A region fill frames its polygon with the pen only while the frame switch and the outline
/// are both on: a shape drawn filled alone keeps no outline of a line style left valid.
ShapePartsMode FillParts()
{
    return Fl().frames && SGrafOutlineOn() ? ShapePartsMode::Fill | ShapePartsMode::Outline
                                           : ShapePartsMode::Fill;
}

/// Paints VDC rings (fine VDC at `fine`) with the current fill; frames use the connection's pen.
int PaintRings(const std::vector<std::vector<MapPoint>>& rings, int fine)
{
    if (!SGrafHasDC() || rings.empty())
        return 0;
    return GrafPaintVdcRegion(rings, fine, CurrentBrush(), FillBackground(), FillParts()) ? 1 : -1;
}

/// Fills a shape wholly inside the clip rectangle, converting it straight to device rings.
int SGrafFastPolyFill(const ShapeList& shape)
{
    return GrafPaintShapeRegion(shape, CurrentBrush(), FillBackground(), FillParts());
}

} // namespace

FillState& GrafFillState()
{
    return Graf().fill;
}

int SGrafSetSolidFill(ColourValue colour)
{
    Fl().kind = 1;
    Fl().density = kPercentFull;
    Fl().fillNumber = -1;
    Fl().background = ColourValue{0x20000000u};
    Fl().fillColour = colour;
    Fl().brushPattern = false;
    Fl().active = SGrafColorVisible(colour);
    return Fl().active ? 1 : 0;
}

int SGrafSetFillStyle(ColourValue colour1, ColourValue colour2, int pattern, int density)
{
    Fl().active = true;
    Fl().brushPattern = false;
    if (!SGrafColorVisible(colour1) && !SGrafColorVisible(colour2)) {
        Fl().active = false;
        return 0;
    }
    if (!SGrafColorVisible(colour1))
        return SGrafSetSolidFill(colour2);
    if (SameColour(colour1, colour2))
        return SGrafSetSolidFill(colour1);
    if (density == 0)
        return SGrafSetSolidFill(colour2);
    if (density > kPercentFull || density < 0)
        density = kPercentFull;
    Fl().density = density;
    const int weight = density * kWeightScale / kPercentFull;
    Fl().patternColour = colour1;
    const ColourValue mixBase = SGrafColorVisible(colour2) ? colour2 : kColourWhite;
    Fl().fillColour = density == kPercentFull
                          ? colour1
                          : ClrMix(mixBase, colour1, static_cast<std::uint32_t>(weight), kWeightScale);
    Fl().background = colour2;
    Fl().fillNumber = pattern;
    const FillDef* def = StyleTablesCurrent().Fill(pattern);
    if (def == nullptr) {
        Fl().active = false;
        return 0;
    }
    if (def->header.patternCount > 0)
        return SetPatternFill(*def, colour2);
    if (def->header.hatchCount == 0) {
        Fl().active = false;
        return 0;
    }
    return SetHatchFill(*def, colour1, colour2, weight);
}

bool SGrafFillActive()
{
    return Fl().active;
}

int SGrafNearestSize(std::span<const std::uint16_t> sizes)
{
    const int n = static_cast<int>(sizes.size());
    const int pref = Fl().sizePref;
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
    Fl().sizePref = value;
    return 1;
}

bool SGrafSetFillFrames(bool on)
{
    const bool previous = Fl().frames;
    Fl().frames = on;
    return previous;
}

bool SGrafSetFillRectangle(bool on)
{
    const bool previous = Fl().rectangle;
    Fl().rectangle = on;
    return previous;
}

int SGrafFillVdcRect(const MapRect& rect)
{
    if (!SGrafHasDC())
        return 0;
    return GrafPaintVdcRect(rect, 1, CurrentBrush(), FillBackground(), FillParts()) ? 1 : 0;
}

int SGrafFillClipped(const PointArea& area)
{
    if (area.Empty())
        return 0;
    if (!SGrafColorVisible(Fl().fillColour) && !SGrafColorVisible(Fl().background))
        return 0;
    const auto rings = area.Rings();
    if (Fl().rectangle && !rings.empty() && rings.front().size() >= 3) {
        if (!SGrafHasDC())
            return 0;
        const MapPoint a = rings.front()[0], c = rings.front()[2];
        const MapRect box{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
        GrafPaintVdcRect(box, area.fine, CurrentBrush(), FillBackground(), FillParts());
        return static_cast<int>(area.Count());
    }
    // Quiet key input leaves polygons unfilled; the rectangle above still fills.
    if (KeyQuietMode() || !SGrafColorVisible(Fl().fillColour))
        return static_cast<int>(area.Count());
    std::vector<std::vector<MapPoint>> parts;
    for (std::span<const MapPoint> ring : rings)
        if (ring.size() >= 3)
            parts.emplace_back(ring.begin(), ring.end());
    if (!parts.empty() && PaintRings(parts, area.fine) < 0)
        return -1;
    return static_cast<int>(area.Count());
}

int SGrafFillShape(const ShapeList& shape, const MapRect& bounds, FillMode mode)
{
    if (mode == FillMode::Current ? !Fl().active : !Fl().dotActive)
        return 0;
    const std::optional<MapRect> clip = Fl().frames ? SGrafFramedClipRect() : SGrafClipRect();
    if (!clip)
        return 0;
    const RectRelation relation = CrdRectRelation(*clip, bounds);
    if (relation == RectRelation::Apart)
        return 0;
    const bool inside = relation == RectRelation::Inside;
    if (inside && mode == FillMode::Current && !Fl().rectangle && !KeyQuietMode())
        return SGrafFastPolyFill(shape);
    const bool measure = mode == FillMode::Dots && !inside;
    const double whole = measure ? SGrafShapeArea2(shape) : 0.0;
    // Dots are scattered over whole pixels; fills keep the fine units.
    const int fine = mode == FillMode::Dots ? 1 : GrafFineScale();
    const ClipResult clipped = SGrafClipShape(shape, *clip, inside, measure, Fl().area, fine);
    if (Fl().area.Empty())
        return 0;
    if (mode == FillMode::Current)
        return SGrafFillClipped(Fl().area);
    // The share is of signed areas: parts of opposite turn (islands of a shape wound one each way)
    // can make the whole nearly nothing beside a visible part, so it is held to 0 .. 1, and the
    // visible part never gets more dots than the shape.
    const double ratio = measure && whole != 0.0 ? std::clamp(clipped.clippedArea2 / whole, 0.0, 1.0) : 1.0;
    return SGrafDotFill(Fl().area, ratio);
}

int SGrafFillPoints(std::span<const MapPoint> points)
{
    if (!Fl().active)
        return 0;
    const std::optional<MapRect> clip = Fl().frames ? SGrafFramedClipRect() : SGrafClipRect();
    if (!clip)
        return 0;
    MapRect bounds = kEmptyRect;
    CrdRectAddPoints(bounds, points);
    const RectRelation relation = CrdRectRelation(*clip, bounds);
    if (relation == RectRelation::Apart)
        return 0;
    SGrafClipPoints(points, *clip, relation == RectRelation::Inside, Fl().area, GrafFineScale());
    return Fl().area.Empty() ? 0 : SGrafFillClipped(Fl().area);
}
