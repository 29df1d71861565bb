// The notifications of the whole-file operations (see notices.h).
#include "notices.h"

#include "db/database.h"
#include "db/files.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"

namespace fops {

// Reports layer changes to the notification hook and can quiet it for a scope. Both functions
// ignore a closed file and find layers through its file number; the class masks kinds from
// construction to destruction.
void NotifyFileLayers(MapDatabase& db, FileHandle file)
{
    if (!DbIsFileOpen(db, file))
        return;
    DlgListHandle list;
    for (std::int16_t id = 0; id < kTemplateRegion.value; ++id) {
        const LayerId layer{id};
        if (LyrIsValid(db, layer) != 1 || LyrGetFileNo(db, layer) != file.value)
            continue;
        // The first match creates the list and later ones add rows: layers 2 and 5 give one
        // create, then one add.
        if (!list)
            list = LyrListCreate(db, layer, 0);
        else
            LyrListAddRow(db, list, layer);
    }
    if (!list)
        return;
    DbNotifyKind(db, NotifyKind::FileLayers, static_cast<std::intptr_t>(list.value), -1);
    DlgListFree(list);
}

void NotifyRestructured(MapDatabase& db, FileHandle file)
{
    if (!DbIsFileOpen(db, file))
        return;
    const LayerId layer = LyrFileLayer(db, file.value);
    if (layer.Valid())
        DbNotifyKind(db, NotifyKind::LayerLink, layer.value);
}

LinkNoticesOnly::LinkNoticesOnly(MapDatabase& db) : db_(db)
{
    // If the save fails, nothing is suppressed and the destructor restores nothing, so saved_ is
    // used only once filled.
    held_ = DbSaveNotifyHook(db_, &saved_) == 0;
    if (held_)
        DbNotify(db_, NotifyOp::Suppress,
                 kNotifyAllKinds & ~static_cast<std::uint32_t>(NotifyKind::LayerLink));
}

LinkNoticesOnly::~LinkNoticesOnly()
{
    if (held_)
        DbRestoreNotifyHook(db_, &saved_);
}

} // namespace fops
