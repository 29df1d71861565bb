// Links between a geographic layer and a table layer, the parts of a pair, and sub-layers.
#include "bfnew/gfengine.h"
#include "db/indexes.h"
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <messages/lyrnew.h>

using namespace lyr;

namespace {

// Keeps pairs of layers in which each record's linked field names the other, while a layer naming
// itself has no link. Linking hides the table layer and marks its slot with the geographic layer's
// name, and unlinking undoes this on both sides. The part functions turn either member of a pair
// into the geographic or table one, which the index list and the notifications build on.
// Sub-layers are added and removed through the engine, and a linked layer must be unlinked before
// it can be removed.
int KindEx(const LayerRecord& r)
{
    return r.file ? SlotKindEx(*r.file) : 0;
}

bool Linked(const LayerRecord& r)
{
    return r.linked != r.settings.ownId;
}

/// A table layer's slot as linked or plain.
void SetTableRole(FileSlot& slot, bool linked, std::string_view geoName)
{
    slot.role = linked ? FileSubkind::LinkedTable : FileSubkind::PlainTable;
    // The role is held in the slot and again in its description, so both are changed together.
    slot.desc.subkind = slot.role;
    slot.desc.linkLayerName = linked ? std::string(geoName) : std::string();
}

void NotifyLinks(MapDatabase& db, LayerId geo)
{
    // The first message names a geographic layer and is sent only for a valid one; the general one
    // is always sent.
    if (geo.value >= 0 && LyrIsValid(db, geo))
        DbNotifyKind(db, NotifyKind::LayerLink, geo.value);
    DbNotifyKind(db, NotifyKind::LinksChanged, 0);
}

/// Whether a layer's file has a key column and an open key index: the last of the first eight
/// index slots marked as the key must have an engine handle. A key slot whose index file is
/// absent has none, and a link over it would find no twin for any record.
bool HasKey(const LayerRecord& r)
{
    constexpr std::size_t kKeySlotsSearched = 8;
    if (!r.file)
        return false;
    // A geographic file passes without a key column; any other file must have a valid one.
    const bool keyColumn = SlotKind(*r.file) == kKindGeo || r.file->keyColumn.Valid();
    std::int16_t keyHandle = -1;
    for (std::size_t i = 0; i < kKeySlotsSearched; ++i)
        if (r.file->indexes[i].Has(kIdxKey))
            keyHandle = r.file->indexes[i].handle;
    return keyColumn && keyHandle >= 0;
}

} // namespace

// Joins two layers that are both unlinked, of different extended kinds, and neither a point table.
// The changes are made under write locks on both, while the synchronising and notifying wait until
// those are released.
int LyrLink(MapDatabase& db, LayerId a, LayerId b)
{
    LyrClearCurrent(db);
    int result = kDbFailed;
    {
        LayerLock la(db, a, Access::Write);
        LayerLock lb(db, b, Access::Write);
        if (la && lb && !Linked(*la) && !Linked(*lb) && KindEx(*la) != KindEx(*lb) &&
            KindEx(*la) != kKindPointTable && KindEx(*lb) != kKindPointTable) {
            LyrClearCurrent(db);
            la->linked = b;
            lb->linked = a;
            // If either side is read-only the pair is read-only as a whole. LyrUnlink works the
            // flag out again from each layer's own slot.
            if (LyrIsReadOnly(db, a) || LyrIsReadOnly(db, b)) {
                la->flags |= kLayerReadOnly;
                lb->flags |= kLayerReadOnly;
            }
            LayerRecord& table = KindEx(*la) == kKindTable ? *la : *lb;
            LayerRecord& other = &table == la.get() ? *lb : *la;
            table.hidden = 1;
            if (table.file)
                SetTableRole(*table.file, true, other.settings.name);
            result = kDbOk;
        }
    }
    // The table starts out with the geographic layer's synchronised bits.
    if (result == kDbOk)
        FlgSyncLayer(db, LyrGeoPart(db, a));
    // Sent even when the link was refused; only the synchronising above depends on success.
    NotifyLinks(db, LyrGeoPart(db, a));
    return result;
}

// Stricter than LyrLink: both layers must also have a key with an open index, because records are
// matched through it.
int LyrLinkTable(MapDatabase& db, LayerId a, LayerId b)
{
    const LayerRecord* ra = LyrPeek(db, a);
    const LayerRecord* rb = LyrPeek(db, b);
    if (!ra || !rb || !HasKey(*ra) || !HasKey(*rb))
        return kDbFailed;
    return LyrLink(db, a, b);
}

int LyrUnlink(MapDatabase& db, LayerId id)
{
    LyrClearCurrent(db);
    // Looked up before the link is cut, because afterwards a table layer no longer leads to its
    // geographic partner.
    const LayerId geo = LyrGeoPart(db, id);
    {
        LayerLock layer(db, id, Access::Write);
        if (!layer)
            return kDbFailed;
        // A layer without a link gives -3, so callers can tell this from a layer that could not be
        // locked.
        if (!Linked(*layer))
            return -3;
        LayerLock other(db, layer->linked, Access::Write);
        // When the partner cannot be locked, only this layer's side of the link is cleared.
        if (other) {
            other->linked = other.id();
            other->hidden = 0;
            if (other->file && SlotKind(*other->file) == kKindTable)
                SetTableRole(*other->file, false, {});
            for (LayerRecord* r : {layer.get(), other.get()}) {
                if (!r->file)
                    continue;
                // Both layers go back to the first index of their own file, so a file in slot 2
                // gives 2 * 256 + 1 = 513.
                r->currentIndex = static_cast<std::uint16_t>((SlotNumber(*r->file) << 8) + 1);
                // Linking may have spread the read-only flag from the partner, so it is set afresh
                // from whether the layer's own slot is writable.
                r->flags =
                    SlotWritable(*r->file) ? (r->flags & ~kLayerReadOnly) : (r->flags | kLayerReadOnly);
            }
        }
        if (layer->file && SlotKind(*layer->file) == kKindTable)
            SetTableRole(*layer->file, false, {});
        layer->linked = id;
        layer->hidden = 0;
    }
    NotifyLinks(db, geo);
    return kDbOk;
}

int LyrUnlinkTable(MapDatabase& db, LayerId id)
{
    return LyrUnlink(db, id);
}

// Has three outcomes: the partner's id, kDbNotFound for a layer without a link, and kNoLayer when
// there is no such layer. LyrIsLinked counts only an id of zero or more as linked.
LayerId LyrGetLinked(MapDatabase& db, LayerId id)
{
    const LayerRecord* r = LyrPeek(db, id);
    if (!r)
        return kNoLayer;
    return Linked(*r) ? r->linked : LayerId{kDbNotFound};
}

int LyrIsLinked(MapDatabase& db, LayerId id)
{
    return LyrGetLinked(db, id).value >= 0 ? 1 : 0;
}

// If geographic layer 3 is linked to table layer 7, asking for the geographic part gives 3 from
// either one, and asking for the table part gives 7. An unlinked layer asked for the part it is
// not gives kDbNotFound.
LayerId LyrPairPart(MapDatabase& db, LayerId id, bool geo)
{
    const LayerRecord* r = LyrPeek(db, id);
    if (!r || !r->file)
        return kNoLayer;
    const LayerId linked = Linked(*r) ? r->linked : LayerId{kDbNotFound};
    switch (SlotKind(*r->file)) {
    case kKindGeo:
        return geo ? id : linked;
    case kKindTable:
        return geo ? linked : id;
    default:
        return kNoLayer;
    }
}

LayerId LyrGeoPart(MapDatabase& db, LayerId id)
{
    return LyrPairPart(db, id, true);
}

LayerId LyrTablePart(MapDatabase& db, LayerId id)
{
    return LyrPairPart(db, id, false);
}

// Rewrites a request for the geographic or table part as one for the layer's own or linked part. A
// table layer asked for kGeoPart ends up with kLinked, for example. Other bits in part are left
// alone, and an empty request is an error.
int LyrNormalizePart(MapDatabase& db, LayerId id, std::uint16_t& part)
{
    if (part == 0) {
        ErrSet(kErrNotFound);
        return kDbFailed;
    }
    const std::uint16_t wanted = part & (PartRequest::kGeoPart | PartRequest::kTablePart);
    if (wanted == 0)
        return kDbOk;
    // Both parts together mean own and linked whichever kind the layer is, so it need not be
    // locked to find out.
    if (wanted == (PartRequest::kGeoPart | PartRequest::kTablePart)) {
        part |= PartRequest::kOwn | PartRequest::kLinked;
    } else {
        const LayerLock layer(db, id, Access::Read);
        if (!layer || !layer->file)
            return kDbFailed;
        const int kind = (wanted & PartRequest::kGeoPart) ? kKindGeo : kKindTable;
        part |= SlotKind(*layer->file) == kind ? PartRequest::kOwn : PartRequest::kLinked;
    }
    // The translated bits are cleared, so later code has only the own and linked bits to test.
    part &= ~(PartRequest::kGeoPart | PartRequest::kTablePart);
    return kDbOk;
}

DlgListHandle LyrIndexList(MapDatabase& db, LayerId id, DlgListHandle list, int classes, std::uint16_t part)
{
    if (LyrNormalizePart(db, id, part) != kDbOk)
        return {};
    const LayerRecord* own = LyrPeek(db, id);
    if (!own)
        return {};
    const DlgListHandle given = list;
    // Frees only a list that was started in this call. One handed in by the caller stays the
    // caller's, even on failure.
    const auto failed = [&] {
        if (!given && list)
            DlgListFree(list);
        return DlgListHandle{};
    };
    if ((part & PartRequest::kOwn) != 0) {
        const DlgListHandle filled =
            DbIndexListCreate(db, own->file ? own->file->Handle() : FileHandle{}, list, classes);
        if (!filled)
            return failed();
        list = filled;
    }
    const LayerId linked = Linked(*own) ? own->linked : kNoLayer;
    // Asking for the linked part of an unlinked layer is not an error; it just adds nothing to the
    // list.
    if ((part & PartRequest::kLinked) != 0 && linked.Valid()) {
        const LayerRecord* other = LyrPeek(db, linked);
        if (!other || !other->file) {
            ErrSet(kErrLinkedNoFile);
            return failed();
        }
        const DlgListHandle filled = DbIndexListCreate(db, other->file->Handle(), list, classes);
        if (!filled)
            return failed();
        list = filled;
    }
    return list;
}

// Only region, line and point sub-layers can be added, and only to a geographic file. The layer id
// comes from the engine, not from LyrCreate here.
LayerId LyrAddSubLayer(MapDatabase& db, int fileHandle, std::string_view name,
                       std::optional<std::string_view> shortName, LayerType type)
{
    LayerId id = kNoLayer;
    if (type == LayerType::Dpoint || type == LayerType::Notype) {
        ErrSet(kErrSubLayerType, MsgText(kMsgSubLayerTypeBad), ErrArgKind::Text);
    } else if (type == LayerType::Region || type == LayerType::Line || type == LayerType::Point) {
        FileSlot* slot = SlotOf(db, fileHandle);
        if (slot && SlotKind(*slot) == kKindGeo && db.geo) {
            id = BfAddSubLayer(*db.geo, GeoFileHandle{slot->engine}, name, type);
            if (id.value >= 0 && shortName) {
                if (LyrSetName(db, id, kNameShort, *shortName) != kDbOk) {
                    // A sub-layer whose short name is refused is taken out of the engine again, so
                    // a failed call does not leave it half made.
                    BfRemoveSubLayer(*db.geo, GeoFileHandle{slot->engine}, id);
                    id = kNoLayer;
                }
            }
            if (id.value >= 0)
                LyrMoveInOrder(db, id, static_cast<int>(OrderMove::ToTop), 0);
        }
    }
    // This message goes out whether or not a layer was added; LayerCreated follows only on
    // success.
    DbNotifyKind(db, NotifyKind::LinksChanged, reinterpret_cast<std::intptr_t>(&db));
    if (id.value >= 0)
        LyrNotifyOne(db, id, NotifyKind::LayerCreated);
    // Any negative id from the engine is returned as kNoLayer.
    return id.value >= 0 ? id : kNoLayer;
}

// The record is looked up afresh after the engine call, since the engine may already have deleted
// the layer. In that case the removal counts as done; otherwise LyrDelete finishes it and its
// result is returned.
int LyrRemoveSubLayer(MapDatabase& db, LayerId id)
{
    int result = kDbFailed;
    const LayerRecord* r = LyrPeek(db, id);
    if (!r || Linked(*r)) {
        ErrSet(kErrSubLayerRemove, MsgText(kMsgSubLayerLinked), ErrArgKind::Text);
    } else if (!r->file || SlotKind(*r->file) != kKindGeo) {
        ErrSet(kErrSubLayerRemove, MsgText(kMsgSubLayerNotGeo), ErrArgKind::Text);
    } else if (db.geo && BfRemoveSubLayer(*db.geo, GeoFileHandle{r->file->engine}, id) >= 0) {
        // The engine gives the layer back through the layer host as it drops the sub-layer.
        result = LyrPeek(db, id) ? LyrDelete(db, id) : kDbOk;
    }
    DbNotifyKind(db, NotifyKind::LinksChanged, 0);
    return result;
}
