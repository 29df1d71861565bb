// The tools' selections of features through the selection's finishing calls.
#include "tools/featuresel.h"

#include "db/recordset.h"
#include "db/walk.h"
#include "graf/connect.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "platform/dlglist.h"
#include "select/delete.h"
#include "sys/events.h"
#include "tools/framework.h"
#include "tools/layerpick.h"

namespace {

/// Ctrl and Shift together remove, Ctrl toggles, Shift adds.
std::uint16_t SelectionKeys(const EventRecord& event)
{
    const bool control = (event.p2 & kEvtKeyControl) != 0, shift = (event.p2 & kEvtKeyShift) != 0;
    // Tested first, because the line below would otherwise combine the two bits. After it at most
    // one key is down, and neither gives 0.
    if (control && shift)
        return kSelKeyRemove;
    return static_cast<std::uint16_t>((control ? kSelKeyToggle : 0) | (shift ? kSelKeyAdd : 0));
}

/// The drawable layers with the active ones marked; the caller frees the list.
DlgListHandle MarkedLayers(MapDatabase& db)
{
    const DlgListHandle layers = LyrListCreate(db, kNoLayer, kLpickDrawableMask);
    if (layers.value == 0)
        return layers;
    const ActiveLayerChoice& choice = LpickChoice();
    // The choice keeps layers and marks as parallel arrays, matched here by layer and not by
    // position, since the list's rows can be in another order. A marked layer that has no row in
    // the list is passed over.
    for (int r = LyrListNextItem(db, layers, -1, 0); r >= 0; r = LyrListNextItem(db, layers, r, 0)) {
        const LayerId layer = LyrListItemLayer(db, layers, r);
        for (std::size_t i = 0; i < choice.layers.size(); ++i)
            if (choice.layers[i] == layer && choice.marked[i])
                DlgListRowState(layers, r, DlgRowOp::Select);
    }
    return layers;
}

/// Runs one finishing call of the selection over the marked layers.
template <typename Finish> void WithSelection(const EventRecord& event, const ToolState& s, Finish finish)
{
    // Without a database, or when the layer list cannot be made, finish is not called at all.
    // Otherwise it runs exactly once.
    const ToolHost& host = ToolGetHost();
    MapDatabase* db = host.database ? host.database() : nullptr;
    if (db == nullptr)
        return;
    SelToolState state;
    state.layers = MarkedLayers(*db);
    if (state.layers.value == 0)
        return;
    // The drag rectangle is the tool state's result rectangle, so that must be up to date before
    // the call. Both points start as the current point; a finishing call may replace them, as the
    // circle does with its centre.
    state.keys = SelectionKeys(event);
    state.point = s.currentPoint;
    state.current = s.currentPoint;
    state.drag = s.resultRect;
    state.sender = ToolPageWindow();
    finish(*db, state);
    // Freed as soon as finish returns, so finish must not keep the list for later.
    DlgListFree(state.layers);
}

} // namespace

void ToolSelectFeatures(const EventRecord& event, const ToolState& s, SelGesture gesture)
{
    WithSelection(event, s, [gesture](MapDatabase& db, SelToolState& state) {
        SelFinishSelectTool(db, state, gesture);
    });
}

// The circle is passed as centre and radius, any other kind as the polygon of the collected
// vertices. Returns 1 even when the selection could not run.
int ToolFinishAreaSelect(const EventRecord& event, ToolState& s)
{
    WithSelection(event, s, [&s](MapDatabase& db, SelToolState& state) {
        if (s.procKind == ToolKind::CircleSelect) {
            state.areaShape = SelAreaShape::Circle;
            state.point = s.anchorPoint;
            state.radius = s.radius;
        } else {
            state.areaShape = SelAreaShape::Polygon;
            // The polygon is one header cell holding the part count and the part's vertex count,
            // then the vertices: 4 vertices give {1, 4} and 4 points, 5 cells in all.
            state.polygon.cells.reserve(s.vertices.size() + 1);
            state.polygon.cells.push_back({1, static_cast<std::int32_t>(s.vertices.size())});
            state.polygon.cells.insert(state.polygon.cells.end(), s.vertices.begin(), s.vertices.end());
        }
        SelFinishAreaTool(db, state, SelGesture::Nothing);
    });
    return 1;
}

// Returns the count from the deletion, 0 when there is no single writable layer or nothing is
// selected in it, and -1 when the layer list cannot be made.
std::int32_t ToolCmdDeleteFeatures()
{
    const ToolHost& host = ToolGetHost();
    MapDatabase* db = host.database ? host.database() : nullptr;
    if (db == nullptr || ToolEditableLayerType() < 0)
        return 0;
    const LayerId layer = LpickChoice().first;
    const DlgListHandle list = LyrListCreate(*db, layer, 0);
    if (list.value == 0)
        return -1;
    // The layer's selected records, counted up to two: with only one, it is the record that the
    // deletion names (a selection counted over every layer could name a record of another).
    FeatureHandle only;
    int selected = 0;
    const RecordSetHandle set = DbRecordSetCreate(*db);
    DbRecordSetFlagTest(*db, set, SelectionFlag, SelectionFlag, kFlagTestEqual);
    DbForEachRecord(*db, WalkKey{}, IndexId{0}, 0, list, set, [&](MapDatabase&, FeatureHandle record) {
        only = record;
        // A nonzero result stops the walk, so it ends at the second selected record however many
        // there are.
        return ++selected > 1 ? 1 : 0;
    });
    DbRecordSetFree(*db, set);
    if (selected == 0) {
        DlgListFree(list);
        return 0;
    }
    // At this point the handle is that of the second record, which must not be named as the only
    // one.
    if (selected > 1)
        only = {};
    // The record had to be noted before this call, as afterwards the selection no longer leads to
    // it. One deletion out of several selected records is still reported through the list, because
    // no single record is known.
    const std::int32_t deleted = SelDeleteSelected(*db, list, kNoIndexOrder);
    if (deleted == 1 && only.Valid())
        EvtSend({}, AppEvent::RecordDeleted, only.value, 0);
    else if (deleted > 0)
        EvtSend({}, AppEvent::RecordsDeleted, static_cast<std::intptr_t>(list.value), deleted);
    // The message for several records carries the list's handle, so the list is freed only after
    // it is sent.
    DlgListFree(list);
    return deleted;
}

int ToolCmdFeatureEdit()
{
    const ToolHost& host = ToolGetHost();
    MapDatabase* db = host.database ? host.database() : nullptr;
    const std::uint16_t began = SGrafBegin(WindowHandle{}, DcHandle{});
    // Leaving the mode draws the handles before the switch and entering it draws them after, so
    // the drawing call runs while the mode is on.
    if (db != nullptr && SelFeatureEditing())
        SelDrawHandles(*db);
    SelSetFeatureEditing(!SelFeatureEditing());
    if (db != nullptr && SelFeatureEditing())
        SelDrawHandles(*db);
    SGrafEnd(began);
    return 1;
}
