// Index orders: .NDX files (dBASE III layout) that keep one entry (key, record number) per live
// record of a table in a B-tree of 512-byte blocks, and navigation through them.
//
// Block 0 is the header (root, block count, key length L, keys per block K, key type, entry size,
// key count, key expression); every other block is a node: a key count, then entries of a child
// block (0 in a leaf), a record number and L key bytes. An interior node holds one child pointer
// more than keys; each of its keys is the highest key below that child. Character keys are L
// bytes of text, numeric and date keys 8-byte doubles. A build puts equal keys in record order;
// an entry added later goes after the entries with its key.
//
// A work area has order slots 0 to 9; the active one decides how WaSkip and the seeks move.
// Headers, counts and child links read from a file are checked: damage raises kAdlErrBadIndex.
#pragma once

#include "adl/workarea.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The key of a seek: a text for a character order, a number (a date's day number) otherwise.
struct IndexKey
{
    bool numeric = false;
    double number = 0;
    std::string text;

    static IndexKey Text(std::string_view t) { return {false, 0, std::string(t)}; }
    static IndexKey Number(double n) { return {true, n, {}}; }
};

struct NdxInfo
{
    std::string path;
    std::uint32_t fileSize = 0;
    std::uint8_t keyType = 0; // 0 character, 1 numeric, 2 date
    std::uint16_t keyLength = 0;
};

struct CurrentKey
{
    std::uint32_t record = 0;
    std::string key; // L bytes
};

inline constexpr int kAnySlot = -1;

/// Opens an index into a slot (kAnySlot: the first empty one from 1 to 9) and returns the slot.
/// The index is opened for writing when the table is or when forWriting is set. Raises 12294
/// (no empty slot), 12295 (the slot is taken) or 12298 (no such slot) with the path.
int NdxOpen(WorkArea& area, const std::string& path, int slot, bool forWriting);
int NdxOpenOrder(WorkArea& area, const std::string& path, int slot);

/// Applies pending key changes and closes the slot's index; an empty or unknown slot is ignored.
void NdxCloseOrder(WorkArea& area, int slot);

/// Writes back the header and changed blocks of one slot's index, or of all (kAnySlot).
void NdxFlushOrders(WorkArea& area, int slot, bool detach);

std::optional<NdxInfo> NdxOrderInfo(const WorkArea& area, int slot);
std::string NdxKeyExpression(const WorkArea& area, int slot);
std::uint32_t NdxKeyCount(WorkArea& area, int slot);

/// Seeks the first entry whose key matches (character keys: the key's length, or L with exact
/// keys); true when found, else the work area is at end of file. Raises 12296 without an index.
bool NdxSeek(WorkArea& area, const IndexKey& key);

/// The lowest-numbered live record whose key in the slot's order equals the key exactly (a text is
/// compared padded with blanks to L; one longer than L matches only when what lies beyond L is
/// blank), or 0 when no record holds it. Also right while the order is not updated: the records
/// changed since answer with their keys now and the order's entries for them are passed over
/// (after very many changes the records are read instead). The work area stays on its record.
/// Raises 12296 without an index in the slot and
/// kAdlErrType for a key of the other kind.
std::uint32_t NdxFindRecord(WorkArea& area, int slot, const IndexKey& key);

/// Skips one entry and tells whether its key still matches.
bool NdxSeekNext(WorkArea& area, const IndexKey& key);

/// The active order's current entry, or none when the path has no entry.
std::optional<CurrentKey> NdxCurrentKey(WorkArea& area);

/// Keeps only the orders whose bit is set (bit n = slot n) up to date from now on.
void WaSetUpdateMask(WorkArea& area, std::uint16_t mask);
