// The makers of the analysis dialogs' new layers and tables (see newtargets.h).
#include "select/newtargets.h"

#include "db/database.h"
#include "db/fileslot.h"
#include "sys/undo.h"

namespace {

AnaNewTargetMakers& Makers()
{
    // Built on the first call, so the makers can be installed even while other static objects are
    // still being initialised.
    static AnaNewTargetMakers makers;
    return makers;
}

} // namespace

void AnaSetNewTargetMakers(AnaNewTargetMakers makers)
{
    Makers() = std::move(makers);
}

LayerId AnaMakeNewLayer(WindowHandle owner)
{
    // With no maker installed the result is a default LayerId. The undo is discarded in either
    // case, whether or not a layer was made.
    const LayerId made = Makers().layer ? Makers().layer(owner) : LayerId{};
    UndoDiscard();
    return made;
}

bool AnaCanMakeNewLayer(MapDatabase& db)
{
    return DbNextFileByMask(db, FileHandle{-1}, kMaskGeoFiles).Valid();
}

LayerId AnaMakeNewTable(WindowHandle owner)
{
    const LayerId made = Makers().table ? Makers().table(owner) : LayerId{};
    UndoDiscard();
    return made;
}
