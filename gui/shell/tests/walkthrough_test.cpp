// A whole thematic map made from the dialogs alone on the running program, then saved and opened
// again: the counties shaded by UNEMP in five equal-count ranges with a colour ramp, one bound
// and one legend description typed in, the cities sized by POP, the states labelled, a title and
// a scale bar, and the map in an Albers projection. The page drawn after the reopening must be
// the page drawn before the save, pixel for pixel. Cancel in any of the dialogs leaves the page
// and the project as they were; a theme legend moved and resized with the mouse is drawn as a
// fresh redraw draws it.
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
#include "tools/framework.h"
#include "tools/pageelems.h"
#include "tools/toolbar.h"
#include "workspace/modified.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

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
        TestType(*TestFindTextField(layers, "ThemeField1"), "UNEMP");
        TestChoose(*TestFindChild<QComboBox>(layers, "ThemeKind1"), 0); // ranged fill
        if (auto* on = TestFindChild<QAbstractButton>(layers, "Theme1On"); !on->isChecked())
            TestClick(*on);
        Drive(
            "Ranges", [&] { Click(layers, "Theme1Settings"); },
            [&](QWidget& ranges) {
                TestChoose(*TestFindChild<QComboBox>(ranges, "Method"), kMethodEqualCounts);
                TypeDigits(*TestFindChild<QSpinBox>(ranges, "Count"), kRanges);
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
        TestType(*TestFindTextField(layers, "ThemeField1"), "POP");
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
        TestType(*TestFindTextField(layers, "LabelExpr1"), "NAME");
        Click(layers, "Apply");
        Click(layers, "PageDisplay");
        if (auto* on = TestFindChild<QAbstractButton>(layers, "LabelsOn"); !on->isChecked())
            TestClick(*on);
        Click(layers, "Apply");
    }

    /// The thematic map of the walk through, made in the dialogs: shaded counties, cities sized by
    /// population and labelled states in the Layers dialog, then a title and a scale bar.
    void MakeThematicMap(LayerId states, LayerId counties, LayerId cities)
    {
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
                        auto* segments = TestFindChild<QSpinBox>(bar, "Segments");
                        ASSERT_NE(segments, nullptr);
                        TestTypeNumber(*segments, 4);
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

    MakeThematicMap(states, counties, cities);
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

namespace {

/// Opens a dialog of the finished map, changes its controls, and presses Cancel.
struct CancelledDialog
{
    const char* window;
    std::function<void(Walkthrough&)> run;
};

/// Changes text fields and toggles check boxes of a dialog, as a user trying things does.
void Fiddle(QWidget& dialog, std::initializer_list<std::pair<const char*, const char*>> texts,
            std::initializer_list<const char*> checks = {})
{
    for (const auto& [name, text] : texts) {
        const QString n = QString::fromLatin1(name), t = QString::fromLatin1(text);
        if (auto* spin = TestFindChild<QSpinBox>(dialog, n)) {
            TestTypeNumber(*spin, t.toInt());
        } else if (auto* real = TestFindChild<QDoubleSpinBox>(dialog, n)) {
            TestTypeNumber(*real, t);
        } else {
            auto* edit = TestFindChild<QLineEdit>(dialog, n);
            ASSERT_NE(edit, nullptr) << name;
            TestType(*edit, t);
        }
    }
    for (const char* name : checks) {
        auto* box = TestFindChild<QAbstractButton>(dialog, QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        TestClick(*box);
    }
}

} // namespace

TEST_F(Walkthrough, CancelInTheThemeElementAndStyleDialogsLeavesThePictureAndTheProjectAsTheyWere)
{
    const LayerId states = OpenSample("us_states");
    const LayerId counties = OpenSample("us_counties");
    const LayerId cities = OpenSample("us_cities");
    MakeThematicMap(states, counties, cities);

    // Each opens its dialog the way a user does: the theme dialogs and the label style from the
    // Layers dialog, the element dialogs and their frame and text styles from the Frames dialog
    // or the legend that holds them.
    const auto inLayers = [](LayerId layer, std::function<void(QWidget&)> step) {
        return [layer, step](Walkthrough&) {
            Drive(
                "Layers", [] { ThmShowLayersDialog(); },
                [&](QWidget& layers) {
                    ChooseLayer(layers, layer);
                    step(layers);
                    Click(layers, "Close");
                });
        };
    };
    const auto inFrames = [](std::function<void(QWidget&)> step) {
        return [step](Walkthrough&) {
            Drive(
                "Frames", [] { ThmRunFrames(); },
                [&](QWidget& frames) {
                    step(frames);
                    Click(frames, "Close");
                });
        };
    };
    const CancelledDialog dialogs[] = {
        {"Ranges",
         inLayers(counties,
                  [](QWidget& layers) {
                      Click(layers, "PageThemes");
                      Drive(
                          "Ranges", [&] { Click(layers, "Theme1Settings"); },
                          [](QWidget& ranges) {
                              EXPECT_TRUE(TestEditCell(*GridIn(ranges, "RangeTable"), 0, kMaxColumn, "4"));
                              TestChoose(*TestFindChild<QComboBox>(ranges, "Method"), kMethodEqualRanges);
                              TypeDigits(*TestFindChild<QSpinBox>(ranges, "Count"), 3);
                              Click(ranges, "Recompute");
                              Click(ranges, "ColourRamp");
                              Click(ranges, "Cancel");
                          });
                  })},
        {"Proportional",
         inLayers(cities,
                  [](QWidget& layers) {
                      Click(layers, "PageThemes");
                      Drive(
                          "Proportional", [&] { Click(layers, "Theme1Settings"); },
                          [](QWidget& proportional) {
                              Fiddle(proportional, {{"High", "100000"}, {"SizeHigh", "2000"}}, {"ClampHigh"});
                              Click(proportional, "Cancel");
                          });
                  })},
        {"RangedLegend", inLayers(counties,
                                  [](QWidget& layers) {
                                      Click(layers, "PageThemes");
                                      Drive(
                                          "RangedLegend", [&] { Click(layers, "Theme1Legend"); },
                                          [](QWidget& legend) {
                                              Fiddle(legend, {{"Title", "Changed"}, {"Pattern", "%.0f"}},
                                                     {"Framed", "ShowOthers"});
                                              EXPECT_TRUE(TestEditCell(*GridIn(legend, "Rows"), 1,
                                                                       kCustomColumn, "Changed"));
                                              Click(legend, "Cancel");
                                          });
                                  })},
        {"MapLegendBlock",
         inLayers(counties,
                  [](QWidget& layers) {
                      Drive(
                          "MapLegendBlock", [&] { Click(layers, "Legend"); },
                          [](QWidget& legend) {
                              Fiddle(legend, {{"Title", "Changed"}, {"Columns", "3"}}, {"Present", "Framed"});
                              Click(legend, "Cancel");
                          });
                  })},
        {"TitleBlock", inFrames([](QWidget& frames) {
             Drive(
                 "TitleBlock", [&] { Click(frames, "Title"); },
                 [](QWidget& title) {
                     Fiddle(title, {{"Line1", "Changed"}, {"Line3", "Added"}}, {"Framed"});
                     Click(title, "Cancel");
                 });
         })},
        {"ScaleBarBlock", inFrames([](QWidget& frames) {
             Drive(
                 "ScaleBarBlock", [&] { Click(frames, "ScaleBar"); },
                 [](QWidget& bar) {
                     Fiddle(bar, {{"Caption", "miles"}, {"Segments", "2"}, {"LineWidth", "0.04"}},
                            {"Present"});
                     Click(bar, "Cancel");
                 });
         })},
        {"LabelStyle", inLayers(states,
                                [](QWidget& layers) {
                                    Click(layers, "PageLabels");
                                    Drive(
                                        "LabelStyle", [&] { ClickSample(layers, "LabelSample"); },
                                        [](QWidget& style) {
                                            Fiddle(style, {{"Size", "30"}}, {"Bold", "Box"});
                                            Click(style, "Cancel");
                                        });
                                })},
        {"FrameStyle", inFrames([](QWidget& frames) {
             Drive(
                 "TitleBlock", [&] { Click(frames, "Title"); },
                 [](QWidget& title) {
                     Drive(
                         "FrameStyle", [&] { Click(title, "Frame"); },
                         [](QWidget& style) {
                             Fiddle(style, {{"LineWidth", "50"}}, {"Rounded", "Shadow"});
                             Click(style, "Cancel");
                         });
                     Click(title, "Cancel");
                 });
         })},
        {"DescriptionStyle",
         inLayers(counties,
                  [](QWidget& layers) {
                      Click(layers, "PageThemes");
                      Drive(
                          "RangedLegend", [&] { Click(layers, "Theme1Legend"); },
                          [](QWidget& legend) {
                              Drive(
                                  "DescriptionStyle", [&] { ClickSample(legend, "RowSample"); },
                                  [](QWidget& style) {
                                      Fiddle(style, {{"Size", "24"}}, {"Italic", "Underline"});
                                      Click(style, "Cancel");
                                  });
                              Click(legend, "Cancel");
                          });
                  })},
    };

    const QImage before = Picture();
    for (const CancelledDialog& dialog : dialogs) {
        WksClearModified();
        dialog.run(*this);
        const QImage screen = Screen();
        EXPECT_EQ(Compare(before, screen).pixels, 0)
            << dialog.window << " on the screen: " << Compare(before, screen);
        const QImage after = Picture();
        EXPECT_EQ(Compare(before, after).pixels, 0)
            << dialog.window << " redrawn: " << Compare(before, after);
        EXPECT_TRUE(WksIsUnmodified()) << dialog.window;
    }
}

namespace {

/// A left-button drag on a widget through real mouse events, in a few steps.
void MouseDrag(QWidget& widget, QPoint from, QPoint to)
{
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(&widget, from + (to - from) * i / kSteps);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST_F(Walkthrough, ALegendMovedAndResizedWithTheMouseIsDrawnAsAFreshRedrawDrawsItAndIsSaved)
{
    const LayerId counties = OpenSample("us_counties");
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            ShadeCounties(layers);
            Click(layers, "Close");
        });
    const int index = ThmGetLegendFrame(counties, 0);
    ASSERT_GE(index, 0);
    const PageElementId legend = PageElementAt(index).elementId;
    QWidget& canvas = *TestWindowWidget(page_);
    Screen();
    // The pointer on the page drawing, by its button.
    TestClick(*TestWindowWidget(TbarItemWindow(kTbarPageDrawingItem)));
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Page);

    // A click selects the legend; a drag from its middle moves it left and down.
    const QRect start = ElementPixels(legend);
    const MapRect placed = SGrafGetViewport(legend);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, start.center());
    ASSERT_TRUE(PageIsElementSelected(index));
    MouseDrag(canvas, start.center(), start.center() + QPoint(-90, 40));
    const MapRect moved = SGrafGetViewport(legend);
    EXPECT_LT(moved.xmin, placed.xmin);
    EXPECT_LT(moved.ymin, placed.ymin);
    EXPECT_EQ(moved.xmax - moved.xmin, placed.xmax - placed.xmin);
    EXPECT_EQ(moved.ymax - moved.ymin, placed.ymax - placed.ymin);
    QImage screen = Screen();
    QImage fresh = Picture();
    EXPECT_EQ(Compare(screen, fresh).pixels, 0) << "after the move: " << Compare(screen, fresh);

    // The lower right handle drags that corner outward: the legend grows right and down.
    const QRect before = ElementPixels(legend);
    MouseDrag(canvas, before.bottomRight(), before.bottomRight() + QPoint(30, 50));
    const MapRect resized = SGrafGetViewport(legend);
    EXPECT_NEAR(resized.xmin, moved.xmin, 1);
    EXPECT_NEAR(resized.ymax, moved.ymax, 1);
    EXPECT_GT(resized.xmax, moved.xmax);
    EXPECT_LT(resized.ymin, moved.ymin);
    screen = Screen();
    fresh = Picture();
    EXPECT_EQ(Compare(screen, fresh).pixels, 0) << "after the resize: " << Compare(screen, fresh);
    // Any part of the page painted again alone draws what the whole redraw drew: the legend over
    // the map frame with the scale bar across it, and parts that lie wholly outside the frame.
    constexpr int kTileWidth = 97, kTileHeight = 83;
    const DeviceRect client = WindowClientRect(page_);
    for (int y = client.ymin; y < client.ymax; y += kTileHeight)
        for (int x = client.xmin; x < client.xmax; x += kTileWidth) {
            WindowInvalidate(page_, DeviceRect{x, y, x + kTileWidth, y + kTileHeight});
            const PictureDifference tile = Compare(Screen(), fresh);
            EXPECT_EQ(tile.pixels, 0) << "the part at " << x << "," << y << ": " << tile;
        }
    EXPECT_FALSE(WksIsUnmodified());

    // The project keeps the new frame.
    std::string project = home_.File("maps") + "/moved legend.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject());
    ASSERT_TRUE(WksNewCommand());
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    EXPECT_EQ(SGrafGetViewport(PageElementAt(index).elementId), resized);
}
