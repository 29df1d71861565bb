// Find by key with a pattern; see dbf/findkey.h.
#include "dbf/findkey.h"

#include "adl/ndx.h"
#include "codes.h"
#include "dbf/navigate.h"
#include "state.h"
#include "sys/syserror.h"

namespace {

// Finds records whose character key matches a wildcard pattern: the pattern's fixed prefix limits
// the index walk, and each key under it is then matched without its trailing blanks. Patterns
// without wildcards and orders of another key type go to the plain seek. The first find fills the
// caller's compiled pattern and leaves prefix and wildcard flag in the shared DbfState, so a
// find-next must follow it with the same compiled pattern and no other first find in between.
std::string_view TrimRight(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

/// With stepping on, steps on past deleted records whose key still has the prefix.
bool PassDeletedWithPrefix(TableSlot& slot, const IndexKey& prefix)
{
    if (!slot.Has(TableFlag::kDeletedStepping))
        return true;
    WorkArea& area = AreaOf(slot);
    while (WaIsDeleted(area)) {
        const std::uint32_t before = WaCurrentRecord(area);
        // A seek that succeeds but stays on the same record counts as the end; otherwise the loop
        // would never finish.
        if (!NdxSeekNext(area, prefix) || WaCurrentRecord(area) == before)
            return false;
    }
    return true;
}

/// Walks the keys with the prefix until one matches the pattern; false when none is left.
bool MatchOnward(TableSlot& slot, const IndexKey& prefix, const WildPattern& compiled, bool first)
{
    WorkArea& area = AreaOf(slot);
    bool found = first ? NdxSeek(area, prefix) : NdxSeekNext(area, prefix);
    if (found)
        found = PassDeletedWithPrefix(slot, prefix);
    while (found) {
        const std::optional<CurrentKey> key = NdxCurrentKey(area);
        bool failed = false;
        if (key && WildMatch(TrimRight(key->key), failed, compiled))
            return true;
        const std::uint32_t before = WaCurrentRecord(area);
        if (!NdxSeekNext(area, prefix) || WaCurrentRecord(area) == before)
            return false;
        found = PassDeletedWithPrefix(slot, prefix);
    }
    return false;
}

std::int32_t Find(TableHandle table, std::string_view pattern, bool& out, WildPattern& compiled, bool first)
{
    out = false;
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return kDbfMoveFailed;
    TableSlot& slot = *found;
    const std::int32_t remembered = slot.current;
    if (slot.current == kDbfNoRecord) {
        out = true;
        return kDbfNoRecord;
    }
    const OrderInfo* order = DbfOrderInfo(DbfSelectOrder(table, {}));
    const DbfSeekKey plain = DbfSeekKey::Text(pattern);
    if (order == nullptr || order->keyType != 0)
        return first ? DbfSeek(table, plain, out) : DbfSeekNext(table, plain, out);
    DbfState& state = *DbfStatePtr();
    if (first) {
        bool failed = false;
        state.findHasWildcards = WildCompile(pattern, &state.findPrefix, true, failed, compiled) != 0;
        if (failed) {
            ErrSet(kErrBadExpression, std::string(pattern), ErrArgKind::Text);
            out = true;
            return kDbfMoveFailed;
        }
    }
    if (!state.findHasWildcards)
        return first ? DbfSeek(table, plain, out) : DbfSeekNext(table, plain, out);
    // Padding would stretch the prefix to a full key, so it is off during the walk.
    const int padding = DbfSetKeyPadding(table, false);
    slot.Set(TableFlag::kRecordChanged, false);
    const IndexKey prefix = IndexKey::Text(state.findPrefix);
    auto failure = EngTrap([&] {
        out = !MatchOnward(slot, prefix, compiled, first);
        TakeOver(slot);
        if (!out)
            return;
        // Must come before EndRepair, which does nothing for a slot without a current record.
        if (WaState(AreaOf(slot)) != PositionState::OnRecord && slot.current == kDbfNoRecord)
            slot.current = remembered;
        EndRepair(slot);
    });
    // Stands outside the trap so that the caller's setting returns after a failure too.
    DbfSetKeyPadding(table, padding != 0);
    // A miss also returns a record number, so callers have to test out.
    if (!failure)
        return slot.current;
    ReportEngine(*failure, slot.fileName);
    EngTrap([&] {
        if (slot.Has(TableFlag::kDeletedStepping) && remembered != kDbfNoRecord) {
            // Engine records count from 1, the slot's from 0: remembered 0 goes to record 1.
            WaGo(AreaOf(slot), remembered + 1, GoMode::Absolute);
            TakeOver(slot);
        } else {
            TakeOver(slot);
        }
        EndRepair(slot);
    });
    out = true;
    return kDbfMoveFailed;
}

} // namespace

std::int32_t DbfFindByKey(TableHandle table, std::string_view pattern, bool& out, WildPattern& compiled)
{
    return Find(table, pattern, out, compiled, true);
}

// With wildcards the pattern text is ignored here; the compiled pattern and the saved prefix
// decide.
std::int32_t DbfFindByKeyNext(TableHandle table, std::string_view pattern, bool& out, WildPattern& compiled)
{
    return Find(table, pattern, out, compiled, false);
}
