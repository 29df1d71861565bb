// Block tables: the blocks a caller knows in a token file, each with its reader and writer, its
// data, two handler parameters, how many instances one file may hold, and a mask by which a
// caller selects blocks for one read or write.
//
// Invariants: entries keep the order in which they were added and their indexes for the table's
// life; names are compared ignoring the case of ASCII letters; an entry with mask 0 is never found
// by name. Pooled data (data kind Pooled) belongs to the table: it is made at the first lock,
// lives as long as the table, and every lock of the entry sees the same bytes, which is how a
// dialog's remembered settings last from one use of the dialog to the next.
#pragma once

#include "tok/handler.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How an entry's data is reached (the low 4 bits of its flags).
enum class TokDataKind : std::uint16_t
{
    Pooled = 0,  // bytes kept by the table, sized by the entry or by its dialog or form
    Pointer = 1, // the entry's data pointer itself (may be null)
    Window = 2,  // a window's data, which the data pointer holds; none fails the lock
    Block = 4,   // a memory block of the caller, which the data pointer holds; none fails the lock
};

/// Entry flags besides the data kind.
namespace TokBlockFlag {
inline constexpr std::uint16_t kKindMask = 0x000F;
inline constexpr std::uint16_t kDialog = 0x0010;   // a dialog's remembered settings; B is the dialog id
inline constexpr std::uint16_t kMenuForm = 0x0020; // a record described by a form; A names the form
/// Given to TokBlkAdd only, never stored: a dialog or form block without writer stays without.
inline constexpr std::uint16_t kNoDefaultWriter = 0x0100;
} // namespace TokBlockFlag

/// The mask that selects every entry with a non-zero mask.
inline constexpr std::uint32_t kTokAllBlocks = 0xFFFFFFFFu;

/// What TokBlkAdd takes.
struct TokBlockSpec
{
    std::string name;
    TokBlockReader reader = nullptr; // null: the block is skipped when read
    TokBlockWriter writer = nullptr; // null: the block is never written
    void* data = nullptr;
    TokParam a = 0;
    TokParam b = 0;
    std::uint16_t maxInstances = 1;
    std::uint32_t mask = 0;
    std::uint16_t flags = 0;
    std::uint16_t dataSize = 0; // of pooled data; 0 = taken from the dialog or form
};

/// One entry of a block table.
struct TokBlockDef
{
    std::string name;
    TokBlockReader reader = nullptr;
    TokBlockWriter writer = nullptr;
    void* data = nullptr;
    TokParam a = 0;
    TokParam b = 0;
    std::uint16_t maxInstances = 0;
    std::uint16_t instanceCount = 0; // instances met by the current file operation
    std::uint32_t mask = 0;
    std::uint16_t flags = 0;
    std::uint16_t dataSize = 0;
    std::vector<std::byte> pooled;
    int lockCount = 0;

    TokDataKind Kind() const { return static_cast<TokDataKind>(flags & TokBlockFlag::kKindMask); }
    bool IsDialog() const { return (flags & TokBlockFlag::kDialog) != 0; }
    bool IsMenuForm() const { return (flags & TokBlockFlag::kMenuForm) != 0; }
};

class TokBlkTable
{
public:
    std::vector<TokBlockDef> entries;
};

/// The services of the workspace files that block tables use: the default handlers of dialog and
/// form blocks, the sizes of their records, and the hold of the cached form across one file
/// operation. Start-up installs them; without them such blocks get no default handlers and
/// pooled data of unknown size does not lock.
struct TokWorkspaceServices
{
    TokBlockReader dialogReader = nullptr;
    TokBlockWriter dialogWriter = nullptr;
    TokBlockReader formReader = nullptr;
    TokBlockWriter formWriter = nullptr;
    bool (*dialogStateSize)(TokBlockDef& entry) = nullptr; // stores entry.dataSize; false: unknown
    bool (*formStateSize)(TokBlockDef& entry) = nullptr;
    void (*formHold)() = nullptr;
    void (*formRelease)() = nullptr;
};

/// Installs the workspace services and returns the ones installed before.
TokWorkspaceServices TokSetWorkspaceServices(const TokWorkspaceServices& services);
const TokWorkspaceServices& TokGetWorkspaceServices();

/// Adds an entry and returns its index. A dialog block without reader gets the dialog reader and,
/// unless kNoDefaultWriter is given, without writer the dialog writer; a form block likewise the
/// form handlers.
int TokBlkAdd(TokBlkTable& table, TokBlockSpec spec);

int TokBlkCount(const TokBlkTable& table);

/// The entry at the index; null outside the table.
const TokBlockDef* TokBlkEntry(const TokBlkTable& table, int index);

/// The first entry with a non-zero mask and that name; -1 when none.
int TokBlkFind(const TokBlkTable& table, std::string_view name);

/// The last dialog block whose parameter B, low 16 bits, is the dialog id; -1 when none. An id
/// with a non-zero high half never matches.
int TokBlkFindDialog(const TokBlkTable& table, std::uint32_t dialogId);

/// The first entry whose mask shares a bit with the mask and that has the name; -1 when none.
int TokBlkFindMasked(const TokBlkTable& table, std::string_view name, std::uint32_t mask);

/// Locks an entry's data and gives its address (for a pointer entry the pointer, which may be
/// null; for a window or block entry its data, which must be there). Locks nest. Fails (nullopt)
/// for an index outside the table, a window or block entry without data, and pooled data whose
/// size is 0 and cannot be had from the dialog or form. Kinds other than 1, 2 and 4 are pooled.
std::optional<void*> TokBlkLockData(TokBlkTable& table, int index);

/// Undoes one lock.
void TokBlkUnlockData(TokBlkTable& table, int index);

/// Holds one lock of an entry's data for its scope.
class TokBlockDataLock
{
public:
    TokBlockDataLock(TokBlkTable& table, int index);
    ~TokBlockDataLock();
    TokBlockDataLock(const TokBlockDataLock&) = delete;
    TokBlockDataLock& operator=(const TokBlockDataLock&) = delete;

    explicit operator bool() const { return data_.has_value(); }
    void* data() const { return data_.value_or(nullptr); }

private:
    TokBlkTable& table_;
    int index_;
    std::optional<void*> data_;
};

/// Locks the data of the dialog block with the id (as TokBlkFindDialog finds it). An id that no
/// dialog block has is reported as an internal warning; both failures give nullopt.
std::optional<void*> TokBlkLockDialog(TokBlkTable& table, std::uint32_t dialogId);

/// Releases what TokBlkLockDialog locked; an unknown id is reported as an internal warning.
void TokBlkUnlockDialog(TokBlkTable& table, std::uint32_t dialogId);
