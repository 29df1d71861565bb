// Opening, closing and navigating index orders; see ndx.h.
#include "adl/ndx.h"

#include "adl/error.h"
#include "lecodec.h"
#include "ndxtree.h"

#include <algorithm>
#include <cstring>

namespace {

// The key expression is read from this offset to the first zero byte or to the end of block 0,
// whichever comes first.
constexpr std::size_t kOffExpression = 24;
// The automatic choice starts at slot 1, so slot 0 is filled only when a caller asks for it by
// number.
constexpr int kFirstFreeSlot = 1;

// Raises for a slot number out of range but returns null for an empty slot, which leaves its
// meaning to the caller: ChooseSlot wants null, NdxKeyCount raises on it.
IndexOrder* OrderIn(const WorkArea& area, int slot)
{
    if (slot < 0 || slot >= kOrderSlots)
        AdlRaise(kAdlErrBadOrder);
    return area.orders[static_cast<std::size_t>(slot)].get();
}

// Relies on area.activeOrder being a valid slot number; only an empty slot is caught here.
IndexOrder& ActiveIndex(WorkArea& area)
{
    IndexOrder* index = area.orders[static_cast<std::size_t>(area.activeOrder)].get();
    if (index == nullptr)
        AdlRaise(kAdlErrNoIndex);
    return *index;
}

// Changes the cached page of block 0, not the file, so callers follow it with a Flush, Detach or
// Close of the client. The flag is cleared last: if fetching the page raises, the header still
// counts as changed.
void WriteHeaderBlock(IndexOrder& index)
{
    NdxEncodeHeader(index.header, EngSharedCache().FetchForWrite(index.client, 0));
    index.headerChanged = false;
}

int ChooseSlot(const WorkArea& area, int slot, const std::string& path)
{
    if (slot == kAnySlot) {
        for (int s = kFirstFreeSlot; s < kOrderSlots; ++s)
            if (!area.orders[static_cast<std::size_t>(s)])
                return s;
        AdlRaise(kAdlErrNoFreeSlot, path);
    }
    // OrderIn also turns away a slot number out of range before the slot is tested for being
    // taken.
    if (OrderIn(area, slot) != nullptr)
        AdlRaise(kAdlErrSlotTaken, path);
    return slot;
}

/// Reads and checks block 0 of a freshly attached index.
void ReadHeaderBlock(IndexOrder& index)
{
    index.header.blockCount = 1; // so that block 0 can be read
    const std::uint8_t* block0 = EngSharedCache().FetchForRead(index.client, 0);
    const NdxHeader header = NdxDecodeHeader(block0);
    const auto* text = reinterpret_cast<const char*>(block0 + kOffExpression);
    // The bounded length keeps an expression without a closing zero from being read past the
    // block.
    index.expression.assign(text, strnlen(text, kNdxBlock - kOffExpression));
    // The product is taken in 64 bits so that a huge block count cannot wrap. A header that counts
    // 10 blocks over a file of 9 is refused; a file longer than its count passes.
    if (!NdxHeaderIsSound(header) || std::uint64_t{header.blockCount} * kNdxBlock > index.file.Size())
        AdlRaise(kAdlErrBadIndex, index.path);
    index.header = header;
}

/// NdxSyncPath: puts the active order's path on the current record.
void SyncPath(WorkArea& area, IndexOrder& index)
{
    // While this flag is set the route already leads to the current record, so code that moves
    // either of them on its own must clear it.
    if (area.indexPositioned)
        return;
    // The search uses the key and the record number together, because several records may share
    // one key.
    const std::string key = NdxEvalKey(area, index);
    if (WaIsDeleted(area) || !NdxFindEntry(index, key, area.current))
        AdlRaise(kAdlErrNotInOrder, index.path);
    area.indexPositioned = true;
}

SearchKey SeekKey(const IndexOrder& index, const IndexKey& key)
{
    const bool character = index.header.keyType == KeyType::Character;
    // One comparison covers both mismatches: a character index with a numeric key (true == true)
    // and a numeric or date index with a text key (false == false).
    if (character == key.numeric)
        AdlRaise(kAdlErrType, index.path);
    return SearchKey{SearchKey::Mode::Seek, key.text, key.number, EngExactKeys()};
}

/// The lowest live record whose key in the order is `bytes`, found record by record; the work
/// area comes back to where it stood. 0 when none holds it.
std::uint32_t ScanForKey(WorkArea& area, IndexOrder& index, const std::string& bytes)
{
    if (area.recordCount == 0)
        return 0;
    const std::uint32_t at = area.current;
    // The record number alone does not show this state, so it is noted separately and restored by
    // going to record 0.
    const bool beforeFirst = area.state == PositionState::BeginningOfFile;
    std::uint32_t found = 0;
    for (std::uint32_t r = 1; r <= area.recordCount && found == 0; ++r) {
        WaGo(area, static_cast<std::int32_t>(r), GoMode::Absolute);
        if (!WaIsDeleted(area) && NdxEvalKey(area, index) == bytes)
            found = r;
    }
    WaGo(area, beforeFirst ? 0 : static_cast<std::int32_t>(at), GoMode::Absolute);
    return found;
}

} // namespace

// Returns how many whole blocks were put into pages, at least 1. With blockCount 10, fileBlocks 8,
// first 6 and maxCount 4, the minimum of 4, 4 and 2 gives 2 blocks.
std::uint32_t IndexOrder::ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages)
{
    if (first >= header.blockCount || first >= fileBlocks) { // a new block: its caller fills it
        std::memset(pages, 0, kNdxBlock);
        return 1;
    }
    const std::uint32_t count = std::min({maxCount, header.blockCount - first, fileBlocks - first});
    const std::size_t got = file.ReadSome(std::uint64_t{first} * kNdxBlock, pages, count * kNdxBlock);
    // A partial block at the end of the read is not counted; less than one whole block is an
    // error.
    if (got < kNdxBlock)
        AdlRaise(kAdlErrShortRead, path);
    return static_cast<std::uint32_t>(got / kNdxBlock);
}

void IndexOrder::WriteBlock(std::uint32_t n, const std::uint8_t* page)
{
    file.WriteAt(std::uint64_t{n} * kNdxBlock, page, kNdxBlock);
    // Writing block 9 raises fileBlocks to at least 10; from then on ReadBlocks takes that block
    // from the file instead of handing out zeros.
    fileBlocks = std::max(fileBlocks, n + 1);
}

int NdxOpen(WorkArea& area, const std::string& path, int slot, bool forWriting)
{
    // The slot is settled before a file is opened, so a bad or taken slot leaves nothing to undo.
    slot = ChooseSlot(area, slot, path);
    NdxUpdateKeys(area); // the new order must not see the old keys of the current record
    auto index = std::make_unique<IndexOrder>();
    index->path = EngAbsolutePath(path);
    const bool write = area.access == FileAccess::Write || forWriting;
    index->file = EngFile::Open(index->path, write ? FileAccess::Write : FileAccess::Read);
    index->tableRecords = area.recordCount;
    index->fileBlocks =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(index->file.Size() / kNdxBlock, UINT32_MAX));
    PageCache& cache = EngSharedCache();
    index->client = cache.Attach(index.get());
    // From here NdxCloseIndex knows that there is a cache client to close.
    index->attached = true;
    try {
        ReadHeaderBlock(*index);
    } catch (...) {
        // Cleared first so that nothing closes the client a second time. The client must go before
        // the IndexOrder, since the cache was given its address.
        index->attached = false;
        cache.Close(index->client);
        throw;
    }
    // Moving the pointer leaves the object where it is, so the address passed to Attach stays
    // valid.
    area.orders[static_cast<std::size_t>(slot)] = std::move(index);
    WaNoteChange(area);
    if (slot == area.activeOrder)
        area.indexPositioned = false;
    // Clears the mark a former order may have left on this slot; for slot 2 the mask clears bit
    // value 4.
    area.ordersNotUpdated = static_cast<std::uint16_t>(area.ordersNotUpdated & ~(1u << slot));
    return slot;
}

int NdxOpenOrder(WorkArea& area, const std::string& path, int slot)
{
    return NdxOpen(area, path, slot, false);
}

void NdxCloseIndex(IndexOrder& index)
{
    if (index.attached) {
        PageCache& cache = EngSharedCache();
        // Cleared before the steps that can raise, so a repeated call goes straight to closing the
        // file.
        index.attached = false;
        try {
            if (index.headerChanged && index.file.IsOpen())
                WriteHeaderBlock(index);
        } catch (...) {
            cache.Close(index.client);
            throw;
        }
        cache.Close(index.client);
    }
    index.file.Close();
}

void NdxCloseOrder(WorkArea& area, int slot)
{
    if (slot < 0 || slot >= kOrderSlots || !area.orders[static_cast<std::size_t>(slot)])
        return;
    // Pending keys are brought up to date while the order is still in its slot.
    NdxUpdateKeys(area);
    WaNoteChange(area);
    // The slot is emptied before closing, so it is free even when NdxCloseIndex raises.
    std::unique_ptr<IndexOrder> index = std::move(area.orders[static_cast<std::size_t>(slot)]);
    NdxCloseIndex(*index);
}

// The slot must be in range. Unlike NdxCloseOrder, this does not update the keys first, and an
// error in closing is trapped and dropped.
void NdxCloseOrderQuietly(WorkArea& area, int slot) noexcept
{
    std::unique_ptr<IndexOrder> index = std::move(area.orders[static_cast<std::size_t>(slot)]);
    if (!index)
        return;
    WaNoteChange(area);
    AdlTrap([&] { NdxCloseIndex(*index); });
}

void NdxFlushOrders(WorkArea& area, int slot, bool detach)
{
    for (int s = 0; s < kOrderSlots; ++s) {
        IndexOrder* index = area.orders[static_cast<std::size_t>(s)].get();
        if (index == nullptr || (slot != kAnySlot && slot != s))
            continue;
        // The header goes into its cached page first, so that the flush or detach below covers
        // block 0 too.
        if (index->headerChanged)
            WriteHeaderBlock(*index);
        if (detach)
            EngSharedCache().Detach(index->client);
        else
            EngSharedCache().Flush(index->client);
    }
}

std::optional<NdxInfo> NdxOrderInfo(const WorkArea& area, int slot)
{
    // A bad or empty slot gives no value rather than an error, which lets the index build use this
    // call to probe slots.
    if (slot < 0 || slot >= kOrderSlots || !area.orders[static_cast<std::size_t>(slot)])
        return std::nullopt;
    const IndexOrder& index = *area.orders[static_cast<std::size_t>(slot)];
    return NdxInfo{index.path, index.header.blockCount * static_cast<std::uint32_t>(kNdxBlock),
                   static_cast<std::uint8_t>(index.header.keyType), index.header.keyLength};
}

std::string NdxKeyExpression(const WorkArea& area, int slot)
{
    const IndexOrder* index = OrderIn(area, slot);
    return index != nullptr ? index->expression : std::string();
}

std::uint32_t NdxKeyCount(WorkArea& area, int slot)
{
    IndexOrder* index = OrderIn(area, slot);
    if (index == nullptr)
        AdlRaise(kAdlErrNoIndex);
    // The flush comes first because the count is read from the header in memory.
    WaFlushAll(area, false);
    return index->header.keyCount;
}

// Moves along the active order, or by record number when there is none, and returns the record
// reached. The index route is placed first, then stepped n entries, and the work area follows it.
std::uint32_t WaSkip(WorkArea& area, std::int32_t n, GoMode mode)
{
    IndexOrder* active = area.orders[static_cast<std::size_t>(area.activeOrder)].get();
    if (active == nullptr)
        return WaGo(area, n, mode);
    IndexOrder& index = *active;
    NdxUpdateKeys(area);
    NdxEntry entry;
    bool have = false;
    switch (mode) {
    case GoMode::Absolute:
        NdxDescend(index, SearchKey{SearchKey::Mode::AlwaysLess, {}, 0, false});
        have = NdxStep(index, index.depth, 0, &entry);
        // Absolute positions count from 1 and the route is already on the first entry: n = 1 needs
        // no step, and n = 0 steps off the front.
        --n;
        break;
    case GoMode::Relative:
        // The end has no entry to step from, so the move is recast from the last one. With current
        // at recordCount + 1, n = -1 becomes 1 - 1 = 0 from the last, which is the last entry.
        if (area.state == PositionState::EndOfFile)
            return WaSkip(area, static_cast<std::int32_t>(area.current - area.recordCount) + n,
                          GoMode::FromLast);
        SyncPath(area, index);
        have = NdxStep(index, index.depth, 0, &entry);
        break;
    case GoMode::FromLast:
        // This search ends behind the last entry, hence the step of -1. An n of 0 then means the
        // last entry itself.
        NdxDescend(index, SearchKey{SearchKey::Mode::AlwaysGreater, {}, 0, false});
        have = NdxStep(index, index.depth, -1, &entry);
        break;
    default:
        AdlRaise(kAdlErrBadMode);
    }
    std::uint32_t result = 0;
    PositionState state = PositionState::OnRecord;
    bool before = false;
    if (n >= 0) {
        for (std::int32_t i = 0; i < n && have; ++i)
            have = NdxStep(index, index.depth, 1, &entry);
        if (!have) {
            result = area.recordCount + 1;
            state = PositionState::EndOfFile;
        } else {
            result = entry.record;
        }
    } else {
        for (std::int32_t i = 0; i < -n && have; ++i)
            have = NdxStep(index, index.depth, -1, &entry);
        if (!have) {
            // Read before the nested WaSkip, which overwrites area.state. Only a move that began
            // at BeginningOfFile and again runs off the front raises, and it does so after the
            // position is set.
            before = area.state == PositionState::BeginningOfFile;
            result = WaSkip(area, 1, GoMode::Absolute);
            state = PositionState::BeginningOfFile;
        } else {
            result = entry.record;
        }
    }
    WaGo(area, static_cast<std::int32_t>(result), GoMode::Absolute);
    // Set after WaGo, so that the position as seen in the order replaces whatever state WaGo left.
    area.state = state;
    area.indexPositioned = true;
    if (before)
        AdlRaise(kAdlErrBeforeFirst);
    return result;
}

bool NdxSeek(WorkArea& area, const IndexKey& key)
{
    IndexOrder& index = ActiveIndex(area);
    NdxUpdateKeys(area);
    const std::uint32_t record = NdxDescend(index, SeekKey(index, key));
    // The moves below may disturb the route, so it is kept and put back. After a miss it still
    // shows where the search ended, while the work area stands at the end.
    const std::array<IndexPathEntry, kNdxMaxDepth> route = index.route;
    const int depth = index.depth;
    if (record != 0) {
        WaGo(area, static_cast<std::int32_t>(record), GoMode::Absolute);
        area.found = true;
    } else {
        if (area.state != PositionState::EndOfFile)
            WaGo(area, 1, GoMode::FromLast);
        area.found = false;
    }
    index.route = route;
    index.depth = depth;
    area.indexPositioned = true;
    return area.found;
}

// Returns the lowest record holding the key, or 0. It joins two sources: entries in the tree, and
// records in index.unkept, whose tree entries are not relied on.
std::uint32_t NdxFindRecord(WorkArea& area, int slot, const IndexKey& key)
{
    IndexOrder* found = OrderIn(area, slot);
    if (found == nullptr)
        AdlRaise(kAdlErrNoIndex);
    IndexOrder& index = *found;
    NdxUpdateKeys(area);
    const bool character = index.header.keyType == KeyType::Character;
    if (character == key.numeric)
        AdlRaise(kAdlErrType, index.path);
    const std::size_t length = index.header.keyLength;
    std::string bytes;
    if (character) {
        // Excess characters may only be blanks. With length 5, "SMITH " matches as "SMITH",
        // "SMITHS" gives 0, and "LEE" is padded with two blanks.
        if (key.text.size() > length && key.text.find_first_not_of(' ', length) != std::string::npos)
            return 0;
        bytes = key.text.substr(0, length);
        bytes.resize(length, ' ');
    } else {
        bytes = NdxNumberKey(key.number);
    }
    // After an overflow the unkept list cannot be used to complete the answer, so the records
    // themselves are read.
    if (index.unkept.overflowed)
        return ScanForKey(area, index, bytes);
    std::uint32_t best = 0;
    const auto take = [&best](std::uint32_t record) {
        if (best == 0 || record < best)
            best = record;
    };
    // The descent below replaces the route of this order, so the next relative move must find the
    // current record again.
    if (slot == area.activeOrder)
        area.indexPositioned = false;
    const SearchKey search{SearchKey::Mode::ExactKey, bytes, 0, false};
    NdxEntry entry;
    bool have = NdxDescend(index, search) != 0 && NdxStep(index, index.depth, 0, &entry);
    while (have &&
           NdxCompareKeys(index, search, reinterpret_cast<const std::uint8_t*>(entry.key.data())) == 0) {
        // A record listed as unkept is skipped here and judged by its key in byKey instead.
        if (!index.unkept.Holds(entry.record))
            take(entry.record);
        have = NdxStep(index, index.depth, 1, &entry);
    }
    auto [first, last] = index.unkept.byKey.equal_range(bytes);
    for (; first != last; ++first)
        take(first->second);
    return best;
}

// Relies on equal keys standing side by side: after one step, either the entry still matches or
// there are no more matches.
bool NdxSeekNext(WorkArea& area, const IndexKey& key)
{
    IndexOrder& index = ActiveIndex(area);
    WaSkip(area, 1, GoMode::Relative);
    if (area.state == PositionState::EndOfFile)
        return false;
    const SearchKey search = SeekKey(index, key);
    NdxEntry entry;
    if (!NdxStep(index, index.depth, 0, &entry))
        return area.found = false;
    area.found = NdxCompareKeys(index, search, reinterpret_cast<const std::uint8_t*>(entry.key.data())) == 0;
    return area.found;
}

// The record returned is that of the entry on the route. After a failed NdxSeek this is not the
// work area's own position.
std::optional<CurrentKey> NdxCurrentKey(WorkArea& area)
{
    IndexOrder& index = ActiveIndex(area);
    NdxUpdateKeys(area);
    if (index.depth < 0)
        AdlRaise(kAdlErrPathInvalid, index.path);
    NdxEntry entry;
    if (!NdxStep(index, index.depth, 0, &entry))
        return std::nullopt;
    return CurrentKey{entry.record, entry.key};
}
