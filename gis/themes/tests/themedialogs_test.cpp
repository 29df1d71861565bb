// The theme dialogs driven as a user drives them, over the sample counties and cities: the ranges
// of UNEMP, the proportional symbols of POP, the legends and the style dialogs. Every check reads
// the theme store afterwards, so what is tested is what the map draws.
// clang-format off
// The fixture first: Qt's keywords, which the test support brings, would break it.
#include "themefixture.h"
// clang-format on
#include "dialogs_internal.h"
#include "display/page.h"
#include "display/ranges.h"
#include "display/themelegend.h"
#include "display/thmstats.h"
#include "display/thmtext.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "platform/dlggrid.h"
#include "platform/help.h"
#include "platform/stylepicker.h"
#include "qel/message.h"
#include "testsupport/ui.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
#include "workspace/modified.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <messages/themes.h>
#include <tuple>

namespace themetest {
namespace {

using thmdlg::ActiveDialog;

class ThemeDialogs : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        GrafStart();
        ASSERT_TRUE(StyleLoadConfig(TAVOR_SYSTEM_DIR "/mero.cfg"));
        ThmRegisterThemeDialogs();
        WksClearModified();
    }
    void TearDown() override
    {
        DlgSetStyleResponder({});
        GrafStop();
        ThemeTest::TearDown();
    }

    /// The counties shaded by UNEMP in one ranged-fill theme.
    LayerId ShadedCounties()
    {
        const LayerId layer = Counties();
        OneTheme(layer, ThemeKind::RangedFill, "UNEMP");
        return layer;
    }

    /// Runs the dialog that `open` opens and drives it with `drive` once it shows.
    template <typename Open>
    void Drive(const char* window, Open open, std::function<void(QWidget&, Dialog&)> drive)
    {
        TestWhenShown when(window, [&](QWidget& w) {
            ASSERT_NE(ActiveDialog(), nullptr);
            drive(w, *ActiveDialog());
        });
        open();
        EXPECT_TRUE(when.Fired());
    }

    static void Press(QWidget& w, const char* name)
    {
        auto* button = TestFindChild<QPushButton>(w, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    static ThemeBody Body(LayerId layer) { return ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[0]; }
};

/// The Min and Max columns of the range table for a method that shows them.
constexpr int kMinColumn = 1;
constexpr int kMaxColumn = 2;

TEST_F(ThemeDialogs, FiveEqualCountRangesWithARampAnEditedBoundAndADescription)
{
    const LayerId layer = ShadedCounties();
    Drive(
        "Ranges", [&] { EXPECT_EQ(ThmOpenSettingsDialog(layer, 0), 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodEqualCounts);
            TestTypeNumber(*TestFindChild<QSpinBox>(w, "Count"), 5);
            Press(w, "Recompute");
            // The first colour and the last are kept, those between run from one to the other.
            RangeRecord first;
            Press(w, "ColourRamp");
            // Then the lowest bound is moved by hand: the ranges stand as typed.
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodAsGiven);
            EXPECT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, kMaxColumn, "5.5"));
            EXPECT_FALSE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 5, kMaxColumn, "9"));
            Press(w, "OK");
        });
    const ThemeBody b = Body(layer);
    EXPECT_EQ(b.ranges.count, 5);
    EXPECT_EQ(b.ranges.method, kMethodAsGiven);
    EXPECT_DOUBLE_EQ(b.range[0].maximum, 5.5);
    // Counted again at OK with the edited bound: every county with a value is in a range.
    std::int32_t counted = 0;
    for (int i = 0; i < 5; ++i)
        counted += b.range[static_cast<std::size_t>(i)].actualCount;
    EXPECT_EQ(counted + b.stats.outside + b.stats.missing, kCounties);
    std::span<const double> values;
    ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
    EXPECT_EQ(b.range[0].actualCount, ThmCountBetween(values, b.range[0].minimum, 5.5));
    // The ramp: the middle colour lies between the first and the last.
    const ColourValue c0 = b.range[0].style.fill.foreground, c4 = b.range[4].style.fill.foreground;
    EXPECT_EQ(b.range[2].style.fill.foreground, ClrRampStep(c0, c4, 2, 4));
    EXPECT_FALSE(WksIsUnmodified());

    // A description of the first range, in the legend's Custom column; its OK marks the project.
    WksClearModified();
    Drive(
        "RangedLegend", [&] { EXPECT_EQ(ThmOpenLegendDialog(layer, 0), 0); },
        [&](QWidget& w, Dialog& d) {
            EXPECT_EQ(DlgGridCellText(d, 159, 0, 0).value_or(""),
                      ThmFormatRange(b.range[0].minimum, 5.5, ""));
            EXPECT_TRUE(DlgGridUserEnter(d, 159, 0, 1, "Low unemployment"));
            Press(w, "OK");
        });
    std::string text;
    ThmGetRowText(layer, 0, 0, text);
    EXPECT_EQ(text, "Low unemployment");
    EXPECT_FALSE(WksIsUnmodified());
}

// Bounds typed in the dialog bound the counting of Recompute: four equal counts of the rates
// from 6.4 to 10.7, as a separate reading of the counties' table counts them.
TEST_F(ThemeDialogs, TypedBoundsGiveTheCountsOfThoseBounds)
{
    const LayerId layer = ShadedCounties();
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodEqualCounts);
            TestTypeNumber(*TestFindChild<QSpinBox>(w, "Count"), 4);
            TestType(*TestFindChild<QLineEdit>(w, "Min"), "6.4");
            TestType(*TestFindChild<QLineEdit>(w, "Max"), "10.7");
            Press(w, "Recompute");
            const char* counts[] = {"429", "381", "395", "383"};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(DlgGridCellText(d, thmdlg::kRngItemTable, i, 3).value_or(""), counts[i]) << i;
            {
                DlgStateLock lock(d);
                EXPECT_EQ(thmdlg::RecordOf<thmdlg::RangesRecord>(lock).outside, 1518);
            }
            Press(w, "Cancel");
        });
}

// A bound with more digits than its column holds shows as many as fit, and keeps them all for an
// edit and in the theme.
TEST_F(ThemeDialogs, ALongBoundShowsWholeInItsColumn)
{
    const LayerId layer = ShadedCounties();
    Drive(
        "Ranges", [&] { EXPECT_EQ(ThmOpenSettingsDialog(layer, 0), 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodAsGiven);
            ASSERT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, kMinColumn, "-8244.87531234"));
            EXPECT_EQ(DlgGridCellText(d, thmdlg::kRngItemTable, 0, kMinColumn).value_or(""),
                      "-8244.87531234");
            QTableView* view = nullptr;
            for (auto* table : w.findChildren<QTableView*>())
                if (table->model() != nullptr && table->model()->rowCount() >= 5)
                    view = table;
            ASSERT_NE(view, nullptr);
            const QModelIndex cell = view->model()->index(0, kMinColumn);
            const QString shown = cell.data(Qt::DisplayRole).toString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("-8244.8"))) << shown.toStdString();
            EXPECT_LE(view->fontMetrics().horizontalAdvance(shown), view->columnWidth(kMinColumn))
                << shown.toStdString();
            EXPECT_EQ(cell.data(Qt::EditRole).toString(), QStringLiteral("-8244.87531234"));
            Press(w, "OK");
        });
    EXPECT_DOUBLE_EQ(Body(layer).range[0].minimum, -8244.87531234);
}

TEST_F(ThemeDialogs, CancelLeavesTheThemeAsItWas)
{
    const LayerId layer = ShadedCounties();
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody before = Body(layer);
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodEqualRanges);
            Press(w, "ColourRamp");
            DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, kMaxColumn, "3");
            Press(w, "Cancel");
        });
    Drive(
        "RangedLegend", [&] { ThmOpenLegendDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestType(*TestFindChild<QLineEdit>(w, "Title"), "Changed");
            DlgGridUserEnter(d, 159, 1, 1, "Changed");
            Press(w, "Cancel");
        });
    const ThemeBody after = Body(layer);
    EXPECT_EQ(after.ranges, before.ranges);
    EXPECT_EQ(after.range, before.range);
    EXPECT_EQ(after.title, before.title);
    EXPECT_TRUE(WksIsUnmodified());
}

TEST_F(ThemeDialogs, OverlappingRangesCountAValueInTheFirst)
{
    const LayerId layer = ShadedCounties();
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodAsGiven);
            TestTypeNumber(*TestFindChild<QSpinBox>(w, "Count"), 2);
            Press(w, "Recompute");
            const std::pair<const char*, const char*> bounds[] = {{"0", "10"}, {"5", "40"}};
            for (int row = 0; row < 2; ++row) {
                DlgGridUserEnter(d, thmdlg::kRngItemTable, row, kMinColumn, bounds[row].first);
                DlgGridUserEnter(d, thmdlg::kRngItemTable, row, kMaxColumn, bounds[row].second);
            }
            Press(w, "Recompute");
            EXPECT_EQ(DlgGridCellText(d, thmdlg::kRngItemTable, 0, kMaxColumn).value_or(""), "10");
            Press(w, "OK");
        });
    std::span<const double> values;
    ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
    const ThemeBody b = Body(layer);
    EXPECT_EQ(b.range[0].actualCount, ThmCountBetween(values, 0, 10));
    EXPECT_EQ(b.range[1].actualCount, ThmCountBetween(values, 10.000001, 40));
    EXPECT_EQ(b.range[0].actualCount + b.range[1].actualCount, static_cast<std::int32_t>(values.size()));
}

TEST_F(ThemeDialogs, DefaultedBoundsKeepFollowingTheStatisticsUnlessTyped)
{
    const LayerId layer = ShadedCounties();
    // A style edit only: the bounds stay no value, and OK stores without a recompute.
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            DlgStyleResponder previous = DlgSetStyleResponder([](DlgStyleKind, std::int32_t) { return 3; });
            DlgGridUserClick(d, thmdlg::kRngItemTable, 0, 5); // the Pattern column of method 5
            DlgSetStyleResponder(previous);
            Press(w, "OK");
        });
    ThemeBody b = Body(layer);
    EXPECT_EQ(b.ranges.requestedMin, kThmNoValue);
    EXPECT_EQ(b.range[0].style.fill.pattern, 3);
    // Typing a minimum makes it a bound of its own.
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            TestType(*TestFindChild<QLineEdit>(w, "Min"), "2");
            Press(w, "OK");
        });
    b = Body(layer);
    EXPECT_DOUBLE_EQ(b.ranges.requestedMin, 2);
    EXPECT_EQ(b.ranges.requestedMax, kThmNoValue);
    // An emptied minimum shows the statistics' minimum again once left, and the edited field keeps
    // it as its bound.
    ThemeStats stats;
    ASSERT_EQ(ThmGetStats(layer, 0, stats), 0);
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            auto* min = TestFindChild<QLineEdit>(w, "Min");
            TestType(*min, "");
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kRngItemMin);
            EXPECT_FALSE(min->text().isEmpty());
            Press(w, "OK");
        });
    EXPECT_DOUBLE_EQ(Body(layer).ranges.requestedMin, stats.minimum);
}

TEST_F(ThemeDialogs, RangeCellsConvertSharesAndWidthsAndRefuseRowsBeyondTheTable)
{
    const LayerId layer = Counties();
    OneTheme(layer, ThemeKind::RangedLine, "UNEMP");
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodShares);
            // Columns: number, Min, Max, User %, #, %, Style, Width, Colour, Sample.
            const int share = 3, width = 7;
            EXPECT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, share, "12.37"));
            EXPECT_EQ(DlgGridCellText(d, thmdlg::kRngItemTable, 0, share).value_or(""), "12.3");
            const std::pair<const char*, const char*> widths[] = {{"1.0", "0.9"}, {"2.0", "1.9"}};
            for (const auto& [typed, shown] : widths) {
                EXPECT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 1, width, typed));
                EXPECT_EQ(DlgGridCellText(d, thmdlg::kRngItemTable, 1, width).value_or(""), shown);
            }
            EXPECT_FALSE(DlgGridCellText(d, thmdlg::kRngItemTable, 5, 0).has_value());
            EXPECT_FALSE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 5, width, "1"));
            Press(w, "Cancel");
        });
}

/// The bitmap that a picture cell of a grid shows; none for a cell without a picture.
BitmapHandle CellPicture(Dialog& d, std::uint16_t grid, int row, int column)
{
    return BitmapHandle{DlgGridCellPicture(d, grid, row, column).value_or(0)};
}

/// True when some pixel of the bitmap is neither black, white nor a grey between them.
bool HasColour(BitmapHandle bitmap)
{
    const TextExtent size = BitmapSize(bitmap);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (const auto p = BitmapPixel(bitmap, x, y); p && (p->red != p->green || p->green != p->blue))
                return true;
    return false;
}

/// True when some pixel of the bitmap differs from its corner: something was drawn on the ground.
bool HasInk(BitmapHandle bitmap)
{
    const TextExtent size = BitmapSize(bitmap);
    const auto ground = BitmapPixel(bitmap, 0, 0);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (BitmapPixel(bitmap, x, y) != ground)
                return true;
    return false;
}

// Two ranged fills on one layer, the first owning the patterns and the second the colours: the
// first's table offers its pattern and no colour cells, and its sample draws the pattern in
// neutral colours; the second's sample shows its colours.
TEST_F(ThemeDialogs, ASampleShowsOnlyTheAspectsItsThemeOwns)
{
    const LayerId layer = Counties();
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 2;
    for (int slot : {0, 1}) {
        h.field[static_cast<std::size_t>(slot)] = "UNEMP";
        h.kind[static_cast<std::size_t>(slot)] = ThemeKind::RangedFill;
        h.valueType[static_cast<std::size_t>(slot)] = ExprType::None;
    }
    h.patternOwner = 0;
    h.sizeOwner = 0;
    h.colourOwner = 1;
    ASSERT_EQ(ThmSetHeader(layer, h), 0);
    const auto sample = [&](int slot, int sampleColumn, bool coloured) {
        Drive(
            "Ranges", [&] { ThmOpenSettingsDialog(layer, slot); },
            [&](QWidget& w, Dialog& d) {
                TestChoose(*TestFindChild<QComboBox>(w, "Method"), kMethodEqualRanges);
                const BitmapHandle picture = CellPicture(d, thmdlg::kRngItemTable, 0, sampleColumn);
                EXPECT_TRUE(picture);
                if (picture) {
                    EXPECT_TRUE(HasInk(picture));
                    EXPECT_EQ(HasColour(picture), coloured);
                }
                EXPECT_FALSE(DlgGridCellText(d, thmdlg::kRngItemTable, 0, sampleColumn + 1).has_value());
                Press(w, "Cancel");
            });
    };
    // Number, Min, Max, #, %, Pattern, Sample; and number, Min, Max, #, %, Color, Back, Sample.
    sample(0, 6, false);
    sample(1, 7, true);
}

// The samples at L and H take the style of their value's sign: a theme of losses alone shows both
// in the second style.
TEST_F(ThemeDialogs, TheSamplesAtLAndHTakeTheStyleOfTheirSign)
{
    const LayerId layer = SmallLayer({-20, -5, -1});
    OneTheme(layer, ThemeKind::PropFill, "V");
    ProportionalRecord p;
    ASSERT_EQ(ThmGetProportional(layer, 0, false, p), 0);
    p.positive.fill.foreground = ClrExplicit(0, 200, 0);
    p.negative.fill.foreground = ClrExplicit(0, 0, 200);
    p.sizeLow = p.sizeHigh = kDensityFull;
    struct Case
    {
        double low, high;
        bool lowBlue, highBlue;
    };
    for (const Case c : {Case{-10.0, -1.0, true, true}, Case{-10.0, 5.0, true, false}}) {
        p.low = c.low;
        p.high = c.high;
        ThmSetProportional(layer, 0, p);
        Drive(
            "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
            [&](QWidget& w, Dialog&) {
                const auto blue = [&](const char* name) {
                    const QImage image = TestGrab(*TestFindChild<QWidget>(w, name));
                    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
                    EXPECT_LT(middle.red(), 100) << name << " is painted";
                    return middle.blue() > 150;
                };
                EXPECT_EQ(blue("FillLowSample"), c.lowBlue) << c.low;
                EXPECT_EQ(blue("FillHighSample"), c.highBlue) << c.high;
                Press(w, "Cancel");
            });
    }
}

// The rows of the aspects that the other theme owns go whole, their captions with their
// controls; the rows of the theme's own aspects stay.
TEST_F(ThemeDialogs, TheRowsOfAspectsOwnedByTheOtherThemeGoWithTheirCaptions)
{
    const LayerId layer = Counties();
    const struct
    {
        ThemeKind kind;
        std::vector<const char*> hidden, shown;
    } cases[] = {
        {ThemeKind::PropFill,
         {"FillGroupRow0", "FillPattern1", "FillGroupRow1", "FillGroupRow2", "FillBack2"},
         {"FillGroupRow3", "FillGroupRow4"}},
        {ThemeKind::DotDensity, {"DotGroupRow0", "DotGroupRow1", "DotGroupRow2"}, {"DotGroupRow3"}},
    };
    for (const auto& c : cases) {
        ThemeHeader h;
        ThmGetHeader(layer, h);
        h.themesInUse = 2;
        h.field = {"UNEMP", "UNEMP"};
        h.kind = {ThemeKind::RangedFill, c.kind};
        h.valueType = {ExprType::None, ExprType::None};
        h.patternOwner = 0;
        h.sizeOwner = 0;
        h.colourOwner = 0;
        ASSERT_EQ(ThmSetHeader(layer, h), 0);
        Drive(
            "Proportional", [&] { ThmOpenSettingsDialog(layer, 1); },
            [&](QWidget& w, Dialog&) {
                for (const char* name : c.hidden) {
                    auto* widget = TestFindChild<QWidget>(w, name);
                    ASSERT_NE(widget, nullptr) << name;
                    EXPECT_FALSE(widget->isVisible()) << name;
                }
                for (const char* name : c.shown) {
                    EXPECT_TRUE(TestFindChild<QWidget>(w, name)->isVisible()) << name;
                }
                Press(w, "Cancel");
            });
    }
}

TEST_F(ThemeDialogs, AnInvalidThemeFieldGivesItsMessageAndNoDialog)
{
    const LayerId layer = Counties();
    OneTheme(layer, ThemeKind::RangedFill, "NOSUCHFIELD + 1");
    ThemeHeader h;
    ThmGetHeader(layer, h);
    ASSERT_EQ(h.valueType[0], ExprType::Error);
    TestWhenShown never("Ranges", [](QWidget&) {});
    EXPECT_EQ(ThmOpenSettingsDialog(layer, 0), -1);
    EXPECT_EQ(ThmOpenLegendDialog(layer, 0), -1);
    EXPECT_FALSE(never.Fired());
    ASSERT_EQ(boxes_.size(), 2U);
    EXPECT_EQ(boxes_[0], MsgText(kMsgThemeFieldInvalid));
}

TEST_F(ThemeDialogs, ACharacterFieldOpensWithValueListsOnly)
{
    const LayerId layer = SmallTextLayer({"ME", "NH", "VT", "ME"});
    OneTheme(layer, ThemeKind::RangedFill, "T");
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            auto* method = TestFindChild<QComboBox>(w, "Method");
            ASSERT_EQ(method->count(), 1);
            EXPECT_EQ(method->currentText().toStdString(), MsgText(kMsgRangesValueListMethod));
            // Number, Values, #, %: the Values column is editable, and takes a list.
            EXPECT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, 1, "ME NH"));
            EXPECT_FALSE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, 1, "\"A|B\""));
            EXPECT_FALSE(TestFindChild<QLineEdit>(w, "Min")->isVisible());
            // A text field has no numeric statistics: they stand blank, not as the number that
            // marks a missing value.
            for (const char* name : {"Minimum", "Maximum", "Mean", "Median", "Deviation", "Sum"}) {
                auto* label = TestFindChild<QLabel>(w, name);
                ASSERT_NE(label, nullptr) << name;
                EXPECT_EQ(label->text().trimmed().toStdString(), "") << name;
            }
            Press(w, "OK");
        });
    EXPECT_EQ(Body(layer).ranges.method, kMethodValueLists);
    EXPECT_EQ(Body(layer).range[0].valueList, "ME||NH||");
}

// A value list typed in the range table matches the layer's texts as the table holds them: a name
// that is not ASCII, in quotes for its blank, and an interval, over the counties' names.
TEST_F(ThemeDialogs, ATypedValueListCountsTheNamesItHolds)
{
    const LayerId layer = Counties();
    OneTheme(layer, ThemeKind::RangedFill, "NAME");
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            EXPECT_TRUE(DlgGridUserEnter(d, thmdlg::kRngItemTable, 0, 1,
                                         "\"Do\xF1"
                                         "a Ana\", d to E"));
            Press(w, "OK");
        });
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody b = Body(layer);
    EXPECT_EQ(b.range[0].valueList, "Do\xF1"
                                    "a Ana||d|E|");
    EXPECT_EQ(b.range[0].actualCount, 131) << "Doña Ana and the 130 names from D to E";
}

TEST_F(ThemeDialogs, CitySymbolsInProportionToPopulation)
{
    const LayerId layer = OpenSampleLinked("us_cities");
    OneTheme(layer, ThemeKind::PropSymbol, "POP");
    ProportionalRecord before;
    ASSERT_EQ(ThmGetProportional(layer, 0, false, before), 0);
    // Cancel stores nothing.
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            TestType(*TestFindChild<QLineEdit>(w, "SizeHigh"), "900");
            Press(w, "Cancel");
        });
    ProportionalRecord after;
    ThmGetProportional(layer, 0, false, after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(WksIsUnmodified());
    // A high value of one million: the cities above it are counted as such when its field is left.
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestType(*TestFindChild<QLineEdit>(w, "High"), "1000000");
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemHigh); // the field is left
            TestType(*TestFindChild<QLineEdit>(w, "SizeHigh"), "600");
            DlgStateLock lock(d);
            const auto& r = thmdlg::RecordOf<thmdlg::PropRecord>(lock);
            std::span<const double> values;
            ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
            EXPECT_EQ(r.above,
                      static_cast<std::int32_t>(values.size()) - ThmCountBetween(values, -1e300, 1e6));
            EXPECT_GT(r.above, 0);
            Press(w, "OK");
        });
    ThmGetProportional(layer, 0, false, after);
    EXPECT_DOUBLE_EQ(after.high, 1e6);
    EXPECT_EQ(after.sizeHigh, 600);
    // Leaving a field fixes both reference values: L is the statistics' minimum from now on.
    ThemeStats stats;
    ThmGetStats(layer, 0, stats);
    EXPECT_DOUBLE_EQ(after.low, stats.minimum);
    EXPECT_FALSE(WksIsUnmodified());
    // A value typed and taken with Enter, the focus never leaving its field, is stored too; the
    // other, untouched, keeps following the statistics.
    ThmSetProportional(layer, 0, before);
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            TestType(*TestFindChild<QLineEdit>(w, "Low"), "100");
            Press(w, "OK");
        });
    ThmGetProportional(layer, 0, false, after);
    EXPECT_DOUBLE_EQ(after.low, 100);
    EXPECT_EQ(after.high, kThmNoValue);
}

// Emptying L gives it back to the statistics: leaving the field shows the minimum again and
// recounts, and OK keeps L following the data.
TEST_F(ThemeDialogs, AnEmptiedReferenceValueFollowsTheStatisticsAgain)
{
    const LayerId layer = Counties();
    OneTheme(layer, ThemeKind::PropFill, "UNEMP");
    ThemeStats stats;
    ASSERT_EQ(ThmGetStats(layer, 0, stats), 0);
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            auto* low = TestFindChild<QLineEdit>(w, "Low");
            TestType(*low, "8");
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemLow);
            const auto inside = [&] {
                DlgStateLock lock(d);
                return thmdlg::RecordOf<thmdlg::PropRecord>(lock).inside;
            };
            const std::int32_t above8 = inside();
            TestType(*low, "");
            {
                DlgStateLock lock(d);
                EXPECT_EQ(thmdlg::RecordOf<thmdlg::PropRecord>(lock).low, kThmNoValue);
            }
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemLow);
            {
                DlgStateLock lock(d);
                EXPECT_DOUBLE_EQ(thmdlg::RecordOf<thmdlg::PropRecord>(lock).low, stats.minimum);
            }
            EXPECT_FALSE(low->text().isEmpty());
            EXPECT_GT(inside(), above8);
            EXPECT_EQ(inside(), stats.valid);
            Press(w, "OK");
        });
    ProportionalRecord after;
    ThmGetProportional(layer, 0, false, after);
    EXPECT_EQ(after.low, kThmNoValue);
}

// A reference value or a bound typed as a round figure reads back as typed, not as an exponent
// ("1e+05"), and one with many digits keeps them all in the store.
TEST_F(ThemeDialogs, RoundReferenceValuesAndBoundsShowAsTyped)
{
    const LayerId cities = OpenSampleLinked("us_cities");
    OneTheme(cities, ThemeKind::PropSymbol, "POP");
    ProportionalRecord p;
    ASSERT_EQ(ThmGetProportional(cities, 0, false, p), 0);
    p.low = 100000;
    p.high = 1000000.123456789;
    ThmSetProportional(cities, 0, p);
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(cities, 0); },
        [&](QWidget& w, Dialog&) {
            EXPECT_EQ(TestFindChild<QLineEdit>(w, "Low")->text(), "100000");
            EXPECT_EQ(TestFindChild<QLineEdit>(w, "High")->text(), "1000000.123");
            Press(w, "OK");
        });
    ProportionalRecord after;
    ThmGetProportional(cities, 0, false, after);
    EXPECT_EQ(after, p) << "OK without an edit stores nothing";

    const LayerId counties = ShadedCounties();
    RangeSettings rs;
    ThmGetRangeSettings(counties, 0, false, rs);
    rs.requestedMin = 1000;
    rs.requestedMax = 20000000;
    ThmSetRangeSettings(counties, 0, rs);
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(counties, 0); },
        [&](QWidget& w, Dialog&) {
            EXPECT_EQ(TestFindChild<QLineEdit>(w, "Min")->text(), "1000");
            EXPECT_EQ(TestFindChild<QLineEdit>(w, "Max")->text(), "20000000");
            Press(w, "Cancel");
        });
}

// The styles of a proportional theme are drop lists of drawn samples, as in the other style
// dialogs: each shows the stored style and stores the one chosen.
TEST_F(ThemeDialogs, ProportionalStylesAreChosenFromListsOfSamples)
{
    const LayerId layer = SmallLayer({0, 100, 50});
    OneTheme(layer, ThemeKind::PropSymbol, "V");
    ProportionalRecord before;
    ASSERT_EQ(ThmGetProportional(layer, 0, false, before), 0);
    // The program's style library is the shell's; three symbols stand in for it here.
    const std::int32_t other = before.negative.symbol.number + 1;
    DlgStyleSampler sampler;
    sampler.codes = [&](DlgStyleKind) {
        return std::vector<std::int32_t>{before.positive.symbol.number, before.negative.symbol.number, other};
    };
    sampler.title = [](DlgStyleKind, std::int32_t code) { return "symbol " + std::to_string(code); };
    const DlgStyleSampler previous = DlgSetStyleSampler(sampler);
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            auto* first = TestFindChild<QComboBox>(w, "Symbol1");
            auto* second = TestFindChild<QComboBox>(w, "Symbol2");
            ASSERT_TRUE(first && second);
            EXPECT_TRUE(first->isVisible());
            EXPECT_EQ(first->currentData().toInt(), before.positive.symbol.number);
            EXPECT_EQ(second->currentData().toInt(), before.negative.symbol.number);
            TestChoose(*second, second->findData(other));
            Press(w, "OK");
        });
    DlgSetStyleSampler(previous);
    ProportionalRecord after;
    ThmGetProportional(layer, 0, false, after);
    EXPECT_EQ(after.negative.symbol.number, other);
    EXPECT_EQ(after.positive.symbol.number, before.positive.symbol.number);
}

TEST_F(ThemeDialogs, DotDensityOfAnAllZeroFieldOpensWithoutDividing)
{
    const LayerId layer = SmallLayer({0, 0, 0});
    OneTheme(layer, ThemeKind::DotDensity, "V");
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            DlgStateLock lock(d);
            EXPECT_EQ(thmdlg::RecordOf<thmdlg::PropRecord>(lock).low, 0.0);
            EXPECT_FALSE(TestFindChild<QLineEdit>(w, "Low")->isVisible());
            Press(w, "OK");
        });
    ProportionalRecord p;
    ThmGetProportional(layer, 0, false, p);
    EXPECT_EQ(p.low, kThmNoValue);
}

// A value per dot that follows the statistics follows the dot count typed too: the map draws
// the maximum with that many dots, whether the count's field is left or OK is pressed in it.
TEST_F(ThemeDialogs, AValuePerDotThatFollowsTheMaximumFollowsTheDotCount)
{
    const LayerId layer = SmallLayer({10, 5000, 20});
    OneTheme(layer, ThemeKind::DotDensity, "V");
    ProportionalRecord p;
    ASSERT_EQ(ThmGetProportional(layer, 0, false, p), 0);
    p.sizeHigh = 100;
    ThmSetProportional(layer, 0, p);
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "the field left" : "OK in the field");
        Drive(
            "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
            [&](QWidget& w, Dialog& d) {
                auto* value = TestFindChild<QLineEdit>(w, "DotValue");
                EXPECT_EQ(value->text(), leave ? "50" : "20"); // 5000 over 100, then over 250
                TestType(*TestFindChild<QLineEdit>(w, "DotCount"), leave ? "250" : "1000");
                if (leave) {
                    DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemDotCount);
                    EXPECT_EQ(value->text(), "20");
                }
                Press(w, "OK");
            });
        ThmGetProportional(layer, 0, false, p);
        EXPECT_EQ(p.low, kThmNoValue) << "the value per dot keeps following the maximum";
        EXPECT_EQ(p.sizeHigh, leave ? 250 : 1000);
        double perDot = 0;
        std::uint8_t computed = 0;
        ASSERT_EQ(ThmGetEntryValue(layer, 0, 0, perDot, computed), 0);
        EXPECT_DOUBLE_EQ(perDot, leave ? 20 : 5);
    }
    // A value per dot typed is the user's own, whatever the count.
    Drive(
        "Proportional", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            TestType(*TestFindChild<QLineEdit>(w, "DotValue"), "7");
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemDotValue);
            TestType(*TestFindChild<QLineEdit>(w, "DotCount"), "10");
            DlgSend(d, FrameworkEvent::FocusLost, thmdlg::kPropItemDotCount);
            EXPECT_EQ(TestFindChild<QLineEdit>(w, "DotValue")->text(), "7");
            Press(w, "OK");
        });
    ThmGetProportional(layer, 0, false, p);
    EXPECT_DOUBLE_EQ(p.low, 7);
}

TEST_F(ThemeDialogs, ProportionalLegendSpreadsSampleValuesOverItsRows)
{
    const LayerId layer = SmallLayer({0, 100, 50});
    OneTheme(layer, ThemeKind::PropSymbol, "V");
    PropLegendSettings s;
    ThmGetPropLegend(layer, 0, s);
    s.entryCount = 5;
    ThmSetPropLegend(layer, 0, s);
    Drive(
        "PropLegend", [&] { ThmOpenLegendDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            EXPECT_EQ(HelpWindowTopic(DlgWindow(d)), "proportional-legend");
            for (int row = 0; row < 5; ++row)
                EXPECT_EQ(DlgGridCellText(d, 131, row, 0).value_or(""), std::to_string(25 * row));
            EXPECT_FALSE(DlgGridCellText(d, 131, 5, 0).has_value());
            TestTypeNumber(*TestFindChild<QSpinBox>(w, "Entries"), 1);
            EXPECT_EQ(DlgGridCellText(d, 131, 0, 0).value_or(""), "50");
            Press(w, "OK");
        });
    ThmGetPropLegend(layer, 0, s);
    EXPECT_EQ(s.entryCount, 1);
}

TEST_F(ThemeDialogs, ADotDensityLegendWithItsNegativeRowOpensWithTwoRowsAndItsOwnHelp)
{
    const LayerId layer = SmallLayer({-5, 10, 20});
    OneTheme(layer, ThemeKind::DotDensity, "V");
    PropLegendSettings s;
    ThmGetPropLegend(layer, 0, s);
    s.entryCount = 2;
    ThmSetPropLegend(layer, 0, s);
    Drive(
        "PropLegend", [&] { ThmOpenLegendDialog(layer, 0); },
        [&](QWidget& w, Dialog& d) {
            EXPECT_EQ(w.windowTitle().toStdString(), MsgText(kMsgDotLegendCaption));
            EXPECT_EQ(HelpWindowTopic(DlgWindow(d)), "dot-density-legend");
            EXPECT_TRUE(HelpHasTopic("dot-density-legend"));
            auto* twoRows = TestFindChild<QCheckBox>(w, "TwoRows");
            ASSERT_NE(twoRows, nullptr);
            EXPECT_TRUE(twoRows->isChecked());
            EXPECT_TRUE(DlgGridCellText(d, 131, 1, 1).has_value());
            EXPECT_FALSE(DlgGridCellText(d, 131, 2, 1).has_value());
            TestClick(*twoRows); // one row from the next apply on
            Press(w, "OK");
        });
    ThmGetPropLegend(layer, 0, s);
    EXPECT_EQ(s.entryCount, 1);
}

// F1 in a theme's settings dialog opens the topic of its theme's kind, and each kind has its own.
TEST_F(ThemeDialogs, EachThemeKindOpensItsOwnHelpTopic)
{
    const LayerId layer = Counties();
    struct KindHelp
    {
        ThemeKind kind;
        const char* dialog;
        const char* topic;
    };
    const KindHelp kinds[] = {{ThemeKind::RangedFill, "Ranges", "ranged-fill-themes"},
                              {ThemeKind::RangedLine, "Ranges", "ranged-line-themes"},
                              {ThemeKind::RangedSymbol, "Ranges", "ranged-symbol-themes"},
                              {ThemeKind::PropFill, "Proportional", "proportional-fill-themes"},
                              {ThemeKind::PropLine, "Proportional", "proportional-line-themes"},
                              {ThemeKind::PropSymbol, "Proportional", "proportional-symbol-themes"},
                              {ThemeKind::DotDensity, "Proportional", "dot-density-themes"}};
    for (const KindHelp& k : kinds) {
        OneTheme(layer, k.kind, "UNEMP");
        std::string shown;
        Drive(
            k.dialog, [&] { ThmOpenSettingsDialog(layer, 0); },
            [&](QWidget& w, Dialog&) {
                TestKey(w, Qt::Key_F1);
                shown = HelpShownTopic();
                HelpClose();
                Press(w, "Cancel");
            });
        EXPECT_EQ(shown, k.topic) << static_cast<int>(k.kind);
        EXPECT_TRUE(HelpHasTopic(k.topic)) << k.topic;
    }
}

// The label of the others and no-data rows spans the number, Min and Max columns of the range
// table above it exactly, at whatever width the font gives them: the narrow number column is as
// wide as asked, not widened to the header's own minimum.
TEST_F(ThemeDialogs, TheOthersAndNoDataLabelsLineUpWithTheMaxColumn)
{
    const LayerId layer = ShadedCounties();
    Drive(
        "Ranges", [&] { ThmOpenSettingsDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            auto* frame = TestFindChild<QWidget>(w, "RangeTable");
            auto* special = TestFindChild<QWidget>(w, "SpecialRows");
            ASSERT_TRUE(frame != nullptr && special != nullptr);
            auto* table = frame->findChild<QTableView*>();
            auto* rows = special->findChild<QTableView*>();
            ASSERT_TRUE(table != nullptr && rows != nullptr);
            const int spanned =
                table->columnWidth(0) + table->columnWidth(kMinColumn) + table->columnWidth(kMaxColumn);
            EXPECT_EQ(rows->columnWidth(0), spanned);
            EXPECT_EQ(table->mapTo(&w, QPoint(0, 0)).x(), rows->mapTo(&w, QPoint(0, 0)).x());
            Press(w, "Cancel");
        });
}

// The others and no-data fields show the wording the legend draws for an empty text, and that
// wording, left as it is, stays unstored; a text typed over it is the row's text.
TEST_F(ThemeDialogs, OthersAndNoDataFieldsShowTheRowsWording)
{
    const LayerId layer = ShadedCounties();
    ASSERT_TRUE(Body(layer).othersText.empty());
    ASSERT_TRUE(Body(layer).noDataText.empty());
    Drive(
        "RangedLegend", [&] { ThmOpenLegendDialog(layer, 0); },
        [&](QWidget& w, Dialog&) {
            auto* others = TestFindChild<QLineEdit>(w, "OthersText");
            auto* noData = TestFindChild<QLineEdit>(w, "NoDataText");
            ASSERT_NE(others, nullptr);
            ASSERT_NE(noData, nullptr);
            EXPECT_EQ(others->text().toStdString(), MsgText(kMsgThemeOthersRow));
            EXPECT_EQ(noData->text().toStdString(), MsgText(kMsgThemeNoDataRow));
            TestType(*others, "Elsewhere");
            Press(w, "OK");
        });
    EXPECT_EQ(Body(layer).othersText, "Elsewhere");
    EXPECT_TRUE(Body(layer).noDataText.empty());
}

TEST_F(ThemeDialogs, ALegendWithoutAFrameLeavesEveryPageElementAlone)
{
    const LayerId layer = ShadedCounties();
    ASSERT_EQ(ThmGetLegendFrame(layer, 0), kLegendFrameNone);
    // Both values that mean no frame: -1, and the 0 of a theme whose legend never had one.
    for (const std::int16_t none : {std::int16_t{-1}, std::int16_t{0}}) {
        ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[0].legendFrame = none;
        PageElementAt(0).present = 1; // which a slot 0 taken for a frame would switch off
        const std::vector<PageElement> before(PageElements().begin(), PageElements().end());
        Drive(
            "RangedLegend", [&] { ThmOpenLegendDialog(layer, 0); },
            [&](QWidget& w, Dialog&) {
                EXPECT_FALSE(TestFindChild<QWidget>(w, "FrameSample")->isVisible()) << none;
                EXPECT_FALSE(TestFindChild<QWidget>(w, "Present")->isEnabled()) << none;
                Press(w, "OK");
            });
        EXPECT_EQ(std::vector<PageElement>(PageElements().begin(), PageElements().end()), before) << none;
    }
}

TEST_F(ThemeDialogs, TheFrameStyleDialogGivesAFullFillAndOutline)
{
    GraphicAttr style;
    style.fill = {kColourWhite, kColourWhite, 1, 40};
    Drive(
        "FrameStyle", [&] { EXPECT_TRUE(PageFrameStyleDialog(style)); },
        [&](QWidget& w, Dialog&) { Press(w, "OK"); });
    EXPECT_EQ(style.drawFlags & (kDrawFill | kDrawOutline), kDrawFill | kDrawOutline);
    EXPECT_EQ(style.fill.density, kDensityFull);
    GraphicAttr kept = style;
    Drive(
        "FrameStyle", [&] { EXPECT_FALSE(PageFrameStyleDialog(kept)); },
        [&](QWidget& w, Dialog&) {
            TestFindChild<QAbstractButton>(w, "Shadow")->click();
            Press(w, "Cancel");
        });
    EXPECT_EQ(kept, style);
}

} // namespace
} // namespace themetest
