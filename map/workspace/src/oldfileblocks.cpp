// The file blocks of older workspace files, "FileGeo", "FileAttr" and "FileDP", and the link that
// a table named by them finds for itself (see fileblocks.h).
//
//   FileGeo { "./counties.zgx" u }
//   FileAttr { "./counties.dbf" }
#include "db/access.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/partner.h"
#include "dbf/navigate.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "messages/bfnew.h"
#include "messages/db.h"
#include "messages/workspace.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/path.h"
#include "sys/syserror.h"
#include "tok/values.h"
#include "workspace/fileblocks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr ErrorCode kErrNotOpened{16585};
/// The files of the older blocks, by parameter A.
enum OldFile : int
{
    kOldGeo = 0,
    kOldTable = 1,
    kOldPoints = 2,
};
struct OldFileKind
{
    MessageNumber extension;
    MessageNumber word; // names the file in error 16585
    FileMask mask;      // which open file the writer names
};
constexpr OldFileKind kOldKinds[] = {
    {kMsgExtMain, kMsgOldGeoFileWord, kMaskGeoFiles},
    {kMsgExtTable, kMsgOldTableWord, kMaskPlainTables},
    {kMsgExtTable, kMsgOldPointTableWord, kMaskPointTables},
};
constexpr std::size_t kOldListStrings = 2;
constexpr std::string_view kUpdateLetter = "u";

/// The layers that may hold a table's keys: every region, line and point layer.
constexpr std::uint16_t kFeatureLayers = 2023;
/// The rows whose keys are looked for: this many from the first on, then from the last back.
constexpr std::int32_t kHeadRows = 10;
constexpr std::int32_t kTriedRows = 21;
constexpr std::string_view kOldKeyColumn = "ID";
constexpr std::int32_t kLinkLayerKind = 2;

MapDatabase* DatabaseOf(void* argument)
{
    return argument ? static_cast<MapDatabase*>(argument) : DbCurrentDatabase();
}

/// The rows whose keys are tried, in order: the first ten, then from the last backwards.
std::vector<std::int32_t> TriedRows(std::int32_t rows)
{
    std::vector<std::int32_t> tried;
    const std::int32_t count = std::min(rows, kTriedRows);
    for (std::int32_t r = 0; r < std::min(count, kHeadRows); ++r)
        tried.push_back(r);
    for (std::int32_t r = rows - 1; static_cast<std::int32_t>(tried.size()) < count; --r)
        tried.push_back(r);
    return tried;
}

/// The first listed layer with a feature holding the key; none when no layer has one.
LayerId LayerWithKey(MapDatabase& db, DlgListHandle layers, const std::string& key)
{
    for (int row = LyrListNextItem(db, layers, -1, 0); row >= 0; row = LyrListNextItem(db, layers, row, 0)) {
        const LayerId layer = LyrListItemLayer(db, layers, row);
        LayerLock lock(db, layer);
        if (lock && RecFindGeoByKey(db, *lock, key) >= 0)
            return layer;
    }
    return kNoLayer;
}

/// Opens the file of an older block and commits it; none when it cannot be opened, or when its
/// commit fails (it is then closed again).
FileHandle OpenOld(MapDatabase& db, std::string path, int kind, bool update)
{
    PathSetExt(path, MsgText(kOldKinds[kind].extension));
    const bool earlier = ErrCodeFull().value != 0;
    const FileHandle file = DbOpenFile(db, path, update ? 1 : 0);
    if (!file.Valid()) {
        // The block's own error, naming the file's kind, takes the place of the open's; an error
        // of an earlier block stays first.
        if (!earlier) {
            const ErrSilence silence = ErrIsSilent();
            ErrSet(kErrNone);
            ErrSetSilent(silence);
        }
        ErrSet(kErrNotOpened, MsgText(kOldKinds[kind].word), ErrArgKind::Text);
        return {};
    }
    if (kind == kOldTable)
        WksLinkOldTable(db, file);
    if (DbFailed(DbCommitFile(db, file))) {
        DbCloseFile(db, file, 0);
        return {};
    }
    return file;
}

} // namespace

int WksLinkOldTable(MapDatabase& db, FileHandle table)
{
    FileProp key;
    FileProp records;
    if (DbGetFileProp(db, table, FileAttribute::KeyField, key, 4) < 0 || key.number == -1 ||
        DbGetFileProp(db, table, FileAttribute::Records, records, 4) < 0 || records.number <= 0)
        return -1;
    const LayerId tableLayer = LyrFileLayer(db, table.value);
    const DlgListHandle layers = LyrListCreate(db, kNoLayer, kFeatureLayers);
    LayerId found = kNoLayer;
    for (const std::int32_t row : TriedRows(records.number)) {
        if (!layers || found.Valid())
            break;
        std::array<std::uint8_t, kValueBufferSize> text{};
        const FeatureHandle h = LyrPackHandle(db, tableLayer, RecordNumber{row});
        if (DbGetValue(db, h, FieldId{0}, text, static_cast<std::int32_t>(ValueType::Text)) == 0 &&
            text[0] != 0)
            found = LayerWithKey(db, layers, reinterpret_cast<const char*>(text.data()));
    }
    if (layers)
        DlgListFree(layers);
    if (!found.Valid()) {
        ErrSet(kErrNoLinkLayer, MsgText(kMsgOldTableNoLinkWord), ErrArgKind::Text);
        return -1;
    }
    const std::string name = LyrNameCopy(db, found).value_or(std::string());
    DbSetFileProp(db, table, FileAttribute::LinkLayerName, std::string_view(name));
    // Older tables were linked by their ID column; a table without one keeps the key whose values
    // were just found in the layer.
    const FileSlot* slot = DbFileSlotGet(db, table);
    if (slot && DbfFieldByName(TableHandle{static_cast<std::uint16_t>(slot->engine)}, kOldKeyColumn).Valid())
        DbSetFileProp(db, table, FileAttribute::KeyName, kOldKeyColumn);
    DbSetFileProp(db, table, FileAttribute::Subkind, kLinkLayerKind);
    return 0;
}

TokResult TOKBLK_RFLOAD(TokStream& in, void*, TokParam a, TokParam, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    std::vector<std::string> list;
    if (!db || a < kOldGeo || a > kOldPoints || !TokReadStrings(in, list, kOldListStrings) || list.empty())
        return TokResult::Failed;
    const int kind = static_cast<int>(a);
    const bool update = list.size() < kOldListStrings || list[1] == kUpdateLetter;
    std::string path = list[0];
    if (!path.empty() && !WksWorkspacePath().empty())
        path = PathAbsolute(WksWorkspacePath(), path);
    if (kind == kOldGeo)
        WksCloseDataFiles(*db);
    if (path.empty())
        return TokResult::Ok;
    const FileHandle file = OpenOld(*db, path, kind, update);
    return file.Valid() || kind != kOldGeo ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WFLOAD(TokStream& out, void*, TokParam a, TokParam, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    if (!db || a < kOldGeo || a > kOldPoints)
        return TokResult::Failed;
    const FileHandle file = DbNextFileByMask(*db, FileHandle{}, kOldKinds[a].mask);
    const FileSlot* slot = file.Valid() ? DbFileSlotGet(*db, file) : nullptr;
    std::vector<std::string> list(kOldListStrings);
    if (slot) {
        list[0] = WksWorkspacePath().empty() ? slot->path : PathRelative(WksWorkspacePath(), slot->path);
        list[1].push_back(slot->access == 1 ? 'u' : 'r');
    }
    return TokWriteStrings(out, list, kOldListStrings) ? TokResult::Ok : TokResult::Failed;
}
