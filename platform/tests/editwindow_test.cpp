// The edit window's byte limit: the text it is made with, typed keys and pastes.
#include "platform/editwindow.h"
#include "platform/text.h"
#include "registry.h"
#include "testsupport/ui.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextEdit>
#include <string>

namespace {

class EditWindowTest : public WindowTest
{
protected:
    void TearDown() override
    {
        if (edit_)
            WindowDestroy(edit_);
        WindowTest::TearDown();
    }

    /// Makes the edit window over the child window with a limit of `limit` bytes.
    WindowHandle Make(const std::string& text, std::size_t limit)
    {
        EditWindowSpec spec;
        spec.rect = {10, 10, 280, 150};
        spec.maxBytes = limit;
        edit_ = EditWindowCreate(child, spec, text, {});
        return edit_;
    }
    QTextEdit& Edit()
    {
        auto* edit = qobject_cast<QTextEdit*>(WidgetOf(edit_));
        EXPECT_NE(edit, nullptr);
        return *edit;
    }
    /// Puts the cursor after `at` characters of the text.
    void PutCursor(int at)
    {
        QTextCursor cursor = Edit().textCursor();
        cursor.setPosition(at);
        Edit().setTextCursor(cursor);
    }
    void Paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&Edit(), Qt::Key_V, Qt::ControlModifier);
    }

    WindowHandle edit_;
};

} // namespace

TEST_F(EditWindowTest, TheTextItIsMadeWithMustFitTheLimitInProgramBytes)
{
    const std::string full(20, 'x');
    ASSERT_TRUE(Make(full, 20));
    EXPECT_EQ(EditWindowText(edit_), full);
    WindowDestroy(edit_);
    edit_ = {};

    EXPECT_FALSE(Make(full + "y", 20)) << "a longer text is refused";
    EXPECT_FALSE(WindowFirstChild(child)) << "and leaves no window";

    // A letter outside Windows-1252 takes its UTF-8 bytes; one within it a single byte.
    const std::string outside = TextFromUtf8("\xC4\x80\xC4\x80\xC4\x80"); // three A with macron
    const std::string inside = TextFromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9");  // three e acute
    EXPECT_FALSE(Make(outside, 5));
    ASSERT_TRUE(Make(outside, 6));
    WindowDestroy(edit_);
    ASSERT_TRUE(Make(inside, 3));
    EXPECT_EQ(EditWindowText(edit_), inside);
}

TEST_F(EditWindowTest, TypingAndPastingStopAtTheLimit)
{
    ASSERT_TRUE(Make("abcd", 10));
    Edit().setFocus();
    PutCursor(2);
    QTest::keyClicks(&Edit(), QStringLiteral("123456789"));
    EXPECT_EQ(EditWindowText(edit_), "ab123456cd") << "the keys after the limit change nothing";

    // A paste keeps what fits of it, at the cursor, and the cursor goes after the part kept.
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    EXPECT_EQ(EditWindowText(edit_), "ab123cd");
    Paste(QStringLiteral("WXYZ"));
    EXPECT_EQ(EditWindowText(edit_), "ab123WXYcd");
    EXPECT_EQ(Edit().textCursor().position(), 8);

    // Cut at a character: a two-byte letter that does not fit whole is left out, and a paste of
    // which nothing fits leaves the text as it was.
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    Paste(QString::fromUtf8("\xC4\x80\xC4\x80"));
    EXPECT_EQ(EditWindowText(edit_), "ab123WXcd");
    Paste(QStringLiteral("Q"));
    EXPECT_EQ(EditWindowText(edit_), "ab123WXQcd");
    Paste(QStringLiteral("more"));
    EXPECT_EQ(EditWindowText(edit_), "ab123WXQcd");
    EXPECT_EQ(Edit().textCursor().position(), 8);

    // Lines count their separator.
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    Paste(QStringLiteral("\nx"));
    EXPECT_EQ(EditWindowText(edit_), "ab123WX\ncd");
}
