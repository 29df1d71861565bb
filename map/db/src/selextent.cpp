// The bounding rectangle of the selection on the visible layers. See selextent.h.
#include "db/selextent.h"

#include "bfnew/gfformat.h"
#include "db/access.h"
#include "db/database.h"
#include "db/recordset.h"
#include "db/values.h"
#include "db/walk.h"
#include "geometry/mapgeom.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"

#include <array>

namespace {

/// Visible Region, Line, Point and Dpoint layers, linked or not, read-only or writable.
inline constexpr std::uint16_t kSelectableLayers =
    LayerMask::kRegion | LayerMask::kLine | LayerMask::kPoint | LayerMask::kDpoint | LayerMask::kLinked |
    LayerMask::kNotLinked | LayerMask::kReadOnly | LayerMask::kWritable | LayerMask::kVisible;
inline constexpr FieldId kPropRect{22};

std::int32_t Word(const std::array<std::uint8_t, 16>& b, int i)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[i * 4]) | static_cast<std::uint32_t>(b[i * 4 + 1]) << 8 |
        static_cast<std::uint32_t>(b[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(b[i * 4 + 3]) << 24);
}

} // namespace

void DbMbrAddSymbol(MapDatabase& db, MapRect& rect, LayerId layer, const DbSymbolMeasure& measure)
{
    if (!measure)
        return;
    std::int32_t w = 0, h = 0;
    if (!measure(db, layer, w, h))
        return;
    rect.xmin -= w / 2;
    rect.xmax += w / 2;
    rect.ymin -= h / 2;
    rect.ymax += h / 2;
}

namespace {

/// The walk's record: how many selected records were taken and their rectangle so far.
struct MbrWalk
{
    std::int32_t count = 0;
    MapRect rect = kEmptyRect;
    const DbSymbolMeasure& measure;
};

/// Adds a selected record's rectangle, a point's grown by its symbol: 0 to go on, also for a record
/// without coordinates; -1 stops the walk when the rectangle cannot be read.
std::int32_t SGETMBR(MapDatabase& db, FeatureHandle record, MbrWalk& walk)
{
    const LayerId layer = LyrHandleLayer(db, record);
    std::array<std::uint8_t, 16> bytes{};
    const int read = DbGetValue(db, record, kPropRect, bytes, 0);
    if (read == kValueBlank)
        return 0;
    if (read != 0)
        return -1;
    MapRect rect{Word(bytes, 0), Word(bytes, 1), Word(bytes, 2), Word(bytes, 3)};
    const int type = LyrGetType(db, layer);
    if (type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint))
        DbMbrAddSymbol(db, rect, layer, walk.measure);
    CrdRectUnion(walk.rect, rect);
    ++walk.count;
    return 0;
}

} // namespace

std::int32_t DbSelectionExtent(MapDatabase& db, MapRect& out, const DbSymbolMeasure& measure)
{
    out = kEmptyRect;
    const DlgListHandle list = LyrListCreate(db, LayerId{}, kSelectableLayers);
    if (!list)
        return -1;
    const RecordSetHandle set = DbRecordSetCreate(db);
    DbRecordSetFlagTest(db, set, SelectionFlag, SelectionFlag, kFlagTestEqual);
    MbrWalk walk{0, kEmptyRect, measure};
    const std::int32_t result =
        DbForEachRecord(db, WalkKey{}, IndexId{0}, 0, list, set,
                        [&walk](MapDatabase& d, FeatureHandle h) { return SGETMBR(d, h, walk); });
    DbRecordSetFree(db, set);
    DlgListFree(list);
    if (result != 0)
        return result;
    out = walk.rect;
    return walk.count > 0 ? 1 : 0;
}
