// Layer-settings blocks and the layer-settings record (see layerblocks.h).
#include "workspace/layerblocks.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/fileslot.h"
#include "dbf/sidefile.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "lyrnew/settings.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/columnblocks.h"
#include "workspace/dlgstate.h"
#include "workspace/fileblocks.h"
#include "workspace/grafattr.h"
#include "workspace/olderlayers.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Writes the settings of map layers as blocks of text in braces and reads them back, for one file
// or, with file number -1, for the whole project. Writing runs from a block handler through
// WriteBlock to WriteLayer, where WksLayerSettingsFill copies a layer into a flat record and a
// pair of styles. Reading runs the other way: ReadBlock passes "Layer" entries to ReadLayer, which
// finds the layer by name, gathers the same record and hands it to WksLayerSettingsApply. The file
// type decides how names are stored and how they are matched, so both directions must agree on it.
constexpr std::int32_t kAllFiles = -1;
constexpr char kPrefixSeparator = ':';
constexpr char kLiteralName = '!';
constexpr std::uint16_t kObjectParts = kPartLine | kPartFill | kPartSymbol;                        // 19
constexpr std::uint16_t kLabelParts = kPartLine | kPartFill | kPartShadow | kPartRect | kPartText; // 47
// Last argument of LyrOrderPlace: 0 goes with project blocks, which are read between
// LyrOrderMarkAll and LyrOrderUnmarkAll, and 1 goes with blocks of a single file.
constexpr int kOrderMarked = 0;
constexpr int kOrderUnmarked = 1;

constexpr const char* kTypeNames[] = {"Region", "Line", "Point", "Dpoint", "Notype"};

// Falls back to the current database when the handler was given none. The result can still be
// null, so callers test it before use.
MapDatabase* DatabaseOf(void* argument)
{
    return argument ? static_cast<MapDatabase*>(argument) : DbCurrentDatabase();
}

// Cuts at the first colon only: "town:Streets" gives "Streets", "a:b:c" gives "b:c", and a name
// without a colon comes back whole. The result is a view into the caller's text and must not
// outlive it.
std::string_view BehindPrefix(std::string_view name)
{
    const auto colon = name.find(kPrefixSeparator);
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

/// The layers a block covers: those of the file (hidden ones too), or every shown layer.
std::vector<LayerId> CoveredLayers(MapDatabase& db, int file)
{
    std::vector<LayerId> layers;
    for (LayerId id = LyrNextId(db, kNoLayer); id.Valid(); id = LyrNextId(db, id)) {
        const LayerRecord* r = LyrPeek(db, id);
        // Layers without a file must drop out here, because the next test reads the file number
        // through that pointer.
        if (!r || !r->file)
            continue;
        if (file == kAllFiles ? r->hidden == 0 : r->file->number == file)
            layers.push_back(id);
    }
    return layers;
}

bool WriteKeyword(TokStream& out, std::string_view word)
{
    return TokWriteText(out, "  " + std::string(word) + " ");
}

bool WriteOneString(TokStream& out, std::string_view word, std::string_view text)
{
    return WriteKeyword(out, word) && TokWriteStrings(out, {std::string(text)}, 1);
}

bool WriteLayer(MapDatabase& db, TokStream& out, LayerId layer, int fileType)
{
    WksLayerSettingsRecord record;
    WksLayerStyles styles;
    if (WksLayerSettingsFill(db, layer, record, styles, fileType) != 0)
        return true; // a layer that cannot be read is left out
    // The chain stops at the first failed write and fixes the order of the parts. LyrName has to
    // precede the column settings, because ReadLayer accepts those only after a name has given it
    // a valid layer.
    return WriteKeyword(out, "Layer") && TokWriteText(out, " { \n") &&
           WriteOneString(out, "LyrName", StrFieldView(record.name)) &&
           WriteOneString(out, "LyrType", StrFieldView(record.type)) &&
           WksWriteColumnSettings(db, out, layer, fileType) && WriteKeyword(out, "LyrAttr") &&
           WksWriteDialogState(out, kWksLayerSettingsDialog, &record) && WriteKeyword(out, "ObjAttr") &&
           WksWriteGraphicAttr(out, styles.object, kObjectParts) && WriteKeyword(out, "LabAttr") &&
           WksWriteGraphicAttr(out, styles.label, kLabelParts) && TokWriteText(out, " }\n");
}

// A file of unknown type still gets an empty pair of braces, which keeps the output balanced, but
// the result is Failed.
TokResult WriteBlock(MapDatabase& db, TokStream& out, int file)
{
    // Has to come before the records are filled, since each one takes a copy of its layer's
    // drawPos.
    LyrOrderUpdate(db);
    const int type = SGETFILETYPE(db, file, nullptr);
    if (!TokWriteText(out, " { \n"))
        return TokResult::Failed;
    if (type != kWksFileTypeNone)
        for (const LayerId layer : CoveredLayers(db, file))
            if (!WriteLayer(db, out, layer, type)) {
                // The block is closed even after a failed entry. The outcome of this write is not
                // tested because Failed is returned either way.
                TokWriteText(out, " }\n");
                return TokResult::Failed;
            }
    if (!TokWriteText(out, " }\n"))
        return TokResult::Failed;
    return type == kWksFileTypeNone ? TokResult::Failed : TokResult::Ok;
}

/// The layer a stored name stands for in this file.
LayerId FindLayer(MapDatabase& db, std::string_view stored, int fileType, const std::string& shortName)
{
    // A project block stores full names, which are used as they stand. In other blocks a leading
    // '!' marks the rest as the full name, so "!Streets" looks up "Streets". Any other name gets
    // the file's present short name in place of its stored prefix: "old:Streets" read for a file
    // called "town" looks up "town:Streets", so settings still match after the short name has
    // changed. The joined name is cut to kLayerNameMax.
    std::string name;
    if ((fileType & kWksFileTypeProject) != 0)
        name = stored;
    else if (!stored.empty() && stored.front() == kLiteralName)
        name = stored.substr(1);
    else
        name = (shortName + kPrefixSeparator + std::string(BehindPrefix(stored))).substr(0, kLayerNameMax);
    const LayerId found = LyrFindByName(db, name, kNameFull);
    // A missing layer raises an error except for geographic files, where it is passed over
    // quietly. In both cases the caller receives an invalid id.
    if (!found.Valid() && (fileType & kWksFileTypeGeo) == 0) {
        ErrSet(kErrNoSuchLayer, name, ErrArgKind::Text);
        ErrFlush();
    }
    return found;
}

bool ReadOneString(TokStream& in, std::string& out)
{
    std::vector<std::string> list;
    if (!TokReadStrings(in, list, 1) || list.empty())
        return false;
    // Assigned only on success, so a failed read leaves the caller's string as it was.
    out = list.front();
    return true;
}

/// Reads one "Layer" entry and applies it; false when its opening brace is missing.
bool ReadLayer(MapDatabase& db, TokStream& in, int fileType, const std::string& shortName)
{
    if (!TokReadOpen(in))
        return false;
    // Both start from their defaults, and applying them copies the two styles whole. An entry
    // without ObjAttr or LabAttr therefore gives the layer a default style instead of keeping its
    // present one.
    WksLayerSettingsRecord record;
    WksLayerStyles styles;
    LayerId layer = kNoLayer;
    std::string name; // as the entry gives it, for the error of a layer that is not there
    for (;;) {
        const std::optional<std::string> word = TokReadToken(in);
        // The end of the input closes the entry just as "}" does, and whatever was gathered up to
        // then is still applied.
        if (!word || *word == "}")
            break;
        const auto is = [&word](std::string_view w) { return StrCaseCmp(*word, w) == 0; };
        std::string text;
        if (is("LyrName")) {
            if (ReadOneString(in, name))
                layer = FindLayer(db, name, fileType, shortName);
        } else if (is("LyrType")) {
            if (ReadOneString(in, text))
                StrCopyN(record.type, text);
        } else if (is("FldSett") && layer.Valid()) {
            // Columns bypass the record: the call works on the layer itself, which must already be
            // known from LyrName. A failure here gives up the entry before its record is applied
            // and makes ReadBlock stop.
            if (!WksReadColumnSettings(db, in, layer, fileType))
                return false;
        } else if (is("LyrAttr")) {
            WksReadDialogState(in, kWksLayerSettingsDialog, &record);
        } else if (is("ObjAttr")) {
            // Read into a local first, so a failed read does not leave a half-filled style behind.
            GraphicAttr attr;
            if (WksReadGraphicAttr(in, attr, kObjectParts))
                styles.object = attr;
        } else if (is("LabAttr")) {
            GraphicAttr attr;
            if (WksReadGraphicAttr(in, attr, kLabelParts))
                styles.label = attr;
        } else if (*word == "{") {
            TokSkipToClose(in);
        } else {
            // Column settings whose layer was not found end up here together with unknown words.
            // They add a note naming the layer, and their braces are then skipped so that the next
            // word is read from the right place.
            if (is("FldSett") && !layer.Valid() && (fileType & kWksFileTypeGeo) == 0)
                ErrSet(kErrLayerRefusedNote, name, ErrArgKind::Text);
            if (TokReadOpen(in))
                TokSkipToClose(in);
        }
    }
    // Set after the loop, so the id found by name wins over anything the LyrAttr block put into
    // the record.
    record.layer = layer.value;
    // An entry for a layer that was not found changes nothing but still counts as read, so the
    // block goes on with the next one.
    if (layer.Valid())
        WksLayerSettingsApply(db, record, styles, fileType);
    return true;
}

TokResult ReadBlock(MapDatabase& db, TokStream& in, int file)
{
    std::string shortName;
    const int type = SGETFILETYPE(db, file, &shortName);
    if (type == kWksFileTypeNone || !TokReadOpen(in)) {
        // The condition above did not try the opening brace if the type is unknown, so it is read
        // here. Skipping the whole block leaves the stream behind it for whoever reads on.
        if (type == kWksFileTypeNone && TokReadOpen(in))
            TokSkipToClose(in);
        return TokResult::Failed;
    }
    const bool project = (type & kWksFileTypeProject) != 0;
    // The marks must be set before the first layer is placed, since WksLayerSettingsApply passes
    // kOrderMarked for project blocks.
    if (project)
        LyrOrderMarkAll(db);
    TokResult result = TokResult::Ok;
    for (;;) {
        const std::optional<std::string> word = TokReadToken(in);
        if (!word || *word == "}")
            break;
        if (StrCaseCmp(*word, "Layer") == 0) {
            if (!ReadLayer(db, in, type, shortName)) {
                // Leaves by break and not by return, so that the marks set above are taken off
                // again.
                result = TokResult::Failed;
                break;
            }
        } else if (TokReadOpen(in)) {
            TokSkipToClose(in);
        }
    }
    if (project)
        LyrOrderUnmarkAll(db);
    return result;
}

int FileOfSlot(TokParam b)
{
    const auto* slot = reinterpret_cast<const FileSlot*>(b);
    // A null slot gives -2, because -1 would mean the whole project. The parameter has to hold a
    // FileSlot pointer, not a file number.
    return slot ? slot->number : kAllFiles - 1;
}

} // namespace

// Project and geographic types are tested as bits by the callers, while kWksFileTypeNone means
// that no block can be handled for this file.
int SGETFILETYPE(MapDatabase& db, int file, std::string* shortName)
{
    // Cleared first, so each early return leaves an empty name and not the caller's old text.
    if (shortName)
        shortName->clear();
    if (file == kAllFiles)
        return kWksFileTypeProject;
    const FileSlot* slot = DbFileSlotGet(db, FileHandle{static_cast<std::int16_t>(file)});
    if (!slot)
        return kWksFileTypeNone;
    int type = kWksFileTypeNone;
    switch (slot->kind) {
    case FileKind::Geographic:
        type = kWksFileTypeGeo;
        break;
    case FileKind::Table:
    case FileKind::PointTable:
        type = kWksFileTypeTable;
        break;
    case FileKind::Project:
        type = kWksFileTypeProject;
        break;
    default:
        return kWksFileTypeNone;
    }
    // The short name is looked up only on request, and a failed lookup leaves it empty without
    // changing the returned type.
    FileProp p;
    if (shortName && DbGetFileProp(db, slot->Handle(), FileAttribute::ShortName, p, kLayerNameMax + 1) >= 0)
        *shortName = p.text;
    return type;
}

// Returns 0, or -1 when the layer cannot be locked; in that case record and styles hold their
// defaults. The lock is held while the fields are copied and released on return.
int WksLayerSettingsFill(MapDatabase& db, LayerId layer, WksLayerSettingsRecord& record,
                         WksLayerStyles& styles, int fileType)
{
    record = WksLayerSettingsRecord{};
    styles = WksLayerStyles{};
    LayerLock lock(db, layer);
    if (!lock)
        return -1;
    const LayerSettings& s = lock->settings;
    StrCopyN(record.name,
             (fileType & kWksFileTypeProject) != 0 ? std::string_view(s.name) : BehindPrefix(s.name));
    // A type beyond the table, or a negative one that turns into a huge unsigned value, is stored
    // as an empty string. Type 2 gives "Point", while 5 is already out of range.
    const auto type = static_cast<std::size_t>(s.type);
    StrCopyN(record.type, type < std::size(kTypeNames) ? kTypeNames[type] : "");
    // The id is not taken from the layer. An entry identifies its layer by name, and ReadLayer
    // fills in the id it finds.
    record.layer = 0;
    record.readOnly = (lock->flags & kLayerReadOnly) != 0 ? 1 : 0;
    record.visible = s.visible != 0 ? 1 : 0;
    record.labelsOn = s.labelsOn != 0 ? 1 : 0;
    record.selectedOnly = (s.stateWord & kStateSelectedOnly) != 0 ? 1 : 0;
    record.drawPos = s.drawPos;
    record.displayMode = s.legendFlag;
    record.drawZoomMin = s.drawZoom[0];
    record.drawZoomMax = s.drawZoom[1];
    record.labelZoomMin = s.labelZoom[0];
    record.labelZoomMax = s.labelZoom[1];
    StrCopyN(record.description, s.description);
    StrCopyN(record.shortName, s.shortName);
    StrCopyN(record.label1, s.labels.expression1);
    StrCopyN(record.picture1, s.labels.picture1);
    StrCopyN(record.label2, s.labels.expression2);
    StrCopyN(record.picture2, s.labels.picture2);
    record.labelHeight = s.labels.height;
    record.labelPosition = s.labels.placement;
    styles.object.line = s.line;
    styles.object.fill = s.fill;
    styles.object.symbol = s.symbol;
    styles.label = s.labels.attr;
    return 0;
}

// Expects record.layer to hold the id of an existing layer. Returns 0 once the settings are stored
// and -1 if the id is invalid or the settings cannot be copied out or back.
int WksLayerSettingsApply(MapDatabase& db, const WksLayerSettingsRecord& record, const WksLayerStyles& styles,
                          int fileType)
{
    const LayerId layer{record.layer};
    if (!layer.Valid()) {
        ErrSet(kErrLayerRefused);
        return -1;
    }
    // Starts from the layer's present settings, so fields that the record does not carry survive
    // the copy back.
    LayerSettings s;
    if (LyrCopySettingsOut(db, layer, s) != 1)
        return -1;
    s.visible = record.visible != 0 ? kVisibleShown : 0;
    s.labelsOn = record.labelsOn;
    // Replaces a single flag and keeps the other bits of the state word. The cast is needed
    // because the arithmetic is done in int.
    s.stateWord = static_cast<std::uint16_t>((s.stateWord & ~kStateSelectedOnly) |
                                             (record.selectedOnly != 0 ? kStateSelectedOnly : 0));
    s.legendFlag = record.displayMode;
    s.drawZoom[0] = record.drawZoomMin;
    s.drawZoom[1] = record.drawZoomMax;
    s.labelZoom[0] = record.labelZoomMin;
    s.labelZoom[1] = record.labelZoomMax;
    // An empty description or short name keeps the layer's present one. The label texts below are
    // different: an empty one clears the layer's.
    if (!StrFieldView(record.description).empty())
        s.description = StrFieldView(record.description);
    if (!StrFieldView(record.shortName).empty())
        s.shortName = StrFieldView(record.shortName);
    s.labels.expression1 = StrFieldView(record.label1);
    s.labels.picture1 = StrFieldView(record.picture1);
    s.labels.expression2 = StrFieldView(record.label2);
    s.labels.picture2 = StrFieldView(record.picture2);
    s.labels.height = record.labelHeight;
    s.labels.placement = record.labelPosition;
    s.labels.attr = styles.label;
    s.line = styles.object.line;
    s.fill = styles.object.fill;
    s.symbol = styles.object.symbol;
    if (LyrCopySettingsFrom(db, layer, s) != 1)
        return -1;
    // The flag is only added here; a record with readOnly 0 leaves it as it is. The lock ends with
    // this statement, so it is no longer held when the layer is placed in the order.
    if (record.readOnly != 0)
        if (LayerLock lock(db, layer, Access::Write); lock)
            lock->flags |= kLayerReadOnly;
    LyrOrderPlace(db, layer, record.drawPos,
                  (fileType & kWksFileTypeProject) != 0 ? kOrderMarked : kOrderUnmarked);
    return 0;
}

// Here b is the file number itself, with -1 for the whole project; the table handlers further down
// take a slot pointer instead.
TokResult TOKBLKWRITELYRSETT(TokStream& out, void*, TokParam, TokParam b, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    return db ? WriteBlock(*db, out, static_cast<int>(b)) : TokResult::Failed;
}

TokResult TOKBLKREADLYRSETT(TokStream& in, void*, TokParam, TokParam b, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    return db ? ReadBlock(*db, in, static_cast<int>(b)) : TokResult::Failed;
}

// Writes template layers as entries of the same form. The project type makes WksLayerSettingsFill
// keep their full names instead of cutting off a prefix.
TokResult TOKBLKWRITETEMPLATES(TokStream& out, void*, TokParam, TokParam, int, void* argument)
{
    MapDatabase* db = DatabaseOf(argument);
    if (db == nullptr || !TokWriteText(out, " { \n"))
        return TokResult::Failed;
    for (const LayerId layer : {kTemplateRegion, kTemplateLine, kTemplatePoint, kTemplateNotype})
        if (!WriteLayer(*db, out, layer, kWksFileTypeProject)) {
            TokWriteText(out, " }\n");
            return TokResult::Failed;
        }
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

// Always works on the current database and ignores the argument, unlike TOKBLKREADLYRSETT.
TokResult WksReadTableLyrSett(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    MapDatabase* db = DbCurrentDatabase();
    return db ? ReadBlock(*db, in, FileOfSlot(b)) : TokResult::Failed;
}

TokResult WksWriteTableLyrSett(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    MapDatabase* db = DbCurrentDatabase();
    return db ? WriteBlock(*db, out, FileOfSlot(b)) : TokResult::Failed;
}

// Registers the handlers with the database: one read and write pair for settings blocks from here,
// and one for layer sets from elsewhere.
void WksInstallLayerSettings(MapDatabase& db)
{
    LyrSettingsHandlers handlers;
    handlers.readLyrSett = TOKBLKREADLYRSETT;
    handlers.writeLyrSett = TOKBLKWRITELYRSETT;
    handlers.readLayerSet = TOKBLK_RLAYERS;
    handlers.writeLayerSet = TOKBLK_WLAYERS;
    LyrSetSettingsHandlers(db, handlers);
}
