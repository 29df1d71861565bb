// Reading and writing the point of a point table's row. See tablepoint.h.
#include "db/tablepoint.h"

#include "dbf/field.h"
#include "qel/error.h"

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
    // A value too wide for its column would be stored as asterisks: the point is lost, not written.
    if (!written || DbfTakeOverflowCount() != 0) {
        ErrSet(kErrPointNotStored, slot.path, ErrArgKind::FileName);
        return false;
    }
    return true;
}
