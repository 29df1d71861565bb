// The progress runner and its dialog filter.
#include "sys/progress.h"

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/strbuf.h"
#include "sys/ticks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::uint16_t kTemplateWithBar = 1501;
constexpr std::uint16_t kTemplatePlain = 1503;

constexpr std::uint16_t kItemText = 100;
constexpr std::uint16_t kItemBar = 101;
constexpr std::uint16_t kItemCancel = 102;
constexpr std::uint16_t kItemTotal = 103;
constexpr std::uint16_t kItemStart = 104;

// Both are in milliseconds, as Due compares them with SysTicks. They bound how often a busy worker
// spends time on repainting and on asking for the cancel flag.
constexpr std::uint32_t kUpdateInterval = 500;
constexpr std::uint32_t kPollInterval = 250;

/// Events of the progress dialog.
enum class ProgEvent : std::uint16_t
{
    CancelPressed = 2716,
    QueryCancel = 2717, // p1: a std::uint8_t to receive the cancel flag
    NewText = 2718,     // p1: the new total (used when above 0), p2: the text (NUL-terminated)
    NewCount = 2719,    // p1: the count
    NewTotal = 2720,    // p1: the total
    Run = 2721,         // the worker starts
    SaveText = 2722,    // p1: a ProgTextState to receive the text state
    RestoreText = 2723, // p1: the ProgTextState to take
};

constexpr EventCode Code(ProgEvent event)
{
    return EventCode(static_cast<std::uint16_t>(event));
}

/// The text state, saved and given back as one unit around nested runs.
struct ProgTextState
{
    char text[kProgTextMax + 1] = {};
    std::int32_t total = 0;
    std::int32_t count = 0;
};

/// The progress dialog's state record.
struct ProgressState
{
    char text[kProgTextMax + 1] = {};
    std::int32_t total = 0;
    std::int32_t count = 0;
    std::uint8_t bar = 0;
    std::uint8_t cancellable = 0;
    std::uint8_t cancel = 0;
    // The percentage PaintBar writes on the bar. OnNewCount compares with it to leave out repaints
    // that would change nothing.
    std::int32_t lastPercent = 0;
    // Stored by OnRun when the worker returns and read by ProgRunTitled after the dialog is
    // closed; it stays 0 if the worker did not run.
    std::int32_t result = 0;
};

struct ProgGlobals
{
    // Set by OnInit and cleared on Destroy. While it is set, a further run becomes a nested one in
    // the same dialog. Code that serves events must test it again afterwards, because those events
    // may destroy the dialog.
    Dialog* open = nullptr;
    bool waitCursorKept = false; // a run that cannot be cancelled shows the wait cursor throughout
    // Shared by ProgUpdate and ProgSetText, so a worker that calls both for each item still pumps
    // at one common pace.
    std::uint32_t lastUpdate = 0;
    std::uint32_t lastPoll = 0;
};

ProgGlobals& Globals()
{
    static ProgGlobals globals;
    return globals;
}

/// Due when `interval` ms have passed, or when the clock went back or stood still.
bool Due(std::uint32_t since, std::uint32_t interval)
{
    // The unsigned subtraction stays right when the tick counter wraps: from 4294967200 to 104 it
    // gives 200. Read as signed, a clock that went back gives a negative number, which counts as
    // due so that updates do not stall.
    const auto elapsed = static_cast<std::int32_t>(SysTicks() - since);
    return elapsed <= 0 || static_cast<std::uint32_t>(elapsed) >= interval;
}

DlgSchema ProgressSchema(std::uint16_t templateId, const char* file, bool bar)
{
    using S = ProgressState;
    const auto notSaved = DlgControlFlags::NotSaved;
    DlgSchema schema{templateId, file, sizeof(S), {}};
    auto& c = schema.controls;
    c.push_back({kItemText, "Text", DlgControlType::Label, DlgBind(&S::text), notSaved, 0, 0});
    if (bar) {
        // The bar has no bound field; its contents come from PaintBar, which OnInit installs as
        // the item's painter.
        c.push_back({kItemBar, "Bar", DlgControlType::Area, {}, notSaved, 0, 0});
        c.push_back({kItemTotal, "Total", DlgControlType::Label, DlgBind(&S::total), notSaved, 0, 0});
        c.push_back({kItemStart, "Start", DlgControlType::Label, {}, notSaved, 0, 0});
    }
    c.push_back({kItemCancel,
                 "Cancel",
                 DlgControlType::Button,
                 {},
                 notSaved,
                 static_cast<std::uint16_t>(ProgEvent::CancelPressed),
                 0});
    return schema;
}

void SetEnabling(Dialog& dialog, const ProgressState& state)
{
    // The plain template has none of the three items below.
    if (state.bar == 0)
        return;
    // A total of 0 or less means the amount of work is unknown, so the bar and its labels are
    // disabled.
    for (const std::uint16_t item : {kItemBar, kItemTotal, kItemStart})
        DlgEnableItem(dialog, item, state.total > 0);
}

void PaintBar(Dialog& dialog, DlgCanvas& canvas)
{
    // Painting is called by the dialog, not through the filter, so it has to take the state lock
    // itself.
    DlgStateLock lock(dialog);
    const ProgressState* state = lock.As<ProgressState>();
    if (state == nullptr)
        return;
    const int w = canvas.Width();
    const int h = canvas.Height();
    canvas.FillRect(0, 0, w, h, ClrNumbered(kSysColourWindow));
    if (state->total > 0) {
        // The clamp keeps the filled part inside the item when a worker counts past its total,
        // though the number drawn below may then read 150%. The product is taken in 64 bits, since
        // a width of 400 times a count of 10,000,000 no longer fits in 32. A width of 200 with
        // count 30 of 120 fills 50 pixels.
        const std::int64_t filled =
            std::int64_t{w} * std::clamp(state->count, 0, state->total) / state->total;
        canvas.FillRect(0, 0, static_cast<int>(filled), h, ClrNumbered(kSysColourScrollBar));
    }
    const ColourValue tick = ClrNumbered(kSysColourWindowFrame);
    canvas.Line(w / 4, h - 1, w / 4, h - 1 - h / 4, tick);
    canvas.Line(w / 2, h - 1, w / 2, h - 1 - h / 3, tick);
    canvas.Line(3 * w / 4, h - 1, 3 * w / 4, h - 1 - h / 4, tick);
    canvas.TextCentred(std::to_string(state->lastPercent) + "%", ClrNumbered(kSysColourWindowText));
}

void ShowText(Dialog& dialog, const ProgressState& state)
{
    DlgRefill(dialog, kItemText);
    if (state.bar == 0)
        return;
    DlgRefill(dialog, kItemTotal);
    DlgRepaintItem(dialog, kItemBar);
    // The total may have changed between zero and a positive value together with the text, so the
    // enabling is worked out again.
    SetEnabling(dialog, state);
}

void OnInit(Dialog& dialog, ProgressState& state)
{
    // From here on the Prog functions called by the worker reach this dialog.
    Globals().open = &dialog;
    DlgEnableItem(dialog, kItemCancel, state.cancellable != 0);
    state.count = 0;
    if (state.bar != 0)
        DlgSetItemPainter(dialog, kItemBar, [&dialog](DlgCanvas& canvas) { PaintBar(dialog, canvas); });
    state.cancel = 0;
    SetEnabling(dialog, state);
}

void OnRun(Dialog& dialog, const ProgWorker& worker)
{
    // The text is repainted and events are served first, because the worker then occupies this
    // thread and the dialog gets events only when the worker calls back.
    DlgRepaintItem(dialog, kItemText);
    ProgPump();
    const RunResult result = worker();
    std::int32_t total = 0;
    {
        // The lock ends with this block, before the NewCount event below makes the filter lock the
        // same record again.
        DlgStateLock lock(dialog);
        if (ProgressState* state = lock.As<ProgressState>(); state != nullptr) {
            state->result = result.value;
            total = state->total;
        }
    }
    // The bar ends at 100 % before any error the worker left is shown.
    DlgSend(dialog, Code(ProgEvent::NewCount), total);
    DlgRepaintItem(dialog, kItemBar);
    // Errors the worker left are flushed while the dialog is still open; only then is it ended.
    ErrFlush();
    DlgEnd(dialog, kDlgOk);
}

void OnNewCount(Dialog& dialog, ProgressState& state, std::int32_t count)
{
    // The count is stored even when no repaint follows, since PaintBar and SaveText read it. With
    // a total of 1000, the counts 500 to 509 all give 50 and cost at most one repaint.
    state.count = count;
    const std::int32_t percent = ProgPercent(count, state.total);
    if (percent == state.lastPercent)
        return;
    state.lastPercent = percent;
    DlgRepaintItem(dialog, kItemBar);
}

/// The dialog filter. Each handler works on the locked state record.
std::intptr_t SPROGRESSFILTER(Dialog& dialog, const DlgEvent& event, const ProgWorker& worker)
{
    if (event.Is(FrameworkEvent::Destroy)) {
        // Needs no state record, so it comes before the lock. From now on ProgUpdate, ProgSetValue
        // and the cancel queries return false, and ProgSetText does nothing.
        Globals().open = nullptr;
        return 1;
    }
    // Also handled before the lock: the whole worker runs inside this call, and its progress calls
    // send events back to this filter, which lock the record one at a time.
    if (event.Is(Code(ProgEvent::Run))) {
        OnRun(dialog, worker);
        return 1;
    }
    DlgStateLock lock(dialog);
    ProgressState* record = lock.As<ProgressState>();
    if (record == nullptr)
        return 1;
    ProgressState& state = *record;
    if (event.Is(FrameworkEvent::DialogInit)) {
        OnInit(dialog, state);
    } else if (event.Is(FrameworkEvent::Show)) {
        // Run is posted rather than sent, so the handling of Show finishes before the long work
        // begins.
        if (event.p1 != 0)
            DlgPost(dialog, Code(ProgEvent::Run));
    } else if (event.Is(Code(ProgEvent::CancelPressed))) {
        // Pressing Cancel stops nothing by itself. The flag stays set until the dialog is
        // initialised again, so a worker that asks late still sees it, and so does the outer
        // worker after a nested run.
        state.cancel = 1;
    } else if (event.Is(Code(ProgEvent::QueryCancel))) {
        *reinterpret_cast<std::uint8_t*>(event.p1) = state.cancel;
    } else if (event.Is(Code(ProgEvent::NewText))) {
        // A total of 0 changes the text alone and leaves the running total and count as they are.
        if (event.p1 > 0) {
            state.total = static_cast<std::int32_t>(event.p1);
            state.count = 0;
        }
        StrCopyField(state.text, reinterpret_cast<const char*>(event.p2));
        ShowText(dialog, state);
    } else if (event.Is(Code(ProgEvent::NewCount))) {
        OnNewCount(dialog, state, static_cast<std::int32_t>(event.p1));
    } else if (event.Is(Code(ProgEvent::NewTotal))) {
        state.total = static_cast<std::int32_t>(event.p1);
        if (state.bar != 0) {
            DlgRefill(dialog, kItemTotal);
            SetEnabling(dialog, state);
        }
    } else if (event.Is(Code(ProgEvent::SaveText))) {
        auto& saved = *reinterpret_cast<ProgTextState*>(event.p1);
        StrCopyField(saved.text, state.text);
        saved.total = state.total;
        saved.count = state.count;
    } else if (event.Is(Code(ProgEvent::RestoreText))) {
        const auto& saved = *reinterpret_cast<const ProgTextState*>(event.p1);
        StrCopyField(state.text, saved.text);
        state.total = saved.total;
        state.count = saved.count;
        // Not part of the saved state, because it follows from the other two: count 30 of 120
        // gives 25.
        state.lastPercent = ProgPercent(state.count, state.total);
        ShowText(dialog, state);
    }
    return 1;
}

/// Asks the open progress dialog whether Cancel was pressed; false when none is open (a pump may
/// have ended it).
bool AskCancel()
{
    if (Globals().open == nullptr)
        return false;
    // The handler writes through this pointer before DlgSend returns, which is why the event must
    // be sent and not posted. The value stays 0 if the filter finds no state record.
    std::uint8_t cancel = 0;
    DlgSend(*Globals().open, Code(ProgEvent::QueryCancel), reinterpret_cast<std::intptr_t>(&cancel));
    return cancel != 0;
}

// Runs a worker inside the dialog that is already open. The caller's flags are not passed on: the
// bar and the Cancel button stay as the outer run chose them. The result goes straight back to the
// caller and is not stored in the dialog's state.
RunResult RunNested(Dialog& dialog, std::string_view text, std::int32_t total, const ProgWorker& worker)
{
    ProgTextState outer;
    DlgSend(dialog, Code(ProgEvent::SaveText), reinterpret_cast<std::intptr_t>(&outer));
    // Its count starts at 0, so the nested run begins with an empty bar whatever the outer run had
    // reached.
    ProgTextState inner;
    StrCopyField(inner.text, StrCutText(text, kProgTextMax));
    inner.total = total;
    DlgSend(dialog, Code(ProgEvent::RestoreText), reinterpret_cast<std::intptr_t>(&inner));
    const RunResult result = worker();
    // The worker may have closed nothing, but a pump inside it may have run the dialog's end.
    if (Globals().open == &dialog)
        DlgSend(dialog, Code(ProgEvent::RestoreText), reinterpret_cast<std::intptr_t>(&outer));
    return result;
}

} // namespace

void ProgRegisterDialogs()
{
    DlgRegister(ProgressSchema(kTemplateWithBar, "progress.ui", true));
    DlgRegister(ProgressSchema(kTemplatePlain, "progressplain.ui", false));
}

std::int32_t ProgPercent(std::int32_t count, std::int32_t total)
{
    if (total <= 0)
        return 0;
    // Rounds toward zero, so 3 of 8 gives 37. The product needs 64 bits: a count of 30,000,000
    // times 100 exceeds 32. The result is not held to 100; it is only limited to what the return
    // type can hold.
    const std::int64_t percent = std::int64_t{count} * 100 / total;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        percent, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

RunResult ProgRunTitled(std::string_view text, std::int32_t total, ProgFlags flags, const ProgWorker& worker)
{
    // Events are served before the test below, since they may end a dialog that is still open.
    ProgPump();
    if (Globals().open != nullptr)
        return RunNested(*Globals().open, text, total, worker);
    if (!DlgAvailable())
        return worker(); // a tool without windows: nothing to show, nothing to cancel

    // Registers on first use. Testing one template is enough, because ProgRegisterDialogs
    // registers both.
    if (DlgFindSchema(kTemplateWithBar) == nullptr)
        ProgRegisterDialogs();
    ProgressState state;
    StrCopyField(state.text, StrCutText(text, kProgTextMax));
    state.total = total;
    state.bar = (static_cast<unsigned>(flags) & static_cast<unsigned>(ProgFlags::Bar)) != 0 ? 1 : 0;
    state.cancellable =
        (static_cast<unsigned>(flags) & static_cast<unsigned>(ProgFlags::Cancellable)) != 0 ? 1 : 0;
    // Holding the worker by reference is sound because DlgRun returns, and the dialog is closed,
    // before this function ends.
    const auto filter = [&worker](Dialog& dialog, const DlgEvent& event) {
        return SPROGRESSFILTER(dialog, event, worker);
    };
    Dialog* dialog = DlgCreate(WindowFrame(), state.bar != 0 ? kTemplateWithBar : kTemplatePlain, state,
                               filter, DlgFlags::NoClose);
    if (dialog == nullptr) {
        // Without its dialog the work still runs; it cannot be cancelled.
        ERR_INTERNAL(2, DlgLastError());
        return worker();
    }
    {
        // The wait cursor lasts until the end of this block, after the dialog is closed.
        // waitCursorKept is cleared before that, so the last ProgPump below does not set the wait
        // cursor again.
        std::optional<CursorWaitSection> wait;
        if (state.cancellable == 0)
            wait.emplace();
        Globals().waitCursorKept = wait.has_value();
        DlgRun(*dialog);
        DlgClose(dialog);
        Globals().waitCursorKept = false;
    }
    ProgPump();
    return RunResult{state.result};
}

RunResult ProgRun(ProgFlags flags, const ProgWorker& worker)
{
    return ProgRunTitled({}, 0, flags, worker);
}

// Cheap enough to call for every item: between intervals it only compares ticks. False therefore
// also means that the flag was not asked for this time; a press is reported by a later call, as
// the flag stays set.
bool ProgUpdate(std::int32_t count)
{
    if (Globals().open == nullptr)
        return false;
    if (Due(Globals().lastUpdate, kUpdateInterval)) {
        Globals().lastUpdate = SysTicks();
        DlgSend(*Globals().open, Code(ProgEvent::NewCount), count);
        ProgPump();
        // The pump may have destroyed the dialog.
        if (Globals().open == nullptr)
            return false;
    }
    return ProgPollDue() && AskCancel();
}

bool ProgCancelled()
{
    // The dialog is tested first, so that a call without one does not use up the poll interval.
    if (Globals().open == nullptr || !ProgPollDue())
        return false;
    ProgPump();
    return AskCancel();
}

// Unlike ProgUpdate it has no time limit: each call sends the count, serves events and asks for
// the flag. It suits a worker with few, long steps.
bool ProgSetValue(std::int32_t count)
{
    if (Globals().open == nullptr)
        return false;
    DlgSend(*Globals().open, Code(ProgEvent::NewCount), count);
    ProgPump();
    return AskCancel();
}

void ProgSetTotal(std::int32_t total)
{
    if (Globals().open != nullptr)
        DlgSend(*Globals().open, Code(ProgEvent::NewTotal), total);
}

void ProgSetText(std::string_view text, std::int32_t total)
{
    if (Globals().open == nullptr)
        return;
    // The event carries a bare pointer to a NUL-terminated text, which a string_view does not
    // promise, hence the copy. The local buffer lives long enough because the filter copies it
    // into the state before DlgSend returns.
    char line[kProgTextMax + 1];
    StrCopyField(line, StrCutText(text, kProgTextMax));
    DlgSend(*Globals().open, Code(ProgEvent::NewText), total, reinterpret_cast<std::intptr_t>(line));
    // A worker that sets a text for every item would otherwise have the windows repaint (the map
    // among them) once per item: the screen is served at the pace of the count's updates.
    if (Due(Globals().lastUpdate, kUpdateInterval)) {
        Globals().lastUpdate = SysTicks();
        ProgPump();
    }
}

// Serves no events and has no time limit, so it reports only a press that an earlier pump has
// already delivered.
bool ProgCancelRequested()
{
    return Globals().open != nullptr && AskCancel();
}

bool ProgIsOpen()
{
    return Globals().open != nullptr;
}

void ProgPump()
{
    const WindowHandle cancel =
        Globals().open != nullptr ? DlgItemWindow(*Globals().open, kItemCancel) : WindowHandle{};
    WindowPumpEvents(PumpMode::Auto, cancel);
    // A window that set a cursor of its own while its events were served does not take the wait
    // cursor away from work that cannot be cancelled.
    if (Globals().waitCursorKept)
        CursorSet(CursorId::Wait);
}

// A true answer also starts the next interval. ProgUpdate and ProgCancelled share it: after one of
// them got true, a call 100 ms later gets false and one 250 ms later gets true.
bool ProgPollDue()
{
    if (!Due(Globals().lastPoll, kPollInterval))
        return false;
    Globals().lastPoll = SysTicks();
    return true;
}
