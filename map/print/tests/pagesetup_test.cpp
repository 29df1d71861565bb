// The page setup's checks and the rescale of the page to a new size.
// clang-format off
#include "mapfixture.h"
// clang-format on
#include "display/themes.h"
#include "drawing/store.h"
#include "platform/dialog.h"
#include "print/pagesetup.h"
#include "print/preview.h"
#include "print/session.h"
#include "sys/units.h"
#include "tok/stream.h"
#include "workspace/dlgstate.h"
#include "workspace/modified.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>

namespace {

constexpr std::uint16_t kPageSetupDialog = 7002;

class PageSetup : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        DobjDestroyStore();
        DobjInitStore(false, 0);
        PrtResetRecords();
        PrtRegisterPageSetupDialog();
        UnitSetUnit(kUnitPage, 0.0254, "in", "%.2f");
        DlgSetTemplateDirectory(std::string(TAVOR_SYSTEM_DIR) + "/dialogs");
        // The page as the program lays it out: an 11 x 8.5 inch sheet, half-inch margins.
        Place(kElemVirtualPage, {-500, -500, 10499, 7999});
        Place(kElemFrame, {0, 0, 9999, 7499});
        SGrafSetViewport(kElemMap, {500, 1000, 9499, 6499});
        Place(kElemTitle, {500, 6600, 9499, 7299});
        Place(kElemScaleBar, {500, 100, 3999, 899});
        TextAttr t;
        t.face = "DejaVu Sans";
        t.size = 2400;
        PageTitle().lines[0] = {"Title", t};
        SbarSettings().SbarCaptionText.size = 1000;
        MapLegend().swatchSize = 18;
    }
    void TearDown() override
    {
        PrtSetNoDialogs(false);
        UnitReset();
        DobjDestroyStore();
        MapTest::TearDown();
    }
};

} // namespace

TEST(PageSetupRecord, MarginsMustLeaveATenthOfAnInch)
{
    PageSetupRecord r;
    r.width = 1000;
    EXPECT_FALSE(PrtCheckMargins(r)); // 1000 - 500 - 500 - 1 < 100
    r.width = 1101;
    EXPECT_TRUE(PrtCheckMargins(r));
    r.bottomMargin = 10500;
    EXPECT_FALSE(PrtCheckMargins(r));
    PageSetupRecord other = r;
    EXPECT_FALSE(PrtPageSetupDiffers(r, other));
    other.topMargin += 1;
    EXPECT_TRUE(PrtMarginsDiffer(r, other));
    other = r;
    other.height += 1;
    EXPECT_TRUE(PrtPageSetupDiffers(r, other));
    EXPECT_FALSE(PrtMarginsDiffer(r, other));
}

TEST(PageSetupRecord, PaperRowsHaveTheirSheetSizes)
{
    EXPECT_EQ(kPaperSizes[0].width, 8500);
    EXPECT_EQ(kPaperSizes[0].height, 11000);
    EXPECT_EQ(kPaperSizes[9].width, 8268); // A4
    EXPECT_EQ(kPaperSizes[9].height, 11693);
    EXPECT_EQ(kPaperSizes[kPaperCustom - 1].width, 0);
}

namespace {

/// A preview control that keeps the rectangles filled in it.
class FillRecorder : public DlgCanvas
{
public:
    struct Fill
    {
        int x, y, w, h;
        ColourValue colour;
    };
    std::vector<Fill> fills;

    int Width() const override { return 400; }
    int Height() const override { return 300; }
    void FillRect(int x, int y, int w, int h, ColourValue c) override { fills.push_back({x, y, w, h, c}); }
    void Line(int, int, int, int, ColourValue) override {}
    void TextCentred(std::string_view, ColourValue) override {}
    void TextIn(int, int, int, int, std::string_view, ColourValue, int) override {}
    int LineHeight(int) const override { return 10; }
    bool Picture(PictureId, int, int, int, int) override { return false; }
    void Clip(int, int, int, int) override {}
    void DrawBitmap(BitmapHandle, int, int) override {}

    std::vector<Fill> Of(ColourValue c) const
    {
        std::vector<Fill> out;
        for (const Fill& f : fills)
            if (f.colour == c)
                out.push_back(f);
        return out;
    }
};

} // namespace

TEST_F(PageSetup, ThePreviewShowsTheMapFrameWhereTheLayoutPutsItOnTheSheets)
{
    // A letter printer, landscape, printable from a quarter inch in.
    PrintJobAttr& job = PrtSession().attr;
    job.dpiX = job.dpiY = 600;
    job.sheetWidth = 6600;
    job.sheetHeight = 5100;
    job.printable = {150, 150, 6450, 4950};
    job.offsetX = job.offsetY = 150;
    job.orientation = 1;
    PageSetupRecord setup;
    PrtReadPageSetup(setup);
    PrtBuildLayouts(setup);
    PrtSession().previewMode = 1;
    FillRecorder fitted;
    std::int32_t w = 0, h = 0;
    PrtDrawPreview(fitted, w, h);
    const auto printed = fitted.Of(kPreviewPrinted);
    const auto maps = fitted.Of(kPreviewMapFrame);
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(maps.size(), 1u);
    // Fitted: the map frame (500 .. 9499 of a 0 .. 9999 frame across) keeps its place in the
    // printed area.
    const auto& a = printed[0];
    const auto& m = maps[0];
    EXPECT_NEAR(m.x - a.x, a.w * 500.0 / 9999, 2);
    EXPECT_NEAR(m.w, a.w * 9000.0 / 9999, 2);
    EXPECT_GE(m.y, a.y);
    EXPECT_LE(m.y + m.h, a.y + a.h + 1);

    // Actual size on upright paper: the page runs over several sheets and the map frame, which
    // spans nearly the whole page, shows a piece of itself on each.
    std::swap(job.sheetWidth, job.sheetHeight);
    job.printable = {150, 150, 4950, 6450};
    job.orientation = 0;
    PrtBuildLayouts(setup);
    PrtSession().previewMode = 0;
    FillRecorder actual;
    PrtDrawPreview(actual, w, h);
    EXPECT_GE(actual.Of(kPreviewPrinted).size(), 2u);
    EXPECT_EQ(actual.Of(kPreviewMapFrame).size(), actual.Of(kPreviewPrinted).size());
    PrtFreePreviews();
}

TEST_F(PageSetup, TheMarginsAreReadAsTheDistancesFromTheSheetsEdgesToTheFrames)
{
    struct Case
    {
        MapRect sheet, frame;
        std::int32_t left, right, bottom, top;
    };
    const Case cases[] = {
        {{-500, -500, 10499, 7999}, {0, 0, 9999, 7499}, 500, 500, 500, 500}, // as page setup lays it out
        {{0, 0, 10999, 8499}, {300, 450, 10700, 8350}, 300, 299, 450, 149},  // a frame off the origin
    };
    for (const Case& c : cases) {
        Place(kElemVirtualPage, c.sheet);
        Place(kElemFrame, c.frame);
        PageSetupRecord setup;
        PrtReadPageSetup(setup);
        EXPECT_EQ(setup.width, c.sheet.xmax - c.sheet.xmin + 1);
        EXPECT_EQ(setup.height, c.sheet.ymax - c.sheet.ymin + 1);
        EXPECT_EQ(setup.leftMargin, c.left);
        EXPECT_EQ(setup.rightMargin, c.right);
        EXPECT_EQ(setup.bottomMargin, c.bottom);
        EXPECT_EQ(setup.topMargin, c.top);
    }
}

TEST_F(PageSetup, DoublingTheFrameDoublesEveryElementAndTheTextSizes)
{
    PrtRescalePage(20000, 7500, 500, 500, 500, 500);
    EXPECT_EQ(SGrafGetWorldWindow(kElemFrame), (MapRect{0, 0, 19999, 7499}));
    EXPECT_EQ(SGrafGetWorldWindow(kElemVirtualPage), (MapRect{-500, -500, 20499, 7999}));
    // Each edge keeps its doubled distance to the frame's edge on its side.
    EXPECT_EQ(SGrafGetViewport(kElemMap), (MapRect{1000, 1000, 18999, 6499}));
    EXPECT_EQ(SGrafGetViewport(kElemTitle), (MapRect{1000, 6600, 18999, 7299}));
    EXPECT_EQ(SGrafGetWorldWindow(kElemTitle), (MapRect{1000, 6600, 18999, 7299}));
    EXPECT_EQ(PageTitle().lines[0].attr.size, 4800);
    EXPECT_EQ(SbarSettings().SbarCaptionText.size, 2000);
    EXPECT_EQ(MapLegend().swatchSize, 36);
}

TEST_F(PageSetup, TheDrawingObjectsOnThePageScaleWithTheFrame)
{
    DobjSetCurrentDrawing(DobjDrawing::Page);
    GraphicAttr attr;
    attr.drawFlags = kDrawOutline;
    attr.line = {kColourBlack, 1, 10, 0};
    const DobjId rect =
        DobjMakeObject(DobjKind::Rectangle, attr, {{{100, 200}, {100, 400}, {300, 400}, {300, 200}}, {}});
    ASSERT_NE(rect, DobjId{});
    PrtRescalePage(20000, 3750, 500, 500, 500, 500);
    const std::vector<MapPoint> expected{{200, 100}, {200, 200}, {600, 200}, {600, 100}};
    EXPECT_EQ(DobjGetPoints(rect).points, expected);
    EXPECT_EQ(DobjCurrentDrawing(), DobjDrawing::Page);
}

TEST_F(PageSetup, AScriptsSizeIsAppliedAndAnUnchangedSetupChangesNothing)
{
    PrtSetNoDialogs(true);
    PageSetupRecord& r = PrtPageSetup();
    r.width = 11000;
    r.height = 8500;
    r.leftMargin = r.rightMargin = r.topMargin = r.bottomMargin = 500;
    // The script's record is the page as it is: nothing to do.
    WksClearModified();
    const MapRect map = SGrafGetViewport(kElemMap);
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    EXPECT_EQ(SGrafGetViewport(kElemMap), map);
    EXPECT_TRUE(WksIsUnmodified());
    // Now a tabloid page: the frame grows to 16 x 10 inches.
    r.width = 17000;
    r.height = 11000;
    r.previewMode = static_cast<std::int16_t>(PrintMode::Tiled);
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    EXPECT_EQ(SGrafGetWorldWindow(kElemFrame), (MapRect{0, 0, 15999, 9999}));
    EXPECT_EQ(SGrafGetWorldWindow(kElemVirtualPage), (MapRect{-500, -500, 16499, 10499}));
    EXPECT_EQ(PrtOptions().mode, static_cast<std::int16_t>(PrintMode::Tiled));
    EXPECT_FALSE(WksIsUnmodified());
}

TEST_F(PageSetup, AsymmetricMarginsLandOnTheSidesTheyAreNamedFor)
{
    // y grows upward: the bottom margin lies below y 0 of the frame, the top one above its height.
    PrtRescalePage(10000, 7000, 300, 700, 900, 200);
    EXPECT_EQ(SGrafGetWorldWindow(kElemFrame), (MapRect{0, 0, 9999, 6999}));
    EXPECT_EQ(SGrafGetWorldWindow(kElemVirtualPage), (MapRect{-300, -200, 10699, 7899}));
    EXPECT_EQ(SGrafGetViewport(kElemVirtualPage), SGrafGetWorldWindow(kElemVirtualPage));
}

TEST_F(PageSetup, PaperAndOrientationAreSavedInTheBlockAndShownAgain)
{
    // A4 upright, chosen in the dialog.
    TestWhenShown choose(QStringLiteral("PageSetup"), [](QWidget& dialog) {
        TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"))->setCurrentIndex(9);
        TestClick(*TestFindChild<QRadioButton>(dialog, QStringLiteral("Portrait")));
        EXPECT_EQ(TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("PageWidth"))->text(), "8.268 in");
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("OK")));
    });
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    ASSERT_TRUE(choose.Fired());
    std::string text;
    {
        TokStream out(&text);
        ASSERT_TRUE(WksWriteDialogState(out, kPageSetupDialog, &PrtPageSetup()));
    }
    EXPECT_NE(text.find("Paper"), std::string::npos) << text;
    EXPECT_NE(text.find("Orientation"), std::string::npos) << text;

    // Another run starts from the defaults; reading the block gives back A4 upright.
    PrtResetRecords();
    {
        TokStream in(text);
        ASSERT_TRUE(WksReadDialogState(in, kPageSetupDialog, &PrtPageSetup()));
    }
    TestWhenShown look(QStringLiteral("PageSetup"), [](QWidget& dialog) {
        EXPECT_EQ(TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"))->currentIndex(), 9);
        EXPECT_TRUE(TestFindChild<QRadioButton>(dialog, QStringLiteral("Portrait"))->isChecked());
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    ASSERT_TRUE(look.Fired());
    EXPECT_EQ(PrtPageSetup().paperSize, 10);
    EXPECT_EQ(PrtPageSetup().orientation, 1);
}

TEST_F(PageSetup, ThePaperAndOrientationShownAreThoseOfThePage)
{
    // The choices left by another project's page (A4 upright) do not describe this one: the dialog
    // shows the page's own, and turning it gives the paper's other shape.
    struct Case
    {
        MapRect virtualPage;
        int paperIndex;
        QString turned; // the page's width once the other orientation is chosen
    };
    const Case cases[] = {
        {{-500, -500, 10499, 7999}, 0, QStringLiteral("8.5 in")},                // letter, wide
        {{-500, -500, 11499, 7999}, kPaperCustom - 1, QStringLiteral("8.5 in")}, // a size of its own
        {{-500, -500, 7767, 11192}, 9, QStringLiteral("11.693 in")},             // A4, upright
    };
    for (const Case& c : cases) {
        Place(kElemVirtualPage, c.virtualPage);
        Place(kElemFrame, {0, 0, c.virtualPage.xmax - 500, c.virtualPage.ymax - 500});
        PrtPageSetup().paperChoice = 9;
        PrtPageSetup().orientationChoice = 0;
        const bool wide = c.virtualPage.xmax > c.virtualPage.ymax;
        TestWhenShown look(QStringLiteral("PageSetup"), [&](QWidget& dialog) {
            EXPECT_EQ(TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"))->currentIndex(),
                      c.paperIndex);
            const auto* landscape = TestFindChild<QRadioButton>(dialog, QStringLiteral("Landscape"));
            EXPECT_EQ(landscape->isChecked(), wide) << c.paperIndex;
            TestClick(*TestFindChild<QRadioButton>(dialog, wide ? QStringLiteral("Portrait")
                                                                : QStringLiteral("Landscape")));
            EXPECT_EQ(TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("PageWidth"))->text(), c.turned)
                << c.paperIndex;
            TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
        });
        EXPECT_EQ(PrtCmdPageSetup(), 0);
        ASSERT_TRUE(look.Fired());
    }
}

TEST_F(PageSetup, MarginsThatLeaveNoFrameAreRejectedInTheDialog)
{
    PageSetupRecord shown;
    TestWhenShown edit(QStringLiteral("PageSetup"), [&shown](QWidget& dialog) {
        auto* width = TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("PageWidth"));
        auto* left = TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("LeftMargin"));
        ASSERT_NE(width, nullptr);
        ASSERT_NE(left, nullptr);
        {
            TestMsgBoxScript boxes({{"Invalid margins for this page size.", MsgBoxAnswer::Ok}});
            TestTypeNumber(*width, QStringLiteral("1")); // 1000 - 500 - 500 - 1 leaves no frame
        }
        // The margins are back at half an inch and the page at least 2.5 inches wide.
        EXPECT_EQ(left->text(), "0.5 in");
        EXPECT_EQ(width->text(), "2.5 in");
        // A paper from the list sets the size for the orientation (landscape here).
        auto* paper = TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"));
        paper->setCurrentIndex(9); // A4
        EXPECT_EQ(width->text(), "11.693 in");
        EXPECT_EQ(TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("PageHeight"))->text(), "8.268 in");
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
    });
    const MapRect before = SGrafGetWorldWindow(kElemFrame);
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    EXPECT_TRUE(edit.Fired());
    EXPECT_EQ(SGrafGetWorldWindow(kElemFrame), before); // cancelled: the page as it was
}

TEST_F(PageSetup, SizesAndMarginsAreTypedInThePageUnitAndKeptInThousandths)
{
    const struct
    {
        double metres;
        const char* name;
        const char* width; // the 11 x 8.5 inch page's width as the dialog shows it
        const char* typed; // a left margin typed
        std::int32_t stored;
    } cases[] = {
        {0.0254, "in", "11 in", "0.75", 750},
        {0.01, "cm", "27.94 cm", "2", 787},
    };
    for (const auto& c : cases) {
        UnitSetUnit(kUnitPage, c.metres, c.name, "%.2f");
        TestWhenShown edit(QStringLiteral("PageSetup"), [&c](QWidget& dialog) {
            EXPECT_EQ(TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("PageWidth"))->text(), c.width);
            // The printer's least margins are shown in the same unit, which their heading names.
            EXPECT_EQ(TestFindChild<QLabel>(dialog, QStringLiteral("MinMarginsLabel"))->text(),
                      QStringLiteral("Printer's least (%1)").arg(QString::fromLatin1(c.name)));
            TestTypeNumber(*TestFindChild<QDoubleSpinBox>(dialog, QStringLiteral("LeftMargin")),
                           QString::fromLatin1(c.typed));
            TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("OK")));
        });
        EXPECT_EQ(PrtCmdPageSetup(), 0);
        ASSERT_TRUE(edit.Fired()) << c.name;
        EXPECT_EQ(PrtPageSetup().leftMargin, c.stored) << c.name;
        EXPECT_EQ(PrtPageSetup().width, 11000) << c.name;
        // The page moved its frame to the new margin: 11 inches less the margins.
        EXPECT_EQ(SGrafGetWorldWindow(kElemFrame).xmax, 11000 - c.stored - 500 - 1) << c.name;
        // The block keeps the thousandths as before.
        std::string text;
        {
            TokStream out(&text);
            ASSERT_TRUE(WksWriteDialogState(out, kPageSetupDialog, &PrtPageSetup()));
        }
        EXPECT_NE(text.find(std::to_string(c.stored)), std::string::npos) << text;
        EXPECT_NE(text.find("11000"), std::string::npos) << text;
    }
}
