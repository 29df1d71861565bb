// The walk's steps and its answers to message boxes and file prompts.
#include "walker.h"

#include "platform/event.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "qel/error.h"
#include "testsupport/ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <resources/commands.h>

namespace {

/// Commands the walk never chooses: ending the program ends the walk.
constexpr std::array kSkippedCommands{CommandId::FileExit};

/// The captions of the boxes that report a fault of the program itself.
constexpr std::array kFaultCaptions{"Internal Error", "Crash!"};

/// Extensions of the files that the program opens by kind; a prompt to open names one of these
/// mostly, any file of the walk's directory sometimes.
constexpr std::array kOpenedKinds{".zpr", ".zgx", ".dbf", ".csv", ".txt", ".prn", ".xls", ".xlsx", ".wk1"};

/// The share of steps, in percent, that choose a menu command, and that click or drag.
constexpr int kMenuShare = 30;
// A step rolls 0 to 99: 0 to 29 chooses a menu command, 30 to 69 uses the mouse, and the remaining
// 70 to 99 presses a key.
constexpr int kMouseShare = 40;

/// Steps that take longer than this are marked in the log.
constexpr long kSlowStepMs = 2000;

/// Generator purposes within a step.
constexpr std::uint32_t kPurposeStep = 0;
// The first box or file prompt of a step draws with purpose 1000, the second with 1001, so their
// answers come from other sequences than the step's own choices at purpose 0.
constexpr std::uint32_t kPurposeBoxes = 1000;

/// Settles the program after a step: queued events, Qt's pending ones, deferred deletions.
void Settle()
{
    // Delivering one kind of event can post another, so the three deliveries are repeated; the
    // fixed count ends the loop even when handlers keep posting.
    for (int i = 0; i < 3; ++i) {
        EventDeliverQueued();
        QCoreApplication::processEvents();
        // processEvents can leave objects passed to deleteLater waiting for an outer event loop,
        // so their deletion is forced here for all receivers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The first visible file dialog, or null when none is up. AnswerFileDialog uses it both to tell
// save from open and to see whether OK closed the prompt.
QFileDialog* ShownFileDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

std::string MenuText(std::string text)
{
    // For the log: "&Save\tCtrl+S" becomes "Save", without the mnemonic mark and the shortcut
    // text.
    std::erase(text, '&');
    if (const auto tab = text.find('\t'); tab != std::string::npos)
        text.resize(tab);
    return text;
}

/// An enabled command of a popup and its sub-menus, with the popup that holds it.
struct MenuChoice
{
    // The popup that directly holds the command, which may be a nested one; MenuChoose is called
    // with this handle, not with the top popup.
    MenuHandle menu;
    std::uint16_t command = 0;
    std::string path;
};

/// Opens the popup as the user does (its filters refresh the items), lists its enabled commands
/// and closes it again.
void EnabledCommands(MenuHandle popup, const std::string& path, std::vector<MenuChoice>& out)
{
    EventSend(popup, FrameworkEvent::Activate, 1);
    for (int i = 0; i < MenuItemCount(popup); ++i) {
        const std::optional<MenuItemRecord> item = MenuGetItem(popup, i);
        if (!item || HasFlag(item->flags, MenuItemFlag::Separator))
            continue;
        const std::string itemPath = path + " > " + MenuText(item->text);
        // A sub-menu is searched in place, between the activation and deactivation of its parent,
        // so nested popups close before the popup that holds them.
        if (HasFlag(item->flags, MenuItemFlag::Submenu)) {
            EnabledCommands(item->submenu, itemPath, out);
            continue;
        }
        const bool skipped = std::ranges::any_of(
            kSkippedCommands, [&](CommandId id) { return static_cast<std::uint16_t>(id) == item->command; });
        // Command 0 is treated as no command. The enabled state is asked after the activation
        // above, when the filters have refreshed it.
        if (item->command != 0 && !skipped && MenuIsItemEnabled(popup, item->command))
            out.push_back({popup, item->command, itemPath});
    }
    EventSend(popup, FrameworkEvent::Activate, 0);
}

/// The keys of the walk: letters, digits, arrows, Escape, Enter, Delete, Tab, Backspace, the
/// function keys and the editing chords.
struct WalkKey
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Builds 62 entries: 26 letters, 10 digits, 12 function keys, 11 others and 3 chords. KeyStep
// picks by index, so adding or reordering entries changes which keys an existing seed presses.
std::vector<WalkKey> WalkKeys()
{
    std::vector<WalkKey> keys;
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        keys.push_back({static_cast<Qt::Key>(key)});
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        keys.push_back({static_cast<Qt::Key>(key)});
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
        keys.push_back({static_cast<Qt::Key>(key)});
    for (const Qt::Key key :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return,
          Qt::Key_Delete, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End})
        keys.push_back({key});
    for (const Qt::Key key : {Qt::Key_Z, Qt::Key_C, Qt::Key_V})
        keys.push_back({key, Qt::ControlModifier});
    return keys;
}

/// The widget that a click at a point of a window's widget reaches: the deepest child there.
QWidget* WidgetAt(QWidget& window, QPoint& point)
{
    // The point is changed in place to the returned widget's coordinates: with a child at 100,50
    // the point 120,60 becomes 20,10. Where no child lies, the window itself is the target and the
    // point stays as it is.
    QWidget* child = window.childAt(point);
    if (child == nullptr)
        return &window;
    point = child->mapFrom(&window, point);
    return child;
}

/// The frame's top-level window: the one that holds the document area.
QWidget* FrameWidget()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->findChild<QMdiArea*>() != nullptr)
            return window;
    return nullptr;
}

std::string Describe(const QWidget& widget)
{
    return std::string(widget.metaObject()->className()) + " " + widget.objectName().toStdString();
}

} // namespace

WalkRng::WalkRng(std::uint32_t seed, std::uint32_t step, std::uint32_t purpose)
{
    // Seed, step and purpose together fix the sequence, so a step's draws do not depend on how
    // many numbers earlier steps used.
    std::seed_seq sequence{seed, step, purpose};
    engine_.seed(sequence);
}

int WalkRng::Below(int n)
{
    // The distribution needs a range that is not empty. Pick also gets index 0 for an empty list,
    // so its callers check for items first.
    if (n <= 0)
        return 0;
    // The standard leaves this mapping to the library, so the same seed may take other actions
    // under another standard library.
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

bool WalkRng::Chance(int percent)
{
    // Below gives 0 to 99, so 0 percent is never true, 100 is always true, and 5 is true for 0 to
    // 4.
    return Below(100) < percent;
}

Walker::Walker(std::filesystem::path dir, std::uint32_t seed, std::ostream& log)
    : dir_(std::move(dir)), seed_(seed), log_(log), driver_(seed, log)
{
    // Both responders capture this object, so it must stay at its address while they are
    // installed. The previous ones are kept for the destructor.
    previousBoxes_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) { return AnswerBox(request); });
    previousFiles_ = FileDlgSetResponder([this](FileDialog& dialog) { AnswerFileDialog(dialog); });
}

Walker::~Walker()
{
    // Put back before the members go, so that a later box or prompt does not call into a destroyed
    // walk.
    FileDlgSetResponder(std::move(previousFiles_));
    MsgBoxSetResponder(std::move(previousBoxes_));
}

bool Walker::Step(std::uint32_t step)
{
    // Set before the action runs: a box or file prompt can open inside it, and its answer is
    // seeded from the step number and the counter.
    step_ = step;
    boxesThisStep_ = 0;
    driver_.BeginStep(step);
    WalkRng rng(seed_, step, kPurposeStep);
    const auto start = std::chrono::steady_clock::now();
    log_ << "walk " << seed_ << " step " << step << ": ";
    const int roll = rng.Below(100);
    if (roll < kMenuShare)
        MenuStep(rng);
    else if (roll < kMenuShare + kMouseShare)
        MouseStep(rng);
    else
        KeyStep(rng);
    Settle();
    // What a step left open (a modeless dialog, a popup) is ended before the next one.
    Drain();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (took >= kSlowStepMs)
        log_ << "    (the step took " << took << " ms)\n";
    // Written out now, so that the log is complete up to here if a later step aborts the program.
    log_.flush();
    // A fault already noted by a message box is kept; a stuck dialog is reported when there is
    // none. Nothing clears the fault, so later steps return false too.
    if (fault_.empty() && !driver_.Stuck().empty())
        fault_ = "the dialog " + driver_.Stuck().front() + " could not be ended";
    return fault_.empty();
}

void Walker::Drain()
{
    constexpr int kMaxRounds = 2000;
    // The driver works from timers, so dialogs are ended only while events are processed. At up to
    // 5 ms a round, Qt gets about 10 seconds at most, apart from handlers that run longer; after
    // the last round a dialog may still be open.
    for (int round = 0; round < kMaxRounds && WalkDialogDriver::AnyOpen(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EventDeliverQueued();
    }
    Settle();
}

void Walker::SetCalm(bool calm)
{
    // The flag here governs message boxes, the driver's copy governs dialogs. File prompts follow
    // neither: they depend on the path given to SetFileAnswer.
    calm_ = calm;
    driver_.SetCalm(calm);
}

MsgBoxAnswer Walker::AnswerBox(const MsgBoxRequest& request)
{
    boxes_.push_back(request.text);
    // A box counts as a fault by its caption, or by an internal error code pending while it shows,
    // whatever the caption says.
    const bool fault = std::ranges::any_of(kFaultCaptions,
                                           [&](const char* caption) { return request.caption == caption; }) ||
                       ErrCodeFull() == kErrInternal;
    if (fault && fault_.empty())
        fault_ = request.caption + ": " + request.text;
    // File prompts share this counter. The second prompt or box of step 7 is seeded with step 7
    // and purpose 1001.
    WalkRng rng(seed_, step_, kPurposeBoxes + boxesThisStep_++);
    std::vector<MsgBoxAnswer> answers;
    // Each list starts with the accepting answer, because calm mode takes the front one.
    switch (request.style & MsgBoxStyle::ButtonMask) {
    case MsgBoxStyle::OkCancel:
        answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::Cancel};
        break;
    case MsgBoxStyle::YesNoCancel:
        answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::No, MsgBoxAnswer::Cancel};
        break;
    case MsgBoxStyle::YesNo:
        answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::No};
        break;
    default:
        answers = {MsgBoxAnswer::Ok};
        break;
    }
    const MsgBoxAnswer answer = calm_ ? answers.front() : rng.Pick(answers);
    std::string text = request.text;
    // Keeps each box on one log line; the stored text and the fault keep their line breaks and
    // full length.
    std::replace(text.begin(), text.end(), '\n', ' ');
    log_ << "    box " << (fault ? "FAULT " : "") << "\"" << text.substr(0, 120)
         << "\": " << static_cast<int>(answer) << "\n";
    log_.flush();
    return answer;
}

void Walker::AnswerFileDialog(FileDialog& dialog)
{
    WalkRng rng(seed_, step_, kPurposeBoxes + boxesThisStep_++);
    const QFileDialog* shown = ShownFileDialog();
    const bool save = shown != nullptr && shown->acceptMode() == QFileDialog::AcceptSave;
    // A fixed answer is never cancelled here; otherwise 15 percent of prompts are.
    if (fileAnswer_.empty() && rng.Chance(15)) {
        log_ << "    file prompt: Cancel\n";
        FileDlgCancel(dialog);
        return;
    }
    std::string path = fileAnswer_;
    if (path.empty())
        path = save ? ChooseSavePath(dialog, rng) : ChooseOpenPath(rng);
    log_ << "    file prompt (" << (save ? "save" : "open") << "): " << path << "\n";
    log_.flush();
    FileDlgSetFileName(dialog, path);
    FileDlgPressOk(dialog);
    // A file the hook refused, or a folder, leaves the prompt open: the user gives up.
    if (ShownFileDialog() != nullptr) {
        log_ << "    file prompt: still open, Cancel\n";
        FileDlgCancel(dialog);
    }
}

std::string Walker::ChooseOpenPath(WalkRng& rng) const
{
    std::vector<std::string> kinds, others;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
        if (!entry.is_regular_file())
            continue;
        const std::string extension = entry.path().extension().string();
        // The comparison is case-sensitive, so a file ending in ".DBF" falls among the others.
        const bool kind = std::ranges::find(kOpenedKinds, extension) != kOpenedKinds.end();
        (kind ? kinds : others).push_back(entry.path().string());
    }
    // The directory's order is the file system's: sorted, the choice follows the seed alone.
    std::ranges::sort(kinds);
    std::ranges::sort(others);
    // With both lists filled, 5 percent name a missing file, 19 percent (20 of the remaining 95)
    // another file, and 76 percent a known kind.
    if (rng.Chance(5))
        return (dir_ / "missing file.zgx").string();
    if (!others.empty() && (kinds.empty() || rng.Chance(20)))
        return rng.Pick(others);
    return kinds.empty() ? (dir_ / "nothing.dbf").string() : rng.Pick(kinds);
}

std::string Walker::ChooseSavePath(FileDialog& dialog, WalkRng& rng) const
{
    const std::filesystem::path suggested = FileDlgFileName(dialog);
    std::string extension = suggested.extension().string();
    if (extension.empty())
        extension = ".dbf";
    // Below 30 takes the suggested name, below 50 overwrites an existing file, below 60 uses a
    // name with spaces and an extra dot, and the rest a plain new name. A case that cannot be met
    // falls through: a roll of 10 with no suggestion and no existing file gives "a b.c 12.dbf" in
    // step 12.
    const int roll = rng.Below(100);
    // Just the file name is kept, so a suggestion in another folder still lands in the walk's
    // directory.
    if (roll < 30 && !suggested.filename().empty())
        return (dir_ / suggested.filename()).string();
    if (roll < 50) {
        std::vector<std::string> existing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                existing.push_back(entry.path().string());
        std::ranges::sort(existing);
        if (!existing.empty())
            return rng.Pick(existing);
    }
    if (roll < 60)
        return (dir_ / ("a b.c " + std::to_string(step_) + extension)).string();
    return (dir_ / ("walk" + std::to_string(step_) + extension)).string();
}

void Walker::MenuStep(WalkRng& rng)
{
    const MenuHandle bar = WindowGetMenu(WindowFrame());
    std::vector<MenuHandle> popups;
    std::vector<std::string> titles;
    for (int i = 0; i < MenuItemCount(bar); ++i)
        if (const auto item = MenuGetItem(bar, i); item && HasFlag(item->flags, MenuItemFlag::Submenu)) {
            popups.push_back(item->submenu);
            titles.push_back(MenuText(item->text));
        }
    if (popups.empty()) {
        log_ << "menu: no menu bar\n";
        return;
    }
    // The popup is drawn first and then opened, so the filters of the other popups on the bar do
    // not run in this step.
    const int which = rng.Below(static_cast<int>(popups.size()));
    std::vector<MenuChoice> choices;
    EnabledCommands(popups[static_cast<std::size_t>(which)], titles[static_cast<std::size_t>(which)],
                    choices);
    if (choices.empty()) {
        log_ << "menu " << titles[static_cast<std::size_t>(which)] << ": nothing enabled\n";
        return;
    }
    const MenuChoice& choice = rng.Pick(choices);
    log_ << "menu " << choice.path << "\n";
    // The command may crash or open a modal loop, so its line must be out before it starts.
    log_.flush();
    MenuChoose(choice.menu, choice.command);
}

void Walker::MouseStep(WalkRng& rng)
{
    QWidget* frame = FrameWidget();
    QWidget* child = TestWindowWidget(WindowActiveChild());
    if (frame == nullptr) {
        log_ << "mouse: no frame\n";
        return;
    }
    QWidget& top = *frame;
    // Without a visible active child, the click goes to the frame and no number is drawn for this
    // choice.
    const bool inChild = child != nullptr && child->isVisible() && rng.Chance(65);
    QWidget& area = inChild ? *child : top;
    QPoint from(rng.Below(std::max(1, area.width())), rng.Below(std::max(1, area.height())));
    QPoint to(rng.Below(std::max(1, area.width())), rng.Below(std::max(1, area.height())));
    QWidget* target = inChild ? child : WidgetAt(top, from);
    // WidgetAt has already converted the start point; the end point must be in the same
    // coordinates. It may lie outside the target, so a drag can leave the widget.
    if (!inChild)
        to = target->mapFrom(&top, to);
    const Qt::MouseButton button = rng.Chance(80) ? Qt::LeftButton : Qt::RightButton;
    const int modifierRoll = rng.Below(10);
    const Qt::KeyboardModifiers modifiers = modifierRoll == 0   ? Qt::ShiftModifier
                                            : modifierRoll == 1 ? Qt::ControlModifier
                                                                : Qt::NoModifier;
    // 0 to 4 is a click, 5 and 6 a double click, 7 to 9 a drag.
    const int kind = rng.Below(10);
    const char* kindName = kind < 5 ? "click" : kind < 7 ? "double click" : "drag";
    log_ << "mouse " << kindName << (button == Qt::RightButton ? " right" : "")
         << (modifiers == Qt::ShiftModifier     ? " shift"
             : modifiers == Qt::ControlModifier ? " ctrl"
                                                : "")
         << " on " << Describe(*target) << " at " << from.x() << "," << from.y();
    if (kind >= 7)
        log_ << " to " << to.x() << "," << to.y();
    log_ << "\n";
    log_.flush();
    // A press or move can destroy the widget; the pointer then turns null and the rest of the drag
    // is dropped.
    QPointer<QWidget> alive(target);
    if (kind < 5) {
        QTest::mouseClick(target, button, modifiers, from);
    } else if (kind < 7) {
        QTest::mouseDClick(target, button, modifiers, from);
    } else {
        constexpr int kMoves = 4;
        QTest::mousePress(target, button, modifiers, from);
        // Four equal parts: from 10,10 to 50,30 the moves go to 20,15, 30,20, 40,25 and 50,30.
        for (int i = 1; i <= kMoves && alive; ++i)
            QTest::mouseMove(target, from + (to - from) * i / kMoves);
        if (alive)
            QTest::mouseRelease(target, button, modifiers, to);
    }
}

void Walker::KeyStep(WalkRng& rng)
{
    static const std::vector<WalkKey> keys = WalkKeys();
    const WalkKey& key = rng.Pick(keys);
    QWidget* frame = FrameWidget();
    if (frame == nullptr) {
        log_ << "key: no frame\n";
        return;
    }
    QWidget* target = QApplication::focusWidget();
    // Focus outside the frame's window is passed over: the key goes to the active child instead,
    // or to the frame when there is none.
    if (target == nullptr || target->window() != frame)
        target = TestWindowWidget(WindowActiveChild());
    if (target == nullptr)
        target = frame;
    log_ << "key " << (key.modifiers == Qt::ControlModifier ? "Ctrl+" : "")
         << QKeySequence(key.key).toString().toStdString() << " on " << Describe(*target) << "\n";
    log_.flush();
    QTest::keyClick(target, key.key, key.modifiers);
}
