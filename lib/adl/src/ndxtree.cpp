// The .NDX B-tree; see ndxtree.h.
#include "ndxtree.h"

#include "adl/error.h"
#include "lecodec.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes 8 to 11 belong to no field: the encoder leaves them zero and the decoder does not read
// them.
constexpr std::size_t kOffRoot = 0, kOffBlocks = 4, kOffKeyLength = 12, kOffKeysPerBlock = 14,
                      kOffKeyType = 16, kOffEntrySize = 18, kOffKeyCount = 20;
constexpr std::size_t kNodeArea = kNdxBlock - kNodeHeader; // 508 bytes of entries
// For L = 10 an entry takes 20 bytes, so K can be at most 25: the entries end at 4 + 500 = 504 and
// the last child pointer at 508, inside the block.
constexpr std::size_t kKeysArea = 504;                     // K × E must fit beside the last child pointer

[[noreturn]] void Damaged(const IndexOrder& index)
{
    AdlRaise(kAdlErrBadIndex, index.path);
}

// Works on the difference of two doubles, where a cast to int would lose fractions: -0.5 must give
// -1, not 0.
int Sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The first child pointer alone tells the kind of a node. This works because block 0 is the
// header, so no valid child link is 0, and leaf entries are stored with child 0.
bool IsInterior(const std::uint8_t* node)
{
    return LeGet32(node + kNodeHeader + kEntryChild) != 0;
}

/// Entries a path level counts in a node: keys of a leaf, child pointers of an interior node.
int PathCount(const std::uint8_t* node)
{
    return node[0] + (IsInterior(node) ? 1 : 0);
}

void CopyEntry(const IndexOrder& index, const std::uint8_t* node, int i, NdxEntry* entry)
{
    // The last child pointer of a full interior node has only its 4 bytes inside the block.
    const std::size_t offset = EntryOffset(index, i);
    const std::uint8_t* p = node + offset;
    entry->child = LeGet32(p + kEntryChild);
    // With E = 20, L = 10 and 25 keys the last pointer lies at 504, and its key would end at 522,
    // past the block. Then only the child is read, and record and key come back as zeros. Callers
    // must not use the key of a last child pointer.
    const bool whole = offset + kEntryKey + index.header.keyLength <= kNdxBlock;
    entry->record = whole ? LeGet32(p + kEntryRecord) : 0;
    if (whole)
        entry->key.assign(reinterpret_cast<const char*>(p + kEntryKey), index.header.keyLength);
    else
        entry->key.assign(index.header.keyLength, '\0');
}

// The key must hold at least L bytes, since L are copied whatever its size. Padding between the
// key and the end of the entry is left as it was.
void PutEntry(const IndexOrder& index, std::uint8_t* node, int i, const NdxEntry& entry)
{
    std::uint8_t* p = node + EntryOffset(index, i);
    LePut32(p + kEntryChild, entry.child);
    LePut32(p + kEntryRecord, entry.record);
    std::memcpy(p + kEntryKey, entry.key.data(), index.header.keyLength);
}

/// Bytes used by a node of c keys: c entries, plus the last child pointer in an interior node.
std::size_t UsedBytes(const IndexOrder& index, int keys, bool interior)
{
    // An interior node with 3 keys and E = 20 uses 4 + 60 + 4 = 68 bytes; a leaf with as many keys
    // uses 64.
    return EntryOffset(index, keys) + (interior ? 4 : 0);
}

// Gives the subtree below the path a new highest key. If the path takes a node's last child
// pointer, that node has no key for the subtree, so the search goes on one level up. When this
// holds up to the root, the subtree is the rightmost one and no key needs changing.
void NdxReplaceSeparator(IndexOrder& index, int level, const NdxEntry& highest)
{
    for (; level >= 0; --level) {
        IndexPathEntry& at = index.route[static_cast<std::size_t>(level)];
        if (at.position < at.count - 1) {
            std::uint8_t* node = NdxWriteNode(index, at.block);
            std::uint8_t* p = node + EntryOffset(index, at.position);
            std::memcpy(p + kEntryKey, highest.key.data(), index.header.keyLength);
            return;
        }
    }
}

/// A new block for the tree, numbered from the block count.
std::uint32_t NewBlock(IndexOrder& index)
{
    index.headerChanged = true;
    // The old count is the new block's number: a count of 7 gives block 7 and becomes 8. The count
    // has to grow before the block is read, as NdxReadNode refuses numbers at or above it.
    return index.header.blockCount++;
}

} // namespace

std::uint16_t NdxEntrySize(std::uint16_t keyLength)
{
    // Child and record take 8 bytes, and the sum is rounded up to a multiple of 4: L = 10 gives
    // 18, stored as 20; L = 8 gives exactly 16.
    return static_cast<std::uint16_t>((keyLength + 8 + 3) / 4 * 4);
}

void NdxEncodeHeader(const NdxHeader& header, std::uint8_t* block0)
{
    std::memset(block0, 0, 24);
    LePut32(block0 + kOffRoot, header.root);
    LePut32(block0 + kOffBlocks, header.blockCount);
    LePut16(block0 + kOffKeyLength, header.keyLength);
    LePut16(block0 + kOffKeysPerBlock, header.keysPerBlock);
    LePut16(block0 + kOffKeyType, static_cast<std::uint16_t>(header.keyType));
    LePut16(block0 + kOffEntrySize, header.entrySize);
    LePut32(block0 + kOffKeyCount, header.keyCount);
}

// Takes the numbers as they stand, even a key type outside the enumeration; NdxHeaderIsSound has
// to pass before the node functions compute offsets from them.
NdxHeader NdxDecodeHeader(const std::uint8_t* block0)
{
    NdxHeader header;
    header.root = LeGet32(block0 + kOffRoot);
    header.blockCount = LeGet32(block0 + kOffBlocks);
    header.keyLength = LeGet16(block0 + kOffKeyLength);
    header.keysPerBlock = LeGet16(block0 + kOffKeysPerBlock);
    header.keyType = static_cast<KeyType>(LeGet16(block0 + kOffKeyType));
    header.entrySize = LeGet16(block0 + kOffEntrySize);
    header.keyCount = LeGet32(block0 + kOffKeyCount);
    return header;
}

bool NdxHeaderIsSound(const NdxHeader& h)
{
    const auto type = static_cast<std::uint16_t>(h.keyType);
    // At least 2 keys per block are needed for a split: with K = 1 a full leaf would give half = 0
    // and look for its separator at entry -1. As E is at least 9, the area limit also keeps K at
    // 56 or less, which fits the one-byte key count.
    return h.keyLength >= 1 && h.keyLength <= kNdxMaxKeyLength && type <= 2 &&
           (h.keyType == KeyType::Character || h.keyLength == 8) && h.entrySize >= h.keyLength + 8 &&
           h.keysPerBlock >= 2 && std::size_t{h.keysPerBlock} * h.entrySize <= kKeysArea && h.root >= 1 &&
           h.root < h.blockCount;
}

const std::uint8_t* NdxReadNode(IndexOrder& index, std::uint32_t block)
{
    if (block == 0 || block >= index.header.blockCount)
        Damaged(index);
    const std::uint8_t* node = EngSharedCache().FetchForRead(index.client, block);
    const int keys = node[0];
    // Has to come before the child loop: with at most K keys, the last pointer read there still
    // lies inside the block.
    if (keys > index.header.keysPerBlock)
        Damaged(index);
    if (IsInterior(node)) {
        for (int i = 0; i <= keys; ++i) {
            const std::uint32_t child = LeGet32(node + EntryOffset(index, i) + kEntryChild);
            // Catches a node linked to itself; a longer cycle of blocks passes here and is stopped
            // by the depth limit in NdxDescend.
            if (child == 0 || child >= index.header.blockCount || child == block)
                Damaged(index);
        }
    }
    return node;
}

// Unlike NdxReadNode this checks nothing, because a block just numbered by NewBlock holds no node
// yet. For an existing block the caller relies on the checks made when the path was built.
std::uint8_t* NdxWriteNode(IndexOrder& index, std::uint32_t block)
{
    return EngSharedCache().FetchForWrite(index.client, block);
}

int NdxCompareKeys(const IndexOrder& index, const SearchKey& search, const std::uint8_t* entryKey)
{
    switch (search.mode) {
    case SearchKey::Mode::AlwaysLess:
        return -1;
    case SearchKey::Mode::AlwaysGreater:
        return 1;
    case SearchKey::Mode::ExactKey:
    case SearchKey::Mode::AfterKey: {
        int result = 0;
        if (index.header.keyType == KeyType::Character)
            result = std::memcmp(search.bytes.data(), entryKey, index.header.keyLength);
        else
            result = Sign(LeGetDouble(reinterpret_cast<const std::uint8_t*>(search.bytes.data())) -
                          LeGetDouble(entryKey));
        // Equality counts as greater, so the bisection passes the whole run of equal entries and
        // the descent ends behind it, with no match reported.
        if (search.mode == SearchKey::Mode::AfterKey)
            return result != 0 ? result : 1;
        return result;
    }
    case SearchKey::Mode::Seek:
        break;
    }
    if (index.header.keyType != KeyType::Character) {
        // Equal to every entry means that each level's bisection ends at position 0, so the seek
        // finds the first entry of the order.
        if (search.number >= kKeyMissingBandLow && search.number <= kKeyMissingBandHigh)
            return 0;
        return Sign(search.number - LeGetDouble(entryKey));
    }
    const std::size_t length = index.header.keyLength;
    if (search.exact) {
        // The search key padded with blanks to L (a longer one is cut: it cannot match more).
        const std::size_t n = std::min(search.bytes.size(), length);
        if (const int result = std::memcmp(search.bytes.data(), entryKey, n); result != 0)
            return result;
        // The rest of the entry is compared with blanks, in the same unsigned byte order as
        // memcmp: "AB" equals "AB  ", is below "AB C", and is above an entry that has a tab in
        // third place.
        for (std::size_t i = n; i < length; ++i)
            if (entryKey[i] != ' ')
                return ' ' < entryKey[i] ? -1 : 1;
        return 0;
    }
    const std::size_t n = std::min(search.bytes.size(), length);
    if (const int result = std::memcmp(search.bytes.data(), entryKey, n); result != 0)
        return result;
    // Here a prefix is enough: "AB" equals "ABC", and an empty text equals every entry. A text
    // longer than L sorts after the entry it begins with: for L = 3, "ABCD" is above "ABC".
    return search.bytes.size() > length ? 1 : 0;
}

std::uint32_t NdxDescend(IndexOrder& index, const SearchKey& search)
{
    std::uint32_t block = index.header.root;
    for (int depth = 0;; ++depth) {
        // Ends a descent through child links that form a cycle, and keeps the index into the route
        // within bounds.
        if (depth >= kNdxMaxDepth)
            Damaged(index);
        const std::uint8_t* node = NdxReadNode(index, block);
        const int keys = node[0];
        const bool interior = IsInterior(node);
        int i = 0, result = 1;
        // Entries ascend, so the first entry not below the search key is found by bisection.
        int low = 0, high = keys;
        while (low < high) {
            const int mid = (low + high) / 2;
            const std::uint8_t* p = node + EntryOffset(index, mid);
            // Equality also moves the upper bound, so the first of several equal entries is found.
            // For keys 3, 5, 5, 7 and search key 5 the bounds go (0,4), (0,2), (0,1), (1,1).
            if (NdxCompareKeys(index, search, p + kEntryKey) <= 0)
                high = mid;
            else
                low = mid + 1;
        }
        // May equal the key count: in an interior node that is the last child pointer, taken when
        // the search key is above all separators; in a leaf it is the place behind the last entry.
        i = low;
        if (i < keys) {
            const std::uint8_t* p = node + EntryOffset(index, i);
            result = NdxCompareKeys(index, search, p + kEntryKey);
        }
        index.route[static_cast<std::size_t>(depth)] = {block, i, keys + (interior ? 1 : 0)};
        index.depth = depth;
        if (!interior) {
            if (i < keys && result == 0) {
                const std::uint32_t record = LeGet32(node + EntryOffset(index, i) + kEntryRecord);
                // Depends on tableRecords being current, which is why NdxUpdateKeys sets it before
                // it inserts or deletes. Since record 0 is refused, a return of 0 can only mean
                // that no entry matched.
                if (record == 0 || record > index.tableRecords)
                    Damaged(index);
                return record;
            }
            return 0;
        }
        block = LeGet32(node + EntryOffset(index, i) + kEntryChild);
    }
}

// Moves within the node when it can; otherwise it steps the level above in the same way and enters
// the child found there at its near end. The path is changed only after the step above has
// succeeded.
bool NdxStep(IndexOrder& index, int level, int delta, NdxEntry* entry)
{
    IndexPathEntry& at = index.route[static_cast<std::size_t>(level)];
    const int position = at.position + delta;
    if (position >= 0 && position < at.count) {
        const std::uint8_t* node = NdxReadNode(index, at.block);
        // The count noted in the path must still fit the node, or the position would mean a
        // different entry.
        if (PathCount(node) != at.count)
            Damaged(index);
        at.position = position;
        CopyEntry(index, node, position, entry);
    } else {
        if (level == 0)
            return false;
        NdxEntry above;
        if (!NdxStep(index, level - 1, delta, &above))
            return false;
        const std::uint8_t* node = NdxReadNode(index, above.child);
        const int count = PathCount(node);
        // Leaves must all lie at the path's depth and interior nodes above it; a node of the wrong
        // kind would have its records read as links or the reverse.
        if (count == 0 || (level == index.depth) == IsInterior(node))
            Damaged(index);
        // A step of 0 from behind a leaf's last entry also comes here: position 3 of 3 reads the
        // same child again from the parent and ends at position 2.
        at = {above.child, delta > 0 ? 0 : count - 1, count};
        CopyEntry(index, node, at.position, entry);
    }
    if (level == index.depth && (entry->record == 0 || entry->record > index.tableRecords))
        Damaged(index);
    return true;
}

// Walks the run of equal keys one entry at a time, across leaves if need be, so its cost grows
// with the number of duplicates. On success the path stands on the entry, ready for
// NdxDeleteEntry.
bool NdxFindEntry(IndexOrder& index, std::string_view key, std::uint32_t record)
{
    NdxDescend(index, SearchKey{SearchKey::Mode::ExactKey, key, 0, true});
    NdxEntry entry;
    if (!NdxStep(index, index.depth, 0, &entry))
        return false;
    while (entry.key == key) {
        if (entry.record == record)
            return true;
        if (!NdxStep(index, index.depth, 1, &entry))
            return false;
    }
    return false;
}

std::string NdxNumberKey(double value)
{
    std::string bytes(8, '\0');
    // Negative zero is stored as plain zero. The two compare equal as numbers but differ in bytes,
    // and both NdxUpdateKeys and NdxFindEntry compare keys as bytes.
    LePutDouble(reinterpret_cast<std::uint8_t*>(bytes.data()), value == 0 ? 0.0 : value);
    return bytes;
}

std::string NdxEvalKey(WorkArea& area, IndexOrder& index)
{
    if (!index.key)
        index.key = EngCompileKey(area, index.expression);
    static thread_local KeyValue value;
    index.key->Evaluate(area, value);
    const bool character = index.header.keyType == KeyType::Character;
    switch (value.kind) {
    case ValueKind::Text:
        if (!character)
            break;
        {
            // For L = 5, "AB" becomes "AB" and three blanks, and "ABCDEFG" becomes "ABCDE".
            std::string key = value.text.substr(0, index.header.keyLength);
            key.resize(index.header.keyLength, ' ');
            return key;
        }
    case ValueKind::Number:
    case ValueKind::Date:
        if (character)
            break;
        return NdxNumberKey(value.number);
    default:
        break;
    }
    AdlRaise(kAdlErrType, index.expression);
}

// Puts the entry at the path's position on this level and, if the node is full, splits it first,
// which may go on up to the root. InsertCurrent descends past equal keys, so a new entry lands
// behind a child's highest entry only in the rightmost leaf, and no existing separator has to
// change. After a split the upper levels of the path may still name the left node, so descend
// again before further use.
void NdxInsertEntry(IndexOrder& index, int level, const NdxEntry& entry)
{
    IndexPathEntry& at = index.route[static_cast<std::size_t>(level)];
    const bool interior = entry.child != 0;
    const int capacity = index.header.keysPerBlock + (interior ? 1 : 0);
    if (at.count >= capacity) {
        // Split: a new left node b takes the first half; the old node keeps the rest.
        const int half = capacity / 2;
        const std::uint32_t left = NewBlock(index);
        std::array<std::uint8_t, kNdxBlock> old{};
        // Worked from a copy, because the node pointer is valid only until the next fetch from the
        // cache.
        std::memcpy(old.data(), NdxReadNode(index, at.block), kNdxBlock);
        std::array<std::uint8_t, kNdxBlock> made{};
        made[0] = static_cast<std::uint8_t>(interior ? half - 1 : half);
        std::memcpy(made.data() + kNodeHeader, old.data() + kNodeHeader,
                    EntryOffset(index, half) - kNodeHeader);
        // With K = 25 a full leaf splits into 12 and 13 entries; a full interior node has 26
        // pointers and splits into 13 and 13, each half counting 12 keys.
        const int rest = at.count - half; // entries (pointers) the old node keeps
        std::array<std::uint8_t, kNdxBlock> kept{};
        kept[0] = static_cast<std::uint8_t>(interior ? rest - 1 : rest);
        std::memcpy(kept.data() + kNodeHeader, old.data() + EntryOffset(index, half),
                    UsedBytes(index, interior ? rest - 1 : rest, interior) - kNodeHeader);
        std::memcpy(NdxWriteNode(index, left), made.data(), kNdxBlock);
        // The upper half stays in the old block, so the parent's pointer to it and the separator
        // above it remain right; only the left node needs a new entry in the parent.
        std::memcpy(NdxWriteNode(index, at.block), kept.data(), kNdxBlock);
        NdxEntry separator;
        // In an interior node this key moves up: it stays in the left node's bytes beside the last
        // pointer but is no longer counted there.
        CopyEntry(index, made.data(), half - 1, &separator);
        separator.child = left;
        separator.record = 0; // interior entries carry no record
        if (level == 0) {
            const std::uint32_t root = NewBlock(index);
            std::array<std::uint8_t, kNdxBlock> top{};
            top[0] = 1;
            PutEntry(index, top.data(), 0, separator);
            LePut32(top.data() + EntryOffset(index, 1) + kEntryChild, at.block);
            std::memcpy(NdxWriteNode(index, root), top.data(), kNdxBlock);
            index.header.root = root;
            // The tree grew a level: the path moves down by one.
            for (int i = index.depth; i >= 0; --i)
                index.route[static_cast<std::size_t>(i + 1)] = index.route[static_cast<std::size_t>(i)];
            index.route[0] = {root, 0, 2};
            ++index.depth;
            ++level;
        } else {
            const int depthBefore = index.depth;
            // The parent's position still names the old block, so the separator and the left node
            // go in directly before it.
            NdxInsertEntry(index, level - 1, separator);
            level += index.depth - depthBefore; // a split of the root above adds a level
        }
        // Taken afresh because the level may have moved down by one, while the earlier reference
        // stays on the old element of the route.
        IndexPathEntry& now = index.route[static_cast<std::size_t>(level)];
        // An entry exactly at the split point goes to the start of the old node. Put at the end of
        // the left node, it would be higher than the separator just stored for that node.
        if (now.position >= half) {
            now.position -= half;
            now.count = rest;
        } else {
            now.block = left;
            now.count = half;
        }
        // Both halves are below capacity now, so this call inserts without splitting again.
        NdxInsertEntry(index, level, entry);
        return;
    }
    std::uint8_t* node = NdxWriteNode(index, at.block);
    const int keys = node[0];
    const std::size_t from = EntryOffset(index, at.position);
    const std::size_t used = UsedBytes(index, keys, interior);
    // Nothing follows when a leaf is appended to; in an interior node the last child pointer
    // always has to move along.
    if (used > from)
        std::memmove(node + from + index.header.entrySize, node + from, used - from);
    PutEntry(index, node, at.position, entry);
    node[0] = static_cast<std::uint8_t>(keys + 1);
    ++at.count;
}

// Removes the entry at the path's position on this level. A node about to lose its only entry is
// not emptied: its pointer is deleted from the parent instead, which may go on up to the root.
void NdxDeleteEntry(IndexOrder& index, int level)
{
    IndexPathEntry& at = index.route[static_cast<std::size_t>(level)];
    if (at.count == 1) {
        if (level == 0) {
            std::uint8_t* node = NdxWriteNode(index, at.block);
            node[0] = 0;
            // Clears the first child pointer too; otherwise an interior root that lost its last
            // child would still be taken for an interior node.
            std::memset(node + kNodeHeader, 0, kEntryKey);
            at.count = 0;
            return;
        }
        NdxDeleteEntry(index, level - 1); // the emptied node is dropped from its parent
        return;
    }
    const std::uint8_t* read = NdxReadNode(index, at.block);
    const bool interior = IsInterior(read);
    const int keys = read[0];
    // The highest entry goes, so the one before it becomes the highest and its key must replace
    // the separator above. In an interior node that entry becomes the last pointer, whose key no
    // longer counts there and so moves up.
    if (at.position >= at.count - 1 && level != 0) {
        NdxEntry highest;
        CopyEntry(index, read, at.position - 1, &highest);
        NdxReplaceSeparator(index, level - 1, highest);
    }
    // Fetched again, since replacing the separator may have fetched another block; the key count
    // and the kind were noted beforehand for this reason.
    std::uint8_t* node = NdxWriteNode(index, at.block);
    const std::size_t to = EntryOffset(index, at.position);
    const std::size_t used = UsedBytes(index, keys, interior);
    if (to + index.header.entrySize < used)
        std::memmove(node + to, node + to + index.header.entrySize, used - to - index.header.entrySize);
    // An interior node may come down to 0 keys and still be valid, with one child pointer left.
    node[0] = static_cast<std::uint8_t>(keys - 1);
    --at.count;
}
