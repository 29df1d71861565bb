// Hints painted into empty windows. See windowhint.h.
#include "windowhint.h"

#include "platform/dc.h"
#include "platform/font.h"

#include <algorithm>
#include <vector>

namespace {

/// The hint's distance from the window's edges, in logical pixels.
constexpr int kHintMargin = 8;

/// The words of a text in lines no wider than the width (a word wider than it stands alone).
std::vector<std::string> WrapText(DcHandle dc, const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + ' ' + word;
        if (!line.empty() && DcGetTextExtent(dc, longer).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

void PaintWindowHint(WindowHandle window, const std::string& hint, int top)
{
    DcGuard dc(window);
    if (!dc)
        return;
    DeviceRect r = DcClientRect(dc.Get());
    r.ymax -= top; // device y grows upward
    if (r.ymax <= r.ymin)
        return;
    DcSetBrush(dc.Get(), SolidBrush(kRgbWhite));
    DcRectangle(dc.Get(), r, ShapePartsMode::Fill);
    DcSetFont(dc.Get(), FontDefault());
    DcSetTextColour(dc.Get(), kRgbBlack);
    int y = r.ymax - kHintMargin;
    for (const std::string& line : WrapText(dc.Get(), hint, r.Width() - 2 * kHintMargin)) {
        DcMoveTo(dc.Get(), {kHintMargin, y});
        DcTextOut(dc.Get(), line);
        y -= DcGetTextExtent(dc.Get(), line).height;
    }
}
