// A grid of rectangles in memory, for runs that search the same features many times: a query
// visits the index of each rectangle that meets the search rectangle once, in ascending order (the
// order the rectangles were given). The cells lie in one array, each cell's members ascending with
// their rectangles, so that a query within one cell (a point, as a rule) reads one run of memory
// and needs no sorting.
#pragma once

#include "geometry/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ana {

class RectGrid
{
public:
    /// Builds the grid over the rectangles, with about two cells a rectangle: regions span several
    /// cells each, and a point query reads one cell.
    void Build(std::vector<MapRect> rects)
    {
        rects_ = std::move(rects);
        extent_ = kEmptyRect;
        for (const MapRect& r : rects_) {
            extent_.xmin = std::min(extent_.xmin, r.xmin);
            extent_.ymin = std::min(extent_.ymin, r.ymin);
            extent_.xmax = std::max(extent_.xmax, r.xmax);
            extent_.ymax = std::max(extent_.ymax, r.ymax);
        }
        const double n = std::max<double>(1, static_cast<double>(rects_.size()) * 2);
        side_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(n))), 1, 1024);
        perX_ = side_ / std::max(1.0, static_cast<double>(extent_.xmax) - extent_.xmin);
        perY_ = side_ / std::max(1.0, static_cast<double>(extent_.ymax) - extent_.ymin);
        // Count each cell's members, then place them in rectangle order.
        start_.assign(static_cast<std::size_t>(side_) * side_ + 1, 0);
        for (const MapRect& r : rects_)
            ForCells(r, [&](std::size_t cell) { ++start_[cell + 1]; });
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        members_.resize(start_.back());
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (std::uint32_t i = 0; i < rects_.size(); ++i)
            ForCells(rects_[i], [&](std::size_t cell) { members_[next[cell]++] = {rects_[i], i}; });
        seen_.assign(rects_.size(), 0);
    }

    /// Visits the indexes of the rectangles that meet r: the first non-zero result of visit, else 0.
    template <typename Visit> int Query(const MapRect& r, Visit&& visit)
    {
        if (rects_.empty() || !Meet(extent_, r))
            return 0;
        const int c0 = Column(r.xmin), c1 = Column(r.xmax), r0 = Row(r.ymin), r1 = Row(r.ymax);
        if (c0 == c1 && r0 == r1) {
            const std::size_t cell = static_cast<std::size_t>(r0) * side_ + c0;
            for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k)
                if (const Member& m = members_[k]; Meet(m.rect, r))
                    if (const int stop = visit(m.index); stop != 0)
                        return stop;
            return 0;
        }
        ++tick_;
        candidates_.clear();
        ForCells(r, [&](std::size_t cell) {
            for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k)
                if (const Member& m = members_[k]; seen_[m.index] != tick_) {
                    seen_[m.index] = tick_;
                    if (Meet(m.rect, r))
                        candidates_.push_back(m.index);
                }
        });
        std::sort(candidates_.begin(), candidates_.end());
        for (std::uint32_t i : candidates_)
            if (const int stop = visit(i); stop != 0)
                return stop;
        return 0;
    }

private:
    /// A rectangle in a cell, kept beside its index so that a query reads the cell alone.
    struct Member
    {
        MapRect rect;
        std::uint32_t index;
    };

    /// Closed intervals: rectangles that share an edge or a corner meet.
    static bool Meet(const MapRect& a, const MapRect& b)
    {
        return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
    }
    int Column(std::int32_t x) const
    {
        return std::clamp(static_cast<int>((static_cast<double>(x) - extent_.xmin) * perX_), 0, side_ - 1);
    }
    int Row(std::int32_t y) const
    {
        return std::clamp(static_cast<int>((static_cast<double>(y) - extent_.ymin) * perY_), 0, side_ - 1);
    }

    template <typename F> void ForCells(const MapRect& r, F each) const
    {
        const int c0 = Column(r.xmin), c1 = Column(r.xmax), r0 = Row(r.ymin), r1 = Row(r.ymax);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                each(static_cast<std::size_t>(row) * side_ + col);
    }

    std::vector<MapRect> rects_;
    std::vector<std::uint32_t> start_; // cell c holds members_[start_[c]] up to members_[start_[c + 1]]
    std::vector<Member> members_;      // ascending by index within a cell
    std::vector<std::uint32_t> seen_, candidates_;
    std::uint32_t tick_ = 0;
    MapRect extent_ = kEmptyRect;
    int side_ = 1;
    double perX_ = 1, perY_ = 1; // cells per coordinate unit
};

} // namespace ana
