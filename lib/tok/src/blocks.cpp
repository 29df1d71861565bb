// Block tables; see blocks.h for the contract.
#include "tok/blocks.h"

#include "qel/error.h"

#include <algorithm>
#include <utility>

namespace {

// Hooks shared by all tables. TokBlkAdd copies the default handlers out of it when an entry is
// added, so a later change of services does not alter entries already in a table; the size hooks
// are looked up when data is locked.
TokWorkspaceServices workspaceServices;

// Where the warnings of an unknown dialog id say they come from.
constexpr std::string_view kBlockModule = "tokblock";
// Fixed numbers that tell a failed lock from a failed unlock in the warning.
constexpr int kLockDialogLine = 966;
constexpr int kUnlockDialogLine = 1055;

// Folds A-Z alone, so other bytes must match exactly whatever the locale. The sizes are compared
// first because std::equal is given no end for y and would read past a shorter one.
bool SameName(std::string_view x, std::string_view y)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [&](char p, char q) { return lower(p) == lower(q); });
}

bool ValidIndex(const TokBlkTable& table, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < table.entries.size();
}

/// The size of pooled data, asked of the dialog or form when the entry does not give it.
bool PooledSize(TokBlockDef& entry)
{
    // The hook gets the entry itself and answers by setting dataSize, which is why the result is
    // judged by that field. A size once set stays, so the hook is not asked again.
    if (entry.dataSize == 0 && entry.IsDialog() && workspaceServices.dialogStateSize)
        workspaceServices.dialogStateSize(entry);
    else if (entry.dataSize == 0 && entry.IsMenuForm() && workspaceServices.formStateSize)
        workspaceServices.formStateSize(entry);
    return entry.dataSize != 0;
}

} // namespace

TokWorkspaceServices TokSetWorkspaceServices(const TokWorkspaceServices& services)
{
    // Hands back the previous services so that a caller can put them back afterwards.
    return std::exchange(workspaceServices, services);
}

const TokWorkspaceServices& TokGetWorkspaceServices()
{
    return workspaceServices;
}

int TokBlkAdd(TokBlkTable& table, TokBlockSpec spec)
{
    const bool defaultWriter = (spec.flags & TokBlockFlag::kNoDefaultWriter) == 0;
    TokBlockDef entry;
    entry.name = std::move(spec.name);
    entry.reader = spec.reader;
    entry.writer = spec.writer;
    // An explicit handler wins over the default, and the dialog flag wins when both flags are set.
    // kNoDefaultWriter holds back the writer but not the reader, which makes a block that is read
    // and never written.
    if (spec.flags & TokBlockFlag::kDialog) {
        entry.reader = entry.reader ? entry.reader : workspaceServices.dialogReader;
        if (!entry.writer && defaultWriter)
            entry.writer = workspaceServices.dialogWriter;
    } else if (spec.flags & TokBlockFlag::kMenuForm) {
        entry.reader = entry.reader ? entry.reader : workspaceServices.formReader;
        if (!entry.writer && defaultWriter)
            entry.writer = workspaceServices.formWriter;
    }
    entry.data = spec.data;
    entry.a = spec.a;
    entry.b = spec.b;
    entry.maxInstances = spec.maxInstances;
    entry.mask = spec.mask;
    // kNoDefaultWriter matters during the add alone and is not stored.
    entry.flags = static_cast<std::uint16_t>(spec.flags & ~TokBlockFlag::kNoDefaultWriter);
    entry.dataSize = spec.dataSize;
    table.entries.push_back(std::move(entry));
    return static_cast<int>(table.entries.size()) - 1;
}

int TokBlkCount(const TokBlkTable& table)
{
    return static_cast<int>(table.entries.size());
}

const TokBlockDef* TokBlkEntry(const TokBlkTable& table, int index)
{
    // Accepts the -1 of a failed search and answers null, so a search result can be passed in
    // unchecked.
    return ValidIndex(table, index) ? &table.entries[static_cast<std::size_t>(index)] : nullptr;
}

int TokBlkFind(const TokBlkTable& table, std::string_view name)
{
    return TokBlkFindMasked(table, name, kTokAllBlocks);
}

int TokBlkFindDialog(const TokBlkTable& table, std::uint32_t dialogId)
{
    if (dialogId > 0xFFFF)
        return -1;
    // Searches from the end, so the entry added last wins for a repeated id; the search by name
    // takes the first.
    for (int i = TokBlkCount(table) - 1; i >= 0; --i) {
        const TokBlockDef& entry = table.entries[static_cast<std::size_t>(i)];
        // Just the low 16 bits of b hold the id: a b of 0x50123 matches dialog 0x123.
        if (entry.IsDialog() && (static_cast<std::uint64_t>(entry.b) & 0xFFFF) == dialogId)
            return i;
    }
    return -1;
}

int TokBlkFindMasked(const TokBlkTable& table, std::string_view name, std::uint32_t mask)
{
    for (int i = 0; i < TokBlkCount(table); ++i) {
        const TokBlockDef& entry = table.entries[static_cast<std::size_t>(i)];
        // Entries may share a name if their masks differ, as the caller's mask picks among them.
        // An entry with mask 0 is never found.
        if ((entry.mask & mask) != 0 && SameName(entry.name, name))
            return i;
    }
    return -1;
}

// The optional tells failure from a null address: a Pointer entry with null data locks
// successfully and yields null.
std::optional<void*> TokBlkLockData(TokBlkTable& table, int index)
{
    if (!ValidIndex(table, index))
        return std::nullopt;
    TokBlockDef& entry = table.entries[static_cast<std::size_t>(index)];
    switch (entry.Kind()) {
    case TokDataKind::Window:
    case TokDataKind::Block:
        if (entry.data == nullptr)
            return std::nullopt;
        [[fallthrough]];
    case TokDataKind::Pointer:
        ++entry.lockCount;
        return entry.data;
    default:
        break;
    }
    // The buffer is made and zeroed at the first lock and kept after unlocking, so later locks see
    // what earlier ones stored.
    if (entry.pooled.empty()) {
        if (!PooledSize(entry))
            return std::nullopt;
        entry.pooled.assign(entry.dataSize, std::byte{0});
    }
    ++entry.lockCount;
    return entry.pooled.data();
}

void TokBlkUnlockData(TokBlkTable& table, int index)
{
    if (ValidIndex(table, index)) {
        TokBlockDef& entry = table.entries[static_cast<std::size_t>(index)];
        // A surplus unlock leaves the count at 0 instead of making it negative.
        entry.lockCount = std::max(entry.lockCount - 1, 0);
    }
}

TokBlockDataLock::TokBlockDataLock(TokBlkTable& table, int index)
    : table_(table), index_(index), data_(TokBlkLockData(table, index))
{
}

TokBlockDataLock::~TokBlockDataLock()
{
    // Tests whether the lock succeeded, not whether the address is non-null, so a locked null
    // pointer is released too.
    if (data_)
        TokBlkUnlockData(table_, index_);
}

std::optional<void*> TokBlkLockDialog(TokBlkTable& table, std::uint32_t dialogId)
{
    const int index = TokBlkFindDialog(table, dialogId);
    if (index < 0) {
        ErrInternal(kErrWarning, "", kBlockModule, kLockDialogLine);
        return std::nullopt;
    }
    return TokBlkLockData(table, index);
}

void TokBlkUnlockDialog(TokBlkTable& table, std::uint32_t dialogId)
{
    // The entry is searched again, so no entry with the same id may be added between lock and
    // unlock: the search would then find the newer one.
    const int index = TokBlkFindDialog(table, dialogId);
    if (index < 0) {
        ErrInternal(kErrWarning, "", kBlockModule, kUnlockDialogLine);
        return;
    }
    TokBlkUnlockData(table, index);
}
