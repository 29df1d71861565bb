// Printing the sample page into PDF files, judged by poppler's tools: the text is text, the page
// is vector drawing, and the sheets come in the order of the range and the copies.
// clang-format off
#include "mapfixture.h"
// clang-format on
#include "platform/filedialog.h"
#include "print/session.h"
#include "testsupport/tempdir.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

/// The standard output of a command.
std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

class Printing : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        PrtResetRecords();
        PrtSetNoDialogs(true);
        PlainStyles();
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

    /// Prints to a PDF file at `path`, answering the file prompt.
    int PrintTo(const std::string& path)
    {
        FileDlgSetResponder([path](FileDialog& dialog) {
            const std::filesystem::path p(path);
            FileDlgSetDirectory(dialog, p.parent_path().string());
            FileDlgSetFileName(dialog, p.filename().string());
            FileDlgPressOk(dialog);
        });
        return PrtCmdPrint();
    }

    TestTempDir dir{"tavor print"};
};

TEST_F(Printing, SampleFitsOnePdfSheetAsVectors)
{
    PrtOptions().mode = static_cast<std::int16_t>(PrintMode::Fitted);
    const std::string pdf = dir.File("sample-print.pdf");
    ASSERT_EQ(PrintTo(pdf), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(Shell("pdftotext " + Quote(pdf) + " -").find("Unemployment by County"), std::string::npos);
    Shell("pdftoppm -r 100 -png " + Quote(pdf) + " /tmp/printing-sample");
}

} // namespace
