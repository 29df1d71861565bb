// Layer properties: getters lock for reading, setters for writing, which marks the layer and its
// file dirty. A layer that cannot be locked is reported as an internal warning of this module.
#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "geometry/mapgeom.h"
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <messages/lyrnew.h>

using namespace lyr;

namespace {

// Reads and changes the properties of a layer: styles, labels, state, names, zoom ranges, extents
// and flags. A call locks the layer, moves values between its settings and the caller, and gives
// the lock back when it returns. Some properties live in more than one place, so a change of name,
// read-only state or current index may also have to reach the file, the geographic engine or the
// linked layer. LyrSetState and LyrSetName test what can fail before they alter the layer's own
// record.
constexpr const char* kModule = "f_getset";

// Members whose bit is clear keep their old value in the target, so a getter leaves the rest of
// the caller's structure as it was and a setter the rest of the layer.
template <typename T> void Take(std::uint16_t mask, std::uint16_t bit, T& to, const T& from)
{
    if (mask & bit)
        to = from;
}

// The mask bits are positions, not meanings: kStyleMember1 picks the colour here and for a symbol,
// but the foreground in MoveFill. A caller must build the mask for the structure at hand.
void MoveLine(std::uint16_t mask, LineAttr& to, const LineAttr& from)
{
    Take(mask, kStyleMember1, to.colour, from.colour);
    Take(mask, kStyleMember2, to.style, from.style);
    Take(mask, kStyleMember3, to.width, from.width);
    Take(mask, kStyleMember4, to.flags, from.flags);
}

void MoveFill(std::uint16_t mask, FillAttr& to, const FillAttr& from)
{
    Take(mask, kStyleMember1, to.foreground, from.foreground);
    Take(mask, kStyleMember2, to.background, from.background);
    Take(mask, kStyleMember3, to.pattern, from.pattern);
    Take(mask, kStyleMember4, to.density, from.density);
}

void MoveSymbol(std::uint16_t mask, SymbolAttr& to, const SymbolAttr& from)
{
    Take(mask, kStyleMember1, to.colour, from.colour);
    Take(mask, kStyleMember2, to.rotation, from.rotation);
    Take(mask, kStyleMember3, to.number, from.number);
    Take(mask, kStyleMember4, to.size, from.size);
}

void MoveLabels(std::uint16_t mask, LabelSettings& to, const LabelSettings& from)
{
    Take(mask, LabelMask::kExpression1, to.expression1, from.expression1);
    Take(mask, LabelMask::kPicture1, to.picture1, from.picture1);
    Take(mask, LabelMask::kExpression2, to.expression2, from.expression2);
    Take(mask, LabelMask::kPicture2, to.picture2, from.picture2);
    Take(mask, LabelMask::kHeight, to.height, from.height);
    Take(mask, LabelMask::kKept, to.kept, from.kept);
    Take(mask, LabelMask::kPlacement, to.placement, from.placement);
    Take(mask, LabelMask::kLine, to.attr.line, from.attr.line);
    Take(mask, LabelMask::kFill, to.attr.fill, from.attr.fill);
    Take(mask, LabelMask::kShadow, to.attr.shadow, from.attr.shadow);
    Take(mask, LabelMask::kRect, to.attr.rect, from.attr.rect);
    Take(mask, LabelMask::kSymbol, to.attr.symbol, from.attr.symbol);
    Take(mask, LabelMask::kText, to.attr.text, from.attr.text);
    Take(mask, LabelMask::kDrawFlags, to.attr.drawFlags, from.attr.drawFlags);
}

// A layer without a file counts as not writable, so it also reads as read-only through ReadOnly.
bool FileWritable(const LayerRecord& r)
{
    return r.file && SlotWritable(*r.file);
}

// Either the layer's own flag or its file is enough, so clearing the flag cannot make a layer on
// an unwritable file writable.
bool ReadOnly(const LayerRecord& r)
{
    return (r.flags & kLayerReadOnly) || !FileWritable(r);
}

GeoFileHandle GeoHandle(const FileSlot& slot)
{
    return GeoFileHandle{slot.engine};
}

/// Applies clear and set to the layer's own state; false when read-only cannot be cleared.
bool ApplyOwnState(LayerRecord& r, std::uint16_t clear, std::uint16_t set)
{
    // Tested before anything changes, so a refusal leaves the state whole. A bit in both clear and
    // set ends up set, because the set steps come last.
    if ((clear & LayerState::kReadOnly) && !FileWritable(r))
        return false;
    if (clear & LayerState::kVisible)
        r.settings.visible = 0;
    if (clear & LayerState::kReadOnly)
        r.flags &= ~kLayerReadOnly;
    if (clear & LayerState::kLabelsOn)
        r.settings.labelsOn = 0;
    if (clear & LayerState::kSelectedOnly)
        r.settings.stateWord &= ~kStateSelectedOnly;
    if (set & LayerState::kReadOnly)
        r.flags |= kLayerReadOnly;
    if (set & LayerState::kVisible)
        r.settings.visible = kVisibleShown;
    if (set & LayerState::kLabelsOn)
        r.settings.labelsOn = 1;
    if (set & LayerState::kSelectedOnly)
        r.settings.stateWord |= kStateSelectedOnly;
    return true;
}

/// The name as LyrGetName gives it.
std::optional<std::string> NameOf(const LayerRecord& r, int kind, int flags)
{
    std::string_view text;
    switch (kind) {
    case kNameShort:
        text = r.settings.shortName;
        break;
    case kNameDescription:
        return r.settings.description;
    case kNameFull:
        text = r.settings.name;
        break;
    default:
        return std::nullopt;
    }
    if (!(flags & kNameWithFile)) {
        const std::string separator = Separator();
        // Cuts up to and including the first separator: were it a colon, town:roads would give
        // roads. A name without one is returned whole.
        if (const std::size_t at = text.find(separator); !separator.empty() && at != std::string_view::npos)
            text.remove_prefix(at + separator.size());
    }
    return std::string(text);
}

} // namespace

int LyrGetLineAttr(MapDatabase& db, LayerId id, std::uint16_t mask, LineAttr& out)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    MoveLine(mask, out, layer->settings.line);
    return kDbOk;
}

int LyrSetLineAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const LineAttr& in)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    MoveLine(mask, layer->settings.line, in);
    return kDbOk;
}

int LyrGetFillAttr(MapDatabase& db, LayerId id, std::uint16_t mask, FillAttr& out)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    MoveFill(mask, out, layer->settings.fill);
    return kDbOk;
}

int LyrSetFillAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const FillAttr& in)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    MoveFill(mask, layer->settings.fill, in);
    return kDbOk;
}

int LyrGetSymbolAttr(MapDatabase& db, LayerId id, std::uint16_t mask, SymbolAttr& out)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    MoveSymbol(mask, out, layer->settings.symbol);
    return kDbOk;
}

int LyrSetSymbolAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const SymbolAttr& in)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    MoveSymbol(mask, layer->settings.symbol, in);
    return kDbOk;
}

int LyrGetLabelAttr(MapDatabase& db, LayerId id, std::uint16_t mask, LabelSettings& out)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    MoveLabels(mask, out, layer->settings.labels);
    return kDbOk;
}

int LyrSetLabelAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const LabelSettings& in)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    MoveLabels(mask, layer->settings.labels, in);
    return kDbOk;
}

// A state comes back only if asked for in mask. A failed lock gives 0, which looks the same as a
// layer with none of the states set.
std::uint16_t LyrGetState(MapDatabase& db, LayerId id, std::uint16_t mask)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, 0);
    std::uint16_t state = 0;
    if ((mask & LayerState::kVisible) && layer->settings.visible != 0)
        state |= LayerState::kVisible;
    if ((mask & LayerState::kReadOnly) && ReadOnly(*layer))
        state |= LayerState::kReadOnly;
    if ((mask & LayerState::kLabelsOn) && layer->settings.labelsOn)
        state |= LayerState::kLabelsOn;
    if ((mask & LayerState::kSelectedOnly) && (layer->settings.stateWord & kStateSelectedOnly))
        state |= LayerState::kSelectedOnly;
    return state;
}

int LyrSetState(MapDatabase& db, LayerId id, std::uint16_t clear, std::uint16_t set, std::uint16_t part)
{
    if (LyrNormalizePart(db, id, part) != kDbOk)
        return kDbFailed;
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    // A layer whose linked id is its own has no partner, and the linked half of the request is
    // passed over.
    if ((part & PartRequest::kLinked) && layer->linked != id) {
        LOCK_OR_WARN(linked, db, layer->linked, Access::Write, kDbFailed);
        const bool both = (part & PartRequest::kOwn) != 0;
        // When both are to lose their read-only state, both files are tested up front; otherwise
        // the partner could be changed before this layer refuses, leaving the pair at odds.
        if ((clear & LayerState::kReadOnly) && both && (!FileWritable(*layer) || !FileWritable(*linked))) {
            ErrSet(kErrReadOnlyPair);
            return kDbFailed;
        }
        if (LyrSetState(db, layer->linked, clear, set, PartRequest::kOwn) != kDbOk)
            return kDbFailed;
    }
    if ((part & PartRequest::kOwn) && !ApplyOwnState(*layer, clear, set))
        return kDbFailed;
    return kDbOk;
}

// Uses a plain lock, so a layer that cannot be locked gives kDbFailed without this module's
// warning.
int LyrGetType(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    return layer ? static_cast<int>(layer->settings.type) : kDbFailed;
}

// Passes on only the values from 0 to LayerType::Notype; a stored type beyond that gives
// kDbFailed, as a failed lock does.
int LyrGetTypeCode(MapDatabase& db, LayerId id)
{
    const int type = LyrGetType(db, id);
    return type >= 0 && type <= static_cast<int>(LayerType::Notype) ? type : kDbFailed;
}

int LyrSetType(MapDatabase& db, LayerId id, LayerType type)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.type = type;
    return kDbOk;
}

int LyrGetLegendFlag(MapDatabase& db, LayerId id)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, 0);
    return layer->settings.legendFlag;
}

int LyrSetLegendFlag(MapDatabase& db, LayerId id, std::uint16_t flag)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.legendFlag = flag;
    layer->dirty = 1;
    return kDbOk;
}

// Returns the stored number, not a yes or no, so test it against kDbFailed before taking non-zero
// as visible.
int LyrGetVisible(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    return layer ? layer->settings.visible : kDbFailed;
}

int LyrSetLabelsOn(MapDatabase& db, LayerId id, bool on)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.labelsOn = on ? 1 : 0;
    return kDbOk;
}

int LyrGetZoomRange(MapDatabase& db, LayerId id, int which, double& lower, double& upper)
{
    if (which != kZoomDraw && which != kZoomLabels) {
        ErrSet(kErrBadArgument, which, ErrArgKind::Short);
        return kDbFailed;
    }
    return which == kZoomDraw ? LyrGetDrawZoom(db, id, lower, upper) : LyrGetLabelZoom(db, id, lower, upper);
}

int LyrSetZoomRange(MapDatabase& db, LayerId id, int which, double lower, double upper)
{
    if (lower < 0 || upper < 0)
        return kDbFailed;
    // Zero is an open end, so the swap needs both bounds: 5000 and 1000 become 1000 and 5000,
    // while 5000 and 0 stay as they are and mean from 5000 upwards.
    if (lower != 0 && upper != 0 && lower > upper)
        std::swap(lower, upper);
    if (which == kZoomDraw)
        return LyrSetDrawZoom(db, id, lower, upper);
    if (which == kZoomLabels)
        return LyrSetLabelZoom(db, id, lower, upper);
    ErrSet(kErrBadArgument, which, ErrArgKind::Short);
    return kDbFailed;
}

bool LyrZoomRangeHolds(MapDatabase& db, LayerId id, int which, double scale)
{
    double lower = 0, upper = 0;
    // A range that cannot be read does not limit anything, so the layer is treated as in range.
    if (LyrGetZoomRange(db, id, which, lower, upper) < 0)
        return true;
    // Needed again because LyrSetDrawZoom and LyrSetLabelZoom store the bounds as given.
    if (lower != 0 && upper != 0 && lower > upper)
        std::swap(lower, upper);
    // Both ends belong to the range: with lower 0 and upper 1000, a scale of 1000 holds and 1001
    // does not.
    return (lower == 0 || lower <= scale) && (upper == 0 || scale <= upper);
}

int LyrGetDrawZoom(MapDatabase& db, LayerId id, double& lower, double& upper)
{
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    lower = layer->settings.drawZoom[0];
    upper = layer->settings.drawZoom[1];
    return kDbOk;
}

int LyrGetLabelZoom(MapDatabase& db, LayerId id, double& lower, double& upper)
{
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    lower = layer->settings.labelZoom[0];
    upper = layer->settings.labelZoom[1];
    return kDbOk;
}

// Stores the bounds unchecked; LyrSetZoomRange refuses negative ones and orders the pair before it
// calls this.
int LyrSetDrawZoom(MapDatabase& db, LayerId id, double lower, double upper)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.drawZoom[0] = lower;
    layer->settings.drawZoom[1] = upper;
    return kDbOk;
}

int LyrSetLabelZoom(MapDatabase& db, LayerId id, double lower, double upper)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.labelZoom[0] = lower;
    layer->settings.labelZoom[1] = upper;
    return kDbOk;
}

std::uint16_t LyrGetDrawPos(MapDatabase& db, LayerId id)
{
    return LyrOrderGetPos(db, id);
}

std::optional<std::string> LyrGetNameText(MapDatabase& db, LayerId id, int kind, int flags)
{
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return std::nullopt;
    return NameOf(*layer, kind, flags);
}

int LyrGetName(MapDatabase& db, LayerId id, int kind, int flags, std::span<char> buffer)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    const auto text = NameOf(*layer, kind, flags);
    // An empty buffer has no room for the terminator, and its size less one would wrap to a huge
    // count.
    if (!text || buffer.empty())
        return kDbFailed;
    const std::size_t n = std::min(text->size(), buffer.size() - 1);
    std::copy_n(text->data(), n, buffer.data());
    buffer[n] = '\0';
    // kDbNotFound reports a cut name: Roads in a buffer of 4 becomes Roa and the terminator. An
    // exact fit, such as Roads in 6, gives kDbOk.
    return n < text->size() ? kDbNotFound : kDbOk;
}

// The name is built, checked and entered in the file before the record takes it, so a failure on
// the way leaves the record's old name in place.
int LyrSetName(MapDatabase& db, LayerId id, int kind, std::string_view text)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    if (kind == kNameDescription) {
        layer->settings.description = Cut(text, kLayerDescriptionMax);
        // A table file carries its own copy of the description, kept in step here.
        if (layer->file && SlotKind(*layer->file) == kKindTable)
            layer->file->desc.layerDescription = layer->settings.description;
        return kDbOk;
    }
    if (kind != kNameShort && kind != kNameFull)
        return kDbFailed;
    const std::string separator = Separator();
    std::string name;
    // Text that already has a separator is taken as complete; other text is put together with the
    // file's short name through the message format. The result is cut to kLayerNameMax either way.
    if (!separator.empty() && text.find(separator) != std::string_view::npos) {
        name = Cut(text, kLayerNameMax);
    } else {
        const std::string shortName = layer->file ? SlotShortName(*layer->file) : std::string();
        name = Cut(MsgFormat(kMsgLayerNameFormat, shortName, std::string(Cut(text, kLayerTextMax))),
                   kLayerNameMax);
    }
    // A name already in use for this kind is refused; kDbNotFound means taken here, and nothing
    // has changed yet.
    const LayerId holder = LyrFindByName(db, name, kind);
    if (holder.value >= 0)
        return kDbNotFound;
    const int renamed = LyrRenameInFile(db, id, kind, *layer, name);
    if (renamed != kDbOk)
        return renamed;
    (kind == kNameShort ? layer->settings.shortName : layer->settings.name) = name;
    LyrMarkNamesStale(db);
    return kDbOk;
}

// A kind other than kNameFull needs nothing from the file and passes. For a full name a missing
// file or one that is neither table nor geographic fails, and LyrSetName then gives up too.
int LyrRenameInFile(MapDatabase& db, LayerId id, int kind, LayerRecord& record, std::string_view name)
{
    if (kind != kNameFull)
        return kDbOk;
    if (!record.file)
        return kDbFailed;
    const std::string_view part = NamePart(name);
    switch (SlotKind(*record.file)) {
    case kKindTable:
        record.file->desc.layerNameText = Cut(part, kLayerNameMax);
        return kDbOk;
    case kKindGeo:
        if (!db.geo || BfRenameSubLayer(*db.geo, GeoHandle(*record.file), id, part) < 0)
            return kDbFailed;
        // The linked table remembers its geographic layer by the whole name, not just by part, so
        // it has to be changed along with it.
        if (record.linked != id && LyrIsValid(db, record.linked))
            if (LayerRecord* table = LyrPeek(db, record.linked); table->file)
                table->file->desc.linkLayerName = name;
        return kDbOk;
    default:
        return kDbFailed;
    }
}

// Changes the layer record alone; LyrSetName with kNameDescription also writes the copy in a
// table's file.
int LyrSetDescription(MapDatabase& db, LayerId id, std::string_view text)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->settings.description = Cut(text, kLayerDescriptionMax);
    return kDbOk;
}

int LyrGetFileNo(MapDatabase& db, LayerId id)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    if (!layer->file) {
        // A template layer is expected to have no file, so it fails without a warning.
        if (!LyrIsTemplateId(id))
            LockWarning(kModule, __LINE__);
        return kDbFailed;
    }
    return SlotNumber(*layer->file);
}

FileSlot* LyrGetFileSlot(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    return layer ? layer->file : nullptr;
}

int LyrGetEngineId(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    return layer ? layer->engineLayer : kDbFailed;
}

// A layer that cannot be locked counts as read-only, which keeps callers from trying to write to
// it.
int LyrIsReadOnly(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    return !layer || ReadOnly(*layer) ? 1 : 0;
}

// kDbOk does not mean that there is an extent: without a file, an engine or a usable answer from
// the engine or index, out stays kEmptyRect. Callers must check the rectangle.
int LyrGetExtent(MapDatabase& db, LayerId id, MapRect& out)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    out = kEmptyRect;
    if (!layer->file || !db.geo)
        return kDbOk;
    FileSlot& slot = *layer->file;
    if (SlotKind(slot) == kKindGeo) {
        const LayerId one[] = {id};
        MapRect rect = kEmptyRect;
        if (BfSubLayerExtent(*db.geo, GeoHandle(slot), one, rect) >= 0)
            CrdRectUnion(out, rect);
    } else if (slot.IsPointTable() && slot.pointIndex >= 0 && db.spatial) {
        // A point table's points are the entries of its spatial index.
        MapRect rect = kEmptyRect;
        if (GixLayerExtent(*db.spatial, slot.pointIndex, 0, rect) == kGixExtentBoth)
            CrdRectUnion(out, rect);
    }
    return kDbOk;
}

int LyrListExtent(MapDatabase& db, DlgListHandle list, MapRect& out)
{
    out = kEmptyRect;
    // -1 starts before the first row. Rows that are disabled take part as well.
    for (int row = LyrListNextItem(db, list, -1, kListTakeDisabled); row >= 0;
         row = LyrListNextItem(db, list, row, kListTakeDisabled)) {
        MapRect rect;
        // One failing layer ends the walk, and out then holds the union so far.
        if (LyrGetExtent(db, LyrListItemLayer(db, list, row), rect) != kDbOk)
            return kDbFailed;
        CrdRectUnion(out, rect);
    }
    return kDbOk;
}

int LyrGetExtentByMask(MapDatabase& db, std::uint16_t mask, MapRect& out)
{
    out = kEmptyRect;
    const DlgListHandle list = LyrListCreate(db, kNoLayer, mask);
    if (!list)
        return kDbFailed;
    const int result = LyrListExtent(db, list, out);
    DlgListFree(list);
    return result;
}

int LyrSetFlag(MapDatabase& db, LayerId id, int which, int value)
{
    LayerLock layer(db, id, Access::Write);
    if (!layer)
        return kDbFailed;
    // A file mark is answered with its old value, 0 or 1, so the caller can put it back later. A
    // layer without a file fails.
    if (which == kFlagFileMark && layer->file) {
        const int old = layer->file->Has(kSlotFileMark) ? 1 : 0;
        layer->file->Set(kSlotFileMark, value != 0);
        return old;
    }
    if (which == kFlagDirty) {
        const int old = layer->dirty ? 1 : 0;
        layer->dirty = static_cast<std::uint8_t>(value);
        return old;
    }
    return kDbFailed;
}

int LyrGetFlag(MapDatabase& db, LayerId id, int which)
{
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    if (which == kFlagFileMark && layer->file)
        return layer->file->Has(kSlotFileMark) ? 1 : 0;
    if (which == kFlagDirty)
        return layer->dirty ? 1 : 0;
    return kDbFailed;
}

void LyrClearDirty(MapDatabase& db, LayerId id)
{
    // Not through a write lock, which would mark the layer again.
    if (LayerRecord* r = LyrPeek(db, id))
        r->dirty = 0;
}

int LyrSetIndex(MapDatabase& db, LayerId id, std::uint16_t index)
{
    LOCK_OR_WARN(layer, db, id, Access::Write, kDbFailed);
    layer->currentIndex = index;
    // The linked layer takes the same index so that the pair stays in step.
    if (layer->linked != id) {
        LayerLock linked(db, layer->linked, Access::Write);
        if (!linked)
            return kDbFailed;
        linked->currentIndex = index;
    }
    return kDbOk;
}

int LyrHasField(MapDatabase& db, LayerId id, std::uint16_t field, int flag)
{
    constexpr std::uint16_t kLastRecordProperty = 53;
    if (!flag && field <= kLastRecordProperty)
        return 0; // a record property: the record access decides
    // The high byte of the field names the file: 0x0214 means file 2, and the low byte plays no
    // part in the test.
    const int file = (field >> 8) & 0xFF;
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return 0;
    if (layer->file && SlotNumber(*layer->file) == file)
        return 1;
    // The field may belong to the linked layer's file, which counts as the layer's own.
    const LayerRecord* linked = layer->linked != id ? LyrPeek(db, layer->linked) : nullptr;
    return linked && linked->file && SlotNumber(*linked->file) == file ? 1 : 0;
}

// Copies look and visibility, not identity: names, type, legend flag and the selected-only state
// of target stay as they are.
int LyrCopyStyle(MapDatabase& db, LayerId target, LayerId source)
{
    const LayerLock from(db, source, Access::Read);
    LayerLock to(db, target, Access::Write);
    // Both locks must hold before anything moves, so a failure leaves target and its draw position
    // alone.
    if (!from || !to)
        return kDbFailed;
    // If source stands at 3, target is moved to 4.
    LyrOrderMoveTo(db, target, LyrOrderGetPos(db, source) + 1);
    LayerSettings& t = to->settings;
    const LayerSettings& s = from->settings;
    t.line = s.line;
    t.fill = s.fill;
    t.symbol = s.symbol;
    t.labels = s.labels;
    std::copy_n(s.drawZoom, 2, t.drawZoom);
    std::copy_n(s.labelZoom, 2, t.labelZoom);
    t.labelsOn = s.labelsOn;
    t.visible = s.visible;
    // target may take over the read-only flag only if its file can be written; otherwise the flag
    // is set whatever source says.
    if (FileWritable(*to))
        to->flags = static_cast<std::uint8_t>((to->flags & ~kLayerReadOnly) | (from->flags & kLayerReadOnly));
    else
        to->flags |= kLayerReadOnly;
    return kDbOk;
}
