// The split of the intersection sweep: cuts edges where they cross or touch, until edges meet
// only at their ends.
#include "geometry/sweep.h"
#include "geometry_messages.h"
#include "sweep_exact.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

/// A cut point on an edge and the sweep position at which the cut was found.
struct Cut
{
    MapPoint at;
    // The larger first-end x of the two edges that met. CutPiece hands it on as waitsFrom to the
    // piece that starts at this cut.
    std::int32_t foundAt;
};

/// An edge during the split: its record and the position from which a cut piece waits for the
/// sweep to reach its first end.
struct Piece
{
    EdgeRecord edge;
    // Equals edge.first.x for an edge that was never cut, so MostWaiting does not count it.
    std::int32_t waitsFrom;
};

/// Rounds num / den (den != 0) half away from zero.
std::int64_t RoundDiv(Wide num, Wide den)
{
    // The sign moves to num so that half is positive and num alone decides the rounding direction:
    // 7 / -2 becomes -7 / 2, and -((7 + 1) / 2) gives -4.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide half = den / 2;
    const Wide q = num >= 0 ? (num + half) / den : -((-num + half) / den);
    return static_cast<std::int64_t>(q);
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool Interior(const EdgeRecord& e, MapPoint p)
{
    // The ends are left out because a cut there yields no new piece, yet ApplyCuts would report a
    // change and the rounds would not settle.
    return !(p == e.first) && !(p == e.second) && OnSegment(e.first, e.second, p);
}

struct SplitRound
{
    // ApplyCuts replaces the caller's vector through this reference, while cuts keeps one list per
    // old index, so each round needs a new SplitRound.
    std::vector<Piece>& pieces;
    std::vector<std::vector<Cut>> cuts;
    std::uint16_t status = 0;

    explicit SplitRound(std::vector<Piece>& p) : pieces(p), cuts(p.size()) {}

    void AddCut(std::size_t edge, MapPoint at, std::int32_t foundAt) { cuts[edge].push_back({at, foundAt}); }

    /// Finds where edges a and b (b not left of a) meet and records the cuts.
    void Relate(std::size_t ia, std::size_t ib)
    {
        const EdgeRecord& a = pieces[ia].edge;
        const EdgeRecord& b = pieces[ib].edge;
        if (SameSegment(a, b))
            return; // cancelled or flagged afterwards
        const bool otherInput = a.input != b.input;
        // The sweep has both edges in hand only once it reaches the later of their first ends.
        const std::int32_t x = std::max(a.first.x, b.first.x);
        bool cut = false;
        const bool touch = OnSegment(a.first, a.second, b.first) || OnSegment(a.first, a.second, b.second) ||
                           OnSegment(b.first, b.second, a.first) || OnSegment(b.first, b.second, a.second);
        // These two loops cut at existing ends, so nothing is rounded. With a from (0,0) to (10,0)
        // and b from (4,0) to (14,0), a is cut at (4,0) and b at (10,0); both then hold the piece
        // (4,0) to (10,0), which CancelAndFlag resolves.
        for (MapPoint p : {b.first, b.second})
            if (Interior(a, p)) {
                AddCut(ia, p, x);
                cut = true;
            }
        for (MapPoint p : {a.first, a.second})
            if (Interior(b, p)) {
                AddCut(ib, p, x);
                cut = true;
            }
        if (!touch) {
            const int s1 = Sign(Cross(a.first, a.second, b.first)),
                      s2 = Sign(Cross(a.first, a.second, b.second));
            const int s3 = Sign(Cross(b.first, b.second, a.first)),
                      s4 = Sign(Cross(b.first, b.second, a.second));
            // A crossing needs the ends of each edge strictly on opposite sides of the other. This
            // also rules out parallel edges, so d below is not zero.
            if (s1 * s2 >= 0 || s3 * s4 >= 0)
                return; // apart
            // The crossing lies at a.first + (s / d) * (a.second - a.first). For a from (0,0) to
            // (10,10) and b from (0,10) to (10,0), d is 200 and s is 100, which gives (5,5).
            const Wide d = static_cast<Wide>(Diff(b.second.x, b.first.x)) * Diff(a.second.y, a.first.y) -
                           static_cast<Wide>(Diff(b.second.y, b.first.y)) * Diff(a.second.x, a.first.x);
            const Wide s = static_cast<Wide>(Diff(b.second.x, b.first.x)) * Diff(b.first.y, a.first.y) -
                           static_cast<Wide>(Diff(b.second.y, b.first.y)) * Diff(b.first.x, a.first.x);
            // Multiplying before the division leaves a single rounding at the end. The rounded
            // point may lie slightly off both edges, so their pieces bend and can meet other edges
            // anew; that is why the split runs in rounds.
            const MapPoint p{Clamp32(a.first.x + RoundDiv(s * Diff(a.second.x, a.first.x), d)),
                             Clamp32(a.first.y + RoundDiv(s * Diff(a.second.y, a.first.y), d))};
            // Rounding can land on an end of one edge. Then only the other edge is cut, and it
            // bends to that end.
            if (!(p == a.first) && !(p == a.second))
                AddCut(ia, p, x);
            if (!(p == b.first) && !(p == b.second))
                AddCut(ib, p, x);
            cut = true;
        }
        // Contacts within one input are cut as well but leave the status alone.
        if (otherInput) {
            status |= kStoreTouches;
            if (cut)
                status |= kStoreSplit;
        }
    }

    /// Relates every pair of edges whose rectangles meet, sweeping over their first ends.
    void FindCuts()
    {
        std::vector<std::size_t> order(pieces.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorting indices keeps pieces and cuts aligned, and the order by first x ensures that the
        // b passed to Relate is not left of a.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return pieces[a].edge.first.x < pieces[b].edge.first.x;
        });
        std::vector<std::size_t> active;
        for (std::size_t i : order) {
            const EdgeRecord& e = pieces[i].edge;
            // The comparison is strict because an edge ending exactly at this x can still touch
            // the new one.
            std::erase_if(active, [&](std::size_t a) { return pieces[a].edge.second.x < e.first.x; });
            const std::int32_t ylo = std::min(e.first.y, e.second.y), yhi = std::max(e.first.y, e.second.y);
            for (std::size_t a : active) {
                const EdgeRecord& o = pieces[a].edge;
                if (std::max(o.first.y, o.second.y) >= ylo && std::min(o.first.y, o.second.y) <= yhi)
                    Relate(a, i);
            }
            active.push_back(i);
        }
    }

    /// Replaces every edge that has cuts by its pieces; true when anything was cut.
    bool ApplyCuts()
    {
        std::vector<Piece> next;
        bool any = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (cuts[i].empty()) {
                next.push_back(pieces[i]);
                continue;
            }
            any = true;
            CutPiece(pieces[i], cuts[i], next);
        }
        pieces = std::move(next);
        return any;
    }

    static void CutPiece(const Piece& piece, std::vector<Cut>& at, std::vector<Piece>& out)
    {
        const EdgeRecord& e = piece.edge;
        const std::int64_t dx = Diff(e.second.x, e.first.x), dy = Diff(e.second.y, e.first.y);
        // The dot product with the edge direction orders the cuts even where rounding moved them
        // off the line. On an edge from (0,0) to (10,0), cuts at x 7 and 3 score 70 and 30, so the
        // pieces run 0 to 3, 3 to 7 and 7 to 10.
        auto along = [&](MapPoint p) {
            return static_cast<Wide>(Diff(p.x, e.first.x)) * dx +
                   static_cast<Wide>(Diff(p.y, e.first.y)) * dy;
        };
        std::stable_sort(at.begin(), at.end(),
                         [&](const Cut& a, const Cut& b) { return along(a.at) < along(b.at); });
        // Split flags describe single ends, so emit sets them for each piece; the shared flag is
        // decided later, in CancelAndFlag.
        const auto kept =
            static_cast<std::uint8_t>(e.flags & ~(kEdgeShared | kEdgeSplitFirst | kEdgeSplitSecond));
        MapPoint from = e.first;
        std::uint8_t fromFlag = e.flags & kEdgeSplitFirst;
        std::int32_t waitsFrom = piece.waitsFrom;
        auto emit = [&](MapPoint to, std::uint8_t toFlag) {
            if (from == to)
                return;
            EdgeRecord cut{from, to, e.input, static_cast<std::uint8_t>(kept | fromFlag | toFlag)};
            // Rounding can turn part of a steep edge upright: (0,10) to (1,0) cut at (0,7) starts
            // with (0,10) to (0,7). CancelAndFlag sorts by first and then second end, so equal
            // segments stored in opposite directions would not become neighbours.
            SwpPutInOrder(cut);
            out.push_back({cut, waitsFrom});
        };
        for (const Cut& c : at) {
            // Several edges through one point record the same cut more than once.
            if (c.at == from)
                continue;
            emit(c.at, kEdgeSplitSecond);
            from = c.at;
            fromFlag = kEdgeSplitFirst;
            waitsFrom = c.foundAt;
        }
        emit(e.second, e.flags & kEdgeSplitSecond);
    }
};

/// The most cut pieces waiting at once for the sweep to reach their first end.
std::size_t MostWaiting(const std::vector<Piece>& pieces)
{
    // Each wait adds one at its start and takes one off at its end, and the running sum gives the
    // load. Waits from 2 to 8 and from 5 to 9 reach 2 at x 5. A wait ending where another starts
    // cancels out in one entry, so the two do not overlap.
    std::map<std::int32_t, std::int64_t> changes;
    for (const Piece& p : pieces)
        if (p.waitsFrom < p.edge.first.x) {
            ++changes[p.waitsFrom];
            --changes[p.edge.first.x];
        }
    std::int64_t now = 0, most = 0;
    for (const auto& [x, change] : changes) {
        now += change;
        most = std::max(most, now);
    }
    return static_cast<std::size_t>(most);
}

/// Cancels identical edges of one input in pairs and flags identical edges of different inputs.
std::vector<EdgeRecord> CancelAndFlag(const std::vector<Piece>& pieces, std::uint16_t& status)
{
    std::vector<EdgeRecord> edges;
    for (const Piece& p : pieces)
        if (!(p.edge.first == p.edge.second))
            edges.push_back(p.edge);
    auto bySegment = [](const EdgeRecord& a, const EdgeRecord& b) {
        if (!(a.first == b.first))
            return a.first.x < b.first.x || (a.first.x == b.first.x && a.first.y < b.first.y);
        if (!(a.second == b.second))
            return a.second.x < b.second.x || (a.second.x == b.second.x && a.second.y < b.second.y);
        // Input comes last so that, within a group of equal segments, the copies of one input form
        // one run.
        return a.input < b.input;
    };
    std::stable_sort(edges.begin(), edges.end(), bySegment);
    std::vector<EdgeRecord> kept;
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t groupEnd = i;
        while (groupEnd < edges.size() && SameSegment(edges[groupEnd], edges[i]))
            ++groupEnd;
        const std::size_t groupStart = kept.size();
        for (std::size_t j = i; j < groupEnd;) {
            std::size_t inputEnd = j;
            while (inputEnd < groupEnd && edges[inputEnd].input == edges[j].input)
                ++inputEnd;
            // An odd run leaves its first copy, an even run nothing. Three copies from one input
            // and one from another keep two edges, both flagged shared; two copies and one keep a
            // single edge, not flagged here.
            if ((inputEnd - j) % 2 == 1)
                kept.push_back(edges[j]);
            j = inputEnd;
        }
        if (kept.size() - groupStart > 1) {
            status |= kStoreShared;
            for (std::size_t k = groupStart; k < kept.size(); ++k)
                kept[k].flags |= kEdgeShared;
        }
        i = groupEnd;
    }
    return kept;
}

/// True when the edges still cross or touch away from their ends: rounding the last cuts to map
/// units made new contacts.
bool StillCrossing(std::vector<Piece>& pieces)
{
    // Only the cut lists of this check matter: without ApplyCuts the pieces stay as they are, and
    // its status is dropped.
    SplitRound check(pieces);
    check.FindCuts();
    return std::any_of(check.cuts.begin(), check.cuts.end(),
                       [](const std::vector<Cut>& c) { return !c.empty(); });
}

} // namespace

// Returns 0, or -1 with the error set. When the split does not settle or too many pieces wait,
// target has received only lineFlag; when the store is full, it also has the status and as many
// edges as fit, in sweep order.
int SwpSplitEdges(const EdgeStore& source, EdgeStore& target, int rounds)
{
    std::vector<Piece> pieces;
    pieces.reserve(source.edges.size());
    for (const EdgeRecord& e : source.edges) {
        EdgeRecord edge = e;
        edge.flags = static_cast<std::uint8_t>(edge.flags & ~(kEdgeResult | kEdgeTaken | kEdgeShared));
        if (!(edge.first == edge.second))
            pieces.push_back({edge, edge.first.x});
    }
    std::uint16_t status = 0;
    bool settled = false;
    for (int round = 0; round < rounds && !settled; ++round) {
        SplitRound split(pieces);
        split.FindCuts();
        status |= split.status;
        settled = !split.ApplyCuts();
    }
    target.lineFlag = source.lineFlag;
    // The last round allowed may have applied cuts that no round has examined yet, so running out
    // of rounds is an error only if contacts remain.
    if (!settled && StillCrossing(pieces)) {
        ErrSet(kErrGeometry, MsgText(kMsgSweepNotSettled), ErrArgKind::Text);
        return -1;
    }
    if (MostWaiting(pieces) > kSweepPendingCapacity) {
        ErrSet(kErrGeometry, MsgText(kMsgSweepPendingFull), ErrArgKind::Text);
        return -1;
    }
    std::vector<EdgeRecord> edges = CancelAndFlag(pieces, status);
    std::stable_sort(edges.begin(), edges.end(), SwpEdgeBefore);
    target.status |= status;
    // The sizes are unsigned, so subtracting from a store already over capacity would wrap to a
    // huge room.
    const std::size_t room =
        target.capacity > target.edges.size() ? target.capacity - target.edges.size() : 0;
    if (edges.size() > room) {
        target.edges.insert(target.edges.end(), edges.begin(),
                            edges.begin() + static_cast<std::ptrdiff_t>(room));
        ErrSet(kErrGeometry, MsgText(kMsgEdgeStoreFull), ErrArgKind::Text);
        return -1;
    }
    target.edges.insert(target.edges.end(), edges.begin(), edges.end());
    return 0;
}
