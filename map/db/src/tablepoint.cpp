// Reading and writing the point of a point table's row. See tablepoint.h.
#include "db/tablepoint.h"

#include "dbf/field.h"
#include "dbf/table.h"
#include "qel/error.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ErrorCode kErrPointNotStored{12513};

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
    const bool written = slot.xColumn.Valid() && slot.yColumn.Valid() && DbfPutValue(slot.xColumn, x) == 1 &&
                         DbfPutValue(slot.yColumn, y) == 1;
    // A value too wide for its column is stored as asterisks or loses digits: what reads back must
    // be the point, within what the columns' decimals can hold.
    const TablePoint back = written ? RecReadTablePoint(slot, scale) : TablePoint{};
    const bool kept = back.result == 1 && Near(back.point.x, point.x, Resolution(slot.xColumn, scale)) &&
                      Near(back.point.y, point.y, Resolution(slot.yColumn, scale));
    if (!written || DbfTakeOverflowCount() != 0 || !kept) {
        ErrSet(kErrPointNotStored, slot.path, ErrArgKind::FileName);
        return false;
    }
    return true;
}
