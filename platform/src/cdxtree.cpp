// The B-tree of one tag: descent, positions, insert with splits, removal with the freeing of
// emptied nodes, bulk build and freeing. Every walk is a loop bounded by the tree depth or by the
// file's page count; nothing recurses. Entries are ordered by key (reversed for a descending tag)
// and then by record number; the key of an interior entry is the last entry of its child.
#include "cdx_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace cdx;

namespace {

// A negative result means the entry comes before the target in the tag's order, which for a
// descending tag is the reverse of byte order. Entry i's key starts at i times the key length, as
// keys lie end to end without separators.
int CompareEntry(const CdxTag& tag, const Node& node, std::size_t i, const Target& t)
{
    const std::uint16_t len = tag.header.keyLength;
    // A prefix target ignores the record number, so every entry whose key starts with those bytes
    // counts as equal and LowerBound lands on the first of them. The cap at the key length keeps a
    // longer search text from reading into the next entry's key.
    if (t.prefix) {
        std::size_t n = std::min<std::size_t>(t.key.size(), len);
        return CompareKeys(node.keys.data() + i * len, t.key.data(), n, tag.Sign());
    }
    // A full target is read for the whole key length whatever its own size, so its key must hold
    // at least that many bytes.
    const int c = CompareKeys(node.keys.data() + i * len, t.key.data(), len, tag.Sign());
    if (c != 0)
        return c;
    // Record numbers rise even in a descending tag, since the sign is not applied here: among
    // equal keys, record 5 stands before record 9 either way.
    std::uint32_t r = node.records[i];
    return r < t.record ? -1 : (r > t.record ? 1 : 0);
}

/// The first entry of node not below the target (node.Count() when there is none).
std::size_t LowerBound(const CdxTag& tag, const Node& node, const Target& t)
{
    // Entries before lo are below the target and those from hi on are not. With four entries of
    // which two are below, mid 2 sets hi to 2, mid 1 sets lo to 2, and 2 is returned.
    std::size_t lo = 0;
    std::size_t hi = node.Count();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (CompareEntry(tag, node, mid, t) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Keeps the place in two forms: page and slot for quick steps, good only while the stamp equals
// the index's, and key and record, from which Resolve finds the entry again once the stamp has
// moved on.
void SetPos(CdxIndex& ix, CdxTag& tag, std::uint32_t leaf, const Node& node, std::size_t slot)
{
    tag.pos.state = PosState::On;
    tag.pos.key.assign(node.Key(slot));
    tag.pos.record = node.records[slot];
    tag.pos.leaf = leaf;
    tag.pos.slot = slot;
    tag.pos.stamp = ix.stamp;
}

// The key must supply at least keyLength bytes. A leaf ignores the child, so callers pass kNone
// there. The node may be overfull afterwards; the caller has to check with Fits and split.
void InsertEntry(Node& node, std::size_t slot, std::string_view key, std::uint32_t record,
                 std::uint32_t child)
{
    node.keys.insert(slot * node.keyLength, key.data(), node.keyLength);
    node.records.insert(node.records.begin() + static_cast<std::ptrdiff_t>(slot), record);
    if (!node.Leaf())
        node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(slot), child);
    node.dirty = true;
}

// Touches only this node: the parent's entry may then name a last entry that is gone, and the node
// may be empty, both of which Erase settles afterwards.
void EraseEntry(Node& node, std::size_t slot)
{
    node.keys.erase(slot * node.keyLength, node.keyLength);
    node.records.erase(node.records.begin() + static_cast<std::ptrdiff_t>(slot));
    if (!node.Leaf())
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(slot));
    node.dirty = true;
}

// A leaf is measured in bytes because the room a key takes depends on the key before it; an
// interior node has a fixed number of places for a given key length.
bool Fits(const Node& node)
{
    if (node.Leaf())
        return LeafBytes(node, 0, node.Count()) <= kLeafData;
    return node.Count() <= InteriorCapacity(node.keyLength);
}

/// Where an overfull node is cut: near the middle, with both halves fitting.
std::size_t SplitPoint(const Node& node)
{
    std::size_t n = node.Count();
    if (!node.Leaf())
        return n / 2;
    // Tries cuts outwards from the middle: for five entries 2, 3, 1, 4. The inner min stops the
    // unsigned subtraction at 0, which the range test then rejects, as a cut at either end would
    // leave an empty half.
    for (std::size_t d = 0; d < n; ++d) {
        for (std::size_t s : {n / 2 + d, n / 2 - std::min(d, n / 2)}) {
            if (s > 0 && s < n && LeafBytes(node, 0, s) <= kLeafData && LeafBytes(node, s, n) <= kLeafData)
                return s;
        }
    }
    // Zero is never a usable cut, so it tells Insert that no division makes both halves fit.
    return 0;
}

} // namespace

// The steps list the interior nodes from the root down with the slot taken in each; the leaf is
// not among them. A tree that is a single leaf therefore gives empty steps, which Insert and Erase
// read as being at the root.
bool CdxIndex::Descend(CdxTag& tag, const Target& target, std::vector<PathStep>& steps, std::uint32_t& leaf,
                       bool forUpdate)
{
    steps.clear();
    std::uint32_t page = tag.header.root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node* node = GetNode(page, tag);
        if (!node)
            return false;
        if (node->Leaf()) {
            leaf = page;
            return true;
        }
        if (node->Count() == 0)
            return Damaged("an empty interior node");
        // Since an entry names the last entry of its child, the first one not below the target
        // leads to the child that covers it. With children ending at 10, 20 and 30, a target of 25
        // goes to the third.
        std::size_t slot = LowerBound(tag, *node, target);
        if (slot == node->Count()) {
            // A target beyond every entry, such as 35 over children ending at 10, 20 and 30, has
            // no leaf when searching, which is success with kNone. For an update the last child
            // takes it, and FixLastKeys later raises the parents.
            if (!forUpdate) {
                leaf = kNone;
                return true;
            }
            slot = node->Count() - 1;
        }
        steps.push_back({page, slot});
        page = node->children[slot];
    }
    return Damaged("the tree depth");
}

// Puts the position on the first entry not below the target, or at Eof when there is none. A
// failed descent resets the position, so no old place survives an error.
CdxSeek CdxIndex::SeekTarget(CdxTag& tag, const Target& target)
{
    std::vector<PathStep> steps;
    std::uint32_t leaf = kNone;
    if (!Descend(tag, target, steps, leaf, false)) {
        tag.pos = Position{};
        return CdxSeek::Error;
    }
    Node* node = leaf == kNone ? nullptr : GetNode(leaf, tag);
    std::size_t slot = node ? LowerBound(tag, *node, target) : 0;
    if (!node || slot == node->Count()) {
        tag.pos = Position{};
        tag.pos.state = PosState::Eof;
        return CdxSeek::End;
    }
    SetPos(*this, tag, leaf, *node, slot);
    return CompareEntry(tag, *node, slot, target) == 0 ? CdxSeek::Found : CdxSeek::After;
}

// After any change to the index the stored page and slot may name another entry, so the place is
// sought again by key and record. If that entry is gone, the position lands on the one after it,
// or at Eof.
bool CdxIndex::Resolve(CdxTag& tag)
{
    if (tag.pos.state != PosState::On || tag.pos.stamp == stamp)
        return true;
    // The target only refers to its key, and SeekTarget overwrites the position before its last
    // comparison, so the search needs a copy of its own.
    std::string key = tag.pos.key;
    return SeekTarget(tag, Target{key, tag.pos.record, false}) != CdxSeek::Error;
}

// Gives 1 with the position on the first or last entry, 0 with it at Eof for an empty tree, and -1
// on an error. Step hands these results on unchanged.
int CdxIndex::Edge(CdxTag& tag, bool first)
{
    std::uint32_t page = tag.header.root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node* node = GetNode(page, tag);
        if (!node)
            return -1;
        if (node->Leaf()) {
            if (node->Count() == 0) {
                tag.pos = Position{};
                tag.pos.state = PosState::Eof;
                return 0;
            }
            SetPos(*this, tag, page, *node, first ? 0 : node->Count() - 1);
            return 1;
        }
        if (node->children.empty())
            break;
        page = first ? node->children.front() : node->children.back();
    }
    Damaged("the tree depth");
    return -1;
}

int CdxIndex::Step(CdxTag& tag, bool forward)
{
    // Bof and Eof are places just outside the entries: stepping inwards from them reaches the
    // first or last entry, stepping outwards stays put.
    if (tag.pos.state == PosState::Bof)
        return forward ? Edge(tag, true) : 0;
    if (tag.pos.state == PosState::Eof)
        return forward ? 0 : Edge(tag, false);
    if (tag.pos.state != PosState::On)
        return 0;
    if (!Resolve(tag))
        return -1;
    // Resolve may have ended at Eof because the entry and all after it are gone; going back from
    // there means the last entry that remains.
    if (tag.pos.state != PosState::On)
        return forward ? 0 : Edge(tag, false);
    Node* node = GetNode(tag.pos.leaf, tag);
    if (!node)
        return -1;
    if (forward && tag.pos.slot + 1 < node->Count()) {
        SetPos(*this, tag, tag.pos.leaf, *node, tag.pos.slot + 1);
        return 1;
    }
    if (!forward && tag.pos.slot > 0) {
        SetPos(*this, tag, tag.pos.leaf, *node, tag.pos.slot - 1);
        return 1;
    }
    // Leaves are chained to their neighbours, so crossing to the next one needs no way back
    // through the parents.
    std::uint32_t next = forward ? node->right : node->left;
    if (next == kNone) {
        tag.pos = Position{};
        tag.pos.state = forward ? PosState::Eof : PosState::Bof;
        return 0;
    }
    std::string key = tag.pos.key;
    Target here{key, tag.pos.record, false};
    Node* sibling = GetNode(next, tag);
    if (!sibling)
        return -1;
    // The neighbour must be a non-empty leaf that continues the order: a chain that turns back
    // would be a loop.
    if (!sibling->Leaf() || sibling->Count() == 0) {
        Damaged("a sibling link");
        return -1;
    }
    std::size_t slot = forward ? 0 : sibling->Count() - 1;
    // The comparison includes the record number, so equal keys may continue across the border:
    // record 5 ending one leaf and record 7 opening the next is still in order.
    int order = CompareEntry(tag, *sibling, slot, here);
    if (forward ? order <= 0 : order >= 0) {
        Damaged("a sibling link");
        return -1;
    }
    SetPos(*this, tag, next, *sibling, slot);
    return 1;
}

namespace {

/// Makes each parent entry on the steps name the last entry of its child, as far up as it changes.
bool FixLastKeys(CdxIndex& ix, CdxTag& tag, const std::vector<PathStep>& steps, std::uint32_t page)
{
    for (std::size_t level = steps.size(); level-- > 0;) {
        Node* child = ix.GetNode(page, tag);
        Node* parent = ix.GetNode(steps[level].page, tag);
        if (!child || !parent)
            return false;
        std::size_t slot = steps[level].slot;
        std::size_t last = child->Count() - 1;
        std::uint16_t len = tag.header.keyLength;
        // A parent entry that already matches means nothing above it can have changed either.
        if (parent->records[slot] == child->records[last] &&
            std::memcmp(parent->keys.data() + slot * len, child->keys.data() + last * len, len) == 0)
            return true;
        parent->keys.replace(slot * len, len, child->Key(last));
        parent->records[slot] = child->records[last];
        parent->dirty = true;
        // Only the parent's last entry is named one level higher. If the second of three children
        // now ends at 18 instead of 20, the correction stops here; for the third child it goes on
        // up.
        if (slot + 1 != parent->Count())
            return true;
        page = steps[level].page;
    }
    return true;
}

/// Moves the entries of a full node from the cut on into a new right sibling linked in after it.
/// The new node, or null (its page unset) when a page cannot be had or read.
Node* SplitOff(CdxIndex& ix, CdxTag& tag, Node& node, std::uint32_t page, std::size_t cut,
               std::uint32_t& rightPage)
{
    const std::uint16_t len = tag.header.keyLength;
    // The page is obtained before the node is touched, so a failure here leaves the node whole.
    Node* right = ix.NewNode(tag, rightPage);
    if (!right)
        return nullptr;
    // Neither half can be the root any more; when the old root is split, GrowRoot puts the mark on
    // the node above them.
    right->attr = static_cast<std::uint16_t>(node.attr & ~kAttrRoot);
    node.attr = static_cast<std::uint16_t>(node.attr & ~kAttrRoot);
    right->keys = node.keys.substr(cut * len);
    node.keys.resize(cut * len);
    right->records.assign(node.records.begin() + static_cast<std::ptrdiff_t>(cut), node.records.end());
    node.records.resize(cut);
    if (!node.Leaf()) {
        right->children.assign(node.children.begin() + static_cast<std::ptrdiff_t>(cut), node.children.end());
        node.children.resize(cut);
    }
    // The new node takes over the old right link before that link is overwritten below, and the
    // former neighbour must point back to the new page, or walking backwards would pass over the
    // moved entries.
    right->left = page;
    right->right = node.right;
    if (node.right != kNone) {
        Node* after = ix.GetNode(node.right, tag);
        if (!after)
            return nullptr;
        after->left = rightPage;
        after->dirty = true;
    }
    node.right = rightPage;
    node.dirty = true;
    return right;
}

/// Puts a new root above the two halves of the old root.
bool GrowRoot(CdxIndex& ix, CdxTag& tag, const Node& left, std::uint32_t leftPage, const Node& right,
              std::uint32_t rightPage)
{
    std::uint32_t rootPage = kNone;
    Node* root = ix.NewNode(tag, rootPage);
    if (!root)
        return false;
    root->attr = kAttrRoot;
    InsertEntry(*root, 0, left.Key(left.Count() - 1), left.records.back(), leftPage);
    InsertEntry(*root, 1, right.Key(right.Count() - 1), right.records.back(), rightPage);
    tag.header.root = rootPage;
    tag.header.dirty = true;
    return true;
}

/// Takes an emptied node out of its level's chain of siblings and frees its page.
bool Unlink(CdxIndex& ix, CdxTag& tag, const Node& node, std::uint32_t page)
{
    const std::uint32_t left = node.left;
    const std::uint32_t right = node.right;
    if (left != kNone) {
        Node* n = ix.GetNode(left, tag);
        if (!n)
            return false;
        n->right = right;
        n->dirty = true;
    }
    if (right != kNone) {
        Node* n = ix.GetNode(right, tag);
        if (!n)
            return false;
        n->left = left;
        n->dirty = true;
    }
    ix.FreePage(page);
    return true;
}

/// Lets a root with a single child give way to it, level by level.
bool ShrinkRoot(CdxIndex& ix, CdxTag& tag)
{
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node* root = ix.GetNode(tag.header.root, tag);
        if (!root)
            return false;
        // A leaf stays the root however few entries it has; only an interior node with one child
        // adds a level without dividing anything.
        if (root->Leaf() || root->Count() != 1)
            return true;
        const std::uint32_t childPage = root->children[0];
        Node* child = ix.GetNode(childPage, tag);
        if (!child)
            return false;
        // The child takes the root mark and loses its sibling links, as a root stands alone on its
        // level. The old page is freed while the header still names it, and only then replaced.
        child->attr = static_cast<std::uint16_t>(child->attr | kAttrRoot);
        child->left = kNone;
        child->right = kNone;
        child->dirty = true;
        ix.FreePage(tag.header.root);
        tag.header.root = childPage;
        tag.header.dirty = true;
    }
    return true;
}

} // namespace

bool CdxIndex::Insert(CdxTag& tag, std::string_view key, std::uint32_t record)
{
    Target target{key, record, false};
    std::vector<PathStep> steps;
    std::uint32_t page = kNone;
    if (!Descend(tag, target, steps, page, true))
        return false;
    Node* leaf = GetNode(page, tag);
    if (!leaf)
        return false;
    std::size_t slot = LowerBound(tag, *leaf, target);
    // An entry already present counts as success and changes nothing, not even the stamp, so
    // stored positions stay usable.
    if (slot < leaf->Count() && CompareEntry(tag, *leaf, slot, target) == 0)
        return true;
    InsertEntry(*leaf, slot, key, record, kNone);
    dirty = true;
    // Entries may have shifted within or between pages, so raising the stamp makes every stored
    // position look itself up again.
    ++stamp;

    // Splits the full nodes from the leaf up, each half's last entry named in the parent.
    const std::uint16_t len = tag.header.keyLength;
    for (;;) {
        Node* node = GetNode(page, tag);
        if (!node)
            return false;
        if (Fits(*node))
            return FixLastKeys(*this, tag, steps, page);
        std::size_t cut = SplitPoint(*node);
        if (cut == 0)
            return Damaged("a node that cannot be split");
        std::uint32_t rightPage = kNone;
        Node* right = SplitOff(*this, tag, *node, page, cut, rightPage);
        if (!right)
            return false;
        if (steps.empty())
            return GrowRoot(*this, tag, *node, page, *right, rightPage);
        PathStep up = steps.back();
        steps.pop_back();
        Node* parent = GetNode(up.page, tag);
        if (!parent)
            return false;
        // The parent's entry still names the end of the undivided node. If a node ending at 30 is
        // cut after 15, that entry becomes 15 and a new one for 30 goes right behind it. The left
        // half keeps its page, so the child link stays.
        parent->keys.replace(up.slot * len, len, node->Key(node->Count() - 1));
        parent->records[up.slot] = node->records.back();
        InsertEntry(*parent, up.slot + 1, right->Key(right->Count() - 1), right->records.back(), rightPage);
        // The parent has grown by one entry and may be overfull itself, so the next round tests it
        // in the same way.
        page = up.page;
    }
}

bool CdxIndex::Erase(CdxTag& tag, std::string_view key, std::uint32_t record)
{
    Target target{key, record, false};
    std::vector<PathStep> steps;
    std::uint32_t page = kNone;
    if (!Descend(tag, target, steps, page, true))
        return false;
    Node* leaf = GetNode(page, tag);
    if (!leaf)
        return false;
    std::size_t slot = LowerBound(tag, *leaf, target);
    // The descent for an update goes to the last leaf even for a target past the end, so the slot
    // may lie behind the last entry and must be tested before it is compared.
    if (slot == leaf->Count() || CompareEntry(tag, *leaf, slot, target) != 0) {
        engine->Report(CdxErr::EntryMissing, {key});
        return false;
    }
    EraseEntry(*leaf, slot);
    dirty = true;
    ++stamp;

    // Removes the emptied nodes from the leaf up; the first that keeps entries names its new last
    // entry in the parents.
    for (;;) {
        Node* node = GetNode(page, tag);
        if (!node)
            return false;
        if (node->Count() > 0) {
            if (!FixLastKeys(*this, tag, steps, page))
                return false;
            break;
        }
        // The tag's last entry is gone. The root page is kept as an empty leaf, so the header
        // still names a valid root and the next Insert finds a leaf.
        if (steps.empty()) {
            node->attr = kAttrRoot | kAttrLeaf;
            node->children.clear();
            node->dirty = true;
            break;
        }
        if (!Unlink(*this, tag, *node, page))
            return false;
        PathStep up = steps.back();
        steps.pop_back();
        Node* parent = GetNode(up.page, tag);
        if (!parent)
            return false;
        // Losing this entry may empty the parent too, or change its last entry; the next round
        // handles either case.
        EraseEntry(*parent, up.slot);
        page = up.page;
    }
    return ShrinkRoot(*this, tag);
}

// Pages are gathered first and freed only after the whole walk, so damage met on the way leaves
// the tree's pages unfreed.
bool CdxIndex::FreeTree(CdxTag& tag)
{
    if (tag.header.root == kNone)
        return true;
    std::vector<std::uint32_t> todo{tag.header.root};
    std::vector<std::uint32_t> pages;
    std::unordered_set<std::uint32_t> seen{tag.header.root};
    const std::uint64_t pageCount = fileSize / kPage;
    while (!todo.empty()) {
        std::uint32_t page = todo.back();
        todo.pop_back();
        Node* node = GetNode(page, tag);
        if (!node)
            return false;
        pages.push_back(page);
        for (std::uint32_t child : node->children)
            if (!seen.insert(child).second || seen.size() > pageCount)
                return Damaged("a node shared within a tree");
            else
                todo.push_back(child);
    }
    for (std::uint32_t page : pages)
        FreePage(page);
    tag.header.root = kNone;
    tag.header.dirty = true;
    ++stamp;
    return true;
}

// Entries are taken as they come, without sorting or checking, so they must already be in the
// tag's order. Each key must be exactly keyLength bytes, as a different size would shift all keys
// after it.
bool CdxIndex::Build(CdxTag& tag, std::vector<std::pair<std::string, std::uint32_t>>& entries)
{
    if (!FreeTree(tag))
        return false;
    const std::uint16_t len = tag.header.keyLength;
    struct Made
    {
        std::uint32_t page;
        Node* node;
    };
    std::vector<Made> level;
    // Opens the next node on the current level and links it with the one to its left; level must
    // hold nodes of one level only, or the chains would mix.
    auto start = [&](std::uint16_t attr) -> Node* {
        std::uint32_t page = kNone;
        Node* node = NewNode(tag, page);
        if (!node)
            return nullptr;
        node->attr = attr;
        if (!level.empty()) {
            node->left = level.back().page;
            level.back().node->right = page;
        }
        level.push_back({page, node});
        return node;
    };

    // Opened before the loop so that an empty list still yields a tree, a single empty leaf.
    Node* leaf = start(kAttrLeaf);
    if (!leaf)
        return false;
    std::uint32_t stored = 0;
    std::uint32_t maxRecord = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, record] = entries[i];
        std::string_view previous = leaf->Count() ? leaf->Key(leaf->Count() - 1) : std::string_view{};
        std::uint32_t more = StoredBytes(previous, key);
        std::uint32_t top = std::max(maxRecord, record);
        // The greatest record number sets the entry size for the whole leaf, so a large one makes
        // the earlier entries dearer too: with ten entries present, all eleven are priced by the
        // new maximum. The first entry is accepted untested, so no leaf stays empty.
        if (leaf->Count() > 0 && (leaf->Count() + 1) * EntryBytes(len, top) + stored + more > kLeafData) {
            leaf = start(kAttrLeaf);
            if (!leaf)
                return false;
            // In a new leaf the key has no predecessor to share with and only its own record
            // counts, so its cost is worked out afresh.
            stored = 0;
            top = record;
            more = StoredBytes({}, key);
        }
        leaf->keys.append(key);
        leaf->records.push_back(record);
        stored += more;
        maxRecord = top;
    }
    const std::size_t capacity = InteriorCapacity(len);
    // Each round builds the level above from the last entries of the one below. With a capacity of
    // 100, 250 leaves get three parents holding 100, 100 and 50, and the next round gives these
    // one root.
    while (level.size() > 1) {
        std::vector<Made> below = std::move(level);
        // A moved-from vector has no guaranteed content, and start would link to whatever node it
        // found there.
        level.clear();
        Node* node = nullptr;
        for (const Made& child : below) {
            if (!node || node->Count() == capacity) {
                node = start(0);
                if (!node)
                    return false;
            }
            InsertEntry(*node, node->Count(), child.node->Key(child.node->Count() - 1),
                        child.node->records.back(), child.page);
        }
    }
    // The mark is added rather than assigned because a tree of one leaf must stay marked as a
    // leaf.
    level.front().node->attr = static_cast<std::uint16_t>(level.front().node->attr | kAttrRoot);
    tag.header.root = level.front().page;
    tag.header.dirty = true;
    dirty = true;
    ++stamp;
    return true;
}
