/*
 * Runs dialogs, their owners and message boxes as a user would and checks what ends up in the
 * caller's record, the event log and the window tree. A schema ties the controls of a .ui file to
 * the fields of a state record; it is registered first, then DlgModal, or DlgCreate with DlgRun,
 * opens the dialog by its template number. These calls block, so clicks are armed beforehand with
 * TestWhenShown or queued with a zero timer and run inside the dialog's loop. Fired tells whether
 * such a script ran at all. Modeless dialogs live until DlgClose.
 */
#include "msgbox_internal.h"
#include "platform/dialog.h"
#include "registry.h"
#include "resource_internal.h"
#include "resources/pictures.h"
#include "testsupport/ui.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The test for broken schemas searches the verifier's messages for this number as the text 9901,
// so the two have to change together.
constexpr std::uint16_t kTestTemplate = 9901;

// The state record behind the test dialog. Its defaults are what a cancelled dialog must leave
// alone, and the OK and Cancel test types other values, so that a wrong or a missing store shows.
struct TestSettings
{
    char title[40] = "Counties";
    std::int16_t count = 3;
    std::uint8_t enabled = 1;
    std::int16_t mode = 1;
    std::int16_t shape = 0;
    double scale = 1.5;
    DlgListHandle layers;
    std::int32_t layer = -1;
    ColourValue colour = kColourBlack;
    char note[20] = "";
};

// Names must match the widget names in the .ui file, and the order matters: tests reach Title as
// control 2, Count as 3 and Enabled as 4, and take Note off as the last one. Where a control has
// an event code, such as 2716 for Title and 2717 for Apply, filters see that code when the user
// works it.
DlgSchema TestSchema()
{
    using S = TestSettings;
    const auto notSaved = DlgControlFlags::NotSaved;
    return {kTestTemplate,
            TAVOR_SOURCE_DIR "/platform/tests/dialogs/testsettings.ui",
            sizeof(S),
            {
                {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, 0, 0},
                {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
                {100, "Title", DlgControlType::Edit, DlgBind(&S::title), {}, 2716, 0},
                {101, "Count", DlgControlType::Spin, DlgBind(&S::count), {}, 0, 0},
                {102, "Enabled", DlgControlType::Check, DlgBind(&S::enabled), {}, 0, 0},
                {103, "Mode", DlgControlType::Radio, DlgBind(&S::mode), {}, 0, 0},
                {104, "Shape", DlgControlType::Combo, DlgBind(&S::shape), {}, 0, 0},
                {105, "Scale", DlgControlType::Edit, DlgBind(&S::scale), {}, 0, 0},
                {106, "Layers", DlgControlType::LayerList, DlgBind(&S::layers), {}, 2718, 0},
                {107, "Layer", DlgControlType::Layer, DlgBind(&S::layer), {}, 0, 0},
                {108, "Colour", DlgControlType::Colour, DlgBind(&S::colour), {}, 0, 0},
                {109, "Apply", DlgControlType::Button, {}, notSaved, 2717, 0},
                {110, "Note", DlgControlType::Label, DlgBind(&S::note), notSaved, 0, 0},
            }};
}

class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registering replaces an earlier schema of the same number, so each test starts with the
        // good one even after another test has registered a broken one.
        ASSERT_TRUE(DlgRegister(TestSchema()));
        ClrRegisterDialogs();
    }
};

template <typename T> T& Child(QWidget& dialog, const char* name)
{
    T* child = TestFindChild<T>(dialog, QString::fromLatin1(name));
    // Throws instead of returning, because the function gives a reference and callers could not
    // check that for null.
    if (child == nullptr)
        throw std::runtime_error(std::string("no widget ") + name);
    return *child;
}

/// Records the codes that reach a filter.
struct EventLog
{
    std::vector<std::uint16_t> codes;
    std::vector<std::uint16_t> items;

    // The filter keeps a pointer to this log, so the log must outlive the dialog, whose Destroy
    // event is still recorded. Both vectors grow together: the same index means the same event.
    DlgFilter Filter()
    {
        return [this](Dialog&, const DlgEvent& event) {
            codes.push_back(event.code.value);
            items.push_back(event.item);
            return std::intptr_t{1};
        };
    }
};

} // namespace

TEST_F(DialogTest, OkStoresTheEditedValuesAndCancelDoesNot)
{
    for (const bool ok : {true, false}) {
        // A new record for each round; otherwise the values stored by OK would be the start of the
        // Cancel round.
        TestSettings settings;
        TestWhenShown edit(QStringLiteral("TestSettings"), [ok](QWidget& dialog) {
            TestType(Child<QLineEdit>(dialog, "Title"), QStringLiteral("Rivers"));
            TestTypeNumber(Child<QSpinBox>(dialog, "Count"), 42);
            TestClick(Child<QCheckBox>(dialog, "Enabled"));
            TestClick(Child<QRadioButton>(dialog, "ModeBoth"));
            TestChoose(Child<QComboBox>(dialog, "Shape"), 2);
            TestType(Child<QLineEdit>(dialog, "Scale"), QStringLiteral("0.25"));
            TestClick(Child<QPushButton>(dialog, ok ? "OK" : "Cancel"));
        });
        EXPECT_EQ(DlgModal({}, kTestTemplate, settings), ok ? kDlgOk : kDlgCancel) << DlgLastError();
        EXPECT_TRUE(edit.Fired());
        if (ok) {
            EXPECT_STREQ(settings.title, "Rivers");
            EXPECT_EQ(settings.count, 42);
            EXPECT_EQ(settings.enabled, 0);
            EXPECT_EQ(settings.mode, 2);
            EXPECT_EQ(settings.shape, 2);
            EXPECT_EQ(settings.scale, 0.25);
        } else {
            const TestSettings untouched;
            EXPECT_STREQ(settings.title, untouched.title);
            EXPECT_EQ(settings.count, untouched.count);
            EXPECT_EQ(settings.enabled, untouched.enabled);
            EXPECT_EQ(settings.mode, untouched.mode);
            EXPECT_EQ(settings.shape, untouched.shape);
            EXPECT_EQ(settings.scale, untouched.scale);
        }
    }
}

// Text that is no number leaves the field's number as it was, and the field shows it again once
// it is left, so that what OK stores is what the dialog shows.
TEST_F(DialogTest, ANumberFieldLeftWithoutANumberShowsTheNumberItKeeps)
{
    TestSettings settings;
    TestWhenShown edit(QStringLiteral("TestSettings"), [](QWidget& dialog) {
        auto& scale = Child<QLineEdit>(dialog, "Scale");
        const QString shown = scale.text();
        scale.setFocus();
        scale.selectAll();
        QTest::keyClicks(&scale, QStringLiteral("abc")); // typed over the number, never empty
        // Sent directly, so that the field is left even where the test window never got the real
        // focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&scale, &out);
        // Checked before OK, because it is the shown text that must match what is stored.
        EXPECT_EQ(scale.text(), shown);
        TestClick(Child<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings), kDlgOk) << DlgLastError();
    EXPECT_TRUE(edit.Fired());
    EXPECT_EQ(settings.scale, TestSettings{}.scale);
}

TEST_F(DialogTest, EscapeCancelsAndEnterIsOk)
{
    TestSettings settings;
    TestWhenShown escape(QStringLiteral("TestSettings"), [](QWidget& dialog) {
        TestType(Child<QLineEdit>(dialog, "Title"), QStringLiteral("Lost"));
        // The key goes to the edit field, so it ends the dialog only if the field lets it through;
        // the same holds for Return below.
        TestKey(Child<QLineEdit>(dialog, "Title"), Qt::Key_Escape);
    });
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings), kDlgCancel);
    EXPECT_STREQ(settings.title, "Counties");

    TestWhenShown enter(QStringLiteral("TestSettings"), [](QWidget& dialog) {
        TestType(Child<QLineEdit>(dialog, "Title"), QStringLiteral("Kept"));
        TestKey(Child<QLineEdit>(dialog, "Title"), Qt::Key_Return);
    });
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings), kDlgOk);
    EXPECT_STREQ(settings.title, "Kept");
}

TEST_F(DialogTest, TheSchemaReadsAndWritesTheRecordWithNoWindow)
{
    TestSettings settings;
    // Works on settings itself, not on a copy: the checks further down read its fields directly
    // after SetText.
    DlgAttrRecord attr(kTestTemplate, &settings);
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr.StateSize(), sizeof(TestSettings));

    // Template order and lookup by name, ignoring case.
    std::vector<std::string> names;
    // Next(-1) gives the first control, and a negative result ends the walk, so -1 serves as both
    // ends.
    for (int i = attr.Next(-1); i >= 0; i = attr.Next(i))
        names.push_back(attr.Control(i).name);
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(names[2], "Title");
    EXPECT_EQ(attr.Find("title"), 2);
    EXPECT_EQ(attr.Find("NoSuchControl"), -1);

    struct Case
    {
        const char* name;
        DlgValueKind kind;
        const char* written; // text put with SetText
        const char* read;    // what GetText gives afterwards
    };
    const Case cases[] = {
        {"Title", DlgValueKind::Text, "A title longer than the forty characters that fit",
         "A title longer than the forty character"}, // 39 bytes and the NUL
        {"Count", DlgValueKind::Short, "-12", "-12"},
        {"Enabled", DlgValueKind::Byte, "0", "0"},
        {"Scale", DlgValueKind::Double, "0.1", "0.1"},
        {"Colour", DlgValueKind::Long, "4294967295", "4294967295"},
    };
    // The kind follows the type of the bound field: int16_t gives Short, uint8_t gives Byte, a
    // colour gives Long.
    for (const Case& c : cases) {
        const int index = attr.Find(c.name);
        EXPECT_EQ(attr.Control(index).ValueKind(), c.kind) << c.name;
        EXPECT_TRUE(attr.SetText(index, c.written)) << c.name;
        EXPECT_EQ(attr.GetText(index).value_or("?"), c.read) << c.name;
    }
    EXPECT_EQ(settings.count, -12);
    EXPECT_EQ(settings.scale, 0.1);
    EXPECT_EQ(settings.colour.value, 0xFFFFFFFFu);
    // An emptied real holds no number, not the number it had.
    EXPECT_TRUE(attr.SetText(attr.Find("Scale"), " "));
    EXPECT_EQ(settings.scale, kDlgNoNumber);
    settings.scale = 0.1;

    // Numbers: a text control has no 32-bit value; numbers out of a field's range are refused.
    EXPECT_FALSE(attr.GetValue(attr.Find("Title")));
    // 40000 is above 32767, the most an int16_t holds, and 12abc is only partly a number. A
    // refused text must leave the field at -12, not half changed.
    EXPECT_FALSE(attr.SetText(attr.Find("Count"), "40000"));
    EXPECT_FALSE(attr.SetText(attr.Find("Count"), "12abc"));
    EXPECT_EQ(settings.count, -12);
    EXPECT_TRUE(attr.SetReal(attr.Find("Count"), 6.9999999));
    EXPECT_EQ(settings.count, 7); // snapped, not truncated to 6
    EXPECT_TRUE(attr.SetValue(attr.Find("Mode"), 2));
    EXPECT_EQ(*attr.GetReal(attr.Find("Mode")), 2.0);
    // The same 32 bits that GetText showed as 4294967295 are -1 as a signed value.
    EXPECT_EQ(*attr.GetValue(attr.Find("Colour")), -1);

    // Unbound controls hold nothing; their flags and types are there for the block writer.
    const int apply = attr.Find("Apply");
    EXPECT_FALSE(attr.GetText(apply));
    EXPECT_TRUE(attr.Data(apply).empty());
    EXPECT_TRUE(DlgHasFlag(attr.Control(apply).flags, DlgControlFlags::NotSaved));
    EXPECT_EQ(attr.Data(attr.Find("Scale")).size(), sizeof(double));

    // Without a record only the schema answers.
    DlgAttrRecord bare(kTestTemplate, nullptr);
    // The size comes from the schema, so it is known without a record. Template 4 has no schema,
    // so the record made for it below is false.
    EXPECT_EQ(bare.StateSize(), sizeof(TestSettings));
    EXPECT_FALSE(bare.GetText(bare.Find("Title")));
    EXPECT_FALSE(DlgAttrRecord(4, nullptr));
}

TEST_F(DialogTest, FilterSeesInitFirstThenControlEventsAndDestroyLast)
{
    TestSettings settings;
    EventLog log;
    TestWhenShown press(QStringLiteral("TestSettings"), [](QWidget& dialog) {
        TestType(Child<QLineEdit>(dialog, "Title"), QStringLiteral("x"));
        TestClick(Child<QPushButton>(dialog, "Apply"));
        TestClick(Child<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings, log.Filter()), kDlgOk);
    // The next lines index the log and cut off its ends, which needs enough codes; ASSERT leaves
    // the test before they run.
    ASSERT_GE(log.codes.size(), 5u);
    EXPECT_EQ(log.codes.front(), 2611);
    EXPECT_EQ(log.codes[1], 1230);
    EXPECT_EQ(log.codes.back(), 1236);
    // Typing "x" after clearing raised the title's event twice; Apply raised its own.
    const std::vector<std::uint16_t> middle(log.codes.begin() + 2, log.codes.end() - 1);
    const auto count = [&](std::uint16_t code) { return std::count(middle.begin(), middle.end(), code); };
    EXPECT_EQ(count(2716), 2);
    EXPECT_EQ(count(2717), 1);
    // The position of the first 2717 among the codes is also the position of its item, and 109 is
    // Apply's number.
    EXPECT_EQ(log.items[static_cast<std::size_t>(std::find(log.codes.begin(), log.codes.end(), 2717) -
                                                 log.codes.begin())],
              109);
}

TEST_F(DialogTest, ItemActionsOnAModelessDialog)
{
    TestSettings settings;
    // Three rows, tagged 20, 21 and 22 below. The tag, not the row number, is what a drop-down
    // stores for the chosen row. The test holds the first reference until it frees it.
    const DlgListHandle layers = DlgListCreate(3, 2, 0x0101FE00);
    const char* names[] = {"Counties", "Roads", "Towns"};
    for (int row = 0; row < 3; ++row)
        DlgListSetCell(layers, row, 0, names[row], static_cast<std::uint32_t>(20 + row));
    DlgListRowState(layers, 1, DlgRowOp::Disable);

    Dialog* dialog = DlgCreate({}, kTestTemplate, settings);
    ASSERT_NE(dialog, nullptr) << DlgLastError();
    QWidget& window = *WidgetOf(DlgWindow(*dialog));

    // The list control shows the list and takes a reference.
    ASSERT_TRUE(DlgAttachList(*dialog, 106, layers));
    DlgListFree(layers);
    // DlgListFree gave up the test's reference only; the dialog's own keeps the list alive.
    EXPECT_TRUE(DlgListExists(layers));
    auto& view = Child<QListWidget>(window, "Layers");
    ASSERT_EQ(view.count(), 3);
    EXPECT_EQ(view.item(2)->text(), QStringLiteral("Towns"));
    EXPECT_FALSE(view.item(1)->flags() & Qt::ItemIsEnabled);
    DlgShow(*dialog);
    TestClick(*view.viewport()); // settle the view's geometry
    view.clearSelection();
    // Called for its effect: it clears the mark that the settling click may have set, so that the
    // answer after the next click is about that click alone.
    DlgChanged(*dialog, 106);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualItemRect(view.item(2)).center());
    // The click in the widget has to reach the list itself, where row 2 is now selected.
    EXPECT_EQ(DlgListRowState(layers, 2, DlgRowOp::IsSelected), 1);
    EXPECT_TRUE(DlgChanged(*dialog, 106));
    EXPECT_FALSE(DlgChanged(*dialog, 106)); // cleared once asked

    // A drop-down with a list holds the chosen row's tag.
    ASSERT_TRUE(DlgAttachList(*dialog, 107, layers));
    auto& layer = Child<QComboBox>(window, "Layer");
    EXPECT_EQ(layer.count(), 3);
    // Row 2 reads as 22, its tag. Setting 20 works the other way and finds row 0, Counties.
    TestChoose(layer, 2);
    EXPECT_EQ(DlgReadItem(*dialog, 107), 22);
    EXPECT_TRUE(DlgSetItemValue(*dialog, 107, 20));
    EXPECT_EQ(layer.currentText(), QStringLiteral("Counties"));

    // Enable, show, button down, refill, set text, the window of a control.
    EXPECT_TRUE(DlgEnableItem(*dialog, 109, false));
    EXPECT_FALSE(Child<QPushButton>(window, "Apply").isEnabled());
    EXPECT_TRUE(DlgShowItem(*dialog, 110, false));
    EXPECT_TRUE(Child<QLabel>(window, "Note").isHidden());
    EXPECT_TRUE(DlgButtonDown(*dialog, 102, false));
    EXPECT_FALSE(Child<QCheckBox>(window, "Enabled").isChecked());
    EXPECT_FALSE(DlgChanged(*dialog, 102)); // not the user's doing
    {
        // The lock reaches the record the dialog works on while it is open. As gives null for a
        // type that does not fit that record, such as double.
        DlgStateLock lock(*dialog);
        ASSERT_NE(lock.As<TestSettings>(), nullptr);
        EXPECT_EQ(lock.As<double>(), nullptr);
        std::strcpy(lock.As<TestSettings>()->title, "From the record");
    }
    // Writing to the record does not touch the control, which keeps the old title until DlgRefill
    // copies the new one into it.
    EXPECT_EQ(Child<QLineEdit>(window, "Title").text(), QStringLiteral("Counties"));
    EXPECT_TRUE(DlgRefill(*dialog, 100));
    EXPECT_EQ(Child<QLineEdit>(window, "Title").text(), QStringLiteral("From the record"));
    EXPECT_TRUE(DlgSetItemText(*dialog, 110, "Note text"));
    EXPECT_EQ(Child<QLabel>(window, "Note").text(), QStringLiteral("Note text"));
    EXPECT_EQ(WidgetOf(DlgItemWindow(*dialog, 101)), &Child<QSpinBox>(window, "Count"));
    EXPECT_FALSE(DlgItemWindow(*dialog, 999));
    EXPECT_FALSE(DlgEnableItem(*dialog, 999, true));

    // Closing keeps the state: the caller's record gets the dialog's values, the list its handle.
    DlgClose(dialog);
    EXPECT_STREQ(settings.title, "From the record");
    EXPECT_EQ(settings.layers, layers);
    // The tag of Counties, as set through DlgSetItemValue, not its row number 0.
    EXPECT_EQ(settings.layer, 20);
    EXPECT_FALSE(DlgListExists(layers)); // the dialog's references were the last ones
}

TEST_F(DialogTest, FilterEndsTheDialogAndPostedEventsArriveInTheLoop)
{
    TestSettings settings;
    std::vector<std::intptr_t> seen;
    const auto filter = [&](Dialog& dialog, const DlgEvent& event) -> std::intptr_t {
        // The posted event waits in the queue and reaches the filter once the loop runs; there
        // DlgEnd makes 7 the result of DlgRun.
        if (event.Is(FrameworkEvent::Show))
            DlgPost(dialog, EventCode(2730), 5, 6);
        if (event.code.value == 2730) {
            seen.push_back(event.p1 + event.p2);
            DlgEnd(dialog, 7);
        }
        if (event.code.value == 2731)
            return 99;
        return 1;
    };
    Dialog* dialog = DlgCreate({}, kTestTemplate, settings, filter);
    ASSERT_NE(dialog, nullptr);
    // A send needs no running loop and hands back what the filter returned.
    EXPECT_EQ(DlgSend(*dialog, EventCode(2731)), 99);
    EXPECT_EQ(DlgRun(*dialog), 7);
    // One entry, 5 + 6, so the posted event came exactly once with both its values.
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{11}));
    DlgClose(dialog);
}

TEST_F(DialogTest, AModelessDialogKeptBetweenUsesRunsAgainUntilItEndsAgain)
{
    TestSettings settings;
    Dialog* dialog = DlgCreate({}, kTestTemplate, settings);
    ASSERT_NE(dialog, nullptr);
    for (const int answer : {kDlgOk, kDlgCancel}) {
        bool shown = false;
        // Queued before DlgRun but run by its loop, so it sees the dialog shown and can end it.
        // The captured references stay valid because DlgRun returns within the same pass.
        QTimer::singleShot(0, [&] {
            shown = WindowIsVisible(DlgWindow(*dialog));
            DlgEnd(*dialog, answer);
        });
        EXPECT_EQ(DlgRun(*dialog), answer);
        EXPECT_TRUE(shown) << "run ending with " << answer;
        // Ending a run hides the window but keeps the dialog, so the second pass can run it again.
        EXPECT_FALSE(WindowIsVisible(DlgWindow(*dialog)));
        QCoreApplication::processEvents(); // a timer left over would end the next run
    }
    DlgClose(dialog);
}

TEST_F(DialogTest, AModelessDialogRunFromAModalOneTakesInputAndIsModelessAgainAfter)
{
    // Run from a modal dialog's button, a kept dialog that stayed modeless would be blocked by
    // the modal one while its own loop runs, and neither could be ended.
    TestSettings settings, keptSettings;
    Dialog* kept = DlgCreate({}, kTestTemplate, keptSettings);
    ASSERT_NE(kept, nullptr);
    // A QPointer turns null if the window is destroyed, so it can be tested before its use after
    // the run.
    QPointer<QWidget> keptWindow;
    bool keptOnTop = false;
    bool ran = false;
    const auto filter = [&](Dialog& modal, const DlgEvent& event) -> std::intptr_t {
        // The flag keeps a second Show of the modal dialog from starting the kept one again.
        if (event.Is(FrameworkEvent::Show) && !ran) {
            ran = true;
            // The outer timer waits until the modal dialog's loop runs, as a button press would.
            // The inner one is queued before DlgRun(*kept), so the kept dialog's loop runs it;
            // there it notes the active modal window and ends the kept dialog. Only then does the
            // outer one go on to end the modal dialog.
            QTimer::singleShot(0, [&] {
                QWidget* modalWindow = QApplication::activeModalWidget();
                QTimer::singleShot(0, [&, modalWindow] {
                    keptWindow = QApplication::activeModalWidget();
                    keptOnTop = keptWindow != nullptr && keptWindow != modalWindow;
                    DlgEnd(*kept, kDlgOk);
                });
                EXPECT_EQ(DlgRun(*kept), kDlgOk);
                DlgEnd(modal, kDlgOk);
            });
        }
        return 1;
    };
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings, filter), kDlgOk);
    EXPECT_TRUE(keptOnTop) << "the kept dialog is not on top of the modal one";
    ASSERT_TRUE(keptWindow);
    EXPECT_EQ(keptWindow->windowModality(), Qt::NonModal) << "the kept dialog stays modal after its run";
    DlgClose(kept);
}

TEST_F(DialogTest, TheColourButtonOpensThePicker)
{
    TestSettings settings;
    // Both scripts are armed before the first dialog opens. The click on Colour does not return
    // until the picker has closed, so the OK after it goes to the settings dialog.
    TestWhenShown picker(QStringLiteral("ColourPicker"), [](QWidget& dialog) {
        TestClick(Child<QAbstractButton>(dialog, "Swatch5")); // red
        TestClick(Child<QPushButton>(dialog, "OK"));
    });
    TestWhenShown settingsDialog(QStringLiteral("TestSettings"), [](QWidget& dialog) {
        TestClick(Child<QPushButton>(dialog, "Colour"));
        TestClick(Child<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(DlgModal({}, kTestTemplate, settings), kDlgOk);
    EXPECT_TRUE(picker.Fired());
    EXPECT_EQ(settings.colour, ClrExplicit(255, 0, 0));
}

TEST_F(DialogTest, UnknownTemplatesWrongSizesAndMissingControlsFailClearly)
{
    TestSettings settings;
    EXPECT_EQ(DlgModal({}, 4, settings), kDlgFailed);
    EXPECT_EQ(DlgLastError(), "no dialog template 4");
    // A record one byte shorter than the schema's is refused, since storing the values could write
    // past its end.
    EXPECT_EQ(DlgModal({}, kTestTemplate, &settings, sizeof settings - 1), kDlgFailed);
    EXPECT_NE(DlgLastError().find("state record"), std::string::npos);

    // A schema naming a control the file does not have, and missing one the file has.
    DlgSchema broken = TestSchema();
    // Turns control 2, Title, into a name the file lacks; the next line leaves Note out. The
    // schema still agrees with itself, so registering succeeds and the mismatch shows only when it
    // is held against the file.
    broken.controls[2].name = "Heading";
    broken.controls.pop_back();
    ASSERT_TRUE(DlgRegister(broken));
    EXPECT_EQ(DlgCreate({}, kTestTemplate, settings), nullptr);
    EXPECT_NE(DlgLastError().find("'Heading' is missing"), std::string::npos) << DlgLastError();
    std::string problems;
    // The verifier may report on other registered templates too; only the messages about this one
    // count here.
    for (const std::string& problem : DlgVerifyTemplates())
        if (problem.find("9901") != std::string::npos)
            problems += problem + "\n";
    EXPECT_NE(problems.find("'Heading' is missing from the file"), std::string::npos) << problems;
    EXPECT_NE(problems.find("'Title' (item 100) is not in the schema"), std::string::npos) << problems;
    EXPECT_NE(problems.find("'Note' (item 110) is not in the schema"), std::string::npos) << problems;

    // Schemas that break their own rules are refused.
    DlgSchema duplicate = TestSchema();
    // TITLE clashes with Title because names are compared without case, and an offset equal to the
    // record's size starts just past its end. Each gives one message, in control order, which the
    // checks of own[0] and own[1] rely on.
    duplicate.controls[3].name = "TITLE";
    duplicate.controls[4].field.offset = sizeof(TestSettings);
    const std::vector<std::string> own = DlgVerifySchema(duplicate);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0].find("appears twice"), std::string::npos);
    EXPECT_NE(own[1].find("outside the state record"), std::string::npos);
    EXPECT_FALSE(DlgRegister(duplicate));
}

TEST_F(DialogTest, ADialogTallerThanTheScreenScrollsAndTheWheelChangesNoSetting)
{
    // A number of its own leaves the schema of the other tests registered as it is.
    constexpr std::uint16_t kTallTemplate = 9903;
    struct Tall
    {
        std::int16_t shape = 1;
    };
    const DlgSchema schema{
        kTallTemplate,
        TAVOR_SOURCE_DIR "/platform/tests/dialogs/testtall.ui",
        sizeof(Tall),
        {{kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
         {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
         {100, "Shape", DlgControlType::Combo, DlgBind(&Tall::shape), {}, 0, 0}}};
    ASSERT_TRUE(DlgRegister(schema));
    Tall tall;
    TestWhenShown check(QStringLiteral("TestTall"), [](QWidget& dialog) {
        const QRect screen = dialog.screen()->availableGeometry();
        EXPECT_LE(dialog.frameGeometry().height(), screen.height());
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // A range above 0 means the content is taller than the view, so there is something to
        // scroll.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        // The wheel over the combo box, which has not the focus, scrolls the dialog.
        auto& shape = Child<QComboBox>(dialog, "Shape");
        Child<QPushButton>(dialog, "Cancel").setFocus();
        const QPointF at(shape.width() / 2.0, shape.height() / 2.0);
        // -120 is one notch of the wheel towards the user. A plain QComboBox would normally step
        // to another entry even without the focus; here the index must stay at 1 while the scroll
        // bar moves.
        QWheelEvent down(at, shape.mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&shape, &down);
        EXPECT_EQ(shape.currentIndex(), 1);
        EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
        TestClick(Child<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(DlgModal({}, kTallTemplate, tall), kDlgOk) << DlgLastError();
    EXPECT_TRUE(check.Fired());
    EXPECT_EQ(tall.shape, 1);
}

namespace {

/// A frame for tests whose dialogs need an owner; it goes when the test ends.
class OwnedDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        // An override hides the base's SetUp, so without this call no schema would be registered.
        DialogTest::SetUp();
        frame = WindowCreate({}, WindowClass{"Frame", {}, 0, {}, {}, kRgbWhite}, {{0, 0, 800, 600}, true});
        ASSERT_TRUE(frame);
    }
    void TearDown() override
    {
        // A test that destroys the frame itself empties the handle, so no stale one arrives here.
        // Settle then lets the destroyed widgets go before the next test.
        WindowDestroy(frame);
        Settle();
    }

    WindowHandle frame;
};

} // namespace

TEST_F(OwnedDialogTest, ADialogIsAWindowFoundByItsHandleThatSendsAndPostsReach)
{
    TestSettings settings;
    std::vector<std::intptr_t> posted;
    // 2730 collects what was posted and 2731 answers 99, so a posted and a sent event can be told
    // apart.
    const auto filter = [&](Dialog&, const DlgEvent& event) -> std::intptr_t {
        if (event.code.value == 2730)
            posted.push_back(event.p1 + event.p2);
        return event.code.value == 2731 ? 99 : 1;
    };
    Dialog* dialog = DlgCreate(frame, kTestTemplate, settings, filter);
    ASSERT_NE(dialog, nullptr) << DlgLastError();
    const WindowHandle window = DlgWindow(*dialog);
    // The handle leads back to the dialog, and a window that is no dialog gives null.
    EXPECT_EQ(DlgFind(window), dialog);
    EXPECT_EQ(DlgFind(frame), nullptr);
    EXPECT_EQ(WindowKindOf(window), WindowKind::Dialog);
    EXPECT_EQ(WindowParent(window), frame);
    EXPECT_EQ(WidgetOf(window)->parentWidget(), WidgetOf(frame));
    EXPECT_FALSE(WindowFirstChild(frame)); // owned, not one of the frame's child windows

    // The controls are the dialog's children, in template order.
    const WindowHandle ok = DlgItemWindow(*dialog, kDlgItemOk);
    EXPECT_EQ(WindowKindOf(ok), WindowKind::Control);
    EXPECT_EQ(WindowParent(ok), window);
    EXPECT_EQ(WindowFirstChild(window), ok);
    EXPECT_EQ(WindowNextSibling(ok), DlgItemWindow(*dialog, kDlgItemCancel));

    // A send answers at once, a post waits for the loop; a close request is the close box.
    EXPECT_EQ(EventSend(window, EventCode(2731)), 99);
    EXPECT_TRUE(EventPost(window, EventCode(2730), 5, 6));
    // Still empty: the post waits in the queue until Settle runs it, without any DlgRun.
    EXPECT_TRUE(posted.empty());
    Settle();
    EXPECT_EQ(posted, (std::vector<std::intptr_t>{11}));
    // Posted before DlgRun and delivered in its loop, where it ends the run as Cancel. The window
    // is still there afterwards; it goes with its controls at DlgClose.
    EXPECT_TRUE(EventPost(window, FrameworkEvent::CloseRequest));
    EXPECT_EQ(DlgRun(*dialog), kDlgCancel);
    EXPECT_TRUE(WindowExists(window));
    DlgClose(dialog);
    EXPECT_FALSE(WindowExists(window));
    EXPECT_FALSE(WindowExists(ok));
    EXPECT_EQ(DlgFind(window), nullptr);
}

TEST_F(OwnedDialogTest, DestroyingTheOwnerEndsItsDialogsAndAStaleOwnerIsRefused)
{
    TestSettings settings;
    EventLog log;
    Dialog* dialog = DlgCreate(frame, kTestTemplate, settings, log.Filter());
    ASSERT_NE(dialog, nullptr) << DlgLastError();
    const WindowHandle window = DlgWindow(*dialog);
    const WindowHandle title = DlgItemWindow(*dialog, 100);
    DlgShow(*dialog);
    // A copy, because frame is emptied below and the stale handle is needed for the last check.
    const WindowHandle owner = frame;
    ASSERT_TRUE(WindowDestroy(owner));
    // Without this, TearDown would destroy the same frame a second time.
    frame = {};
    EXPECT_EQ(log.codes.back(), 1236);
    EXPECT_FALSE(WindowExists(window));
    EXPECT_FALSE(WindowExists(title));
    // The Dialog object outlives its window: it can be used until DlgClose, but its window and
    // item handles are empty.
    EXPECT_FALSE(DlgWindow(*dialog));
    EXPECT_FALSE(DlgItemWindow(*dialog, 100));
    EXPECT_EQ(DlgRun(*dialog), kDlgCancel); // it ended with its window
    Settle();                               // the window's widgets go
    EXPECT_FALSE(DlgEnableItem(*dialog, 100, false));
    const std::size_t events = log.codes.size();
    // The log's filter returns 1 for each event, so 0 means that the send did not reach it.
    EXPECT_EQ(DlgSend(*dialog, EventCode(2731)), 0);
    DlgClose(dialog);
    EXPECT_EQ(log.codes.size(), events); // Destroy came once

    EXPECT_EQ(DlgModal(owner, kTestTemplate, settings), kDlgFailed);
    EXPECT_NE(DlgLastError().find("owner window"), std::string::npos) << DlgLastError();
}

TEST_F(OwnedDialogTest, ABoxBelongsToItsOwnersWindowAndIsModalToIt)
{
    TestSettings settings;
    Dialog* dialog = DlgCreate(frame, kTestTemplate, settings);
    ASSERT_NE(dialog, nullptr) << DlgLastError();
    DlgShow(*dialog);
    QWidget* dialogWidget = WidgetOf(DlgWindow(*dialog));
    struct Case
    {
        const char* what;
        WindowHandle owner;
        MsgBoxStyle modality;
        QWidget* parent;
        Qt::WindowModality expected;
    };
    // The box's parent is the window its owner belongs to, so a control leads to its dialog. With
    // an owner the box blocks that window and those above it; with none, or with TaskModal, it
    // blocks the whole application.
    const Case cases[] = {
        {"no owner", {}, MsgBoxStyle::Ok, nullptr, Qt::ApplicationModal},
        {"the frame", frame, MsgBoxStyle::Ok, WidgetOf(frame), Qt::WindowModal},
        {"the dialog", DlgWindow(*dialog), MsgBoxStyle::Ok, dialogWidget, Qt::WindowModal},
        {"a control", DlgItemWindow(*dialog, 100), MsgBoxStyle::Ok, dialogWidget, Qt::WindowModal},
        {"task modal", DlgWindow(*dialog), MsgBoxStyle::TaskModal, dialogWidget, Qt::ApplicationModal},
    };
    for (const Case& c : cases) {
        TestWhenShown answer(QString::fromLatin1(kMsgBoxObjectName), [&c](QWidget& box) {
            EXPECT_EQ(box.parentWidget(), c.parent) << c.what;
            EXPECT_EQ(box.windowModality(), c.expected) << c.what;
            EXPECT_EQ(QApplication::activeModalWidget(), &box) << c.what;
            TestClick(*static_cast<QMessageBox&>(box).button(QMessageBox::No));
        });
        const MsgBoxRequest request{c.owner, "Save the changes?", "Tavor GIS",
                                    MsgBoxStyle::YesNo | c.modality};
        EXPECT_EQ(MsgBoxShowNow(request), MsgBoxAnswer::No) << c.what;
        EXPECT_TRUE(answer.Fired()) << c.what;
    }
    DlgClose(dialog);
}

TEST_F(OwnedDialogTest, ABoxTitleIsItsCaptionOrElseTheProgramsName)
{
    const std::pair<const char*, const char*> cases[] = {{"Merge", "Merge"}, {"", "Tavor GIS"}};
    for (const auto& [caption, title] : cases) {
        // The init capture copies the title, since a C++17 lambda cannot capture a structured
        // binding by name.
        TestWhenShown answer(QString::fromLatin1(kMsgBoxObjectName), [title = title](QWidget& box) {
            EXPECT_EQ(box.windowTitle(), QString::fromLatin1(title));
            TestClick(*static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
        });
        EXPECT_EQ(MsgBoxShowNow({frame, "The file was not found.", caption, MsgBoxStyle::Ok}),
                  MsgBoxAnswer::Ok);
        EXPECT_TRUE(answer.Fired()) << title;
    }
}

TEST_F(OwnedDialogTest, ABoxIconIsDrawnForTheScreensPixelRatio)
{
    const std::pair<MsgBoxStyle, PictureId> cases[] = {{MsgBoxStyle::IconStop, kPicMsgBoxStop},
                                                       {MsgBoxStyle::IconQuestion, kPicMsgBoxQuestion},
                                                       {MsgBoxStyle::IconExclamation, kPicMsgBoxWarning},
                                                       {MsgBoxStyle::IconInformation, kPicMsgBoxInformation}};
    for (const auto& [style, picture] : cases) {
        TestWhenShown answer(QString::fromLatin1(kMsgBoxObjectName), [picture = picture](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
            const double ratio = box.devicePixelRatioF();
            const QPixmap icon = box.iconPixmap();
            EXPECT_EQ(icon.devicePixelRatio(), ratio);
            // The pixmap is larger by the ratio: at size 32 and ratio 1.5 it is 48 pixels wide,
            // while its device pixel ratio keeps it 32 units wide on screen.
            EXPECT_EQ(icon.width(), std::lround(size * ratio));
            // Compared with the picture drawn at that ratio, so a small icon merely scaled up
            // would not match.
            EXPECT_EQ(icon.toImage(), PictureImage(picture, QSize(size, size), ratio)) << picture.value;
            TestClick(*box.button(QMessageBox::Ok));
        });
        EXPECT_EQ(MsgBoxShowNow({frame, "The file was not found.", "Open", MsgBoxStyle::Ok | style}),
                  MsgBoxAnswer::Ok);
        EXPECT_TRUE(answer.Fired());
    }
}
