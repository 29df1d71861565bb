// The mode pass of the intersection sweep and its consumers.
//
// The pass visits the positions x where edges start, left to right. Between two positions the
// edges that continue to the right never cross (the store is split), so their order from bottom to
// top, found once at each position with exact comparisons, holds until the next one. At each
// position the pass marks the edges that start there and bound the result of the mode, then hands
// the position to its consumer.
#include "geometry/sweep.h"
#include "geometry_messages.h"
#include "sweep_exact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr std::uint8_t kBoundary = 0x80;
constexpr std::uint8_t kStateMask = 0x7F;
constexpr std::int32_t kLastPosition = std::numeric_limits<std::int32_t>::max();

/// Transition tables, indexed by state * 2 + input: the low bits give the new state, bit 7 says
/// that the edge crossed bounds the result.
constexpr std::array<std::uint8_t, 8> kToggle{1, 2, 0, 3, 3, 0, 2, 1};
constexpr std::array<std::uint8_t, 8> kIntersection{1, 2, 0, 131, 131, 0, 130, 129};
constexpr std::array<std::uint8_t, 8> kDifference{129, 2, 128, 131, 3, 0, 2, 129};
constexpr std::array<std::uint8_t, 8> kLineInside{0, 2, 0, 2, 130, 0, 2, 2};
constexpr std::array<std::uint8_t, 8> kLineOutside{128, 2, 0, 2, 2, 0, 2, 2};

// Modes without a table of their own share the toggle table, which keeps the state but carries no
// boundary bit; their marks come from StartMark or TagState instead.
const std::array<std::uint8_t, 8>& Table(SweepMode mode)
{
    switch (mode) {
    case SweepMode::Intersection:
        return kIntersection;
    case SweepMode::Difference:
        return kDifference;
    case SweepMode::LineInside:
        return kLineInside;
    case SweepMode::LineOutside:
        return kLineOutside;
    default:
        return kToggle;
    }
}

// The state that counts as inside the result, used for vertical edges, which MarkVerticals judges
// by the areas on their two sides.
std::uint8_t TargetState(SweepMode mode)
{
    switch (mode) {
    case SweepMode::Intersection:
        return 3;
    case SweepMode::Difference:
        return 1;
    case SweepMode::LineInside:
        return 2;
    default:
        return 0;
    }
}

bool TableMode(SweepMode mode)
{
    return mode == SweepMode::Intersection || mode == SweepMode::Difference ||
           mode == SweepMode::LineInside || mode == SweepMode::LineOutside;
}

bool LineMode(SweepMode mode)
{
    return mode == SweepMode::LineInside || mode == SweepMode::LineOutside;
}

// Folds tags above 0 into one bit, so that the table index state * 2 + input stays within 0..7.
int InputBit(const EdgeRecord& e)
{
    return e.input != 0 ? 1 : 0;
}

/// The inside state of the union of tagged inputs.
struct TagState
{
    std::array<bool, 256> inside{};
    int count = 0;

    /// Crossing an edge of the tag; returns whether no tag was inside while crossing it.
    bool Cross(std::uint8_t tag)
    {
        // The edge's own tag is taken out before count is tested, so the answer speaks of the
        // other tags. Inside tag 0, crossing into tag 1 gives false and count 2; leaving 0 gives
        // false and count 1; leaving 1 finds count 0 and gives true.
        const bool was = inside[tag];
        if (was)
            --count;
        const bool boundary = count == 0;
        if (!was)
            ++count;
        inside[tag] = !was;
        return boundary;
    }
};

/// What a consumer sees at one position.
struct Position
{
    std::int32_t x = 0;
    std::int32_t next = 0;
    // Both lists are working vectors of the pass and change at the next position, so a consumer
    // must not keep them.
    const std::vector<std::size_t>& right;    // edges continuing right of x, bottom to top
    const std::vector<std::size_t>& starting; // edges starting at x: continuing ones, then verticals
};

using Consumer = std::function<int(const Position&)>;

// Works on indices into the store's edges and reports by setting flags there, so the edges must
// not be added to or reordered while a pass runs.
class ModePass
{
public:
    ModePass(EdgeStore& store, SweepMode mode) : edges_(store.edges), mode_(mode) {}

    /// Runs the pass; -1 as soon as the consumer answers -1.
    int Run(const Consumer& consume)
    {
        std::vector<std::size_t> order(edges_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
            EdgeRecord& e = edges_[i];
            // A store can be swept more than once, so marks of an earlier pass are cleared; the
            // vertical bit is worked out afresh, while kEdgeShared and kEdgeReversed stay.
            e.flags = static_cast<std::uint8_t>(e.flags & ~(kEdgeResult | kEdgeTaken | kEdgeVertical));
            if (e.first.x == e.second.x)
                e.flags |= kEdgeVertical;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return SwpEdgeBefore(edges_[a], edges_[b]); });
        std::vector<std::size_t> active, right, starting, verticals;
        for (std::size_t at = 0; at < order.size();) {
            const std::int32_t x = edges_[order[at]].first.x;
            std::vector<std::size_t> fresh;
            verticals.clear();
            for (; at < order.size() && edges_[order[at]].first.x == x; ++at) {
                const EdgeRecord& e = edges_[order[at]];
                if (e.first == e.second)
                    continue; // a degenerate edge bounds nothing
                (e.flags & kEdgeVertical ? verticals : fresh).push_back(order[at]);
            }
            const std::int32_t next = at < order.size() ? edges_[order[at]].first.x : kLastPosition;
            // Edges that end exactly at x stay for now: they still bound the area left of a
            // vertical at x.
            std::erase_if(active, [&](std::size_t i) { return edges_[i].second.x < x; });
            const std::vector<std::size_t> left = active; // started left of x, ordered just left of x
            right.clear();
            for (std::size_t i : active)
                if (edges_[i].second.x > x)
                    right.push_back(i);
            right.insert(right.end(), fresh.begin(), fresh.end());
            // The survivors are in order, yet new edges can start between them, so the whole list
            // is sorted again by height at x and then by slope. Identical segments compare as 0
            // and end up side by side.
            std::stable_sort(right.begin(), right.end(), [&](std::size_t a, std::size_t b) {
                return CompareAt(edges_[a], edges_[b], x) < 0;
            });
            std::stable_sort(verticals.begin(), verticals.end(), [&](std::size_t a, std::size_t b) {
                return edges_[a].first.y < edges_[b].first.y;
            });
            // The order matters: MarkContinuing settles the sequence of identical edges in right
            // before MarkVerticals reads it, and ClearSharedMarks needs the finished marks.
            MarkContinuing(right, x);
            MarkVerticals(verticals, left, right, x);
            ClearSharedMarks(right, x);
            ClearSharedMarks(verticals, x);
            starting.clear();
            for (std::size_t i : right)
                if (edges_[i].first.x == x)
                    starting.push_back(i);
            starting.insert(starting.end(), verticals.begin(), verticals.end());
            if (consume(Position{x, next, right, starting}) < 0)
                return -1;
            active = right;
        }
        return 0;
    }

private:
    bool Starts(std::size_t i, std::int32_t x) const { return edges_[i].first.x == x; }

    void Mark(std::size_t i, bool on)
    {
        if (on)
            edges_[i].flags |= kEdgeResult;
        else
            edges_[i].flags = static_cast<std::uint8_t>(edges_[i].flags & ~kEdgeResult);
    }

    /// Whether a pair of identical edges should change places, so that the input whose inside
    /// lies below them comes first.
    bool ShouldExchange(std::uint8_t state, const TagState& tags, const EdgeRecord& lower) const
    {
        if (mode_ == SweepMode::Union)
            return tags.count == 0;
        // In state 1 a pair taken as input 1 then 0 would pass through state 3, as if the two
        // insides overlapped; with 0 first the states run 1, 0, 2 and no area of zero height
        // appears.
        return (state == 1 && lower.input != 0) || (state == 2 && InputBit(lower) != 1);
    }

    /// Walks the continuing edges bottom to top and marks those that start at x.
    void MarkContinuing(std::vector<std::size_t>& right, std::int32_t x)
    {
        const auto& table = Table(mode_);
        std::uint8_t state = 0;
        TagState tags;
        for (std::size_t k = 0; k < right.size(); ++k) {
            if (k + 1 < right.size() && SameSegment(edges_[right[k]], edges_[right[k + 1]]) &&
                ShouldExchange(state, tags, edges_[right[k]]))
                std::swap(right[k], right[k + 1]);
            const std::size_t i = right[k];
            const EdgeRecord& e = edges_[i];
            const bool starts = Starts(i, x);
            if (mode_ == SweepMode::Union) {
                const bool boundary = tags.Cross(e.input);
                if (starts)
                    Mark(i, boundary);
                continue;
            }
            // In intersection mode, state 1 and an edge of input 1 read entry 3, which is 131: new
            // state 3 with the boundary bit, since the inside of both begins here.
            const std::uint8_t entry = table[static_cast<std::size_t>(state * 2 + InputBit(e))];
            state = entry & kStateMask;
            // Edges from earlier positions still move the state, but their marks were settled
            // where they started.
            if (!starts)
                continue;
            Mark(i, StartMark(e, (entry & kBoundary) != 0));
        }
    }

    /// Whether an edge starting here is in the result, given its table bit.
    bool StartMark(const EdgeRecord& e, bool boundary) const
    {
        switch (mode_) {
        case SweepMode::All:
            return true;
        case SweepMode::Input0:
            return e.input == 0;
        case SweepMode::Input1:
            return e.input == 1;
        default:
            break;
        }
        // Along the boundary the table bit would depend on which of the two coinciding edges comes
        // first, so the shared bit decides.
        if (LineMode(mode_) && e.input == 0 && (e.flags & kEdgeShared))
            return mode_ == SweepMode::LineInside; // a line along the region's boundary is inside
        return boundary;
    }

    /// The states just left and just right of a vertical edge, from the edges below its lower end.
    void StatesBelow(const std::vector<std::size_t>& list, std::int32_t x, std::int32_t y,
                     std::uint8_t& state, TagState& tags) const
    {
        const auto& table = Table(mode_ == SweepMode::Union ? SweepMode::All : mode_);
        for (std::size_t i : list) {
            const EdgeRecord& e = edges_[i];
            // The list runs bottom to top at x, so the first edge above y ends the walk; an edge
            // through the lower end itself counts as below.
            if (CompareHeight(e, x, y) > 0)
                break;
            if (mode_ == SweepMode::Union)
                tags.Cross(e.input);
            else
                state = table[static_cast<std::size_t>(state * 2 + InputBit(e))] & kStateMask;
        }
    }

    void MarkVerticals(const std::vector<std::size_t>& verticals, const std::vector<std::size_t>& left,
                       const std::vector<std::size_t>& right, std::int32_t x)
    {
        for (std::size_t k = 0; k < verticals.size(); ++k) {
            const std::size_t i = verticals[k];
            const EdgeRecord& e = edges_[i];
            // These modes depend on the input alone, so the areas on both sides need not be found.
            if (!TableMode(mode_) && mode_ != SweepMode::Union) {
                Mark(i, StartMark(e, true));
                continue;
            }
            std::vector<std::size_t> leftList;
            for (std::size_t j : left)
                if (!(edges_[j].flags & kEdgeVertical))
                    leftList.push_back(j);
            std::uint8_t leftState = 0, rightState = 0;
            TagState leftTags, rightTags;
            // The store is split, so no edge meets the vertical between its ends, and the states
            // found at its lower end hold for its whole height.
            StatesBelow(leftList, x, e.first.y, leftState, leftTags);
            StatesBelow(right, x, e.first.y, rightState, rightTags);
            // Of identical verticals the first one carries the mark, so that a shared side enters
            // the result once. Line modes do not use this, as a line edge may follow the region
            // edge it coincides with.
            const bool sameBelow = k > 0 && SameSegment(edges_[verticals[k - 1]], e);
            if (mode_ == SweepMode::Union) {
                // A vertical with the union on both sides is interior to it.
                Mark(i, !sameBelow && !(leftTags.count > 0 && rightTags.count > 0));
                continue;
            }
            const std::uint8_t target = TargetState(mode_);
            const bool either = leftState == target || rightState == target;
            if (LineMode(mode_))
                Mark(i, e.input == 0 && StartMark(e, either));
            else
                Mark(i, !sameBelow && either);
        }
    }

    /// A boundary shared by both operands is interior to the result: identical neighbours that both
    /// start here and are both marked lose their marks.
    void ClearSharedMarks(const std::vector<std::size_t>& list, std::int32_t x)
    {
        // The flags are read anew for each pair, so of three identical marked edges the first two
        // cancel and the third keeps its mark.
        for (std::size_t k = 0; k + 1 < list.size(); ++k) {
            const std::size_t a = list[k], b = list[k + 1];
            if (SameSegment(edges_[a], edges_[b]) && Starts(a, x) && Starts(b, x) &&
                (edges_[a].flags & kEdgeResult) && (edges_[b].flags & kEdgeResult)) {
                Mark(a, false);
                Mark(b, false);
            }
        }
    }

    std::vector<EdgeRecord>& edges_;
    SweepMode mode_;
};

void RecordError(MessageNumber text)
{
    ErrSet(kErrGeometry, MsgText(text), ErrArgKind::Text);
}

bool Marked(const EdgeRecord& e)
{
    return (e.flags & kEdgeResult) && !(e.flags & kEdgeTaken);
}

double EdgeLength(const EdgeRecord& e)
{
    return std::hypot(static_cast<double>(e.second.x) - e.first.x,
                      static_cast<double>(e.second.y) - e.first.y);
}

/// A chain of result edges: its points from the first end (front) to the second end (back).
struct Chain
{
    std::deque<MapPoint> points;
    bool open = true;
};

/// Joins the result edges into chains.
class ChainBuilder
{
public:
    // Sets the budget of point entries. An edge costs at most 3, one to extend a chain and two to
    // join another, so 4 per edge is enough and it is kChainPointEntriesMax that can stop a large
    // result.
    ChainBuilder(std::size_t edgeCount, bool lines)
        : entriesMax_(std::min(4 * edgeCount, kChainPointEntriesMax)), lines_(lines)
    {
    }

    int Add(const EdgeRecord& e)
    {
        for (std::size_t c = 0; c < chains_.size(); ++c) {
            Chain& chain = chains_[c];
            // A closed ring takes no more edges, so another ring touching it at a vertex starts a
            // chain of its own.
            if (!chain.open)
                continue;
            if (chain.points.front() == e.first || chain.points.front() == e.second) {
                if (!TakeEntries(1))
                    return -1;
                chain.points.push_front(chain.points.front() == e.first ? e.second : e.first);
                return Settle(c);
            }
            if (chain.points.back() == e.first || chain.points.back() == e.second) {
                if (!TakeEntries(1))
                    return -1;
                chain.points.push_back(chain.points.back() == e.first ? e.second : e.first);
                return Settle(c);
            }
        }
        if (OpenCount() >= kChainRecordsMax) {
            RecordError(kMsgChainRecordsFull);
            return -1;
        }
        if (!TakeEntries(2))
            return -1;
        // The first edge sets the direction of a new chain. A line edge from (0,0) to (10,0) with
        // kEdgeReversed starts it as (10,0), (0,0); a region edge starts from its second end
        // whatever the bit says.
        const bool keepDirection = lines_ && !(e.flags & kEdgeReversed);
        chains_.push_back({keepDirection ? std::deque<MapPoint>{e.first, e.second}
                                         : std::deque<MapPoint>{e.second, e.first},
                           true});
        return 0;
    }

    /// Writes the chains as parts. -1 for a ring that does not close or when the parts do not fit.
    int Write(ShapeList& out) const
    {
        std::vector<std::vector<MapPoint>> parts;
        std::size_t places = 0;
        for (const Chain& chain : chains_) {
            // A region's boundary must close; a chain left open here fails the whole result, and
            // out stays unchanged.
            if (!lines_ && chain.open) {
                RecordError(kMsgRingNotClosed);
                return -1;
            }
            std::vector<MapPoint> pts;
            for (const MapPoint& p : chain.points)
                if (pts.empty() || !(pts.back() == p))
                    pts.push_back(p);
            // A closed chain repeats its first point at the end, and the part is stored without
            // it: A B C A becomes A B C.
            if (!lines_ && pts.size() > 1 && pts.front() == pts.back())
                pts.pop_back();
            if (pts.size() < (lines_ ? 2u : 3u))
                continue;
            // A part takes one place for its header and one per point: rings of 4 and 3 points
            // take 5 + 4 = 9.
            if (places + 3 > kResultPlacesMax || places + pts.size() + 1 > kResultPlacesMax) {
                ErrSet(kErrNoRoom);
                return -1;
            }
            places += pts.size() + 1;
            parts.push_back(std::move(pts));
        }
        out = ShapeFromParts(parts);
        return 0;
    }

private:
    bool TakeEntries(std::size_t n)
    {
        // The total just grows; closing or joining chains gives nothing back.
        if (entries_ + n > entriesMax_) {
            ErrSet(kErrNoRoom);
            return false;
        }
        entries_ += n;
        return true;
    }

    std::size_t OpenCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(chains_.begin(), chains_.end(), [](const Chain& c) { return c.open; }));
    }

    /// After chain c grew: closes it when its ends meet, else joins another open chain that ends
    /// where it does.
    int Settle(std::size_t c)
    {
        Chain& chain = chains_[c];
        if (chain.points.front() == chain.points.back()) {
            chain.open = false;
            return 0;
        }
        for (std::size_t d = 0; d < chains_.size(); ++d) {
            if (d == c || !chains_[d].open)
                continue;
            std::deque<MapPoint>& other = chains_[d].points;
            const bool atFront =
                other.front() == chain.points.front() || other.back() == chain.points.front();
            const bool atBack = other.front() == chain.points.back() || other.back() == chain.points.back();
            if (!atFront && !atBack)
                continue;
            if (!TakeEntries(2))
                return -1;
            // The other chain is turned so that it ends where this one begins, which keeps this
            // chain's direction, and its shared point is left out: [B,C] and [B,A] become [A,B,C].
            if (atFront) {
                if (other.front() == chain.points.front())
                    std::reverse(other.begin(), other.end());
                chain.points.insert(chain.points.begin(), other.begin(), other.end() - 1);
            } else {
                if (other.back() == chain.points.back())
                    std::reverse(other.begin(), other.end());
                chain.points.insert(chain.points.end(), other.begin() + 1, other.end());
            }
            // The erase invalidates the references chain and other and shifts later chains down by
            // one: with d = 1 and c = 3 the grown chain is now at 2.
            chains_.erase(chains_.begin() + static_cast<std::ptrdiff_t>(d));
            const std::size_t merged = d < c ? c - 1 : c;
            // Two chains can meet at both ends, and the join then completes a ring.
            if (chains_[merged].points.front() == chains_[merged].points.back())
                chains_[merged].open = false;
            return 0;
        }
        return 0;
    }

    std::vector<Chain> chains_;
    std::size_t entries_ = 0;
    std::size_t entriesMax_;
    bool lines_;
};

/// The area between the marked edges over one position, in steps that end where a marked edge ends.
int AreaOver(const std::vector<EdgeRecord>& edges, const Position& at, double& sum)
{
    std::vector<std::size_t> marked;
    for (std::size_t i : at.right)
        if (edges[i].flags & kEdgeResult)
            marked.push_back(i);
    // Between two positions edges can end but none start, so these ends and the next position cut
    // the stretch into slabs with a fixed set of edges.
    std::vector<std::int32_t> stops;
    for (std::size_t i : marked)
        if (edges[i].second.x < at.next)
            stops.push_back(edges[i].second.x);
    if (at.next != kLastPosition)
        stops.push_back(at.next);
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    double from = at.x;
    for (std::int32_t stop : stops) {
        const double to = stop;
        std::vector<std::size_t> spanning;
        for (std::size_t i : marked)
            if (edges[i].second.x >= stop)
                spanning.push_back(i);
        // Marked edges bound the area in pairs of lower and upper, so an odd number means that a
        // border is missing.
        if (spanning.size() % 2 != 0) {
            RecordError(kMsgAreaOddEdges);
            return -1;
        }
        for (std::size_t k = 0; k + 1 < spanning.size(); k += 2) {
            const EdgeRecord& low = edges[spanning[k]];
            const EdgeRecord& high = edges[spanning[k + 1]];
            const double h0 = HeightAt(high, from) - HeightAt(low, from);
            const double h1 = HeightAt(high, to) - HeightAt(low, to);
            // Adds twice the trapezoid, which SwpResultArea halves at the end. A square of side 10
            // gives (10 + 10) * 10 = 200 here and an area of 100.
            sum += std::fabs((h0 + h1) * (to - from));
        }
        from = to;
    }
    return 0;
}

bool BuildsLines(const EdgeStore& store, SweepMode mode)
{
    // Lets a single input that holds lines come out as lines; other results must be closed rings.
    return LineMode(mode) || (mode == SweepMode::Input0 && store.lineFlag[0]) ||
           (mode == SweepMode::Input1 && store.lineFlag[1]);
}

} // namespace

int SwpCheckPairing(EdgeStore& store)
{
    // A store with its status set counts as meeting, without a pass.
    if (store.status != 0)
        return 1;
    ErrSet(kErrNone);
    int answer = 0;
    ModePass pass(store, SweepMode::All);
    const int result = pass.Run([&](const Position& at) {
        // Regions that lie apart show their edges from bottom to top in pairs of one input, as 0 0
        // 1 1. Overlap gives 0 1 0 1 and nesting 1 0 0 1, and both break the first pair.
        for (std::size_t k = 0; k < at.right.size(); k += 2)
            if (k + 1 >= at.right.size() ||
                store.edges[at.right[k]].input != store.edges[at.right[k + 1]].input) {
                answer = 1;
                return -1;
            }
        return 0;
    });
    // The consumer also returns -1 to stop early, so the answer is looked at before the result is
    // taken for a failure.
    if (answer == 1)
        return 1;
    return result < 0 ? -1 : 0;
}

int SwpCopyResultEdges(EdgeStore& source, EdgeStore& target, SweepMode mode, std::uint8_t tag)
{
    target.lineFlag = source.lineFlag;
    ModePass pass(source, mode);
    return pass.Run([&](const Position& at) {
        for (std::size_t i : at.starting) {
            EdgeRecord& e = source.edges[i];
            if (!Marked(e))
                continue;
            // On a full target the edges copied so far stay in it, so the caller must drop it
            // after -1.
            if (target.edges.size() >= target.capacity) {
                ErrSet(kErrNoRoom);
                return -1;
            }
            EdgeRecord copy = e;
            // The copies share one tag, whichever input they came from, and the marks of this pass
            // are left behind.
            copy.input = tag;
            copy.flags = static_cast<std::uint8_t>(copy.flags & (kEdgeReversed | kEdgeVertical));
            target.edges.push_back(copy);
            e.flags |= kEdgeTaken;
        }
        return 0;
    });
}

int SwpBuildResultParts(EdgeStore& store, SweepMode mode, ShapeList& out)
{
    ChainBuilder chains(store.edges.size(), BuildsLines(store, mode));
    ModePass pass(store, mode);
    const int result = pass.Run([&](const Position& at) {
        // Edges arrive by their start, left to right, so a ring can grow as several chains that
        // Settle joins later.
        for (std::size_t i : at.starting) {
            EdgeRecord& e = store.edges[i];
            if (!Marked(e))
                continue;
            e.flags |= kEdgeTaken;
            if (chains.Add(e) < 0)
                return -1;
        }
        return 0;
    });
    if (result < 0)
        return -1;
    return chains.Write(out);
}

int SwpResultArea(EdgeStore& store, SweepMode mode, double& area)
{
    double sum = 0.0;
    ModePass pass(store, mode);
    const int result = pass.Run([&](const Position& at) { return AreaOver(store.edges, at, sum); });
    // Set on failure too, with the sum of the slabs handled so far; the result tells whether to
    // use it.
    area = sum / 2.0;
    return result;
}

int SwpResultLength(EdgeStore& store, SweepMode mode, double& length)
{
    double sum = 0.0;
    ModePass pass(store, mode);
    const int result = pass.Run([&](const Position& at) {
        // An edge is measured at the position where it starts, so its full length is added once.
        for (std::size_t i : at.starting) {
            EdgeRecord& e = store.edges[i];
            if (!Marked(e))
                continue;
            sum += EdgeLength(e);
            e.flags |= kEdgeTaken;
        }
        return 0;
    });
    length = sum;
    return result;
}
