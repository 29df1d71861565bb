// Walks of the spatial index: insert, mark deleted, rectangle search and layer extent. All walks
// are iterative and bounded by the number of nodes the file can hold.
#include "bfnew/gfformat.h"
#include "gixio.h"

#include <algorithm>

namespace {

// Each layer is a binary tree that splits by turns on x and y, comparing the low edges of
// rectangles. A node keeps, for each side, the range its subtree covers on the node's own axis;
// inserts widen these ranges on the way down, and searches use them to skip subtrees. A sentinel
// stands at the root of a tree that GixInsert starts, and its rectangle at the lowest coordinates
// sends entries to its right. Walks carry offsets and decoded copies, never pointers into the
// bytes, which may move as the file grows. The context also remembers the last node inserted or
// found, for GixLastFoundRect.
constexpr MapRect kSentinelRect{kCoordMin, kCoordMin, kCoordMin, kCoordMin};

/// Asks the processor to bring a node to be visited soon near (both ends, as it may straddle two
/// cache lines): a search visits the nodes far apart in the file, and its caller has a hit's work
/// to do before it asks for the next.
void PrefetchNode(const GixSlot& s, std::int32_t offset)
{
    // A bad offset is passed over silently; the walk records the damage when it visits the node.
    if (!gix::NodeOffsetValid(s, offset))
        return;
    __builtin_prefetch(s.bytes.data() + offset);
    __builtin_prefetch(s.bytes.data() + offset + kGixNodeSize - 1);
}

bool OnY(const GixNode& n)
{
    return (n.key & kGixAxisBit) != 0;
}

std::int32_t MinOn(const MapRect& r, bool y)
{
    return y ? r.ymin : r.xmin;
}

std::int32_t MaxOn(const MapRect& r, bool y)
{
    return y ? r.ymax : r.xmax;
}

bool Overlaps(const MapRect& a, const MapRect& b)
{
    // Edges belong to the rectangles: one ending at x 10 and one starting at x 10 overlap if they
    // also meet on y.
    return a.xmax >= b.xmin && a.xmin <= b.xmax && a.ymax >= b.ymin && a.ymin <= b.ymax;
}

bool RangeOverlaps(const GixRange& range, const MapRect& q, bool y)
{
    // Tests one axis only, so a subtree that passes may still hold no hit; Overlaps decides for
    // each node.
    return MaxOn(q, y) >= range.min && MinOn(q, y) <= range.max;
}

/// Widens a range by the rectangle on the axis; true when it changed.
bool Widen(GixRange& range, const MapRect& r, bool y)
{
    bool changed = false;
    if (MinOn(r, y) < range.min) {
        range.min = MinOn(r, y);
        changed = true;
    }
    // Both ends are tested, as one rectangle can move both: 10 to 20 widened by 5 to 30 becomes 5
    // to 30.
    if (MaxOn(r, y) > range.max) {
        range.max = MaxOn(r, y);
        changed = true;
    }
    return changed;
}

GixNode Sentinel(std::uint32_t key)
{
    GixNode n;
    n.key = key;
    n.rect = kSentinelRect;
    return n;
}

void Remember(GixContext& gix, int slot, const GixNode& node)
{
    // A copy is kept, so it stays usable when the slot's bytes grow and move.
    gix.current = node;
    gix.currentSlot = slot;
}

void Forget(GixContext& gix)
{
    gix.current.key = kGixNoCurrent;
    gix.currentSlot = -1;
}

} // namespace

int GixInsert(GixContext& gix, int slot, int layer, const MapRect& rect, std::int32_t record, int kind)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    // Done before any check, so after a failed insert GixLastFoundRect does not answer with an
    // older node.
    Forget(gix);
    std::int32_t offset = gix::ReadRoot(*s, layer);
    if (offset < 0)
        return offset;
    s->dirty = true;
    if (offset == 0) {
        offset = gix::AppendNode(*s, Sentinel(kGixInsertSentinelKey));
        gix::WriteRoot(*s, layer, offset);
    }
    // Taken after the sentinel was appended, so the bound counts it.
    const std::size_t bound = gix::NodeCapacity(*s);
    GixNode node;
    for (std::size_t depth = 1;; ++depth) {
        if (depth > bound || !gix::ReadNode(*s, offset, node))
            return gix::Damaged(*s);
        const bool y = OnY(node);
        // Ties go right: with the node's low edge at 100, a rectangle starting at 100 goes right
        // and one at 99 left.
        const bool right = MinOn(rect, y) >= MinOn(node.rect, y);
        // Both references point into the local copy of the node, so changes through them need a
        // WriteNode.
        GixRange& range = right ? node.right : node.left;
        std::int32_t& child = right ? node.rightChild : node.leftChild;
        // Each node on the path must cover the new rectangle, or a search would skip the subtree
        // that holds it.
        const bool widened = Widen(range, rect, y);
        if (child != 0) {
            // An unchanged node is not written back, which keeps its page from being marked.
            if (widened)
                gix::WriteNode(*s, offset, node);
            offset = child;
            continue;
        }
        // Depth here is the level of the parent, the sentinel being level 1, so a first insert
        // gives depth 1 and levels 2. It is capped because the header field has 16 bits.
        if (depth > s->depth)
            s->depth = static_cast<std::uint16_t>(std::min<std::size_t>(depth, 0xFFFF));
        // A new only child leaves every search's stack as it was; a second child adds at most one
        // pending node (the sibling waits below the other subtree). No search holds more nodes
        // than the tree has levels, and the new node lies one level below its parent.
        const bool second = (right ? node.leftChild : node.rightChild) != 0;
        s->levels = std::max<std::int32_t>(
            s->levels, static_cast<std::int32_t>(std::min<std::size_t>(depth + 1, 0x7FFFFFFF)));
        // For example, a first insert gives need 1, a child below that node leaves it at 1, and a
        // second child there raises it to 2, within the 3 levels. A negative need marks a damaged
        // tree and is kept.
        if (s->stackNeed >= 0)
            s->stackNeed = std::min(std::max(s->stackNeed + (second ? 1 : 0), 1), s->levels);
        GixNode fresh;
        // The new node splits on the other axis than its parent. Only the low three bits of kind
        // are kept, so 9 is stored as 1.
        fresh.key = (static_cast<std::uint32_t>(record) & kGixRecordMask) |
                    (static_cast<std::uint32_t>(kind & 7) << kGixKindShift) | (y ? 0 : kGixAxisBit);
        fresh.rect = rect;
        child = gix::AppendNode(*s, fresh);
        // The parent is written last, as its child offset is known only after the append; this
        // also stores the widened range.
        gix::WriteNode(*s, offset, node);
        Remember(gix, slot, fresh);
        return 0;
    }
}

int GixMarkDeleted(GixContext& gix, int slot, int layer, const MapRect& rect, std::int32_t record, bool on)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    const std::int32_t root = gix::ReadRoot(*s, layer);
    if (root <= 0)
        return root;
    const std::uint32_t wanted = static_cast<std::uint32_t>(record) & kGixRecordMask;
    const std::size_t bound = gix::NodeCapacity(*s);
    std::vector<std::int32_t> pending{root};
    for (std::size_t visited = 0; !pending.empty(); ++visited) {
        const std::int32_t offset = pending.back();
        pending.pop_back();
        GixNode node;
        if (visited > bound || !gix::ReadNode(*s, offset, node))
            return gix::Damaged(*s);
        // Entries already in the wanted state are passed over, so with identical entries each call
        // changes one more, until 0 is returned.
        if ((node.key & kGixRecordMask) == wanted && node.rect == rect &&
            ((node.key & kGixDeletedBit) != 0) != on) {
            // The test above has shown that the bit differs, so flipping it sets the wanted state.
            // The node stays in the tree and the ranges above it are not narrowed.
            node.key ^= kGixDeletedBit;
            gix::WriteNode(*s, offset, node);
            return 1;
        }
        // Ties on the split axis may lie on either side (an insert goes right, the geosort left).
        const bool y = OnY(node);
        const std::int32_t mine = MinOn(rect, y);
        const std::int32_t theirs = MinOn(node.rect, y);
        // With a tie both children are pushed; otherwise just the side where the low edge must
        // lie.
        if (mine <= theirs && node.leftChild != 0)
            pending.push_back(node.leftChild);
        if (mine >= theirs && node.rightChild != 0)
            pending.push_back(node.rightChild);
    }
    return 0;
}

std::int32_t GixSearchFirst(GixContext& gix, int slot, int layer, const MapRect& query, GixSearch& search)
{
    Forget(gix);
    std::vector<std::int32_t> stack = std::move(search.stack); // keeps its room across searches
    stack.clear();
    // Clears the state and the visit count of the previous search, as a failure left in state
    // would make GixSearchNext return at once.
    search = GixSearch{};
    search.stack = std::move(stack);
    search.slot = slot;
    search.query = query;
    search.layer = layer;
    search.number = ++gix.searchNumber;
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return search.state = kGixFailed;
    const std::int32_t root = gix::ReadRoot(*s, layer);
    if (root < 0)
        return search.state = root;
    // For an empty layer the stack stays empty, and GixSearchNext answers kGixSearchEnd.
    if (root != 0)
        search.stack.push_back(root);
    return GixSearchNext(gix, search);
}

std::int32_t GixSearchNext(GixContext& gix, GixSearch& search)
{
    // A failure is final: further calls repeat it until GixSearchFirst starts anew.
    if (search.state < 0 && search.state != kGixNotStarted)
        return search.state;
    GixSlot* s = gix::OpenSlot(gix, search.slot);
    if (s == nullptr)
        return search.state = kGixFailed;
    // Worked out on each call, since inserts between calls may have made the file larger. The
    // visit count it limits runs over the whole search.
    const std::size_t bound = gix::NodeCapacity(*s);
    const auto depth = static_cast<std::size_t>(gix.stackDepth);
    while (!search.stack.empty()) {
        const std::int32_t offset = search.stack.back();
        search.stack.pop_back();
        GixNode node;
        if (++search.visited > bound || !gix::ReadNode(*s, offset, node))
            return search.state = gix::Damaged(*s);
        const bool y = OnY(node);
        // The right child is pushed first, so the left one is visited first. Both are pushed
        // before the node itself is tested, so that returning a hit leaves the rest of the search
        // ready on the stack.
        if (node.rightChild != 0 && RangeOverlaps(node.right, search.query, y)) {
            if (search.stack.size() >= depth)
                return search.state = kGixStackFull;
            search.stack.push_back(node.rightChild);
            PrefetchNode(*s, node.rightChild);
        }
        if (node.leftChild != 0 && RangeOverlaps(node.left, search.query, y)) {
            if (search.stack.size() >= depth)
                return search.state = kGixStackFull;
            search.stack.push_back(node.leftChild);
            PrefetchNode(*s, node.leftChild);
        }
        // The deleted bit hides only this node; its children were pushed above all the same.
        if ((node.key & kGixDeletedBit) == 0 && Overlaps(node.rect, search.query)) {
            Remember(gix, search.slot, node);
            search.lastRect = node.rect;
            return search.state = static_cast<std::int32_t>(node.key & kGixRecordMask);
        }
    }
    return search.state = kGixSearchEnd;
}

bool GixSearchable(const GixContext& gix, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= gix.slots.size() || gix.slots[slot].fd < 0)
        return false;
    const std::int32_t need = gix.slots[slot].stackNeed;
    // A need within the depth means a search cannot end in kGixStackFull, since the need is that
    // of a search that skips nothing. A negative need comes from a damaged tree.
    return need >= 0 && need <= gix.stackDepth;
}

std::int32_t GixMeasureStackNeed(GixContext& gix, int slot)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    // Walks the trees afresh and does not change the slot's stored need, which GixInsert may have
    // estimated too high.
    return s == nullptr ? kGixFailed : gix::MeasureTrees(*s).need;
}

gix::TreeReach gix::MeasureTrees(const GixSlot& s)
{
    const std::size_t bound = NodeCapacity(s);
    TreeReach reach;
    // Counted over all layers together, since the bound is for the whole file.
    std::size_t visited = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> pending; // offset and level
    for (int layer = 0; layer < s.layers; ++layer) {
        const std::int32_t root = LeI32(s.bytes, RootOffset(layer));
        if (root == 0)
            continue;
        pending.assign(1, {root, 1});
        reach.need = std::max(reach.need, 1);
        while (!pending.empty()) {
            const auto [offset, level] = pending.back();
            pending.pop_back();
            if (++visited > bound || !NodeOffsetValid(s, offset))
                return {kGixFailed, kGixFailed};
            reach.levels = std::max(reach.levels, level);
            // Decoded directly because ReadNode would record an error, which measuring must not
            // do.
            const GixNode node = GixDecodeNode(
                std::span<const std::uint8_t, kGixNodeSize>(s.bytes.data() + offset, kGixNodeSize));
            // The order of a search: the right child below the left one.
            for (const std::int32_t child : {node.rightChild, node.leftChild})
                if (child != 0)
                    pending.emplace_back(child, level + 1);
            // Taken after the push, when the stack is fullest. A root with two children gives 2;
            // if the left one has two of its own, popping it and pushing them gives 3.
            reach.need = std::max(reach.need, static_cast<std::int32_t>(pending.size()));
        }
    }
    return reach;
}

void gix::Measure(GixSlot& s)
{
    const TreeReach reach = MeasureTrees(s);
    // A failed measure is stored as well, and GixSearchable then refuses the slot.
    s.stackNeed = reach.need;
    s.levels = reach.levels;
}

const MapRect* GixLastFoundRect(const GixContext& gix, int slot, std::int32_t record, int& kind)
{
    // Answers from the remembered node without reading the tree. The pointer leads into the
    // context, so the next insert or search changes what it shows; on null, kind is left
    // untouched.
    const GixNode& n = gix.current;
    if (gix.currentSlot != slot || n.key == kGixNoCurrent || (n.key & kGixDeletedBit) != 0 ||
        (n.key & kGixRecordMask) != (static_cast<std::uint32_t>(record) & kGixRecordMask))
        return nullptr;
    kind = static_cast<int>((n.key >> kGixKindShift) & 7);
    return &n.rect;
}

int GixLayerExtent(GixContext& gix, int slot, int layer, MapRect& out)
{
    // Starts empty so that the first range taken sets the edges, and a failed call does not leave
    // an old extent in out.
    out = kEmptyRect;
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    const std::int32_t root = gix::ReadRoot(*s, layer);
    if (root <= 0)
        return root;
    GixNode sentinel;
    if (!gix::ReadNode(*s, root, sentinel))
        return kGixFailed;
    int found = 0;
    const auto take = [&](const GixRange& range, bool y) {
        // A range with min above max belongs to a side without nodes and must not count.
        if (range.min > range.max)
            return;
        std::int32_t& lo = y ? out.ymin : out.xmin;
        std::int32_t& hi = y ? out.ymax : out.xmax;
        lo = std::min(lo, range.min);
        hi = std::max(hi, range.max);
        found |= y ? kGixExtentY : kGixExtentX;
    };
    // The sentinel's ranges cover the layer on its own axis only. Its children split on the other
    // axis, so their ranges add that one, and at most three nodes are read. Deleted entries still
    // count, as ranges do not shrink.
    take(sentinel.left, OnY(sentinel));
    take(sentinel.right, OnY(sentinel));
    for (const std::int32_t child : {sentinel.leftChild, sentinel.rightChild}) {
        if (child == 0)
            continue;
        GixNode top;
        if (!gix::ReadNode(*s, child, top))
            return kGixFailed;
        take(top.left, OnY(top));
        take(top.right, OnY(top));
        // A node's ranges cover its subtrees but not itself, so its rectangle is added; for a
        // layer with one entry it gives the whole extent.
        take({MinOn(top.rect, false), MaxOn(top.rect, false)}, false);
        take({MinOn(top.rect, true), MaxOn(top.rect, true)}, true);
    }
    return found;
}
