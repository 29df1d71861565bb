// The print layout. See layout.h. "Low" and "high" are the y sides of a rectangle: the first row
// of sheets holds the low y of the page.
#include "print/layout.h"

#include "geometry/numeric.h"

#include <algorithm>
#include <cmath>

namespace {

/// Puts the rows of tiles [0, end) in the order they print, the top of the page (its high y)
/// first: the rows were made from the low y up, as the layout counts them, and `rowStarts` holds
/// where each begins. The order within a row stays.
void TopRowFirst(std::vector<PrintTile>& tiles, const std::vector<std::size_t>& rowStarts, std::size_t end)
{
    std::vector<PrintTile> ordered;
    ordered.reserve(end);
    for (std::size_t r = rowStarts.size(); r-- > 0;) {
        const std::size_t last = r + 1 < rowStarts.size() ? rowStarts[r + 1] : end;
        ordered.insert(ordered.end(), tiles.begin() + static_cast<std::ptrdiff_t>(rowStarts[r]),
                       tiles.begin() + static_cast<std::ptrdiff_t>(last));
    }
    std::copy(ordered.begin(), ordered.end(), tiles.begin());
}

std::int32_t RoundHalfUp(double v)
{
    return DblToInt32Saturated(v + 0.5);
}

bool TooMany(std::int64_t count)
{
    return count <= 0 || count > kPrtMaxTiles;
}

/// The layout's tile for a sheet rectangle: the device rectangle is the printable area moved in
/// by the parts of it that the sheet rectangle leaves out.
MapRect DeviceRect(const PrintLayout& l, const MapRect& s)
{
    MapRect d = l.printablePx;
    d.xmin += PrtThouToPixels(std::max(0, s.xmin - l.pl), l.dpiX);
    d.xmax -= PrtThouToPixels(std::max(0, l.pr - s.xmax), l.dpiX);
    d.ymin += PrtThouToPixels(std::max(0, s.ymin - l.pb), l.dpiY);
    d.ymax -= PrtThouToPixels(std::max(0, l.pt - s.ymax), l.dpiY);
    return d;
}

/// The cell of a grid position: the first row and column come before the last.
const MapRect& CellOf(const PrintLayout& l, int row, int column)
{
    const int r = row == 0 ? 0 : (row == l.rows - 1 ? 2 : 1);
    const int c = column == 0 ? 0 : (column == l.columns - 1 ? 2 : 1);
    return l.cells[static_cast<std::size_t>(r * 3 + c)];
}

void InitCells(PrintLayout& l)
{
    l.cells.fill(l.area);
    l.cells[kCellCentre] = {l.pl, l.pb, l.pr, l.pt};
}

template <std::size_t N> void SetCells(PrintLayout& l, const PrtCell (&which)[N], auto apply)
{
    for (PrtCell c : which)
        apply(l.cells[c]);
}

constexpr PrtCell kLeftCells[] = {kCellFirstLeft, kCellMiddleLeft, kCellLastLeft};
constexpr PrtCell kRightCells[] = {kCellFirstRight, kCellMiddleRight, kCellLastRight};
constexpr PrtCell kFirstCells[] = {kCellFirstLeft, kCellFirstMiddle, kCellFirstRight};
constexpr PrtCell kLastCells[] = {kCellLastLeft, kCellLastMiddle, kCellLastRight};

/// The page rectangle of the tile at a grid position (mode 0 1:1, mode 2 scaled), after the tiles
/// before it in `tiles`.
MapRect PageRect(const PrintLayout& l, const std::vector<PrintTile>& tiles, int row, int column,
                 const MapRect& sheet)
{
    const PrintTile* prev = tiles.empty() ? nullptr : &tiles.back();
    MapRect p{};
    p.xmin = column == 0 || prev == nullptr ? l.page.xmin : prev->page.xmax;
    if (column == l.columns - 1)
        p.xmax = l.page.xmax;
    else if (l.mode == PrintMode::Tiled)
        p.xmax =
            p.xmin + static_cast<std::int32_t>(std::trunc(static_cast<double>(sheet.xmax - sheet.xmin) /
                                                          l.totalWidth * (l.page.xmax - l.page.xmin + 1)));
    else
        p.xmax = p.xmin + (sheet.xmax - sheet.xmin);
    if (row == 0 || prev == nullptr)
        p.ymin = l.page.ymin;
    else
        p.ymin = column > 0 ? prev->page.ymin : prev->page.ymax;
    if (row == l.rows - 1)
        p.ymax = l.page.ymax;
    else if (l.mode == PrintMode::Tiled)
        p.ymax =
            p.ymin + static_cast<std::int32_t>(std::trunc(static_cast<double>(sheet.ymax - sheet.ymin) /
                                                          l.totalHeight * (l.page.ymax - l.page.ymin + 1)));
    else
        p.ymax = p.ymin + (sheet.ymax - sheet.ymin);
    return p;
}

/// Mode 0 across (or down): how many sheets the page needs and the cells of the last one. `lo`
/// and `hi` pick the axis of a rectangle. Returns the sheet count of the axis.
struct Axis
{
    std::int32_t MapRect::*lo;
    std::int32_t MapRect::*hi;
};

int ActualSizeAxis(PrintLayout& l, Axis a, std::int32_t plo, std::int32_t phi, std::int32_t printLen,
                   std::int32_t pageLen, const PrtCell (&firstCells)[3], const PrtCell (&middleCells)[2],
                   const PrtCell (&lastCells)[3])
{
    MapRect& area = l.area;
    for (PrtCell c : middleCells) {
        l.cells[c].*a.lo = plo;
        l.cells[c].*a.hi = phi;
    }
    const std::int32_t first = phi - area.*a.lo;
    const std::int32_t last = area.*a.hi - plo;
    const std::int32_t e = first - pageLen;
    if (e >= 0) {
        // One sheet, reaching into the far margin so that the page stays 1:1.
        for (PrtCell c : firstCells)
            l.cells[c].*a.hi = area.*a.lo + pageLen;
        return 1;
    }
    for (PrtCell c : firstCells)
        l.cells[c].*a.hi = phi;
    std::int32_t covered = first;
    int n = 0;
    while (covered < pageLen) {
        if (covered + printLen >= pageLen)
            break;
        covered += printLen;
        ++n;
    }
    const std::int32_t rem = pageLen - covered;
    for (PrtCell c : lastCells) {
        if (rem >= last) {
            l.cells[c].*a.lo = plo;
            l.cells[c].*a.hi = plo + rem;
        } else {
            l.cells[c].*a.lo = area.*a.hi - rem;
        }
    }
    return n + 2;
}

} // namespace

std::int32_t PrtPixelsToThou(std::int32_t pixels, std::uint16_t dpi)
{
    return static_cast<std::int32_t>(std::trunc(pixels * 1000.0 / std::max<std::uint16_t>(dpi, 1) + 0.5));
}

std::int32_t PrtThouToPixels(std::int32_t thou, std::uint16_t dpi)
{
    return static_cast<std::int32_t>(std::trunc(thou * static_cast<double>(dpi) / 1000.0 + 0.5));
}

void PrtLayout(PrintLayout& l, const PrintJobAttr& job, const PageSetupRecord& setup, const MapRect& frame)
{
    l.tiles.clear();
    l.failed = false;
    l.page = l.page0 = frame;
    l.pageWidth = frame.xmax - frame.xmin + 1;
    l.pageHeight = frame.ymax - frame.ymin + 1;
    l.dpiX = job.dpiX;
    l.dpiY = job.dpiY;
    // The job gives the printable area from the sheet's upper edge; here y grows from its lower.
    const std::int32_t sheetPx = job.sheetHeight;
    l.printablePx = {job.printable.left, sheetPx - job.printable.bottom, job.printable.right,
                     sheetPx - job.printable.top};
    const std::int32_t w = l.printablePx.xmax - l.printablePx.xmin;
    const std::int32_t h = l.printablePx.ymax - l.printablePx.ymin;
    l.pl = PrtPixelsToThou(l.printablePx.xmin, l.dpiX);
    l.pb = PrtPixelsToThou(l.printablePx.ymin, l.dpiY);
    l.pr = l.pl + PrtPixelsToThou(w, l.dpiX);
    l.pt = l.pb + PrtPixelsToThou(h, l.dpiY);
    l.printW = l.pr - l.pl;
    l.printH = l.pt - l.pb;
    l.sheetWidth = PrtPixelsToThou(job.sheetWidth, l.dpiX);
    l.sheetHeight = PrtPixelsToThou(job.sheetHeight, l.dpiY);
    l.minLeft = l.pl;
    l.minBottom = l.pb;
    l.minRight = std::max(0, l.sheetWidth - l.pr);
    l.minTop = std::max(0, l.sheetHeight - l.pt);
    l.area = {l.pl, l.pb, l.pr, l.pt};
    l.areaPx = l.printablePx;
    // A margin below the printer's own leaves that side at the printable edge.
    if (const std::int32_t d = setup.leftMargin - l.minLeft; d > 0) {
        l.area.xmin += d;
        l.areaPx.xmin += PrtThouToPixels(d, l.dpiX);
    }
    if (const std::int32_t d = setup.rightMargin - l.minRight; d > 0) {
        l.area.xmax -= d;
        l.areaPx.xmax -= PrtThouToPixels(d, l.dpiX);
    }
    if (const std::int32_t d = setup.bottomMargin - l.minBottom; d > 0) {
        l.area.ymin += d;
        l.areaPx.ymin += PrtThouToPixels(d, l.dpiY);
    }
    if (const std::int32_t d = setup.topMargin - l.minTop; d > 0) {
        l.area.ymax -= d;
        l.areaPx.ymax -= PrtThouToPixels(d, l.dpiY);
    }
    l.columns = l.rows = 1;
    InitCells(l);
}

void PrtFitAspect(float ratio, MapRect& r)
{
    const std::int32_t w = r.xmax - r.xmin + 1;
    const std::int32_t h = r.ymax - r.ymin + 1;
    if (!(ratio > 0.0f))
        return;
    const auto growX = [&](std::int32_t nw) {
        const std::int32_t d = (nw - w) / 2;
        r.xmin -= d;
        r.xmax += d;
    };
    const auto growY = [&](std::int32_t nh) {
        const std::int32_t d = (nh - h) / 2;
        r.ymin -= d;
        r.ymax += d;
    };
    const std::int32_t nh = RoundHalfUp(w * static_cast<double>(ratio));
    const std::int32_t nw = RoundHalfUp(h / static_cast<double>(ratio));
    if (w > h) {
        if (nh < h)
            growX(nw);
        else
            growY(nh);
    } else {
        if (nw < w)
            growY(nh);
        else
            growX(nw);
    }
}

void PrtLayoutFitted(PrintLayout& l)
{
    l.mode = PrintMode::Fitted;
    l.tiles.clear();
    const double aw = l.area.xmax - l.area.xmin;
    const double ah = l.area.ymax - l.area.ymin;
    if (aw <= 0 || ah <= 0) {
        l.failed = true;
        return;
    }
    PrtFitAspect(static_cast<float>(ah / aw), l.page);
    l.tiles.push_back({l.areaPx, l.area, l.page, 0});
}

PrtGrid PrtTileGrid(const PrintJobAttr& job, const PageSetupRecord& setup)
{
    const std::int64_t sw = std::max(1, PrtPixelsToThou(job.sheetWidth, job.dpiX));
    const std::int64_t sh = std::max(1, PrtPixelsToThou(job.sheetHeight, job.dpiY));
    const std::int64_t w = setup.width, h = setup.height;
    struct Fit
    {
        std::int64_t columns, rows, rx, ry;
    };
    const auto fit = [](std::int64_t length, std::int64_t sheet, std::int64_t& count, std::int64_t& rest) {
        count = length / sheet;
        rest = length % sheet;
        if (rest > 0) {
            ++count;
            rest = sheet - rest;
        }
    };
    Fit upright{}, turned{};
    fit(w, sw, upright.columns, upright.rx);
    fit(h, sh, upright.rows, upright.ry);
    fit(w, sh, turned.columns, turned.rx);
    fit(h, sw, turned.rows, turned.ry);
    const std::int64_t count = upright.columns * upright.rows;
    const std::int64_t countTurned = turned.columns * turned.rows;
    const std::int64_t waste = w * upright.ry + sh * upright.rx;
    const std::int64_t wasteTurned = w * turned.ry + sw * turned.rx;
    const bool turn = countTurned < count || (countTurned == count && wasteTurned < waste) ||
                      (countTurned == count && wasteTurned == waste && turned.rx > 0 && turned.ry > 0);
    const Fit& chosen = turn ? turned : upright;
    return {static_cast<int>(std::clamp<std::int64_t>(chosen.columns, 1, 1 << 20)),
            static_cast<int>(std::clamp<std::int64_t>(chosen.rows, 1, 1 << 20)), turn};
}

void PrtLayoutTiled(PrintLayout& l, const PrtGrid& grid)
{
    l.mode = PrintMode::Tiled;
    l.tiles.clear();
    l.columns = grid.columns;
    l.rows = grid.rows;
    if (TooMany(std::int64_t{l.columns} * l.rows)) {
        l.failed = true;
        return;
    }
    const MapRect& a = l.area;
    l.totalWidth = l.columns == 1 ? a.xmax - a.xmin : (a.xmax - l.pl) + (l.pr - a.xmin);
    if (l.columns > 2)
        l.totalWidth += (l.columns - 2) * l.printW;
    l.totalHeight = l.rows == 1 ? a.ymax - a.ymin : (a.ymax - l.pb) + (l.pt - a.ymin);
    if (l.rows > 2)
        l.totalHeight += (l.rows - 2) * l.printH;
    if (l.totalWidth <= 0 || l.totalHeight <= 0) {
        l.failed = true;
        return;
    }
    PrtFitAspect(static_cast<float>(static_cast<double>(l.totalHeight) / l.totalWidth), l.page);
    InitCells(l);
    if (l.columns > 1) {
        constexpr PrtCell toPr[] = {kCellFirstLeft, kCellMiddleLeft, kCellLastLeft, kCellFirstMiddle,
                                    kCellLastMiddle};
        constexpr PrtCell toPl[] = {kCellFirstMiddle, kCellLastMiddle, kCellFirstRight, kCellMiddleRight,
                                    kCellLastRight};
        SetCells(l, toPr, [&](MapRect& c) { c.xmax = l.pr; });
        SetCells(l, toPl, [&](MapRect& c) { c.xmin = l.pl; });
    }
    if (l.rows > 1) {
        constexpr PrtCell toPt[] = {kCellFirstLeft, kCellFirstMiddle, kCellFirstRight, kCellMiddleLeft,
                                    kCellMiddleRight};
        constexpr PrtCell toPb[] = {kCellMiddleLeft, kCellMiddleRight, kCellLastLeft, kCellLastMiddle,
                                    kCellLastRight};
        SetCells(l, toPt, [&](MapRect& c) { c.ymax = l.pt; });
        SetCells(l, toPb, [&](MapRect& c) { c.ymin = l.pb; });
    }
    l.tiles.reserve(static_cast<std::size_t>(l.columns * l.rows));
    std::vector<std::size_t> rowStarts;
    for (int row = 0; row < l.rows; ++row) {
        rowStarts.push_back(l.tiles.size());
        for (int column = 0; column < l.columns; ++column) {
            const MapRect sheet = CellOf(l, row, column);
            const MapRect page = PageRect(l, l.tiles, row, column, sheet);
            l.tiles.push_back({DeviceRect(l, sheet), sheet, page, 0});
        }
    }
    TopRowFirst(l.tiles, rowStarts, l.tiles.size());
}

namespace {

/// The start of a tile's page rectangle as the tiles before it in its row leave it: a sheet
/// rectangle's worth of page after the last tile.
MapRect FollowingPage(const PrintLayout& l, int row, int column, const MapRect& sheet)
{
    MapRect page = PageRect(l, l.tiles, row, column, sheet);
    page.xmin = column == 0 || l.tiles.empty() ? l.page.xmin : l.tiles.back().page.xmax;
    page.xmax = page.xmin + (sheet.xmax - sheet.xmin);
    return page;
}

/// The last sheet of a row that holds more than the area: cut at the area's right edge, with its
/// overhang following it as a tile of its own. On the last row, where the sheet holds more than
/// the area's height too, the parts of both above the area's top go to the spare tiles.
void AddRowEnd(PrintLayout& l, int row, int column, const MapRect& cell, std::vector<PrintTile>& spare)
{
    const MapRect& a = l.area;
    const bool lastRow = row == l.rows - 1;
    PrintTile t;
    t.sheet = cell;
    t.sheet.xmax = a.xmax;
    PrintTile over;
    over.sheet = {2 * a.xmax - cell.xmax, cell.ymin, a.xmax, cell.ymax};
    t.page = FollowingPage(l, row, column, t.sheet);
    t.page.ymax = lastRow ? l.page.ymax : t.page.ymin + (t.sheet.ymax - t.sheet.ymin);
    over.page = {t.page.xmax, t.page.ymin, l.page.xmax, t.page.ymax};
    if (l.rows > 1 && lastRow && t.sheet.ymax > a.ymax) {
        const std::int32_t o = t.sheet.ymax - a.ymax;
        t.sheet.ymax = over.sheet.ymax = a.ymax;
        t.page.ymax = over.page.ymax = l.page.ymax - o;
        for (const PrintTile* above : {&t, &over}) {
            PrintTile below;
            below.sheet = {above->sheet.xmin, a.ymax - o, above->sheet.xmax, a.ymax};
            below.page = {above->page.xmin, above->page.ymax, above->page.xmax, l.page.ymax};
            below.device = DeviceRect(l, below.sheet);
            spare.push_back(below);
        }
    }
    t.device = DeviceRect(l, t.sheet);
    over.device = DeviceRect(l, over.sheet);
    l.tiles.push_back(t);
    l.tiles.push_back(over);
}

/// A sheet of the last row that holds more than the area's height: cut at the area's top, with
/// its overhang a spare tile.
void AddColumnEnd(PrintLayout& l, int row, int column, const MapRect& cell, std::vector<PrintTile>& spare)
{
    const MapRect& a = l.area;
    PrintTile t;
    t.sheet = cell;
    t.sheet.ymax = a.ymax;
    t.page = FollowingPage(l, row, column, t.sheet);
    t.page.ymax = t.page.ymin + (t.sheet.ymax - t.sheet.ymin);
    PrintTile over;
    over.sheet = {t.sheet.xmin, 2 * a.ymax - cell.ymax, t.sheet.xmax, a.ymax};
    over.page = {t.page.xmin, t.page.ymax, t.page.xmax, l.page.ymax};
    over.device = DeviceRect(l, over.sheet);
    t.device = DeviceRect(l, t.sheet);
    l.tiles.push_back(t);
    spare.push_back(over);
}

/// The tiles of a page larger than one sheet, row by row, the overhangs of the last row after
/// them. Fails, with none, when there would be too many.
bool AddActualSizeTiles(PrintLayout& l)
{
    const MapRect& a = l.area;
    std::vector<PrintTile> spare;
    std::vector<std::size_t> rowStarts;
    for (int row = 0; row < l.rows; ++row) {
        rowStarts.push_back(l.tiles.size());
        for (int column = 0; column < l.columns; ++column) {
            const MapRect cell = CellOf(l, row, column);
            const bool lastColumn = column == l.columns - 1;
            const bool lastRow = row == l.rows - 1;
            if (l.columns > 1 && lastColumn && cell.xmax > a.xmax) {
                AddRowEnd(l, row, column, cell, spare);
            } else if (l.rows > 1 && lastRow && cell.ymax > a.ymax) {
                AddColumnEnd(l, row, column, cell, spare);
            } else {
                PrintTile t;
                t.sheet = cell;
                t.page = PageRect(l, l.tiles, row, column, t.sheet);
                t.device = DeviceRect(l, t.sheet);
                l.tiles.push_back(t);
            }
        }
    }
    TopRowFirst(l.tiles, rowStarts, l.tiles.size());
    l.tiles.insert(l.tiles.end(), spare.begin(), spare.end());
    if (TooMany(static_cast<std::int64_t>(l.tiles.size()))) {
        l.tiles.clear();
        return false;
    }
    return true;
}

} // namespace

void PrtLayoutActualSize(PrintLayout& l)
{
    l.mode = PrintMode::ActualSize;
    l.tiles.clear();
    InitCells(l);
    const MapRect& a = l.area;
    const std::int32_t fx = a.xmax - (a.xmin + l.pageWidth);
    const std::int32_t fy = a.ymax - (a.ymin + l.pageHeight);
    if (fx > 0)
        SetCells(l, kLeftCells, [&](MapRect& c) {
            c.xmin += fx / 2;
            c.xmax -= fx - fx / 2;
        });
    if (fy > 0)
        SetCells(l, kFirstCells, [&](MapRect& c) {
            c.ymin += fy / 2;
            c.ymax -= fy - fy / 2;
        });
    if (fx >= 0 && fy >= 0) {
        const MapRect sheet = l.cells[kCellFirstLeft];
        l.tiles.push_back({DeviceRect(l, sheet), sheet, l.page, 0});
        return;
    }
    l.columns = l.rows = 1;
    if (fx < 0) {
        constexpr PrtCell middle[] = {kCellFirstMiddle, kCellLastMiddle};
        l.columns = ActualSizeAxis(l, {&MapRect::xmin, &MapRect::xmax}, l.pl, l.pr, l.printW, l.pageWidth,
                                   kLeftCells, middle, kRightCells);
    }
    if (fy < 0) {
        constexpr PrtCell middle[] = {kCellMiddleLeft, kCellMiddleRight};
        l.rows = ActualSizeAxis(l, {&MapRect::ymin, &MapRect::ymax}, l.pb, l.pt, l.printH, l.pageHeight,
                                kFirstCells, middle, kLastCells);
    }
    if (TooMany(std::int64_t{l.columns + 1} * l.rows + l.columns + 5) || TooMany(l.columns + 3)) {
        l.failed = true;
        return;
    }
    if (!AddActualSizeTiles(l)) {
        l.failed = true;
        return;
    }
    for (PrintTile& t : l.tiles) {
        t.page.xmax = std::min(t.page.xmax, l.page.xmax);
        t.page.ymax = std::min(t.page.ymax, l.page.ymax);
    }
}

void PrtLayoutMode(PrintLayout& layout, PrintMode mode, const PrtGrid& grid)
{
    switch (mode) {
    case PrintMode::ActualSize:
        PrtLayoutActualSize(layout);
        break;
    case PrintMode::Tiled:
        PrtLayoutTiled(layout, grid);
        break;
    case PrintMode::Fitted:
    default:
        PrtLayoutFitted(layout);
        break;
    }
}
