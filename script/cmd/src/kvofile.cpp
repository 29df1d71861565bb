// The file and map-file calls: opening, creating, saving, merging, linking and closing files of
// the map database for a script, making a table a point table, adding a layer to a geographic
// file, and starting, writing and reading map files.
//
// Every call checks the script's texts and handles before it touches a file, and a failure is
// always reported as one: a create, open, link or save that the map database refuses fails the
// call with the database's error (or a general one when it left none). A file that a failing
// open had opened is closed again.
#include "cmd/layerref.h"
#include "cmd/queryclass.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/tbsaccess.h"
#include "dbf/structure.h"
#include "dbf/tbsdatabase.h"
#include "display/views.h"
#include "fileops/merge.h"
#include "kvoimpl.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "project/project.h"
#include "sys/events.h"
#include "windows/saveas.h"

#include <vector>

namespace {

/// KVOOPENFILE's flags: bit 0 opens read-only.
constexpr std::int32_t kOpenReadOnly = 0x1;
/// KVOSAVEFILE's options: bit 4 goes on with the new file.
constexpr std::int32_t kSaveContinueWithNew = 0x10;
/// KVOMERGETABLEFILE's structure option: extend the target by the sources' columns.
constexpr std::int32_t kMergeExtendStructure = 1;

/// The layers a link and a point table accept.
constexpr std::uint16_t kLinkableLayers = LayerMask::kRegion | LayerMask::kLine | LayerMask::kPoint;
constexpr std::uint16_t kPlainTableLayers = LayerMask::kNotype | LayerMask::kNotLinked;

/// What unlinking a layer that is not linked answers.
constexpr int kNotLinked = -3;

/// The system of a new geographic file on a map without one.
constexpr const char* kDefaultCoordSys = "LL";

/// The layer types a new layer of a geographic file may have.
constexpr std::int32_t kNewLayerTypeLast = static_cast<std::int32_t>(LayerType::Point);

std::int32_t BadText(ErrorCode code, const char* text)
{
    return KvoFail(code, std::string(text ? text : ""), ErrArgKind::Text);
}

/// The layers that show the file, in layer order (hidden table parts of pairs included).
std::vector<LayerId> FileLayers(MapDatabase& db, FileHandle file)
{
    std::vector<LayerId> layers;
    for (LayerId id = LyrNextId(db, kNoLayer); id.Valid(); id = LyrNextId(db, id))
        if (LyrGetFileNo(db, id) == file.value)
            layers.push_back(id);
    return layers;
}

/// The open file of a script's handle; kNotOpen with the handle when it names none.
bool OpenFile(MapDatabase& db, std::int32_t handle, FileHandle& file)
{
    file = FileHandle{handle};
    if (DbIsFileOpen(db, file))
        return true;
    KvoFail(KvoError::kNotOpen, handle, ErrArgKind::Long);
    return false;
}

/// Closes a file that a failing open had opened.
class OpenedFile
{
public:
    OpenedFile(MapDatabase& db, FileHandle file) : db_(db), file_(file) {}
    ~OpenedFile()
    {
        if (file_.Valid())
            DbCloseFile(db_, file_, kCloseNoWrite);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    void Keep() { file_ = FileHandle{}; }

private:
    MapDatabase& db_;
    FileHandle file_;
};

/// The merge calls: the checks, the list of sources, the optional structure and the merge.
std::int32_t Merge(std::int32_t handle, const std::vector<std::string>& names, FileKind kind,
                   bool extendStructure, std::int32_t option)
{
    MapDatabase* db = KvoDatabase();
    FileHandle target;
    if (db == nullptr || !OpenFile(*db, handle, target))
        return kKvoFailed;
    FileProp access;
    if (DbGetFileProp(*db, target, FileAttribute::Access, access, 2) != 0 || access.number != 1)
        return KvoFail(KvoError::kNotWritable, handle, ErrArgKind::Long);
    if (DbGetFileKind(*db, target) != kind)
        return KvoFail(KvoError::kWrongKind, handle, ErrArgKind::Long);
    if (names.empty())
        return KvoFail(KvoError::kBadValue, std::int32_t{0}, ErrArgKind::Long);
    DlgListGuard list(DlgListCreate(static_cast<int>(names.size()), 2, 0));
    if (!list.get())
        return KvoFail(KvoError::kNoMemory);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || DbKindFromPath(*db, names[i]) != kind)
            return KvoFail(KvoError::kWrongKind, names[i], ErrArgKind::Text);
        DlgListSetCell(list.get(), static_cast<int>(i), 0, names[i], 0);
    }
    TbsGuard structure;
    if (extendStructure) {
        DbTbsAccess tbs(*db);
        structure.Reset(TbsCreate());
        if (!structure.get() || TbsLoadFromLayer(tbs, structure.get(), target.value, kTbsLoadTable) <= 0)
            return KvoFailQuiet();
        for (const std::string& name : names) {
            const FileHandle source = DbOpenFile(*db, name, 0);
            if (!source.Valid())
                return KvoFailQuiet();
            const int loaded =
                TbsLoadFromLayer(tbs, structure.get(), source.value, kTbsLoadTable | kTbsLoadSkip);
            DbCloseFile(*db, source, kCloseNoWrite);
            if (loaded < 0)
                return KvoFailQuiet();
        }
    }
    const DbResult r = SdbMergeFiles(*db, list.get(), target, structure.get(), option, {});
    return r == DbResult::Ok ? kKvoOk : KvoFailQuiet();
}

} // namespace

std::int32_t KvoOpenFile(const char* path, std::int32_t flags, std::span<std::int32_t> layers,
                         std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(path, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, path);
    const FileKind kind = DbKindFromPath(*db, path);
    if (kind != FileKind::Geographic && kind != FileKind::Table)
        return BadText(KvoError::kWrongKind, path);
    const bool readOnly = (flags & kOpenReadOnly) != 0;
    const FileHandle file = DbOpenFile(*db, path, readOnly ? 0 : 1);
    if (!file.Valid())
        return KvoFailQuiet();
    OpenedFile opened(*db, file);
    FileProp prop;
    if (!readOnly && (DbGetFileProp(*db, file, FileAttribute::Access, prop, 2) != 0 || prop.number != 1))
        return BadText(KvoError::kNotWritable, path);
    // A script cannot be asked what File > Open asks of a user: an unfinished file or one that
    // the commit would re-project is refused for writing rather than changed unasked. Indexes to
    // rebuild (kStateIndexStale) are not refused: the commit below rebuilds them without changing
    // a value, and a table that a script creates has no key index until then, so refusing them
    // would keep every such table from being opened for writing again.
    if (!readOnly && (DbGetFileProp(*db, file, FileAttribute::StateBits, prop, 2) != 0 ||
                      (prop.number & (kStateUnfinished | kStateWouldReproject)) != 0))
        return BadText(KvoError::kNotWritable, path);
    const FileKind actual = DbGetFileKind(*db, file, kKindPointApart);
    if (actual == FileKind::Table || actual == FileKind::PointTable) {
        // A table whose roles were only guessed when it was attached, never defined, is refused.
        if (DbGetFileProp(*db, file, FileAttribute::RoleOrigin, prop, 2) == 0 &&
            prop.number == static_cast<std::int32_t>(RoleOrigin::FoundAtAttach))
            return BadText(KvoError::kTableRefused, path);
    }
    if (DbCommitFile(*db, file) != DbResult::Ok)
        return KvoFailQuiet();
    const std::vector<LayerId> shown = FileLayers(*db, file);
    if (shown.empty())
        return KvoFailQuiet();
    if (shown.size() > layers.size())
        return KvoFail(KvoError::kBadLength);
    for (std::size_t i = 0; i < shown.size(); ++i)
        layers[i] = shown[i].value;
    opened.Keep();
    out = file.value;
    EvtSend({}, AppEvent::LayerSetChanged);
    if (actual == FileKind::Geographic || actual == FileKind::PointTable)
        MapZoomAllViews();
    return kKvoOk;
}

std::int32_t KvoCloseFile(std::int32_t handle, std::int32_t)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    const FileHandle file{handle};
    if (!DbIsFileOpen(*db, file))
        return kKvoOk;
    if (DbCloseFile(*db, file, 0) != DbResult::Ok)
        return KvoFailQuiet();
    EvtSend({}, AppEvent::LayerSetChanged);
    return kKvoOk;
}

std::int32_t KvoSaveFile(std::int32_t handle, const char* path, std::int32_t queryClass, std::int32_t options)
{
    MapDatabase* db = KvoDatabase();
    FileHandle file;
    if (db == nullptr || !OpenFile(*db, handle, file))
        return kKvoFailed;
    if (!KvoTextFits(path, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, path);
    std::uint16_t bit = 0;
    if (queryClass < 0 || queryClass >= kQueryClassCount ||
        ScmdQueryFlag(QueryClass{static_cast<std::int16_t>(queryClass)}, false, bit) != 0)
        return KvoFail(KvoError::kBadValue, queryClass, ErrArgKind::Long);
    const FileKind kind = DbGetFileKind(*db, file, kKindPointApart);
    if (kind != FileKind::Geographic && kind != FileKind::Table && kind != FileKind::PointTable)
        return KvoFail(KvoError::kWrongKind, handle, ErrArgKind::Long);
    FileProp description;
    DbGetFileProp(*db, file, FileAttribute::Description, description, kKvoDescriptionMax + 1);
    if (!FdlgSaveFileAs(*db, file, path, bit, (options & kSaveContinueWithNew) != 0, description.text))
        return KvoFailQuiet();
    return kKvoOk;
}

std::int32_t KvoMergeGeoFile(std::int32_t file, const std::vector<std::string>& names, std::int32_t option)
{
    return Merge(file, names, FileKind::Geographic, false, option);
}

std::int32_t KvoMergeTableFile(std::int32_t file, const std::vector<std::string>& names,
                               std::int32_t structure, std::int32_t option)
{
    return Merge(file, names, FileKind::Table, structure == kMergeExtendStructure, option);
}

std::int32_t KvoLinkTable(std::int32_t layer, std::int32_t table)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    const LayerId geo{static_cast<std::int16_t>(layer)};
    const LayerId rows{static_cast<std::int16_t>(table)};
    if (layer < 0 || layer > kLastLayerId || ScmdLayerMatches(geo, kLinkableLayers) != 1)
        return KvoFail(KvoError::kLayerUnusable, layer, ErrArgKind::Long);
    if (table < 0 || table > kLastLayerId || ScmdLayerMatches(rows, kPlainTableLayers) != 1)
        return KvoFail(KvoError::kLayerUnusable, table, ErrArgKind::Long);
    if (LyrLinkTable(*db, geo, rows) != 0)
        return KvoFailQuiet();
    EvtSend({}, AppEvent::LayerSetChanged);
    return kKvoOk;
}

std::int32_t KvoUnlinkTable(std::int32_t layer)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    const LayerId id{static_cast<std::int16_t>(layer)};
    if (layer < 0 || layer > kLastLayerId || LyrIsValid(*db, id) != 1)
        return KvoFail(KvoError::kLayerUnusable, layer, ErrArgKind::Long);
    // A layer that is not linked cannot be unlinked: that fails as any failed unlink does.
    const int unlinked = LyrUnlinkTable(*db, id);
    if (unlinked == kNotLinked)
        return KvoFail(KvoError::kLayerUnusable, layer, ErrArgKind::Long);
    if (unlinked != 0)
        return KvoFailQuiet();
    EvtSend({}, AppEvent::LayerSetChanged);
    return kKvoOk;
}

std::int32_t KvoMakePointTable(std::int32_t layer, const char* xColumn, const char* yColumn,
                               const char* coordSys)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(xColumn, 1, kKvoColumnNameMax))
        return BadText(KvoError::kPointColumnName, xColumn);
    if (!KvoTextFits(yColumn, 1, kKvoColumnNameMax))
        return BadText(KvoError::kPointColumnName, yColumn);
    if (!KvoTextFits(coordSys, 0, kKvoShortTextMax))
        return BadText(KvoError::kCoordSysName, coordSys);
    const LayerId id{static_cast<std::int16_t>(layer)};
    if (layer < 0 || layer > kLastLayerId || ScmdLayerMatches(id, kPlainTableLayers) != 1)
        return KvoFail(KvoError::kLayerUnusable, layer, ErrArgKind::Long);
    const FileHandle file{LyrGetFileNo(*db, id)};
    if (!DbIsFileOpen(*db, file))
        return KvoFailQuiet();
    for (const char* column : {xColumn, yColumn})
        if (!DbFindField(*db, id, column).Valid())
            return BadText(KvoError::kNoColumn, column);
    std::string system(coordSys);
    if (system.empty())
        DbAnyGeoFileOpen(*db, &system);
    // The system first: the coordinate columns are checked against it.
    if ((!system.empty() &&
         DbSetFileProp(*db, file, FileAttribute::CoordSysName, std::string_view(system)) < 0) ||
        DbSetFileProp(*db, file, FileAttribute::XName, std::string_view(xColumn)) < 0 ||
        DbSetFileProp(*db, file, FileAttribute::YName, std::string_view(yColumn)) < 0 ||
        DbSetFileProp(*db, file, FileAttribute::Subkind, static_cast<std::int32_t>(FileSubkind::PointTable)) <
            0)
        return KvoFailQuiet();
    if (DbCommitFile(*db, file) != DbResult::Ok)
        return KvoFailQuiet();
    EvtSend({}, AppEvent::LayerSetChanged);
    return kKvoOk;
}

std::int32_t KvoNewGeoFile(const char* path, const char* description, const char* coordSys, std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(path, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, path);
    if (!KvoTextFits(description, 0, kKvoDescriptionMax))
        return BadText(KvoError::kBadLength, description);
    if (!KvoTextFits(coordSys, 0, kKvoShortTextMax))
        return BadText(KvoError::kBadLength, coordSys);
    if (DbKindFromPath(*db, path) != FileKind::Geographic)
        return BadText(KvoError::kWrongKind, path);
    const std::string text(description);
    // Without a name the file takes the map's system, or latitude and longitude on an empty map.
    std::string system(coordSys);
    if (system.empty() && !DbAnyGeoFileOpen(*db, &system))
        system = kDefaultCoordSys;
    const FileHandle file = DbCreateFile(*db, path, &text, &system, TbsHandle{});
    if (!file.Valid())
        return KvoFailQuiet();
    out = file.value;
    return kKvoOk;
}

std::int32_t KvoNewGeoLayer(std::int32_t handle, std::int32_t type, const char* name, const char* description,
                            std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    FileHandle file;
    if (db == nullptr || !OpenFile(*db, handle, file))
        return kKvoFailed;
    if (DbGetFileKind(*db, file) != FileKind::Geographic)
        return KvoFail(KvoError::kWrongKind, handle, ErrArgKind::Long);
    if (type < 0 || type > kNewLayerTypeLast)
        return KvoFail(KvoError::kLayerUnusable, type, ErrArgKind::Long);
    if (!KvoTextFits(description, 0, kKvoLayerDescriptionMax))
        return BadText(KvoError::kBadText, description);
    if (!KvoTextFits(name, 1, kKvoLayerNameMax))
        return BadText(KvoError::kBadText, name);
    const LayerId layer = LyrAddSubLayer(*db, file.value, name, std::nullopt, static_cast<LayerType>(type));
    if (!layer.Valid())
        return KvoFailQuiet();
    if (*description != '\0' && LyrSetDescription(*db, layer, description) != 0)
        return KvoFailQuiet();
    out = layer.value;
    return kKvoOk;
}

std::int32_t KvoNewMapFile(const char* name, const char* text)
{
    if (KvoDatabase() == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(name, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, name);
    if (!KvoTextFits(text, 0, kKvoDescriptionMax))
        return BadText(KvoError::kBadLength, text);
    WksNewProject();
    if (WksSetProjectName(name) < 0)
        return KvoFailQuiet();
    if (*text != '\0' && WksSetProjectDescription(text) < 0)
        return KvoFailQuiet();
    return kKvoOk;
}

std::int32_t KvoSaveMapFile(const char* path, const char* text, std::int32_t mask)
{
    if (KvoDatabase() == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(path, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, path);
    if (!KvoTextFits(text, 0, kKvoDescriptionMax))
        return BadText(KvoError::kBadLength, text);
    return WksWriteMapFile(path, static_cast<std::uint32_t>(mask)) ? kKvoOk : KvoFailQuiet();
}

std::int32_t KvoLoadMapFile(const char* path, std::int32_t mask)
{
    if (KvoDatabase() == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(path, 1, kKvoPathMax))
        return BadText(KvoError::kBadText, path);
    return WksReadMapFile(path, static_cast<std::uint32_t>(mask)) ? kKvoOk : KvoFailQuiet();
}
