// A thematic map made from the dialogs alone on the running program: the counties opened with
// their table, the Layers dialog's themes page setting a ranged fill of UNEMP, the Ranges dialog
// making five equal-count ranges with a colour ramp, and the theme's legend. What is checked is
// the page as drawn: the legend's swatches in the range colours, and counties in their colours.
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/fileslot.h" // before Qt, whose keywords it uses as names
#include "db/walk.h"
#include "display/image.h"
#include "display/ranges.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "display/thmstats.h"
#include "drawing/store.h"
#include "geometry/coordsys.h"
#include "graf/pagevars.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "platform/colour.h"
#include "qel/error.h"
#include "setup/chgproj.h"
#include "setup/layersdlg.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "sys/events.h"
#include "testsupport/boxes.h"
#include "testsupport/pixels.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "thematic.h"
#include "tools/completions.h"
#include "tools/state.h"
#include "tools/toolbar.h"
#include "windows/fileopen.h"
#include "workspace/modified.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <messages/setup.h>
#include <messages/themes.h>
#include <set>

namespace {

constexpr int kRanges = 5;
constexpr int kSamplesPerRange = 4;

} // namespace

TEST_F(ThematicMap, FiveEqualCountRangesMadeInTheDialogsShadeTheCountiesAndFillTheLegend)
{
    OpenSample("us_counties");
    MapDatabase& db = *AppDatabase();
    const LayerId counties = LyrFileLayer(db, DbNextFileByMask(db, FileHandle{-1}, kMaskGeoFiles).value);
    ASSERT_TRUE(counties.Valid());
    WksClearModified();

    // The Layers dialog: the themes page of the counties, a ranged fill of UNEMP, its settings
    // (five equal-count ranges, a ramp between the first colour and the last) and its legend.
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            Click(layers, "PageThemes");
            auto* field = TestFindTextField(layers, "ThemeField1");
            ASSERT_NE(field, nullptr);
            // The field offers the layer's fields, sorted, as well as any typed expression.
            auto* fields = TestFindChild<QComboBox>(layers, "ThemeField1");
            ASSERT_NE(fields, nullptr);
            QStringList offered;
            for (int row = 0; row < fields->count(); ++row)
                offered << fields->itemText(row);
            // The table's columns, then the geographic file's own, whose names begin with "_".
            ASSERT_GT(offered.size(), 4);
            EXPECT_EQ(offered.mid(0, 4), (QStringList{"FIPS", "NAME", "STATE", "UNEMP"}));
            for (const QString& name : offered.mid(4))
                EXPECT_TRUE(name.startsWith('_')) << name.toStdString();
            EXPECT_TRUE(offered.contains("_AREA"));
            TestType(*field, "UNEMP");
            auto* kind = TestFindChild<QComboBox>(layers, "ThemeKind1");
            ASSERT_NE(kind, nullptr);
            TestChoose(*kind, 0); // the first kind a region layer offers: ranged fill
            auto* on = TestFindChild<QAbstractButton>(layers, "Theme1On");
            ASSERT_NE(on, nullptr);
            if (!on->isChecked())
                TestClick(*on);
            Drive(
                "Ranges", [&] { Click(layers, "Theme1Settings"); },
                [&](QWidget& ranges) {
                    TestChoose(*TestFindChild<QComboBox>(ranges, "Method"), kMethodEqualCounts);
                    TestTypeNumber(*TestFindChild<QSpinBox>(ranges, "Count"), kRanges);
                    Click(ranges, "Recompute");
                    Click(ranges, "ColourRamp");
                    Click(ranges, "OK");
                });
            Drive(
                "RangedLegend", [&] { Click(layers, "Theme1Legend"); },
                [&](QWidget& legend) { Click(legend, "OK"); });
            Click(layers, "Close");
        });
    Settle();
    EXPECT_FALSE(WksIsUnmodified());

    ThemeHeader header;
    ASSERT_EQ(ThmGetHeader(counties, header), 0);
    EXPECT_EQ(header.field[0], "UNEMP");
    EXPECT_EQ(header.kind[0], ThemeKind::RangedFill);
    RangeSettings settings;
    ThmGetRangeSettings(counties, 0, false, settings);
    ASSERT_EQ(settings.count, kRanges);
    EXPECT_EQ(settings.method, kMethodEqualCounts);
    std::vector<RangeRecord> ranges(kRanges);
    for (int i = 0; i < kRanges; ++i)
        ThmGetRange(counties, 0, i, ranges[static_cast<std::size_t>(i)]);
    // Equal counts: the ranges follow one another upward.
    for (int i = 1; i < kRanges; ++i)
        EXPECT_GE(ranges[static_cast<std::size_t>(i)].minimum,
                  ranges[static_cast<std::size_t>(i - 1)].maximum)
            << "range " << i;
    const int frame = ThmGetLegendFrame(counties, 0);
    ASSERT_GE(frame, 7);

    WindowUpdateNow(page_);
    Settle();
    const QImage screen = TestGrab(*TestWindowWidget(page_));
    ASSERT_FALSE(screen.isNull());

    // The legend: a swatch a range, top to bottom, each in its range's colour, all different.
    const std::vector<QColor> swatches =
        TestFindSwatches(screen, ElementPixels(PageElementId{static_cast<std::uint8_t>(frame)}));
    ASSERT_GE(swatches.size(), static_cast<std::size_t>(kRanges));
    std::set<QRgb> colours;
    for (int i = 0; i < kRanges; ++i) {
        EXPECT_TRUE(TestNear(swatches[static_cast<std::size_t>(i)],
                             TestQColor(ranges[static_cast<std::size_t>(i)].style.fill.foreground), 2))
            << "row " << i;
        colours.insert(swatches[static_cast<std::size_t>(i)].rgb());
    }
    EXPECT_EQ(colours.size(), static_cast<std::size_t>(kRanges));

    // Counties of every range, at their label points and away from outlines, in its colour.
    const FieldId rate = DbFindField(db, counties, "UNEMP");
    const FieldId label = DbFindField(db, counties, "_LABELPOS");
    ASSERT_TRUE(rate.Valid() && label.Valid());
    std::vector<int> sampled(kRanges, 0);
    RecordIterator it;
    const LayerId layers[] = {counties};
    for (FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
         h = DbNextRecord(db, it)) {
        std::array<std::uint8_t, 16> bytes{};
        if (DbGetValue(db, h, rate, bytes, static_cast<std::int32_t>(ValueType::Double)) != 0)
            continue;
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        int range = -1;
        for (int i = 0; i < kRanges && range < 0; ++i)
            if (ranges[static_cast<std::size_t>(i)].minimum <= value &&
                value <= ranges[static_cast<std::size_t>(i)].maximum)
                range = i;
        if (range < 0 || sampled[static_cast<std::size_t>(range)] >= kSamplesPerRange)
            continue;
        ASSERT_EQ(DbGetValue(db, h, label, bytes, 0), 0);
        MapPoint at;
        std::memcpy(&at.x, bytes.data(), sizeof at.x);
        std::memcpy(&at.y, bytes.data() + sizeof at.x, sizeof at.y);
        const QPoint p = PixelOf(at);
        bool interior =
            screen.rect().contains(p.x() - 2, p.y() - 2) && screen.rect().contains(p.x() + 2, p.y() + 2);
        for (int dy = -2; dy <= 2 && interior; ++dy)
            for (int dx = -2; dx <= 2 && interior; ++dx)
                interior = screen.pixelColor(p.x() + dx, p.y() + dy) == screen.pixelColor(p);
        if (!interior)
            continue;
        ++sampled[static_cast<std::size_t>(range)];
        EXPECT_EQ(screen.pixelColor(p), swatches[static_cast<std::size_t>(range)])
            << "rate " << value << " at " << p.x() << "," << p.y();
    }
    for (int i = 0; i < kRanges; ++i)
        EXPECT_EQ(sampled[static_cast<std::size_t>(i)], kSamplesPerRange) << "range " << i;

    // A page text names the first geographic file and, through the first legend frame, the theme's
    // field; the second frame shows no theme.
    EXPECT_EQ(PvExpandString("@fg: @v1 (@v2)"), "US_COUNTIES: Unemp ()");
}

TEST_F(ThematicMap, ACharacterFieldTurnsAProportionalKindIntoRangedFillAndOffersOnlyRangedKinds)
{
    const LayerId counties = OpenSample("us_counties");
    // The kinds a region layer offers for a numeric field, in their order.
    constexpr int kRegionKindDotDensity = 4;
    ThemeHeader header;
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            Click(layers, "PageThemes");
            auto* field = TestFindTextField(layers, "ThemeField1");
            auto* kind = TestFindChild<QComboBox>(layers, "ThemeKind1");
            ASSERT_TRUE(field != nullptr && kind != nullptr);
            TestType(*field, "UNEMP");
            Click(layers, "Apply");
            ASSERT_EQ(kind->count(), 5);
            TestChoose(*kind, kRegionKindDotDensity);
            if (auto* on = TestFindChild<QAbstractButton>(layers, "Theme1On"); !on->isChecked())
                TestClick(*on);
            Click(layers, "Apply");
            ASSERT_EQ(ThmGetHeader(counties, header), 0);
            ASSERT_EQ(header.kind[0], ThemeKind::DotDensity);

            TestType(*field, "STATE");
            Click(layers, "Apply");
            ASSERT_EQ(kind->count(), 2);
            EXPECT_EQ(kind->itemText(0), QStringLiteral("Ranged Fill"));
            EXPECT_EQ(kind->itemText(1), QStringLiteral("Ranged Symbol"));
            EXPECT_EQ(kind->currentIndex(), 0);
            Click(layers, "Close");
        });
    ASSERT_EQ(ThmGetHeader(counties, header), 0);
    EXPECT_EQ(header.field[0], "STATE");
    EXPECT_EQ(header.kind[0], ThemeKind::RangedFill);
    EXPECT_EQ(header.valueType[0], ExprType::Character);
}

TEST_F(ThematicMap, AnAnalysisThatChangedALayersValuesHasTheMapDrawnAgain)
{
    OpenSample("us_counties");
    MapDatabase& db = *AppDatabase();
    const LayerId counties = LyrFileLayer(db, DbNextFileByMask(db, FileHandle{-1}, kMaskGeoFiles).value);
    ASSERT_TRUE(counties.Valid());
    WindowUpdateNow(page_);
    Settle();
    ASSERT_EQ(MapImageValid(), 1);
    const auto pending = [] { return MapPendingArea().xmin <= MapPendingArea().xmax; };
    ASSERT_FALSE(pending());

    // What an aggregation and a calculated column post when they have written the layer.
    for (const AppEvent event : {AppEvent::LayerAggregated, AppEvent::ColumnCalculated}) {
        EvtPost({}, event, counties.value, 0);
        EventDeliverQueued(); // the event, not yet the paint it asks for
        EXPECT_TRUE(pending()) << static_cast<int>(event);
        WindowUpdateNow(page_);
        Settle();
        EXPECT_FALSE(pending()) << static_cast<int>(event);
    }
}

TEST_F(ThematicMap, AnEditedValueOfAThemedLayerHasTheMapDrawnAgain)
{
    const LayerId counties = OpenSample("us_counties");
    MapDatabase& db = *AppDatabase();
    const FeatureHandle county = LyrPackHandle(db, counties, RecordNumber{7});
    ASSERT_TRUE(county.Valid());
    const auto pending = [] { return MapPendingArea().xmin <= MapPendingArea().xmax; };
    const auto drawn = [&] {
        WindowUpdateNow(page_);
        Settle();
        ASSERT_EQ(MapImageValid(), 1);
        ASSERT_FALSE(pending());
    };
    // What a cell written in a table or info window posts.
    const auto edited = [&] {
        EvtPost({}, AppEvent::RecordEdited, county.value, 0);
        EventDeliverQueued();
    };

    // Without a theme or labels, a value written changes nothing that the map shows.
    drawn();
    edited();
    EXPECT_FALSE(pending());

    ThemeHeader header;
    ASSERT_EQ(ThmGetHeader(counties, header), 0);
    header.themesInUse = 1;
    header.field[0] = "UNEMP";
    header.kind[0] = ThemeKind::RangedFill;
    ASSERT_EQ(ThmSetHeader(counties, header), 0);
    ASSERT_EQ(ThmComputeRanges(counties, 0), 0);
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    drawn();
    edited();
    EXPECT_TRUE(pending()) << "the county's colour follows its value";
    drawn();

    // A hidden layer shows nothing of it.
    LyrSetState(db, counties, LayerState::kVisible, 0, 1);
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    drawn();
    edited();
    EXPECT_FALSE(pending());
}

TEST_F(ThematicMap, TheLabelsPageOfALayerWithoutLabelsChangesNothingUntilTheUserLabelsIt)
{
    const LayerId counties = OpenSample("us_counties");
    MapDatabase& db = *AppDatabase();
    LabelSettings labels;
    ASSERT_EQ(LyrGetLabelAttr(db, counties, LabelMask::kAll, labels), 0);
    ASSERT_EQ(labels.attr.text.size, 0) << "the sample's counties have no label style";
    WksClearModified();

    // The Labels page is shown and left for another page, then the dialog is closed.
    const auto onLabelsPage = [&](const std::function<void(QWidget&)>& step) {
        Drive(
            "Layers", [] { ThmShowLayersDialog(); },
            [&](QWidget& layers) {
                ChooseLayer(layers, counties);
                Click(layers, "PageLabels");
                step(layers);
                Click(layers, "PageDisplay");
                Click(layers, "Close");
            });
    };
    // The default style it offers is no change of the layer or the project.
    onLabelsPage([](QWidget&) {});
    EXPECT_TRUE(WksIsUnmodified());
    ASSERT_EQ(LyrGetLabelAttr(db, counties, LabelMask::kAll, labels), 0);
    EXPECT_EQ(labels.attr.text.size, 0);

    // A label expression typed there is stored with the style offered, so that the labels show.
    onLabelsPage([](QWidget& layers) { TestType(*TestFindTextField(layers, "LabelExpr1"), "NAME"); });
    EXPECT_FALSE(WksIsUnmodified());
    ASSERT_EQ(LyrGetLabelAttr(db, counties, LabelMask::kAll, labels), 0);
    EXPECT_EQ(labels.expression1, "NAME");
    EXPECT_NE(labels.attr.text.size, 0);
}

TEST_F(ThematicMap, APlainTablesRowShowsItsStatesDimmedAndAMapLayersRowLetsThemBeTicked)
{
    const LayerId states = OpenSample("us_states");
    const std::filesystem::path table = std::filesystem::path(home_.File("maps")) / "places.dbf";
    std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_cities.dbf", table);
    FdlgOpenRequest request;
    request.path = table.string();
    TestWhenShown asked(QStringLiteral("OpenTable"), [](QWidget& w) {
        TestChoose(*TestFindChild<QComboBox>(w, "Role"), 0); // a plain table
        Click(w, "OK");
    });
    ASSERT_TRUE(FdlgOpenByKind(request));
    ASSERT_TRUE(asked.Fired());
    const LayerId plain = LyrFileLayer(*AppDatabase(), request.file.value);
    ASSERT_EQ(LyrGetType(*AppDatabase(), plain), static_cast<int>(LayerType::Notype));
    Settle();
    std::map<std::int32_t, std::vector<Qt::ItemFlags>> flags; // by layer id
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            QAbstractItemView* grid = GridIn(layers, "LayerTable");
            ASSERT_NE(grid, nullptr);
            for (const LayerId layer : {states, plain}) {
                const std::string name =
                    LyrGetNameText(*AppDatabase(), layer, kNameFull, kNameWithFile).value_or(std::string());
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    if (grid->model()->index(r, kNameColumn).data().toString().toStdString() == name)
                        for (const int column : {kVisibleColumn, kLabelsColumn, kThemesColumn})
                            flags[layer.value].push_back(grid->model()->index(r, column).flags());
            }
            Click(layers, "Close");
        });
    ASSERT_EQ(flags[states.value].size(), 3U);
    ASSERT_EQ(flags[plain.value].size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(flags[states.value][i] & Qt::ItemIsUserCheckable) << i;
        EXPECT_FALSE(flags[plain.value][i] & (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled)) << i;
    }
}

namespace {

/// Calls back on each show of the widgets it filters.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

} // namespace

// The pages share one place: switching between them moves neither the dialog's edges nor its
// buttons. A switch showed the new page before it hid the old one, and with two pages shown at
// once the dialog grew and never shrank back (a dialog in a scroll area, as on a small screen,
// does not grow: so the pages shown at each show are counted too).
TEST_F(ThematicMap, TheLayersDialogKeepsItsSizeAsItsPagesChange)
{
    OpenSample("us_counties");
    Settle();
    static constexpr std::array kPanels{"LabelsPanel", "ThemesPanel", "LayerPanel", "StylePanel",
                                        "DisplayPanel"};
    std::vector<QSize> sizes;
    std::vector<QPoint> closeAt;
    int mostShown = 0;
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            std::vector<QWidget*> panels;
            for (const char* name : kPanels)
                panels.push_back(TestFindChild<QWidget>(layers, name));
            ShowWatch watch([&] {
                const auto shown =
                    std::count_if(panels.begin(), panels.end(), [](QWidget* p) { return p->isVisible(); });
                mostShown = std::max(mostShown, static_cast<int>(shown));
            });
            for (QWidget* panel : panels)
                panel->installEventFilter(&watch);
            for (const char* page :
                 {"PageThemes", "PageLabels", "PageStyle", "PageLayer", "PageDisplay", "PageThemes"}) {
                Click(layers, page);
                QApplication::processEvents();
                sizes.push_back(layers.size());
                closeAt.push_back(TestFindChild<QPushButton>(layers, "Close")->pos());
            }
            Click(layers, "Close");
        });
    EXPECT_EQ(mostShown, 1);
    ASSERT_EQ(sizes.size(), 6U);
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i], sizes[0]) << i;
        EXPECT_EQ(closeAt[i], closeAt[0]) << i;
    }
}

TEST_F(ThematicMap, AnInvalidThemeExpressionTypedInTheLayersDialogGivesItsMessageAndNoDialog)
{
    const LayerId counties = OpenSample("us_counties");
    TestBoxCatcher boxes;
    TestWhenShown ranges(QStringLiteral("Ranges"), [](QWidget& w) { Click(w, "Cancel"); });
    TestWhenShown legend(QStringLiteral("RangedLegend"), [](QWidget& w) { Click(w, "Cancel"); });
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            ChooseLayer(layers, counties);
            Click(layers, "PageThemes");
            TestType(*TestFindTextField(layers, "ThemeField1"), "NOSUCHFIELD + 1");
            TestChoose(*TestFindChild<QComboBox>(layers, "ThemeKind1"), 0); // ranged fill
            Click(layers, "Theme1Settings");
            Click(layers, "Theme1Legend");
            Click(layers, "Close");
        });
    EXPECT_FALSE(ranges.Fired());
    EXPECT_FALSE(legend.Fired());
    ASSERT_EQ(boxes.boxes.size(), 2U);
    for (const std::string& said : boxes.boxes)
        EXPECT_NE(said.find(MsgText(kMsgThemeFieldInvalid)), std::string::npos) << said;
}

TEST_F(ThematicMap, ACancelDuringTheFirstFileOfAProjectionChangeLeavesTheMapItsDrawingAndTheFilesAsTheyWere)
{
    OpenSample("us_states");
    OpenSample("us_counties");
    // A circle in the map drawing, which the change converts before the first file.
    TbarItemClicked(kTbarMapDrawingItem, false);
    ToolState circle = ToolCurrentState();
    circle.drawTarget = DrawTarget::Map;
    circle.element = kElemMap;
    const MapRect world = SGrafGetWorldWindow(kElemMap);
    circle.anchorPoint = {world.xmin / 2 + world.xmax / 2, world.ymin / 2 + world.ymax / 2};
    circle.radius = 200.0;
    ASSERT_EQ(ToolFinishCircle(EventRecord{}, circle), 1);
    for (const DobjId object : DobjChildren(kDobjMapRoot))
        DobjSetSelected(object, DobjMode::Clear); // the picture without handles
    const auto drawing = [] {
        std::vector<MapPoint> points;
        for (const DobjId object : DobjChildren(kDobjMapRoot))
            for (const MapPoint& p : DobjGetPoints(object).points)
                points.push_back(p);
        return points;
    };
    const std::vector<MapPoint> drawn = drawing();
    ASSERT_FALSE(drawn.empty());
    const std::string system = MapProjection().def.name;
    const QImage before = Picture();

    Drive(
        "ChangeProjection", [] { ThmRunChangeProjection(); },
        [](QWidget& dialog) {
            auto* systems = TestFindChild<QListWidget>(dialog, QStringLiteral("Systems"));
            ASSERT_NE(systems, nullptr);
            const int row = TestFindRow(*systems, QStringLiteral("USALBERS"));
            ASSERT_GT(row, 0);
            ASSERT_TRUE(TestClickCell(*systems, row));
            // The first file's progress is cancelled as soon as it shows.
            TestWhenShown progress(QStringLiteral("Progress"), [](QWidget& w) { Click(w, "Cancel"); });
            Click(dialog, "OK");
            EXPECT_TRUE(progress.Fired());
        });
    EXPECT_EQ(MapProjection().def.name, system);
    EXPECT_EQ(drawing(), drawn);
    const QImage after = Picture();
    EXPECT_EQ(Compare(before, after).pixels, 0) << Compare(before, after);
}

TEST_F(ThematicMap, EverySystemOfTheListCanBeChosenAndItsFirstRowKeepsTheMapsOwn)
{
    OpenSample("us_states");
    const auto choose = [this](const char* name) {
        Drive(
            "ChangeProjection", [] { ThmRunChangeProjection(); },
            [name](QWidget& dialog) {
                auto* systems = TestFindChild<QListWidget>(dialog, QStringLiteral("Systems"));
                ASSERT_NE(systems, nullptr);
                const int row = name != nullptr ? TestFindRow(*systems, QString::fromLatin1(name)) : 0;
                ASSERT_GE(row, 0) << name;
                ASSERT_TRUE(TestClickCell(*systems, row));
                Click(dialog, "OK");
            });
    };
    choose("USALBERS");
    ASSERT_EQ(MapProjection().def.name, "USALBERS");
    // LL sorts among the map's own systems, next to the first row.
    choose("LL");
    EXPECT_EQ(MapProjection().def.name, "LL");
    choose("USALBERS");
    choose(nullptr);
    EXPECT_EQ(MapProjection().def.name, "USALBERS");
}

TEST_F(ThematicMap, TheLayerPageUnlinksATableShowsNoTableAndLinksItAgain)
{
    const LayerId counties = OpenSample("us_counties");
    MapDatabase& db = *AppDatabase();
    const LayerId table = LyrGetLinked(db, counties);
    ASSERT_TRUE(table.Valid()) << "the sample's table opens linked to its map";
    const QString none = QString::fromStdString(MsgText(kMsgNoLink));
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            ChooseLayer(layers, counties);
            Click(layers, "PageLayer");
            auto* link = TestFindChild<QComboBox>(layers, "LinkedLayer");
            ASSERT_NE(link, nullptr);
            ASSERT_GE(link->currentIndex(), 0);
            EXPECT_NE(link->currentText(), none);

            // The last row takes the link away; the page shows it as the layer now stands.
            TestChoose(*link, link->findText(none));
            EXPECT_FALSE(LyrGetLinked(db, counties).Valid());
            ASSERT_EQ(link->currentText(), none);

            // The table is offered again, and choosing it links it.
            const int again = link->findData(QVariant::fromValue(static_cast<std::uint32_t>(table.value)));
            ASSERT_GE(again, 0);
            TestChoose(*link, again);
            EXPECT_EQ(LyrGetLinked(db, counties), table);
            EXPECT_NE(link->currentText(), none);
            Click(layers, "Close");
        });
}
