// Page lengths in dialogs: the record keeps whole thousandths of an inch, the controls show them
// in the page unit.
#include "platform/dialog.h"
#include "testsupport/ui.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kLengthTemplate = 9902;

// Lengths are thousandths of an inch, so margin is half an inch; text is in hundredths of a point,
// 10.5 pt.
struct Lengths
{
    std::int32_t margin = 500;
    std::int32_t printed = 7500;
    std::uint16_t symbol = 40000; // 16-bit page lengths and text sizes keep their whole range
    std::uint16_t text = 1050;
};

// The order of the controls matters: the schema check below changes Margin and Printed by their
// positions, 2 and 3. Text is bound as points and so does not follow the page unit.
DlgSchema LengthSchema()
{
    DlgSchema schema{
        kLengthTemplate, TAVOR_SOURCE_DIR "/platform/tests/dialogs/testlengths.ui", sizeof(Lengths), {}};
    schema.controls.push_back(DlgMakeControl(kDlgItemOk, "OK", DlgControlType::Button));
    schema.controls.push_back(DlgMakeControl(kDlgItemCancel, "Cancel", DlgControlType::Button));
    schema.controls.push_back(
        DlgMakeControl(100, "Margin", DlgControlType::Spin, DlgBindPageLength(&Lengths::margin)));
    schema.controls.push_back(
        DlgMakeControl(101, "Printed", DlgControlType::Label, DlgBindPageLength(&Lengths::printed)));
    schema.controls.push_back(
        DlgMakeControl(102, "Symbol", DlgControlType::Spin, DlgBindPageLength(&Lengths::symbol)));
    schema.controls.push_back(
        DlgMakeControl(103, "Text", DlgControlType::Spin, DlgBindPoints(&Lengths::text)));
    return schema;
}

// The page units of the preferences, as thousandths of an inch in one unit.
const DlgPageUnit kInches{1000.0, "in"};
const DlgPageUnit kCentimetres{0.01 / 0.0000254, "cm"};
const DlgPageUnit kMillimetres{0.001 / 0.0000254, "mm"};
const DlgPageUnit kPoints{0.000352777778 / 0.0000254, "pt"};

class PageLengthTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DlgRegister(LengthSchema())); }
    // The page unit outlasts a dialog, so it is reset to keep one test's unit out of the next.
    void TearDown() override { DlgSetPageUnit({}); }
};

/// Opens the dialog over `lengths`, types `typed` into the margin (unless empty) and presses OK;
/// what the spin box and the label showed before typing.
struct Shown
{
    QString margin, printed;
};

Shown RunTyping(Lengths& lengths, const QString& typed)
{
    Shown shown;
    // Set up before DlgModal, which returns only once the dialog is closed; the lambda does its
    // work while that call is running.
    TestWhenShown edit(QStringLiteral("TestLengths"), [&](QWidget& dialog) {
        auto* margin = TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("Margin"));
        auto* printed = TestFindChild<QLabel>(dialog, QStringLiteral("Printed"));
        ASSERT_NE(margin, nullptr);
        ASSERT_NE(printed, nullptr);
        // Taken before any typing, so it shows how the stored numbers were displayed on opening.
        shown = {margin->text(), printed->text()};
        if (!typed.isEmpty())
            TestTypeNumber(*margin, typed);
        TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
    });
    EXPECT_EQ(DlgModal({}, kLengthTemplate, lengths), kDlgOk) << DlgLastError();
    // Proves that the lambda ran, without which `shown` would just be empty.
    EXPECT_TRUE(edit.Fired());
    return shown;
}

} // namespace

TEST(PageLength, EveryThousandthSurvivesTheWayToTheScreenAndBack)
{
    const struct
    {
        DlgPageUnit unit;
        int decimals;
    } cases[] = {{kInches, 3}, {kCentimetres, 3}, {kMillimetres, 2}, {kPoints, 2}};
    for (const auto& c : cases) {
        // One step of the last decimal must not exceed a thousandth of an inch, or neighbours
        // would share a display. In centimetres 0.001 is about 0.39 thousandths, while 0.01 would
        // be 3.9 and merge several.
        const int decimals = DlgPageLengthDecimals(c.unit);
        EXPECT_EQ(decimals, c.decimals) << c.unit.name;
        const double step = std::pow(10.0, decimals);
        for (std::int32_t n = 0; n <= 99999; ++n) {
            // What a spin box with that many decimals shows, read back.
            const double shown = std::round(DlgPageLengthShown(n, c.unit) * step) / step;
            // An ASSERT, so that a broken unit reports its first bad number instead of up to
            // 100000 of them.
            ASSERT_EQ(DlgPageLengthStored(shown, c.unit), n) << c.unit.name << " " << shown;
        }
    }
    EXPECT_EQ(DlgPageLengthStored(0.75, kInches), 750);
    // 2 × 393.7 is 787.4, rounded to the nearest whole thousandth.
    EXPECT_EQ(DlgPageLengthStored(2.0, kCentimetres), 787);
    // Too large for the stored 32-bit number, so there is no value rather than a wrapped one; NaN
    // gives none either.
    EXPECT_EQ(DlgPageLengthStored(1e12, kInches), std::nullopt);
    EXPECT_EQ(DlgPageLengthStored(std::nan(""), kInches), std::nullopt);
    // Trailing zeros are cut, and the decimal point with them when nothing follows it.
    EXPECT_EQ(DlgPageLengthText(8500, kInches), "8.5 in");
    EXPECT_EQ(DlgPageLengthText(11000, kInches), "11 in");
    EXPECT_EQ(DlgPageLengthText(8500, kCentimetres), "21.59 cm");
    EXPECT_EQ(DlgPageLengthText(0, kMillimetres), "0 mm");
    // With an empty unit name there is no trailing space either.
    EXPECT_EQ(DlgPageLengthText(-500, DlgPageUnit{1000.0, ""}), "-0.5");
}

TEST_F(PageLengthTest, TheDialogShowsThePageUnitAndStoresWholeThousandths)
{
    const struct
    {
        DlgPageUnit unit;
        std::int32_t margin;
        const char* margin_shown;
        const char* printed_shown;
        const char* typed;
        std::int32_t stored;
    } cases[] = {
        {kInches, 500, "0.5 in", "7.5 in", "0.75", 750},
        {kCentimetres, 500, "1.27 cm", "19.05 cm", "2", 787},
        {kMillimetres, 1000, "25.4 mm", "190.5 mm", "12.7", 500},
    };
    for (const auto& c : cases) {
        // The unit is set before the dialog opens. In the millimetre row 1000 thousandths show as
        // 25.4, and the typed 12.7 is stored as 500.
        DlgSetPageUnit(c.unit);
        Lengths lengths;
        lengths.margin = c.margin;
        const Shown shown = RunTyping(lengths, QString::fromLatin1(c.typed));
        EXPECT_EQ(shown.margin, QString::fromLatin1(c.margin_shown)) << c.unit.name;
        EXPECT_EQ(shown.printed, QString::fromLatin1(c.printed_shown)) << c.unit.name;
        EXPECT_EQ(lengths.margin, c.stored) << c.unit.name;
        // The record, and so a saved block or a script, sees the thousandths.
        DlgAttrRecord attr(kLengthTemplate, &lengths);
        // The text is the stored whole number whatever the page unit: 787, not "2 cm".
        EXPECT_EQ(attr.GetText(attr.Find("Margin")), std::to_string(c.stored));
        EXPECT_EQ(attr.Control(attr.Find("Margin")).ValueKind(), DlgValueKind::Long);
    }
}

TEST_F(PageLengthTest, AnUneditedLengthStaysAndTheArrowsStepWithinTheFileLimits)
{
    DlgSetPageUnit(kCentimetres);
    Lengths lengths;
    // 788 / 393.7 is 2.0015, shown as 2.002; that times 393.7 is 788.2, which rounds back to 788.
    lengths.margin = 788; // shown as 2.002 cm, which reads back as 788
    RunTyping(lengths, {});
    EXPECT_EQ(lengths.margin, 788);

    // The file's limits and step are thousandths: 0 to 99999 by 100, in centimetres 0 to 253.997 by
    // a tenth.
    TestWhenShown step(QStringLiteral("TestLengths"), [](QWidget& dialog) {
        auto* margin = TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("Margin"));
        ASSERT_NE(margin, nullptr);
        EXPECT_DOUBLE_EQ(margin->minimum(), 0.0);
        // 99999 thousandths are 253.99746 cm, rounded to the three decimals shown.
        EXPECT_DOUBLE_EQ(margin->maximum(), 253.997);
        // The file's step of 100 thousandths would be 0.254 cm; the arrows use the rounder 0.1.
        EXPECT_DOUBLE_EQ(margin->singleStep(), 0.1);
        EXPECT_EQ(margin->decimals(), 3);
        TestKey(*margin, Qt::Key_Up);
        EXPECT_EQ(margin->text(), QStringLiteral("2.102 cm"));
        TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
    });
    EXPECT_EQ(DlgModal({}, kLengthTemplate, lengths), kDlgOk);
    EXPECT_TRUE(step.Fired());
    // 2.102 × 393.7 is 827.6, which rounds up.
    EXPECT_EQ(lengths.margin, 828); // 2.102 cm
}

TEST_F(PageLengthTest, AMeasureIsAWholeNumberInASpinBoxOrLabel)
{
    DlgSchema wrong = LengthSchema();
    // One fault in each of two controls: a text field for a measure, and a storage type that a
    // measure does not accept. Both are reported, in the order of the controls.
    wrong.controls[2].type = DlgControlType::Edit;
    wrong.controls[3].field.storage = DlgStorage::U32;
    const std::vector<std::string> problems = DlgVerifySchema(wrong);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("'Margin': a measure is a 16- or 32-bit whole number in a spin box or label"),
              std::string::npos);
    EXPECT_NE(problems[1].find("'Printed'"), std::string::npos);
}

TEST_F(PageLengthTest, SixteenBitLengthsAndTextSizesShowInTheirUnitsAndKeepTheStoredNumber)
{
    DlgSetPageUnit(kMillimetres);
    // 40000 thousandths are 1016 mm, a value that a signed 16-bit reading would turn negative.
    // Typing 5.08 mm stores 200. The text size stays in points under a millimetre page unit: 1050
    // shows as 10.5 pt, and 7.25 stores 725.
    const struct
    {
        const char* control;
        const char* typed; // empty: left as it is
        const char* shown;
        // A pointer to member lets one loop check a different field of the record in each row.
        std::uint16_t Lengths::*field;
        std::uint16_t stored;
    } cases[] = {
        {"Symbol", "", "1016 mm", &Lengths::symbol, 40000},
        {"Symbol", "5.08", "1016 mm", &Lengths::symbol, 200},
        {"Text", "", "10.5 pt", &Lengths::text, 1050},
        {"Text", "7.25", "10.5 pt", &Lengths::text, 725},
    };
    for (const auto& c : cases) {
        Lengths lengths;
        QString shown;
        TestWhenShown edit(QStringLiteral("TestLengths"), [&](QWidget& dialog) {
            auto* spin = TestFindChild<QDoubleSpinBox>(dialog, QString::fromLatin1(c.control));
            ASSERT_NE(spin, nullptr);
            shown = spin->text();
            // The rows with nothing typed show that pressing OK alone does not alter the stored
            // number.
            if (*c.typed != 0)
                TestTypeNumber(*spin, QString::fromLatin1(c.typed));
            TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
        });
        EXPECT_EQ(DlgModal({}, kLengthTemplate, lengths), kDlgOk) << DlgLastError();
        EXPECT_EQ(shown.toStdString(), c.shown) << c.control;
        EXPECT_EQ(lengths.*c.field, c.stored) << c.control << " " << c.typed;
        // Saved blocks and scripts read the stored number.
        DlgAttrRecord attr(kLengthTemplate, &lengths);
        EXPECT_EQ(attr.GetText(attr.Find(c.control)), std::to_string(c.stored));
    }
}
