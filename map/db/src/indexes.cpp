// The indexes of open files by index id: listing, counting, describing, finding by name,
// rebuilding, suspending their upkeep and marking them missing. A geographic file's indexes are
// the engine's fixed ones; the per-kind code here picks the geographic or the table member.
#include "db/indexes.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/notify.h"
#include "db/tablepoint.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "messages/db.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/syserror.h"

#include <algorithm>
#include <iterator>

namespace {

// Works on the indexes of open files, each named by an id that joins a file and a slot number. A
// Db function resolves the id or file handle to a FileSlot and, where the kinds differ, picks the
// geographic or the table routine by the slot's kind. The shared state is the flags in
// slot.indexes: kIdxPresent decides whether lookups and lists see an index, kIdxMissing marks it
// as due for rebuilding. DbNextIndex drives counting and listing, and DbIndexesStale tells an
// unforced DbRebuildIndexes whether there is work.
constexpr ErrorCode kErrWrongKind{33370};
constexpr int kLastGeoSlot = 5;
constexpr int kGenericKinds = 6; // generic index kinds 0 to 5 always exist
constexpr int kForceAll = 1;

/// The slot flags that each class asks for.
struct ClassFlag
{
    int cls;
    std::uint16_t flag;
};
constexpr ClassFlag kClassFlags[] = {{kIdxClassKey, kIdxKey},
                                     {kIdxClassNotSpatial, kIdxNotSpatial},
                                     {kIdxClassBuiltIn, kIdxBuiltIn},
                                     {kIdxClassMissing, kIdxMissing},
                                     {kIdxClassExtra, kIdxExtra}};

// One matching class is enough, and an index in several classes still counts once. With classes 0
// no index matches, and one that is not present never does.
bool MeetsClasses(const IndexSlot& ix, int classes)
{
    if (!ix.Has(kIdxPresent))
        return false;
    for (const ClassFlag& c : kClassFlags)
        if ((classes & c.cls) != 0 && ix.Has(c.flag))
            return true;
    return false;
}

/// Names and descriptions of a geographic file's describable slots 0 to 3.
struct GeoText
{
    MessageNumber name, description;
};
constexpr GeoText kGeoTexts[] = {{kMsgGeoOrderName, kMsgGeoOrderDesc},
                                 {kMsgGeoKeyName, kMsgGeoKeyDesc},
                                 {kMsgGeoNameName, kMsgGeoNameDesc},
                                 {kMsgGeoName2Name, kMsgGeoName2Desc}};

/// The names by which a geographic slot is found.
std::string GeoFindName(int slot)
{
    switch (slot) {
    case 0:
        return MsgText(kMsgGeoOrderFindName);
    case 4:
        return MsgText(kMsgGeoPhoneticFindName);
    case kIdxSlotSpatial:
        return MsgText(kMsgSpatialFindName);
    default:
        // kGeoTexts has entries 0 to 3 only, so a slot above 3 needs a case of its own before this
        // line.
        return MsgText(kGeoTexts[slot].name);
    }
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Translates the slot's flags one by one, because the info flags given to callers are a separate
// set of bits. Presence is not among them, as the callers have checked it already.
std::uint16_t InfoFlags(const IndexSlot& ix)
{
    std::uint16_t f = 0;
    if (ix.Has(kIdxKey))
        f |= kInfoKey;
    if (ix.Has(kIdxMissing))
        f |= kInfoMissing;
    if (ix.Has(kIdxBuiltIn))
        f |= kInfoBuiltIn;
    if (ix.Has(kIdxNotSpatial))
        f |= kInfoNotSpatial;
    if (ix.Has(kIdxExtra))
        f |= kInfoExtra;
    return f;
}

FileSlot* SlotOfIndex(MapDatabase& db, IndexId index)
{
    return DbFileSlotGet(db, FileHandle{index.FileId()});
}

} // namespace

bool IdxGeoKindValid(int indexSlot)
{
    return indexSlot >= 0 && indexSlot <= kLastGeoSlot;
}

bool IdxTableSlotValid(int indexSlot)
{
    return indexSlot >= 0 && indexSlot <= kIdxLastExtra;
}

// Slots 4 and 5 pass the range check but have no entry in kGeoTexts, so they end with
// kErrBadArgument, while a slot that is merely not present ends with kErrNotFound.
int IdxGeoIndexInfo(MapDatabase&, FileSlot& slot, int indexSlot, IndexInfo& info)
{
    if (!IdxGeoKindValid(indexSlot)) {
        ERR_INTERNAL(kErrWarning, "IdxGeoKindValid(indexSlot)");
        return -1;
    }
    // Only the slots with a name and a description have an index to describe.
    if (indexSlot >= static_cast<int>(std::size(kGeoTexts))) {
        ErrSet(kErrBadArgument);
        return -1;
    }
    const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    if (!ix.Has(kIdxPresent)) {
        ErrSet(kErrNotFound);
        return -1;
    }
    info.number = static_cast<std::int16_t>(indexSlot);
    info.kind = IndexInfoClass::Geographic;
    info.name = MsgText(kGeoTexts[indexSlot].name);
    info.description = MsgText(kGeoTexts[indexSlot].description);
    info.flags = InfoFlags(ix);
    return 0;
}

int IdxTableIndexInfo(MapDatabase&, FileSlot& slot, int indexSlot, IndexInfo& info)
{
    if (!IdxTableSlotValid(indexSlot)) {
        ERR_INTERNAL(kErrWarning, "IdxTableSlotValid(indexSlot)");
        return -1;
    }
    const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    if (!ix.Has(kIdxPresent)) {
        ErrSet(kErrNotFound);
        return -1;
    }
    // Number and flags are written before the order is looked up, so after a -1 the info may be
    // half filled and its name must not be relied on.
    info.number = static_cast<std::int16_t>(indexSlot);
    info.flags = InfoFlags(ix);
    if (indexSlot == kIdxSlotOrder) {
        info.kind = IndexInfoClass::RecordOrder;
        info.name = MsgText(kMsgTableOrderName);
        info.description = MsgText(kMsgTableOrderDesc);
        return 0;
    }
    // An order is described by its key expression, which is also its name.
    const OrderInfo* order =
        ix.handle > 0 ? DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}) : nullptr;
    if (order == nullptr) {
        ErrSet(kErrNotFound);
        return -1;
    }
    info.kind = IndexInfoClass::KeyExpression;
    info.name = order->keyExpression;
    info.description = MsgText(kMsgTableIndexDesc);
    return 0;
}

// Compares without letter case and without outer spaces. The names come from GeoFindName, which
// for some slots uses a different message than the name shown by IdxGeoIndexInfo.
int IdxFindGeoIndex(MapDatabase&, FileSlot& slot, std::string_view name)
{
    if (slot.kind != FileKind::Geographic) {
        ErrSet(kErrWrongKind, MsgText(kMsgNeedGeoFile), ErrArgKind::Text);
        ErrFlush();
        return -1;
    }
    const std::string wanted = Trim(name);
    for (int n = 0; n <= kLastGeoSlot; ++n)
        if (slot.indexes[static_cast<std::size_t>(n)].Has(kIdxPresent) &&
            StrCaseCmp(Trim(GeoFindName(n)), wanted) == 0)
            return n;
    return -1;
}

// A table index is found by its key expression, compared as text: the same expression with other
// inner spacing does not match. With two equal expressions the lower slot is returned.
int IdxFindTableIndex(MapDatabase& db, FileSlot& slot, std::string_view name)
{
    if (slot.kind != FileKind::Table) {
        ErrSet(kErrWrongKind, MsgText(kMsgNeedTable), ErrArgKind::Text);
        ErrFlush();
        return -1;
    }
    const std::string wanted = Trim(name);
    for (int n = 0; n < kDbIndexSlots; ++n) {
        if (!IdxTableSlotValid(n) || !slot.indexes[static_cast<std::size_t>(n)].Has(kIdxPresent))
            continue;
        IndexInfo info;
        // A slot that cannot describe itself (the spatial index of a point table) has no name.
        const ErrorCode before = ErrCodeFull();
        if (IdxTableIndexInfo(db, slot, n, info) != 0) {
            // The failed description has set an error that is no failure of the search. It is
            // wiped only if no error stood before the call, so that an earlier one is not cleared.
            if (!before.IsError())
                ErrSet(ErrorCode{});
            continue;
        }
        if (StrCaseCmp(Trim(info.name), wanted) == 0)
            return n;
    }
    return -1;
}

int IdxRebuildGeo(MapDatabase& db, FileSlot& slot, int flags)
{
    return DrvGeoRebuildMissing(db, slot, (flags & kForceAll) != 0);
}

// Bit n stands for slot n: with slots 1 and 6 marked the mask is 0x42. Presence is not checked
// here, so a marked slot counts even when it is empty.
std::uint16_t IdxMissingMask(const FileSlot& slot)
{
    std::uint16_t mask = 0;
    for (int n = 0; n < kDbIndexSlots; ++n)
        if (slot.indexes[static_cast<std::size_t>(n)].Has(kIdxMissing))
            mask = static_cast<std::uint16_t>(mask | (1u << n));
    return mask;
}

// Touches only the slots whose bit is set; the marks of the others stay as they are.
void IdxSetMissing(FileSlot& slot, std::uint16_t mask, bool clear)
{
    for (int n = 0; n < kDbIndexSlots; ++n)
        if ((mask & (1u << n)) != 0)
            slot.indexes[static_cast<std::size_t>(n)].Set(kIdxMissing, !clear);
}

// The first failed test decides the result, and scale is written only when the result is Ok, so
// callers set a default beforehand.
CoordColumnCheck IdxCheckCoordColumns(CoordColumnDesc x, CoordColumnDesc y, std::string_view coordSys,
                                      double& scale)
{
    constexpr int kMinXWidth = 11;
    constexpr int kMinYWidth = 10;
    constexpr double kDegreeScale = 1000000.0;
    if (!x.numeric)
        return CoordColumnCheck::XNotNumeric;
    if (!y.numeric)
        return CoordColumnCheck::YNotNumeric;
    if (coordSys.empty())
        return CoordColumnCheck::NoCoordSys;
    if (x.width < kMinXWidth)
        return CoordColumnCheck::XTooNarrow;
    if (y.width < kMinYWidth)
        return CoordColumnCheck::YTooNarrow;
    // One column with decimals is enough to take both as degrees. With system "LL", x with 6
    // decimals and y with 0, the scale is 1000000; with no decimals in either it stays 1, as for
    // all other systems.
    const bool degrees = StrCaseCmp(coordSys, "LL") == 0 && (x.decimals > 0 || y.decimals > 0);
    scale = degrees ? kDegreeScale : 1.0;
    return CoordColumnCheck::Ok;
}

// Walks the slots in rising order and returns an invalid id at the end. Only the slot number of
// the previous id is used, so an id of slot 1 resumes at slot 2 of the given file, and a negative
// id starts at slot 0.
IndexId DbNextIndex(MapDatabase& db, FileHandle file, int classes, IndexId previous)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return {};
    const int start = previous.value < 0 ? 0 : previous.Slot() + 1;
    for (int n = start; n < kDbIndexSlots; ++n)
        if (MeetsClasses(slot->indexes[static_cast<std::size_t>(n)], classes))
            return IndexId::Of(file, n);
    return {};
}

int DbCountIndexes(MapDatabase& db, FileHandle file, int classes)
{
    int count = 0;
    for (IndexId i = DbNextIndex(db, file, classes, {}); i.value >= 0; i = DbNextIndex(db, file, classes, i))
        ++count;
    return count;
}

int DbGetIndexInfo(MapDatabase& db, IndexId index, IndexInfo* info)
{
    FileSlot* slot = SlotOfIndex(db, index);
    if (!info || !slot)
        return -1;
    if (slot->kind == FileKind::Geographic)
        return IdxGeoIndexInfo(db, *slot, index.Slot(), *info);
    // The engine value serves as the table handle further down, so a table slot without a positive
    // one is turned away.
    if (slot->kind == FileKind::Table && slot->engine > 0)
        return IdxTableIndexInfo(db, *slot, index.Slot(), *info);
    return -1;
}

// Fills a list of the caller's or makes a new one with two columns. Column 0 carries the index id
// as its tag, column 1 the info class, or 0 when the index could not be described.
DlgListHandle DbIndexListCreate(MapDatabase& db, FileHandle file, DlgListHandle list, int classes)
{
    const bool made = !list;
    if (made) {
        list = DlgListCreate(0, 2, 0);
        if (!list) {
            ErrSet(kErrOutOfMemory);
            return {};
        }
    }
    const auto counts = DlgListCounts(list);
    if (!counts || counts->columns < 2) {
        if (made)
            DlgListFree(list);
        return {};
    }
    // Remembered so that a failure can cut a caller's list back to the rows it came with; a list
    // made here is freed instead.
    const int formerRows = counts->rows;
    // With file -1 the list is returned without added rows, which gives an empty one if it was
    // made here.
    if (file.value == -1)
        return list;
    for (IndexId i = DbNextIndex(db, file, classes, {}); i.value >= 0;
         i = DbNextIndex(db, file, classes, i)) {
        IndexInfo info;
        std::uint32_t secondTag = 0;
        if (DbGetIndexInfo(db, i, &info) != 0) {
            ErrSet(kErrNone);
            info.name = MsgText(kMsgIndexUnknownName);
            info.description = MsgFormat(kMsgIndexUnknownDesc, i.value);
        } else
            secondTag = static_cast<std::uint32_t>(info.kind);
        const int row = DlgListAppendRow(list);
        if (row < 0 || !DlgListSetCell(list, row, 0, Trim(info.name), static_cast<std::uint32_t>(i.value)) ||
            !DlgListSetCell(list, row, 1, info.description, secondTag)) {
            if (made)
                DlgListFree(list);
            else
                DlgListSetRowCount(list, formerRows);
            return {};
        }
    }
    return list;
}

// Values 0 to 255 name generic kinds and need no open file: 5 exists, 6 does not. Larger values
// are looked up in their file's slots.
bool DbIndexExists(MapDatabase& db, IndexId index)
{
    if (index.value >= 0 && index.value < 256)
        return index.value < kGenericKinds;
    const FileSlot* slot = SlotOfIndex(db, index);
    if (!slot)
        return false;
    const int n = index.Slot();
    const bool valid = slot->kind == FileKind::Geographic ? IdxGeoKindValid(n) : IdxTableSlotValid(n);
    // The range check must come first, as the slot number is used as an array index right after
    // it.
    return valid && slot->indexes[static_cast<std::size_t>(n)].Has(kIdxPresent);
}

// Gives the live records of a layer, so 100 records with 8 deleted give 92. The index id only
// serves to find the geographic file; its slot number plays no part.
std::int32_t DbCountByIndex(MapDatabase& db, LayerId layer, IndexId index)
{
    const FileSlot* slot = SlotOfIndex(db, index);
    if (!slot || slot->kind != FileKind::Geographic)
        return -1;
    std::int32_t total = 0, deleted = 0;
    if (BfRecordCounts(*db.geo, GeoFileHandle{slot->engine}, layer, total, deleted) < 0)
        return -1;
    return total - deleted;
}

// Only tables take new index orders; a geographic file's indexes are fixed.
IndexId DbAddIndex(MapDatabase& db, FileHandle file, std::string_view indexText)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot || slot->kind != FileKind::Table || slot->engine <= 0 || indexText.empty())
        return {};
    // The new order goes into the lowest free extra slot. With none free, IdxCreateIndexOn sets
    // kErrTooManyFiles and the id returned here is invalid.
    const int n = IdxCreateIndexOn(db, *slot, std::string(indexText));
    return n < 0 ? IndexId{} : IndexId::Of(file, n);
}

// Only a table's extra orders can be dropped this way; the key, record order and spatial slots lie
// outside the accepted range and give -1. The id -2 counts as nothing to do and succeeds.
int DbDropIndex(MapDatabase& db, IndexId index)
{
    constexpr std::int32_t kIgnored = -2;
    if (index.value == kIgnored)
        return 0;
    FileSlot* slot = SlotOfIndex(db, index);
    if (!slot || slot->kind != FileKind::Table || index.Slot() < kIdxFirstExtra ||
        index.Slot() > kIdxLastExtra)
        return -1;
    return IdxDeleteIndex(db, *slot, index.Slot());
}

// A file that is not a table has no room for new orders and gives 0, which differs from the -1 for
// a file that is not open.
int DbFreeIndexSlots(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    return slot->kind == FileKind::Table ? IdxCountFreeExtra(*slot) : 0;
}

// Whatever is not a table goes to the geographic search, which sets kErrWrongKind for a project
// file.
IndexId DbFindIndexByName(MapDatabase& db, FileHandle file, std::string_view name)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return {};
    const int n =
        slot->kind == FileKind::Table ? IdxFindTableIndex(db, *slot, name) : IdxFindGeoIndex(db, *slot, name);
    return n < 0 ? IndexId{} : IndexId::Of(file, n);
}

int DbIndexNameUsable(MapDatabase&, FileHandle, std::string_view)
{
    return 0;
}

// True when the key index is absent, when a point table or geographic file lacks its spatial
// index, when a point index cannot be searched, or when a present index is marked missing. A file
// that is not open gives false.
bool DbIndexesStale(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return false;
    if (!slot->indexes[kIdxSlotKey].Has(kIdxPresent))
        return true;
    const bool spatialKind =
        slot->desc.subkind == FileSubkind::PointTable || slot->desc.subkind == FileSubkind::Geographic;
    if (spatialKind && !slot->indexes[kIdxSlotSpatial].Has(kIdxPresent))
        return true;
    if (slot->IsPointTable() && slot->pointIndex >= 0 && !RecPointIndexSearchable(db, *slot))
        return true;
    return std::any_of(slot->indexes.begin(), slot->indexes.end(),
                       [](const IndexSlot& ix) { return ix.Has(kIdxPresent) && ix.Has(kIdxMissing); });
}

int DbRebuildIndexes(MapDatabase& db, FileHandle file, int force)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    // This comes before the access check, so a read-only file whose indexes are in order returns 0
    // rather than an error.
    if (force == 0 && !DbIndexesStale(db, file))
        return 0;
    if (slot->access != 1) {
        ErrSet(kErrAccessDenied, slot->path, ErrArgKind::FileName);
        return -1;
    }
    NotifyBatch batch(db, reinterpret_cast<std::intptr_t>(&db));
    // Clears a suspension left by DbSuspendIndexes, and does so even if the rebuild then fails.
    slot->Set(kSlotUpkeepSuspended, false);
    // Any nonzero force becomes 1 for a geographic file, because IdxRebuildGeo tests that bit
    // alone. A table gets the value unchanged: there bit 1 forces the spatial index and bit 2 all
    // orders.
    if (slot->kind == FileKind::Geographic)
        return IdxRebuildGeo(db, *slot, force != 0 ? kForceAll : 0);
    if (slot->kind == FileKind::Table)
        return IdxRebuildTable(db, *slot, force);
    return -1;
}

// Passing true for upkeep resumes it and false suspends it, so the slot flag holds the opposite.
// For a table the order mask goes to all ones or to 0. The flag is set before the engine is asked
// and stays set if that fails.
int DbSuspendIndexes(MapDatabase& db, FileHandle file, bool upkeep)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    slot->Set(kSlotUpkeepSuspended, !upkeep);
    if (slot->kind == FileKind::Geographic)
        return BfSetIndexUpdate(*db.geo, GeoFileHandle{slot->engine}, upkeep) < 0 ? -1 : 0;
    if (slot->kind == FileKind::Table) {
        constexpr std::uint16_t kAllOrders = 0xFFFF;
        const TableHandle table{static_cast<std::uint16_t>(slot->engine)};
        return DbfSetOrderUpdateMask(table, upkeep ? kAllOrders : 0) == 1 ? 0 : -1;
    }
    return -1;
}

// Despite its name the call also removes marks: present true clears them and false sets them. For
// a table class 1 covers slots 0 and 2 (0x05) and class 2 the rest up to 7 (0xFA); a geographic
// file answers to class 1 only.
int DbSetIndexesMissing(MapDatabase&, FileSlot& slot, int classes, bool present)
{
    constexpr int kFirstClass = 1;
    constexpr int kSecondClass = 2;
    std::uint16_t mask = 0;
    if (slot.kind == FileKind::Geographic) {
        if ((classes & kFirstClass) != 0)
            mask = (1u << kIdxSlotKey) | (1u << kIdxSlotSpatial);
    } else {
        if ((classes & kFirstClass) != 0)
            mask |= (1u << 0) | (1u << 2);
        if ((classes & kSecondClass) != 0)
            mask |= (1u << 1) | 0xF8u; // slots 1 and 3 to 7
    }
    IdxSetMissing(slot, mask, present);
    return 0;
}

// Returns -2 when no row has the tag, so callers cannot test for -1 alone.
int DbListFindTag(MapDatabase&, DlgListHandle list, std::uint32_t tag)
{
    DlgFindKey key;
    key.tag = tag;
    const int row = DlgListFind(list, DlgFind::ByTag, key);
    return row < 0 ? -2 : row;
}
