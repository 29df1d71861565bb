// Element transforms and conversions: start-up values, recalculation, stacks and the integer
// mappings.
#include "fixture.h"

#include <array>

namespace {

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
    std::array<std::int32_t, 4> cells{100, 200, -50, 7};
    SGrafCvtPoints(cells, kElemMap, kCvtWorldToVdc);
    SGrafCvtPoints(cells, kElemLegend1 + 2, kCvtVdcToWorld);
    EXPECT_TRUE(SGrafElement(kElemNone).valid);
    SGrafSelectDevice(OutputKind::PageWindow);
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
    SGrafSetViewport(kElemDevice, {-40000, 0, 40000, 479});
    EXPECT_EQ(SGrafElement(kElemDevice).vdcClip.xmin, -32767);
    EXPECT_EQ(SGrafElement(kElemDevice).vdcClip.xmax, 32767);
    SGrafSetWorldWindow(kElemPageView, {500, 0, 500, 8500});
    EXPECT_FALSE(SGrafElement(kElemPageView).valid); // width 1 is below 2
    SGrafSelectDevice(OutputKind::PageWindow);
    SGrafSetWorldWindow(kElemPageView, {0, 0, 11000, 8500});
    SGrafSetViewport(kElemMap, {20000, 20000, 30000, 30000});
    const ElementTransform& off = SGrafElement(kElemMap);
    EXPECT_FALSE(off.valid);
    EXPECT_EQ(off.worldExtentX, 1);
    EXPECT_EQ(off.vdcOriginX, -32768);
    MapRect r{};
    EXPECT_FALSE(SGrafElementWorldRect(kElemMap, r));
    SGrafSetViewport(kElemMap, {900, 900, 100, 100});
    EXPECT_EQ(SGrafGetViewport(kElemMap), (MapRect{900, 100, 100, 900}));
}

TEST_F(TransformTest, StacksRefuseTheTenthPushAndPopAllRestoresTheFirst)
{
    SGrafSelectElement(kElemMap);
    for (int i = 0; i < kGrafStackDepth; ++i)
        ASSERT_TRUE(SGrafPushElement(static_cast<PageElementId>(kElemTitle + i % 3)));
    EXPECT_FALSE(SGrafPushElement(kElemScaleBar));
    EXPECT_NE(SGrafCurrentElement(), kElemScaleBar);
    EXPECT_TRUE(SGrafPopElement(true));
    EXPECT_EQ(SGrafCurrentElement(), kElemMap);
    EXPECT_FALSE(SGrafPopElement(false));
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
    EXPECT_EQ(SGrafInverseX(e, 49), 1000 - 3); // -10 / 3 toward zero
    e.worldExtentX = 1;
    e.vdcExtentX = 1;
    EXPECT_EQ(SGrafForwardX(e, 1000 + 70000), static_cast<std::int16_t>(50 + 70000)); // low 16 bits
    EXPECT_EQ(SGrafForwardWideX(e, 1000 + 70000), 50 + 70000);

    SGrafSetViewport(kElemDevice, {0, 0, 2399, 1799});
    SGrafSetWorldWindow(kElemDevice, {0, 0, 639, 479});
    std::array<std::int32_t, 1> width{100};
    SGrafCvtWidths(width, 0, kCvtVdcToDevice);
    EXPECT_EQ(width[0], 375);

    SGrafSelectDevice(OutputKind::PageWindow);
    SGrafSetWorldWindow(kElemMap, {0, 0, 999, 999});
    SGrafSetViewport(kElemMap, {0, 0, 99, 99});
    SGrafSelectElement(kElemMap);
    EXPECT_EQ(SGrafWindowToViewport({999, 10}), (MapPoint{99, 1}));
    SGrafSetCoordMode(kCoordWorld);
    std::array<std::int32_t, 2> point{-1000, 0};
    SGrafCvtPoints(point, 0, kCvtWorldToVdc);
    EXPECT_LT(point[0], 0); // stored sign-extended
    EXPECT_EQ(point[0], static_cast<std::int16_t>(point[0]));
}
