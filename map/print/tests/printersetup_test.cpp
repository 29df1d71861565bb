// The printer choice: printer names, a stored printer that is gone, and the session it opens.
#include "platform/dialog.h"
#include "platform/print.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "qel/error.h"
#include "testsupport/ui.h"

#include <QListWidget>
#include <cstring>
#include <gtest/gtest.h>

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
