// Start and stop of selection. See start.h.
#include "select/start.h"

#include "db/database.h"
#include "display/redraw.h"
#include "select/dialogs.h"
#include "select/highlight.h"
#include "select/pick.h"

// Keeps the selection visible by drawing its highlight and handles as a draw hook in the overlay
// phase. Starting adds the hook just when the search finds none, so a repeated start does not draw
// twice, and stopping removes it.
DrawResult SelRedrawHook()
{
    if (MapDatabase* db = DbCurrentDatabase()) {
        SelSyncHighlight(*db);
        SelDrawHandles(*db);
    }
    return 0;
}

void SelStart()
{
    SelRegisterDialogs();
    if (MapFindDrawHook(SelRedrawHook) < 0)
        MapAddDrawHook(SelRedrawHook, kDrawPhaseOverlay);
}

void SelStop()
{
    MapRemoveDrawHook(SelRedrawHook);
}
