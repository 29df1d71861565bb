// Fitting a legend's row texts to their room: the size at which the widest row fits beside its
// swatch and the tallest in its row, shared by the map legend and the theme legends.
#pragma once

#include "geometry/numeric.h"
#include "graf/text.h"
#include "sys/textattr.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

/// The widest and the tallest of the texts, each measured with a blank before and after it, in
/// the style given (which becomes the current text style).
inline std::pair<double, double> LegendTextExtent(const TextAttr& style,
                                                  const std::vector<std::string>& texts)
{
    SGrafSetTextAttr(style);
    double widest = 0, tallest = 0;
    for (const std::string& text : texts) {
        const MapPoint size = SGrafTextBlockSize(" " + text + " ");
        widest = std::max<double>(widest, size.x);
        tallest = std::max<double>(tallest, size.y);
    }
    return {widest, tallest};
}

/// The point size (hundredths) at which every text fits `room` wide and `rowHeight` high: the
/// size scaled by room / widest, and then by rowHeight / tallest, as the legends' layout gives it.
/// A font comes in whole device pixels, so a size scaled in proportion can still draw wider than
/// the room (at a few pixels high, by a tenth): the texts are measured again at the size found,
/// which is lowered a twentieth at a time while the widest is still too wide. A size that fits
/// from the start is kept.
inline std::uint16_t LegendFitSize(TextAttr style, const std::vector<std::string>& texts, double room,
                                   double rowHeight)
{
    auto [widest, tallest] = LegendTextExtent(style, texts);
    double points = style.size;
    if (widest > room && widest > 0) {
        points *= room / widest;
        tallest *= room / widest;
    }
    if (tallest > rowHeight && tallest > 0)
        points *= rowHeight / tallest;
    auto size = static_cast<std::uint16_t>(DblToInt32Clamped(points, 0, 65535));
    if (size == style.size)
        return size;
    constexpr int kSteps = 40; // 0.95^40: down to an eighth of the estimate
    for (int step = 0; step < kSteps && size > 1; ++step) {
        style.size = size;
        if (LegendTextExtent(style, texts).first <= room)
            break;
        size = static_cast<std::uint16_t>(std::min<int>(size - 1, size * 19 / 20));
    }
    return size;
}
