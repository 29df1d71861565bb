// Carrying a geographic file's header blocks and its companion settings to a copy. See
// copyparts.h.
#include "fileops/copyparts.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "qel/message.h"
#include "sys/fileset.h"

#include <messages/db.h>
#include <vector>

namespace {

// Each copy function carries one kind of accompanying data and reports Ok or Failed.
// SdbCopyGeoHeader works through the engine on two files that are open in slots, whereas the
// settings and memo copies work on paths and hand FileSetCopy a set of just one entry.
GeoFileHandle Geo(const FileSlot& slot)
{
    return GeoFileHandle{slot.engine};
}

} // namespace

// A handle without a slot, or a file that is not geographic, means there is nothing to carry and
// gives Ok, so Ok does not prove that a header was copied.
DbResult SdbCopyGeoHeader(MapDatabase& db, FileHandle file, FileHandle copy, const std::string* description)
{
    const FileSlot* from = DbFileSlotGet(db, file);
    const FileSlot* to = DbFileSlotGet(db, copy);
    if (from == nullptr || to == nullptr || from->kind != FileKind::Geographic ||
        to->kind != FileKind::Geographic)
        return DbResult::Ok;
    GeoFileEngine& engine = *db.geo;
    if (BfCopyHeaderInfo(engine, Geo(*to), Geo(*from)) < 0)
        return DbResult::Failed;
    // The description goes through the copy's attribute, which its descriptor keeps and the
    // commit writes into the description block.
    const std::string text = description != nullptr ? *description : from->desc.description;
    // Only a null pointer falls back to the original's description; any text the caller passes
    // wins.
    if (DbSetFileProp(db, copy, FileAttribute::Description, std::string_view(text)) < 0)
        return DbResult::Failed;
    std::vector<std::uint8_t> block;
    for (int slot = kCopiedBlockFirst; slot <= kCopiedBlockLast; ++slot) {
        // One buffer serves all the blocks, so it is emptied first to keep bytes of the previous
        // block out of this one.
        block.clear();
        // A block is written only after its read succeeded; a failure leaves the earlier blocks in
        // the copy.
        if (BfReadUserBlock(engine, Geo(*from), slot, &block) < 0 ||
            BfWriteUserBlock(engine, Geo(*to), slot, block) < 0)
            return DbResult::Failed;
    }
    return DbResult::Ok;
}

DbResult SdbCopySettingsFile(MapDatabase&, std::string_view source, std::string_view target)
{
    FileSetEntry settings{MsgText(kMsgExtLayerSettings), true, false};
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    return FileSetCopy(std::string(source), std::string(target), needed, freeBytes, std::span(&settings, 1))
               ? DbResult::Ok
               : DbResult::Failed;
}

DbResult SdbCopyMemoFile(MapDatabase& db, std::string_view source, std::string_view target)
{
    // Both paths must name tables, otherwise the call succeeds without copying.
    if (DbKindFromPath(db, source) != FileKind::Table || DbKindFromPath(db, target) != FileKind::Table)
        return DbResult::Ok;
    FileSetEntry memo{MsgText(kMsgExtMemo), false, false};
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    return FileSetCopy(std::string(source), std::string(target), needed, freeBytes, std::span(&memo, 1))
               ? DbResult::Ok
               : DbResult::Failed;
}
