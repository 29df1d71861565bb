// Layer-settings files: the block tables through which the token-file layer reads and writes them.
#include "lyrnew/settings.h"

#include "lyrint.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"

using namespace lyr;

namespace {

constexpr std::uint32_t kKind = TokKindMask(TokKind::LayerSettings);
// This value in the file argument makes LyrReadSettingsFile skip the slot lookup, so the block
// readers get a null slot and -1 as their second parameter.
constexpr std::int32_t kAllLayers = -1;

// The slot travels as a plain pointer, which the Pointer data kind declares. Each block may occur
// once per file.
TokBlockSpec Spec(const char* name, TokBlockReader reader, TokBlockWriter writer, FileSlot* slot, TokParam a,
                  TokParam b)
{
    TokBlockSpec spec;
    spec.name = name;
    spec.reader = reader;
    spec.writer = writer;
    spec.data = slot;
    spec.a = a;
    spec.b = b;
    spec.maxInstances = 1;
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    return spec;
}

// Without a store the shared empty table is returned, so callers need no null test. Otherwise the
// reference points into the store and ends with it.
const LyrSettingsHandlers& Handlers(MapDatabase& db)
{
    static const LyrSettingsHandlers kNone;
    const LayerStore* store = LyrStore(db);
    return store ? store->settingsHandlers : kNone;
}

} // namespace

void LyrSetSettingsHandlers(MapDatabase& db, const LyrSettingsHandlers& handlers)
{
    if (LayerStore* store = LyrStore(db))
        store->settingsHandlers = handlers;
}

// Returns 1 when the file was read, and 0 when reading failed or a given file has neither an open
// nor a kept slot.
int LyrReadSettingsFile(MapDatabase& db, const std::string& path, int file)
{
    FileSlot* slot = nullptr;
    if (file != kAllLayers && !(slot = SlotOf(db, file, true)))
        return 0;
    const LyrSettingsHandlers& h = Handlers(db);
    TokBlkTable table;
    TokBlkAdd(table, Spec(kLayerSetBlock, h.readLayerSet, h.writeLayerSet, slot, h.resourceModule, 0));
    TokBlkAdd(table, Spec(kLyrSettBlock, h.readLyrSett, h.writeLyrSett, slot, h.resourceModule, file));
    return TokFileRead(path, kKind, table, &db, false, kTokAllBlocks) ? 1 : 0;
}

int LyrLoadAllSettings(MapDatabase& db, const std::string& path)
{
    return LyrReadSettingsFile(db, path, kAllLayers);
}

// Writes just the one block, although reading accepts two. A file of -1 gives 0 here, because
// SlotOf refuses handles below 1.
int LyrWriteSettingsFile(MapDatabase& db, const std::string& path, int file)
{
    FileSlot* slot = SlotOf(db, file, true);
    if (!slot)
        return 0;
    const LyrSettingsHandlers& h = Handlers(db);
    TokBlkTable table;
    TokBlkAdd(table, Spec(kLyrSettBlock, h.readLyrSett, h.writeLyrSett, slot, h.resourceModule, file));
    if (!TokFileWrite(path, kKind, table, &db, kTokAllBlocks))
        return 0;
    // Dirty marks go only after a successful write, so a failed one leaves them set.
    for (LayerId id = LyrNextByMask(db, LayerMask::kAll, kNoLayer); id.value >= 0;
         id = LyrNextByMask(db, LayerMask::kAll, id)) {
        const LayerRecord* r = LyrPeek(db, id);
        if (r->file == slot)
            LyrClearDirty(db, id);
        // The walk yields a linked pair once, so the partner is looked at here. The test against r
        // skips a record linked to itself.
        if (const LayerRecord* l = LyrPeek(db, r->linked); l && l != r && l->file == slot)
            LyrClearDirty(db, r->linked);
    }
    return 1;
}
