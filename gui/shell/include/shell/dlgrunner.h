// Dialogs with remembered settings: the selection and analysis commands show their dialog on the
// settings it had last time, which live in the dialog's block of the map file's block table and so
// travel with the project. A command supplies a hook, called before the dialog (phase 1), after OK
// (phase 2) and always at the end (phase 3), and a worker that runs under the progress dialog.
// While a script runs a dialog command the dialog is not shown and the remembered settings, as the
// script left them, are used.
#pragma once

#include "platform/dialog.h"
#include "sys/progress.h"
#include "tok/blocks.h"

#include <cstdint>
#include <functional>

/// The four select-by-location dialogs share the settings of this dialog id.
inline constexpr std::uint16_t kLocationSettingsId = 1903;

enum class DlgHookPhase : std::int16_t
{
    Before = 1,
    AfterOk = 2,
    End = 3,
};

/// The hook of a run: gets the settings, whether the dialog is skipped, the current result and the
/// phase, and returns the new result; -1 in phase 1 or 2 ends the run (phase 3 still follows).
using DlgSettingsHook =
    std::function<std::int16_t(void* settings, bool skipped, std::int16_t result, DlgHookPhase phase)>;
/// The worker of a run, under the progress dialog.
using DlgSettingsWorker = std::function<RunResult(void* settings)>;

/// The block table that holds the remembered settings (the map file's); the project files install
/// it. Without one every run ends with -1.
void DlgSetSettingsTable(TokBlkTable* table);

/// Whether a script runs dialog commands (then dialogs are skipped); the script session installs
/// the test. Off by default.
void DlgSetScriptDialogTest(std::function<bool()> test);

/// Whether a script runs dialog commands now, so that dialogs are skipped.
bool DlgScriptSkipsDialogs();

/// The id of the block that keeps a dialog's settings: kLocationSettingsId for the four
/// select-by-location dialogs (1303, 1305, 1307, 1309), else the dialog's own id.
std::uint16_t DlgSettingsBlockId(std::uint16_t dialogId);

/// Runs the dialog on its remembered settings: phase 1, the modal dialog (unless skipped; not OK
/// goes to phase 3 with the result unchanged, OK makes it 0), phase 2, the worker (when the result
/// is not -1) under the progress dialog, phase 3, and returns the last result sign-extended from
/// 16 bits. -1 when the dialog has no settings block (nothing is shown or called).
std::int32_t DlgRunWithSettings(WindowHandle owner, std::uint16_t dialogId, std::size_t dataSize,
                                DlgFilter filter, DlgFlags flags, const DlgSettingsHook& hook,
                                const DlgSettingsWorker& worker);

/// Holds a dialog's remembered settings locked for direct work (Find, select by value); also
/// while a script runs dialog commands. Not valid when the dialog has no block or its data cannot
/// be locked.
class DlgSettingsLock
{
public:
    explicit DlgSettingsLock(std::uint16_t dialogId);
    ~DlgSettingsLock();
    DlgSettingsLock(const DlgSettingsLock&) = delete;
    DlgSettingsLock& operator=(const DlgSettingsLock&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    void* Data() const { return data_; }

private:
    TokBlkTable* table_ = nullptr;
    int entry_ = -1;
    void* data_ = nullptr;
};
