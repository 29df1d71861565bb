// The printer choice: printer names, a stored printer that is gone, and the session it opens.
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/sysdir.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "qel/error.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "workspace/modified.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class PrinterSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        PrtResetRecords();
        ErrReset();
        PrtRegisterPrinterSetupDialog();
        DlgSetTemplateDirectory(std::string(TAVOR_SYSTEM_DIR) + "/dialogs");
    }
    void TearDown() override { PrtCloseSession(); }
};

} // namespace

TEST(PrinterNames, ANativeNameIsShownAsItsDeviceOnItsPort)
{
    struct Case
    {
        const char* native;
        const char* shown;
    };
    const Case kCases[] = {
        {"PDF,pdf,FILE:", "PDF on FILE:"},
        {"Laser=cups,ipp:", "Laser on ipp:"},
        {"Laser,cups", "Laser"}, // no port: the device alone
        {"Laser", "Laser"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(PrtFormatDevice(c.native), c.shown) << c.native;
    EXPECT_EQ(PrtDeviceToFile("Laser,cups,ipp:"), "Laser,cups,FILE:");
}

// The "PrSetup" block keeps a printer by the names of its record: the longest queue name the system
// gives (127 characters, device and port alike) is kept whole, so the stored printer is found in
// the list again.
TEST(PrinterNames, TheLongestQueueNameIsKeptWhole)
{
    PrtRegisterPrinterSetupDialog();
    const DlgSchema* schema = DlgFindSchema(7004);
    ASSERT_NE(schema, nullptr);
    const std::string queue(127, 'q');
    const std::string native = queue + ",cups," + queue;
    PrintSetupRecord r;
    auto* bytes = reinterpret_cast<std::byte*>(&r);
    for (const DlgControl& c : schema->controls) {
        if (c.name == "NativeName")
            DlgFieldSetText(bytes, c.field, native);
        else if (c.name == "UserName")
            DlgFieldSetText(bytes, c.field, PrtFormatDevice(native));
    }
    EXPECT_EQ(std::string(r.nativeName), native);
    EXPECT_EQ(std::string(r.userName), queue + " on " + queue);
}

TEST_F(PrinterSetup, AStoredPrinterThatIsGoneFallsBackToTheDefault)
{
    PrintSetupRecord& setup = PrtSetup();
    setup.specific = 1;
    std::strcpy(setup.nativeName, "Gone,cups,lp9:");
    std::strcpy(setup.userName, "Gone on lp9:");
    {
        TestMsgBoxScript boxes(
            {{"Gone on lp9: is not installed.\nSwitching to the Default printer.", MsgBoxAnswer::Ok}});
        ASSERT_TRUE(PrtOpenSession(std::nullopt, setup, false));
    }
    EXPECT_EQ(setup.specific, 0);
    EXPECT_EQ(std::string(setup.nativeName), PrintDefaultPrinter());
    EXPECT_TRUE(PrtSession().job);
}

TEST_F(PrinterSetup, ThePrintAndPageSetupDialogsChangeThePrinterThroughTheirButton)
{
    PrtRegisterPrintDialog();
    PrtRegisterPageSetupDialog();
    struct Case
    {
        const char* dialog;
        int (*command)();
    };
    for (const Case c : {Case{"Print", &PrtCmdPrint}, Case{"PageSetup", &PrtCmdPageSetup}}) {
        SCOPED_TRACE(c.dialog);
        PrtResetRecords();
        ASSERT_EQ(PrtSetup().specific, 0);
        std::string shown;
        TestWhenShown outer(QString::fromUtf8(c.dialog), [&shown](QWidget& dialog) {
            TestWhenShown pick(QStringLiteral("PrinterSetup"), [](QWidget& setup) {
                auto* list = TestFindChild<QListWidget>(setup, QStringLiteral("Printers"));
                ASSERT_NE(list, nullptr);
                const auto rows = list->findItems(QStringLiteral("PDF on FILE:"), Qt::MatchExactly);
                ASSERT_EQ(rows.size(), 1);
                list->clearSelection();
                list->setCurrentItem(rows.front());
                TestClick(*TestFindChild<QWidget>(setup, QStringLiteral("OK")));
            });
            TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("PrinterSetup")));
            EXPECT_TRUE(pick.Fired());
            shown = TestFindChild<QLabel>(dialog, QStringLiteral("PrinterLine"))->text().toStdString();
            TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
        });
        EXPECT_EQ(c.command(), 0);
        ASSERT_TRUE(outer.Fired());
        EXPECT_EQ(PrtSetup().specific, 1);
        EXPECT_STREQ(PrtSetup().nativeName, "PDF,pdf,FILE:");
        EXPECT_NE(shown.find("PDF on FILE:"), std::string::npos) << shown; // the dialog shows it at once
        EXPECT_FALSE(PrtSession().job); // the command closed the session it reopened
    }
}

TEST_F(PrinterSetup, TheDialogListsThePdfPrinterAndStoresThePick)
{
    PrintSetupRecord& setup = PrtSetup();
    TestWhenShown pick(QStringLiteral("PrinterSetup"), [](QWidget& dialog) {
        auto* list = TestFindChild<QListWidget>(dialog, QStringLiteral("Printers"));
        ASSERT_NE(list, nullptr);
        const auto rows = list->findItems(QStringLiteral("PDF on FILE:"), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        list->clearSelection();
        list->setCurrentItem(rows.front());
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("OK")));
    });
    EXPECT_EQ(PrtCmdPrinterSetup(), 0);
    EXPECT_TRUE(pick.Fired());
    EXPECT_EQ(setup.specific, 1); // picking in the list chooses a specific printer
    EXPECT_STREQ(setup.nativeName, "PDF,pdf,FILE:");
    EXPECT_STREQ(setup.userName, "PDF on FILE:");
    EXPECT_FALSE(setup.descriptionList); // the lists are gone with the dialog
}

// The orientation line grows by " - switching to ..." in the tiled mode: the dialog keeps its width
// and the line shows whole in every mode.
TEST_F(PrinterSetup, ThePrintDialogKeepsItsWidthAsTheOrientationLineChanges)
{
    PrtRegisterPrintDialog();
    std::vector<std::string> problems;
    TestWhenShown shown(QStringLiteral("Print"), [&problems](QWidget& dialog) {
        const int width = dialog.width();
        auto* line = TestFindChild<QLabel>(dialog, QStringLiteral("OrientationLine"));
        ASSERT_NE(line, nullptr);
        for (const char* mode : {"ModeTiled", "ModeActual", "ModeFitted", "ModeTiled"}) {
            TestClick(*TestFindChild<QWidget>(dialog, QString::fromUtf8(mode)));
            QApplication::processEvents();
            if (dialog.width() != width)
                problems.push_back(std::string(mode) + ": width " + std::to_string(dialog.width()));
            if (line->width() < line->fontMetrics().horizontalAdvance(line->text()))
                problems.push_back(std::string(mode) + ": cut \"" + line->text().toStdString() + "\"");
        }
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(PrtCmdPrint(), 0);
    ASSERT_TRUE(shown.Fired());
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

namespace {

/// Picks A4 and Landscape in the printer's own dialog and confirms it.
void ChooseA4Landscape(QWidget& options)
{
    for (auto* radio : options.findChildren<QRadioButton*>())
        if (radio->text().remove(QLatin1Char('&')) == QLatin1String("Landscape"))
            radio->click();
    for (auto* combo : options.findChildren<QComboBox*>())
        if (const int row = combo->findText(QStringLiteral("A4")); row >= 0)
            combo->setCurrentIndex(row);
    qobject_cast<QDialog*>(&options)->accept();
}

/// Whether the printer's own dialog shows A4 and Landscape; then closes it.
bool ShowsA4Landscape(QWidget& options)
{
    bool landscape = false, a4 = false;
    for (auto* radio : options.findChildren<QRadioButton*>())
        if (radio->text().remove(QLatin1Char('&')) == QLatin1String("Landscape"))
            landscape = radio->isChecked();
    for (auto* combo : options.findChildren<QComboBox*>())
        a4 = a4 || combo->currentText() == QLatin1String("A4");
    qobject_cast<QDialog*>(&options)->reject();
    return landscape && a4;
}

/// Runs Printer Setup, picks the PDF printer, opens its Options with `inOptions`, and ends the
/// setup dialog with Cancel.
void OptionsThenCancel(const std::function<void(QWidget&)>& inOptions)
{
    TestWhenShown setup(QStringLiteral("PrinterSetup"), [&inOptions](QWidget& dialog) {
        auto* list = TestFindChild<QListWidget>(dialog, QStringLiteral("Printers"));
        ASSERT_NE(list, nullptr);
        const auto rows = list->findItems(QStringLiteral("PDF on FILE:"), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        list->clearSelection();
        list->setCurrentItem(rows.front());
        TestWhenShown options(QStringLiteral("PrinterOptions"), inOptions);
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Options")));
        EXPECT_TRUE(options.Fired());
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(PrtCmdPrinterSetup(), 0);
    EXPECT_TRUE(setup.Fired());
}

std::string PdfInfo(const std::string& pdf)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdfinfo '" + pdf + "'").c_str(), "r"), pclose);
    char buffer[4096];
    std::size_t n = 0;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

} // namespace

// What the printer's own dialog confirms lasts: it is there when the dialog opens again, in every
// later job (the PDF printer writes A4 landscape sheets), and in the shared INI file that a later
// run reads; the names of the printer it was set for are stored though the setup was cancelled.
TEST_F(PrinterSetup, ThePrintersOptionsLastBeyondTheirDialog)
{
    // The PDF printer's own settings go back to none afterwards, for the tests that print on it.
    struct Forget
    {
        ~Forget()
        {
            for (const char* key : {"Paper", "PaperWidthPt", "PaperHeightPt", "Orientation"})
                ProfileDelete(PlatformSharedIniPath(), "Printer PDF", key);
        }
    } forget;
    OptionsThenCancel(ChooseA4Landscape);
    EXPECT_STREQ(PrtSetup().nativeName, "PDF,pdf,FILE:");
    EXPECT_STREQ(PrtSetup().userName, "PDF on FILE:");
    EXPECT_EQ(ProfileRead(PlatformSharedIniPath(), "Printer PDF", "Orientation"), "Landscape");
    bool shown = false;
    OptionsThenCancel([&shown](QWidget& options) { shown = ShowsA4Landscape(options); });
    EXPECT_TRUE(shown);

    const PrintJobHandle job = PrintJobOpen("PDF,pdf,FILE:");
    ASSERT_TRUE(job);
    const PrintJobAttr attr = PrintJobGetAttr(job);
    EXPECT_EQ(attr.orientation, 1);
    EXPECT_NEAR(attr.sheetWidth, 11.69 * kPrintResolution, 5); // A4 in whole points
    EXPECT_NEAR(attr.sheetHeight, 8.27 * kPrintResolution, 5);
    TestTempDir dir{"tavor printer options"};
    ASSERT_TRUE(PrintJobBeginDocument(job, "sheet", dir.File("sheet.pdf")));
    ASSERT_TRUE(PrintJobEndDocument(job));
    PrintJobClose(job);
    const std::string info = PdfInfo(dir.File("sheet.pdf"));
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
}

// A script's printer set-up, which shows no dialog, stores the printer of the list as a confirmed
// dialog would, and the project counts as changed.
TEST_F(PrinterSetup, AScriptsPrinterSetupStoresTheChoice)
{
    PrtSetNoDialogs(true);
    PrintSetupRecord& setup = PrtSetup();
    setup.specific = 1;
    std::strcpy(setup.userName, "PDF on FILE:");
    std::strcpy(setup.nativeName, "stale");
    WksClearModified();
    EXPECT_EQ(PrtCmdPrinterSetup(), 0);
    PrtSetNoDialogs(false);
    EXPECT_STREQ(setup.nativeName, "PDF,pdf,FILE:");
    EXPECT_FALSE(WksIsUnmodified());
}
