// Rectangles by their four corners: the rounded outline of a slanted rectangle.
#include "fixture.h"
#include "graf/attr.h"
#include "graf/shapes.h"
#include "graf/transform.h"

#include <algorithm>

namespace {

class ShapesTest : public GrafTest
{
};

MapRect Bounds(const std::array<MapPoint, 124>& points, std::int32_t shift, std::int32_t height)
{
    MapRect r = kEmptyRect;
    for (const MapPoint& p : points) {
        const std::int32_t x = p.x + p.y * shift / height;
        r = {std::min(r.xmin, x), std::min(r.ymin, p.y), std::max(r.xmax, x), std::max(r.ymax, p.y)};
    }
    return r;
}

} // namespace

// A rounded rectangle whose top edge is shifted to the right is rounded as the upright rectangle
// and slanted afterwards, so its corners are slanted arcs; a shift of at most five units is taken
// as it stands.
TEST_F(ShapesTest, ASlantedRoundedRectangleIsRoundedUprightThenSlanted)
{
    SGrafCoordModeScope vdc(kCoordVdc);
    SGrafSetDrawFlags(kDrawRounded);
    const RectAttr rect{20, 20, 0};
    SGrafSetRectAttr(rect);
    const RectCorners upright{MapPoint{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    struct Case
    {
        std::int32_t shift;
        MapRect expected;
    };
    const auto outline = SGrafRoundRectPoints(upright, rect, false, false);
    const Case cases[] = {
        {30, Bounds(outline, 30, 100)},
        {5, Bounds(SGrafRoundRectPoints({MapPoint{0, 0}, {5, 100}, {105, 100}, {100, 0}}, rect, false, false),
                   0, 100)},
    };
    for (const Case& c : cases) {
        const RectCorners slanted{MapPoint{0, 0}, {c.shift, 100}, {100 + c.shift, 100}, {100, 0}};
        MapRect extent{};
        SGrafRectShape(slanted, &extent);
        EXPECT_EQ(extent.xmin, c.expected.xmin) << c.shift;
        EXPECT_EQ(extent.ymin, c.expected.ymin) << c.shift;
        EXPECT_EQ(extent.xmax, c.expected.xmax) << c.shift;
        EXPECT_EQ(extent.ymax, c.expected.ymax) << c.shift;
    }
}
