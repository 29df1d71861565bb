// Reading and writing the point of a point table's row. See tablepoint.h.
#include "db/tablepoint.h"

#include "bfnew/gixtree.h"
#include "db/database.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "qel/error.h"
#include "sys/syserror.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

/// The feature kind of a point-table row in its spatial index.
constexpr int kPointFeatureKind = 2;

TableHandle Tbl(const FileSlot& slot)
{
    return {static_cast<std::uint16_t>(slot.engine)};
}

/// Whether the spatial index of a point table takes changes now.
bool IndexKept(const MapDatabase& db, const FileSlot& slot)
{
    return RecPointIndexSearchable(db, slot) && !slot.Has(kSlotUpkeepSuspended);
}

MapRect PointRect(MapPoint p)
{
    return {p.x, p.y, p.x, p.y};
}

double ScaleOf(const FileSlot& slot, double scale)
{
    return scale > 0 ? scale : slot.coordScale;
}

CoordRead ReadCoordinate(FieldId column)
{
    CoordRead read;
    DbfValue value;
    DbfTakeMissingCount();
    if (!column.Valid() || DbfGetValue(column, value) != 1)
        return read;
    const bool blank = DbfTakeMissingCount() != 0 || value.number == kDbfMissingNumber;
    read.result = blank ? -2 : 0;
    read.value = value.number;
    return read;
}

/// The map units that one step of the column's last decimal stands for, at least one.
double Resolution(FieldId column, double scale)
{
    const ExtFieldDesc* d = DbfFieldInfo(column);
    const double step = d ? std::pow(10.0, -static_cast<double>(d->decimals)) * scale : 1.0;
    return std::max(step, 1.0);
}

bool Near(std::int32_t a, std::int32_t b, double tolerance)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= tolerance;
}

} // namespace

bool RecPointIndexSearchable(const MapDatabase& db, const FileSlot& slot)
{
    return db.spatial && slot.pointIndex >= 0 && GixSearchable(*db.spatial, slot.pointIndex);
}

bool RecRowPoint(const FileSlot& slot, std::int32_t row, MapPoint& out)
{
    bool past = false;
    if (DbfGoto(Tbl(slot), row, past) < 0 || past || DbfIsDeleted(Tbl(slot)) != 0)
        return false;
    const TablePoint at = RecReadTablePoint(slot);
    out = at.point;
    return at.result == 1;
}

TablePoint RecReadTablePoint(const FileSlot& slot, double scale)
{
    const CoordRead x = ReadCoordinate(slot.xColumn);
    const CoordRead y = x.result == 0 ? ReadCoordinate(slot.yColumn) : CoordRead{};
    return RecTablePointFrom(x, y, ScaleOf(slot, scale));
}

bool RecWriteTablePoint(const FileSlot& slot, MapPoint point, double scale)
{
    scale = ScaleOf(slot, scale);
    DbfTakeOverflowCount();
    DbfValue x;
    x.number = point.x / scale;
    DbfValue y;
    y.number = point.y / scale;
    // The columns as they stand, put back when the point cannot be stored: a failed move leaves
    // the row's old point, not the new X beside the old Y.
    std::string oldX, oldY;
    if (!slot.xColumn.Valid() || !slot.yColumn.Valid() || DbfGetFieldText(slot.xColumn, oldX) != 1 ||
        DbfGetFieldText(slot.yColumn, oldY) != 1) {
        ErrSet(kErrFileOperationStopped, slot.path, ErrArgKind::FileName);
        return false;
    }
    const bool written = DbfPutValue(slot.xColumn, x) == 1 && DbfPutValue(slot.yColumn, y) == 1;
    // A value too wide for its column is stored as asterisks or loses digits: what reads back must
    // be the point, within what the columns' decimals can hold.
    const TablePoint back = written ? RecReadTablePoint(slot, scale) : TablePoint{};
    // A blank point (such as the origin) reads back as blank, which is what was written.
    const bool readBack = back.result == 1 || (back.result == 0 && RecIsBlankPoint(point));
    const bool kept = readBack && Near(back.point.x, point.x, Resolution(slot.xColumn, scale)) &&
                      Near(back.point.y, point.y, Resolution(slot.yColumn, scale));
    if (!written || DbfTakeOverflowCount() != 0 || !kept) {
        DbfPutFieldText(slot.xColumn, oldX);
        DbfPutFieldText(slot.yColumn, oldY);
        ErrSet(kErrFileOperationStopped, slot.path, ErrArgKind::FileName);
        return false;
    }
    return true;
}

TablePoint RecReadPoint(MapDatabase& db, const FileSlot& slot, std::int32_t row)
{
    if (RecPointIndexSearchable(db, slot) && !slot.Has(kSlotPointMoved) && !slot.Has(kSlotUpkeepSuspended)) {
        int kind = 0;
        if (const MapRect* r = GixLastFoundRect(*db.spatial, slot.pointIndex, row, kind))
            return {MapPoint{r->xmin, r->ymin}, DbStatus::Present, 1};
    }
    return RecReadTablePoint(slot);
}

int RecPointChanged(MapDatabase& db, FileSlot& slot, std::int32_t row)
{
    if (!slot.IsPointTable() || row < 0)
        return 0;
    if (slot.Has(kSlotPointMoved)) {
        if (slot.pointRow == row)
            return 0;
        if (RecSyncPointIndex(db, slot) != 0)
            return -1;
    }
    const TablePoint old = RecReadTablePoint(slot);
    if (old.result == 1 && IndexKept(db, slot))
        GixMarkDeleted(*db.spatial, slot.pointIndex, kPointIndexLayer, PointRect(old.point), row, true);
    slot.Set(kSlotPointMoved, true);
    slot.pointRow = row;
    return 0;
}

int RecSyncPointIndex(MapDatabase& db, FileSlot& slot)
{
    if (!slot.Has(kSlotPointMoved) || slot.engine == 0)
        return 0;
    const TableHandle table = Tbl(slot);
    const TableSlot* t = DbfTableSlot(table);
    const std::int32_t back = t ? t->current : kDbfNoRecord;
    const std::int32_t row = slot.pointRow;
    bool out = false;
    if (DbfGoto(table, row, out) != row || out)
        return -1;
    int result = 0;
    if (DbfIsDeleted(table) == 0) {
        const TablePoint now = RecReadTablePoint(slot);
        if (now.result == 1 && IndexKept(db, slot) &&
            GixInsert(*db.spatial, slot.pointIndex, kPointIndexLayer, PointRect(now.point), row,
                      kPointFeatureKind) < 0) {
            ErrFlush();
            result = -1;
        }
    }
    slot.Set(kSlotPointMoved, false);
    slot.pointRow = -1;
    if (back >= 0 && back != row)
        DbfGoto(table, back, out);
    return result;
}

int RecWritePoint(MapDatabase& db, FileSlot& slot, std::int32_t row, MapPoint point)
{
    if (RecPointChanged(db, slot, row) != 0)
        return -1;
    return RecWriteTablePoint(slot, point) ? 0 : -1;
}
