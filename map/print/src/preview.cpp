// The layouts of the three print modes for the dialogs, the picture of how the page falls on the
// sheets, and the description of the printer the dialogs show.
#include "print/preview.h"

#include "graf/transform.h"
#include "platform/dialog.h"
#include "print/session.h"
#include "qel/message.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <messages/print.h>
#include <utility>

namespace {

constexpr ColourValue kPreviewBackground = ClrExplicit(85, 85, 85);
constexpr ColourValue kPreviewSheet = ClrExplicit(255, 255, 255);
constexpr ColourValue kPreviewPrinted = ClrExplicit(0, 0, 255);
constexpr ColourValue kPreviewMark = ClrExplicit(255, 0, 0);
constexpr int kPreviewInset = 4;
constexpr int kPreviewGap = 2;

std::int32_t Round(double v)
{
    return static_cast<std::int32_t>(std::trunc(v + 0.5));
}

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0; // preview pixels, y downward
};

} // namespace

void PrtReadPageSetup(PageSetupRecord& setup)
{
    const MapRect& v = SGrafGetWorldWindow(kElemVirtualPage);
    const MapRect& f = SGrafGetWorldWindow(kElemFrame);
    setup.width = v.xmax - v.xmin + 1;
    setup.height = v.ymax - v.ymin + 1;
    setup.leftMargin = -v.xmin;
    setup.bottomMargin = -v.ymin;
    setup.rightMargin = setup.width - setup.leftMargin - f.xmax - 1;
    setup.topMargin = v.ymax - f.ymax;
}

MapRect PrtSetupFrame(const PageSetupRecord& setup)
{
    return {0, 0, setup.width - setup.leftMargin - setup.rightMargin - 1,
            setup.height - setup.bottomMargin - setup.topMargin - 1};
}

void PrtBuildLayouts(const PageSetupRecord& setup)
{
    PrintSession& s = PrtSession();
    const MapRect frame = PrtSetupFrame(setup);
    PrtLayout(s.previews[0], s.attr, setup, frame);
    PrtLayoutActualSize(s.previews[0]);
    PrtLayout(s.previews[1], s.attr, setup, frame);
    PrtLayoutFitted(s.previews[1]);
    const PrtGrid grid = PrtTileGrid(s.attr, setup);
    PrintJobAttr attr = s.attr;
    if (grid.turn) {
        std::swap(attr.sheetWidth, attr.sheetHeight);
        attr.printable = {attr.printable.top, attr.printable.left, attr.printable.bottom,
                          attr.printable.right};
        attr.orientation = attr.orientation == 0 ? 1 : 0;
    }
    PrtLayout(s.previews[2], attr, setup, frame);
    PrtLayoutTiled(s.previews[2], grid);
    s.previewWouldTurn = grid.turn;
    s.previewsBuilt = true;
}

void PrtBuildPreviews(PageSetupRecord& setup)
{
    PrtReadPageSetup(setup);
    PrtBuildLayouts(setup);
}

void PrtFreePreviews()
{
    PrintSession& s = PrtSession();
    for (PrintLayout& layout : s.previews)
        layout = PrintLayout{};
    s.previewsBuilt = false;
}

int PrtPreviewSheetCount(int mode)
{
    const PrintSession& s = PrtSession();
    if (mode < 0 || mode > 2)
        return 0;
    return static_cast<int>(s.previews[static_cast<std::size_t>(mode)].tiles.size());
}

std::string PrtOrientationText(bool longForm)
{
    const PrintSession& s = PrtSession();
    const bool landscape = s.attr.orientation != 0;
    std::string text = longForm ? (landscape ? "(Landscape Mode)" : "(Portrait Mode)")
                                : (landscape ? "  (Landscape)" : "  (Portrait)");
    if (s.previewMode == 2 && s.previewWouldTurn)
        text += std::string(" - switching to ") + (landscape ? "Portrait" : "Landscape");
    return text;
}

std::string PrtPrinterLine()
{
    return std::string("Printer:  ") + PrtSetup().userName;
}

namespace {

/// The sheets of a layout as a grid: columns and rows, and the sum of the sheets' widths along the
/// columns and of their heights along the rows.
struct SheetGrid
{
    int columns = 0, rows = 0;
    std::int64_t widthSum = 0, heightSum = 0;
};

SheetGrid GridOf(const PrintLayout& l)
{
    SheetGrid g;
    std::int32_t maxRight = std::numeric_limits<std::int32_t>::min();
    std::int32_t maxTop = std::numeric_limits<std::int32_t>::min();
    for (const PrintTile& t : l.tiles) {
        if (t.page.xmax > maxRight) {
            maxRight = t.page.xmax;
            ++g.columns;
            g.widthSum += t.sheet.xmax - t.sheet.xmin + 1;
        }
        if (t.page.ymax > maxTop) {
            maxTop = t.page.ymax;
            ++g.rows;
            g.heightSum += t.sheet.ymax - t.sheet.ymin + 1;
        }
    }
    return g;
}

/// A tile's grid position (row, column): its place among the page's distinct low x and low y edges.
std::pair<int, int> GridPosition(const PrintLayout& l, const PrintTile& t, const SheetGrid& g)
{
    std::vector<std::int32_t> xs, ys;
    for (const PrintTile& u : l.tiles) {
        if (u.page.xmin < t.page.xmin && std::find(xs.begin(), xs.end(), u.page.xmin) == xs.end())
            xs.push_back(u.page.xmin);
        if (u.page.ymin < t.page.ymin && std::find(ys.begin(), ys.end(), u.page.ymin) == ys.end())
            ys.push_back(u.page.ymin);
    }
    return {std::min<int>(static_cast<int>(ys.size()), g.rows - 1),
            std::min<int>(static_cast<int>(xs.size()), g.columns - 1)};
}

/// Where the sheets stand in the preview: each sheet pw by ph, the first at (xoff, yoff).
struct SheetPlaces
{
    int pw = 0, ph = 0, xoff = 0, yoff = 0;
    int rows = 0;

    Box Entry(int row, int column) const
    {
        Box e;
        e.left = (pw + kPreviewGap) * column + xoff;
        e.right = e.left + pw;
        e.top = (ph + kPreviewGap) * (rows - 1 - row) + yoff;
        e.bottom = e.top + ph;
        return e;
    }
};

/// Fits the grid of sheets into r, keeping the sheets' proportions.
SheetPlaces PlaceSheets(const Box& r, const SheetGrid& g, double sheetW, double sheetH)
{
    const double totalW = sheetW * g.columns, totalH = sheetH * g.rows;
    const double ratio = totalH / totalW;
    const int W = r.right - r.left, H = r.bottom - r.top;
    SheetPlaces p;
    p.rows = g.rows;
    if (totalW > totalH) {
        p.pw = W / g.columns;
        p.xoff = (W % g.columns) / 2;
        const int span = Round(W * ratio);
        p.ph = span / g.rows;
        p.yoff = (H - span) / 2 + (span % g.rows) / 2;
    } else {
        p.ph = H / g.rows;
        p.yoff = (H % g.rows) / 2;
        const int span = Round(H / ratio);
        p.pw = span / g.columns;
        p.xoff = (W - span) / 2 + (span % g.columns) / 2;
    }
    p.pw -= kPreviewGap;
    p.ph -= kPreviewGap;
    p.xoff += r.left + 1;
    p.yoff += r.top + 1;
    return p;
}

/// The blank bands of a scaled page (mode 1 or 2): the part of the sheets that the grown page
/// leaves empty, across (horizontal) and along (vertical).
std::pair<std::int32_t, std::int32_t> BlankBands(const PrintLayout& l, int mode, const SheetGrid& g)
{
    if (mode == 0)
        return {0, 0};
    const MapRect& f = l.page;
    const MapRect& p0 = l.page0;
    if (f.xmin >= p0.xmin) {
        const double e = p0.ymax - p0.ymin, q = f.ymax - f.ymin;
        return {0, Round((g.heightSum - g.heightSum * e / q) / 2.0)};
    }
    const double e = p0.xmax - p0.xmin, q = f.xmax - f.xmin;
    return {Round((g.widthSum - g.widthSum * e / q) / 2.0), 0};
}

} // namespace

void PrtDrawPreview(DlgCanvas& canvas, std::int32_t& printedWidth, std::int32_t& printedHeight)
{
    const PrintSession& s = PrtSession();
    Box r{0, 0, canvas.Width(), canvas.Height()};
    canvas.FillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, kPreviewBackground);
    r = {r.left + kPreviewInset, r.top + kPreviewInset, r.right - kPreviewInset, r.bottom - kPreviewInset};
    const int mode = std::clamp<int>(s.previewMode, 0, 2);
    const PrintLayout& l = s.previews[static_cast<std::size_t>(mode)];
    if (l.tiles.empty())
        return;
    const SheetGrid g = GridOf(l);
    if (std::int64_t{g.rows + 1} * (g.columns + 1) * 16 >= 65536)
        return;
    const double sheetW = std::max(1, l.sheetWidth), sheetH = std::max(1, l.sheetHeight);
    const SheetPlaces places = PlaceSheets(r, g, sheetW, sheetH);
    const auto [hband, vband] = BlankBands(l, mode, g);
    printedWidth = static_cast<std::int32_t>(g.widthSum - std::int64_t{2} * hband);
    printedHeight = static_cast<std::int32_t>(g.heightSum - std::int64_t{2} * vband);
    // Sheets in the order of their grid position; the printed area of each tile on its sheet.
    std::vector<Box> sheets, printed;
    std::vector<std::array<int, 4>> joins;
    for (const PrintTile& t : l.tiles) {
        const auto [row, column] = GridPosition(l, t, g);
        const Box e = places.Entry(row, column);
        MapRect sr = t.sheet;
        if (t.page.xmin == l.page.xmin)
            sr.xmin += hband;
        if (t.page.xmax == l.page.xmax)
            sr.xmax -= hband;
        if (t.page.ymin == l.page.ymin)
            sr.ymin += vband;
        if (t.page.ymax == l.page.ymax)
            sr.ymax -= vband;
        Box a;
        a.left = e.left + Round(places.pw * sr.xmin / sheetW);
        a.right = e.left + Round(places.pw * sr.xmax / sheetW);
        a.bottom = e.bottom - Round(places.ph * sr.ymin / sheetH);
        a.top = e.bottom - Round(places.ph * sr.ymax / sheetH);
        sheets.push_back(e);
        printed.push_back(a);
        if (t.page.xmin != l.page.xmin && t.sheet.xmin > 0)
            joins.push_back({a.left, a.top, a.left, a.bottom});
        if (t.page.ymin != l.page.ymin && t.sheet.ymin > 0)
            joins.push_back({a.left, a.bottom, a.right, a.bottom});
    }
    for (const Box& e : sheets)
        canvas.FillRect(e.left, e.top, e.right - e.left, e.bottom - e.top, kPreviewSheet);
    for (const Box& a : printed)
        canvas.FillRect(a.left, a.top, a.right - a.left, a.bottom - a.top, kPreviewPrinted);
    for (const auto& j : joins)
        canvas.Line(j[0], j[1], j[2], j[3], s.previewMarks != 0 ? kPreviewMark : kPreviewBackground);
}
