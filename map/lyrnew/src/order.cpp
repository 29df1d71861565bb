// The draw order: the block of {layer, key} entries rebuilt from the layers' stored positions,
// and the moves that the Layers dialog and scripts make.
#include "lyrnew/order.h"

#include "lyrint.h"

using namespace lyr;

namespace {

// Marks unused block entries and is also the answer for a layer that isn't there.
constexpr std::uint16_t kNoPosition = 0xFFFF;
constexpr std::uint16_t kMaxPosition = 251;

DrawOrderBlock* Block(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    return store ? store->order.get() : nullptr;
}

bool Drawable(LayerType type)
{
    const auto t = static_cast<int>(type);
    return t >= 0 && t <= static_cast<int>(LayerType::Dpoint);
}

// A marked layer's position is not yet trusted: Collect sorts it behind the unmarked layers until
// Assign gives it a real one.
bool Marked(const LayerRecord& r)
{
    return (r.flags & kLayerOrderMark) != 0;
}

/// The record of every present layer, in id order. The templates are no layers of the map and
/// take no part in its order.
template <typename F> void ForEachLayer(MapDatabase& db, F&& f)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return;
    for (int i = 0; i <= kLastLayerId; ++i)
        if (LayerRecord* r = store->layers[i].get())
            f(LayerId{static_cast<std::int16_t>(i)}, *r);
}

/// One more than the highest trusted position, and at least the number of trusted layers.
std::uint16_t NextKey(MapDatabase& db)
{
    // Unmarked positions 0, 1 and 5 give 6; three unmarked layers all at 0 give 3, because every
    // one of them raises the value by at least one.
    std::uint32_t value = 0;
    ForEachLayer(db, [&](LayerId, LayerRecord& r) {
        if (!Marked(r) && r.settings.drawPos < kOrderNone)
            value = std::max<std::uint32_t>(value, r.settings.drawPos) + 1;
    });
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, kOrderOnTop));
}

// Besides filling the block, this resets Notype layers to kOrderNone and drops their mark. Layers
// beyond the block's capacity are left out and keep their stored position.
void Collect(MapDatabase& db, DrawOrderBlock& block)
{
    const std::uint32_t next = NextKey(db);
    int used = 0;
    ForEachLayer(db, [&](LayerId id, LayerRecord& r) {
        if (r.settings.type == LayerType::Notype) {
            r.settings.drawPos = kOrderNone;
            r.flags &= ~kLayerOrderMark;
            return;
        }
        if (!Drawable(r.settings.type) || r.settings.drawPos > kOrderOnTop || used >= kDrawOrderEntries)
            return;
        // Adding the next free key moves a marked layer behind the trusted ones but keeps marked
        // layers in order among themselves: with next at 6, a stored 2 becomes 8. The sum is made
        // in 32 bits so that it can be capped before it is narrowed.
        std::uint32_t key = r.settings.drawPos;
        if (Marked(r)) {
            key += next;
            if (key > kOrderOnTop)
                key = kOrderOnTop;
        }
        block.entries[used++] = DrawOrderEntry{id, static_cast<std::uint16_t>(key)};
    });
    for (int i = used; i < kDrawOrderEntries; ++i)
        block.entries[i] = DrawOrderEntry{kNoLayer, kNoPosition};
    block.used = used;
}

/// A stable bubble sort: already ordered blocks, the usual case, take one pass.
void Sort(DrawOrderBlock& block)
{
    // Everything from the last swap onwards is already in place, so the next pass ends there. Keys
    // 0, 2, 1, 3 swap at index 2, the second pass compares only the first two, and a pass without
    // swaps ends the loop. The strict comparison leaves equal keys in id order.
    for (int end = block.used; end > 1;) {
        int lastSwap = 0;
        for (int i = 1; i < end; ++i) {
            if (block.entries[i].key < block.entries[i - 1].key) {
                std::swap(block.entries[i], block.entries[i - 1]);
                lastSwap = i;
            }
        }
        end = lastSwap;
    }
}

// The index in the block becomes the stored position, so keys 0, 4, 9 turn into positions 0, 1, 2
// without gaps. The keys themselves stay as they were, and only Sort reads them, straight after
// Collect has set them.
void Assign(MapDatabase& db, DrawOrderBlock& block)
{
    for (int i = 0; i < block.used; ++i) {
        if (LayerRecord* r = LyrPeek(db, block.entries[i].layer)) {
            if (r->settings.drawPos != i)
                r->settings.drawPos = static_cast<std::uint16_t>(i);
            r->flags &= ~kLayerOrderMark;
        }
    }
    block.stale = false;
}

void Rebuild(MapDatabase& db, DrawOrderBlock& block)
{
    Collect(db, block);
    Sort(block);
    Assign(db, block);
}

int FindEntry(const DrawOrderBlock& block, LayerId id)
{
    for (int i = 0; i < block.used; ++i)
        if (block.entries[i].layer == id)
            return i;
    return kDbNotFound;
}

void Remove(DrawOrderBlock& block, LayerId id)
{
    const int at = FindEntry(block, id);
    if (at < 0)
        return;
    for (int i = at; i + 1 < block.used; ++i)
        block.entries[i] = block.entries[i + 1];
    block.entries[--block.used] = DrawOrderEntry{kNoLayer, kNoPosition};
}

// The layer must not be in the block already; LyrOrderMoveTo removes it first. A position at or
// past the end appends. The key can be 0 because Assign numbers by index.
int Insert(MapDatabase& db, DrawOrderBlock& block, LayerId id, std::uint16_t position)
{
    const LayerRecord* r = LyrPeek(db, id);
    if (!r || position == kNoPosition || !Drawable(r->settings.type) || block.used >= kDrawOrderEntries)
        return kDbFailed;
    int p = position;
    if (position == kOrderOnTop || p >= block.used)
        p = block.used;
    // Entries shift from the end downwards, so none is overwritten before it has been moved.
    for (int i = block.used; i > p; --i)
        block.entries[i] = block.entries[i - 1];
    block.entries[p] = DrawOrderEntry{id, 0};
    ++block.used;
    return kDbOk;
}

} // namespace

int LyrOrderCreate(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return kDbFailed;
    store->order = std::make_unique<DrawOrderBlock>();
    for (DrawOrderEntry& e : store->order->entries)
        e = DrawOrderEntry{kNoLayer, kNoPosition};
    return kDbOk;
}

void LyrOrderDestroy(MapDatabase& db)
{
    if (LayerStore* store = LyrStore(db))
        store->order.reset();
}

// A rebuild happens only when the block is stale, so readers can call this every time at little
// cost.
void LyrOrderRenumber(MapDatabase& db)
{
    if (DrawOrderBlock* block = Block(db); block && block->stale)
        Rebuild(db, *block);
}

int LyrOrderUpdate(MapDatabase& db)
{
    LyrOrderRenumber(db);
    return kDbOk;
}

int LyrOrderRefresh(MapDatabase& db)
{
    LyrOrderSetStale(db, true);
    LyrOrderRenumber(db);
    return kDbOk;
}

void LyrOrderSetStale(MapDatabase& db, bool stale)
{
    if (DrawOrderBlock* block = Block(db))
        block->stale = stale;
}

bool LyrOrderIsStale(MapDatabase& db)
{
    const DrawOrderBlock* block = Block(db);
    return block && block->stale;
}

// Brings the order up to date before reading, whereas LyrReadOrderPos returns the stored value as
// it stands.
std::uint16_t LyrOrderGetPos(MapDatabase& db, LayerId id)
{
    LyrOrderRenumber(db);
    return LyrReadOrderPos(db, id);
}

std::uint16_t LyrReadOrderPos(MapDatabase& db, LayerId id)
{
    const LayerRecord* r = LyrPeek(db, id);
    return r ? r->settings.drawPos : kNoPosition;
}

// The block is not marked stale here, so the new position reaches the order only if the caller
// sees to a rebuild.
void LyrWriteOrderPos(MapDatabase& db, LayerId id, std::uint16_t position)
{
    if (LayerRecord* r = LyrPeek(db, id); r && r->settings.drawPos != position)
        r->settings.drawPos = position;
}

// Only records the wish and leaves the work to the next rebuild. With bit 1 of flags set, the
// position is trusted as it is; without it the layer is marked and sorts behind the trusted ones.
void LyrOrderPlace(MapDatabase& db, LayerId id, int position, int flags)
{
    LayerRecord* r = LyrPeek(db, id);
    if (!r)
        return;
    const auto p = static_cast<std::uint16_t>(position);
    r->settings.drawPos = p > kOrderOnTop ? kOrderOnTop : p;
    if (flags & 1)
        r->flags &= ~kLayerOrderMark;
    else
        r->flags |= kLayerOrderMark;
    LyrOrderSetStale(db, true);
}

void LyrOrderMoveTo(MapDatabase& db, LayerId id, int position)
{
    DrawOrderBlock* block = Block(db);
    LayerRecord* r = LyrPeek(db, id);
    if (!block || !r)
        return;
    // The stored position must equal the index in the block before the two are compared below.
    LyrOrderRenumber(db);
    auto p = static_cast<std::uint16_t>(position);
    if (p > kMaxPosition)
        p = kMaxPosition;
    if (p != r->settings.drawPos) {
        // The position is the final index, counted after removal: moving A to 2 in A, B, C, D
        // leaves B, C, D, and the insertion gives B, C, A, D.
        Remove(*block, id);
        Insert(db, *block, id, p);
    }
    Assign(db, *block);
}

int LyrMoveInOrder(MapDatabase& db, LayerId id, int how, int n)
{
    // The range is tested before the cast, so the switch sees only moves that exist.
    if (how < static_cast<int>(OrderMove::ToTop) || how > static_cast<int>(OrderMove::Down))
        return kDbFailed;
    const std::uint16_t current = LyrOrderGetPos(db, id);
    // A layer that is missing or takes no part in the order is left alone, and that counts as
    // success.
    if (current == kNoPosition || current == kOrderNone)
        return kDbOk;
    int target = 0;
    switch (static_cast<OrderMove>(how)) {
    case OrderMove::ToTop:
        // LyrOrderMoveTo turns -3 into 65533 and caps it at 251; Insert then appends if the block
        // is shorter than that, which puts the layer on top.
        target = -3;
        break;
    case OrderMove::Up:
        target = current + n;
        break;
    case OrderMove::ToBottom:
        target = 0;
        break;
    case OrderMove::Down:
        target = current - n;
        break;
    }
    LyrOrderMoveTo(db, id, target);
    return kDbOk;
}

// The refresh must come first: a rebuild clears the marks of the layers it numbers, so marks set
// earlier would be lost.
void LyrOrderMarkAll(MapDatabase& db)
{
    LyrOrderRefresh(db);
    LyrSetAllOrderMarks(db, true);
}

void LyrOrderUnmarkAll(MapDatabase& db)
{
    LyrOrderRefresh(db);
    LyrSetAllOrderMarks(db, false);
}

bool LyrGetOrderMark(MapDatabase& db, LayerId id)
{
    const LayerRecord* r = LyrPeek(db, id);
    return r && Marked(*r);
}

void LyrSetOrderMark(MapDatabase& db, LayerId id, bool on)
{
    if (LayerRecord* r = LyrPeek(db, id)) {
        if (on)
            r->flags |= kLayerOrderMark;
        else
            r->flags &= ~kLayerOrderMark;
    }
}

void LyrSetAllOrderMarks(MapDatabase& db, bool on)
{
    ForEachLayer(db, [&](LayerId id, LayerRecord&) { LyrSetOrderMark(db, id, on); });
}

int LyrOrderEntries(MapDatabase& db)
{
    LyrOrderRenumber(db);
    const DrawOrderBlock* block = Block(db);
    return block ? block->used : 0;
}

// This does not renumber, so on a stale block the index is that of the last rebuild.
int LyrOrderFind(MapDatabase& db, LayerId id)
{
    const DrawOrderBlock* block = Block(db);
    return block ? FindEntry(*block, id) : kDbNotFound;
}

LayerId LyrOrderLayerAt(MapDatabase& db, int entry)
{
    LyrOrderRenumber(db);
    const DrawOrderBlock* block = Block(db);
    // The entry is checked after renumbering, since a rebuild can change how many entries are
    // used.
    if (!block || entry < 0 || entry >= block->used)
        return kNoLayer;
    return block->entries[entry].layer;
}
