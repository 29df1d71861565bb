// A whole thematic map made from the dialogs alone on the running program, then saved and opened
// again: the counties shaded by UNEMP in five equal-count ranges with a colour ramp, one bound
// and one legend description typed in, the cities sized by POP, the states labelled, a title and
// a scale bar, and the map in an Albers projection. The page drawn after the reopening must be
// the page drawn before the save, pixel for pixel.
#include "display/elements.h"
#include "display/page.h"
#include "display/ranges.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "display/thmtext.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "project/project.h"
#include "setup/chgproj.h"
#include "setup/framesdlg.h"
#include "setup/layersdlg.h"
#include "thematic.h"
#include "workspace/modified.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

namespace {

constexpr int kRanges = 5;
/// The first range's upper bound as the user types it.
constexpr double kTypedBound = 5.5;
/// The Ranges dialog's table: the Max column of the methods that show bounds.
constexpr int kMaxColumn = 2;
/// The ranged legend's grid: the column of the user's own descriptions.
constexpr int kCustomColumn = 1;
/// The kinds a point layer offers, in their order: Ranged Symbol, Proportional Symbol.
constexpr int kPointKindProportional = 1;

class Walkthrough : public ThematicMap
{
protected:
    /// Shades the counties by UNEMP: five equal-count ranges with a ramp, then the first bound
    /// typed into the range table (the method becomes "as given"), and a description of the first
    /// range in the legend.
    void ShadeCounties(QWidget& layers)
    {
        Click(layers, "PageThemes");
        TestType(*TestFindChild<QLineEdit>(layers, "ThemeField1"), "UNEMP");
        TestChoose(*TestFindChild<QComboBox>(layers, "ThemeKind1"), 0); // ranged fill
        if (auto* on = TestFindChild<QAbstractButton>(layers, "Theme1On"); !on->isChecked())
            TestClick(*on);
        Drive(
            "Ranges", [&] { Click(layers, "Theme1Settings"); },
            [&](QWidget& ranges) {
                TestChoose(*TestFindChild<QComboBox>(ranges, "Method"), kMethodEqualCounts);
                TestTypeNumber(*TestFindChild<QSpinBox>(ranges, "Count"), kRanges);
                Click(ranges, "Recompute");
                Click(ranges, "ColourRamp");
                TestChoose(*TestFindChild<QComboBox>(ranges, "Method"), kMethodAsGiven);
                QAbstractItemView* table = GridIn(ranges, "RangeTable");
                ASSERT_NE(table, nullptr);
                EXPECT_TRUE(TestEditCell(*table, 0, kMaxColumn, QString::number(kTypedBound)));
                Click(ranges, "OK");
            });
        Drive(
            "RangedLegend", [&] { Click(layers, "Theme1Legend"); },
            [&](QWidget& legend) {
                QAbstractItemView* rows = GridIn(legend, "Rows");
                ASSERT_NE(rows, nullptr);
                EXPECT_TRUE(TestEditCell(*rows, 0, kCustomColumn, "Lowest rates"));
                Click(legend, "OK");
            });
    }

    /// Sizes the cities by POP.
    void SizeCities(QWidget& layers)
    {
        Click(layers, "PageThemes");
        TestType(*TestFindChild<QLineEdit>(layers, "ThemeField1"), "POP");
        TestChoose(*TestFindChild<QComboBox>(layers, "ThemeKind1"), kPointKindProportional);
        if (auto* on = TestFindChild<QAbstractButton>(layers, "Theme1On"); !on->isChecked())
            TestClick(*on);
        Drive(
            "Proportional", [&] { Click(layers, "Theme1Settings"); },
            [&](QWidget& proportional) {
                TestType(*TestFindChild<QLineEdit>(proportional, "SizeHigh"), "600");
                Click(proportional, "OK");
            });
    }

    /// Labels the states with their names.
    static void LabelStates(QWidget& layers)
    {
        Click(layers, "PageLabels");
        TestType(*TestFindChild<QLineEdit>(layers, "LabelExpr1"), "NAME");
        Click(layers, "Apply");
        Click(layers, "PageDisplay");
        if (auto* on = TestFindChild<QAbstractButton>(layers, "LabelsOn"); !on->isChecked())
            TestClick(*on);
        Click(layers, "Apply");
    }

    /// Shows the scale bar and gives the page a title, through the Frames dialog.
    static void TitleAndScaleBar()
    {
        Drive(
            "Frames", [] { ThmRunFrames(); },
            [](QWidget& frames) {
                if (auto* shown = TestFindChild<QAbstractButton>(frames, "Present8"); !shown->isChecked())
                    TestClick(*shown);
                Drive(
                    "ScaleBarBlock", [&] { Click(frames, "ScaleBar"); },
                    [](QWidget& bar) {
                        TestType(*TestFindChild<QLineEdit>(bar, "Segments"), "4");
                        Click(bar, "OK");
                    });
                Drive(
                    "TitleBlock", [&] { Click(frames, "Title"); },
                    [](QWidget& title) {
                        TestType(*TestFindChild<QLineEdit>(title, "Line1"), "Unemployment by county");
                        TestType(*TestFindChild<QLineEdit>(title, "Line2"), "with the larger cities");
                        Click(title, "OK");
                    });
                Click(frames, "Close");
            });
    }

    /// Puts the map into the system of that name through the projection dialog.
    static void Project(const char* system)
    {
        Drive(
            "ChangeProjection", [] { ThmRunChangeProjection(); },
            [system](QWidget& dialog) {
                auto* systems = TestFindChild<QListWidget>(dialog, "Systems");
                ASSERT_NE(systems, nullptr);
                const int row = TestFindRow(*systems, QString::fromLatin1(system));
                ASSERT_GT(row, 0) << system;
                ASSERT_TRUE(TestClickCell(*systems, row));
                Click(dialog, "OK");
            });
    }
};

} // namespace

TEST_F(Walkthrough, AThematicMapMadeInTheDialogsIsDrawnTheSameAfterASaveAndAReopen)
{
    const LayerId states = OpenSample("us_states");
    const LayerId counties = OpenSample("us_counties");
    const LayerId cities = OpenSample("us_cities");
    ASSERT_TRUE(states.Valid() && counties.Valid() && cities.Valid());
    WksClearModified();

    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            ChooseLayer(layers, counties);
            ShadeCounties(layers);
            ChooseLayer(layers, cities);
            SizeCities(layers);
            ChooseLayer(layers, states);
            LabelStates(layers);
            Click(layers, "Close");
        });
    TitleAndScaleBar();
    Project("USALBERS");
    Settle();
    EXPECT_FALSE(WksIsUnmodified());

    // What the dialogs stored: the themes, the typed bound and description, the labels, the title,
    // the scale bar and the system.
    MapDatabase& db = *AppDatabase();
    ThemeHeader header;
    ASSERT_EQ(ThmGetHeader(counties, header), 0);
    EXPECT_EQ(header.field[0], "UNEMP");
    EXPECT_EQ(header.kind[0], ThemeKind::RangedFill);
    RangeSettings settings;
    ThmGetRangeSettings(counties, 0, false, settings);
    EXPECT_EQ(settings.count, kRanges);
    EXPECT_EQ(settings.method, kMethodAsGiven);
    RangeRecord first;
    ThmGetRange(counties, 0, 0, first);
    EXPECT_DOUBLE_EQ(first.maximum, kTypedBound);
    std::string description;
    ThmGetRowText(counties, 0, 0, description);
    EXPECT_EQ(description, "Lowest rates");
    ASSERT_EQ(ThmGetHeader(cities, header), 0);
    EXPECT_EQ(header.field[0], "POP");
    EXPECT_EQ(header.kind[0], ThemeKind::PropSymbol);
    LabelSettings labels;
    ASSERT_EQ(LyrGetLabelAttr(db, states, LabelMask::kExpression1, labels), 0);
    EXPECT_EQ(labels.expression1, "NAME");
    EXPECT_NE(LyrGetState(db, states, LayerState::kLabelsOn) & LayerState::kLabelsOn, 0);
    EXPECT_EQ(PageTitle().lines[0].text, "Unemployment by county");
    EXPECT_NE(PageElementAt(kPageScaleBar).present, 0);
    EXPECT_EQ(MapProjection().def.name, "USALBERS");
    const int legendFrame = ThmGetLegendFrame(counties, 0);
    ASSERT_GE(legendFrame, 0);
    EXPECT_NE(PageElementAt(legendFrame).present, 0);

    const QImage made = Picture();

    std::string project = home_.File("maps") + "/unemployment map.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject());
    ASSERT_TRUE(WksNewCommand());
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    EXPECT_TRUE(WksIsUnmodified());
    Settle();
    EXPECT_EQ(MapProjection().def.name, "USALBERS");

    const QImage reopened = Picture();
    EXPECT_EQ(Compare(made, reopened).pixels, 0) << Compare(made, reopened);
}
