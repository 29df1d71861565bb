// Record navigation and seek; see dbf/navigate.h.
//
// The layer's current record follows the engine's: after every engine move the slot takes over
// the engine's record number (0-based), or kDbfNoRecord when the engine is off the records and no
// repair puts it back.
#include "dbf/navigate.h"

#include "adl/eval.h"
#include "adl/ndx.h"
#include "codes.h"
#include "state.h"
#include "sys/syserror.h"

#include <cstring>
#include <fmt/format.h>

namespace {

constexpr double kSeekMissingNumeric = -1.0e37; // a blank number column's key
constexpr double kSeekMissingDate = 0.0;        // a blank date column's key
constexpr double kSeekOverflow = -1.0e36;       // a column of '*'
constexpr double kOverflowBandLow = 5.0e36;
constexpr double kOverflowBandHigh = 1.5e37;
constexpr std::uint8_t kNumericKeyType = 1;

bool OnRecord(const TableSlot& slot)
{
    return WaState(AreaOf(slot)) == PositionState::OnRecord;
}

bool Stepping(const TableSlot& slot)
{
    return slot.Has(TableFlag::kDeletedStepping);
}

void GoRecord(TableSlot& slot, std::int32_t record)
{
    WaGo(AreaOf(slot), record + 1, GoMode::Absolute);
    TakeOver(slot);
}

/// Passes over deleted records in a direction; false when that ran off the order's end.
bool PassDeleted(TableSlot& slot, int direction)
{
    if (!Stepping(slot))
        return true;
    WorkArea& area = AreaOf(slot);
    while (OnRecord(slot) && WaIsDeleted(area)) {
        WaSkip(area, direction, GoMode::Relative);
        TakeOver(slot);
    }
    if (OnRecord(slot))
        return true;
    slot.current = kDbfNoRecord;
    return false;
}

/// Resynchronises after a failed move: takes the engine's record over when the table had one.
void Resync(TableSlot& slot)
{
    if (slot.current == kDbfNoRecord)
        return;
    if (EngTrap([&] { TakeOver(slot); }))
        ErrInternal(kErrWarning, "resynchronising the current record", kModuleRecords, __LINE__);
}

void RepairQuietly(TableSlot& slot)
{
    EngTrap([&] { EndRepair(slot); });
}

/// Recovers from a trap in a move: reports it, goes back to `back` (with deleted-record stepping)
/// or to where the engine stands, and sets `out`. Returns kDbfMoveFailed.
std::int32_t FailMove(TableSlot& slot, const EngineFailure& failure, std::int32_t back, bool& out)
{
    ReportEngine(failure, slot.fileName);
    if (Stepping(slot))
        EngTrap([&] { GoRecord(slot, back); });
    else
        Resync(slot);
    out = true;
    RepairQuietly(slot);
    return kDbfMoveFailed;
}

/// Steps n records with deleted-record stepping: one record at a time, passing over deleted ones.
/// A step that runs off the records, or a pass that runs past the end, goes back to the last live
/// record reached and fails (kDbfMoveFailed). A backward pass that ends among the leading deleted
/// records (the engine then stands on the first record, still deleted) also goes back there, but
/// answers that record with `out` set: the skip ended among deleted records, not past an end.
std::int32_t StepSingly(TableSlot& slot, std::int32_t n, bool& out, std::int32_t& lastGood)
{
    const int direction = n > 0 ? 1 : -1;
    for (std::int32_t i = 0; i < (n > 0 ? n : -n); ++i) {
        WaSkip(AreaOf(slot), direction, GoMode::Relative);
        TakeOver(slot);
        const bool ranOff = !OnRecord(slot);
        if (ranOff || !PassDeleted(slot, direction)) {
            const bool pastEnd = ranOff || WaState(AreaOf(slot)) == PositionState::EndOfFile;
            GoRecord(slot, lastGood);
            out = true;
            if (!pastEnd)
                return slot.current;
            EndRepair(slot);
            return kDbfMoveFailed;
        }
        lastGood = slot.current;
    }
    EndRepair(slot);
    return slot.current;
}

std::int32_t SkipBy(TableSlot& slot, std::int32_t n, bool& out)
{
    out = false;
    if (slot.current == kDbfNoRecord) {
        out = true;
        return kDbfNoRecord;
    }
    slot.Set(TableFlag::kRecordChanged, false);
    std::int32_t lastGood = slot.current;
    std::int32_t result = kDbfMoveFailed;
    auto failure = EngTrap([&] {
        if (n != 0 && Stepping(slot)) {
            result = StepSingly(slot, n, out, lastGood);
            return;
        }
        WorkArea& area = AreaOf(slot);
        const std::uint32_t record = WaSkip(area, n, GoMode::Relative);
        if (WaState(area) == PositionState::OnRecord) {
            slot.current = static_cast<std::int32_t>(record) - 1;
            result = slot.current;
            return;
        }
        TakeOver(slot);
        out = true;
        EndRepair(slot);
    });
    if (!failure)
        return result;
    return FailMove(slot, *failure, lastGood, out);
}

bool InOverflowBand(double x)
{
    return x >= kOverflowBandLow && x <= kOverflowBandHigh;
}

/// The engine's key for a seek in the current order; matchAll for the text "*" of a numeric order.
IndexKey EngineKey(const TableSlot& slot, const NdxInfo& order, const DbfSeekKey& key, bool& matchAll)
{
    matchAll = false;
    if (order.keyType == 0) {
        std::string text = key.numeric ? fmt::format("{:.10g}", key.number) : key.text;
        if (slot.Has(TableFlag::kPadKeys)) {
            text.resize(std::min<std::size_t>(text.size(), order.keyLength));
            text.resize(order.keyLength, ' ');
        }
        return IndexKey::Text(text);
    }
    const double missing = order.keyType == kNumericKeyType ? kSeekMissingNumeric : kSeekMissingDate;
    double number = key.number;
    if (!key.numeric) {
        if (AdlIsBlankText(key.text))
            return IndexKey::Number(missing);
        if (key.text == "*") {
            matchAll = true;
            return IndexKey::Number(0);
        }
        std::size_t end = 0;
        number = AdlScanNumber(key.text, end);
    }
    if (AdlIsMissingNumber(number))
        return IndexKey::Number(missing);
    if (InOverflowBand(number))
        return IndexKey::Number(kSeekOverflow);
    return IndexKey::Number(number);
}

/// With stepping on, seeks on past deleted records of the same key; false when none is left.
bool SkipDeletedMatches(TableSlot& slot, const IndexKey& key)
{
    WorkArea& area = AreaOf(slot);
    while (WaIsDeleted(area)) {
        const std::uint32_t before = WaCurrentRecord(area);
        if (!NdxSeekNext(area, key) || WaCurrentRecord(area) == before)
            return false;
    }
    return true;
}

std::int32_t Seek(TableHandle table, const DbfSeekKey& key, bool& out, bool next)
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
    HandPadKeys(slot.Has(TableFlag::kPadKeys));
    slot.Set(TableFlag::kRecordChanged, false);
    auto failure = EngTrap([&] {
        WorkArea& area = AreaOf(slot);
        const std::optional<NdxInfo> order = NdxOrderInfo(area, WaActiveOrder(area));
        if (!order)
            AdlRaise(kAdlErrNoIndex, slot.fileName);
        bool matchAll = false;
        const IndexKey engineKey = EngineKey(slot, *order, key, matchAll);
        bool hit = false;
        if (matchAll) {
            WaSkip(area, 1, next ? GoMode::Relative : GoMode::Absolute);
            hit = WaState(area) == PositionState::OnRecord;
        } else {
            hit = next ? NdxSeekNext(area, engineKey) : NdxSeek(area, engineKey);
        }
        if (hit && Stepping(slot))
            hit = matchAll ? PassDeleted(slot, 1) : SkipDeletedMatches(slot, engineKey);
        out = !hit;
        TakeOver(slot);
        if (slot.current == kDbfNoRecord && !OnRecord(slot))
            slot.current = remembered;
        EndRepair(slot);
    });
    if (!failure)
        return slot.current;
    return FailMove(slot, *failure, remembered, out);
}

int SetFlag(TableHandle table, std::uint8_t flag, bool on)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return 0;
    const int previous = slot->Has(flag) ? 1 : 0;
    slot->Set(flag, on);
    return previous;
}

} // namespace

void TakeOver(TableSlot& slot)
{
    WorkArea& area = AreaOf(slot);
    const PositionState position = WaState(area);
    if (position == PositionState::None || WaRecordCount(area) == 0)
        slot.current = kDbfNoRecord;
    else
        slot.current = static_cast<std::int32_t>(WaCurrentRecord(area)) - 1;
}

void EndRepair(TableSlot& slot)
{
    WorkArea& area = AreaOf(slot);
    if (WaState(area) != PositionState::EndOfFile || slot.current == kDbfNoRecord)
        return;
    WaSkip(area, 0, GoMode::FromLast);
    TakeOver(slot);
    if (!OnRecord(slot))
        slot.current = kDbfNoRecord;
}

void HandPadKeys(bool on)
{
    DbfState* state = DbfStatePtr();
    if (state == nullptr || state->padKeysHanded == static_cast<int>(on))
        return;
    WaSetExactKeys(on);
    state->padKeysHanded = on;
}

namespace {

/// Goes to the record the engine reaches with `count` and `mode`, passing deleted records in
/// `direction`: the table's current record, kDbfNoRecord when there is none, or kDbfMoveFailed.
std::int32_t GoToEnd(TableSlot& slot, std::int32_t count, GoMode mode, int direction)
{
    slot.Set(TableFlag::kRecordChanged, false);
    auto failure = EngTrap([&] {
        WaSkip(AreaOf(slot), count, mode);
        TakeOver(slot);
        if (!OnRecord(slot))
            slot.current = kDbfNoRecord;
        else
            PassDeleted(slot, direction);
    });
    if (!failure)
        return slot.current;
    ReportEngine(*failure, slot.fileName);
    Resync(slot);
    return kDbfMoveFailed;
}

} // namespace

std::int32_t GoFirst(TableHandle, TableSlot& slot)
{
    return GoToEnd(slot, 1, GoMode::Absolute, 1);
}

std::int32_t GoLast(TableHandle, TableSlot& slot)
{
    return GoToEnd(slot, 0, GoMode::FromLast, -1);
}

std::int32_t DbfGoto(TableHandle table, std::int32_t record, bool& out)
{
    out = false;
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return kDbfMoveFailed;
    TableSlot& slot = *found;
    if (slot.current == kDbfNoRecord) {
        EngTrap([&] { GoRecord(slot, 0); });
        if (!OnRecord(slot)) {
            slot.current = kDbfNoRecord;
            out = true;
            return slot.current;
        }
    }
    auto failure = EngTrap([&] {
        slot.Set(TableFlag::kRecordChanged, false);
        // Before the first record the engine stands on the first one.
        GoRecord(slot, std::max(record, 0));
        EndRepair(slot);
    });
    if (!failure) {
        out = record < 0 || static_cast<std::uint32_t>(record) >= WaRecordCount(AreaOf(slot)) ||
              slot.current != record;
        return slot.current;
    }
    ReportEngine(*failure, slot.fileName);
    Resync(slot);
    RepairQuietly(slot);
    out = true;
    return kDbfMoveFailed;
}

std::int32_t DbfPosition(TableHandle table, std::int32_t n, std::int16_t start)
{
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return kDbfMoveFailed;
    TableSlot& slot = *found;
    std::int32_t result = kDbfMoveFailed;
    switch (static_cast<DbfStart>(start)) {
    case DbfStart::First:
        result = GoFirst(table, slot);
        break;
    case DbfStart::Current:
        result = slot.current;
        break;
    case DbfStart::Last:
        result = GoLast(table, slot);
        break;
    default:
        ErrSet(kErrBadArgument);
        return kDbfMoveFailed;
    }
    if (result == kDbfNoRecord || result == kDbfMoveFailed || n == 0)
        return result;
    bool out = false;
    result = SkipBy(slot, n, out);
    if (result == kDbfMoveFailed)
        return result;
    return out ? kDbfNoRecord : result;
}

std::int32_t DbfSeek(TableHandle table, const DbfSeekKey& key, bool& out)
{
    return Seek(table, key, out, false);
}

std::int32_t DbfSeekNext(TableHandle table, const DbfSeekKey& key, bool& out)
{
    return Seek(table, key, out, true);
}

std::int32_t DbfFindKeyRecord(TableHandle table, OrderHandle order, const DbfSeekKey& key, bool& out)
{
    out = false;
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return kDbfMoveFailed;
    TableSlot& slot = *found;
    const std::int32_t remembered = slot.current;
    std::uint32_t record = 0;
    auto failure = EngTrap([&] {
        WorkArea& area = AreaOf(slot);
        const std::optional<NdxInfo> info = NdxOrderInfo(area, order.Order());
        if (!info || TableOf(order) != table)
            AdlRaise(kAdlErrNoIndex, slot.fileName);
        // A text goes to a character order whole: cut to the key's length it could name another
        // record.
        bool matchAll = false;
        const IndexKey engineKey = info->keyType == 0 && !key.numeric ? IndexKey::Text(key.text)
                                                                      : EngineKey(slot, *info, key, matchAll);
        record = NdxFindRecord(area, order.Order(), engineKey);
        if (record == 0)
            return;
        slot.Set(TableFlag::kRecordChanged, false);
        GoRecord(slot, static_cast<std::int32_t>(record) - 1);
    });
    if (!failure) {
        out = record == 0;
        return out ? kDbfNoRecord : slot.current;
    }
    ReportEngine(*failure, slot.fileName);
    if (remembered != kDbfNoRecord)
        EngTrap([&] { GoRecord(slot, remembered); });
    out = true;
    RepairQuietly(slot);
    return kDbfMoveFailed;
}

int DbfSetFilterStepping(TableHandle table, bool on)
{
    return SetFlag(table, TableFlag::kDeletedStepping, on);
}

int DbfSetKeyPadding(TableHandle table, bool on)
{
    const int previous = SetFlag(table, TableFlag::kPadKeys, on);
    if (DbfTableSlot(table) != nullptr)
        HandPadKeys(on);
    return previous;
}

std::int32_t DbfAppendBlank(TableHandle table)
{
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return -1;
    TableSlot& slot = *found;
    if (!CheckWritable(slot))
        return -1;
    auto failure = EngTrap([&] {
        slot.Set(TableFlag::kRecordChanged, false);
        WaAppendBlank(AreaOf(slot));
        TakeOver(slot);
        NoteChanged(slot);
    });
    if (!failure)
        return slot.current;
    ReportEngine(*failure, slot.fileName);
    RepairQuietly(slot);
    slot.current = kDbfNoRecord;
    return -1;
}

int DbfSetDeleted(TableHandle table, bool on)
{
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return -1;
    TableSlot& slot = *found;
    if (!CheckWritable(slot))
        return -1;
    if (slot.current == kDbfNoRecord)
        return 0;
    auto failure = EngTrap([&] {
        slot.Set(TableFlag::kRecordChanged, true);
        NoteChanged(slot);
        if (on)
            WaDelete(AreaOf(slot));
        else
            WaRecall(AreaOf(slot));
    });
    if (!failure)
        return on ? 1 : 0;
    ReportEngine(*failure, slot.fileName);
    return -1;
}

int DbfIsDeleted(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return -1;
    if (slot->current == kDbfNoRecord)
        return 0;
    bool deleted = false;
    if (auto failure = EngTrap([&] { deleted = WaIsDeleted(AreaOf(*slot)); })) {
        ReportEngine(*failure, slot->fileName);
        return -1;
    }
    return deleted ? 1 : 0;
}

int DbfGetRecord(TableHandle table, char* buffer)
{
    TableSlot* slot = DbfRefreshTableSlot(table);
    if (slot == nullptr)
        return -1;
    if (buffer == nullptr)
        return slot->recordLength;
    auto failure = EngTrap([&] {
        std::memcpy(buffer, WaRecordForRead(AreaOf(*slot)), static_cast<std::size_t>(slot->recordLength - 1));
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return -1;
    }
    return slot->recordLength;
}

int DbfPutRecord(TableHandle table, const char* buffer, int length)
{
    TableSlot* slot = DbfRefreshTableSlot(table);
    if (slot == nullptr || buffer == nullptr)
        return 0;
    // The engine refuses the write on a read-only table too, but as a sharing refusal; the check
    // here names the table as read-only, as every other write of the table layer does.
    if (!CheckWritable(*slot))
        return 0;
    const int dataBytes = slot->recordLength - 1;
    auto failure = EngTrap([&] {
        char* record = WaRecordForWrite(AreaOf(*slot));
        if (length < dataBytes)
            std::memset(record, 0, static_cast<std::size_t>(dataBytes));
        std::memcpy(record, buffer, static_cast<std::size_t>(std::clamp(length, 0, dataBytes)));
        slot->Set(TableFlag::kRecordChanged, true);
        NoteChanged(*slot);
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    return 1;
}

FieldId DbfFieldByName(TableHandle table, std::string_view name)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return {};
    int column = -1;
    if (EngTrap([&] { column = WaFieldByName(slot->workArea, name); }) || column < 0)
        return {};
    return FieldOf(table, column);
}
