// The selection highlight, drawn in exclusive-or mode over the finished map.
//
// Invariant: HighlightFlag is set on a record exactly while its highlight is part of what is on the
// screen, and the screen shows the union of those highlights, each pixel inverted once. Features
// overlap (a state and its counties, a county and its cities): drawn one by one in exclusive or,
// two highlights over one place would cancel there and the selection would vanish from the map.
// So every change erases the union that is shown and draws the new one, each drawn as one
// inversion union of the drawing layer; drawing a union again restores every pixel.
#include "select/highlight.h"

#include "bfnew/gfformat.h"
#include "db/database.h"
#include "db/recordset.h"
#include "display/layers.h"
#include "display/scale.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/metrics.h"
#include "graf/shapes.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/props.h"
#include "qel/key.h"
#include "selint.h"

#include <algorithm>
#include <array>

namespace {

/// The highlight colours: the selection colour over a transparent background.
inline constexpr ColourValue kHighlightColour{0x01FFFFFF};
inline constexpr ColourValue kHighlightBack{0x20000000};
inline constexpr std::int16_t kRegionPattern = -5;
inline constexpr std::int16_t kPointPattern = -3;
inline constexpr std::int16_t kLineStyle = -3;
inline constexpr std::int16_t kLineWidth = 100;
inline constexpr std::int16_t kFullDensity = 100;

std::uint16_t lineHighlightWord = 0;

/// Pushes the map element and switches exclusive-or drawing on for a scope.
class HighlightScope
{
public:
    HighlightScope() : pushed_(SGrafPushElement(kElemMap)) { SGrafRubberBandOn(); }
    ~HighlightScope()
    {
        SGrafRubberBandOff();
        if (pushed_)
            SGrafPopElement(false);
    }
    HighlightScope(const HighlightScope&) = delete;
    HighlightScope& operator=(const HighlightScope&) = delete;

private:
    bool pushed_;
};

/// Makes the highlight fill current: the pattern, or a solid fill where the style library lacks it.
void SetHighlightFill(std::int16_t pattern)
{
    if (SGrafSetFillAttr({kHighlightColour, kHighlightBack, pattern, kFullDensity}) == 0)
        SGrafSetSolidFill(kHighlightColour);
    SGrafSetDrawFlags(kDrawFill);
}

/// The closed square around a point feature: its half side is the layer's symbol size, kept
/// within the highlight's bounds, in viewport units around the point.
ShapeList PointSquare(MapDatabase& db, LayerId layer, MapPoint p)
{
    SymbolAttr symbol;
    LyrGetSymbolAttr(db, layer, kStyleAll, symbol);
    const auto half =
        static_cast<std::int32_t>(std::clamp<int>(symbol.size, kHighlightSquareMin, kHighlightSquareMax));
    std::array<std::int32_t, 2> at{p.x, p.y};
    SGrafCvtPoints(at, kElemMap, kCvtWorldToPage);
    std::array<std::int32_t, 4> corners{at[0] - half, at[1] - half, at[0] + half, at[1] + half};
    SGrafCvtPoints(corners, kElemMap, kCvtPageToWorld);
    const MapPoint lo{std::min(corners[0], corners[2]), std::min(corners[1], corners[3])};
    const MapPoint hi{std::max(corners[0], corners[2]), std::max(corners[1], corners[3])};
    return ShapeList{{{1, 5}, lo, {lo.x, hi.y}, hi, {hi.x, lo.y}, lo}};
}

int DrawOnce(MapDatabase& db, FeatureHandle record)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const int type = LyrGetType(db, layer);
    ShapeList shape;
    MapRect rect;
    if (type < 0 || type > static_cast<int>(LayerType::Dpoint) || !SGrafHasDC())
        return -1;
    if (MapFeatureLocation(db, record, shape, rect) < 0)
        return -1;
    const HighlightScope scope;
    switch (static_cast<LayerType>(type)) {
    case LayerType::Region:
        SetHighlightFill(kRegionPattern);
        return SGrafFillShape(shape, rect, FillMode::Current) < 0 ? -1 : 0;
    case LayerType::Line:
        SGrafSetLineAttr({kHighlightColour, kLineStyle, kLineWidth,
                          static_cast<std::uint16_t>(lineHighlightWord != 0 ? 1 : 0)});
        return SGrafStyledLines(shape, false) < 0 ? -1 : 0;
    case LayerType::Point:
    case LayerType::Dpoint: {
        const auto parts = ShapeParts(shape);
        if (parts.empty() || parts[0].points.empty())
            return -1;
        const ShapeList square = PointSquare(db, layer, parts[0].points[0]);
        SetHighlightFill(kPointPattern);
        return SGrafFillShape(square, SGrafShapeBounds(square), FillMode::Current) < 0 ? -1 : 0;
    }
    default:
        return -1;
    }
}

/// The visible feature layers filtered to the drawable ones; empty when none.
DlgListHandle DrawableVisibleLayers(MapDatabase& db)
{
    DlgListGuard list(LyrListCreate(db, LayerId{}, sel::kVisibleFeatureLayers));
    if (!list.get() || SelDrawableLayers(db, list.get(), 0) == 0)
        return {};
    return list.release();
}

/// Every visible feature layer, every row marked; empty when there is none.
DlgListHandle VisibleLayers(MapDatabase& db)
{
    DlgListGuard list(LyrListCreate(db, LayerId{}, sel::kVisibleFeatureLayers));
    const auto counts = list.get() ? DlgListCounts(list.get()) : std::nullopt;
    if (!counts || counts->rows == 0)
        return {};
    for (int row = 0; row < counts->rows; ++row)
        DlgListRowState(list.get(), row, DlgRowOp::Select);
    return list.release();
}

/// Walks the records of the list's marked rows that pass the flag test (mode 1 or 3).
template <typename Visit>
int WalkFlagged(MapDatabase& db, DlgListHandle layers, std::uint16_t mask, std::uint16_t value, int mode,
                Visit visit)
{
    const DbRecordSetGuard set(db);
    DbRecordSetFlagTest(db, set.get(), mask, value, mode);
    return DbForEachRecord(db, WalkKey{}, IndexId{0}, kListSelectedOnly, layers, set.get(),
                           [&visit](MapDatabase& d, FeatureHandle h) {
                               visit(d, h);
                               return 0;
                           });
}

/// Draws the highlights of the records of the list that pass the flag test as one union.
void DrawUnion(MapDatabase& db, DlgListHandle layers, std::uint16_t mask, std::uint16_t value)
{
    SGrafBeginInvertUnion();
    WalkFlagged(db, layers, mask, value, kFlagTestEqual,
                [](MapDatabase& d, FeatureHandle h) { DrawOnce(d, h); });
    SGrafEndInvertUnion();
}

/// Changes which records are shown: erases the shown union of the visible layers, lets `change`
/// set and clear HighlightFlag, and draws the union of the records shown after it. The result of
/// `change`.
template <typename Change> int ChangeShownHighlights(MapDatabase& db, Change change)
{
    const DlgListGuard visible(VisibleLayers(db));
    if (visible.get())
        DrawUnion(db, visible.get(), HighlightFlag, HighlightFlag);
    const int result = change();
    if (visible.get())
        DrawUnion(db, visible.get(), HighlightFlag, HighlightFlag);
    return result;
}

/// Sets HighlightFlag on a record when `shown`, else clears it.
void MarkShown(MapDatabase& db, FeatureHandle record, bool shown)
{
    if (shown)
        FlgChangeRecord(db, record, 0, HighlightFlag);
    else
        FlgChangeRecord(db, record, HighlightFlag, 0);
}

/// True when the record's layer is of a type that has a highlight.
bool HasHighlight(MapDatabase& db, FeatureHandle record)
{
    const int type = LyrGetType(db, LyrHandleLayer(db, record));
    return type >= 0 && type <= static_cast<int>(LayerType::Dpoint);
}

} // namespace

void SelSetLineHighlightFlag(std::uint16_t word)
{
    lineHighlightWord = word;
}

int SelDrawRecordHighlight(MapDatabase& db, FeatureHandle record, int flags)
{
    if (DrawOnce(db, record) < 0)
        return -1;
    if ((flags & kHighlightKeepBit) == 0)
        MarkShown(db, record, (flags & kHighlightShown) != 0);
    return 0;
}

int SelSetRecordHighlight(MapDatabase& db, FeatureHandle record, int flags)
{
    if ((flags & kHighlightKeepBit) != 0)
        return 0;
    const bool shown = FlgTestRecord(db, record, HighlightFlag, HighlightFlag) == 1;
    const bool wanted = (flags & kHighlightShown) != 0;
    if (shown == wanted)
        return 0;
    if (!HasHighlight(db, record) || !SGrafHasDC())
        return -1;
    return ChangeShownHighlights(db, [&] {
        MarkShown(db, record, wanted);
        return 0;
    });
}

int SelShowRecordHighlight(MapDatabase& db, FeatureHandle record)
{
    return SelSetRecordHighlight(db, record, kHighlightShown);
}

int SelHideRecordHighlight(MapDatabase& db, FeatureHandle record)
{
    return SelSetRecordHighlight(db, record, 0);
}

int SelDrawableLayers(MapDatabase& db, DlgListHandle layers, int flags)
{
    const auto counts = DlgListCounts(layers);
    if (!counts)
        return 0;
    const double scale = MapElementScale(kElemMap);
    int marked = 0;
    for (int row = 0; row < counts->rows; ++row) {
        if ((flags & kHighlightKeepMarks) == 0)
            DlgListRowState(layers, row, DlgRowOp::Select);
        const LayerId layer = LyrListItemLayer(db, layers, row);
        const bool drawable = LyrGetState(db, layer, LayerState::kSelectedOnly) == 0 &&
                              LyrZoomRangeHolds(db, layer, kZoomDraw, scale);
        if (!drawable)
            DlgListRowState(layers, row, DlgRowOp::Deselect);
        if (DlgListRowState(layers, row, DlgRowOp::IsSelected) == 1)
            ++marked;
    }
    return marked;
}

int SelDrawLayersHighlight(MapDatabase& db, DlgListHandle layers, int flags)
{
    if (KeyQuietMode())
        return 0;
    if (const int marked = SelDrawableLayers(db, layers, flags); marked == 0)
        return 0;
    std::uint16_t mask = SelectionFlag | HighlightFlag, value = SelectionFlag | HighlightFlag;
    if ((flags & kHighlightKeepBit) != 0) {
        DrawUnion(db, layers, SelectionFlag, SelectionFlag);
        return 0;
    }
    if ((flags & kHighlightShown) != 0)
        value = SelectionFlag;
    const bool shown = (flags & kHighlightShown) != 0;
    return ChangeShownHighlights(db, [&] {
        return WalkFlagged(db, layers, mask, value, kFlagTestEqual,
                           [shown](MapDatabase& d, FeatureHandle h) { MarkShown(d, h, shown); });
    });
}

int SelSyncHighlight(MapDatabase& db)
{
    if (MapDrawSkipped() == 1 || KeyQuietMode() || !SGrafHasDC())
        return 0;
    const DlgListGuard list(DrawableVisibleLayers(db));
    if (!list.get())
        return 0;
    // A record whose two bits differ is selected and not shown, or shown and no longer selected.
    int differing = 0;
    WalkFlagged(db, list.get(), SelectionFlag, HighlightFlag, kFlagTestOneOf,
                [&differing](MapDatabase&, FeatureHandle) { ++differing; });
    if (differing == 0)
        return 0;
    ChangeShownHighlights(db, [&] {
        return WalkFlagged(db, list.get(), SelectionFlag, HighlightFlag, kFlagTestOneOf,
                           [](MapDatabase& d, FeatureHandle h) {
                               MarkShown(d, h, FlgTestRecord(d, h, HighlightFlag, 0) == 1);
                           });
    });
    return 0;
}

int SelHideHighlight(MapDatabase& db)
{
    if (!SGrafHasDC())
        return 0;
    const DlgListGuard list(LyrListCreate(db, LayerId{}, sel::kVisibleFeatureLayers));
    if (list.get())
        SelDrawLayersHighlight(db, list.get(), 0);
    return 0;
}
