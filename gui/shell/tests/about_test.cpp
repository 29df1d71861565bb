// The About dialog with its credits, and the question for the user name.
#include "shell/about.h"
#include "shell/prefs.h"
#include "shell_fixture.h"
#include "testsupport/ui.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the About dialog and the user name question for real and works their buttons from
// callbacks. Each TestWhenShown is set up before the call that opens its dialog, since that call
// returns after the dialog has been closed. The fixture registers both dialogs and takes the delay
// out of the credits.
class AboutTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        IniRegisterDialogs();
        AppRegisterAboutDialog();
        AppSetCreditsStepDelay(0);
    }
    void TearDown() override
    {
        // The delay outlives the test, so it is set back to 8 for whatever runs next.
        AppSetCreditsStepDelay(8);
        ShellTest::TearDown();
    }
};

TEST_F(AboutTest, TheCreditsPlayAndTheDialogWorksAgainAfterwards)
{
    ASSERT_FALSE(AppCreditsLines().empty());
    // A failed ASSERT leaves just the callback, not the test; this flag shows that the callback
    // got as far as its last step.
    bool checked = false;
    TestWhenShown about(QStringLiteral("About"), [&checked](QWidget& dialog) {
        auto* version = TestFindChild<QLabel>(dialog, "Version");
        auto* credits = TestFindChild<QPushButton>(dialog, "Credits");
        auto* ok = TestFindChild<QPushButton>(dialog, "OK");
        ASSERT_TRUE(version != nullptr && credits != nullptr && ok != nullptr);
        EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version ")));
        // The version and the notice are white on dark grey.
        for (const char* name : {"Version", "Notice"}) {
            auto* label = TestFindChild<QLabel>(dialog, name);
            ASSERT_NE(label, nullptr);
            // Qt applies a widget's style when it is polished; the palette is read after that so
            // that it holds the final colours.
            label->ensurePolished();
            EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(255, 255, 255)) << name;
            EXPECT_EQ(label->palette().color(label->backgroundRole()), QColor(64, 64, 64)) << name;
        }
        TestClick(*credits); // plays to its end before the click returns
        EXPECT_TRUE(credits->isEnabled());
        EXPECT_TRUE(ok->isEnabled());
        checked = true;
        TestClick(*ok);
    });
    EXPECT_EQ(AppRunAbout(), 1);
    EXPECT_TRUE(about.Fired());
    EXPECT_TRUE(checked);
}

TEST_F(AboutTest, TheUserNameCanOnlyBeConfirmedWhenTyped)
{
    for (const bool ok : {true, false}) {
        TestWhenShown ask(QStringLiteral("UserName"), [ok](QWidget& dialog) {
            auto* name = TestFindChild<QLineEdit>(dialog, "Name");
            auto* button = TestFindChild<QPushButton>(dialog, "OK");
            ASSERT_TRUE(name != nullptr && button != nullptr);
            EXPECT_FALSE(button->isEnabled());
            // Nine characters are typed, so the confirmed name must come back as the first eight,
            // "ariadne9". The Cancel round must leave the string empty.
            TestType(*name, QStringLiteral("ariadne9x"));
            EXPECT_TRUE(button->isEnabled());
            TestClick(ok ? *button : *TestFindChild<QPushButton>(dialog, "Cancel"));
        });
        std::string name;
        EXPECT_EQ(IniAskUserName(name), ok);
        EXPECT_TRUE(ask.Fired());
        EXPECT_EQ(name, ok ? "ariadne9" : "") << "at most eight characters";
    }
}

} // namespace
