// Growing a file's flag cells to the file's own record count.
#include "db/fileattr.h"
#include "lyrint.h"
#include "lyrnew/flags.h"

int FlgGrowArray(MapDatabase& db, int array, bool addOne)
{
    if (array < 0 || array >= kFlagArrays)
        return kDbFailed;
    const FileSlot& slot = db.files.slots[static_cast<std::size_t>(array)];
    std::int32_t records = 0;
    FileProp prop;
    if (lyr::SlotOpen(slot) &&
        DbGetFileProp(db, slot.Handle(), FileAttribute::Records, prop, sizeof(std::int32_t)) >= 0)
        records = std::max(prop.number, 0);
    return FlgSetRecordCount(db, array, records + (addOne ? 1 : 0));
}
