// Start-up of the drawing-object store. See startup.h.
#include "drawing/startup.h"

#include "display/redraw.h"
#include "drawing/draw.h"
#include "drawing/freehand.h"
#include "drawing/store.h"
#include "freehandkeep.h"
#include "project/otherblocks.h"
#include "qel/error.h"

namespace {

// kDrawingMap and kDrawingOlderMap share the map drawing; any other number falls to the page, so
// no block number is refused.
DobjDrawing DrawingOfBlock(int drawing)
{
    return drawing == kDrawingMap || drawing == kDrawingOlderMap ? DobjDrawing::Map : DobjDrawing::Page;
}

// The drawing is emptied before the read, so the block's objects replace the old ones rather than
// joining them. False means that the read met a fault.
bool ReadBlock(TokStream& in, int drawing)
{
    DobjClearDrawings(DrawingOfBlock(drawing) == DobjDrawing::Map ? 2 : 1);
    // The reader only says what went wrong; the user hears it here, once the drawing is read as
    // far as it goes.
    if (const std::optional<std::string> fault = DobjReadFreehand(in, drawing)) {
        ErrShowText(*fault);
        return false;
    }
    return true;
}

bool WriteBlock(TokStream& out, int drawing)
{
    return !DobjWriteFreehand(DrawingOfBlock(drawing) == DobjDrawing::Map ? 2 : 1, out, true).has_value();
}

// Text kept from an incomplete read counts as one object, so such a drawing is not reported as
// empty even when none of its objects could be read.
std::int32_t CountBlock(int drawing)
{
    const DobjDrawing which = DrawingOfBlock(drawing);
    if (DobjKeptDrawingStands(which))
        return 1;
    return DobjCountersOf(which).objects;
}

} // namespace

void DobjConnectProjectBlocks(bool connect)
{
    WksSetDrawingStore(connect ? WksDrawingStore{ReadBlock, WriteBlock, CountBlock, DobjClearDrawings}
                               : WksDrawingStore{});
}

void DobjStart(ResourceLog* log)
{
    DobjInitStore(false, 0);
    MapSetDrawingPainter(DobjDrawRoot);
    DobjConnectProjectBlocks(true);
    RlogPushCall(log, [] {
        // The callbacks go before the store: DobjState makes a new store on use, so a late call
        // would bring one back.
        DobjConnectProjectBlocks(false);
        MapSetDrawingPainter(nullptr);
        DobjReleaseStore();
        DobjDestroyStore();
        DobjForgetKeptDrawings();
    });
    RlogPushCall(log, [] { DobjClearDrawings(2); });
}
