// The drawing style and scale-bar dialogs on the running program: what a user chooses by a
// style's picture and name, or types in a unit of the preferences, is stored as the number the
// records, files and scripts have always held.
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "drawing/store.h"
#include "drawing/styledlg.h"
#include "platform/dlgschema.h"
#include "setup/elementdlgs.h"
#include "setup/layersdlg.h"
#include "sys/stylelib.h"
#include "sys/units.h"
#include "themes/styledialogs.h"

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "thematic.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <map>
#include <string>

namespace {

class StyleDialogs : public ThematicMap
{
protected:
    /// Runs a dialog, lets `edit` work on its window, then presses OK.
    static void EditAndConfirm(const char* window, const std::function<void()>& run,
                               const std::function<void(QWidget&)>& edit)
    {
        TestWhenShown shown(QString::fromLatin1(window), [&](QWidget& dialog) {
            edit(dialog);
            TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("OK")));
        });
        run();
        EXPECT_TRUE(shown.Fired()) << window;
    }

    /// Chooses the row of a drop list that shows `title`.
    static void ChooseTitle(QWidget& dialog, const char* control, const char* title)
    {
        auto* combo = TestFindChild<QComboBox>(dialog, QString::fromLatin1(control));
        ASSERT_NE(combo, nullptr) << control;
        const int row = combo->findText(QString::fromLatin1(title));
        ASSERT_GE(row, 0) << control << " has no row " << title;
        TestChoose(*combo, row);
    }

    static QString Shown(QWidget& dialog, const char* control)
    {
        if (auto* combo = TestFindChild<QComboBox>(dialog, QString::fromLatin1(control)))
            return combo->currentText();
        auto* spin = TestFindChild<QAbstractSpinBox>(dialog, QString::fromLatin1(control));
        return spin != nullptr ? spin->text() : QString();
    }
};

TEST_F(StyleDialogs, AStyleChosenByItsNameStoresItsCode)
{
    struct Case
    {
        const char* window;
        const char* control;
        const char* title;
        std::function<std::int32_t()> stored;
        std::int32_t code;
    };
    GraphicAttr& style = DobjDefaultAttr();
    const std::map<std::string, std::function<void()>> runs = {
        {"ObjectStyle", [] { DobjObjectStyleDialog(); }},
        {"SymbolStyle", [] { DobjSymbolStyleDialog(); }},
        {"FrameStyle", [&] { PageFrameStyleDialog(style); }},
        {"LabelStyle", [&] { LblStyleDialog(style); }},
    };
    // Fill and line codes count the library's own entries from 0; symbols are characters of the
    // symbol set, so their rows are not their codes.
    const Case cases[] = {
        {"ObjectStyle", "LineStyle", "Dashed", [&] { return style.line.style; }, 2},
        {"ObjectStyle", "LineStyle", "None", [&] { return style.line.style; }, 0},
        {"ObjectStyle", "FillPattern", "Horizontal lines", [&] { return style.fill.pattern; }, 2},
        {"ObjectStyle", "FillPattern", "Solid", [&] { return style.fill.pattern; }, 1},
        {"SymbolStyle", "SymbolNumber", "Cross", [&] { return style.symbol.number; }, 43},
        {"SymbolStyle", "SymbolNumber", "Filled circle", [&] { return style.symbol.number; }, 47},
        {"FrameStyle", "LineStyle", "Dotted", [&] { return style.line.style; }, 4},
        {"FrameStyle", "FillPattern", "Grid", [&] { return style.fill.pattern; }, 4},
        {"LabelStyle", "LineStyle", "Long dashed", [&] { return style.line.style; }, 3},
    };
    for (const Case& c : cases) {
        EditAndConfirm(c.window, runs.at(c.window),
                       [&](QWidget& dialog) { ChooseTitle(dialog, c.control, c.title); });
        EXPECT_EQ(c.stored(), c.code) << c.window << " " << c.control << " " << c.title;
        // Opened again, the list shows the style by its name.
        EditAndConfirm(c.window, runs.at(c.window),
                       [&](QWidget& dialog) { EXPECT_EQ(Shown(dialog, c.control), c.title); });
    }
}

TEST_F(StyleDialogs, ACodeTheLibraryLacksIsShownAndKeptAndSizesKeepTheirHundredths)
{
    GraphicAttr& style = DobjDefaultAttr();
    style.symbol.number = 250;
    style.symbol.size = 222;
    EditAndConfirm(
        "SymbolStyle", [] { DobjSymbolStyleDialog(); },
        [](QWidget& dialog) { EXPECT_EQ(Shown(dialog, "SymbolNumber"), QStringLiteral("Symbol250")); });
    EXPECT_EQ(style.symbol.number, 250);
    EXPECT_EQ(style.symbol.size, 222);

    // A size of 10.5 points survives a run that does not touch it, and one typed is kept whole.
    style.text.size = 1050;
    EditAndConfirm(
        "TextStyle", [] { DobjTextStyleDialog(); },
        [](QWidget& dialog) { EXPECT_EQ(Shown(dialog, "Points"), QStringLiteral("10.5 pt")); });
    EXPECT_EQ(style.text.size, 1050);
    EditAndConfirm(
        "TextStyle", [] { DobjTextStyleDialog(); },
        [](QWidget& dialog) {
            TestTypeNumber(*TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("Points")),
                           QStringLiteral("7.25"));
        });
    EXPECT_EQ(style.text.size, 725);
}

TEST_F(StyleDialogs, LengthsShowInThePageUnitAndAreStoredInThousandthsOfAnInch)
{
    const std::string unit = UnitName(kUnitPage);
    GraphicAttr& style = DobjDefaultAttr();
    style.line.width = 20;
    std::string shown;
    EditAndConfirm(
        "ObjectStyle", [] { DobjObjectStyleDialog(); },
        [&](QWidget& dialog) { shown = Shown(dialog, "LineWidth").toStdString(); });
    EXPECT_EQ(style.line.width, 20);
    EXPECT_EQ(shown, DlgPageLengthText(20, *DlgMeasureUnit(DlgMeasure::PageLength)));
    EXPECT_NE(shown.find(unit), std::string::npos) << shown;
    EXPECT_EQ(shown.find('/'), std::string::npos) << shown;

    // The frame style dialog shows its outline the same way, and a width typed in the unit is
    // stored in thousandths.
    const DlgPageUnit page = *DlgMeasureUnit(DlgMeasure::PageLength);
    EditAndConfirm(
        "FrameStyle", [&] { PageFrameStyleDialog(style); },
        [&](QWidget& dialog) {
            EXPECT_EQ(Shown(dialog, "LineWidth").toStdString(), DlgPageLengthText(20, page));
            const QString typed =
                QString::fromStdString(DlgPageLengthText(30, DlgPageUnit{page.thousandths, ""}));
            TestTypeNumber(*TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("LineWidth")), typed);
        });
    EXPECT_EQ(style.line.width, 30);
}

TEST_F(StyleDialogs, TheScaleBarsChoicesAreNamedAndStoreTheRecordsNumbers)
{
    ScaleBarRecord& bar = SbarSettings();
    struct Case
    {
        const char* control;
        const char* title;
        std::int16_t ScaleBarRecord::*field;
        std::int16_t stored;
    };
    const Case cases[] = {
        {"Position", "At the top", &ScaleBarRecord::SbarPosition, 0},
        {"Position", "In the middle", &ScaleBarRecord::SbarPosition, 1},
        {"Position", "At the bottom", &ScaleBarRecord::SbarPosition, 2},
        {"FillStyle", "Plain segments", &ScaleBarRecord::SbarFillStyle, 0},
        {"FillStyle", "A center line in every other segment", &ScaleBarRecord::SbarFillStyle, 1},
        {"FillStyle", "Every other segment filled", &ScaleBarRecord::SbarFillStyle, 2},
    };
    for (const Case& c : cases) {
        EditAndConfirm(
            "ScaleBarBlock", [] { ThmRunScaleDialog(ElementRepaint::No); },
            [&](QWidget& dialog) { ChooseTitle(dialog, c.control, c.title); });
        EXPECT_EQ(bar.*c.field, c.stored) << c.control << " " << c.title;
    }
    // The segment length is a ground length, in the map's distance unit, which the dialog names.
    EditAndConfirm(
        "ScaleBarBlock", [] { ThmRunScaleDialog(ElementRepaint::No); },
        [](QWidget& dialog) {
            auto* unit = TestFindChild<QLabel>(dialog, QStringLiteral("SegmentUnit"));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->text().toStdString(), UnitName(UnitForMode(kUnitDistance)));
            EXPECT_FALSE(unit->text().isEmpty());
            TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("Segments")), 3);
        });
    EXPECT_EQ(bar.SbarSegments, 3);
}

// The map legend names where its row texts come from and counts its columns and swatch points
// in spin boxes; the record keeps 1 for the layers' descriptions and 0 for their names.
TEST_F(StyleDialogs, TheMapLegendsRowTextsAreNamedAndStoreTheRecordsNumbers)
{
    MapLegendSettings& legend = MapLegend();
    legend.textSource = kLegendTextDescription;
    EditAndConfirm(
        "MapLegendBlock", [] { ThmRunLegendDialog(ElementRepaint::No); },
        [](QWidget& dialog) {
            EXPECT_EQ(Shown(dialog, "TextSource").toStdString(), "The layers' descriptions");
            ChooseTitle(dialog, "TextSource", "The layers' names");
            TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("Columns")), 3);
            TestTypeNumber(*TestFindChild<QSpinBox>(dialog, QStringLiteral("SwatchSize")), 24);
        });
    EXPECT_EQ(legend.textSource, 0);
    EXPECT_EQ(legend.columns, 3);
    EXPECT_EQ(legend.swatchSize, 24);
    EditAndConfirm(
        "MapLegendBlock", [] { ThmRunLegendDialog(ElementRepaint::No); },
        [](QWidget& dialog) { ChooseTitle(dialog, "TextSource", "The layers' descriptions"); });
    EXPECT_EQ(legend.textSource, kLegendTextDescription);
}

TEST_F(StyleDialogs, TheLayersStylePageStoresTheChosenStylesInTheLayer)
{
    const LayerId rivers = OpenSample("us_rivers");
    const LayerId cities = OpenSample("us_cities");
    ASSERT_TRUE(rivers.Valid() && cities.Valid());
    const DlgPageUnit page = *DlgMeasureUnit(DlgMeasure::PageLength);
    const QString width = QString::fromStdString(DlgPageLengthText(25, DlgPageUnit{page.thousandths, ""}));
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [&](QWidget& layers) {
            ChooseLayer(layers, rivers);
            Click(layers, "PageStyle");
            ChooseTitle(layers, "LineStyle", "Railway");
            TestTypeNumber(*TestFindChild<QDoubleSpinBox>(layers, QStringLiteral("LineWidth")), width);
            ChooseLayer(layers, cities); // leaving the layer applies its page
            ChooseTitle(layers, "SymbolNumber", "Cross");
            Click(layers, "Close");
        });
    LineAttr line;
    ASSERT_EQ(LyrGetLineAttr(*AppDatabase(), rivers, kStyleAll, line), kDbOk);
    EXPECT_EQ(line.style, StyleFindLine("Railway").value_or(-1));
    EXPECT_EQ(line.width, 25);
    SymbolAttr symbol;
    ASSERT_EQ(LyrGetSymbolAttr(*AppDatabase(), cities, kStyleAll, symbol), kDbOk);
    EXPECT_EQ(symbol.number, 43);
}

} // namespace
