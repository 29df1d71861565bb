// A seeded random walk through the running program: menu commands, clicks, double clicks, drags
// and keys on the active window, with every dialog, message box, file prompt and popup that opens
// answered by the walk itself, so that no step waits for ever.
//
// Invariants: every choice comes from a generator seeded by the walk's seed and the step number
// (and, inside a step, the number of the dialog or box), so a walk takes the same actions however
// its timers fall; every file prompt is answered with a path inside the walk's directory or
// cancelled; the first internal error, crash box or stuck dialog ends the walk as a fault.
#pragma once

#include "platform/filedialog.h"
#include "platform/msgbox.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

class QDialog;
class QWidget;

/// A generator for one purpose within one step, so that the choices of a dialog do not shift
/// those of the step that opened it.
class WalkRng
{
public:
    WalkRng(std::uint32_t seed, std::uint32_t step, std::uint32_t purpose);

    /// A number from 0 to n - 1 (0 for n <= 0).
    int Below(int n);
    /// True with the probability percent / 100.
    bool Chance(int percent);
    template <typename T> const T& Pick(const std::vector<T>& items)
    {
        return items[Below(static_cast<int>(items.size()))];
    }

private:
    std::mt19937 engine_;
};

/// Drives every dialog and popup that shows while it lives, from a timer of the event loop (a
/// modal dialog's own loop included): a few random control actions, then OK, Cancel or Escape.
/// A dialog that is still open after many attempts to end it is reported as stuck.
class WalkDialogDriver : public QObject
{
public:
    /// `context` gives the current step's seed material; `log` receives one line per action.
    WalkDialogDriver(std::uint32_t seed, std::ostream& log);
    ~WalkDialogDriver() override;

    /// The step whose choices follow; the dialogs of a step are numbered from 0.
    void BeginStep(std::uint32_t step);

    /// Calm: dialogs get no random actions and are ended with OK first (for the final checks).
    void SetCalm(bool calm) { calm_ = calm; }

    /// The dialogs found stuck so far (their object names).
    const std::vector<std::string>& Stuck() const { return stuck_; }

    /// Whether a dialog or a popup is open now.
    static bool AnyOpen();

private:
    struct DialogState
    {
        WalkRng rng;
        int actionsLeft = 0;
        int endAttempts = 0;
        bool busy = false;
        bool leftAlone = false;
        QElapsedTimer ending;      // since the first attempt to end the dialog
        QElapsedTimer sinceAction; // since the last action ended
        QElapsedTimer shown;       // since the driver first saw the dialog
    };

    void Tick();
    void Act(const QPointer<QWidget>& dialog);
    void RandomAction(QWidget& dialog, WalkRng& rng);
    void EndAction(QWidget& dialog, DialogState& state);

    std::uint32_t seed_;
    std::uint32_t step_ = 0;
    std::uint32_t dialogsThisStep_ = 0;
    bool calm_ = false;
    std::ostream& log_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    int depth_ = 0;
    std::map<QObject*, std::unique_ptr<DialogState>> states_;
    std::vector<std::string> stuck_;
};

/// The walk: its directory, its seed and its answers to boxes and file prompts.
class Walker
{
public:
    /// Walks in `dir` (every file prompt is answered inside it) from `seed`, logging to `log`.
    Walker(std::filesystem::path dir, std::uint32_t seed, std::ostream& log);
    ~Walker();
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    /// Takes one random step. False once a fault was seen (the reason is in Fault()).
    bool Step(std::uint32_t step);

    /// Lets the dialogs and popups that are still open be ended by the driver.
    void Drain();

    /// The first fault seen: an internal error, a crash box or a stuck dialog; empty when none.
    const std::string& Fault() const { return fault_; }

    /// Calm: boxes get their first answer (OK, Yes) and dialogs are ended with OK.
    void SetCalm(bool calm);

    /// The answer every later file prompt gets: that path (or, when empty, the walk's own choice).
    void SetFileAnswer(std::string path) { fileAnswer_ = std::move(path); }

    /// The message boxes seen (texts), for the final checks.
    const std::vector<std::string>& Boxes() const { return boxes_; }

private:
    MsgBoxAnswer AnswerBox(const MsgBoxRequest& request);
    void AnswerFileDialog(FileDialog& dialog);
    std::string ChooseOpenPath(WalkRng& rng) const;
    std::string ChooseSavePath(FileDialog& dialog, WalkRng& rng) const;

    void MenuStep(WalkRng& rng);
    void MouseStep(WalkRng& rng);
    void KeyStep(WalkRng& rng);

    std::filesystem::path dir_;
    std::uint32_t seed_;
    std::uint32_t step_ = 0;
    std::uint32_t boxesThisStep_ = 0;
    std::ostream& log_;
    WalkDialogDriver driver_;
    MsgBoxResponder previousBoxes_;
    FileDlgResponder previousFiles_;
    std::string fileAnswer_;
    bool calm_ = false;
    std::string fault_;
    std::vector<std::string> boxes_;
};
