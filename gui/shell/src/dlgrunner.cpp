// The dialog runner with remembered settings.
#include "shell/dlgrunner.h"

#include <array>

namespace {

// These four dialogs share the block kLocationSettingsId, so that settings stored by one are found
// by the others. For example, DlgSettingsBlockId turns 1305 into kLocationSettingsId but leaves
// 1304 as 1304.
constexpr std::array<std::uint16_t, 4> kLocationDialogs{1303, 1305, 1307, 1309};
constexpr std::int16_t kStop = -1;

struct RunnerState
{
    // Held but not owned. It is null until DlgSetSettingsTable is called, and both ways of locking
    // settings test for that.
    TokBlkTable* table = nullptr;
    std::function<bool()> scriptDialogs;
};

RunnerState& State()
{
    static RunnerState state;
    return state;
}

bool Skipped()
{
    return State().scriptDialogs && State().scriptDialogs();
}

/// Releases a dialog block's data that TokBlkLockDialog locked.
class DialogBlockLock
{
public:
    DialogBlockLock(TokBlkTable& table, std::uint16_t id) : table_(table), id_(id)
    {
        // After a failed lock data_ stays null, which tells the destructor that there is nothing
        // to unlock.
        if (const auto data = TokBlkLockDialog(table, id))
            data_ = *data;
    }
    ~DialogBlockLock()
    {
        if (data_ != nullptr)
            TokBlkUnlockDialog(table_, id_);
    }
    // A copy would unlock the same block a second time.
    DialogBlockLock(const DialogBlockLock&) = delete;
    DialogBlockLock& operator=(const DialogBlockLock&) = delete;
    void* Data() const { return data_; }

private:
    TokBlkTable& table_;
    std::uint16_t id_;
    void* data_ = nullptr;
};

} // namespace

void DlgSetSettingsTable(TokBlkTable* table)
{
    State().table = table;
}

void DlgSetScriptDialogTest(std::function<bool()> test)
{
    State().scriptDialogs = std::move(test);
}

bool DlgScriptSkipsDialogs()
{
    return Skipped();
}

std::uint16_t DlgSettingsBlockId(std::uint16_t dialogId)
{
    for (const std::uint16_t id : kLocationDialogs)
        if (id == dialogId)
            return kLocationSettingsId;
    return dialogId;
}

std::int32_t DlgRunWithSettings(WindowHandle owner, std::uint16_t dialogId, std::size_t dataSize,
                                DlgFilter filter, DlgFlags flags, const DlgSettingsHook& hook,
                                const DlgSettingsWorker& worker)
{
    TokBlkTable* table = State().table;
    // Asked once, so that every phase of the hook and the test before the dialog see the same
    // answer.
    const bool skipped = Skipped();
    if (table == nullptr)
        return kStop;
    // A dialog without a settings block is the program's fault: the lock reports it as an
    // internal warning, and the run ends before any hook.
    DialogBlockLock lock(*table, DlgSettingsBlockId(dialogId));
    void* settings = lock.Data();
    if (settings == nullptr)
        return kStop;
    std::int16_t result = kStop;
    const auto call = [&](DlgHookPhase phase) {
        // The hook receives the result so far, and its return value replaces it.
        if (hook)
            result = hook(settings, skipped, result, phase);
    };
    bool go = true;
    if (hook) {
        call(DlgHookPhase::Before);
        go = result != kStop;
    }
    // With dialogs skipped, result keeps the value from the Before phase. Without a hook that is
    // still kStop, and the worker does not run.
    if (go && !skipped) {
        if (DlgModal(owner, dialogId, settings, dataSize, std::move(filter), flags) != kDlgOk)
            go = false;
        else
            result = 0;
    }
    if (go && hook) {
        call(DlgHookPhase::AfterOk);
        go = result != kStop;
    }
    if (go && result != kStop && worker)
        result = static_cast<std::int16_t>(
            ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return worker(settings); }).value);
    // The End phase also follows a cancelled dialog or a stop by the hook, and its answer is the
    // final result. The settings are still locked here, as lock is released only on return.
    call(DlgHookPhase::End);
    return result;
}

DlgSettingsLock::DlgSettingsLock(std::uint16_t dialogId) : table_(State().table)
{
    if (table_ == nullptr)
        return;
    entry_ = TokBlkFindDialog(*table_, DlgSettingsBlockId(dialogId));
    if (entry_ < 0)
        return;
    // A lock that succeeds with null data is released at once, because the destructor unlocks only
    // when data_ is set.
    if (const auto data = TokBlkLockData(*table_, entry_); data && *data != nullptr)
        data_ = *data;
    else if (data)
        TokBlkUnlockData(*table_, entry_);
}

DlgSettingsLock::~DlgSettingsLock()
{
    if (data_ != nullptr)
        TokBlkUnlockData(*table_, entry_);
}
