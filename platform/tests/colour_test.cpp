/*
 * Checks colour values in three parts: the names they are written as and read back from, the
 * arithmetic that mixes and ramps them, and the picker dialog. The first two call plain functions
 * and compare results. The picker test scripts a user: an action is armed, ClrPick opens the
 * dialog and blocks, the action clicks in it, and then the returned flag and colour are compared.
 * The palette outlives a single call, so that test resets it before and after.
 */
#include "platform/colour.h"
#include "platform/dialog.h"
#include "testsupport/ui.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <random>

TEST(Colour, NamesRoundTripEveryForm)
{
    struct Case
    {
        ColourValue value;
        const char* name;
    };
    // Red has a name of its own, while 12,34,56 falls back to its components. Index(1103) shows
    // the numbered form, 0x10000000 plus the number, since 0x44F is 1103. Bits that fit no other
    // form come out as eight hex digits, so they can be read back too.
    const Case cases[] = {
        {kColourBlack, "Black"},
        {kColourWhite, "White"},
        {ClrExplicit(255, 0, 0), "Red"},
        {ClrExplicit(12, 34, 56), "RGB(12,34,56)"},
        {ClrNumbered(5), "Index(5)"},
        {ColourValue{0x1000044F}, "Index(1103)"},
        {kColourNone, "None"},
        {ColourValue{0}, "Value(0x00000000)"},
        {ColourValue{0x20000001}, "Value(0x20000001)"},
        {ColourValue{0xFFFFFFFF}, "Value(0xFFFFFFFF)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClrName(c.value), c.name);
        EXPECT_EQ(ClrFromName(c.name), c.value) << c.name;
        EXPECT_EQ(ClrName(c.value).find(' '), std::string::npos);
    }
    // The fixed seed gives the same 20000 values on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        const ColourValue value{static_cast<std::uint32_t>(random())};
        ASSERT_EQ(ClrFromName(ClrName(value)), value) << ClrName(value);
    }
    for (int i = 0; i < kColourBasicCount; ++i)
        EXPECT_EQ(ClrFromName(ClrName(ClrBasic(i))), ClrBasic(i));

    EXPECT_EQ(ClrFromName("dARKred"), ClrExplicit(128, 0, 0));
    EXPECT_EQ(ClrFromName("rgb(0,0,255)"), ClrExplicit(0, 0, 255));
    // Besides the empty and the unknown name, these hold a component above 255, too few or too
    // many components, a space, a negative number, 16777216 (one more than 24 bits hold), a value
    // without 0x, and one wider than 32 bits.
    for (const char* bad : {"", "Mauve", "RGB(256,0,0)", "RGB(1,2)", "RGB(1,2,3,4)", "RGB(1, 2,3)",
                            "Index(-1)", "Index(16777216)", "Value(12)", "Value(0x100000000)"})
        EXPECT_FALSE(ClrFromName(bad)) << bad;
}

TEST(Colour, RgbMixAndRamp)
{
    EXPECT_EQ(ClrToRgb(ClrExplicit(1, 2, 3)), (Rgb{1, 2, 3}));
    // Red sits in the lowest byte of the packed form and blue in the third, so 1, 2, 3 packs to
    // 0x030201.
    EXPECT_EQ(ClrRgbPacked(ClrToRgb(ClrExplicit(1, 2, 3))), 0x030201u);
    EXPECT_EQ(ClrToRgb(kColourNone), (Rgb{0, 0, 0}));
    ClrSetNumbered(2000, {9, 8, 7});
    EXPECT_EQ(ClrToRgb(ClrNumbered(2000)), (Rgb{9, 8, 7}));
    EXPECT_EQ(ClrToRgb(ClrNumbered(kColourNumberPage)), (Rgb{255, 255, 255}));

    // Weight w of b into a, out of the scale.
    EXPECT_EQ(ClrMix(kColourWhite, kColourBlack, 64, 255), ClrExplicit(191, 191, 191));
    EXPECT_EQ(ClrMix(kColourWhite, ClrExplicit(255, 0, 0), 255, 255), ClrExplicit(255, 0, 0));
    // A weight above the scale counts as the whole scale; unclamped, 999 of 255 would push green
    // and blue below zero.
    EXPECT_EQ(ClrMix(kColourWhite, ClrExplicit(255, 0, 0), 999, 255), ClrExplicit(255, 0, 0));
    EXPECT_EQ(ClrMix(ClrExplicit(10, 20, 30), kColourBlack, 0, 255), ClrExplicit(10, 20, 30));
    // With no colour on one side the other wins whole; it is not mixed with the black that
    // ClrToRgb gives for no colour.
    EXPECT_EQ(ClrMix(kColourNone, kColourWhite, 1, 2), kColourWhite);
    EXPECT_EQ(ClrMix(kColourWhite, kColourNone, 1, 2), kColourWhite);
    EXPECT_EQ(ClrMix(kColourWhite, kColourBlack, 1, 0), kColourWhite);

    EXPECT_EQ(ClrRampStep(ClrExplicit(0, 0, 255), ClrExplicit(255, 0, 0), 0, 4), ClrExplicit(0, 0, 255));
    // Half of 255 is 127.5, which rounds up to 128 in the falling blue and the rising red alike.
    EXPECT_EQ(ClrRampStep(ClrExplicit(0, 0, 255), ClrExplicit(255, 0, 0), 2, 4), ClrExplicit(128, 0, 128));
    EXPECT_EQ(ClrRampStep(ClrExplicit(0, 0, 255), ClrExplicit(255, 0, 0), 4, 4), ClrExplicit(255, 0, 0));
    EXPECT_EQ(ClrRampStep(ClrExplicit(0, 0, 255), ClrExplicit(255, 0, 0), 3, 0), ClrExplicit(0, 0, 255));

    struct Row
    {
        int number;
        ColourValue colour;
    };
    std::array<Row, 5> rows{{{0, ClrExplicit(0, 0, 0)},
                             {1, kColourNone},
                             {2, kColourNone},
                             {3, kColourNone},
                             {4, ClrExplicit(200, 100, 40)}}};
    // The accessor returns a reference, so the ramp writes into the rows. It fills the gap between
    // the coloured ends in equal parts: a quarter of 200, 100, 40 is 50, 25, 10.
    ClrRamp(rows, [](Row& row) -> ColourValue& { return row.colour; });
    EXPECT_EQ(rows[0].colour, ClrExplicit(0, 0, 0));
    EXPECT_EQ(rows[1].colour, ClrExplicit(50, 25, 10));
    EXPECT_EQ(rows[2].colour, ClrExplicit(100, 50, 20));
    EXPECT_EQ(rows[4].colour, ClrExplicit(200, 100, 40));
}

TEST(ColourPicker, SwatchCustomComponentsNoColourAndCancel)
{
    ClrRegisterDialogs();
    struct Case
    {
        const char* what;
        std::function<void(QWidget&)> act;
        bool ok;
        ColourValue expected;
    };
    const Case cases[] = {
        {"a swatch",
         [](QWidget& dialog) {
             TestClick(*TestFindChild<QAbstractButton>(dialog, QStringLiteral("Swatch13"))); // blue
             TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
         },
         true, ClrExplicit(0, 0, 255)},
        {"components",
         [](QWidget& dialog) {
             TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("Red")), 12);
             TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("Green")), 34);
             TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("Blue")), 56);
             TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
         },
         true, ClrExplicit(12, 34, 56)},
        {"no colour",
         [](QWidget& dialog) {
             TestClick(*TestFindChild<QCheckBox>(dialog, QStringLiteral("NoColour")));
             EXPECT_FALSE(TestFindChild<QSpinBox>(dialog, QStringLiteral("Red"))->isEnabled());
             TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
         },
         true, kColourNone},
        {"a slot of the palette",
         [](QWidget& dialog) {
             auto* area = TestFindChild<QWidget>(dialog, QStringLiteral("Palette"));
             const QPoint firstCell(6, 6);
             // The click goes to whatever widget lies at the point, a child or the area itself,
             // and has to be given in that widget's own coordinates.
             QWidget* target = area->childAt(firstCell) != nullptr ? area->childAt(firstCell) : area;
             QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(area, firstCell));
             TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
         },
         true, ClrExplicit(12, 34, 56)},
        {"cancel",
         [](QWidget& dialog) {
             // The swatch changes only what the dialog holds; after Cancel the caller's colour
             // must still be 1, 2, 3.
             TestClick(*TestFindChild<QAbstractButton>(dialog, QStringLiteral("Swatch5")));
             TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("Cancel")));
         },
         false, ClrExplicit(1, 2, 3)},
        {"OK untouched keeps a numbered colour",
         [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK"))); }, true,
         ClrNumbered(kColourNumberPage)},
    };
    ClrResetPalette();
    ClrPalette().indexed[3] = {ClrExplicit(12, 34, 56), "Lake"}; // the first named slot
    for (const Case& c : cases) {
        // The label picks the start colour: only the case with "numbered" in its text starts from
        // a numbered colour, so rewording a label can change what is tested.
        ColourValue colour = std::string(c.what).find("numbered") != std::string::npos
                                 ? ClrNumbered(kColourNumberPage)
                                 : ClrExplicit(1, 2, 3);
        TestWhenShown act(QStringLiteral("ColourPicker"), c.act);
        EXPECT_EQ(ClrPick({}, colour), c.ok) << c.what;
        EXPECT_EQ(colour, c.expected) << c.what << ": " << ClrName(colour);
    }
    ClrResetPalette();
}
