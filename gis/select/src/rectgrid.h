// A grid of feature rectangles in memory, for runs that search the same features many times: a
// query visits each feature whose rectangle meets the search rectangle once, in the order the
// features were given.
#pragma once

#include "geometry/mapgeom.h"
#include "geometry/types.h"
#include "sys/ids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace ana {

class RectGrid
{
public:
    /// Builds the grid over the features' rectangles (about two features a cell).
    void Build(const std::vector<FeatureHandle>& features,
               const std::function<MapRect(FeatureHandle)>& rectOf)
    {
        items_ = features;
        rects_.clear();
        extent_ = kEmptyRect;
        for (FeatureHandle h : items_) {
            rects_.push_back(rectOf(h));
            CrdRectUnion(extent_, rects_.back());
        }
        const double n = std::max<double>(1, static_cast<double>(items_.size()) / 2);
        side_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(n))), 1, 1024);
        width_ = std::max(1.0, (static_cast<double>(extent_.xmax) - extent_.xmin) / side_);
        height_ = std::max(1.0, (static_cast<double>(extent_.ymax) - extent_.ymin) / side_);
        cells_.assign(static_cast<std::size_t>(side_) * side_, {});
        for (std::uint32_t i = 0; i < items_.size(); ++i)
            ForCells(rects_[i], [&](std::vector<std::uint32_t>& cell) { cell.push_back(i); });
        seen_.assign(items_.size(), 0);
    }

    /// Visits the features whose rectangle meets r: the first non-zero result of visit, else 0.
    int Query(const MapRect& r, const std::function<int(FeatureHandle)>& visit)
    {
        if (items_.empty() || CrdRectRelation(extent_, r) == RectRelation::Apart)
            return 0;
        ++tick_;
        candidates_.clear();
        ForCells(r, [&](std::vector<std::uint32_t>& cell) {
            for (std::uint32_t i : cell)
                if (seen_[i] != tick_) {
                    seen_[i] = tick_;
                    if (CrdRectRelation(rects_[i], r) != RectRelation::Apart)
                        candidates_.push_back(i);
                }
        });
        std::sort(candidates_.begin(), candidates_.end());
        for (std::uint32_t i : candidates_)
            if (const int stop = visit(items_[i]); stop != 0)
                return stop;
        return 0;
    }

private:
    int Column(double x) const
    {
        return std::clamp(static_cast<int>((x - extent_.xmin) / width_), 0, side_ - 1);
    }
    int Row(double y) const
    {
        return std::clamp(static_cast<int>((y - extent_.ymin) / height_), 0, side_ - 1);
    }

    template <typename F> void ForCells(const MapRect& r, F each)
    {
        const int c0 = Column(r.xmin), c1 = Column(r.xmax), r0 = Row(r.ymin), r1 = Row(r.ymax);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                each(cells_[static_cast<std::size_t>(row) * side_ + col]);
    }

    std::vector<FeatureHandle> items_;
    std::vector<MapRect> rects_;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> seen_, candidates_;
    std::uint32_t tick_ = 0;
    MapRect extent_ = kEmptyRect;
    int side_ = 1;
    double width_ = 1, height_ = 1;
};

} // namespace ana
