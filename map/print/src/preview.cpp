// The layouts of the three print modes for the dialogs, the picture of how the page falls on the
// sheets, and the description of the printer the dialogs show.
#include "print/preview.h"

#include "display/page.h"
#include "geometry/numeric.h"
#include "graf/transform.h"
#include "platform/dialog.h"
#include "print/session.h"
#include "qel/message.h"
#include "sys/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <messages/print.h>

namespace {

constexpr ColourValue kPreviewBackground = ClrExplicit(85, 85, 85);
constexpr ColourValue kPreviewSheet = ClrExplicit(255, 255, 255);
// The page's frames other than the map frame and the insets are white; all are outlined in grey.
constexpr ColourValue kPreviewPrintedEdge = ClrExplicit(0, 0, 255);
constexpr ColourValue kPreviewFrame = ClrExplicit(255, 255, 255);
constexpr ColourValue kPreviewFrameEdge = ClrExplicit(96, 96, 96);
constexpr ColourValue kPreviewMark = ClrExplicit(255, 0, 0);
constexpr int kPreviewInset = 4;
constexpr int kPreviewGap = 2;

std::int32_t Round(double v)
{
    return DblToInt32Saturated(v + 0.5);
}

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0; // preview pixels, y downward
};

void Outline(DlgCanvas& canvas, const Box& b, ColourValue colour)
{
    canvas.Line(b.left, b.top, b.right, b.top, colour);
    canvas.Line(b.right, b.top, b.right, b.bottom, colour);
    canvas.Line(b.right, b.bottom, b.left, b.bottom, colour);
    canvas.Line(b.left, b.bottom, b.left, b.top, colour);
}

/// Maps page units onto preview pixels: the part of the page that a tile shows onto the whole
/// sheet rectangle of that tile.
class PageToPreview
{
public:
    PageToPreview(const MapRect& page, const Box& sheet) : page_(page), sheet_(sheet) {}
    int X(double x) const { return sheet_.left + Round(Along(x, page_.xmin, page_.xmax) * Width()); }
    int Y(double y) const { return sheet_.bottom - Round(Along(y, page_.ymin, page_.ymax) * Height()); }

private:
    static double Along(double v, std::int32_t from, std::int32_t to)
    {
        return to != from ? (v - from) / (static_cast<double>(to) - from) : 0.0;
    }
    int Width() const { return sheet_.right - sheet_.left; }
    int Height() const { return sheet_.bottom - sheet_.top; }
    MapRect page_;
    Box sheet_;
};

/// The frames of the page (map, insets, legends, scale bar, title) as the layout would place them
/// on the layout's page: each present element's rectangle, moved and scaled from the page's
/// current frame onto the layout's frame (the page setup may be showing another size).
std::vector<std::pair<MapRect, bool>> LayoutFrames(const PrintLayout& layout)
{
    const MapRect& now = SGrafGetWorldWindow(kElemFrame);
    const MapRect& to = layout.page0;
    const double sx =
        now.xmax != now.xmin ? (static_cast<double>(to.xmax) - to.xmin) / (now.xmax - now.xmin) : 1.0;
    const double sy =
        now.ymax != now.ymin ? (static_cast<double>(to.ymax) - to.ymin) / (now.ymax - now.ymin) : 1.0;
    const auto x = [&](std::int32_t v) { return static_cast<std::int32_t>(to.xmin + (v - now.xmin) * sx); };
    const auto y = [&](std::int32_t v) { return static_cast<std::int32_t>(to.ymin + (v - now.ymin) * sy); };
    std::vector<std::pair<MapRect, bool>> frames;
    for (int index = kPageMapFrame; index < kPageElementCount; ++index) {
        const PageElement& e = PageElementAt(index);
        if (e.present == 0 || index == kPageBw)
            continue;
        const MapRect& r = SGrafGetViewport(e.elementId);
        const bool map =
            index == kPageMapFrame || (index >= kPageInset1 && index < kPageInset1 + kPageInsetCount);
        frames.push_back({MapRect{x(std::min(r.xmin, r.xmax)), y(std::min(r.ymin, r.ymax)),
                                  x(std::max(r.xmin, r.xmax)), y(std::max(r.ymin, r.ymax))},
                          map});
    }
    return frames;
}

/// The frames that fall on one printed area, clipped to it.
void DrawFramesOn(DlgCanvas& canvas, const std::vector<std::pair<MapRect, bool>>& frames,
                  const PrintTile& tile, const Box& sheet, const Box& printed)
{
    const PageToPreview to(tile.page, sheet);
    canvas.Clip(printed.left, printed.top, printed.right - printed.left + 1,
                printed.bottom - printed.top + 1);
    for (const auto& [r, map] : frames) {
        const Box b{to.X(r.xmin), to.Y(r.ymax), to.X(r.xmax), to.Y(r.ymin)};
        if (b.right <= b.left || b.bottom <= b.top)
            continue;
        canvas.FillRect(b.left, b.top, b.right - b.left, b.bottom - b.top,
                        map ? kPreviewMapFrame : kPreviewFrame);
        Outline(canvas, b, kPreviewFrameEdge);
    }
    canvas.Clip(0, 0, 0, 0);
}

} // namespace

void PrtReadPageSetup(PageSetupRecord& setup)
{
    const MapRect& v = SGrafGetWorldWindow(kElemVirtualPage);
    const MapRect& f = SGrafGetWorldWindow(kElemFrame);
    setup.width = v.xmax - v.xmin + 1;
    setup.height = v.ymax - v.ymin + 1;
    // Each margin is the distance from the sheet's edge to the frame's: a page whose frame does not
    // start at the origin (a layout read from a project) shows the margins it really has.
    setup.leftMargin = f.xmin - v.xmin;
    setup.bottomMargin = f.ymin - v.ymin;
    setup.rightMargin = v.xmax - f.xmax;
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
    if (mode < 0 || static_cast<std::size_t>(mode) >= s.previews.size())
        return 0;
    return static_cast<int>(s.previews[static_cast<std::size_t>(mode)].tiles.size());
}

namespace {

std::string OrientationText(bool landscape, bool turning, bool longForm)
{
    std::string text = longForm ? (landscape ? "(Landscape Mode)" : "(Portrait Mode)")
                                : (landscape ? "  (Landscape)" : "  (Portrait)");
    if (turning)
        text += std::string(" - switching to ") + (landscape ? "Portrait" : "Landscape");
    return text;
}

} // namespace

std::vector<std::string> PrtOrientationTexts(bool longForm)
{
    std::vector<std::string> texts;
    for (const bool landscape : {false, true})
        for (const bool turning : {false, true})
            texts.push_back(OrientationText(landscape, turning, longForm));
    return texts;
}

PrinterDescription PrtDescribePrinter(bool forPageSetup)
{
    const PrintSession& s = PrtSession();
    PrinterDescription d;
    d.printer = std::string("Printer:  ") + PrtSetup().userName;
    d.orientation = OrientationText(
        s.attr.orientation != 0,
        s.previewMode == static_cast<std::int16_t>(PrintMode::Tiled) && s.previewWouldTurn, !forPageSetup);
    if (forPageSetup) {
        const PrintLayout& l = s.previews[static_cast<std::size_t>(PrintMode::Fitted)];
        const std::int32_t margins[] = {l.minLeft, l.minRight, l.minBottom, l.minTop};
        for (std::size_t i = 0; i < d.leastMargins.size(); ++i) {
            char text[kPageSetupTextMax];
            std::snprintf(text, sizeof text, "%.2f", UnitPageToDisplay(margins[i] / 1000.0));
            d.leastMargins[i] = text;
        }
    }
    return d;
}

namespace {

// A preview keeps one entry of kPreviewEntryBytes a sheet of its (rows + 1) x (columns + 1) grid
// and draws nothing when they would take kPreviewEntryLimit bytes or more.
constexpr std::int64_t kPreviewEntryBytes = 16;
constexpr std::int64_t kPreviewEntryLimit = 65536;

/// The sheets' grid of a layout: each distinct right edge on the page is a column, which adds the
/// sheet width of its first tile to the width sum; likewise the top edges the rows and heights.
/// The tiles may come in any order (they print from the top of the page down).
struct SheetGrid
{
    int columns = 0, rows = 0;
    std::int64_t widthSum = 0, heightSum = 0; // the printed size before the blank bands
};

SheetGrid CountSheets(const PrintLayout& l)
{
    SheetGrid g;
    std::vector<std::int32_t> rights, tops;
    for (const PrintTile& t : l.tiles) {
        if (std::find(rights.begin(), rights.end(), t.page.xmax) == rights.end()) {
            rights.push_back(t.page.xmax);
            ++g.columns;
            g.widthSum += t.sheet.xmax - t.sheet.xmin + 1;
        }
        if (std::find(tops.begin(), tops.end(), t.page.ymax) == tops.end()) {
            tops.push_back(t.page.ymax);
            ++g.rows;
            g.heightSum += t.sheet.ymax - t.sheet.ymin + 1;
        }
    }
    return g;
}

/// The sheets' places in the preview: the grid fitted into the area with the sheets' shape, a
/// gap of kPreviewGap pixels between sheets, row 0 lowest.
class SheetCells
{
public:
    SheetCells(const Box& area, const SheetGrid& grid, double sheetW, double sheetH) : rows_(grid.rows)
    {
        const double totalW = sheetW * grid.columns, totalH = sheetH * grid.rows;
        const double ratio = totalH / totalW;
        const int W = area.right - area.left, H = area.bottom - area.top;
        if (totalW > totalH) {
            pw_ = W / grid.columns;
            xoff_ = (W % grid.columns) / 2;
            const int span = Round(W * ratio);
            ph_ = span / grid.rows;
            yoff_ = (H - span) / 2 + (span % grid.rows) / 2;
        } else {
            ph_ = H / grid.rows;
            yoff_ = (H % grid.rows) / 2;
            const int span = Round(H / ratio);
            pw_ = span / grid.columns;
            xoff_ = (W - span) / 2 + (span % grid.columns) / 2;
        }
        pw_ -= kPreviewGap;
        ph_ -= kPreviewGap;
        xoff_ += area.left + 1;
        yoff_ += area.top + 1;
    }
    /// The sheet's box at a grid position.
    Box At(int row, int column) const
    {
        Box e;
        e.left = (pw_ + kPreviewGap) * column + xoff_;
        e.right = e.left + pw_;
        e.top = (ph_ + kPreviewGap) * (rows_ - 1 - row) + yoff_;
        e.bottom = e.top + ph_;
        return e;
    }
    int Width() const { return pw_; }
    int Height() const { return ph_; }

private:
    int rows_;
    int pw_ = 0, ph_ = 0, xoff_ = 0, yoff_ = 0;
};

/// The blank bands of a scaled page (modes 1 and 2): the part of the sheets that the grown page
/// leaves empty, vertical when the page grew up and down, else horizontal.
struct Bands
{
    std::int32_t horizontal = 0, vertical = 0;
};

Bands BlankBands(const PrintLayout& l, int mode, const SheetGrid& grid)
{
    Bands b;
    if (mode == 0)
        return b;
    const MapRect& f = l.page;
    const MapRect& p0 = l.page0;
    if (f.xmin >= p0.xmin) {
        const double e = p0.ymax - p0.ymin, q = f.ymax - f.ymin;
        b.vertical = Round((grid.heightSum - grid.heightSum * e / q) / 2.0);
    } else {
        const double e = p0.xmax - p0.xmin, q = f.xmax - f.xmin;
        b.horizontal = Round((grid.widthSum - grid.widthSum * e / q) / 2.0);
    }
    return b;
}

/// A tile's grid position: its place among the page's distinct low x and low y edges.
std::pair<int, int> GridPosition(const PrintLayout& l, const PrintTile& t, const SheetGrid& grid)
{
    std::vector<std::int32_t> xs, ys;
    for (const PrintTile& u : l.tiles) {
        if (u.page.xmin < t.page.xmin && std::find(xs.begin(), xs.end(), u.page.xmin) == xs.end())
            xs.push_back(u.page.xmin);
        if (u.page.ymin < t.page.ymin && std::find(ys.begin(), ys.end(), u.page.ymin) == ys.end())
            ys.push_back(u.page.ymin);
    }
    return {std::min<int>(static_cast<int>(ys.size()), grid.rows - 1),
            std::min<int>(static_cast<int>(xs.size()), grid.columns - 1)};
}

/// A rectangle of a sheet (thousandths) in the preview pixels of the sheet's box.
Box OnSheet(const Box& e, const MapRect& r, const SheetCells& cells, double sheetW, double sheetH)
{
    Box a;
    a.left = e.left + Round(cells.Width() * r.xmin / sheetW);
    a.right = e.left + Round(cells.Width() * r.xmax / sheetW);
    a.bottom = e.bottom - Round(cells.Height() * r.ymin / sheetH);
    a.top = e.bottom - Round(cells.Height() * r.ymax / sheetH);
    return a;
}

/// Where one tile lands in the preview.
struct TileBoxes
{
    Box sheet;   // the whole sheet
    Box printed; // the part of it that the page covers, less the blank bands
    Box whole;   // the tile's sheet rectangle, bands included
};

TileBoxes PlaceTile(const PrintLayout& l, const PrintTile& t, const SheetGrid& grid, const SheetCells& cells,
                    const Bands& bands, double sheetW, double sheetH)
{
    const auto [row, column] = GridPosition(l, t, grid);
    const Box e = cells.At(row, column);
    MapRect sr = t.sheet;
    if (t.page.xmin == l.page.xmin)
        sr.xmin += bands.horizontal;
    if (t.page.xmax == l.page.xmax)
        sr.xmax -= bands.horizontal;
    if (t.page.ymin == l.page.ymin)
        sr.ymin += bands.vertical;
    if (t.page.ymax == l.page.ymax)
        sr.ymax -= bands.vertical;
    return {e, OnSheet(e, sr, cells, sheetW, sheetH), OnSheet(e, t.sheet, cells, sheetW, sheetH)};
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
    const SheetGrid grid = CountSheets(l);
    if (std::int64_t{grid.rows + 1} * (grid.columns + 1) * kPreviewEntryBytes >= kPreviewEntryLimit)
        return;
    const double sheetW = std::max(1, l.sheetWidth), sheetH = std::max(1, l.sheetHeight);
    const SheetCells cells(r, grid, sheetW, sheetH);
    const Bands bands = BlankBands(l, mode, grid);
    printedWidth = static_cast<std::int32_t>(grid.widthSum - 2 * bands.horizontal);
    printedHeight = static_cast<std::int32_t>(grid.heightSum - 2 * bands.vertical);
    std::vector<TileBoxes> boxes;
    std::vector<std::array<int, 4>> joins;
    for (const PrintTile& t : l.tiles) {
        const TileBoxes& b = boxes.emplace_back(PlaceTile(l, t, grid, cells, bands, sheetW, sheetH));
        const Box& a = b.printed;
        if (t.page.xmin != l.page.xmin && t.sheet.xmin > 0)
            joins.push_back({a.left, a.top, a.left, a.bottom});
        if (t.page.ymin != l.page.ymin && t.sheet.ymin > 0)
            joins.push_back({a.left, a.bottom, a.right, a.bottom});
    }
    for (const TileBoxes& b : boxes)
        canvas.FillRect(b.sheet.left, b.sheet.top, b.sheet.right - b.sheet.left, b.sheet.bottom - b.sheet.top,
                        kPreviewSheet);
    const auto frames = LayoutFrames(l);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i].printed;
        canvas.FillRect(a.left, a.top, a.right - a.left, a.bottom - a.top, kPreviewPrinted);
        DrawFramesOn(canvas, frames, l.tiles[i], boxes[i].whole, a);
        Outline(canvas, a, kPreviewPrintedEdge);
    }
    for (const auto& j : joins)
        canvas.Line(j[0], j[1], j[2], j[3], s.previewMarks != 0 ? kPreviewMark : kPreviewBackground);
}
