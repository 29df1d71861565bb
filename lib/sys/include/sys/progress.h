// The progress runner: long work runs as a worker inside a modeless progress dialog, owned by the
// frame when there is one.
//
// The worker reports progress and asks for Cancel through calls cheap enough for every record:
// the dialog is updated and pending events are dispatched at most every 500 ms, and Cancel is
// polled at most every 250 ms. A cancelled worker returns kRunCancelled (32769), which every caller
// passes up unchanged. Runs nest: a worker that starts another run reuses the open dialog, whose
// text, total and count are saved around the inner run and given back after it.
//
// Invariants: at most one progress dialog exists; the cancel flag, once set, stays set until the
// outermost run ends, so inner runs see it too; every progress call does nothing and returns false
// while no dialog is open, so workers may also run outside a run.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

/// What a worker returned: its own result, or kRunCancelled when the user cancelled.
struct RunResult
{
    std::int32_t value = 0;

    constexpr bool operator==(const RunResult&) const = default;
    /// True for results that are negative as 16-bit values: failures, cancel (32769) and
    /// printer cancel (32770). Loops stop on them.
    constexpr bool Stops() const { return static_cast<std::int16_t>(value) < 0; }
};

inline constexpr RunResult kRunCancelled{32769};
inline constexpr RunResult kRunPrinterCancelled{32770};

using ProgWorker = std::function<RunResult()>;

enum class ProgFlags : std::uint16_t
{
    None = 0,
    Bar = 1,         // show the percentage bar
    Cancellable = 2, // Cancel is enabled
};

constexpr ProgFlags operator|(ProgFlags a, ProgFlags b)
{
    return static_cast<ProgFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// The longest text line, in bytes.
inline constexpr std::size_t kProgTextMax = 79;

/// Runs the worker under a progress dialog whose first line is `text` (cut to 79 bytes, never
/// inside a character) and whose 100 % is `total` (0 or less: no total known); returns the
/// worker's result. A run that is not Cancellable shows the wait cursor from its start to its end.
/// Inside an open progress dialog, only the text state changes for the worker's time; in a program
/// without windows (a tool) the worker runs without a dialog.
RunResult ProgRunTitled(std::string_view text, std::int32_t total, ProgFlags flags, const ProgWorker& worker);

/// The same with an empty text and no total.
RunResult ProgRun(ProgFlags flags, const ProgWorker& worker);

/// The worker's progress: sends the count at most every 500 ms (dispatching events then) and
/// returns the cancel flag when the 250 ms poll is due, else false.
bool ProgUpdate(std::int32_t count);

/// At most every 250 ms: dispatches events and returns the cancel flag; false otherwise.
bool ProgCancelled();

/// The cancel flag of the open progress dialog, without dispatching events; false when none is open.
bool ProgCancelRequested();

/// Sets the count at once, dispatches events and returns the cancel flag.
bool ProgSetValue(std::int32_t count);

/// Sets the 100 % value.
void ProgSetTotal(std::int32_t total);

/// A new text line and, when `total` is above 0, a new total with the count back at 0; dispatches
/// events when the count's update interval has passed since they were last dispatched for an
/// update (the dialog shows the line at the next dispatch).
void ProgSetText(std::string_view text, std::int32_t total);

/// True while a progress dialog is open.
bool ProgIsOpen();

/// Serves pending events: all of them, or while a drawing context is open (a redraw runs) only
/// the screen and the open progress dialog's Cancel button; other input then waits, in order, for
/// a later pump or the event loop.
void ProgPump();

/// True when the Cancel poll is due (250 ms since the last, or the clock went back or stood
/// still); restarts the interval when it is.
bool ProgPollDue();

/// The percentage shown for a count of a total: count × 100 / total, 0 without a total. Exact for
/// every 32-bit count and total (above 100 when the count passes the total).
std::int32_t ProgPercent(std::int32_t count, std::int32_t total);

/// Registers the progress dialogs' schemas.
void ProgRegisterDialogs();
