// The B-tree of an .NDX file: reading and checking nodes, comparing keys, descending from the
// root, stepping through entries, and the insert and delete that keep the tree in order.
//
// Invariants kept by the insert and delete: leaves hold every entry in ascending (key, record)
// order; an interior entry's key is that of the highest entry below its child; an
// interior node's last child pointer carries no key; a node holds at most K keys; nodes are never
// merged and blocks are never reused. Interior entries carry record 0, as other readers expect. Every node
// read is checked (count, child links) and the path never grows past kNdxMaxDepth, so a damaged file raises
// kAdlErrBadIndex instead of looping.
#pragma once

#include "adl/ndx.h"
#include "engine.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kNodeHeader = 4;
inline constexpr std::size_t kEntryChild = 0, kEntryRecord = 4, kEntryKey = 8;
inline constexpr double kKeyMissingBandLow = 9.9e35; // numeric search keys in this band match every entry
inline constexpr double kKeyMissingBandHigh = 1.01e36;

/// One entry copied out of a node.
struct NdxEntry
{
    std::uint32_t child = 0;
    std::uint32_t record = 0;
    std::string key; // L bytes
};

/// What a descent compares the entries with.
struct SearchKey
{
    enum class Mode : std::uint8_t
    {
        Seek,          // a seek: prefix or exact text, numeric with the missing band
        ExactKey,      // the exact L key bytes: the first equal entry
        AfterKey,      // the exact L key bytes: past the last equal entry
        AlwaysLess,    // before the first entry
        AlwaysGreater, // past the last entry
    };
    Mode mode = Mode::Seek;
    std::string_view bytes; // character keys: the text; numeric: the 8-byte double
    double number = 0;
    bool exact = false; // Seek over character keys: padded to L
};

/// The node of a block, checked; valid until the next fetch from the cache.
const std::uint8_t* NdxReadNode(IndexOrder& index, std::uint32_t block);
std::uint8_t* NdxWriteNode(IndexOrder& index, std::uint32_t block);

inline std::size_t EntryOffset(const IndexOrder& index, int i)
{
    return kNodeHeader + static_cast<std::size_t>(i) * index.header.entrySize;
}

/// Sign of the search key against an entry's key bytes.
int NdxCompareKeys(const IndexOrder& index, const SearchKey& search, const std::uint8_t* entryKey);

/// Descends from the root to the first leaf entry not below the search key; returns that entry's
/// record when it compares equal, else 0 (the path then marks the insertion point).
std::uint32_t NdxDescend(IndexOrder& index, const SearchKey& search);

/// Moves the path's position at a level by -1, 0 or +1 and copies the entry reached; false (and
/// the position unchanged) past either end of the order.
bool NdxStep(IndexOrder& index, int level, int delta, NdxEntry* entry);

/// Puts the path on the entry (key, record); false when the order does not hold it.
bool NdxFindEntry(IndexOrder& index, std::string_view key, std::uint32_t record);

/// The key bytes of the work area's current record for the order: L bytes (a text is padded
/// with blanks or cut to L); raises kAdlErrType for a key of another kind.
std::string NdxEvalKey(WorkArea& area, IndexOrder& index);

/// The numeric key bytes of a double.
std::string NdxNumberKey(double value);

void NdxInsertEntry(IndexOrder& index, int level, const NdxEntry& entry);
void NdxDeleteEntry(IndexOrder& index, int level);

/// Encodes or decodes the first 24 bytes of block 0.
void NdxEncodeHeader(const NdxHeader& header, std::uint8_t* block0);
NdxHeader NdxDecodeHeader(const std::uint8_t* block0);
/// True when the header's numbers are consistent (key length, entry size, keys per block, type).
bool NdxHeaderIsSound(const NdxHeader& header);

std::uint16_t NdxEntrySize(std::uint16_t keyLength);
