// Layer drawing: the draw list, each layer's draw bits, the four feature passes over the spatial
// index, and the labels after the page's map frame.
//
// Invariants: a pass reads the layer's settings before its loop and looks a constant style up
// once; every pass ends with the polyline buffer released and the fill outline switched off; the
// image drawing context is closed on every way out of MapDrawLayers.
#include "display/layers.h"

#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "db/database.h"
#include "db/fileslot.h"
#include "db/tablepoint.h"
#include "db/walk.h"
#include "db/walkkey.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "display/image.h"
#include "display/labels.h"
#include "display/prefs.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "display/styles.h"
#include "display/themes.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/primitives.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "sys/events.h"
#include "sys/ticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

/// The layers of the draw list: visible Region, Line, Point and Dpoint layers (no Notype, no
/// hidden layer).
constexpr std::uint16_t kDrawListMask = 1007;
/// Constant-style lines are sent to the device in batches of this many features.
constexpr int kLineBatch = 20;

struct LayerDrawState
{
    bool skipped = false;
    bool requested = false;
    std::int32_t drawn = 0;
    ShapeList shape; // the passes' shape buffer, whose capacity outlives the draw
};

LayerDrawState& State()
{
    static LayerDrawState state;
    return state;
}

MapDatabase& Db()
{
    return *DbCurrentDatabase();
}

/// The geographic file of a layer; none for a layer without one.
GeoFileHandle GeoFileOf(MapDatabase& db, LayerId layer)
{
    const FileSlot* slot = LyrGetFileSlot(db, layer);
    if (slot == nullptr || slot->kind != FileKind::Geographic || slot->engine <= 0 || !db.geo)
        return {};
    return GeoFileHandle{slot->engine};
}

/// The point table behind a layer (a Dpoint layer is its own table part); null for any other.
const FileSlot* PointTableOf(MapDatabase& db, LayerId layer)
{
    const FileSlot* slot = LyrGetFileSlot(db, layer);
    return slot != nullptr && slot->IsPointTable() && slot->engine > 0 ? slot : nullptr;
}

TableHandle TableOf(const FileSlot& slot)
{
    return {static_cast<std::uint16_t>(slot.engine)};
}

bool InRect(MapPoint p, const MapRect& r)
{
    return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

/// True when a point table's spatial index does not hold its points or cannot be searched whole:
/// there is none, it is stale, a point is pending, or rows added in order made it too deep.
bool PointIndexUnsound(MapDatabase& db, const FileSlot& slot)
{
    return !RecPointIndexSearchable(db, slot) || slot.indexes[kIdxSlotSpatial].Has(kIdxMissing) ||
           slot.Has(kSlotPointMoved);
}

/// A point table's rows in the area, read row by row from the coordinate columns.
int WalkPointRows(MapDatabase& db, LayerId layer, const FileSlot& slot, const MapRect& area,
                  const MapFeatureVisit& visit)
{
    const TableSlot* table = DbfRefreshTableSlot(TableOf(slot));
    if (table == nullptr)
        return -1;
    const auto rows = static_cast<std::int32_t>(table->recordCount);
    for (std::int32_t row = 0; row < rows; ++row) {
        MapPoint p;
        if (!RecRowPoint(slot, row, p) || !InRect(p, area))
            continue;
        if (const int stop = visit(LyrPackHandle(db, layer, RecordNumber{row}), MapRect{p.x, p.y, p.x, p.y});
            stop != 0)
            return stop;
    }
    return 0;
}

/// A point table's rows in the area, from its spatial index.
int SearchPointRows(MapDatabase& db, LayerId layer, const FileSlot& slot, const MapRect& area,
                    const MapFeatureVisit& visit)
{
    GixSearch search;
    std::int32_t row = GixSearchFirst(*db.spatial, slot.pointIndex, kPointIndexLayer, area, search);
    for (; row >= 0; row = GixSearchNext(*db.spatial, search))
        if (const int stop = visit(LyrPackHandle(db, layer, RecordNumber{row}), search.lastRect); stop != 0)
            return stop;
    return row == kGixSearchEnd ? 0 : -1;
}

/// A point-table feature's point: the index node the walk read last, else its columns.
bool PointOfFeature(MapDatabase& db, const FileSlot& slot, FeatureHandle feature, MapPoint& out)
{
    const RecordNumber record = LyrHandleRecord(db, feature);
    if (!record.Valid())
        return false;
    int kind = 0;
    if (!PointIndexUnsound(db, slot))
        if (const MapRect* r = GixLastFoundRect(*db.spatial, slot.pointIndex, record.value, kind)) {
            out = {r->xmin, r->ymin};
            return true;
        }
    return RecRowPoint(slot, record.value, out);
}

std::int32_t LeI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

/// A built-in point column of the current feature.
bool ReadPoint(MapDatabase& db, GeoFileHandle file, GeoColumn column, MapPoint& out)
{
    std::array<std::uint8_t, 8> bytes{};
    if (BfGetColumnValue(*db.geo, GeoFieldId::Of(file, static_cast<int>(column)), bytes) < 8)
        return false;
    out = {LeI32(bytes.data()), LeI32(bytes.data() + 4)};
    return true;
}

bool ReadRect(MapDatabase& db, GeoFileHandle file, MapRect& out)
{
    std::array<std::uint8_t, 16> bytes{};
    if (BfGetColumnValue(*db.geo, GeoFieldId::Of(file, static_cast<int>(GeoColumn::Extent)), bytes) < 16)
        return false;
    out = {LeI32(bytes.data()), LeI32(bytes.data() + 4), LeI32(bytes.data() + 8), LeI32(bytes.data() + 12)};
    return true;
}

/// Makes the feature's record current in its file; none when it cannot be read.
GeoFileHandle GotoFeature(MapDatabase& db, FeatureHandle feature)
{
    const LayerId layer = LyrHandleLayer(db, feature);
    const RecordNumber record = LyrHandleRecord(db, feature);
    if (!layer.Valid() || !record.Valid() || LyrSetCurrent(db, layer) < 0)
        return {};
    const GeoFileHandle file = GeoFileOf(db, layer);
    if (file.value <= 0 || BfGoto(*db.geo, file, record.value) < 0)
        return {};
    return file;
}

bool FillDraws(const FillAttr& fill)
{
    return fill.pattern != 0 && (SGrafColorVisible(fill.foreground) || SGrafColorVisible(fill.background));
}

bool LabelsDraw(MapDatabase& db, LayerId layer)
{
    if (LyrGetState(db, layer, LayerState::kLabelsOn) == 0)
        return false;
    LabelSettings labels;
    if (LyrGetLabelAttr(db, layer, LabelMask::kExpression1 | LabelMask::kText, labels) < 0)
        return false;
    const auto first = labels.expression1.find_first_not_of(' ');
    return first != std::string::npos && labels.attr.text.size != 0 &&
           SGrafColorVisible(ColourValue{labels.attr.text.colour});
}

/// What every pass keeps while it walks: the layer, its selected-only switch, the countdown to
/// the next refresh point and the marks it sets.
struct Pass
{
    MapDatabase& db;
    const LayerDrawInfo& info;
    bool selectedOnly;
    std::int16_t interval;
    std::int16_t countdown;
    std::uint16_t marks;

    Pass(const LayerDrawInfo& i, std::int16_t every, std::uint16_t extraMarks)
        : db(Db()), info(i), selectedOnly(MapLayerSelectedOnly(i.layer) != 0), interval(every),
          countdown(every), marks(static_cast<std::uint16_t>(MapDrawMarks().drawn | extraMarks))
    {
    }

    /// False when the feature is left out because only selected features are drawn.
    bool Wanted(FeatureHandle h) const
    {
        return !selectedOnly || FlgTestRecord(db, h, SelectionFlag, SelectionFlag) == 1;
    }
    void Mark(FeatureHandle h) const
    {
        if (marks != 0)
            FlgWriteCell(db, h, marks, marks);
    }
    /// Counts a drawn feature; at a refresh point copies the image and asks the printer.
    DrawResult Count()
    {
        ++State().drawn;
        if (--countdown > 0)
            return 0;
        countdown = interval;
        MapTimedRefresh();
        return MapPrintCancelled(State().drawn) ? kDrawPrinterStop : 0;
    }
};

/// The frame of every pass: the walk, the abort poll, the selection filter and the style, which
/// is looked up per feature only while it comes from a theme. `lookup` gives the style's result
/// (1 themed, 0 constant, negative failure) and whether it draws; `draw` draws one feature.
template <typename Lookup, typename Draw>
DrawResult RunPass(Pass& pass, const MapRect& area, Lookup lookup, Draw draw)
{
    bool varies = true;
    bool drawable = false;
    DrawResult result = 0;
    const int walked =
        MapWalkLayerArea(pass.db, pass.info.layer, area, [&](FeatureHandle h, const MapRect& rect) {
            if (EvtPoll()) {
                result = kDrawUserStop;
                return 1;
            }
            if (!pass.Wanted(h))
                return 0;
            if (varies) {
                const int style = lookup(h, drawable);
                if (style < 0) {
                    result = static_cast<DrawResult>(style);
                    return 1;
                }
                varies = style == 1;
            }
            if (!drawable)
                return varies ? 0 : 1;
            const int drew = draw(h, rect);
            if (drew < 0) {
                result = static_cast<DrawResult>(drew);
                return 1;
            }
            pass.Mark(h);
            result = pass.Count();
            return result < 0 ? 1 : 0;
        });
    if (walked < 0 && result >= 0)
        result = -1;
    return result;
}

/// The current feature's shape, read into the passes' buffer: the reader borrows it for its pass
/// and gives it back, so that a draw allocates for shapes only where one is larger than any read
/// before, and a pass run inside another starts with a buffer of its own.
struct ShapeReader
{
    ShapeReader(MapDatabase& d, GeoFileHandle f) : db(d), file(f), shape(std::move(State().shape)) {}
    ~ShapeReader() { State().shape = std::move(shape); }
    ShapeReader(const ShapeReader&) = delete;
    ShapeReader& operator=(const ShapeReader&) = delete;

    MapDatabase& db;
    GeoFileHandle file;
    ShapeList shape;
    bool Read() { return BfGetShape(*db.geo, file, shape) >= 0; }
};

/// Marks of the symbol pass: the point mark too in the window's map frame.
std::uint16_t SymbolMarks(bool mainFrame)
{
    return mainFrame && PageOutputTarget() == kOutputWindow ? MapDrawMarks().point : 0;
}

DrawResult DrawLayer(const LayerDrawInfo& info, const MapRect& area, bool mainFrame)
{
    DrawResult result = 0;
    if (info.type == LayerType::Region || info.type == LayerType::Line) {
        const bool outlined = MapCanOutlineWithFill(info, area) == 1;
        SGrafSetDrawFlags(outlined ? (kDrawFill | kDrawOutline) : kDrawFill);
        SGrafSetFillFrames(outlined);
        result = MapDrawFillPass(info, area, mainFrame);
        SGrafSetFillFrames(false);
        if (result >= 0 && !outlined)
            result = MapDrawLinePass(info, area, mainFrame);
        if (result >= 0)
            result = MapDrawDotPass(info, area, mainFrame);
    }
    if (result >= 0)
        result = MapDrawSymbolPass(info, area, mainFrame);
    return result;
}

/// The labels of the draw list, walking each layer through the spatial index.
DrawResult DrawLabels(MapDatabase& db, std::span<const LayerDrawInfo> infos, int index)
{
    const LblAreaWalk walk = [](MapDatabase& d, LayerId layer, const MapRect& area,
                                const LblFeatureVisit& visit) {
        return MapWalkLayerArea(d, layer, area, [&](FeatureHandle h, const MapRect&) { return visit(h); });
    };
    return LblAllLayers(db, infos, index, walk);
}

/// Window output, automatic drawing off: drawn only on request or over a valid image.
bool SkipForRequest()
{
    LayerDrawState& s = State();
    if (MapPrefs().autoMapDrawing != 0)
        return false;
    s.skipped = !s.requested;
    s.requested = false;
    if (s.skipped && MapImageValid() != 0)
        s.skipped = false;
    return s.skipped;
}

} // namespace

int MapWalkLayerArea(MapDatabase& db, LayerId layer, const MapRect& area, const MapFeatureVisit& visit)
{
    if (const FileSlot* table = PointTableOf(db, layer))
        return PointIndexUnsound(db, *table) ? WalkPointRows(db, layer, *table, area, visit)
                                             : SearchPointRows(db, layer, *table, area, visit);
    if (GeoFileOf(db, layer).value <= 0)
        return 0;
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h =
        DbWalkByKey(db, WalkKey::Area(area), IndexId{kIdxSlotSpatial}, 0, layers, RecordSetHandle{}, it);
    for (; h.Valid(); h = DbNextRecord(db, it)) {
        const MapRect* found = DbWalkFoundRect(it);
        if (const int stop = visit(h, found != nullptr ? *found : area); stop != 0)
            return stop;
    }
    return h.value == kWalkEnd ? 0 : -1;
}

DrawResult MapDrawLayers(int index, const MapRect& area, bool)
{
    LayerDrawState& s = State();
    s.drawn = 0;
    s.skipped = false;
    MapDatabase* db = DbCurrentDatabase();
    const bool window = PageOutputTarget() == kOutputWindow;
    const bool mainFrame = index == kPageMapFrame;
    if (window && SkipForRequest())
        return 0;
    DcHandle imageDc;
    std::uint16_t began = 0;
    if (window && mainFrame) {
        if (MapImageBegin(imageDc) == 1)
            return 0;
        if (imageDc) {
            began = SGrafBegin(WindowHandle{}, imageDc);
            const FillAttr& fill = PageElementAt(kPageMapFrame).frameAttr.fill;
            if (!SGrafColorVisible(fill.foreground) || !SGrafColorVisible(fill.background))
                PageBeginElement(kPageFrame);
            PageBeginElement(kPageMapFrame);
        }
    }
    DrawResult result = 0;
    std::vector<LayerDrawInfo> infos;
    if (db != nullptr) {
        const std::vector<LayerId> list = MapDrawLayerList(*db);
        LayerDrawInfo info;
        while (result >= 0 && MapNextDrawLayer(list, info).Valid()) {
            infos.push_back(info);
            result = DrawLayer(info, area, mainFrame);
        }
        if (result >= 0 && MapPrintCancelled(s.drawn))
            result = kDrawPrinterStop;
        if (mainFrame && result >= 0) {
            MapTimedRefresh();
            result = DrawLabels(*db, infos, index);
        }
    }
    if (imageDc) {
        SGrafEnd(began);
        MapImageEnd(imageDc);
        MapImageCopy();
        if (result >= 0)
            MapSetImageValid(true);
    }
    return result;
}

int MapDrawSkipped()
{
    return State().skipped ? 1 : 0;
}

bool MapRequestRedraw(bool on)
{
    const bool previous = State().requested;
    State().requested = on;
    return previous;
}

std::int32_t MapDrawnCount()
{
    return State().drawn;
}

int MapLayerSelectedOnly(LayerId layer)
{
    if ((MapDrawMode() & 3) == kDrawModeSelectedFeatures)
        return 1;
    MapDatabase& db = Db();
    return LyrIsValid(db, layer) == 1 && LyrGetState(db, layer, LayerState::kSelectedOnly) != 0 ? 1 : 0;
}

std::vector<LayerId> MapDrawLayerList(MapDatabase& db)
{
    std::vector<std::pair<std::uint16_t, LayerId>> ordered;
    for (LayerId id = LyrNextByMask(db, kDrawListMask, kNoLayer); id.Valid();
         id = LyrNextByMask(db, kDrawListMask, id))
        ordered.emplace_back(LyrGetDrawPos(db, id), id);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LayerId> list;
    list.reserve(ordered.size());
    for (const auto& entry : ordered)
        list.push_back(entry.second);
    return list;
}

LayerId MapNextDrawLayer(std::span<const LayerId> list, LayerDrawInfo& info)
{
    ++info.index;
    if (info.index < 0 || static_cast<std::size_t>(info.index) >= list.size())
        return kNoLayer;
    MapDatabase& db = Db();
    info.layer = list[static_cast<std::size_t>(info.index)];
    info.type = static_cast<LayerType>(LyrGetType(db, info.layer));
    info.themeCount = MapLayerThemeCount(info.layer);
    info.drawMask = MapLayerDrawMask(info);
    return info.layer;
}

LayerDrawMask MapLayerDrawMask(const LayerDrawInfo& info)
{
    MapDatabase& db = Db();
    const double scale = MapElementScale(SGrafCurrentElement());
    if (!LyrZoomRangeHolds(db, info.layer, kZoomDraw, scale))
        return 0;
    LayerDrawMask mask = 0;
    const bool themed = info.themeCount != 0;
    switch (info.type) {
    case LayerType::Region: {
        FillAttr fill;
        LineAttr line;
        const LayerDrawMask own =
            LyrGetFillAttr(db, info.layer, kStyleAll, fill) >= 0 && FillDraws(fill) ? kLayerDrawFill : 0;
        if (!themed) {
            mask |= own;
        } else {
            ThemeHeader header;
            ThmGetHeader(info.layer, header);
            const bool dots = header.kind[0] == ThemeKind::DotDensity ||
                              (header.themesInUse >= 2 && header.kind[1] == ThemeKind::DotDensity);
            const bool symbols =
                header.kind[0] == ThemeKind::RangedSymbol || header.kind[0] == ThemeKind::PropSymbol;
            mask |= dots ? (own | kLayerDrawDots) : symbols ? (own | kLayerDrawSymbol) : kLayerDrawFill;
        }
        if (LyrGetLineAttr(db, info.layer, kStyleAll, line) >= 0 &&
            SGrafLineStyleVisible(line.colour, line.style))
            mask |= kLayerDrawLine;
        break;
    }
    case LayerType::Line: {
        LineAttr line;
        if (themed || (LyrGetLineAttr(db, info.layer, kStyleAll, line) >= 0 &&
                       SGrafLineStyleVisible(line.colour, line.style)))
            mask |= kLayerDrawLine;
        break;
    }
    case LayerType::Point:
    case LayerType::Dpoint: {
        SymbolAttr symbol;
        if (themed ||
            (LyrGetSymbolAttr(db, info.layer, kStyleAll, symbol) >= 0 && SGrafColorVisible(symbol.colour)))
            mask |= kLayerDrawSymbol;
        break;
    }
    default:
        break;
    }
    if (LyrZoomRangeHolds(db, info.layer, kZoomLabels, scale) && LabelsDraw(db, info.layer))
        mask |= kLayerDrawLabels;
    return mask;
}

int MapCanOutlineWithFill(const LayerDrawInfo& info, const MapRect& area)
{
    if (info.type != LayerType::Region || (info.drawMask & kLayerDrawLine) == 0)
        return 0;
    MapDatabase& db = Db();
    int result = 0;
    MapWalkLayerArea(db, info.layer, area, [&](FeatureHandle h, const MapRect&) {
        LineAttr line;
        FillAttr fill;
        if (MapFeatureLine(h, info, line) != 0 || SGrafSetLineAttr(line) == 0)
            return 1;
        if (MapFeatureFill(h, info, fill) < 0 || fill.pattern == 0 || SGrafSetFillAttr(fill) == 0)
            return 1;
        result = SGrafSimpleLineActive() ? 1 : 0;
        return 1;
    });
    return result;
}

DrawResult MapDrawFillPass(const LayerDrawInfo& info, const MapRect& area, bool)
{
    if ((info.drawMask & kLayerDrawFill) == 0)
        return 0;
    Pass pass(info, info.type == LayerType::Line ? kYieldLineFill : kYieldRegionFill, 0);
    ShapeReader reader(pass.db, GeoFileOf(pass.db, info.layer));
    return RunPass(
        pass, area,
        [&](FeatureHandle h, bool& drawable) {
            // The style of a themed feature is looked up before its shape is read.
            BfPrefetchShape(*pass.db.geo, reader.file);
            FillAttr fill;
            const int style = MapFeatureFill(h, info, fill);
            drawable = style >= 0 && SGrafSetFillAttr(fill) != 0;
            return style;
        },
        [&](FeatureHandle, const MapRect& rect) {
            if (!reader.Read())
                return -1;
            return SGrafFillShape(reader.shape, rect, FillMode::Current) < 0 ? -1 : 0;
        });
}

DrawResult MapDrawLinePass(const LayerDrawInfo& info, const MapRect& area, bool)
{
    if ((info.drawMask & kLayerDrawLine) == 0)
        return 0;
    Pass pass(info, kYieldLines, 0);
    ShapeReader reader(pass.db, GeoFileOf(pass.db, info.layer));
    const bool open = info.type == LayerType::Line;
    bool held = false;
    int batch = 0;
    const DrawResult result = RunPass(
        pass, area,
        [&](FeatureHandle h, bool& drawable) {
            LineAttr line;
            const int style = MapFeatureLine(h, info, line);
            drawable = style >= 0 && SGrafSetLineAttr(line) != 0;
            if (style == 0 && drawable && !held) {
                SGrafHoldFlush();
                held = true;
            }
            return style;
        },
        [&](FeatureHandle, const MapRect& rect) {
            if (!reader.Read())
                return -1;
            const int drew = SGrafDrawPolylines(reader.shape, open, rect);
            if (held && ++batch == kLineBatch) {
                SGrafReleaseFlush();
                SGrafHoldFlush();
                batch = 0;
            }
            return drew < 0 ? drew : 0;
        });
    if (held)
        SGrafReleaseFlush();
    SGrafFlush();
    return result;
}

DrawResult MapDrawDotPass(const LayerDrawInfo& info, const MapRect& area, bool)
{
    if ((info.drawMask & kLayerDrawDots) == 0)
        return 0;
    Pass pass(info, kYieldDots, 0);
    ShapeReader reader(pass.db, GeoFileOf(pass.db, info.layer));
    return RunPass(
        pass, area,
        [&](FeatureHandle h, bool& drawable) {
            SymbolAttr symbol;
            std::int32_t count = 0;
            const int style = MapFeatureThemeSymbol(h, info, symbol, count);
            DotFillSpec spec;
            spec.dotColour = symbol.colour;
            spec.background = kColourNone;
            spec.symbol = symbol.number;
            spec.symbolSize = symbol.size;
            spec.count = count > 0 ? static_cast<std::uint32_t>(count) : 0;
            drawable = style >= 0 && SGrafSetDotFill(spec) != 0;
            return style < 0 ? style : 1; // the dot count differs from feature to feature
        },
        [&](FeatureHandle, const MapRect& rect) {
            if (!reader.Read())
                return -1;
            return SGrafFillShape(reader.shape, rect, FillMode::Dots) < 0 ? -1 : 0;
        });
}

DrawResult MapDrawSymbolPass(const LayerDrawInfo& info, const MapRect& area, bool mainFrame)
{
    if ((info.drawMask & kLayerDrawSymbol) == 0)
        return 0;
    Pass pass(info, kYieldSymbols, SymbolMarks(mainFrame));
    const GeoFileHandle file = GeoFileOf(pass.db, info.layer);
    return RunPass(
        pass, area,
        [&](FeatureHandle h, bool& drawable) {
            SymbolAttr symbol;
            const int style = MapFeatureSymbol(h, info, symbol);
            drawable = style >= 0 && SGrafSetSymbolAttr(symbol) != 0;
            return style;
        },
        [&](FeatureHandle, const MapRect& rect) {
            // A point table's row is its point (the walk's rectangle); a geographic feature's
            // anchor is its centroid.
            MapPoint anchor{rect.xmin, rect.ymin};
            if (file.value > 0 && !ReadPoint(pass.db, file, GeoColumn::Centroid, anchor))
                return -1;
            SGrafDrawSymbol(anchor);
            return 0;
        });
}

int MapFeatureLocation(MapDatabase& db, FeatureHandle feature, ShapeList& shape, MapRect& rect)
{
    if (const FileSlot* table = PointTableOf(db, LyrHandleLayer(db, feature))) {
        MapPoint p;
        if (!PointOfFeature(db, *table, feature, p))
            return -1;
        shape = ShapeList{{{1, 1}, p}};
        rect = {p.x, p.y, p.x, p.y};
        return 0;
    }
    const GeoFileHandle file = GotoFeature(db, feature);
    if (file.value <= 0 || BfGetShape(*db.geo, file, shape) < 0 || !ReadRect(db, file, rect))
        return -1;
    return 0;
}

int MapFeatureAnchor(MapDatabase& db, FeatureHandle feature, MapPoint& anchor, MapPoint& labelPoint,
                     std::int16_t& labelAngle)
{
    if (const FileSlot* table = PointTableOf(db, LyrHandleLayer(db, feature))) {
        if (!PointOfFeature(db, *table, feature, anchor))
            return -1;
        labelPoint = anchor;
        labelAngle = 0;
        return 0;
    }
    const GeoFileHandle file = GotoFeature(db, feature);
    if (file.value <= 0 || !ReadPoint(db, file, GeoColumn::Centroid, anchor) ||
        !ReadPoint(db, file, GeoColumn::LabelPos, labelPoint))
        return -1;
    std::array<std::uint8_t, 2> angle{};
    if (BfGetColumnValue(*db.geo, GeoFieldId::Of(file, static_cast<int>(GeoColumn::LabelAngle)), angle) < 2)
        return -1;
    labelAngle = static_cast<std::int16_t>(angle[0] | angle[1] << 8);
    return 0;
}

void MapPickRect(MapPoint point, MapRect& out)
{
    const ElementTransform& t = SGrafCurrentTransform();
    // The tolerance is in thousandths of an inch: convert it through the element's window and
    // viewport (page units are thousandths of an inch too).
    const double perPageX = double(std::int64_t{t.window.xmax} - t.window.xmin) /
                            std::max<double>(1.0, double(std::int64_t{t.viewport.xmax} - t.viewport.xmin));
    const double perPageY = double(std::int64_t{t.window.ymax} - t.window.ymin) /
                            std::max<double>(1.0, double(std::int64_t{t.viewport.ymax} - t.viewport.ymin));
    auto half = [](double v) {
        const double h = std::trunc(v / 2);
        return h < 1 ? std::int64_t{1} : static_cast<std::int64_t>(std::min(h, 1.0e9));
    };
    const std::int64_t hx = half(MapPrefs().pickTolerance * perPageX);
    const std::int64_t hy = half(MapPrefs().pickTolerance * perPageY);
    const MapRect& visible = SGrafCurrentExtent();
    out = {static_cast<std::int32_t>(std::max<std::int64_t>(point.x - hx, visible.xmin)),
           static_cast<std::int32_t>(std::max<std::int64_t>(point.y - hy, visible.ymin)),
           static_cast<std::int32_t>(std::min<std::int64_t>(point.x + hx, visible.xmax)),
           static_cast<std::int32_t>(std::min<std::int64_t>(point.y + hy, visible.ymax))};
}
