// The project-file driver: a project file holds a slot so that it can be listed and closed with
// the other files, but no engine opens it; its family is the one file.
#include "db/database.h"
#include "db/drivers.h"
#include "dbinternal.h"
#include "messages/db.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::int32_t kProjectEngine = 1;

} // namespace

int DrvProjectCreate(MapDatabase&, FileSlot& slot)
{
    slot.engine = kProjectEngine;
    return 0;
}

int DrvProjectOpen(MapDatabase&, FileSlot& slot)
{
    slot.engine = kProjectEngine;
    return 0;
}

int DrvProjectClose(MapDatabase& db, FileSlot& slot, int closeFlags)
{
    slot.engine = 0;
    if ((closeFlags & kCloseDelete) != 0)
        return DrvProjectDelete(db, slot.path);
    return 0;
}

FileFamily DrvProjectFamily(int)
{
    return {{dbi::Ext(kMsgExtProjectOld), true}};
}

int DrvProjectCopy(MapDatabase&, std::string_view target, std::string_view source, std::int64_t* size,
                   std::int64_t* freeSpace, bool move)
{
    return dbi::FamilyCopy(DrvProjectFamily(0), target, source, size, freeSpace, move);
}

int DrvProjectDelete(MapDatabase&, std::string_view path)
{
    const std::string p(path);
    if (::access(p.c_str(), W_OK) != 0)
        return -1;
    std::error_code ec;
    return std::filesystem::remove(p, ec) ? 0 : -1;
}

int DrvProjectFamilySize(MapDatabase&, std::string_view path, std::int64_t& size)
{
    return dbi::FamilySize(DrvProjectFamily(0), path, size);
}

int DrvProjectFileInfo(MapDatabase& db, std::string_view path, FileInfo& info)
{
    info = FileInfo{};
    return DrvProjectFamilySize(db, path, info.size);
}

int DrvProjectRename(MapDatabase&, std::string_view oldPath, std::string_view newPath, int)
{
    return dbi::FamilyRename(DrvProjectFamily(0), oldPath, newPath);
}
