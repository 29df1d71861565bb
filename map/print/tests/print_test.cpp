// Printing the sample page into PDF files with no system printer, judged by poppler's tools: the
// text is text, the page is vector drawing that looks like the screen, margins and shapes land
// where they belong, and the sheets come in the order of the range and the copies.
// clang-format off
#include "mapfixture.h"
// clang-format on
#include "platform/filedialog.h"
#include "platform/numparse.h"
#include "print/session.h"
#include "testsupport/pixels.h"
#include "testsupport/tempdir.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    std::size_t n = 0;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

int PageCount(const std::string& pdf)
{
    const std::string info = Shell("pdfinfo " + Quote(pdf));
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : NumParsePrefix<int>(info.substr(at + 6)).value_or(-1);
}

/// Page `n` of a PDF at 100 dots per inch.
QImage Render(const std::string& pdf, int n, const std::string& stem)
{
    const std::string page = std::to_string(n);
    Shell("pdftoppm -r 100 -png -f " + page + " -l " + page + " -singlefile " + Quote(pdf) + " " +
          Quote(stem));
    return QImage(QString::fromStdString(stem + ".png"));
}

/// The mean difference of two pictures of one area, both brought to 80 x 50 grey pixels.
double Difference(const QImage& a, const QImage& b)
{
    const QImage sa = a.convertToFormat(QImage::Format_Grayscale8)
                          .scaled(80, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage sb = b.convertToFormat(QImage::Format_Grayscale8)
                          .scaled(80, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            sum += std::abs(qGray(sa.pixel(x, y)) - qGray(sb.pixel(x, y)));
    return sum / (80 * 50);
}

/// The lines that the progress dialog showed while it was open, each change once, in order.
class ProgressLines
{
public:
    ProgressLines()
        : shown_(QStringLiteral("Progress"), [this](QWidget& progress) {
              label_ = TestFindChild<QLabel>(progress, QStringLiteral("Text"));
              Note();
              timer_.start(0);
          })
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Note(); });
    }

    QStringList Lines() const { return lines_; }

private:
    void Note()
    {
        if (label_ && (lines_.isEmpty() || lines_.back() != label_->text()))
            lines_.push_back(label_->text());
    }

    QStringList lines_;
    QPointer<QLabel> label_;
    QTimer timer_;
    TestWhenShown shown_;
};

class Printing : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        PrtResetRecords();
        PrtSetNoDialogs(true);
        ErrReset();
        PlainStyles();
        LayOut(11000, 8500, {500, 500, 500, 500});
        TextAttr t;
        t.face = "DejaVu Sans";
        t.colour = kColourBlack.value;
        t.size = 2400;
        PageTitle().lines[0] = {"Unemployment by County", t};
    }
    void TearDown() override
    {
        FileDlgSetResponder({});
        PrtSetNoDialogs(false);
        MapTest::TearDown();
    }

    struct Margins
    {
        std::int32_t left, right, top, bottom; // as the sheet shows them
    };

    /// A page of the size with its margins, as the program lays one out: the frame from 0, 0, the
    /// virtual page around it; the map frame fills the frame below a title band.
    static void LayOut(std::int32_t width, std::int32_t height, Margins m)
    {
        const std::int32_t fw = width - m.left - m.right, fh = height - m.bottom - m.top;
        Place(kElemVirtualPage, {-m.left, -m.bottom, width - m.left - 1, height - m.bottom - 1});
        Place(kElemFrame, {0, 0, fw - 1, fh - 1});
        SGrafSetViewport(kElemMap, {fw / 20, fh / 20, fw - fw / 20, fh - fh / 5});
        Place(kElemTitle, {fw / 20, fh - fh / 6, fw - fw / 20, fh - fh / 40});
        Place(kElemScaleBar, {fw / 20, fh / 80, fw / 3, fh / 25});
        MapZoomAllViews();
    }

    /// Prints to a PDF file in the test's folder, answering the file prompt.
    int PrintTo(const std::string& name)
    {
        FileDlgSetResponder([this, name](FileDialog& dialog) {
            FileDlgSetDirectory(dialog, dir.Path());
            FileDlgSetFileName(dialog, name);
            FileDlgPressOk(dialog);
        });
        return PrtCmdPrint();
    }

    void Mode(PrintMode mode) { PrtOptions().mode = static_cast<std::int16_t>(mode); }

    TestTempDir dir{"tavor print"};
};

} // namespace

TEST_F(Printing, TheSampleIsVectorTextAndDrawingThatLooksLikeTheScreen)
{
    Mode(PrintMode::Fitted);
    RedrawAll();
    const QImage screen = Screen();
    ASSERT_FALSE(screen.isNull());
    const std::string pdf = dir.File("sample.pdf");
    ASSERT_EQ(PrintTo("sample.pdf"), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(PageCount(pdf), 1);
    EXPECT_NE(Shell("pdftotext " + Quote(pdf) + " -").find("Unemployment by County"), std::string::npos);
    // pdfimages lists a header of two lines and then one line per picture: there is none.
    const std::string images = Shell("pdfimages -list " + Quote(pdf));
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;

    // The map frame on paper and on the screen, each cut out by its own transform.
    const MapRect map = SGrafGetViewport(kElemMap);
    std::array<std::int32_t, 4> onScreen{map.xmin, map.ymin, map.xmax, map.ymax};
    SGrafCvtRects(onScreen, kElemPageView, kCvtPageToVdc);
    const QRect screenMap(QPoint(onScreen[0], screen.height() - onScreen[3]),
                          QPoint(onScreen[2], screen.height() - onScreen[1]));
    const QImage paper = Render(pdf, 1, dir.File("sample"));
    const PageSetupRecord& setup = PrtPageSetup();
    // Fitted across: the frame's width fills the sheet between the side margins.
    const double scale = (850.0 - 100.0) / (setup.width - setup.leftMargin - setup.rightMargin);
    const QRect frameInk = TestInkBounds(paper);
    const QRect paperMap(QPoint(50 + static_cast<int>(map.xmin * scale),
                                frameInk.bottom() - static_cast<int>(map.ymax * scale)),
                         QPoint(50 + static_cast<int>(map.xmax * scale),
                                frameInk.bottom() - static_cast<int>(map.ymin * scale)));
    const double same = Difference(screen.copy(screenMap), paper.copy(paperMap));
    QImage blank(paperMap.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_LT(same, 12.0);
    EXPECT_GT(Difference(blank, paper.copy(paperMap)), 3 * same);
}

TEST_F(Printing, MarginsLandOnTheirOwnSidesOfTheSheet)
{
    LayOut(11000, 8500, {1000, 500, 1500, 500});
    Mode(PrintMode::Fitted);
    ASSERT_EQ(PrintTo("margins.pdf"), 0);
    const PageSetupRecord& setup = PrtPageSetup();
    EXPECT_EQ(setup.leftMargin, 1000);
    EXPECT_EQ(setup.rightMargin, 500);
    EXPECT_EQ(setup.topMargin, 1500);
    EXPECT_EQ(setup.bottomMargin, 500);
    // Upright letter at 100 dpi: the frame fills 1.0 to 8.0 inches across and is centred between
    // 1.5 inches from the top and 0.5 from the bottom.
    const QRect ink = TestInkBounds(Render(dir.File("margins.pdf"), 1, dir.File("margins")));
    EXPECT_NEAR(ink.left(), 100, 2);
    EXPECT_NEAR(ink.right(), 800, 2);
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, (150 + 1050) / 2.0, 3);
}

TEST_F(Printing, ASquarePageStaysSquareInEveryMode)
{
    LayOut(7000, 7000, {500, 500, 500, 500});
    PageTitle() = TitleRecord{}; // only the frame's outline, which is the page's shape
    PageElementAt(kPageScaleBar).present = 0;
    for (const PrintMode mode : {PrintMode::ActualSize, PrintMode::Fitted, PrintMode::Tiled}) {
        Mode(mode);
        const std::string name = "square" + std::to_string(static_cast<int>(mode));
        ASSERT_EQ(PrintTo(name + ".pdf"), 0);
        const QRect ink = TestInkBounds(Render(dir.File(name + ".pdf"), 1, dir.File(name)));
        // Where the page meets the sheet's area its outline is cut by half: up to 3 pixels.
        EXPECT_NEAR(ink.width(), ink.height(), 4) << name;
        if (mode == PrintMode::ActualSize) {
            EXPECT_NEAR(ink.width(), 600, 2); // six inches 1:1
        }
    }
}

TEST_F(Printing, ATabloidPageTilesOntoTwoLetterSheetsOrFitsOnOne)
{
    LayOut(17000, 11000, {500, 500, 500, 500});
    Mode(PrintMode::Tiled);
    ASSERT_EQ(PrintTo("tiled.pdf"), 0);
    EXPECT_EQ(PageCount(dir.File("tiled.pdf")), 2);
    // Each sheet holds its half of the page: the left one starts at the frame's left edge.
    const QRect left = TestInkBounds(Render(dir.File("tiled.pdf"), 1, dir.File("tiled1")));
    const QRect right = TestInkBounds(Render(dir.File("tiled.pdf"), 2, dir.File("tiled2")));
    EXPECT_NEAR(left.left(), 50, 2);
    EXPECT_NEAR(right.right(), 800, 2);
    Mode(PrintMode::Fitted);
    ASSERT_EQ(PrintTo("fitted.pdf"), 0);
    EXPECT_EQ(PageCount(dir.File("fitted.pdf")), 1);
}

TEST_F(Printing, TilesWeighTheRecordsOfTheMapTheyShow)
{
    // The two halves of the frame, and a strip of the title above the map frame.
    const MapRect page = SGrafGetWorldWindow(kElemFrame);
    const MapRect mapFrame = SGrafGetViewport(kElemMap);
    const std::int32_t middle = (page.xmin + page.xmax) / 2;
    PrintSession s;
    s.layout.tiles.resize(3);
    s.layout.tiles[0].page = {page.xmin, page.ymin, middle, page.ymax};
    s.layout.tiles[1].page = {middle + 1, page.ymin, page.xmax, page.ymax};
    s.layout.tiles[2].page = {page.xmin, mapFrame.ymax + 1, page.xmax, page.ymax};
    PrtCountTileRecords(s, 2);
    const std::int32_t west = s.layout.tiles[0].weight - 40, east = s.layout.tiles[1].weight - 40;
    EXPECT_GT(west, 0);
    EXPECT_GT(east, west);                   // the eastern half holds more counties
    EXPECT_GE(west + east, 3107);            // every county lies in one half or both
    EXPECT_EQ(s.layout.tiles[2].weight, 40); // no map there
    EXPECT_EQ(s.perCopyWeight, s.layout.tiles[0].weight + s.layout.tiles[1].weight + 40);
    EXPECT_EQ(s.totalWeight, 2 * s.perCopyWeight);
}

TEST_F(Printing, RangesAndCopiesPrintInTheirOrder)
{
    // 17 x 22 inches at actual size on letter: two columns and two rows, four sheets.
    LayOut(17000, 22000, {500, 500, 500, 500});
    Mode(PrintMode::ActualSize);
    struct Case
    {
        std::int16_t range, first, last, copies;
        std::vector<std::uint16_t> tiles;
    };
    const Case kCases[] = {
        {0, 1, 1, 1, {0, 1, 2, 3}},
        {1, 5, 3, 1, {2, 3}},       // 5 lowered to 4, then the two exchanged
        {1, 2, 3, 2, {1, 2, 1, 2}}, // copies repeat the range
        {1, 0, 1, 1, {0}},          // a sheet below 1 is the first
    };
    int n = 0;
    for (const Case& c : kCases) {
        PrtOptions().range = c.range;
        PrtOptions().firstSheet = c.first;
        PrtOptions().lastSheet = c.last;
        PrtOptions().copies = c.copies;
        const std::string name = "range" + std::to_string(n++) + ".pdf";
        const ProgressLines progress;
        ASSERT_EQ(PrintTo(name), 0);
        EXPECT_EQ(PrtSession().printedTiles, c.tiles) << name;
        EXPECT_EQ(PageCount(dir.File(name)), static_cast<int>(c.tiles.size())) << name;
        // The progress counts the sheets going to the printer, whatever part of the page they show.
        const int sheets = static_cast<int>(c.tiles.size());
        QStringList lines;
        for (int i = 1; i <= sheets; ++i)
            lines.push_back(QStringLiteral("Printing sheet %1 of %2").arg(i).arg(sheets));
        EXPECT_EQ(progress.Lines(), lines) << name;
    }
}

TEST_F(Printing, TheScreenIsAsItWasAfterPrinting)
{
    RedrawAll();
    const QImage before = Screen();
    const MapRect pageWindow = SGrafGetWorldWindow(kElemPageView);
    const MapRect deviceViewport = SGrafGetViewport(kElemDevice);
    Mode(PrintMode::Tiled);
    ASSERT_EQ(PrintTo("screen.pdf"), 0);
    EXPECT_EQ(SGrafGetWorldWindow(kElemPageView), pageWindow);
    EXPECT_EQ(SGrafGetViewport(kElemDevice), deviceViewport);
    EXPECT_FALSE(PrtIsPrinting());
    RedrawAll();
    EXPECT_EQ(PageOutputTarget(), kOutputWindow);
    EXPECT_EQ(Screen(), before);
}

TEST_F(Printing, AFolderThatCannotBeWrittenIsReported)
{
    TestMsgBoxScript boxes({{"cannot be written", MsgBoxAnswer::Ok}});
    // A name in a folder that does not exist.
    FileDlgSetResponder([this](FileDialog& dialog) {
        FileDlgSetDirectory(dialog, dir.Path());
        FileDlgSetFileName(dialog, "gone/page.pdf");
        FileDlgPressOk(dialog);
    });
    EXPECT_EQ(PrtCmdPrint(), 0);
    EXPECT_TRUE(PrtSession().printedTiles.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(Printing, CancelLeavesNoFile)
{
    LayOut(17000, 22000, {500, 500, 500, 500});
    Mode(PrintMode::ActualSize);
    TestWhenShown cancel(QStringLiteral("Progress"), [](QWidget& progress) {
        TestPostClick(*TestFindChild<QPushButton>(progress, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(PrintTo("cancelled.pdf"), 0);
    EXPECT_TRUE(cancel.Fired());
    EXPECT_LT(PrtSession().printedTiles.size(), 4u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(Printing, TheSheetsOfATiledPageMeetWithoutALineAlongTheirSeam)
{
    LayOut(17000, 11000, {500, 500, 500, 500});
    Mode(PrintMode::Tiled);
    ASSERT_EQ(PrintTo("tiled.pdf"), 0);
    ASSERT_EQ(PageCount(dir.File("tiled.pdf")), 2);
    const QImage left = Render(dir.File("tiled.pdf"), 1, dir.File("left"));
    const QImage right = Render(dir.File("tiled.pdf"), 2, dir.File("right"));
    ASSERT_EQ(left.size(), right.size());
    // The counties are pale with grey outlines: count the pixels of a column that are neither the
    // fill nor the paper.
    const QRgb fill = qRgb(250, 235, 200);
    const auto marked = [fill](const QImage& image, int x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            n += p != fill && p != qRgb(255, 255, 255) ? 1 : 0;
        }
        return n;
    };
    // A column at the seam crosses the outlines that an inner column crosses, and no more.
    const int last = left.width() - 1;
    const auto inner = [&](const QImage& image, int a, int b) {
        return (marked(image, a) + marked(image, b)) / 2;
    };
    EXPECT_LT(marked(left, last), 3 * inner(left, last - 4, last - 10) / 2);
    EXPECT_LT(marked(right, 0), 3 * inner(right, 4, 10) / 2);
}
