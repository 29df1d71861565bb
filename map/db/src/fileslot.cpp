// File slots: taking and releasing them, their kinds and mask bits, the lookups over open files
// and the file list for dialogs.
#include "db/fileslot.h"

#include "db/database.h"
#include "messages/bfnew.h"
#include "messages/db.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <fmt/format.h>

namespace {

// Hands out entries of the fixed table db.files.slots to files and answers questions about the
// files held there. DbSlotAlloc fills a free slot and DbSlotClear empties it; in between, the
// engine field tells the state, with 0 meaning not in use. Searches by mask go through
// DbNextFileByMask, which turns each slot into mask bits and compares them with the caller's mask;
// counting and the dialog list are loops over it. Lookups through a database find nothing until
// DbStore::LayerStore has started.
constexpr ErrorCode kErrNoFreeSlot{37267};
/// Slots searched for a free one: 0 to 127, and 128 too with open flag 2.
constexpr int kSearchedSlots = 128;
constexpr int kOpenFlagNoLayer = 0x2;

std::string Upper(std::string_view text)
{
    std::string s(text);
    CaseUpperStr(s);
    return s;
}

// An empty extension matches nothing, whatever the message text is; letter case is ignored.
bool ExtIs(std::string_view ext, MessageNumber message)
{
    return !ext.empty() && StrCaseCmp(ext, MsgText(message)) == 0;
}

/// Name and extension of a path.
std::string NameAndExt(std::string_view path)
{
    const PathParts parts = PathSplit(path);
    return parts.name + parts.ext;
}

// Only overwrites the entries, giving each its own number again. Nothing is closed here, so an
// order or spatial index still open must be closed first or its handle is lost.
void ClearIndexes(FileSlot& slot)
{
    for (int n = 0; n < kDbIndexSlots; ++n)
        slot.indexes[static_cast<std::size_t>(n)] = IndexSlot{-1, static_cast<std::int16_t>(n), 0, {}};
}

// A slot marked kSlotReserved does not count as open here, while DbIsFileOpen tests only for a
// nonzero engine.
bool Open(const FileSlot& slot)
{
    return slot.engine != 0 && slot.engine != kSlotReserved;
}

} // namespace

// Valid handles run from 1 to kDbLastFileSlot; 0 and negative values give null. The pointer leads
// into the table itself, so it is not the caller's to free, and its contents change when the slot
// is reused. A slot whose engine is still 0 is returned only with kSlotGetFree.
FileSlot* DbFileSlotGet(MapDatabase& db, FileHandle file, int flags)
{
    if (file.value <= 0 || file.value > kDbLastFileSlot || !db.Started(DbStore::LayerStore))
        return nullptr;
    FileSlot& slot = db.files.slots[static_cast<std::size_t>(file.value)];
    if (slot.engine == 0 && (flags & kSlotGetFree) == 0)
        return nullptr;
    return &slot;
}

// Does nothing and reports success; DbFileSlotFree is the call that empties a slot.
int DbFileSlotRelease(MapDatabase&, FileHandle)
{
    return 0;
}

bool DbIsFileOpen(const MapDatabase& db, FileHandle file)
{
    if (file.value <= 0 || file.value > kDbLastFileSlot || !db.Started(DbStore::LayerStore))
        return false;
    return db.files.slots[static_cast<std::size_t>(file.value)].engine != 0;
}

// A point table is stored with the kind Table, and only kKindPointApart makes it come back as
// PointTable.
FileKind DbKindOfSlot(const FileSlot& slot, int flags)
{
    if ((flags & kKindPointApart) != 0 && slot.IsPointTable())
        return FileKind::PointTable;
    return slot.kind;
}

FileKind DbGetFileKind(MapDatabase& db, FileHandle file, int flags)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    return slot ? DbKindOfSlot(*slot, flags) : FileKind::None;
}

// Judges by the extension alone, without opening the file or looking for it among the slots.
FileKind DbKindFromPath(const MapDatabase&, std::string_view path)
{
    const std::string ext = PathSplit(path).ext;
    if (ExtIs(ext, kMsgExtMain))
        return FileKind::Geographic;
    if (ExtIs(ext, kMsgExtTable))
        return FileKind::Table;
    if (ExtIs(ext, kMsgExtProjectOld) || ExtIs(ext, kMsgExtProject) || ExtIs(ext, kMsgExtMap))
        return FileKind::Project;
    return FileKind::None;
}

// Compares the stored kind, so a point table held as Table answers to Table here.
bool DbFileIsKind(MapDatabase& db, FileHandle file, FileKind kind)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    return slot && slot->kind == kind;
}

// Takes the lowest free slot and resets what a former file left in it. The engine field is not set
// here: the caller has to fill it in once the file is open, as the lookups pass over a slot whose
// engine is 0.
FileSlot* DbSlotAlloc(FileTable& table, std::string_view path, FileKind kind, std::uint8_t access,
                      int openFlags)
{
    // The last slot is within reach only of a file opened without a layer; other files stop one
    // slot earlier.
    const int last = (openFlags & kOpenFlagNoLayer) != 0 ? kDbLastFileSlot : kDbLastFileSlot - 1;
    for (int i = 0; i <= last; ++i) {
        FileSlot& slot = table.slots[static_cast<std::size_t>(i)];
        if (!slot.Free())
            continue;
        slot.path = std::string(path);
        slot.shortName = Upper(PathSplit(path).name);
        slot.kind = kind;
        slot.access = access;
        slot.role = FileSubkind::None;
        slot.openIndexCount = 0;
        slot.coordScale = 1.0;
        slot.pointRow = -1;
        slot.dirty = false;
        // This assignment replaces all flags, kSlotKept of a former file among them, so it has to
        // come before kSlotNoLayer is set.
        slot.flags = kSlotChanged;
        slot.Set(kSlotNoLayer, (openFlags & kOpenFlagNoLayer) != 0);
        ClearIndexes(slot);
        slot.yColumn = slot.xColumn = slot.keyColumn = slot.role21Column = slot.role22Column = FieldId{};
        slot.pointIndex = -1;
        slot.currentIndex = -1;
        slot.partner = nullptr;
        slot.layer = LayerId{};
        slot.desc.Reset();
        return &slot;
    }
    ErrSet(kErrNoFreeSlot, std::int32_t{kSearchedSlots}, ErrArgKind::Short);
    return nullptr;
}

// Closes nothing itself: the table, its orders and its spatial index have to be closed before,
// since their handles are forgotten here.
void DbSlotClear(FileSlot& slot)
{
    slot.engine = 0;
    slot.currentIndex = -1;
    slot.pointIndex = -1;
    // A kept slot holds on to its path and column roles and loses just its index entries.
    // Otherwise path, columns and partner go, and the index entries stay until DbSlotAlloc resets
    // them.
    if (slot.Has(kSlotKept)) {
        ClearIndexes(slot);
        return;
    }
    slot.path.clear();
    slot.yColumn = slot.xColumn = slot.keyColumn = slot.role21Column = slot.role22Column = FieldId{};
    slot.partner = nullptr;
}

FileHandle DbFileSlotTake(MapDatabase& db, std::string_view path, FileKind kind, std::uint8_t access)
{
    if (!db.Started(DbStore::LayerStore))
        return {};
    FileSlot* slot = DbSlotAlloc(db.files, path, kind, access, 0);
    return slot ? slot->Handle() : FileHandle{};
}

// Returns -1 also for a slot whose engine is 0, which DbFileSlotGet does not give out here.
int DbFileSlotFree(MapDatabase& db, FileHandle file)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    DbSlotClear(*slot);
    return 0;
}

// Gives one bit from each group at most: kind, access and mark. An access value other than 0 or 1
// sets no access bit, and such a file then fails Meets for every mask.
std::uint16_t DbFileMaskBits(const FileSlot& slot)
{
    if (!Open(slot))
        return 0;
    std::uint16_t bits = 0;
    switch (slot.kind) {
    case FileKind::Geographic:
        bits |= kMaskGeographic;
        break;
    case FileKind::Table:
        bits |= slot.IsPointTable() ? kMaskPointTable : kMaskTable;
        break;
    case FileKind::Project:
        bits |= kMaskProject;
        break;
    default:
        break;
    }
    if (slot.access == 0)
        bits |= kMaskReadOnly;
    else if (slot.access == 1)
        bits |= kMaskWritable;
    bits |= slot.Has(kSlotFileMark) ? kMaskMarked : kMaskUnmarked;
    return bits;
}

namespace {

constexpr std::uint16_t kKindGroup = kMaskGeographic | kMaskTable | kMaskProject | kMaskPointTable;
constexpr std::uint16_t kAccessGroup = kMaskWritable | kMaskReadOnly;
constexpr std::uint16_t kMarkGroup = kMaskMarked | kMaskUnmarked;

// Bits within a group are alternatives, but each of the three groups must match. A mask of table,
// geographic, writable and both mark bits accepts a writable table; the same mask without mark
// bits accepts no file at all.
bool Meets(std::uint16_t fileBits, FileMask mask)
{
    for (std::uint16_t group : {kKindGroup, kAccessGroup, kMarkGroup})
        if ((fileBits & mask.bits & group) == 0)
            return false;
    return true;
}

} // namespace

FileHandle DbNextFileByMask(MapDatabase& db, FileHandle after, FileMask mask)
{
    if (!db.Started(DbStore::LayerStore))
        return {};
    // The search resumes just behind the given slot: after 5 it starts at 6, and a negative handle
    // starts it at 0.
    for (int i = after.value < 0 ? 0 : after.value + 1; i <= kDbLastFileSlot; ++i)
        if (Meets(DbFileMaskBits(db.files.slots[static_cast<std::size_t>(i)]), mask))
            return {i};
    return {};
}

int DbCountFilesByMask(MapDatabase& db, FileMask mask)
{
    int count = 0;
    for (FileHandle f = DbNextFileByMask(db, {}, mask); f.value >= 0; f = DbNextFileByMask(db, f, mask))
        ++count;
    return count;
}

// Without kFindWholePath only name and extension count, so of two open files with the same name in
// different folders the one in the lower slot is found. Paths are compared as written, apart from
// letter case.
FileHandle DbFindOpenFile(MapDatabase& db, std::string_view path, int flags)
{
    if (!db.Started(DbStore::LayerStore))
        return {};
    const bool whole = (flags & kFindWholePath) != 0;
    const std::string wanted = whole ? std::string(path) : NameAndExt(path);
    for (int i = 1; i <= kDbLastFileSlot; ++i) {
        const FileSlot& slot = db.files.slots[static_cast<std::size_t>(i)];
        if (!Open(slot))
            continue;
        const std::string have = whole ? slot.path : NameAndExt(slot.path);
        if (StrCaseCmp(have, wanted) == 0)
            return {i};
    }
    return {};
}

// The list belongs to the caller on success. If a row cannot be added, the whole list is freed, so
// no partial list is returned.
DlgListHandle DbFileListCreate(MapDatabase& db, FileMask mask, int flags)
{
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    if (!list) {
        ErrSet(kErrOutOfMemory);
        return {};
    }
    for (FileHandle f = DbNextFileByMask(db, {}, mask); f.value >= 0; f = DbNextFileByMask(db, f, mask)) {
        const FileSlot& slot = db.files.slots[static_cast<std::size_t>(f.value)];
        const std::string text = (flags & kListFullPath) != 0 ? slot.path : NameAndExt(slot.path);
        const int row = DlgListAppendRow(list);
        // The slot number goes into the tag of column 0, from where DbFileListTag reads it back.
        if (row < 0 || !DlgListSetCell(list, row, 0, text, static_cast<std::uint32_t>(f.value))) {
            DlgListFree(list);
            ErrSet(kErrOutOfMemory);
            return {};
        }
    }
    return list;
}

int DbFileListCount(DlgListHandle list)
{
    const auto counts = DlgListCounts(list);
    return counts ? counts->rows : -1;
}

FileHandle DbFileListTag(DlgListHandle list, int row)
{
    const auto tag = DlgListGetTag(list, row, 0);
    return tag ? FileHandle{static_cast<std::int32_t>(*tag)} : FileHandle{};
}
