// The scan-line filler.
#include "graf/scanfill.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Turns closed rings of points into horizontal spans and hands them to a callback, one scan line
// after another. Each side that is not horizontal becomes an edge, shortened where a corner would
// otherwise count twice, and the edges are sorted by first line. A walk towards larger y then
// keeps the edges crossing the current line in order of x and pairs neighbours, so overlapping
// rings fill by the even-odd rule. The three steps pass their results on through shared lists and
// must run in that order.
struct Edge
{
    std::int32_t start = 0; // first scan line
    bool skip = true;       // a header, a part's closing point or a horizontal edge
    bool shortened = false; // the start line was moved one line on
    bool rising = false;    // point i + 1 has the smaller y
};

// An edge during the walk: x is its position on the current line, and bottom is the last line it
// still counts on. The error term decides when the minor coordinate moves.
struct Active
{
    std::int32_t bottom = 0;
    std::int32_t x = 0;
    std::int32_t error = 0;
    std::int32_t incA = 0;
    std::int32_t incB = 0;
    bool yMajor = false;
    std::int8_t step = 1;
};

class ScanFiller
{
public:
    explicit ScanFiller(const PointArea& area) : p_(area.entries) {}

    void Run(const ScanSpanFn& callback)
    {
        SGrafScanBuildEdges();
        SGrafScanSortEdges();
        SGrafScanLoop(callback);
    }

private:
    void SGrafScanBuildEdges()
    {
        edges_.assign(p_.size(), Edge{});
        std::size_t h = 0;
        while (h < p_.size()) {
            // The header's x is the number of points after it. A negative count is taken as 0, so
            // h still moves on, and a count past the end is cut at the last entry.
            const auto k = static_cast<std::size_t>(std::max(0, p_[h].x));
            const std::size_t b = std::min(p_.size() - 1, h + k);
            if (b >= h + 2)
                BuildPart(h + 1, b);
            h = b + 1;
        }
    }

    /// Edges of one ring: points first .. last, the last repeating the first.
    void BuildPart(std::size_t first, std::size_t last)
    {
        const std::int32_t y0 = p_[first].y;
        bool previousDown = false;
        // Looks back from the ring's end, past horizontal sides, for the direction in which the
        // outline arrives at its first point.
        for (std::size_t j = last - 1; j > first; --j)
            if (p_[j].y != y0) {
                previousDown = p_[j].y < y0;
                break;
            }
        std::size_t marked = kNone;
        bool firstFound = false;
        bool firstDown = false;
        for (std::size_t i = first; i < last; ++i) {
            const std::int32_t ya = p_[i].y;
            const std::int32_t yb = p_[i + 1].y;
            if (ya == yb)
                continue;
            const bool down = ya < yb;
            if (!firstFound) {
                firstFound = true;
                firstDown = down;
            }
            Edge& e = edges_[i];
            e.skip = false;
            if (down) {
                // Where two edges in a row run towards larger y, their shared corner must count
                // once. With sides from y 0 to 10 and 10 to 20, the second starts at 11. At a peak
                // or valley both edges keep the corner's line and form a pair.
                e.start = ya + (previousDown ? 1 : 0);
                e.shortened = previousDown;
                marked = kNone;
            } else {
                // Going towards smaller y, the earlier edge has its top at the shared corner, so
                // that one is shortened, even across a horizontal side between them.
                if (!previousDown && marked != kNone)
                    Shorten(marked);
                e.start = yb;
                e.rising = true;
                marked = i;
            }
            previousDown = down;
        }
        // The same rule where the ring closes: the last edge and the first both run towards
        // smaller y.
        if (firstFound && !firstDown && marked != kNone)
            Shorten(marked);
    }

    void Shorten(std::size_t i)
    {
        edges_[i].start += 1;
        edges_[i].shortened = true;
    }

    MapPoint Top(std::size_t i) const { return edges_[i].rising ? p_[i + 1] : p_[i]; }
    MapPoint Bottom(std::size_t i) const { return edges_[i].rising ? p_[i] : p_[i + 1]; }

    void SGrafScanSortEdges()
    {
        pending_.clear();
        for (std::size_t i = 0; i < edges_.size(); ++i)
            if (!edges_[i].skip)
                pending_.push_back(i);
        std::sort(pending_.begin(), pending_.end(), [this](std::size_t a, std::size_t b) {
            if (edges_[a].start != edges_[b].start)
                return edges_[a].start < edges_[b].start;
            return Top(a).x < Top(b).x;
        });
    }

    static void SGrafScanStepEdge(Active& a)
    {
        if (a.yMajor) {
            if (a.error < 0) {
                a.error += a.incA;
            } else {
                a.x += a.step;
                a.error += a.incB;
            }
            return;
        }
        bool moved = false;
        do {
            moved = a.error >= 0;
            a.error += moved ? a.incB : a.incA;
            a.x += a.step;
        } while (!moved);
    }

    Active MakeActive(std::size_t i) const
    {
        const MapPoint top = Top(i);
        const MapPoint bottom = Bottom(i);
        Active a;
        a.x = top.x;
        a.bottom = bottom.y;
        const std::int32_t dx = std::abs(bottom.x - top.x);
        a.step = bottom.x < top.x ? -1 : 1;
        const std::int32_t dy = bottom.y - top.y;
        a.yMajor = dy > dx;
        if (a.yMajor) {
            a.error = 2 * dx - dy;
            a.incA = 2 * dx;
            a.incB = 2 * dx - 2 * dy;
        } else {
            a.error = 2 * dy - dx;
            a.incA = 2 * dy;
            a.incB = 2 * dy - 2 * dx;
        }
        // A shortened edge starts one line below its top point, so x is moved there first.
        if (edges_[i].shortened)
            SGrafScanStepEdge(a);
        return a;
    }

    static void SGrafScanSortActive(std::vector<Active>& list)
    {
        bool exchanged = true;
        while (exchanged) {
            exchanged = false;
            for (std::size_t i = 1; i < list.size(); ++i)
                if (list[i - 1].x > list[i].x) {
                    std::swap(list[i - 1], list[i]);
                    exchanged = true;
                }
        }
    }

    void SGrafScanInsertEdges(std::int32_t y)
    {
        fresh_.clear();
        while (next_ < pending_.size() && edges_[pending_[next_]].start <= y)
            fresh_.push_back(MakeActive(pending_[next_++]));
        if (fresh_.empty())
            return;
        SGrafScanSortActive(fresh_);
        merged_.clear();
        // The merge needs both lists already in order of x.
        std::merge(active_.begin(), active_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(merged_),
                   [](const Active& a, const Active& b) { return a.x < b.x; });
        active_.swap(merged_);
    }

    void SGrafScanLoop(const ScanSpanFn& callback)
    {
        active_.clear();
        next_ = 0;
        if (!pending_.empty()) {
            std::int32_t y = edges_[pending_.front()].start;
            for (;;) {
                // Finished edges go before stepping, and new ones come in after it, since their x
                // already belongs to line y.
                std::erase_if(active_, [y](const Active& a) { return a.bottom < y; });
                for (Active& a : active_)
                    SGrafScanStepEdge(a);
                SGrafScanSortActive(active_);
                SGrafScanInsertEdges(y);
                if (active_.empty() && next_ >= pending_.size())
                    break;
                // After sorting, i is the left edge and i + 1 the right; the callback gets the
                // larger x first.
                for (std::size_t i = 0; i + 1 < active_.size(); i += 2)
                    callback(y, active_[i + 1].x, active_[i].x);
                ++y;
            }
        }
        // The end mark is sent even when there were no edges.
        callback(kScanEndMark, kScanEndMark, kScanEndMark);
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A reference, not a copy: the area must outlive the filler.
    const std::vector<MapPoint>& p_;
    std::vector<Edge> edges_;
    std::vector<std::size_t> pending_;
    std::size_t next_ = 0;
    std::vector<Active> active_, fresh_, merged_;
};

} // namespace

int SGrafScanFill(const PointArea& area, const ScanSpanFn& callback)
{
    ScanFiller filler(area);
    filler.Run(callback);
    return 0;
}
