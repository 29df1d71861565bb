// Theme legends: the assignment of themes to the four theme-legend frames of the page, and the
// drawing of a frame's legend. A legend reads its theme through the theme store's accessors only;
// a theme that is not ready computes its statistics and ranges while the legend opens, unless the
// preferences keep drawing from computing them.
//
// Layout: the element's world window is 10000 units high; a title band, then the rows in columns,
// each row a swatch in the theme's style and a text.
#include "display/themelegend.h"

#include "db/database.h"
#include "display/elements.h"
#include "display/frameplace.h"
#include "display/image.h"
#include "display/page.h"
#include "display/prefs.h"
#include "display/styles.h"
#include "display/themes.h"
#include "display/thmstats.h"
#include "display/thmtext.h"
#include "geometry/numeric.h"
#include "graf/attr.h"
#include "graf/pagevars.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "grafscope.h"
#include "legendfit.h"
#include "lyrnew/props.h"
#include "qel/error.h"
#include "sys/numtext.h"
#include "sys/syserror.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr std::int32_t kLegendHeight = 10000;
constexpr double kTitleBand = 1.3;
constexpr double kSwatchLimit = 0.2; // of the column width
constexpr double kCompactRow = 1.2;  // of the swatch size
constexpr double kLineInset = 0.2;   // of the swatch width
constexpr int kTextGap = 20;         // the text starts a twentieth of the column right of the swatch
constexpr int kDotsAcross = 6;       // the dot-density swatch holds at least this many symbols across
constexpr std::int16_t kNeutralPattern = 1;
constexpr std::int16_t kNeutralDensity = 100;
constexpr std::int16_t kNeutralLineStyle = 1;
constexpr std::int16_t kNeutralLineWidth = 25;
constexpr int kKindFill = 0;
constexpr int kKindLine = 1;
constexpr int kKindSymbol = 2;
constexpr int kLayerNameFull = 3; // LyrGetName: the layer's name

enum class LegendKind
{
    Ranged,
    Proportional,
    DotDensity,
};

enum class SwatchKind
{
    Box,
    Line,
    Symbol,
};

LegendKind LegendKindOf(ThemeKind kind)
{
    if (kind == ThemeKind::DotDensity)
        return LegendKind::DotDensity;
    return ThmPropIndex(kind) >= 0 ? LegendKind::Proportional : LegendKind::Ranged;
}

SwatchKind SwatchKindOf(ThemeKind kind)
{
    switch (kind) {
    case ThemeKind::RangedLine:
    case ThemeKind::PropLine:
        return SwatchKind::Line;
    case ThemeKind::RangedSymbol:
    case ThemeKind::PropSymbol:
    case ThemeKind::DotDensity:
        return SwatchKind::Symbol;
    default:
        return SwatchKind::Box;
    }
}

/// Everything one drawing of a legend reads.
struct LegendContext
{
    MapDatabase* db = nullptr;
    LayerId layer;
    int slot = 0;
    ThemeHeader header;
    ThemeKind kind = ThemeKind::RangedFill;
    LegendKind legend = LegendKind::Ranged;
    SwatchKind swatch = SwatchKind::Box;
    bool region = false;
    std::vector<int> order;
    std::int32_t half = 0;
    LineAttr outline;
    FillAttr layerFill;
    // The settings the legend kind reads.
    std::string title;
    TextAttr titleStyle;
    TextAttr rowStyle;
    std::uint16_t customRowTexts = 0;
    std::uint16_t compactRows = 0;
    std::int16_t columns = 1;
    std::int16_t swatchSize = 20;
    ColourValue swatchOutline;
    std::string pattern;
    RangeSettings ranges;
    std::array<RangeRecord, kThmRangeLimit> range{};
    ProportionalRecord prop;
    ThemeStats stats;
    ThemeBody body; // the stored texts and entries
};

/// Takes the settings that every legend kind reads.
void TakeSettings(LegendContext& c, const LegendSettings& s)
{
    c.title = s.title;
    c.titleStyle = s.titleStyle;
    c.rowStyle = s.rowStyle;
    c.customRowTexts = s.customRowTexts;
    c.compactRows = s.compactRows;
    c.columns = s.columns;
    c.swatchSize = s.swatchSize;
    c.swatchOutline = s.swatchOutline;
    c.pattern = s.pattern;
}

/// Opens a ranged legend: its settings, ranges (computed when missing) and row order.
int OpenRanged(LegendContext& c)
{
    RangedLegendSettings s;
    if (ThmGetRangedLegend(c.layer, c.slot, s) < 0 ||
        ThmGetRangeSettings(c.layer, c.slot, true, c.ranges) < 0) {
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(sizeof(RangeSettings)),
               ErrArgKind::ShortWithMinusOne);
        return -1;
    }
    TakeSettings(c, s);
    const int n = std::clamp<int>(c.ranges.count, 0, kThmRangeLimit);
    for (int i = 0; i < n; ++i) {
        ThmGetRange(c.layer, c.slot, i, c.range[static_cast<std::size_t>(i)]);
        c.order.push_back(s.ascending ? i : n - 1 - i);
    }
    if (s.showOthers)
        c.order.push_back(kThmOthersRow);
    if (s.showNoData)
        c.order.push_back(kThmNoDataRow);
    return 0;
}

/// Opens a proportional or dot-density legend.
int OpenProportional(LegendContext& c)
{
    PropLegendSettings s;
    if (ThmGetPropLegend(c.layer, c.slot, s) < 0)
        return -1;
    if (const int r = ThmGetProportional(c.layer, c.slot, true, c.prop); r < 0)
        return r;
    TakeSettings(c, s);
    if (c.legend == LegendKind::DotDensity) {
        c.order = c.body.dotNegativeRow ? std::vector<int>{1, 0} : std::vector<int>{0};
        return 0;
    }
    const int n = std::clamp<int>(s.entryCount, 0, kThmEntryLimit);
    for (int i = 0; i < n; ++i)
        c.order.push_back(s.ascending ? i : n - 1 - i);
    return 0;
}

int Open(LegendContext& c)
{
    ThemeRecord* record = ThmGetRecord(c.layer, c.slot, ThemeFilter::Any, false);
    if (record == nullptr)
        return -1;
    c.body = record->body[static_cast<std::size_t>(c.slot)];
    if (ThmGetStats(c.layer, c.slot, c.stats) < 0)
        return -1;
    const int r = c.legend == LegendKind::Ranged ? OpenRanged(c) : OpenProportional(c);
    if (r < 0)
        return r;
    c.rowStyle.horizontal = kTextAfterAnchor;
    c.rowStyle.vertical = kTextMiddle;
    LineAttr layerLine;
    LyrGetLineAttr(*c.db, c.layer, kStyleAll, layerLine);
    LyrGetFillAttr(*c.db, c.layer, kStyleAll, c.layerFill);
    c.outline = {c.swatchOutline, kNeutralLineStyle, c.region ? layerLine.width : kNeutralLineWidth, 0};
    return 0;
}

/// The value of a proportional or dot-density entry (stored, or spread between the reference
/// values; dot density: the value per dot, negative for the second row); 0 when it cannot be had.
double EntryValue(const LegendContext& c, int entry)
{
    double value = 0.0;
    std::uint8_t computed = 0;
    return ThmGetEntryValue(c.layer, c.slot, entry, value, computed) == 0 ? value : 0.0;
}

/// The row's text: with custom row texts the stored text, else the generated description (a
/// range's bounds or value list, an entry's value), so that the check decides whatever texts are
/// stored. The others and no-data rows are not custom rows: they show their own text, and their
/// default wording while it is empty.
std::string RowText(const LegendContext& c, int row)
{
    std::string text;
    const bool special = c.legend == LegendKind::Ranged && (row == kThmOthersRow || row == kThmNoDataRow);
    if (c.customRowTexts || special) {
        ThmGetRowText(c.layer, c.slot, row, text);
        if (!text.empty() || !special)
            return text;
    }
    ThmDescribeRow(c.layer, c.slot, row, text);
    return text;
}

/// The style of a row before its neutral aspects, and the record count its "rc" variable shows.
GraphicAttr RowStyle(const LegendContext& c, int row, std::int32_t& count)
{
    if (c.legend == LegendKind::Ranged) {
        if (row == kThmOthersRow) {
            count = c.stats.outside;
            return c.ranges.others.style;
        }
        if (row == kThmNoDataRow) {
            count = c.stats.missing;
            return c.ranges.noData.style;
        }
        count = c.range[static_cast<std::size_t>(row)].actualCount;
        return c.range[static_cast<std::size_t>(row)].style;
    }
    if (c.legend == LegendKind::DotDensity) {
        count = row == 0 ? c.stats.nonNegative : c.stats.negative;
        return row == 0 ? c.prop.positive : c.prop.negative;
    }
    count = c.stats.inside;
    const double value = EntryValue(c, row);
    GraphicAttr style = value >= 0 ? c.prop.positive : c.prop.negative;
    switch (c.swatch) {
    case SwatchKind::Line:
        style.line.width = static_cast<std::int16_t>(MapProportionalSize(c.slot, value, c.prop, kKindLine));
        break;
    case SwatchKind::Symbol:
        style.symbol.size =
            static_cast<std::uint16_t>(MapProportionalSize(c.slot, value, c.prop, kKindSymbol));
        break;
    case SwatchKind::Box:
        style.fill.density = static_cast<std::int16_t>(MapProportionalSize(c.slot, value, c.prop, kKindFill));
        break;
    }
    return style;
}

/// With two themes, the aspects this slot does not own take neutral values.
void NeutralAspects(const LegendContext& c, GraphicAttr& style)
{
    if (c.header.themesInUse < 2)
        return;
    // Each neutral value belongs to one aspect: the colours stay the slot's own while it owns them.
    const bool colours = c.header.colourOwner == c.slot;
    if (c.swatch == SwatchKind::Box) {
        if (c.header.patternOwner != c.slot) {
            style.fill.pattern = kNeutralPattern;
            style.fill.density = kNeutralDensity;
        }
        if (!colours)
            style.fill.foreground = c.swatchOutline;
    }
    if (c.swatch != SwatchKind::Symbol) {
        if (c.header.sizeOwner != c.slot) {
            style.line.style = kNeutralLineStyle;
            style.line.width = kNeutralLineWidth;
        }
        if (!colours)
            style.line.colour = c.swatchOutline;
    }
    ThmApplyAspects(c.layer, c.slot, style);
}

MapPoint Centre(const MapRect& r)
{
    return {static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2),
            static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2)};
}

RectCorners Square(MapPoint centre, std::int32_t half)
{
    return {MapPoint{centre.x - half, centre.y - half},
            {centre.x - half, centre.y + half},
            {centre.x + half, centre.y + half},
            {centre.x + half, centre.y - half}};
}

/// The dot-density swatch: a square in the layer's fill with the outline, filled with dots of the
/// style's symbol, at least six across.
int DrawDotSwatch(const LegendContext& c, GraphicAttr style, const MapRect& area)
{
    const MapPoint centre = Centre(area);
    GraphicAttr box;
    box.drawFlags = kDrawFill | kDrawOutline;
    box.line = c.outline;
    box.fill = c.layerFill;
    SGrafSetAttr(box, kPartLine | kPartFill);
    SGrafSetDrawFlags(box.drawFlags);
    const int r = SGrafDrawRect(Square(centre, c.half));
    if (r < 0)
        return r;
    if (SGrafSetSymbolAttr(style.symbol) == 0)
        return 0;
    const double side = 2.0 * c.half;
    double symbolWidth = SGrafSymbolWorldSize(style.symbol.number).x;
    if (symbolWidth <= 0)
        return 0;
    if (kDotsAcross * symbolWidth > side) {
        style.symbol.size =
            static_cast<std::uint16_t>(std::max(1.0, style.symbol.size * side / (kDotsAcross * symbolWidth)));
        SGrafSetSymbolAttr(style.symbol);
        symbolWidth = side / kDotsAcross;
    }
    const auto inset = static_cast<std::int32_t>(c.half - symbolWidth / 2);
    const RectCorners k = Square(centre, std::max(1, inset));
    const ShapeList square = ShapeFromParts(std::vector<std::vector<MapPoint>>{{k[0], k[1], k[2], k[3]}});
    const double across = side / symbolWidth;
    SGrafSetDrawFlags(0);
    SGrafDotDensityFill(square, nullptr, DblToInt32Clamped(across * across, 0, 1 << 20), kColourNone);
    return 0;
}

/// Draws the row's swatch in the swatch area.
int DrawSwatch(const LegendContext& c, int row, const MapRect& area)
{
    std::int32_t count = 0;
    GraphicAttr style = RowStyle(c, row, count);
    PvSetRecordCount(count);
    if (c.legend == LegendKind::DotDensity)
        return DrawDotSwatch(c, style, area);
    NeutralAspects(c, style);
    const MapPoint centre = Centre(area);
    switch (c.swatch) {
    case SwatchKind::Box: {
        style.drawFlags = kDrawFill | kDrawOutline;
        style.line = c.region ? c.outline : style.line;
        SGrafSetAttr(style, kPartLine | kPartFill);
        SGrafSetDrawFlags(style.drawFlags);
        return SGrafDrawRect(Square(centre, c.half));
    }
    case SwatchKind::Line: {
        if (SGrafSetLineAttr(style.line) == 0)
            return 0;
        const double inset = kLineInset * (double(area.xmax) - area.xmin);
        SGrafLine({static_cast<std::int32_t>(area.xmin + inset), centre.y},
                  {static_cast<std::int32_t>(area.xmax - inset), centre.y});
        return 0;
    }
    case SwatchKind::Symbol: {
        if (SGrafSetSymbolAttr(style.symbol) == 0)
            return 0;
        MapPoint at = centre;
        return SGrafDrawSymbol(at);
    }
    }
    return 0;
}

/// The width of the row's swatch (symbols of ranged and proportional legends; 0 otherwise).
double SwatchWidth(const LegendContext& c, int row)
{
    if (c.swatch != SwatchKind::Symbol || c.legend == LegendKind::DotDensity)
        return 0;
    std::int32_t count = 0;
    GraphicAttr style = RowStyle(c, row, count);
    NeutralAspects(c, style);
    if (SGrafSetSymbolAttr(style.symbol) == 0)
        return 0;
    return SGrafSymbolWorldSize(style.symbol.number).x;
}

/// The part of the legend's world window that its rows have not yet taken.
struct LegendBox
{
    double left = 0, right = 0, bottom = 0, top = 0;
};

/// The rows' grid: rows a column, the width of a column, the height of a row and the swatches' width.
struct LegendGrid
{
    int rows = 1;
    double columnWidth = 0, rowHeight = 0, swatchWidth = 0;
};

/// Draws the title centred in a band at the top and takes the band from the box. A negative result
/// is the drawing's failure; an empty title draws nothing.
int DrawTitle(const LegendContext& c, LegendBox& box)
{
    if (c.title.empty())
        return 0;
    TextAttr style = c.titleStyle;
    style.horizontal = kTextCentred;
    style.vertical = kTextMiddle;
    SGrafSetTextAttr(style);
    const auto h = static_cast<std::int32_t>(kTitleBand * SGrafTextBlockSize(c.title).y);
    SGrafSetDrawFlags(0);
    const std::int32_t halfBand = h / 2;
    const int r = SGrafDrawTextAt(c.title, {static_cast<std::int32_t>((box.left + box.right) / 2),
                                            static_cast<std::int32_t>(box.top - halfBand)});
    if (r < 0)
        return r;
    box.top -= h;
    return 0;
}

/// Leaves a margin of a hundredth of the box on every side; a box too small for it becomes one
/// unit wide or high at its far edge.
void InsetBox(LegendBox& box)
{
    const double dy = (box.top - box.bottom) / 100, dx = (box.right - box.left) / 100;
    box.bottom += dy;
    box.top -= dy;
    if (box.bottom >= box.top)
        std::tie(box.bottom, box.top) = std::pair{box.top, box.top + 1};
    box.left += dx;
    box.right -= dx;
    if (box.left >= box.right)
        std::tie(box.left, box.right) = std::pair{box.right, box.right + 1};
}

/// Divides the box into the legend's columns and rows and sizes the swatches, which are as wide
/// as the widest symbol asks; sets the swatches' half height in the context.
LegendGrid MakeGrid(LegendContext& c, const LegendBox& box)
{
    LegendGrid grid;
    const int m = std::max<int>(c.columns, 1);
    grid.rows = std::max(1, (static_cast<int>(c.order.size()) + m - 1) / m);
    grid.columnWidth = (box.right - box.left) / m;
    grid.rowHeight = (box.top - box.bottom) / grid.rows;
    const std::int32_t swatch = PtsLenConvert(c.swatchSize * 100);
    const double s = std::trunc(kSwatchLimit * grid.columnWidth);
    if (c.compactRows)
        grid.rowHeight = std::min({grid.rowHeight, s, std::trunc(kCompactRow * swatch)});
    grid.swatchWidth = std::min(grid.rowHeight, s);
    if (c.legend != LegendKind::DotDensity)
        for (int row : c.order)
            grid.swatchWidth = std::max(grid.swatchWidth, SwatchWidth(c, row));
    c.half = static_cast<std::int32_t>(std::min({double(swatch), grid.rowHeight, grid.swatchWidth}) / 2);
    return grid;
}

/// The rows' text style: the context's, shrunk when the legend fits its text so that the widest
/// row fits beside its swatch and the tallest in its row. The room is counted from where a row's
/// text starts, a twentieth of the column right of the swatches: counted from the swatches, as
/// the layout's own wording has it, a fitted row still ran that twentieth past the frame and was
/// cut there.
TextAttr RowTextStyle(const LegendContext& c, const LegendGrid& grid)
{
    TextAttr rowStyle = c.rowStyle;
    if (!c.body.fitText)
        return rowStyle;
    std::vector<std::string> texts;
    for (int row : c.order)
        texts.push_back(RowText(c, row));
    const double room = grid.columnWidth - grid.swatchWidth - grid.columnWidth / kTextGap;
    rowStyle.size = LegendFitSize(rowStyle, texts, room, grid.rowHeight);
    return rowStyle;
}

/// Draws each row's swatch and text, down the columns from the top left. A negative result is the
/// first failure of the drawing.
int DrawRows(const LegendContext& c, const LegendBox& box, const LegendGrid& grid, const TextAttr& rowStyle)
{
    const double w = grid.columnWidth, h = grid.rowHeight, a = grid.swatchWidth;
    for (std::size_t r = 0; r < c.order.size(); ++r) {
        const int column = static_cast<int>(r) / grid.rows, position = static_cast<int>(r) % grid.rows;
        const double x0 = box.left + column * w;
        const double yTop = box.top - position * h;
        const MapRect area{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(yTop - h),
                           static_cast<std::int32_t>(x0 + a), static_cast<std::int32_t>(yTop)};
        if (const int d = DrawSwatch(c, c.order[r], area); d < 0)
            return d;
        const std::string text = " " + RowText(c, c.order[r]);
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        SGrafSetTextAttr(rowStyle);
        SGrafSetDrawFlags(0);
        const int t = SGrafDrawTextAt(text, {static_cast<std::int32_t>(x0 + a + w / kTextGap),
                                             static_cast<std::int32_t>(yTop - h / 2)});
        if (t < 0)
            return t;
    }
    return 0;
}

/// Lays the legend out in the element and draws it.
DrawResult LayoutLegend(LegendContext& c, PageElementId element)
{
    const MapRect viewport = SGrafGetViewport(element);
    const double vw = double(viewport.xmax) - viewport.xmin, vh = double(viewport.ymax) - viewport.ymin;
    if (vw <= 0 || vh <= 0)
        return 0;
    const auto width = static_cast<std::int32_t>(std::min(kLegendHeight * vw / vh, 2.0e9));
    SGrafSetWorldWindow(element, {0, 0, width, kLegendHeight});
    SGrafSetCoordMode(kCoordWorld);
    if (const int r = Open(c); r < 0)
        return static_cast<DrawResult>(r);
    if (c.order.empty())
        return 0;
    LegendBox box{0, double(width), 0, double(kLegendHeight)};
    if (const int r = DrawTitle(c, box); r < 0)
        return static_cast<DrawResult>(r);
    InsetBox(box);
    const LegendGrid grid = MakeGrid(c, box);
    return static_cast<DrawResult>(DrawRows(c, box, grid, RowTextStyle(c, grid)));
}

} // namespace

void ThmLegendStart()
{
    ThmSetLegendFrameAssigner([] { ThmAssignLegendFrames(); });
}

int ThmFindLegendFrame(int frameSlot, LayerId& layer, int& themeSlot)
{
    layer = LayerId{-1};
    themeSlot = 0;
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return -1;
    for (int i = 1; i < ThmRecordCount(); ++i) {
        const ThemeRecord* record = ThmLoadRecord(i);
        if (record == nullptr || LyrGetState(*db, record->layer, LayerState::kVisible) == 0)
            continue;
        for (int s = 0; s < std::min<int>(record->header.themesInUse, kThmSlots); ++s)
            if (record->body[static_cast<std::size_t>(s)].legendFrame == frameSlot) {
                layer = record->layer;
                themeSlot = s;
                return 0;
            }
    }
    return -1;
}

ThemeVariable ThmThemeVariable(int which)
{
    LayerId layer;
    int slot = 0;
    MapDatabase* db = DbCurrentDatabase();
    if (which < 0 || which > 1 || db == nullptr ||
        ThmFindLegendFrame(kLegendFrameFirst + which, layer, slot) < 0)
        return {};
    ThemeHeader header;
    if (ThmGetHeader(layer, header) < 0)
        return {};
    return {LyrGetNameText(*db, layer, kLayerNameFull, kNameWithFile).value_or(""),
            header.field[static_cast<std::size_t>(slot)]};
}

int ThmGetLegendFrame(LayerId layer, int themeSlot)
{
    const ThemeRecord* record = ThmGetRecord(layer, themeSlot, ThemeFilter::Any, false);
    return record == nullptr ? -1 : record->body[static_cast<std::size_t>(themeSlot)].legendFrame;
}

int ThmInvalidateLegendFrame(LayerId layer, int themeSlot)
{
    const ThemeRecord* record = ThmGetRecord(layer, themeSlot, ThemeFilter::Any, false);
    if (record == nullptr)
        return -1;
    const int frame = record->body[static_cast<std::size_t>(themeSlot)].legendFrame;
    if (frame >= kPageThemeLegend1 && frame < kPageThemeLegend1 + kPageThemeLegendCount)
        MapInvalidate(PageElementAt(frame).elementId, std::nullopt, 0);
    return 0;
}

int ThmSetLegendFrame(LayerId layer, int themeSlot, int frameSlot)
{
    ThemeRecord* record = ThmGetRecord(layer, themeSlot, ThemeFilter::Any, true);
    if (record == nullptr)
        return -1;
    record->body[static_cast<std::size_t>(themeSlot)].legendFrame = static_cast<std::int16_t>(frameSlot);
    return 0;
}

int ThmAssignLegendFrames()
{
    std::array<bool, kLegendFrameLast + 1> used{};
    auto eachSlot = [](auto&& visit) {
        for (int i = 1; i < ThmRecordCount(); ++i) {
            ThemeRecord* record = ThmLoadRecord(i);
            if (record == nullptr)
                continue;
            for (int s = 0; s < std::min<int>(record->header.themesInUse, kThmSlots); ++s)
                if (!visit(record->body[static_cast<std::size_t>(s)]))
                    return;
        }
    };
    eachSlot([&](ThemeBody& body) {
        if (body.legendFrame >= kLegendFrameFirst && body.legendFrame <= kLegendFrameLast)
            used[static_cast<std::size_t>(body.legendFrame)] = true;
        return true;
    });
    eachSlot([&](ThemeBody& body) {
        if (body.legendFrame > 0)
            return true;
        for (int f = kLegendFrameFirst; f <= kLegendFrameLast; ++f)
            if (!used[static_cast<std::size_t>(f)]) {
                used[static_cast<std::size_t>(f)] = true;
                body.legendFrame = static_cast<std::int16_t>(f);
                PageElementAt(f).present = 1;
                // The second to fourth legends start as specks: side by side over the map.
                if (f != kLegendFrameFirst)
                    PagePlaceOverMap(f, f - kLegendFrameFirst - 1, MapCorner::LowerLeft);
                return true;
            }
        return false; // no frame is free
    });
    for (int f = kLegendFrameFirst + 1; f <= kLegendFrameLast; ++f)
        if (!used[static_cast<std::size_t>(f)])
            PageElementAt(f).present = 0;
    return 0;
}

DrawResult ThmDrawLegendFrame(int frameSlot)
{
    if (frameSlot < kLegendFrameFirst || frameSlot > kLegendFrameLast ||
        PageElementAt(frameSlot).present == 0)
        return 0;
    LegendContext c;
    if (ThmFindLegendFrame(frameSlot, c.layer, c.slot) < 0)
        return 0;
    if (ThmLegendReady(c.layer, c.slot) == 0 && MapPrefs().noThemeStats != 0)
        return 0;
    c.db = DbCurrentDatabase();
    if (ThmGetHeader(c.layer, c.header) < 0)
        return 0;
    const auto slotIndex = static_cast<std::size_t>(c.slot);
    c.kind = c.header.kind[slotIndex];
    c.legend = LegendKindOf(c.kind);
    c.swatch = SwatchKindOf(c.header.themesInUse == 2 ? c.header.kind[0] : c.kind);
    c.region = LyrGetType(*c.db, c.layer) == static_cast<int>(LayerType::Region);
    const PageElementId element = PageElementAt(frameSlot).elementId;
    GrafElementScope scope(element);
    SGrafCoordModeScope mode(kCoordWorld);
    return LayoutLegend(c, element);
}
