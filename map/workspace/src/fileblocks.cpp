// File blocks and the file-attribute record (see fileblocks.h).
#include "workspace/fileblocks.h"

#include "db/database.h"
#include "db/drivers.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/notify.h"
#include "dbf/sidefile.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/dlgstate.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Written by WriteEntry and compared without regard to case in TOKBLKREADFILES, so an entry that
// starts with "FILE" is read as well.
constexpr std::string_view kEntryWord = "File";
constexpr char kLinkSeparator = ':';
// These numbers are the values of the Subkind attribute itself: WksFileAttrFill reads them and
// WksFileAttrApply stores them, so they cannot be renumbered here alone.
constexpr std::int32_t kLinkLayerKind = 2;
constexpr std::int32_t kLinkFieldsKind = 3;
constexpr std::int32_t kLinkGeoKind = 4;
constexpr std::int32_t kPlainKind = 1;

struct LinkKindName
{
    std::int32_t kind;
    const char* name;
};
constexpr LinkKindName kLinkKinds[] = {
    {kLinkLayerKind, "Layer"},
    {kLinkFieldsKind, "Fields"},
    {kLinkGeoKind, "Geo"},
};
constexpr const char* kNoLinkName = "None";

// The one copy of the workspace path, made on first use. Callers assign through the reference, and
// an empty path means that stored paths are neither made relative nor absolute.
std::string& WorkspacePath()
{
    static std::string path;
    return path;
}

// Falls back to the current database, which may itself be null, so callers test the result before
// using it.
MapDatabase* DatabaseOf(void* argument)
{
    return argument ? static_cast<MapDatabase*>(argument) : DbCurrentDatabase();
}

/// Reads a text attribute into a field of its size; false when it cannot be read.
template <std::size_t N> bool FillText(MapDatabase& db, FileHandle file, FileAttribute a, char (&field)[N])
{
    FileProp p;
    // A negative result means failure; the field then keeps what it held, which in WksFileAttrFill
    // is the value of a fresh record.
    if (DbGetFileProp(db, file, a, p, N) < 0)
        return false;
    StrCopyN(field, p.text);
    return true;
}

// Leaves out unchanged on failure, so callers set it to a default first.
bool ReadNumber(MapDatabase& db, FileHandle file, FileAttribute a, std::int32_t& out)
{
    FileProp p;
    if (DbGetFileProp(db, file, a, p, sizeof(std::int32_t)) < 0)
        return false;
    out = p.number;
    return true;
}

// A kind that is not in the table, kPlainKind among them, is written as "None".
const char* LinkKindText(std::int32_t kind)
{
    for (const LinkKindName& k : kLinkKinds)
        if (k.kind == kind)
            return k.name;
    return kNoLinkName;
}

/// The part of a layer name behind the file-name prefix; the whole name when there is none.
std::string_view BehindSeparator(std::string_view name)
{
    // Only the first separator counts: "Roads:Main" gives "Main", and "a:b:c" gives "b:c".
    const auto colon = name.find(kLinkSeparator);
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The comparison is exact, upper and lower case included. Every other word, "None" and "Geo" among
// them, becomes kPlainKind.
std::int32_t LinkKindOf(std::string_view name)
{
    if (name == "Layer")
        return kLinkLayerKind;
    if (name == "Fields")
        return kLinkFieldsKind;
    return kPlainKind;
}

// A handle without a slot counts as no table, so callers then skip the table attributes.
bool IsTableFile(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    return slot && slot->kind == FileKind::Table;
}

/// The linked layer's name to store: the stored full name, or, when that layer is gone or linked
/// to another file, the layer of the name behind the file prefix when it is free or this file's.
std::string ResolveLinkLayer(MapDatabase& db, FileHandle file, std::string_view stored)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    // Without a slot, own is kNoLayer, so a layer that is already linked can only match if its
    // link is kNoLayer too.
    const LayerId own = slot ? slot->layer : kNoLayer;
    const LayerId named = LyrFindByName(db, stored, kNameFull);
    // A layer can take the link when nothing is linked to it or when the link is already this
    // file's own; otherwise the name would take over another file's layer.
    const auto usable = [&](LayerId l) {
        return l.Valid() && (LyrIsLinked(db, l) == 0 || LyrGetLinked(db, l) == own);
    };
    if (usable(named))
        return std::string(stored);
    const auto colon = stored.find(kLinkSeparator);
    if (colon == std::string_view::npos)
        return std::string(stored);
    // The name part alone finds the layer whatever the name of the file that shows it.
    const LayerId behind = LyrFindByName(db, stored.substr(colon + 1), kNameFull);
    // The stored text is returned even when no layer fits, so the name from the record is still
    // handed on to the attribute.
    if (!usable(behind))
        return std::string(stored);
    // The layer's present full name replaces the stored one: with "Old:Towns" stored and the layer
    // now shown by another file, the result may be "New:Towns".
    return LyrNameCopy(db, behind).value_or(std::string(stored));
}

bool WriteEntry(MapDatabase& db, TokStream& out, FileHandle file)
{
    WksFileAttrRecord record;
    // The result is not needed here: attributes that could not be read keep their defaults and the
    // entry is written with the rest.
    WksFileAttrFill(db, file, record);
    // ReadEntry undoes this with PathAbsolute against the workspace path in force then, so the
    // workspace and its data can move together.
    if (!WorkspacePath().empty())
        StrCopyN(record.path, PathRelative(WorkspacePath(), StrFieldView(record.path)));
    return TokWriteText(out, "  " + std::string(kEntryWord) + " ") &&
           WksWriteDialogState(out, kWksDataFileDialog, &record);
}

/// Reads and opens one entry; false when its file could not be opened.
bool ReadEntry(MapDatabase& db, TokStream& in)
{
    WksFileAttrRecord record;
    // WksFileAttrApply later stores these flags as RoleOrigin, which marks the file as coming from
    // the list of files.
    record.flags = kWksFileAttrFromList;
    // A copy, not a reference: it resolves the entry's path and is put back at the end, whatever
    // reading and opening do to the shared path in between.
    const std::string saved = WorkspacePath();
    bool opened = false;
    if (WksReadDialogState(in, kWksDataFileDialog, &record)) {
        if (!saved.empty())
            StrCopyN(record.path, PathAbsolute(saved, StrFieldView(record.path)));
        std::string path(StrFieldView(record.path));
        // Only the result 1 leads to opening. The path goes in as a variable and is copied back to
        // the record, so WksReopenFile gets it as it stands after the search.
        if (WksLocateDataFile(path, StrFieldView(record.access)) == 1) {
            StrCopyN(record.path, path);
            opened = WksReopenFile(db, record).Valid();
        }
    }
    // Runs on failure too, so the next entry resolves its path against the same base.
    WorkspacePath() = saved;
    return opened;
}

/// Commits the files whose attributes changed while they were reopened.
void CommitChanged(MapDatabase& db)
{
    // An invalid handle starts the walk, and each later step continues from the file just handled.
    for (FileHandle f = DbNextFileByMask(db, FileHandle{}, kMaskGeoAndTables); f.Valid();
         f = DbNextFileByMask(db, f, kMaskGeoAndTables)) {
        std::int32_t changed = 0;
        if (ReadNumber(db, f, FileAttribute::Changed, changed) && changed != 0)
            DbCommitFile(db, f);
    }
}

} // namespace

// Returns 0 when every attribute was read and -1 when at least one was not; it does not stop at
// the first failure, so the record holds all that could be read.
int WksFileAttrFill(MapDatabase& db, FileHandle file, WksFileAttrRecord& record)
{
    // Clears everything, flags included, so a caller that needs flags must set them after this
    // call.
    record = WksFileAttrRecord{};
    // The path as it is: the attribute's short form would cut and upper-case it.
    const FileSlot* slot = DbFileSlotGet(db, file);
    bool ok = slot != nullptr;
    if (slot)
        StrCopyN(record.path, slot->path);
    std::int32_t access = 0;
    // The call stands before ok in the condition, so that it runs even when an earlier read has
    // failed. The lines below keep the same order.
    ok = ReadNumber(db, file, FileAttribute::Access, access) && ok;
    // Access 1 gives "u" and 2 gives "w"; any other value gives "r", as does a failed read, since
    // access starts at 0.
    StrCopyN(record.access, access == 1 ? "u" : access == 2 ? "w" : "r");
    std::int32_t kind = 0;
    ok = ReadNumber(db, file, FileAttribute::Subkind, kind) && ok;
    StrCopyN(record.linkKind, LinkKindText(kind));
    // The column, link, layer and coordinate system fields belong to tables only; for other files
    // they stay at their defaults.
    if (!IsTableFile(db, file))
        return ok ? 0 : -1;
    ok = FillText(db, file, FileAttribute::KeyName, record.keyColumn) && ok;
    ok = FillText(db, file, FileAttribute::YName, record.latColumn) && ok;
    ok = FillText(db, file, FileAttribute::XName, record.lonColumn) && ok;
    ok = FillText(db, file, FileAttribute::LinkLayerName, record.linkLayer) && ok;
    ok = FillText(db, file, FileAttribute::Description, record.description) && ok;
    ok = FillText(db, file, FileAttribute::LayerNameText, record.layerText) && ok;
    ok = FillText(db, file, FileAttribute::LayerDescription, record.layerDescription) && ok;
    ok = FillText(db, file, FileAttribute::CoordSysName, record.coordSys) && ok;
    return ok ? 0 : -1;
}

// Returns 0 in all cases; the results of the single attribute settings are not passed on.
int WksFileAttrApply(MapDatabase& db, FileHandle file, const WksFileAttrRecord& record)
{
    const auto set = [&](FileAttribute a, FilePropValue v) { DbSetFileProp(db, file, a, v); };
    // For attributes where an empty field means "not given": the file keeps its present value. The
    // key and coordinate columns go through set instead, so an empty field there replaces the old
    // name.
    const auto setText = [&](FileAttribute a, std::string_view text) {
        if (!text.empty())
            set(a, text);
    };
    set(FileAttribute::RoleOrigin, static_cast<std::int32_t>(record.flags));
    setText(FileAttribute::Description, StrFieldView(record.description));
    if (!IsTableFile(db, file))
        return 0;
    set(FileAttribute::KeyName, StrFieldView(record.keyColumn));
    const std::int32_t kind = LinkKindOf(StrFieldView(record.linkKind));
    set(FileAttribute::Subkind, kind);
    setText(FileAttribute::LayerNameText, StrFieldView(record.layerText));
    setText(FileAttribute::LayerDescription, StrFieldView(record.layerDescription));
    // The other kinds leave the link layer name as it is, even if the record has one.
    if (kind == kLinkLayerKind) {
        // The string must live in a variable until the attribute is set, because only a view of it
        // is passed.
        const std::string layer = ResolveLinkLayer(db, file, StrFieldView(record.linkLayer));
        set(FileAttribute::LinkLayerName, std::string_view(layer));
    }
    set(FileAttribute::YName, StrFieldView(record.latColumn));
    set(FileAttribute::XName, StrFieldView(record.lonColumn));
    setText(FileAttribute::CoordSysName, StrFieldView(record.coordSys));
    return 0;
}

// Opens with mode 1 for "u" and 0 for "r". Any other letter, such as the "w" that WksFileAttrFill
// gives for access 2, yields an invalid handle without an attempt to open.
FileHandle WksReopenFile(MapDatabase& db, const WksFileAttrRecord& record)
{
    const std::string_view access = StrFieldView(record.access);
    if (access != "r" && access != "u")
        return {};
    const FileHandle file = DbOpenFile(db, StrFieldView(record.path), access == "u" ? 1 : 0);
    if (file.Valid())
        WksFileAttrApply(db, file, record);
    return file;
}

// Returns -1 when the list cannot be made, otherwise the database's result; having no files to
// close counts as Ok.
int WksCloseDataFiles(MapDatabase& db)
{
    const DlgListHandle list = DbFileListCreate(db, kMaskGeoAndTables);
    if (!list)
        return -1;
    // The shared path is copied before closing and put back afterwards, so closing the files
    // cannot change it for the caller.
    const std::string saved = WorkspacePath();
    const DbResult r = DbFileListCount(list) > 0 ? DbCloseFiles(db, list) : DbResult::Ok;
    WorkspacePath() = saved;
    DlgListFree(list);
    return static_cast<int>(r);
}

void WksSetWorkspacePath(const std::string& path)
{
    WorkspacePath() = path;
}

// The stream's own path comes first and the workspace path second. The result may still be empty,
// in which case the caller leaves paths as they are.
std::string WksStoredPathBase(const TokStream& stream)
{
    return stream.Path().empty() ? WksWorkspacePath() : stream.Path();
}

// Refers to the live value, which later calls of WksSetWorkspacePath change; take a copy to keep
// it.
const std::string& WksWorkspacePath()
{
    return WorkspacePath();
}

TokResult TOKBLKWRITEFILES(TokStream& out, void*, TokParam, TokParam, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    if (!db || !TokWriteText(out, " { \n"))
        return TokResult::Failed;
    // One failed entry does not end the block: the others and the closing brace are still written,
    // and the failure shows only in the result.
    bool all = true;
    // Entries are reopened in the order written. With the geographic files first, they are open by
    // the time a table's entry looks up its link layer by name.
    for (const FileMask mask : {kMaskGeoFiles, kMaskAllTables})
        for (FileHandle f = DbNextFileByMask(*db, FileHandle{}, mask); f.Valid();
             f = DbNextFileByMask(*db, f, mask))
            all = WriteEntry(*db, out, f) && all;
    if (!TokWriteText(out, " }\n"))
        return TokResult::Failed;
    return all ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLKREADFILES(TokStream& in, void*, TokParam, TokParam, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    if (!db)
        return TokResult::Failed;
    // The files in the block replace the open ones, so those are closed before the first entry is
    // read.
    WksCloseDataFiles(*db);
    // From here on there is no early return, so BatchEnd follows on every path.
    DbNotifyKind(*db, NotifyKind::BatchBegin);
    TokResult result = TokResult::Failed;
    if (TokReadOpen(in)) {
        result = TokResult::Ok;
        for (;;) {
            // The end of the input ends the loop just as the closing brace does, with the result
            // still Ok.
            const std::optional<std::string> word = TokReadToken(in);
            if (!word || *word == "}")
                break;
            if (StrCaseCmp(*word, kEntryWord) == 0) {
                if (!ReadEntry(*db, in)) {
                    // The remaining entries are not read, but files opened so far stay open and
                    // are committed below.
                    result = TokResult::Stop;
                    break;
                }
            } else if (*word == "{" || TokReadOpen(in)) { // a block of another kind is skipped
                // The opening brace has been consumed by now, either as the word itself or by
                // TokReadOpen after a name, so only the part up to the closing brace is left.
                TokSkipToClose(in);
            }
        }
    }
    CommitChanged(*db);
    DbNotifyKind(*db, NotifyKind::BatchEnd);
    return result;
}

TokResult TOKBLKREADFILEATTR(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    // The parameter carries the slot's address as a number; the caller must pass a FileSlot or
    // zero.
    auto* slot = reinterpret_cast<FileSlot*>(b);
    MapDatabase* db = DbCurrentDatabase();
    WksFileAttrRecord record;
    record.flags = kWksFileAttrFromTable;
    // The pointers are tested first, so without a slot or database nothing is taken from the
    // stream.
    if (!slot || !db || !WksReadDialogState(in, kWksTableAttrDialog, &record))
        return TokResult::Failed;
    WksFileAttrApply(*db, slot->Handle(), record);
    return TokResult::Ok;
}

// Reads the same block as TOKBLKREADFILEATTR but applies nothing to a file: the description,
// coordinate system and link kind go to the caller's record.
TokResult TOKBLKPEEKFILEATTR(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    auto* out = reinterpret_cast<FileAttrRecord*>(b);
    if (out == nullptr) {
        ErrSet(kErrNotFound);
        return TokResult::Failed;
    }
    WksFileAttrRecord record;
    record.flags = kWksFileAttrFromTable;
    if (!WksReadDialogState(in, kWksTableAttrDialog, &record))
        return TokResult::Failed;
    if (const std::string_view description = StrFieldView(record.description); !description.empty())
        out->texts[kFileAttrDescriptionText] = std::string(description);
    // The flag was set before reading, so it is missing only if reading the block cleared it. The
    // description has already been handed over at this point.
    if ((record.flags & kWksFileAttrFromTable) == 0)
        return TokResult::Failed;
    std::int32_t kind = LinkKindOf(StrFieldView(record.linkKind));
    MapDatabase* db = DbCurrentDatabase();
    if (kind == kLinkLayerKind) {
        // Linked only when the layer it names is open and free to take the link.
        const std::string_view layer = StrFieldView(record.linkLayer);
        // Uses db without a test, so it may be called only behind the null check in linkable,
        // which the order of the conditions ensures.
        const auto free = [db](LayerId l) {
            const std::optional<std::string> name = l.Valid() ? LyrNameCopy(*db, l) : std::nullopt;
            return name && DbFindLinkLayer(*db, *name).Valid();
        };
        // For "Old:Towns" the whole name is tried first, then the layer found for "Towns" under
        // its present full name. A name without a separator gets only the first try.
        const bool linkable =
            db != nullptr && (DbFindLinkLayer(*db, layer).Valid() ||
                              (layer.find(kLinkSeparator) != std::string_view::npos &&
                               free(LyrFindByName(*db, BehindSeparator(layer), kNameFull))));
        // A link that cannot be made is reported as a plain table instead of failing the read.
        kind = linkable ? kLinkLayerKind : kPlainKind;
    } else if (kind == kLinkFieldsKind) {
        // A table linked by its fields needs a coordinate system; without one it is reported as
        // plain.
        const std::string_view system = StrFieldView(record.coordSys);
        if (!system.empty())
            out->texts[kFileAttrCoordSysText] = std::string(system);
        else
            kind = kPlainKind;
    }
    // The kind is 1, 2 or 3 here, so narrowing it to 16 bits loses nothing.
    out->words[kFileAttrSubkindWord] = static_cast<std::int16_t>(kind);
    return TokResult::Ok;
}

TokResult TOKBLKWRITEFILEATTR(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    auto* slot = reinterpret_cast<FileSlot*>(b);
    MapDatabase* db = DbCurrentDatabase();
    if (!slot || !db)
        return TokResult::Failed;
    WksFileAttrRecord record;
    WksFileAttrFill(*db, slot->Handle(), record);
    // Relative to the settings file, which lies beside the table: a moved folder stays whole.
    if (const std::string base = WksStoredPathBase(out); !base.empty())
        StrCopyN(record.path, PathRelative(base, StrFieldView(record.path)));
    // Uses the same dialog description as the two readers above, which ties the written fields to
    // those they expect.
    return WksWriteDialogState(out, kWksTableAttrDialog, &record) ? TokResult::Ok : TokResult::Failed;
}
