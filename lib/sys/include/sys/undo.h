// The single undo slot.
//
// The program has exactly one level of undo. An undoable edit installs one UndoEntry after making
// its change, discarding the entry before it; every edit that cannot be undone discards the slot
// first, so that an old entry is never applied to changed data. The entry's handler knows its kind
// of edit: asked with op Undo it restores the state before the edit, with Redo it applies the edit
// again, with Discard it releases what it owns besides the saved data, which the slot releases
// itself. Invariants: the slot is empty exactly when its kind is None; a full slot has a handler;
// an entry's op flips Undo → Redo → Undo with each run until it is discarded.
#pragma once

#include <any>
#include <cstdint>
#include <functional>

/// What the handler is asked to do; also what the entry can do next (Undo or Redo).
enum class UndoOp : std::int16_t
{
    Undo = 0,
    Redo = 1,
    Discard = 2,
};

/// What was edited; the shell picks the Undo and Redo menu texts by it.
enum class UndoKind : std::int16_t
{
    None = 0,
    FieldEdit = 10,
    SelectionChange = 11,
    FeatureDelete = 12,
    TablePaste = 13,
};

struct UndoEntry;

/// Performs entry.op on the edit; returns a result that the caller of the slot passes on (0 for
/// success; for a discard, non-zero refuses the entry that UndoPush was installing).
using UndoHandler = std::function<std::int16_t(UndoEntry& entry)>;

struct UndoEntry
{
    UndoOp op = UndoOp::Undo;
    std::any data; // the saved state; released by the slot after a discard
    UndoKind kind = UndoKind::None;
    std::uintptr_t owner = 0; // whatever the installing code needs to find its data
    UndoHandler handler;
};

/// Installs an entry with op Undo after discarding the current one. Returns 0; -1 when the discard
/// handler returned non-zero (the new entry is not installed and the slot stays empty) or when the
/// entry has kind None or no handler (error 32888 recorded, the slot is emptied all the same).
int UndoPush(UndoEntry entry);

/// Asks the handler of a full slot to discard, releases the saved data and empties the slot.
/// Returns the handler's result; 0 when the slot was empty.
std::int16_t UndoDiscard();

/// Runs the pending undo (op Undo) or redo (op Redo): calls the handler when the slot is full and
/// op equals the entry's op, then flips the entry's op. Returns the handler's result; otherwise
/// records error 32888 and returns -1, changing nothing.
std::int16_t UndoRun(UndoOp op);

/// The entry's op when the slot is full, else Undo.
UndoOp UndoGetOp();

/// The entry's kind when op equals the entry's op; None otherwise and when the slot is empty.
UndoKind UndoGetKind(UndoOp op);

/// Empties the slot without calling anything (start-up).
void UndoReset();

/// Discards the entry at the end of the run.
void UndoShutdown();

/// The error recorded when the slot is misused (wrong op, empty slot, incomplete entry).
inline constexpr std::uint16_t kErrUndoMisuse = 32888;
