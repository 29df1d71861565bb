// Test support for what has a face: finding dialogs and widgets by object name, driving real
// widgets with key and mouse events, answering message boxes in order, grabbing window images,
// and running the program itself on Qt's offscreen platform.
#pragma once

#include "platform/handles.h"
#include "platform/msgbox.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QDoubleSpinBox;

/// The visible top-level window with this object name; null when none.
QWidget* TestFindWindow(const QString& objectName);

/// The descendant of `parent` with this object name and class; null when none.
template <typename T> T* TestFindChild(QWidget& parent, const QString& objectName)
{
    return parent.findChild<T*>(objectName);
}

/// The text field of that object name under `parent`: a line edit, or the field of an editable
/// combo box (a field that also offers a list); null when none.
QLineEdit* TestFindTextField(QWidget& parent, const QString& objectName);

/// Runs an action on the top-level window of that object name once it has been shown, from the
/// event loop (so a modal dialog's own loop runs it). The action runs once. Destroying the watcher
/// before the window shows cancels it; Fired tells whether it ran.
class TestWhenShown
{
public:
    TestWhenShown(QString objectName, std::function<void(QWidget&)> action);
    ~TestWhenShown();
    TestWhenShown(const TestWhenShown&) = delete;
    TestWhenShown& operator=(const TestWhenShown&) = delete;

    bool Fired() const;

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

/// The client widget of a framework window (the widget its mouse and key events come from); null
/// when the window has none.
QWidget* TestWindowWidget(WindowHandle window);

/// The number of dark pixels of a framework window's image once it is repainted: the text and
/// lines painted on it (its child widgets are not in the image).
std::size_t TestDarkPixels(WindowHandle window);

/// The widget point of a device point of a window's client area (device y grows upward).
QPoint TestWidgetPoint(const QWidget& client, std::int32_t x, std::int32_t y);

/// A left click in the middle of a widget, through real mouse events.
void TestClick(QWidget& widget);

/// Queues a left click on a widget: it happens when the code under test next dispatches events.
void TestPostClick(QWidget& widget);

/// Replaces a line edit's text by typing: select all, then the keys of the text.
void TestType(QLineEdit& edit, const QString& text);

/// Sets a spin box by typing: select all, type the digits, press Enter.
void TestTypeNumber(QSpinBox& spin, int value);
/// Types a number as the user writes it ("0.75") into a real spin box, then Enter.
void TestTypeNumber(QDoubleSpinBox& spin, const QString& text);

/// Chooses a row of a combo box with the keyboard (Home, then Down as often as needed).
void TestChoose(QComboBox& combo, int row);

/// Clicks the cell of an item view (a grid or a list) at a row and column, scrolled into view;
/// false when the view has no such cell.
bool TestClickCell(QAbstractItemView& view, int row, int column = 0);

/// Edits a cell of an item view as a user does: clicks it, presses F2, replaces the editor's text
/// by typing and presses Enter. False when the cell does not exist or opens no line editor.
bool TestEditCell(QAbstractItemView& view, int row, int column, const QString& text);

/// Chooses an entry of a choice cell as a user does: clicks the cell, presses F2, picks the entry
/// that reads `text` in the editor's list with the keyboard and presses Enter. False when the cell
/// does not exist, opens no list or the list has no such entry.
bool TestChooseInCell(QAbstractItemView& view, int row, int column, const QString& text);

/// Picks a menu item as a user does: a click on the menu's title in the window's menu bar, then on
/// each item of the path in turn ({"Edit", "Arrange", "Group"}), named by their texts without the
/// mnemonic's ampersand and the shortcut. False when an item is missing or disabled (the menu is
/// closed again). An item that opens a modal dialog returns once the dialog has ended.
bool TestPickMenu(QWidget& window, const QStringList& path);

/// The first row of an item view whose text in a column starts with the text; -1 when none.
int TestFindRow(const QAbstractItemView& view, const QString& text, int column = 0);

/// The first column from `from` of an item view whose horizontal header is the text; -1 when none.
int TestFindColumn(const QAbstractItemView& view, const QString& header, int from = 1);

/// Presses a key on a widget (it takes the focus first).
void TestKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

/// The window's current image, as the screen would show it.
QImage TestGrab(QWidget& widget);

/// A copy of an off-screen bitmap's image, rows from the top as any image; null when the bitmap
/// does not exist.
QImage TestBitmapImage(BitmapHandle bitmap);

/// One box a test expects: a text that the box's text contains, and the answer to give.
struct TestExpectedBox
{
    std::string textContains;
    MsgBoxAnswer answer = MsgBoxAnswer::Ok;
};

/// Answers message boxes in the order given while it lives. A box that does not match the next
/// expectation, or comes after the last, fails the test (and is answered Cancel); expectations
/// still unanswered when it ends fail it too.
class TestMsgBoxScript
{
public:
    explicit TestMsgBoxScript(std::vector<TestExpectedBox> expected);
    ~TestMsgBoxScript();
    TestMsgBoxScript(const TestMsgBoxScript&) = delete;
    TestMsgBoxScript& operator=(const TestMsgBoxScript&) = delete;

    /// The boxes seen so far.
    const std::vector<MsgBoxRequest>& Seen() const { return seen_; }

private:
    std::vector<TestExpectedBox> expected_;
    std::vector<MsgBoxRequest> seen_;
    std::size_t next_ = 0;
    MsgBoxResponder previous_;
};

/// What a program run gave.
struct TestProgramRun
{
    int exitCode = -1; // -1: it did not start or did not end normally
    std::string out;
    std::string err;
};

/// Runs a program with arguments on Qt's offscreen platform and waits for it to end. `extraEnv`
/// adds or replaces environment variables.
TestProgramRun TestRunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& extraEnv = {});

/// The same for the Tavor program of this build (bin/tavor), with the build's system directory.
TestProgramRun TestRunTavor(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& extraEnv = {});
