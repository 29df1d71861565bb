// The geosort: builds a whole index file in one pass. It collects every layer's rectangles, then
// builds each layer's tree top-down by splitting at the mean minimum (alternating x and y) and
// writes the nodes bottom-up, so that every node is written once with its children's offsets and
// ranges known. The build keeps its own stack of frames; no recursion follows the data.
//
// A partition puts entries whose minimum on the axis is at most the mean to the left; the node is
// the left entry with the largest minimum, so left entries are at most the node's minimum and right
// ones above it. Entries that share their lower-left corner form a chain, each node's left range
// covering every node below it.
#include "gixio.h"
#include "messages/bfnew.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <cstdio>

namespace {

constexpr MapRect kSentinelRect{kCoordMin, kCoordMin, kCoordMin, kCoordMin};
constexpr int kBadLayerResult = -4;

struct Entry
{
    std::uint32_t key = 0;
    MapRect rect{};
};

std::int32_t MinOn(const MapRect& r, int axis)
{
    return axis != 0 ? r.ymin : r.xmin;
}

std::int32_t MaxOn(const MapRect& r, int axis)
{
    return axis != 0 ? r.ymax : r.xmax;
}

void Grow(MapRect& a, const MapRect& b)
{
    a.xmin = std::min(a.xmin, b.xmin);
    a.ymin = std::min(a.ymin, b.ymin);
    a.xmax = std::max(a.xmax, b.xmax);
    a.ymax = std::max(a.ymax, b.ymax);
}

GixRange RangeOf(const MapRect& r, int axis)
{
    return {MinOn(r, axis), MaxOn(r, axis)};
}

struct Built
{
    std::int32_t offset = 0;
    MapRect box = kEmptyRect;
};

/// One pending subtree of the build.
struct Frame
{
    std::size_t lo = 0, hi = 0; // the range of entries
    int axis = 0;
    double split = 0;
    int depth = 0;
    int stage = 0;
    GixNode node;
    MapRect box = kEmptyRect;
    std::size_t rightLo = 0;
    double rightSplit = 0;
    std::size_t leftHi = 0;
    double leftSplit = 0;
};

Frame MakeFrame(std::size_t lo, std::size_t hi, int axis, double split, int depth)
{
    Frame f;
    f.lo = lo;
    f.hi = hi;
    f.axis = axis;
    f.split = split;
    f.depth = depth;
    return f;
}

class TreeBuilder
{
public:
    TreeBuilder(GixSlot& slot, std::vector<Entry>& entries) : slot_(slot), e_(entries) {}

    /// Builds the tree of entries [lo, hi) with axis x and the given split; its root and box.
    Built Build(std::size_t lo, std::size_t hi, double split)
    {
        std::vector<Frame> frames;
        frames.push_back(MakeFrame(lo, hi, 0, split, 1));
        Built result;
        while (!frames.empty()) {
            Frame& f = frames.back();
            maxDepth_ = std::max(maxDepth_, f.depth);
            if (f.stage == 0) {
                if (f.hi - f.lo == 1) {
                    result = Leaf(e_[f.lo], f.axis);
                    frames.pop_back();
                    continue;
                }
                Partition(f);
                f.stage = 1;
                if (f.leftHi > f.lo) {
                    if (IsChain(f.lo, f.leftHi, f.axis)) {
                        result = Chain(f.lo, f.leftHi, f.axis);
                    } else {
                        frames.push_back(MakeFrame(f.lo, f.leftHi, 1 - f.axis, f.leftSplit, f.depth + 1));
                        continue;
                    }
                } else {
                    result = Built{};
                }
            }
            if (f.stage == 1) {
                if (result.offset != 0) {
                    f.node.leftChild = result.offset;
                    f.node.left = RangeOf(result.box, f.axis);
                    Grow(f.box, result.box);
                }
                f.stage = 2;
                if (f.hi > f.rightLo) {
                    frames.push_back(MakeFrame(f.rightLo, f.hi, 1 - f.axis, f.rightSplit, f.depth + 1));
                    continue;
                }
                result = Built{};
            }
            // stage 2: the right subtree is done.
            if (result.offset != 0) {
                f.node.rightChild = result.offset;
                f.node.right = RangeOf(result.box, f.axis);
                Grow(f.box, result.box);
            }
            ProgUpdate(++count_);
            result = Built{gix::AppendNode(slot_, f.node), f.box};
            frames.pop_back();
        }
        return result;
    }

    int MaxDepth() const { return maxDepth_; }

private:
    Built Leaf(const Entry& entry, int axis)
    {
        GixNode node;
        node.key = entry.key | (axis != 0 ? kGixAxisBit : 0);
        node.rect = entry.rect;
        ProgUpdate(++count_);
        return {gix::AppendNode(slot_, node), entry.rect};
    }

    /// Splits [lo, hi) around f.split and picks the node; fills the sub-ranges and their splits.
    void Partition(Frame& f)
    {
        const int c = f.axis;
        const int other = 1 - c;
        std::size_t left = f.lo;
        std::size_t right = f.hi; // one past the next entry to test from the right
        double leftSum = 0, rightSum = 0;
        std::int32_t leftMax = kCoordMin, leftMin = kCoordMax, rightMin = kCoordMax;
        std::size_t leftMaxAt = f.hi, rightMinAt = f.hi;
        bool leftSeen = false, rightSeen = false;
        for (;;) {
            while (left < right && MinOn(e_[left].rect, c) <= f.split) {
                const std::int32_t m = MinOn(e_[left].rect, c);
                leftSum += MinOn(e_[left].rect, other);
                if (!leftSeen || m > leftMax) {
                    leftMax = m;
                    leftMaxAt = left;
                }
                leftMin = std::min(leftMin, m);
                leftSeen = true;
                ++left;
            }
            while (right > left && f.split < MinOn(e_[right - 1].rect, c)) {
                const std::int32_t m = MinOn(e_[right - 1].rect, c);
                rightSum += MinOn(e_[right - 1].rect, other);
                if (!rightSeen || m < rightMin) {
                    rightMin = m;
                    rightMinAt = right - 1;
                }
                rightSeen = true;
                --right;
            }
            if (left >= right)
                break;
            std::swap(e_[left], e_[right - 1]);
        }
        std::size_t leftHi = left;
        std::size_t rightLo = left;
        Entry chosen;
        if (leftHi > f.lo) {
            chosen = e_[leftMaxAt];
            e_[leftMaxAt] = e_[leftHi - 1];
            --leftHi;
            leftSum -= MinOn(chosen.rect, other);
        } else {
            // Only when rounding puts the mean below every minimum.
            chosen = e_[rightMinAt];
            e_[rightMinAt] = e_[rightLo];
            ++rightLo;
            rightSum -= MinOn(chosen.rect, other);
        }
        f.node = GixNode{};
        f.node.key = chosen.key | (c != 0 ? kGixAxisBit : 0);
        f.node.rect = chosen.rect;
        f.box = chosen.rect;
        f.leftHi = leftHi;
        f.rightLo = rightLo;
        f.leftSplit = leftHi > f.lo ? leftSum / static_cast<double>(leftHi - f.lo) : 0;
        f.rightSplit = f.hi > rightLo ? rightSum / static_cast<double>(f.hi - rightLo) : 0;
    }

    /// True when [lo, hi) holds at least two entries that all share their lower-left corner.
    bool IsChain(std::size_t lo, std::size_t hi, int) const
    {
        if (hi - lo < 2)
            return false;
        for (std::size_t i = lo + 1; i < hi; ++i)
            if (e_[i].rect.xmin != e_[lo].rect.xmin || e_[i].rect.ymin != e_[lo].rect.ymin)
                return false;
        return true;
    }

    /// Writes the entries as a chain of left children, the last written (the head) on axis 1 - c.
    Built Chain(std::size_t lo, std::size_t hi, int c)
    {
        const std::size_t k = hi - lo;
        Built below;
        for (std::size_t i = 0; i < k; ++i) {
            const int axis = ((k - 1 - i) % 2 == 0) ? 1 - c : c;
            GixNode node;
            node.key = e_[lo + i].key | (axis != 0 ? kGixAxisBit : 0);
            node.rect = e_[lo + i].rect;
            if (below.offset != 0) {
                node.leftChild = below.offset;
                node.left = RangeOf(below.box, axis);
            }
            MapRect box = below.box;
            Grow(box, node.rect);
            ProgUpdate(++count_);
            below = Built{gix::AppendNode(slot_, node), box};
        }
        return below;
    }

    GixSlot& slot_;
    std::vector<Entry>& e_;
    int maxDepth_ = 0;
    std::int32_t count_ = 0;
};

struct LayerRow
{
    double xminSum = 0;
    std::size_t next = 0;
    std::size_t start = 0;
    std::size_t stored = 0;
    std::size_t expected = 0;
};

/// Records a geosort message as the pending error; the build's result.
int GeosortError(const std::string& text)
{
    ErrSet(kErrReadyText, text, ErrArgKind::Text);
    return kBadLayerResult;
}

int Collect(const GixFeatureSource& source, std::vector<LayerRow>& layers, std::vector<Entry>& entries)
{
    std::int32_t progress = 0;
    for (;;) {
        MapRect rect{};
        std::int16_t layer = 0, kind = 0;
        const std::int32_t record = source(rect, layer, kind);
        if (record < 0)
            return record == kGixSearchEnd ? 0 : record;
        if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size())
            return GeosortError(MsgFormat(kMsgGeosortLayerRange, static_cast<int>(layer)));
        LayerRow& row = layers[static_cast<std::size_t>(layer)];
        if (row.stored >= row.expected)
            return GeosortError(
                MsgFormat(kMsgGeosortLayerCount, static_cast<int>(layer), static_cast<long>(row.expected)));
        entries[row.next++] = Entry{(static_cast<std::uint32_t>(record) & kGixRecordMask) |
                                        (static_cast<std::uint32_t>(kind & 7) << kGixKindShift),
                                    rect};
        row.xminSum += rect.xmin;
        ++row.stored;
        ProgUpdate(++progress);
    }
}

int BuildWorker(GixContext& gix, const std::string& path, int layerCount,
                std::span<const std::int32_t> counts, const GixFeatureSource& source)
{
    if (layerCount <= 0 || counts.size() < static_cast<std::size_t>(layerCount))
        return kGixFailed;
    std::vector<LayerRow> layers(static_cast<std::size_t>(layerCount));
    std::size_t total = 0;
    for (int l = 0; l < layerCount; ++l) {
        if (counts[static_cast<std::size_t>(l)] < 0)
            return GeosortError(MsgFormat(kMsgGeosortLayerCount, l, static_cast<long>(counts[l])));
        layers[l].start = layers[l].next = total;
        layers[l].expected = static_cast<std::size_t>(counts[static_cast<std::size_t>(l)]);
        total += layers[l].expected;
    }
    if (total > static_cast<std::size_t>(kGixRecordMask) + 1)
        return GeosortError(MsgFormat(kMsgGeosortLayerCount, layerCount - 1, static_cast<long>(total)));
    const int slot = GixCreate(gix, path, layerCount);
    if (slot < 0)
        return slot;
    const auto fail = [&](int code) {
        GixClose(gix, slot);
        std::remove(path.c_str());
        return code;
    };
    std::vector<Entry> entries(total);
    ProgSetText(MsgFormat(kMsgGeosortCollecting, static_cast<long>(total)), static_cast<std::int32_t>(total));
    if (const int collected = Collect(source, layers, entries); collected < 0)
        return fail(collected);

    ProgSetText(MsgFormat(kMsgGeosortBuilding, static_cast<long>(total)), static_cast<std::int32_t>(total));
    GixSlot& s = gix.slots[slot];
    s.bytes.reserve(s.bytes.size() + total * kGixNodeSize +
                    static_cast<std::size_t>(layerCount) * kGixNodeSize);
    for (int l = 0; l < layerCount; ++l) {
        const LayerRow& row = layers[l];
        if (row.stored == 0)
            continue;
        TreeBuilder builder(s, entries);
        const Built tree =
            builder.Build(row.start, row.start + row.stored, row.xminSum / static_cast<double>(row.stored));
        s.depth = static_cast<std::uint16_t>(std::max<int>(s.depth, std::min(builder.MaxDepth(), 0xFFFF)));
        GixNode sentinel;
        sentinel.key = kGixBuildSentinelKey;
        sentinel.rect = kSentinelRect;
        sentinel.rightChild = tree.offset;
        sentinel.right = RangeOf(tree.box, 1);
        gix::WriteRoot(s, l, gix::AppendNode(s, sentinel));
    }
    gix::Measure(s);
    if (GixFlush(gix, slot) != 0)
        return fail(-1);
    return slot;
}

} // namespace

int GixBuild(GixContext& gix, const std::string& path, int layers, std::span<const std::int32_t> counts,
             const GixFeatureSource& source)
{
    if (!FrameworkStarted())
        return BuildWorker(gix, path, layers, counts, source);
    return ProgRunTitled({}, 0, ProgFlags::Bar,
                         [&] { return RunResult{BuildWorker(gix, path, layers, counts, source)}; })
        .value;
}
