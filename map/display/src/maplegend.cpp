// The map legend element: the listed layers with samples of their own styles, in columns, under
// an optional title. The element's world window is set to 10000 units of height (and as many of
// width as its aspect gives), so the layout is the same at any size on the page.
#include "display/maplegend.h"

#include "db/database.h"
#include "display/elements.h"
#include "geometry/numeric.h"
#include "graf/attr.h"
#include "graf/pagevars.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "grafscope.h"
#include "legendfit.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Draws the legend from the top of its window downwards. LegLayout sets the world window, collects
// the layers, lets the title take its band off the top, works out margins, rows, columns and
// swatches in a LegendGrid, and passes that grid to DrawEntries, which calls LegDrawSwatch for
// each entry. The grid is filled in strict order, since each figure is derived from those before
// it. The settings are one shared object, handed out by reference through MapLegend. A negative
// DrawResult ends the drawing and goes back to the caller.
constexpr std::int32_t kLegendHeight = 10000;
constexpr double kTitleBand = 1.3;          // the title's band against its text height
constexpr std::int32_t kMarginShare = 100;  // margins are a hundredth of the height and width
constexpr double kSwatchShare = 0.25;       // of the column width
constexpr double kLineInset = 0.2;          // of the swatch width, at both ends of a line sample
constexpr std::uint16_t kListedMask = 1007; // visible Region, Line, Point and Dpoint layers
constexpr std::uint16_t kListedInLegend = 1;
constexpr int kNameKind = 3;
constexpr int kDescriptionKind = 2;
constexpr std::uint8_t kAlignLeft = 0;
constexpr std::uint8_t kAlignCentre = 1;

TextAttr DefaultText(std::uint16_t size)
{
    TextAttr t;
    t.face = "DejaVu Sans";
    t.colour = kColourBlack.value;
    t.size = size;
    return t;
}

MapLegendSettings Defaults()
{
    MapLegendSettings s;
    s.titleStyle = DefaultText(1200);
    s.rowStyle = DefaultText(900);
    return s;
}

// Built on the first call, so code that runs during static initialisation can use the settings
// too.
MapLegendSettings& Settings()
{
    static MapLegendSettings settings = Defaults();
    return settings;
}

bool IsPointType(LayerType type)
{
    return type == LayerType::Point || type == LayerType::Dpoint;
}

// A text source other than the description selects the name. A layer without the text gives an
// empty string, and its row then shows the swatch alone.
std::string EntryText(MapDatabase& db, LayerId layer, const MapLegendSettings& s)
{
    const int kind = s.textSource == kLegendTextDescription ? kDescriptionKind : kNameKind;
    return LyrGetNameText(db, layer, kind, 0).value_or(std::string{});
}

bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

/// The layout area and the figures of one drawing.
struct LegendGrid
{
    // World y grows upwards, so top is the larger value and rows are counted down from it.
    double left = 0, right = 0, top = 0, bottom = 0;
    int columns = 1, rows = 1;
    double columnWidth = 0, rowHeight = 0;
    double swatchWidth = 0, swatchSize = 0;
};

// Keeps the axis at least one unit long, so the column and row sizes derived from it stay
// positive. A title band that leaves top at -500 over a bottom of 0 gives a margin of -5; the ends
// move to -5 and -495, have crossed, and become -495 and -494.
void ShrinkAxis(double& low, double& high, double by)
{
    low += by;
    high -= by;
    if (low >= high) {
        low = high;
        high = low + 1;
    }
}

DrawResult DrawTitle(const MapLegendSettings& s, LegendGrid& g)
{
    if (s.title.empty())
        return 0;
    TextAttr style = s.titleStyle;
    style.horizontal = kAlignCentre;
    style.vertical = kAlignCentre;
    // The style must be current before the text is measured for its band. A text 1000 high gets a
    // band of 1300: it is centred at 10000 - 650 = 9350 and the rows start below 8700.
    SGrafSetTextAttr(style);
    const double band = kTitleBand * SGrafTextBlockSize(s.title).y;
    SGrafSetDrawFlags(0);
    const int r = SGrafDrawTextAt(s.title, {static_cast<std::int32_t>((g.left + g.right) / 2),
                                            static_cast<std::int32_t>(g.top - band / 2)});
    g.top -= band;
    return static_cast<DrawResult>(r);
}

/// The widest symbol of the Point and Dpoint entries in world units.
double WidestSymbol(MapDatabase& db, std::span<const LayerId> entries)
{
    double widest = 0;
    for (LayerId layer : entries) {
        if (!IsPointType(static_cast<LayerType>(LyrGetType(db, layer))))
            continue;
        SymbolAttr symbol;
        // The symbol is made current before its size is asked for, as the size call gets only the
        // symbol's number. A layer whose symbol can't be read or set adds nothing to the width.
        if (LyrGetSymbolAttr(db, layer, kStyleAll, symbol) < 0 || SGrafSetSymbolAttr(symbol) == 0)
            continue;
        widest = std::max<double>(widest, SGrafSymbolWorldSize(symbol.number).x);
    }
    return widest;
}

/// The row style at the size that fits every entry beside its swatch, when fitting is on.
TextAttr RowStyle(MapDatabase& db, const MapLegendSettings& s, std::span<const LayerId> entries,
                  const LegendGrid& g)
{
    TextAttr style = s.rowStyle;
    style.horizontal = kAlignLeft;
    style.vertical = kAlignCentre;
    if (s.fitText == 0)
        return style;
    std::vector<std::string> texts;
    for (LayerId layer : entries)
        texts.push_back(EntryText(db, layer, s));
    // Fitting measures with the style it tries, so the current text style is left changed;
    // DrawEntries sets the final one again. The measured texts have a blank at both ends while the
    // drawn ones have only the leading one, which leaves a little slack.
    style.size = LegendFitSize(style, texts, g.columnWidth - g.swatchWidth, g.rowHeight);
    return style;
}

DrawResult DrawEntries(MapDatabase& db, const MapLegendSettings& s, std::span<const LayerId> entries,
                       const LegendGrid& g, const TextAttr& rowStyle)
{
    const auto half = static_cast<std::int32_t>(g.swatchSize / 2);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Entries run down a column before the next one starts. With 3 rows, entry 5 is at column
        // 1, row 2, and entry 6 opens column 2.
        const int column = static_cast<int>(k) / g.rows;
        const int row = static_cast<int>(k) % g.rows;
        const double x0 = g.left + column * g.columnWidth;
        const double yTop = g.top - row * g.rowHeight;
        const MapRect swatch{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(yTop - g.rowHeight),
                             static_cast<std::int32_t>(x0 + g.swatchWidth), static_cast<std::int32_t>(yTop)};
        const DrawResult r = LegDrawSwatch(db, entries[k], swatch, half);
        if (r < 0)
            return r;
        const std::string text = " " + EntryText(db, entries[k], s);
        if (IsBlank(text))
            continue;
        // Set again for each row, because drawing the swatch changes the current attributes;
        // DrawBox, for one, leaves the fill and outline flags on.
        SGrafSetTextAttr(rowStyle);
        SGrafSetDrawFlags(0);
        const int t = SGrafDrawTextAt(text, {swatch.xmax, static_cast<std::int32_t>(yTop - g.rowHeight / 2)});
        if (t < 0)
            return static_cast<DrawResult>(t);
    }
    return 0;
}

DrawResult DrawBox(MapDatabase& db, LayerId layer, const MapRect& swatch, std::int32_t half)
{
    GraphicAttr attr;
    attr.drawFlags = kDrawFill | kDrawOutline;
    LyrGetLineAttr(db, layer, kStyleAll, attr.line);
    LyrGetFillAttr(db, layer, kStyleAll, attr.fill);
    SGrafSetAttr(attr, kPartLine | kPartFill);
    SGrafSetDrawFlags(attr.drawFlags);
    // The sum is taken in 64 bits: the window can be 2.0e9 units wide, so two x values near its
    // right edge would overflow 32 bits.
    const std::int32_t cx = static_cast<std::int32_t>((std::int64_t{swatch.xmin} + swatch.xmax) / 2);
    const std::int32_t cy = static_cast<std::int32_t>((std::int64_t{swatch.ymin} + swatch.ymax) / 2);
    return static_cast<DrawResult>(SGrafDrawRect({MapPoint{cx - half, cy - half},
                                                  {cx - half, cy + half},
                                                  {cx + half, cy + half},
                                                  {cx + half, cy - half}}));
}

DrawResult DrawLine(MapDatabase& db, LayerId layer, const MapRect& swatch)
{
    LineAttr line;
    LyrGetLineAttr(db, layer, kStyleAll, line);
    if (SGrafSetLineAttr(line) == 0)
        return 0;
    const double inset = kLineInset * (double(swatch.xmax) - swatch.xmin);
    const auto y = static_cast<std::int32_t>((std::int64_t{swatch.ymin} + swatch.ymax) / 2);
    SGrafLine({static_cast<std::int32_t>(swatch.xmin + inset), y},
              {static_cast<std::int32_t>(swatch.xmax - inset), y});
    return 0;
}

// The symbol keeps its own size and takes no account of the common swatch size; LegLayout widens
// the swatch column to hold the widest one instead.
DrawResult DrawSymbol(MapDatabase& db, LayerId layer, const MapRect& swatch)
{
    SymbolAttr symbol;
    LyrGetSymbolAttr(db, layer, kStyleAll, symbol);
    if (SGrafSetSymbolAttr(symbol) == 0)
        return 0;
    MapPoint centre{static_cast<std::int32_t>((std::int64_t{swatch.xmin} + swatch.xmax) / 2),
                    static_cast<std::int32_t>((std::int64_t{swatch.ymin} + swatch.ymax) / 2)};
    return static_cast<DrawResult>(SGrafDrawSymbol(centre));
}

} // namespace

MapLegendSettings& MapLegend()
{
    return Settings();
}

// Assigns to the same object, so references obtained earlier from MapLegend stay valid and see the
// defaults.
void LegInitSettings()
{
    Settings() = Defaults();
}

std::vector<LayerId> LegCollectEntries(MapDatabase& db, const MapLegendSettings& s)
{
    std::vector<LayerId> entries;
    // The walk starts from kNoLayer, passes the last id back in to get the next, and ends at a
    // negative id.
    for (LayerId id = LyrNextByMask(db, kListedMask, kNoLayer); id.value >= 0;
         id = LyrNextByMask(db, kListedMask, id))
        if (LyrGetLegendFlag(db, id) == kListedInLegend)
            entries.push_back(id);
    // Only the value 1 sorts by text; other values give the layer order. The lower-case keys are
    // built once, so the database isn't asked again at each comparison, and equal texts keep the
    // order of the walk.
    if (s.sortByText == 1) {
        std::vector<std::pair<std::string, LayerId>> keyed;
        for (LayerId id : entries) {
            std::string key = EntryText(db, id, s);
            std::transform(key.begin(), key.end(), key.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            keyed.emplace_back(std::move(key), id);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            entries[i] = keyed[i].second;
    } else {
        std::stable_sort(entries.begin(), entries.end(), [&db](LayerId a, LayerId b) {
            return LyrOrderGetPos(db, a) < LyrOrderGetPos(db, b);
        });
    }
    return entries;
}

DrawResult LegDrawSwatch(MapDatabase& db, LayerId layer, const MapRect& swatch, std::int32_t half)
{
    std::int32_t records = 0;
    // Set before the swatch and the row's text are drawn. When the count fails, the earlier value
    // stays.
    if (LyrCountRecords(db, layer, records, nullptr) == 0)
        PvSetRecordCount(records);
    switch (static_cast<LayerType>(LyrGetType(db, layer))) {
    case LayerType::Region:
        return DrawBox(db, layer, swatch, half);
    case LayerType::Line:
        return DrawLine(db, layer, swatch);
    case LayerType::Point:
    case LayerType::Dpoint:
        return DrawSymbol(db, layer, swatch);
    default:
        return 0;
    }
}

DrawResult LegLayout(int index)
{
    const PageElement& element = PageElementAt(index);
    MapDatabase* db = DbCurrentDatabase();
    if (element.present == 0 || db == nullptr)
        return 0;
    GrafElementScope scope(element.elementId);
    SGrafCoordModeScope mode(kCoordWorld);
    const MapRect viewport = SGrafGetViewport(element.elementId);
    const double vw = double(viewport.xmax) - viewport.xmin, vh = double(viewport.ymax) - viewport.ymin;
    if (vw <= 0 || vh <= 0)
        return 0;
    // A viewport twice as wide as high gives a width of 20000. The cap keeps a very flat viewport
    // within the range of a 32-bit integer.
    const auto width = static_cast<std::int32_t>(std::min(kLegendHeight * vw / vh, 2.0e9));
    SGrafSetWorldWindow(element.elementId, {0, 0, width, kLegendHeight});
    SGrafSetCoordMode(kCoordWorld);

    MapLegendSettings& s = Settings();
    const std::vector<LayerId> entries = LegCollectEntries(*db, s);
    LegendGrid g;
    g.right = width;
    g.top = kLegendHeight;
    // Comes before the margins because it lowers g.top. A legend without entries still shows its
    // title.
    DrawResult result = DrawTitle(s, g);
    if (result < 0 || entries.empty())
        return result;

    const double dy = (g.top - g.bottom) / kMarginShare, dx = (g.right - g.left) / kMarginShare;
    ShrinkAxis(g.bottom, g.top, dy);
    ShrinkAxis(g.left, g.right, dx);
    // Guards the divisions below. As s refers to the shared settings, the corrected value is also
    // stored.
    if (s.columns <= 0)
        s.columns = 1;
    g.columns = s.columns;
    // Rounds up: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows, the last column holding one.
    g.rows = std::max(1, (static_cast<int>(entries.size()) + g.columns - 1) / g.columns);
    g.columnWidth = (g.right - g.left) / g.columns;
    g.rowHeight = (g.top - g.bottom) / g.rows;
    // Compact rows are at most a quarter of the column width high, so a short list gathers at the
    // top.
    if (s.compactRows != 0)
        g.rowHeight = std::min(g.rowHeight, kSwatchShare * g.columnWidth);
    g.swatchSize = std::min<double>(PtsLenConvert(s.swatchSize * 100), g.rowHeight);
    // With columns 6000 wide and rows 1000 high, min(1500, 1000) gives 1000, but a symbol 1400
    // wide raises it to 1400. The swatch size is then capped by this width, and the room for the
    // texts depends on it, so RowStyle must follow.
    g.swatchWidth = std::max(std::min(kSwatchShare * g.columnWidth, g.rowHeight), WidestSymbol(*db, entries));
    g.swatchSize = std::min(g.swatchSize, g.swatchWidth);

    const TextAttr rowStyle = RowStyle(*db, s, entries, g);
    return DrawEntries(*db, s, entries, g, rowStyle);
}
