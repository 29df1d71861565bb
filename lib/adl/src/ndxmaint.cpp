// Keeping index orders up to date when records change.
//
// Before the first change to a record the engine keeps the record's key in every updated order
// (none for a deleted record); when it leaves the record it compares old and new keys and moves
// the entry: an appended record is inserted, a changed key is inserted under the new key and
// deleted under the old, a deleted record's entries go and a recalled record's come back. Orders
// whose bit is set in the orders-not-updated mask are left exactly as they are on disk; the key
// each changed record has now is kept beside them in memory (UnkeptKeys), so that a lookup stays
// right until they are rebuilt, and forgotten when upkeep resumes.
#include "adl/error.h"
#include "adl/ndx.h"
#include "ndxtree.h"

#include <string>
#include <string_view>

namespace {

bool IsUpdated(const WorkArea& area, int slot)
{
    return area.orders[static_cast<std::size_t>(slot)] && (area.ordersNotUpdated & (1u << slot)) == 0;
}

// Where the engine's internal errors name the check that failed.
constexpr std::string_view kEngineModule = "dbmodr";
constexpr int kOldKeyKeptLine = 150;

/// Inserts the current record's entry after the entries with an equal key, found by one descent.
void InsertCurrent(IndexOrder& index, const std::string& key, std::uint32_t record)
{
    NdxDescend(index, SearchKey{SearchKey::Mode::AfterKey, key, 0, true});
    NdxInsertEntry(index, index.depth, NdxEntry{0, record, key});
    ++index.header.keyCount;
    index.headerChanged = true;
}

void DeleteCurrent(IndexOrder& index, const std::string& key, std::uint32_t record)
{
    if (!NdxFindEntry(index, key, record))
        return;
    NdxDeleteEntry(index, index.depth);
    --index.header.keyCount;
    index.headerChanged = true;
}

} // namespace

void UnkeptKeys::Note(std::uint32_t record, std::optional<std::string> key)
{
    if (overflowed)
        return;
    if (byRecord.size() >= kMaxRecords && !Holds(record)) {
        Clear();
        overflowed = true;
        return;
    }
    auto [at, added] = byRecord.try_emplace(record);
    if (!added && at->second) {
        auto [first, last] = byKey.equal_range(*at->second);
        for (; first != last; ++first)
            if (first->second == record) {
                byKey.erase(first);
                break;
            }
    }
    if (key)
        byKey.emplace(*key, record);
    at->second = std::move(key);
}

void NdxSaveOldKeys(WorkArea& area)
{
    if (area.keysPending)
        return;
    const bool deleted = WaIsDeleted(area);
    std::array<std::optional<std::string>, kOrderSlots> keys;
    for (int slot = 0; slot < kOrderSlots; ++slot) {
        if (!IsUpdated(area, slot))
            continue;
        IndexOrder& index = *area.orders[static_cast<std::size_t>(slot)];
        if (index.oldKey)
            EngAssertFail(kAdlErrOldKeyKept, kEngineModule, kOldKeyKeptLine);
        if (!deleted)
            keys[static_cast<std::size_t>(slot)] = NdxEvalKey(area, index);
    }
    // Only once every key is known do the keys count as pending, so that a failing key leaves
    // nothing half-saved.
    for (int slot = 0; slot < kOrderSlots; ++slot)
        if (IsUpdated(area, slot))
            area.orders[static_cast<std::size_t>(slot)]->oldKey =
                std::move(keys[static_cast<std::size_t>(slot)]);
    area.keysPending = true;
}

void NdxUpdateKeys(WorkArea& area)
{
    if (!area.keysPending)
        return;
    area.keysPending = false;
    area.indexPositioned = false;
    struct ForgetOldKeys
    {
        WorkArea& area;
        ~ForgetOldKeys()
        {
            for (auto& order : area.orders)
                if (order)
                    order->oldKey.reset();
        }
    } forget{area};
    const bool deleted = WaIsDeleted(area);
    for (int slot = 0; slot < kOrderSlots; ++slot) {
        IndexOrder* order = area.orders[static_cast<std::size_t>(slot)].get();
        if (order && !IsUpdated(area, slot)) {
            if (!order->unkept.overflowed)
                order->unkept.Note(area.current,
                                   deleted ? std::nullopt : std::optional(NdxEvalKey(area, *order)));
            continue;
        }
        if (!order)
            continue;
        IndexOrder& index = *order;
        std::optional<std::string> newKey;
        if (!deleted)
            newKey = NdxEvalKey(area, index);
        std::optional<std::string> oldKey = std::move(index.oldKey);
        index.oldKey.reset();
        if (newKey == oldKey)
            continue;
        index.tableRecords = area.recordCount;
        if (newKey)
            InsertCurrent(index, *newKey, area.current);
        if (oldKey)
            DeleteCurrent(index, *oldKey, area.current);
        index.depth = -1;
    }
}

void WaSetUpdateMask(WorkArea& area, std::uint16_t mask)
{
    NdxUpdateKeys(area);
    area.ordersNotUpdated = static_cast<std::uint16_t>(~mask);
    // An order updated again is as stale as its file until it is rebuilt: its kept keys would
    // disagree with the entries that upkeep moves from now on.
    for (int slot = 0; slot < kOrderSlots; ++slot)
        if (IsUpdated(area, slot))
            area.orders[static_cast<std::size_t>(slot)]->unkept.Clear();
}
