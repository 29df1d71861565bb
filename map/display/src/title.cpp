// The title element: the page's three title lines, each split into a left, a centre and a right
// part, stacked with equal gaps in the element's world window (page units).
#include "display/title.h"

#include "display/elements.h"
#include "display/page.h"
#include "graf/attr.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "grafscope.h"
#include "sys/events.h"

#include <array>
#include <cmath>

namespace {

constexpr int kMarginPercent = 100; // the left and right margins are 1/100 of the width
constexpr std::uint8_t kAlignLeft = 0;
constexpr std::uint8_t kAlignCentre = 1;
constexpr std::uint8_t kAlignRight = 2;
constexpr std::uint8_t kVerticalCentre = 1;

/// A line's height with its own style, 0 for an empty line.
std::int32_t LineHeight(const TitleLine& line)
{
    if (line.text.empty())
        return 0;
    // The block is measured with the text attributes then in force, so the line's own must be set
    // first. They stay set after the call.
    SGrafSetTextAttr(line.attr);
    return SGrafTextBlockSize(line.text).y;
}

/// Draws one part with the line's style aligned as asked: negative when the text failed.
int DrawPart(const TitleLine& line, const std::string& part, std::uint8_t horizontal, MapPoint at)
{
    if (part.empty())
        return 0;
    // Only the alignments are replaced in this copy; the rest of the line's style is kept.
    // Centring vertically makes the given point the middle of the line's height.
    TextAttr attr = line.attr;
    attr.horizontal = horizontal;
    attr.vertical = kVerticalCentre;
    SGrafSetTextAttr(attr);
    return SGrafDrawTextAt(part, at);
}

} // namespace

// The number of portions decides where they go: one is centred, two go left and right, three fill
// all the places. Further separators stay in the third portion.
TitleParts TitleSplit(std::string_view text)
{
    std::array<std::string_view, 3> portions{};
    int count = 0;
    std::string_view rest = text;
    while (count < 2) {
        const std::size_t bar = rest.find(kTitleSeparator);
        if (bar == std::string_view::npos)
            break;
        portions[static_cast<std::size_t>(count++)] = rest.substr(0, bar);
        rest = rest.substr(bar + 1);
    }
    // Nothing after the last separator adds no portion, so "A" plus a separator is still one
    // portion and is centred. A separator followed by "B" gives an empty left part and "B" on the
    // right.
    if (count == 0 || !rest.empty())
        portions[static_cast<std::size_t>(count++)] = rest;
    TitleParts parts;
    switch (count) {
    case 1:
        parts.centre = portions[0];
        break;
    case 2:
        parts.left = portions[0];
        parts.right = portions[1];
        break;
    default:
        parts.left = portions[0];
        parts.centre = portions[1];
        parts.right = portions[2];
        break;
    }
    return parts;
}

// Measures the lines first, since the gap depends on their total height, then draws from the top
// down. Returns 0 when the title is absent or empty, kDrawUserStop when the poll asks for it, and
// otherwise the first negative drawing result or 0.
DrawResult TitleDraw()
{
    if (PageElementAt(kPageTitle).present == 0)
        return 0;
    if (EvtPoll())
        return kDrawUserStop;
    GrafElementScope element(kElemTitle);
    const MapRect w = SGrafGetWorldWindow(kElemTitle);
    const TitleRecord& title = PageTitle();

    std::array<std::int32_t, kTitleLineCount> heights{};
    std::int64_t total = 0;
    int count = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        heights[i] = LineHeight(title.lines[i]);
        if (heights[i] != 0) {
            total += heights[i];
            ++count;
        }
    }
    if (total == 0)
        return 0;

    const std::int64_t width = std::int64_t{w.xmax} - w.xmin;
    const auto margin = static_cast<std::int32_t>(width / kMarginPercent);
    const std::array<std::int32_t, 3> columns{
        w.xmin + margin, static_cast<std::int32_t>(std::trunc((double(w.xmin) + double(w.xmax)) / 2.0)),
        w.xmax - margin};
    // There is one more gap than lines, as the space above and below counts too. Two lines of 200
    // in a window 1000 high leave gaps of (1000 - 400) / 3 = 200. Lines too tall for the window
    // get no gap and run past its lower edge.
    const std::int64_t gap = std::max<std::int64_t>(0, (std::int64_t{w.ymax} - w.ymin - total) / (count + 1));

    SGrafSetDrawFlags(0);
    DrawResult result = 0;
    std::int64_t y = w.ymax - gap;
    for (std::size_t i = 0; i < heights.size() && result >= 0; ++i) {
        if (heights[i] == 0)
            continue;
        // Here y is the top edge of the line, with larger values higher up, so the centre lies
        // half a height below it.
        const auto centreY = static_cast<std::int32_t>(y - heights[i] / 2);
        y -= gap + heights[i];
        const TitleParts parts = TitleSplit(title.lines[i].text);
        const std::array<std::pair<const std::string*, std::uint8_t>, 3> order{
            {{&parts.left, kAlignLeft}, {&parts.centre, kAlignCentre}, {&parts.right, kAlignRight}}};
        for (std::size_t k = 0; k < order.size() && result >= 0; ++k) {
            const int r = DrawPart(title.lines[i], *order[k].first, order[k].second, {columns[k], centreY});
            // Only a failure is kept, and it ends both loops; a result of zero or more leaves the
            // value alone.
            result = static_cast<DrawResult>(r < 0 ? r : result);
        }
    }
    return result;
}
