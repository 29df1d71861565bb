// The printer choice: printer names, a stored printer that is gone, and the session it opens.
#include "platform/dialog.h"
#include "platform/print.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "qel/error.h"
#include "testsupport/ui.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <cstring>
#include <gtest/gtest.h>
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
