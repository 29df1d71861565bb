// Element transforms and conversions: start-up values, recalculation, stacks and the integer
// mappings.
#include "fixture.h"
#include "graf/forwardaxis.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Checks the integer arithmetic behind element transforms, from one axis mapping up to whole
// conversion chains. Most tests set a world window and a viewport, which feed the element's
// origins and extents, then select the element and compare converted values with numbers worked
// out by hand. Others fill an ElementTransform directly and pass it to the axis mappings, so they
// need no device or selection. The selected device, current element and coordinate mode are shared
// library state, so the order of the set-up calls matters. The two randomised tests use fixed
// seeds and check agreement between two paths, or round trips within a tolerance.
class TransformTest : public GrafTest
{
};

} // namespace

TEST_F(TransformTest, StartUpExtentsConvertWithoutFaultAndElement18IsTheIdentity)
{
    // Before any device is selected every element converts (no division by a zero extent).
    for (int e = 0; e < kElementCount; ++e) {
        const ElementTransform& t = SGrafElement(static_cast<PageElementId>(e));
        EXPECT_GE(t.worldExtentX, 1) << e;
        EXPECT_GE(t.vdcExtentY, 1) << e;
    }
    // Two x,y pairs converted in place. The results are not compared; the point is that both
    // directions return before a device has been selected.
    std::array<std::int32_t, 4> cells{100, 200, -50, 7};
    SGrafCvtPoints(cells, kElemMap, kCvtWorldToVdc);
    SGrafCvtPoints(cells, kElemLegend1 + 2, kCvtVdcToWorld);
    EXPECT_TRUE(SGrafElement(kElemNone).valid);
    SGrafSelectDevice(OutputKind::PageWindow);
    // -40 lies outside the 640 by 480 window and must still come back unchanged, so the identity
    // mapping does not clip.
    SGrafSelectElement(kElemNone);
    for (const std::int32_t v : {0, 1, 123, 639, -40})
        EXPECT_EQ(SGrafWorldToVdc({v, v}),
                  (SmallPoint{static_cast<std::int16_t>(v), static_cast<std::int16_t>(v)}));
    MapRect world{};
    ASSERT_TRUE(SGrafElementWorldRect(kElemNone, world));
    EXPECT_EQ(world, (MapRect{0, 0, 639, 479}));
}

TEST_F(TransformTest, RecalculationClampsInvalidatesAndOrders)
{
    // The lower limit is -32767, not -32768, so the clip range is symmetric around zero.
    SGrafSetViewport(kElemDevice, {-40000, 0, 40000, 479});
    EXPECT_EQ(SGrafElement(kElemDevice).vdcClip.xmin, -32767);
    EXPECT_EQ(SGrafElement(kElemDevice).vdcClip.xmax, 32767);
    // Extents count both edges: 500 to 500 gives 500 - 500 + 1 = 1.
    SGrafSetWorldWindow(kElemPageView, {500, 0, 500, 8500});
    EXPECT_FALSE(SGrafElement(kElemPageView).valid); // width 1 is below 2
    SGrafSelectDevice(OutputKind::PageWindow);
    // Makes the page view usable again, so that the failure checked next comes from the map's own
    // viewport, which starts at 20000, beyond the 11000 by 8500 page.
    SGrafSetWorldWindow(kElemPageView, {0, 0, 11000, 8500});
    SGrafSetViewport(kElemMap, {20000, 20000, 30000, 30000});
    const ElementTransform& off = SGrafElement(kElemMap);
    EXPECT_FALSE(off.valid);
    // An invalid element still has an extent of 1, so code that divides by it without looking at
    // valid does not fault.
    EXPECT_EQ(off.worldExtentX, 1);
    EXPECT_EQ(off.vdcOriginX, -32768);
    MapRect r{};
    EXPECT_FALSE(SGrafElementWorldRect(kElemMap, r));
    // Only the y pair is put in order: 900, 100 becomes ymin 100, ymax 900, while the x pair stays
    // 900, 100.
    SGrafSetViewport(kElemMap, {900, 900, 100, 100});
    EXPECT_EQ(SGrafGetViewport(kElemMap), (MapRect{900, 100, 100, 900}));
}

TEST_F(TransformTest, StacksRefuseTheTenthPushAndPopAllRestoresTheFirst)
{
    SGrafSelectElement(kElemMap);
    for (int i = 0; i < kGrafStackDepth; ++i)
        ASSERT_TRUE(SGrafPushElement(static_cast<PageElementId>(kElemTitle + i % 3)));
    // A refused push must leave the current element alone as well as return false.
    EXPECT_FALSE(SGrafPushElement(kElemScaleBar));
    EXPECT_NE(SGrafCurrentElement(), kElemScaleBar);
    // Popping with true unwinds every level at once and brings back the element selected before
    // the first push. The stack is then empty, so the single pop below fails.
    EXPECT_TRUE(SGrafPopElement(true));
    EXPECT_EQ(SGrafCurrentElement(), kElemMap);
    EXPECT_FALSE(SGrafPopElement(false));
    // Fills the coordinate-mode stack in the same way; the refused push must leave the mode at
    // kCoordPage.
    for (int i = 0; i < kGrafStackDepth; ++i)
        ASSERT_TRUE(SGrafPushCoordMode(kCoordPage));
    EXPECT_FALSE(SGrafPushCoordMode(kCoordVdc));
    EXPECT_EQ(SGrafGetCoordMode(), kCoordPage);
}

TEST_F(TransformTest, IntegerMappingsTruncateTowardZeroAndWrap)
{
    ElementTransform e;
    e.worldOriginX = 1000;
    e.worldExtentX = 10;
    e.vdcOriginX = 50;
    e.vdcExtentX = 3;
    EXPECT_EQ(SGrafForwardX(e, 1000), 50);
    EXPECT_EQ(SGrafInverseX(e, 50), 1000);
    // (49 - 50) * 10 / 3 is -3 when truncated, giving 997; rounding down would give 996.
    EXPECT_EQ(SGrafInverseX(e, 49), 1000 - 3); // -10 / 3 toward zero
    e.worldExtentX = 1;
    e.vdcExtentX = 1;
    // The full result is 70050. The narrow mapping keeps 70050 - 65536 = 4514, while the wide one
    // below keeps all of it.
    EXPECT_EQ(SGrafForwardX(e, 1000 + 70000), static_cast<std::int16_t>(50 + 70000)); // low 16 bits
    EXPECT_EQ(SGrafForwardWideX(e, 1000 + 70000), 50 + 70000);

    // 2400 device units over 640 VDC units is a factor of 3.75, so a width of 100 becomes 375.
    SGrafSetViewport(kElemDevice, {0, 0, 2399, 1799});
    SGrafSetWorldWindow(kElemDevice, {0, 0, 639, 479});
    std::array<std::int32_t, 1> width{100};
    SGrafCvtWidths(width, 0, kCvtVdcToDevice);
    EXPECT_EQ(width[0], 375);

    SGrafSelectDevice(OutputKind::PageWindow);
    SGrafSetWorldWindow(kElemMap, {0, 0, 999, 999});
    SGrafSetViewport(kElemMap, {0, 0, 99, 99});
    SGrafSelectElement(kElemMap);
    // The extents are 1000 and 100. 999 * 100 / 1000 = 99.9 truncates to 99, and 10 * 100 / 1000
    // is exactly 1; using the edge differences 999 and 99 would truncate the second to 0.
    EXPECT_EQ(SGrafWindowToViewport({999, 10}), (MapPoint{99, 1}));
    SGrafSetCoordMode(kCoordWorld);
    std::array<std::int32_t, 2> point{-1000, 0};
    SGrafCvtPoints(point, 0, kCvtWorldToVdc);
    // A 16-bit result widened without its sign would show up here as a large positive number.
    EXPECT_LT(point[0], 0); // stored sign-extended
    EXPECT_EQ(point[0], static_cast<std::int16_t>(point[0]));
}

TEST_F(TransformTest, PreparedAxisGivesTheWideMappingExactly)
{
    // Quotients just below and at whole numbers, negative offsets and extents, the widest
    // offsets and extents, extents that divide the VDC extent, and seeded random transforms: the
    // prepared axis must agree with the division everywhere.
    struct Axis
    {
        std::int32_t origin, extent;
        // The extent is stored signed but used as unsigned 16 bits, so -32768 stands for 32768.
        // The origin stays signed.
        std::int16_t vdcExtent, vdcOrigin;
    };
    const Axis axes[] = {{0, 1, 1, 0},
                         {1000, 10, 3, 50},
                         {-125000000, 58000000, 32767, -32768},
                         {0, 3, -1, 0}, // VDC extent read as 65535
                         {7, -9, 5, 3},
                         {INT32_MIN, INT32_MAX, 32767, 0},
                         {INT32_MAX, INT32_MIN, -32768, 1},
                         {0, 0, 7, 0},       // a zero extent counts as 1
                         {0, 1600, 1600, 0}, // VDC counting device pixels: a whole factor
                         {-7, -800, 1600, 12},
                         {3, 5, -10, -4}};
    // The extremes push the offset past 32 bits: INT32_MAX minus an origin of INT32_MIN is
    // 4294967295.
    const std::int32_t values[] = {0, 1, -1, 2, 9, 10, 11, -10, 999999, INT32_MIN, INT32_MAX, -2147483647};
    // The state must not start at zero, because shifts and exclusive-ors would then yield zero
    // forever.
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<std::int32_t>(seed);
    };
    std::vector<Axis> all(std::begin(axes), std::end(axes));
    // The remainder keeps its sign, so extents of both signs occur. Braced initialisers are
    // evaluated left to right, which keeps the sequence of draws repeatable.
    for (int i = 0; i < 200; ++i)
        all.push_back({next(), next() % 100000000, static_cast<std::int16_t>(next()),
                       static_cast<std::int16_t>(next())});
    for (const Axis& a : all) {
        ElementTransform e;
        e.worldOriginX = a.origin;
        e.worldExtentX = a.extent;
        e.vdcExtentX = a.vdcExtent;
        e.vdcOriginX = a.vdcOrigin;
        const ForwardAxis prepared = SGrafForwardAxisX(e);
        std::vector<std::int32_t> probes(std::begin(values), std::end(values));
        for (int k = 0; k < 50; ++k)
            probes.push_back(next());
        // Values whose quotient is exactly whole or one below it.
        for (const std::int32_t q : {1, 2, 1000, -1, -1000})
            if (a.extent != 0 && a.vdcExtent != 0) {
                // Inverts the mapping in 64 bits to land beside a step of the quotient. For origin
                // 1000, extent 10 and VDC extent 3, q = 1 gives 1003: its quotient 9 / 10 is 0,
                // while 1004 gives 12 / 10 = 1.
                const std::int64_t v = std::int64_t{a.origin} +
                                       std::int64_t{q} * a.extent / static_cast<std::uint16_t>(a.vdcExtent);
                // Neighbours outside 32 bits are dropped, since a cast would turn them into
                // unrelated probes.
                for (const std::int64_t d : {v - 1, v, v + 1})
                    if (d >= INT32_MIN && d <= INT32_MAX)
                        probes.push_back(static_cast<std::int32_t>(d));
            }
        for (const std::int32_t v : probes)
            ASSERT_EQ(prepared(v), SGrafForwardWideX(e, v))
                << a.origin << " " << a.extent << " " << a.vdcExtent << " " << a.vdcOrigin << " at " << v;
    }
}

TEST_F(TransformTest, PointLengthsBecomeWorldHeightsOfTheCurrentElement)
{
    SGrafSelectDevice(OutputKind::PageWindow);
    SGrafSetWorldWindow(kElemPageView, {0, 0, 11000, 8500});
    // A legend 2 by 1 inches on the page, laid out in 10000 units of its height.
    SGrafSetViewport(kElemLegend1, {1000, 1000, 3000, 2000});
    SGrafSetWorldWindow(kElemLegend1, {0, 0, 20000, 10000});
    SGrafSelectElement(kElemLegend1);
    struct Case
    {
        // Hundredths of a point: 7200 is 72 points, one inch, the legend's full height of 10000
        // units. 1200 would be 1666.67 units exactly; the expected 1660 is 166 whole page units of
        // 10 world units each.
        std::int32_t hundredths;
        std::int32_t world;
    };
    for (const Case c : {Case{7200, 10000}, Case{3600, 5000}, Case{1200, 1660}, Case{0, 0}})
        EXPECT_EQ(PtsLenConvert(c.hundredths), c.world) << c.hundredths;
}

TEST_F(TransformTest, RandomElementsRoundTripAndTheirPageAndVdcPathsAgree)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::int32_t> corner(0, 5000), size(500, 6000);
    std::uniform_int_distribution<std::int32_t> worldOrigin(-180000000, 100000000),
        worldSize(10000, 80000000);
    SGrafSelectDevice(OutputKind::PageWindow);
    for (int n = 0; n < 300; ++n) {
        // The page view shows part of the page on 640 x 480 VDC; the map's viewport lies on it.
        const std::int32_t px = corner(rng), py = corner(rng);
        SGrafSetWorldWindow(kElemPageView, {px, py, px + 6000, py + 4500});
        const std::int32_t vx = corner(rng), vy = corner(rng);
        SGrafSetViewport(kElemMap, {vx, vy, vx + size(rng), vy + size(rng)});
        // The largest right edge, 100000000 + 80000000, still fits 32 bits.
        const std::int32_t wx = worldOrigin(rng), wy = worldOrigin(rng) / 2;
        SGrafSetWorldWindow(kElemMap, {wx, wy, wx + worldSize(rng), wy + worldSize(rng) / 2});
        SGrafSelectElement(kElemMap);
        SGrafSetCoordMode(kCoordWorld);
        MapRect visible{};
        if (!SGrafElementWorldRect(kElemMap, visible))
            continue; // the map lies off the page view
        const ElementTransform& e = SGrafCurrentTransform();
        // World units covered by one VDC unit. A round trip can lose up to that much, plus one for
        // the truncation on the way back.
        const double perVdcX = static_cast<double>(e.worldExtentX) / e.vdcExtentX;
        const double perVdcY = static_cast<double>(e.worldExtentY) / e.vdcExtentY;
        // Drawing points only from the rectangle reported for the element keeps them on the part
        // the page view shows.
        std::uniform_int_distribution<std::int32_t> inX(visible.xmin, visible.xmax),
            inY(visible.ymin, visible.ymax);
        for (int k = 0; k < 20; ++k) {
            const MapPoint w{inX(rng), inY(rng)};
            const SmallPoint v = SGrafWorldToVdc(w);
            const MapPoint back = SGrafVdcToWorld(v);
            EXPECT_LE(std::abs(back.x - w.x), perVdcX + 1) << n;
            EXPECT_LE(std::abs(back.y - w.y), perVdcY + 1) << n;
            // Both mappings truncate toward the origins, so a VDC point's world point may map back
            // one unit short of it, never further.
            const SmallPoint again = SGrafWorldToVdc(back);
            EXPECT_LE(std::abs(again.x - v.x), 1) << n;
            EXPECT_LE(std::abs(again.y - v.y), 1) << n;
            // Through the page: world -> page (window to viewport) -> VDC lands within a unit or two.
            std::array<std::int32_t, 2> cells{w.x, w.y};
            // Both calls work in place, so the second reads the page units left by the first. Each
            // step truncates, hence the wider tolerance of 2.
            SGrafCvtPoints(cells, 0, kCvtWorldToPage);
            SGrafCvtPoints(cells, 0, kCvtPageToVdc);
            EXPECT_LE(std::abs(cells[0] - v.x), 2) << n;
            EXPECT_LE(std::abs(cells[1] - v.y), 2) << n;
        }
    }
}
