/*
 * Checks the conversion of values into display units and their formatting as text. Units, the
 * conversion switch, the installed services and the separators are shared state, which the fixture
 * sets up and clears around its tests. A value's unit code is first mapped by the coordinate mode,
 * then the value is divided by that unit's factor, and formatting adds the unit's picture.
 */
#include "comma_locale.h"
#include "sys/numtext.h"
#include "sys/units.h"

#include <gtest/gtest.h>

namespace {

class Units : public testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is read through the function, so a test changes it by assigning the member. The
        // second service, a picture formatter, is left empty.
        UnitInstallServices({[this] { return mode; }, {}});
        UnitReset();
    }
    void TearDown() override
    {
        // The installed function points to this fixture, so it must be removed before the fixture
        // is destroyed.
        UnitInstallServices({});
        UnitReset();
        StrResetSeparators();
    }
    CoordDisplayMode mode = CoordDisplayMode::Degrees;
};

constexpr double kMissing = 1.0e36;

} // namespace

TEST_F(Units, ConversionHappensOnlyWhileTheSwitchIsOn)
{
    UnitSetUnit(kUnitDistance, 1000.0, "km", "%.1f km");
    EXPECT_EQ(UnitConvertValue(2500.0, kUnitDistance), 2500.0);
    {
        UnitConversionScope on;
        // The factor divides: 2500 / 1000 = 2.5.
        EXPECT_EQ(UnitConvertValue(2500.0, kUnitDistance), 2.5);
        EXPECT_EQ(UnitConvertValue(kMissing, kUnitDistance), kMissing);
        // Huge values of either sign pass through unconverted, and 2.0e35 already counts as huge.
        EXPECT_EQ(UnitConvertValue(-2.0e35, kUnitDistance), -2.0e35);
    }
    EXPECT_EQ(UnitConvState(), 0);
    // -1 turns conversion off permanently, so the later request for 1 has no effect.
    UnitConvEnable(-1);
    UnitConvEnable(1);
    EXPECT_EQ(UnitConvState(), -1) << "off for good stays off";
    EXPECT_EQ(UnitConvertValue(2500.0, kUnitDistance), 2500.0);
}

TEST_F(Units, ProjectedModeUsesTheProjectedCodes)
{
    UnitSetUnit(kUnitDistance, 1000.0, "km", "");
    UnitSetUnit(kUnitProjectedDistance, 1.0, "m", "");
    UnitSetUnit(kUnitArea, 1.0e6, "sq km", "");
    UnitSetUnit(kUnitProjectedArea, 1.0e4, "ha", "");
    UnitConversionScope on;
    EXPECT_EQ(UnitForMode(kUnitDistance), kUnitDistance);
    EXPECT_EQ(UnitConvertValue(5000.0, kUnitDistance), 5.0);
    // The same code now means the projected unit, so 5000 / 1 stays 5000 and 50000 / 10000 gives 5
    // hectares.
    mode = CoordDisplayMode::Projected;
    EXPECT_EQ(UnitForMode(kUnitDistance), kUnitProjectedDistance);
    EXPECT_EQ(UnitForMode(kUnitArea), kUnitProjectedArea);
    EXPECT_EQ(UnitForMode(kUnitPage), kUnitPage);
    EXPECT_EQ(UnitConvertValue(5000.0, kUnitDistance), 5000.0);
    EXPECT_EQ(UnitConvertValue(5.0e4, kUnitArea), 5.0);
}

TEST_F(Units, FormatsWithTheUnitsPicture)
{
    UnitSetUnit(kUnitDistance, 1000.0, "km", "%.1f km");
    // Formatting converts without a UnitConversionScope: 2540 / 1000 = 2.54, which the picture
    // rounds to 2.5.
    EXPECT_EQ(UnitFormatValue(2540.0, kUnitDistance), "2.5 km");
    EXPECT_EQ(UnitFormatValue(kMissing, 3), "1e+36") << "huge values are written as they are";
    UnitSetUnit(kUnitCoordinate, 100.0, "cm", "");
    mode = CoordDisplayMode::Projected;
    EXPECT_EQ(UnitFormatValue(254.0, kUnitCoordinate), "100");
    UnitSetUnit(kUnitCoordinate, 1.0, "m", "");
    EXPECT_EQ(UnitFormatValue(254.0, kUnitCoordinate), "254");
    StrSetSeparators(0 | (1u << 16), -1); // ',' decimal, '.' thousands
    EXPECT_EQ(UnitFormatValue(kMissing, 3), "1e+36");
    // Projected mode is still on, and this test gave the projected distance no unit, so the "km"
    // picture does not apply. No thousands separator is added either.
    EXPECT_EQ(UnitFormatValue(2540.0, kUnitDistance), "2540");
    mode = CoordDisplayMode::Degrees;
    EXPECT_EQ(UnitFormatValue(2540.0, kUnitDistance), "2,5 km");
}

TEST_F(Units, PicturesWithHashesGoToThePictureFormatter)
{
    UnitSetUnit(kUnitDistance, 1.0, "m", "###.##");
    EXPECT_EQ(UnitFormatValue(1.5, kUnitDistance), "1.5") << "without a formatter: plain";
    // This formatter returns the picture and the value it was given, so the result shows that both
    // arrived unchanged.
    UnitInstallServices({[this] { return mode; },
                         [](double value, std::string_view picture) {
                             return std::optional<std::string>(std::string(picture) + "=" +
                                                               std::to_string(value));
                         }});
    EXPECT_EQ(UnitFormatValue(1.5, kUnitDistance), "###.##=1.500000");
}

TEST_F(Units, PageLengthsAndInitialFactors)
{
    // Two inches in the initial page unit, the millimetre, and in inches and points.
    EXPECT_DOUBLE_EQ(UnitPageToDisplay(2.0), 50.8);
    // Page factors are metres per unit, while the argument is in inches: 0.0508 m / 0.0254 = 2.
    UnitSetUnit(kUnitPage, 0.0254, "in", "%.2f");
    EXPECT_DOUBLE_EQ(UnitPageToDisplay(2.0), 2.0);
    UnitSetUnit(kUnitPage, 0.0254 / 72, "pt", "%.1f");
    // A factor of 0.0254 / 72 is not exact in binary, so a small tolerance is allowed.
    EXPECT_NEAR(UnitPageToDisplay(2.0), 144.0, 1e-9);
    UnitReset();
    EXPECT_EQ(UnitFactor(kUnitCoordinate), 63360.0);
    UnitSetUnit(kUnitNeutral, 5.0, "x", "");
    EXPECT_EQ(UnitFactor(kUnitNeutral), 1.0) << "the neutral code keeps factor 1";
}

TEST_F(CommaLocale, UnitTextsIgnoreTheProcessLocale)
{
    // This test uses the locale fixture and not Units, so it resets the units itself, before and
    // after.
    UnitReset();
    UnitSetUnit(kUnitDistance, 1000.0, "km", "%.1f km");
    EXPECT_EQ(UnitFormatValue(2540.0, kUnitDistance), "2.5 km");
    UnitReset();
}
