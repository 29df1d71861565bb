// Print jobs into PDF files, judged by poppler's tools: what is drawn stays vector drawing, hatch
// lines, dots and hairlines keep a visible size on paper, and a file appears only when the
// document ends.
#include "platform/dc.h"
#include "platform/print.h"
#include "testsupport/tempdir.h"

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

/// The first page of a PDF at 100 dots per inch.
QImage Render(const std::string& pdf, const std::string& stem)
{
    Shell("pdftoppm -r 100 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
    return QImage(QString::fromStdString(stem + ".png"));
}

/// Ink at 100 dots per inch: a stroke of a screen pixel's width covers most of one pixel.
bool Dark(QRgb c)
{
    return qGray(c) < 200;
}

class PrintJob : public testing::Test
{
protected:
    void SetUp() override
    {
        job = PrintJobOpen(kPrintPdfPrinter);
        ASSERT_TRUE(job);
    }
    void TearDown() override { PrintJobClose(job); }

    PrintJobHandle job;
    TestTempDir dir{"tavor print job"};
};

} // namespace

TEST_F(PrintJob, ThePdfPrinterIsListedAndIsTheDefaultWithoutAnother)
{
    const auto printers = PrintListPrinters();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), kPrintPdfPrinter);
    EXPECT_TRUE(PrintPrinterExists(PrintDefaultPrinter()));
    EXPECT_FALSE(PrintJobOpen("No such printer,cups,lp0:"));
    EXPECT_TRUE(PrintJobToFile(job));
    const PrintJobAttr attr = PrintJobGetAttr(job);
    EXPECT_EQ(attr.dpiX, kPrintResolution);
    EXPECT_EQ(attr.sheetWidth, 8500 * kPrintResolution / 1000); // letter, upright
    EXPECT_EQ(attr.sheetHeight, 11000 * kPrintResolution / 1000);
    PrintJobAttr turned = attr;
    turned.orientation = 1;
    PrintJobSetAttr(job, turned, kPrintAttrOrientation);
    EXPECT_EQ(PrintJobGetAttr(job).sheetWidth, attr.sheetHeight);
}

TEST_F(PrintJob, HatchDotsAndHairlinesStayVisibleVectorsOnPaper)
{
    const std::string pdf = dir.File("marks.pdf");
    const DcHandle dc = PrintJobBeginDocument(job, "marks", pdf);
    ASSERT_TRUE(dc);
    // A hatched square in the lower left inch, a row of dots and a hairline across the middle.
    Brush hatch;
    hatch.style = BrushStyle::Hatch;
    hatch.hatch = HatchStyle::Horizontal;
    hatch.colour = kRgbBlack;
    DcSetBrush(dc, hatch);
    DcRectangle(dc, {600, 600, 1200, 1200}, ShapePartsMode::Fill);
    for (int x = 600; x < 3000; x += 120)
        DcDot(dc, {x, 3000}, kRgbBlack);
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Copy});
    const DevicePoint line[] = {{600, 4000}, {4200, 4000}};
    DcPolyline(dc, line);
    ASSERT_TRUE(PrintJobEndDocument(job));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Readable by others as any new file is, not private like the file it was written in.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(pdf.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    // No picture in the file: the page is drawn, not pasted.
    const std::string images = Shell("pdfimages -list '" + pdf + "'");
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;

    const QImage page = Render(pdf, dir.File("marks"));
    ASSERT_EQ(page.width(), 850);
    // At 100 dpi the hatched square is 100 to 200 across and 900 to 1000 down.
    int runs = 0;
    bool inLine = false;
    for (int y = 905; y < 995; ++y) {
        const bool dark = Dark(page.pixel(150, y));
        if (dark && !inLine)
            ++runs;
        inLine = dark;
    }
    // One line every eight screen pixels: about eleven in the square's inch.
    EXPECT_GE(runs, 10) << "hatch lines merge or vanish";
    EXPECT_LE(runs, 12);
    // Every dot shows (row 500 from the bottom is 600 from the top).
    int dots = 0;
    for (int x = 600; x < 3000; x += 120) {
        const int px = x / 6;
        if (Dark(page.pixel(px, 1100 - 500 - 1)) || Dark(page.pixel(px, 1100 - 500)) ||
            Dark(page.pixel(px + 1, 1100 - 500 - 1)))
            ++dots;
    }
    EXPECT_EQ(dots, 20);
    // The hairline is visible at 100 dpi.
    EXPECT_TRUE(Dark(page.pixel(300, 1100 - 667)) || Dark(page.pixel(300, 1100 - 666)));
}

TEST_F(PrintJob, AFileAppearsOnlyWhenTheDocumentEnds)
{
    const std::string pdf = dir.File("dropped.pdf");
    const DcHandle dc = PrintJobBeginDocument(job, "dropped", pdf);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(PrintJobNewSheet(job));
    EXPECT_EQ(PrintJobSheetCount(job), 2);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    PrintJobAbort(job);
    EXPECT_FALSE(PrintJobDc(job));
    // Neither the file nor anything beside it is left.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(PrintJob, AnUnwritableFolderFailsTheDocument)
{
    EXPECT_FALSE(PrintJobBeginDocument(job, "none", dir.File("missing/page.pdf")));
    EXPECT_FALSE(PrintLastError().empty());
    EXPECT_FALSE(PrintJobDc(job));
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    chmod(locked.c_str(), 0500);
    if (access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "the folder stays writable to this user";
    EXPECT_FALSE(PrintJobBeginDocument(job, "none", locked + "/page.pdf"));
    chmod(locked.c_str(), 0700);
}
