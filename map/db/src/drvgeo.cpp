// The geographic-file driver: a file of kind 1 is a file set of the geographic-file engine. The
// driver keeps the set's coordinate system (header block 1), description (block 2) and finished
// mark (block 5, the creator text), fills the set's index slots and lists its family.
//
// A set is finished once block 5 holds the creator text; one that another program wrote is
// finished at its first commit when it is writable. Creating checks the coordinate-system name
// before anything on disk is touched.
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/files.h"
#include "db/indexes.h"
#include "dbinternal.h"
#include "geometry/coordsys.h"
#include "lyrnew/settings.h"
#include "messages/bfnew.h"
#include "messages/db.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/fileset.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/syserror.h"

#include <cstdio>
#include <limits>

namespace {

// Raised by DrvGeoFinishCheck when an unfinished set was not opened for writing and so cannot be
// finished.
constexpr ErrorCode kErrNotFinished{13016};
constexpr std::string_view kInvalidCoordSys = "Invalid Coordsys name";
/// What the engine's rebuild rebuilds.
constexpr int kRebuildSpatial = 1;
// A bit, like the one above, so the two can be joined: 1 | 2 = 3 rebuilds both indexes in one
// engine call.
constexpr int kRebuildName = 2;

// The slot keeps the engine's handle as a bare number, 0 once closed. It must be set before any
// helper that reaches the set through the slot is called.
GeoFileHandle Geo(const FileSlot& slot)
{
    return GeoFileHandle{slot.engine};
}

// The ending NUL counts as part of the block, so a text stored with it reads back one byte longer
// than its characters.
std::vector<std::uint8_t> Bytes(std::string_view text, bool withNul)
{
    std::vector<std::uint8_t> b(text.begin(), text.end());
    if (withNul)
        b.push_back(0);
    return b;
}

/// Sets the file's projection up from block 1; false when the block is missing or unusable.
bool ReadCoordSys(MapDatabase& db, FileSlot& slot)
{
    std::vector<std::uint8_t> block;
    // A length of 0 counts as a failure too: a set without a stored coordinate system cannot be
    // used.
    if (BfReadUserBlock(*db.geo, Geo(slot), kGeoBlockCoordSys, &block) <= 0)
        return false;
    const auto def = CoordSysDecode(block);
    if (!def || CrdSetupProjection(*def, slot.desc.projection) != 0)
        return false;
    // Only the name shown in the slot is cut to its limit; the projection was set up from the full
    // definition.
    slot.desc.coordSysName = def->name.substr(0, kDbCoordSysNameMax);
    return true;
}

/// Reads the companion layer-settings file (the older one when there is none); a kept slot reads it
/// only when asked to.
void ReadSettings(MapDatabase& db, FileSlot& slot, int openFlags)
{
    if (slot.Has(kSlotNoLayer))
        return;
    // A kept slot still has its layer from before, so its settings are left alone unless the
    // caller asks for them, and the older file is never read for it.
    const bool kept = slot.Has(kSlotKept);
    if (kept && (openFlags & kOpenReadSettings) == 0)
        return;
    const std::string current = dbi::WithExt(slot.path, kMsgExtLayerSettings);
    // Only a result of 1 ends the search; a current file that is there but does not read falls
    // through to the older one.
    if (PathIsFile(current) && LyrReadSettingsFile(db, current, slot.number) == 1)
        return;
    const std::string older = dbi::WithExt(slot.path, kMsgExtLayerSettingsOld);
    if (!kept && PathIsFile(older))
        LyrReadSettingsFile(db, older, slot.number);
}

} // namespace

FinishedState DrvGeoIsFinished(MapDatabase& db, FileSlot& slot)
{
    // No buffer is passed because only the block's length matters; any content at all marks the
    // set finished, whether or not it ends in a NUL.
    return BfReadUserBlock(*db.geo, Geo(slot), kGeoBlockCreator, nullptr) > 0 ? FinishedState::Finished
                                                                              : FinishedState::Pending;
}

// Rebuilds the slot's whole index table from the engine's status, so it needs slot.engine set and
// overwrites whatever flags were there.
void DrvGeoInitIndexSlots(MapDatabase& db, FileSlot& slot)
{
    const int status = BfIndexStatus(*db.geo, Geo(slot));
    for (int n = 0; n < kDbIndexSlots; ++n) {
        IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        ix.number = static_cast<std::int16_t>(n);
        // The handle carries the file number above the low byte and the index number in it: file
        // 3, index 1 gives (3 << 8) | 1 = 769.
        ix.handle = static_cast<std::int16_t>((slot.number << 8) | n);
        ix.flags = 0;
    }
    for (int n : {0, 2, 3, 4})
        slot.indexes[static_cast<std::size_t>(n)].flags = kIdxPresent | kIdxBuiltIn | kIdxNotSpatial;
    IndexSlot& key = slot.indexes[kIdxSlotKey];
    key.flags = kIdxPresent | kIdxKey | kIdxBuiltIn | kIdxNotSpatial;
    // A missing index stays present as well: the slot exists for every geographic file, and the
    // extra bit only says that its content has to be rebuilt.
    if ((status & kGeoNoNameIndex) != 0)
        key.flags |= kIdxMissing;
    IndexSlot& spatial = slot.indexes[kIdxSlotSpatial];
    spatial.flags = kIdxPresent | kIdxBuiltIn;
    if ((status & kGeoNoSpatialIndex) != 0)
        spatial.flags |= kIdxMissing;
    slot.currentIndex = kIdxSlotKey;
    // The key of a geographic file is its column 0, whatever the file holds.
    slot.keyColumn = FieldId::Of(slot.number, 0);
}

// Returns 0 with the slot filled, or -1 with the set closed again. The handle goes into the slot
// first, because every later step reads the set through it.
int DrvGeoOpen(MapDatabase& db, FileSlot& slot, int openFlags)
{
    const GeoOpenMode mode = slot.access == 1 ? GeoOpenMode::ReadWrite : GeoOpenMode::ReadOnly;
    const GeoFileHandle h = BfOpenFileSet(*db.geo, slot.number, slot.path, mode);
    if (h.value <= 0)
        return -1;
    slot.engine = h.value;
    slot.columnCount = kDbGeoColumnCount;
    slot.desc.finished = DrvGeoIsFinished(db, slot);
    ReadSettings(db, slot, openFlags);
    // From here on a failure must close the set it opened; close flags of 0 leave the family on
    // disk.
    if (!ReadCoordSys(db, slot)) {
        DrvGeoClose(db, slot, 0);
        return -1;
    }
    std::string description;
    // With no limit on the size the -2 result cannot occur, so a long description is cut for the
    // slot below instead of failing the open.
    if (DrvGeoReadDescription(db, slot, description, std::numeric_limits<std::size_t>::max()) != 0) {
        DrvGeoClose(db, slot, 0);
        return -1;
    }
    slot.desc.description = description.substr(0, kDbDescriptionMax);
    slot.desc.subkind = FileSubkind::Geographic;
    slot.role = FileSubkind::Geographic;
    DrvGeoInitIndexSlots(db, slot);
    return 0;
}

// Makes a new, empty set in place of any family at the slot's path. A null, empty or unknown
// coordinate-system name returns -1 while the old family is still whole.
int DrvGeoCreate(MapDatabase& db, FileSlot& slot, const std::string* coordSys)
{
    CoordSysDef def;
    bool good = coordSys != nullptr && !coordSys->empty();
    // A name equal to the current map projection's takes that definition as it is; any other name
    // has to be parsed.
    if (good && *coordSys != MapProjection().def.name)
        good = CrdParseName(*coordSys, def) == 0;
    else if (good)
        def = MapProjection().def;
    good = good && CrdSetupProjection(def, slot.desc.projection) == 0;
    if (!good) {
        ErrSet(kErrBadArgument, std::string(kInvalidCoordSys), ErrArgKind::Text);
        return -1;
    }
    slot.desc.coordSysName = coordSys->substr(0, kDbCoordSysNameMax);
    // Only now that the new file's definition is good may the old family go.
    if (DrvGeoDelete(db, slot.path, 0) != 0)
        return -1;
    // A family that could not be made whole leaves none of its members behind.
    const GeoFileHandle h = BfCreateFileSet(*db.geo, slot.number, slot.path);
    if (h.value <= 0) {
        DrvGeoDelete(db, slot.path, 0);
        return -1;
    }
    slot.engine = h.value;
    slot.columnCount = kDbGeoColumnCount;
    const auto encoded = CoordSysEncode(def);
    // The creator text goes last, and only if the coordinate system was written, since its
    // presence is what marks the set as finished.
    const bool written = BfWriteUserBlock(*db.geo, h, kGeoBlockCoordSys, encoded) >= 0 &&
                         BfWriteUserBlock(*db.geo, h, kGeoBlockCreator, Bytes(kGeoCreatorText, false)) >= 0;
    if (!written) {
        // The engine is called directly, not through DrvGeoClose, so no settings file is written
        // for a family about to be deleted.
        BfCloseFileSet(*db.geo, h);
        DrvGeoDelete(db, slot.path, 0);
        slot.engine = 0;
        return -1;
    }
    slot.desc.finished = FinishedState::Finished;
    slot.desc.subkind = FileSubkind::Geographic;
    slot.role = FileSubkind::Geographic;
    DrvGeoInitIndexSlots(db, slot);
    return 0;
}

// Runs every step even after one fails and returns -1 if any did, so the slot is always released.
// Settings are written while the set is still open.
int DrvGeoClose(MapDatabase& db, FileSlot& slot, int closeFlags)
{
    int result = 0;
    const bool kept = slot.Has(kSlotKept);
    // A slot without a path (made in memory) has no settings file beside it to write.
    if ((closeFlags & kCloseNoWrite) == 0 && slot.access == 1 && slot.engine != 0 && !slot.path.empty() &&
        !slot.Has(kSlotNoLayer) && (!kept || (closeFlags & kCloseWriteSettings) != 0) &&
        LyrWriteSettingsFile(db, dbi::WithExt(slot.path, kMsgExtLayerSettings), slot.number) != 1)
        result = -1;
    // The engine lets the set go also when its last writes fail; a family being discarded goes
    // then too, or a backup could not be put back in its place.
    if (BfCloseFileSet(*db.geo, Geo(slot)) < 0)
        result = -1;
    // Cleared also after a failed close, since the engine no longer holds the set.
    slot.engine = 0;
    if ((closeFlags & kCloseDelete) != 0 && DrvGeoDelete(db, slot.path, 0) != 0)
        result = -1;
    return result;
}

// Finishing comes first: when it fails, the finished state and the change bits stay as they were,
// so a later commit tries again.
int DrvGeoCommit(MapDatabase& db, FileSlot& slot)
{
    if (DrvGeoFinishCheck(db, slot, slot.desc.finished) != 0)
        return -1;
    slot.desc.finished = FinishedState::Finished;
    int result = 0;
    // The description is the only descriptor change that this driver writes at commit; the
    // coordinate system is stored when the set is created.
    if ((slot.desc.changes & kChgDescription) != 0)
        result = DrvGeoWriteDescription(db, slot, slot.desc.description);
    slot.desc.changes = 0;
    return result;
}

// Returns 0 at once for a finished set; any other state needs write access, and the finishing then
// runs under a progress bar.
int DrvGeoFinishCheck(MapDatabase& db, FileSlot& slot, FinishedState state)
{
    if (state == FinishedState::Finished)
        return 0;
    if (slot.access != 1) {
        ErrSet(kErrNotFinished, slot.path, ErrArgKind::FileName);
        return -1;
    }
    return ProgRunTitled(MsgText(kMsgFinishTitle), 0, ProgFlags::Bar,
                         [&] { return RunResult{DrvGeoFinish(db, slot)}; })
        .value;
}

// The name index is rebuilt before the creator text is written, so a failed rebuild leaves the set
// unfinished.
int DrvGeoFinish(MapDatabase& db, FileSlot& slot)
{
    if (BfRebuildIndexes(*db.geo, Geo(slot), kRebuildName) < 0)
        return -1;
    // The result is ignored, as the work file may well not exist.
    std::remove(dbi::WithExt(slot.path, kMsgExtGeoWork).c_str());
    int result =
        BfWriteUserBlock(*db.geo, Geo(slot), kGeoBlockCreator, Bytes(kGeoCreatorText, true)) >= 0 ? 0 : -1;
    // The flush is tried even if the block could not be written; either failure gives -1.
    if (BfFlushFileSet(*db.geo, Geo(slot)) < 0)
        result = -1;
    // The slot's flag is cleared only when the engine itself reports the name index as there.
    if ((BfIndexStatus(*db.geo, Geo(slot)) & kGeoNoNameIndex) == 0)
        slot.indexes[kIdxSlotKey].flags &= static_cast<std::uint16_t>(~kIdxMissing);
    return result;
}

// Lists the full family of seven members, or four with kFamilyNoIndexes, which drops the spatial
// index, the name index and the work file.
FileFamily DrvGeoFamily(int flags)
{
    const bool indexes = (flags & kFamilyNoIndexes) == 0;
    FileFamily f{{dbi::Ext(kMsgExtMain), true},
                 {dbi::Ext(kMsgExtRecord), true},
                 {dbi::Ext(kMsgExtLayerSettings), false}};
    if (indexes) {
        f.push_back({dbi::Ext(kMsgExtSpatial), false});
        f.push_back({dbi::Ext(kMsgExtNameIndex), false});
        f.push_back({dbi::Ext(kMsgExtGeoWork), false});
    }
    f.push_back({dbi::Ext(kMsgExtLayerSettingsOld), false});
    return f;
}

// Passes 0 as the family flags, so the index files always travel with the data.
int DrvGeoCopy(MapDatabase&, std::string_view target, std::string_view source, std::int64_t* size,
               std::int64_t* freeSpace, bool move)
{
    return dbi::FamilyCopy(DrvGeoFamily(0), target, source, size, freeSpace, move);
}

// With kFamilyNoIndexes in the flags the index and work files stay on disk.
int DrvGeoDelete(MapDatabase&, std::string_view path, int flags)
{
    return dbi::FamilyDelete(DrvGeoFamily(flags), path);
}

int DrvGeoFamilySize(MapDatabase&, std::string_view path, std::int64_t& size)
{
    return dbi::FamilySize(DrvGeoFamily(0), path, size);
}

int DrvGeoRename(MapDatabase&, std::string_view oldPath, std::string_view newPath, int flags)
{
    return dbi::FamilyRename(DrvGeoFamily(flags), oldPath, newPath);
}

// Works from the path alone, without a slot or an open set. If only the family size fails, the
// result is -1 although the other fields are already filled.
int DrvGeoFileInfo(MapDatabase& db, std::string_view path, FileInfo& info)
{
    GeoFileAttr attr;
    if (BfReadFileAttr(std::string(path), attr) != 0)
        return -1;
    info.subkind = FileSubkind::Geographic;
    info.description = attr.description;
    info.coordSysName = attr.coordSysName;
    info.records = static_cast<std::int32_t>(attr.records);
    info.deleted = static_cast<std::int32_t>(attr.deleted);
    info.layers = attr.subLayers;
    info.firstDate = attr.created;
    info.secondDate = attr.modified;
    info.flags = attr.flags;
    return DrvGeoFamilySize(db, path, info.size);
}

// Returns 0, -1 when the block cannot be read, or -2 when it is longer than size; text is
// untouched in both failures. The size is compared with the stored bytes, NUL included: "Roads"
// written by DrvGeoWriteDescription takes 6, so a size of 5 gives -2.
int DrvGeoReadDescription(MapDatabase& db, FileSlot& slot, std::string& text, std::size_t size)
{
    std::vector<std::uint8_t> block;
    const int length = BfReadUserBlock(*db.geo, Geo(slot), kGeoBlockDescription, &block);
    if (length < 0)
        return -1;
    if (static_cast<std::size_t>(length) > size)
        return -2;
    text.assign(block.begin(), block.end());
    // Cuts at the first NUL; a block without one is taken whole, and an empty block gives an empty
    // text.
    text = text.substr(0, text.find('\0'));
    return 0;
}

int DrvGeoWriteDescription(MapDatabase& db, FileSlot& slot, std::string_view text)
{
    return BfWriteUserBlock(*db.geo, Geo(slot), kGeoBlockDescription, Bytes(text, true)) >= 0 ? 0 : -1;
}

// Rebuilds both indexes when all is set, otherwise those that are missing. If only the name index
// is missing, what becomes 2.
int DrvGeoRebuildMissing(MapDatabase& db, FileSlot& slot, bool all)
{
    const int status = BfIndexStatus(*db.geo, Geo(slot));
    if (status < 0)
        return -1;
    int what = 0;
    // Either the engine's status or the slot's own flag is enough to have the index rebuilt.
    if (all || (status & kGeoNoSpatialIndex) != 0 || slot.indexes[kIdxSlotSpatial].Has(kIdxMissing))
        what |= kRebuildSpatial;
    if (all || (status & kGeoNoNameIndex) != 0 || slot.indexes[kIdxSlotKey].Has(kIdxMissing))
        what |= kRebuildName;
    if (BfRebuildIndexes(*db.geo, Geo(slot), what) < 0)
        return -1;
    // The flags follow what the engine now holds, not what was asked for.
    const int after = BfIndexStatus(*db.geo, Geo(slot));
    slot.indexes[kIdxSlotSpatial].Set(kIdxMissing, (after & kGeoNoSpatialIndex) != 0);
    slot.indexes[kIdxSlotKey].Set(kIdxMissing, (after & kGeoNoNameIndex) != 0);
    return 0;
}
