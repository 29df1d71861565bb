// Layers are born when their file opens, rebound when a kept slot is reopened, and die when their
// file closes.
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <messages/lyrnew.h>

using namespace lyr;

namespace {

/// The full name of a new layer, cut to the stored length.
std::string FullName(const FileSlot& slot, std::string_view text)
{
    return std::string(
        Cut(MsgFormat(kMsgLayerNameFormat, SlotShortName(slot), std::string(text)), kLayerNameMax));
}

/// Releases the overflow entries of a layer's prefix chain.
void ReleasePrefixChain(LayerStore& store, LayerId id)
{
    int entry = id.value;
    // The guard ends the walk after kLayerSlots steps even if the chain loops back on itself.
    for (int guard = 0; guard < kLayerSlots && entry != kPrefixChainEnd; ++guard) {
        HandlePrefix& prefix = store.prefixes[entry];
        // A zero high part is what makes an overflow entry free again for IdIsFree.
        prefix.high = 0;
        const int next = prefix.next;
        // Only the layer's own entry has its link cut. Overflow entries keep an old next, which
        // does no harm because LyrPackHandle and LyrCreate overwrite the whole entry when they
        // take it.
        if (entry == id.value)
            prefix.next = kPrefixChainEnd;
        entry = next;
    }
}

bool IdIsFree(const LayerStore& store, int id)
{
    // Layers and overflow prefixes share one range of ids. An overflow entry has no layer record
    // but always a nonzero high part, so both must be checked or a new layer could take over an
    // entry that handles still use.
    return id < kNewLayerLimit && !store.layers[id] && store.prefixes[id].high == 0;
}

} // namespace

LayerId LyrCreate(MapDatabase& db, std::string_view text, int engineLayer, LayerType type, FileSlot& slot)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return kNoLayer;
    text = Cut(text, kLayerTextMax);
    // A kept slot still has its layers, so the matching one is rebound instead of a second one
    // being made.
    if (SlotKept(slot))
        return LyrReattach(db, text, engineLayer, type, slot);

    const std::string name = FullName(slot, text);
    // Full names must be unique. The check comes before an id is taken, so a refusal leaves the
    // store unchanged.
    if (LyrFindInNameIndex(db, name).value >= 0) {
        ErrSet(kErrLayerRefusedNote, name, ErrArgKind::Text8);
        return kNoLayer;
    }
    const LayerId id = LyrFreeId(db);
    if (id.value < 0)
        return kNoLayer;
    store->layers[id.value] = std::make_unique<LayerRecord>();
    LyrMarkNamesStale(db);
    {
        LayerLock layer(db, id, Access::Write);
        // The template's settings are copied as a whole, so the name, visibility and own id have
        // to be set after this or they would be overwritten.
        const LayerRecord* model = Record(*store, LyrTypeTemplate(type));
        if (model)
            layer->settings = model->settings;
        if (type == LayerType::Dpoint)
            layer->settings.type = LayerType::Dpoint;
        layer->magic = kLayerMagic;
        layer->settings.name = name;
        layer->settings.visible = kVisibleShown;
        layer->settings.ownId = id;
        // Only a geographic file has layer numbers of its own in the engine; for other files the
        // field repeats the layer's id.
        layer->engineLayer = SlotKind(slot) == kKindGeo ? static_cast<std::int16_t>(engineLayer) : id.value;
        // A layer linked to itself is how an unlinked layer is marked.
        layer->linked = id;
        layer->file = &slot;
        SlotSetLayer(slot, id);
        // The slot number goes in the high byte and index 1 in the low byte, so slot 3 gives 3 *
        // 256 + 1 = 769.
        layer->currentIndex = static_cast<std::uint16_t>((SlotNumber(slot) << 8) + 1);
        if (SlotWritable(slot))
            layer->flags &= ~kLayerReadOnly;
        else
            layer->flags |= kLayerReadOnly;
        // A layer starts on top of the order, above every layer already there.
        LyrOrderPlace(db, id, -3, 0);
    }
    // The own entry starts with no high part and no chain, which also clears whatever an earlier
    // user of this id left in it.
    store->prefixes[id.value] = HandlePrefix{static_cast<std::uint8_t>(id.value), kPrefixChainEnd, 0};
    // The notification goes out after the write lock above has been released and the prefix entry
    // is ready.
    LyrNotifyOne(db, id, NotifyKind::LayerCreated);
    return id;
}

// Looks for the layer with this text that belongs to the slot, then gives it the slot's present
// short name and marks it as rebound. The type argument is ignored, since the layer keeps its
// settings. Nothing is created when no layer matches.
LayerId LyrReattach(MapDatabase& db, std::string_view text, int engineLayer, LayerType, FileSlot& slot)
{
    text = Cut(text, kLayerTextMax);
    for (LayerId after = kNoLayer;;) {
        const LayerId found = LyrLookup(db, nullptr, text, after);
        if (found.value < 0)
            return kNoLayer;
        // Layers of different files can share the same text, so the search goes on from the last
        // match until one belongs to this slot.
        after = found;
        LayerRecord* record = LyrPeek(db, found);
        if (!record || record->file != &slot)
            continue;
        const auto name = LyrNameBuild(SlotShortName(slot), text, kLayerNameMax + 1);
        if (!name)
            return kNoLayer;
        // The current record dates from before the file was reopened, so it is forgotten here for
        // the layer and its linked partner.
        LyrResetCurrentRecord(db, found);
        LayerLock layer(db, found, Access::Write);
        layer->settings.name = *name;
        layer->flags |= kLayerRebound;
        LyrMarkNamesStale(db);
        if (SlotKind(slot) == kKindGeo) {
            layer->engineLayer = static_cast<std::int16_t>(engineLayer);
            // A linked table's slot stores the name of its geographic layer, so that copy has to
            // follow the rename.
            if (layer->linked != found)
                if (LayerRecord* table = LyrPeek(db, layer->linked); table && table->file)
                    table->file->desc.linkLayerName = *name;
        }
        return found;
    }
}

LayerId LyrCreateCopy(MapDatabase& db, LayerId source, std::string_view text, int engineLayer, FileSlot& slot)
{
    LayerType type;
    std::optional<std::vector<std::uint8_t>> columns;
    {
        // The type and column settings are copied out in this block so that the source is unlocked
        // again before LyrCreate runs.
        LayerLock from(db, source, Access::Read);
        if (!from) {
            ErrSet(kErrLayerRefusedNote);
            return kNoLayer;
        }
        type = from->settings.type;
        columns = from->columnSettings;
    }
    const LayerId id = LyrCreate(db, text, engineLayer, type, slot);
    if (id.value < 0)
        return id;
    LayerSettings settings;
    LyrCopySettingsOut(db, source, settings);
    LyrCopySettingsFrom(db, id, settings);
    // Column settings are not part of LayerSettings, so they are carried over separately, and only
    // when the source has some.
    if (columns)
        if (LayerRecord* record = LyrPeek(db, id))
            record->columnSettings = columns;
    return id;
}

// Returns 1 on success and 0 on failure, unlike the kDbOk and kDbFailed of its neighbours;
// LyrCopySettingsFrom does the same.
int LyrCopySettingsOut(MapDatabase& db, LayerId id, LayerSettings& out)
{
    LayerLock layer(db, id, Access::Read);
    if (!layer)
        return 0;
    out = layer->settings;
    return 1;
}

int LyrCopySettingsFrom(MapDatabase& db, LayerId id, const LayerSettings& in)
{
    {
        LayerLock layer(db, id, Access::Write);
        if (!layer)
            return 0;
        // The id, type and name belong to the receiving layer. They are put back into the copy
        // first, so the incoming settings cannot change what the layer is.
        LayerSettings settings = in;
        settings.ownId = layer->settings.ownId;
        settings.type = layer->settings.type;
        settings.name = layer->settings.name;
        layer->settings = std::move(settings);
    }
    LyrMarkNamesStale(db);
    return 1;
}

// Removes a layer in a fixed order: the file is given another layer, the link is cut, listeners
// are told, and only then do the record and its prefix entries go. A layer of a kept slot stays as
// it is and the call still reports kDbOk.
int LyrDelete(MapDatabase& db, LayerId id)
{
    LayerStore* store = LyrStore(db);
    LayerRecord* record = LyrLock(db, id, Access::Write);
    if (!store || !record)
        return kDbFailed;
    if (record->file && SlotKept(*record->file)) {
        LyrUnlock(db, id);
        return kDbOk;
    }
    // The current layer holds a lock of its own; let it go before asking who else holds this one.
    LyrClearCurrent(db);
    // The lock taken above counts as one, so a count of 2 means someone else still uses the layer
    // and the delete is refused.
    if (record->lockCount > 1) {
        LyrUnlock(db, id);
        return kDbFailed;
    }
    // This needs the record's file pointer, so it runs while the record still exists. Template ids
    // are left out.
    if (id.value < kTemplateRegion.value)
        LyrReassignFileLayer(db, id);
    record->columnSettings.reset();
    LyrUnlock(db, id);

    // LyrUnlink takes write locks itself, hence the unlock before it. Its -3 for a layer without a
    // link is expected and ignored.
    LyrUnlink(db, id);
    // Listeners are told while the record is still in the store, so they can still look the layer
    // up.
    LyrNotifyOne(db, id, NotifyKind::LayerDeleting);
    record->magic = 0;
    LyrOrderSetStale(db, true);
    store->layers[id.value].reset();
    LyrMarkNamesStale(db);
    // Without this the overflow entries would keep their high parts and their ids would never
    // become free again.
    ReleasePrefixChain(*store, id);
    return kDbOk;
}

void LyrDeleteOfFile(MapDatabase& db, FileSlot& slot)
{
    // A file opened without a layer still gets one for each sub-layer that the engine adds to it
    // (a copy being written): those go with the file too.
    for (std::int16_t i = 0; i <= kLastLayerId; ++i) {
        const LayerRecord* record = LyrPeek(db, LayerId{i});
        if (record && record->file == &slot)
            LyrDelete(db, LayerId{i});
    }
    LyrMarkNamesStale(db);
}

// Keeps the slot's layer pointing at a live layer when the given one goes away. If the slot
// already names another layer nothing changes; otherwise the valid layer of the same file with the
// highest id takes over, or kNoLayer when none is left.
int LyrReassignFileLayer(MapDatabase& db, LayerId id)
{
    LayerRecord* record = LyrPeek(db, id);
    if (!record || !record->file)
        return kDbFailed;
    FileSlot& slot = *record->file;
    if (SlotLayer(slot) != id)
        return SlotLayer(slot).value >= 0 ? kDbOk : kDbFailed;
    for (std::int16_t i = kLastLayerId; i >= 0; --i) {
        if (i == id.value)
            continue;
        if (LyrIsValid(db, LayerId{i}) && LyrPeek(db, LayerId{i})->file == &slot) {
            SlotSetLayer(slot, LayerId{i});
            return kDbOk;
        }
    }
    SlotSetLayer(slot, kNoLayer);
    return kDbFailed;
}

int LyrIsValid(MapDatabase& db, LayerId id)
{
    const LayerRecord* record = LyrPeek(db, id);
    if (!record || record->magic != kLayerMagic)
        return 0;
    // Templates count as valid without a file; other layers need a slot that is open or kept.
    if (LyrIsTemplateId(id))
        return 1;
    return record->file && (SlotOpen(*record->file) || SlotKept(*record->file)) ? 1 : 0;
}

LayerId LyrNextFreeId(MapDatabase& db, LayerId after)
{
    const LayerStore* store = LyrStore(db);
    if (!store)
        return kNoLayer;
    // The search starts just past the given id, so 4 begins at 5, and a negative id begins at 0.
    for (int i = std::max(0, after.value + 1); i < kNewLayerLimit; ++i)
        if (IdIsFree(*store, i))
            return LayerId{static_cast<std::int16_t>(i)};
    return kNoLayer;
}

// Unlike LyrNextFreeId, this sets an error when nothing is free.
LayerId LyrFreeId(MapDatabase& db)
{
    const LayerId id = LyrNextFreeId(db, kNoLayer);
    if (id.value < 0)
        ErrSet(kErrNoMoreLayers);
    return id;
}

int LyrCountFreeIds(MapDatabase& db)
{
    const LayerStore* store = LyrStore(db);
    int count = 0;
    for (int i = 0; store && i < kNewLayerLimit; ++i)
        count += IdIsFree(*store, i) ? 1 : 0;
    return count;
}

LayerId LyrFileLayer(MapDatabase& db, int fileHandle)
{
    const FileSlot* slot = SlotOf(db, fileHandle, true);
    return slot ? SlotLayer(*slot) : kNoLayer;
}

int LyrResetCurrentRecord(MapDatabase& db, LayerId id)
{
    LayerRecord* record = LyrPeek(db, id);
    if (!record)
        return kDbFailed;
    record->currentRecord = RecordNumber{};
    record->recordLoaded = 0;
    // An unlinked layer is its own partner, so this merely resets the same record twice.
    LayerRecord* linked = LyrPeek(db, record->linked);
    if (!linked)
        return kDbFailed;
    linked->currentRecord = RecordNumber{};
    linked->recordLoaded = 0;
    return kDbOk;
}

int LyrNotifyOne(MapDatabase& db, LayerId id, NotifyKind kind)
{
    const DlgListHandle list = LyrListCreate(db, id, 0);
    if (!list)
        return kDbFailed;
    const int result = DbNotify(db, NotifyOp::Call, static_cast<std::uint32_t>(kind),
                                static_cast<std::intptr_t>(list.value), 0);
    // The list is freed only after the notification returns, since listeners are handed its
    // handle.
    DlgListFree(list);
    return result;
}
