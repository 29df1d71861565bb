// The select-by-layer and select-by-value dialogs (see query.h).
//
// The select-by-value record is the remembered settings block of its dialog: its layer list is
// rebuilt from the visible layers at every opening (keeping the layers marked last time), and the
// two field lists of the chosen layer, which are not saved, exist only while the dialog runs.
#include "db/database.h"
#include "db/fieldlists.h"
#include "lyrnew/lookup.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/lists.h"
#include "select/query.h"
#include "select/undo.h"
#include "selint.h"
#include "shell/dlgrunner.h"
#include "sys/progress.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"

#include <cstring>

namespace {

// Reported when the dialog's layer list no longer exists, as opposed to a list in which nothing is
// marked.
inline constexpr ErrorCode kErrBadList{32885};

/// The events of the dialogs' controls.
inline constexpr std::uint16_t kEventRun = 2716;
// Sent by the layer list of the by-value dialog; it rebuilds the field lists and then sets the
// enabled controls.
inline constexpr std::uint16_t kEventChoice = 2717;
// Sent by the query-type buttons; it changes which controls are enabled and leaves the lists
// alone.
inline constexpr std::uint16_t kEventQueryType = 2718;

/// Visible layers of every type.
inline constexpr std::uint16_t kAnyVisibleLayer = 1023;

// Takes the handle by reference and empties it, so a second call on the same variable does
// nothing. The event handlers rely on this when they free before making a list anew.
void FreeList(DlgListHandle& list)
{
    if (list)
        DlgListFree(list);
    list = {};
}

/// Removes the rows that cannot be chosen, so that a drop-down list offers only the others.
void DropDisabledRows(DlgListHandle list)
{
    // Goes from the last row down, because deleting a row moves the later ones up: with row 3
    // deleted, old row 4 becomes 3, but it has been looked at already. A list without counts gives
    // 0 rows and the loop is skipped.
    for (int row = DlgListCounts(list).value_or(DlgListSize{}).rows - 1; row >= 0; --row)
        if (DlgListRowState(list, row, DlgRowOp::IsEnabled) == 0)
            DlgListDeleteRow(list, row);
}

// Tells a missing list (-1) from one with nothing marked (0), since the caller closes the dialog
// for the first and keeps it open for the second.
int MarkedRows(MapDatabase& db, DlgListHandle list)
{
    if (!DlgListExists(list))
        return -1;
    int count = 0;
    for (int row = LyrListNextItem(db, list, -1, kListSelectedOnly); row >= 0;
         row = LyrListNextItem(db, list, row, kListSelectedOnly))
        ++count;
    return count;
}

// ---- select by layer

std::intptr_t SSELLAYERFILTER(MapDatabase& db, Dialog& dialog, const DlgEvent& event)
{
    // The state is reached through this lock for the whole event, and events without a state are
    // ignored.
    const DlgStateLock lock(dialog);
    SelLayerState* s = lock.As<SelLayerState>();
    if (s == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        FreeList(s->layers);
        s->layers = LyrListCreate(db, LayerId{}, kAnyVisibleLayer);
        // The first layer starts out marked, so OK works at once without a choice.
        DlgListRowState(s->layers, 0, DlgRowOp::Mark);
        DlgRefill(dialog, kSelLayerItemLayers);
    } else if (event.code.value == kEventRun) {
        const int marked = MarkedRows(db, s->layers);
        if (marked < 0) {
            ErrSet(kErrBadList, static_cast<std::int32_t>(s->layers.value), ErrArgKind::Long);
            ErrFlush();
            DlgEnd(dialog, kDlgCancel);
        } else if (marked == 0) {
            // The dialog stays open so that a layer can be marked and OK pressed again.
            ErrSet(kErrIncomplete);
            ErrFlush();
        } else {
            const CursorGuard wait(CursorId::Wait);
            // The run finishes before the dialog is ended, while the layer list it works on still
            // exists: Destroy frees that list.
            DlgEnd(dialog, SelByLayerRun(db, *s) == 0 ? kDlgOk : kDlgCancel);
        }
    } else if (event.Is(FrameworkEvent::Destroy)) {
        FreeList(s->layers);
    }
    return 1;
}

// ---- select by value

/// Makes the chosen layer's field lists and shows the remembered field and range column in them.
void ChoiceChanged(MapDatabase& db, Dialog* dialog, SelValueState& s)
{
    // Both lists belong to the layer chosen before, so they go first, even if no layer is chosen
    // now.
    FreeList(s.fields);
    FreeList(s.columns);
    std::string reference = SelListReference(s.layers);
    const std::int32_t chosen = FindListItemByKey(db, reference);
    if (chosen < 0) {
        // Without a layer the typed values have no field to belong to, so they are blanked; the
        // remembered field names are kept for the next choice.
        s.value[0] = s.expression[0] = s.low[0] = s.high[0] = '\0';
    } else {
        const LayerId layer{static_cast<std::int16_t>(chosen)};
        s.fields = FieldListWithIndexes(db, layer, kIndexRequestOrders, kQueryColumnMask, 12);
        // Must come before the lookup below: otherwise a field that cannot be chosen could be
        // found there, or be taken as the default first row.
        DropDisabledRows(s.fields);
        s.columns = DbFieldListCreate(db, layer, FieldId{}, kQueryColumnMask, 12);
        if (s.columns)
            DlgListSort(s.columns, 0, static_cast<std::uint32_t>(DlgSortKey::Text), false);
        // A remembered field that the new layer also has keeps its typed value. If it is missing,
        // the first row takes its place and the value, meant for another field, is cleared.
        if (s.fields && DlgListFind(s.fields, DlgFind::ByText, {0, s.field}) < 0) {
            StrCopyN(s.field, DlgListGetText(s.fields, 0, 0).value_or(""));
            s.value[0] = '\0';
        }
        // The same rule for the range column. As this list has just been sorted by text, the
        // replacement is the first name in that order.
        if (s.columns && DlgListFind(s.columns, DlgFind::ByText, {0, s.rangeField}) < 0) {
            StrCopyN(s.rangeField, DlgListGetText(s.columns, 0, 0).value_or(""));
            s.low[0] = s.high[0] = '\0';
        }
    }
    // Without a dialog, as in a script run, the state is complete at this point and there is
    // nothing to show.
    if (dialog == nullptr)
        return;
    // The new lists are attached before the refill, since the combo boxes still refer to the lists
    // freed above.
    DlgAttachList(*dialog, kSelValueItemField, s.fields);
    DlgAttachList(*dialog, kSelValueItemRangeField, s.columns);
    for (const std::uint16_t item : {kSelValueItemField, kSelValueItemValue, kSelValueItemExpression,
                                     kSelValueItemRangeField, kSelValueItemLow, kSelValueItemHigh})
        DlgRefill(*dialog, item);
}

/// Enables the controls of the chosen kind of query.
void ShowQueryType(MapDatabase& db, Dialog& dialog, const SelValueState& s)
{
    const auto type = static_cast<QueryType>(s.query);
    // The layer list stays enabled throughout, as marking a layer in it is the way to bring the
    // other controls back.
    const bool layer = LyrListNextItem(db, s.layers, -1, kListSelectedOnly) >= 0;
    // With no layer marked there is nothing to query: the kind of query and the mode go too.
    DlgEnableItem(dialog, kSelValueItemQuery, layer);
    DlgEnableItem(dialog, kSelValueItemMode, layer);
    DlgEnableItem(dialog, kSelValueItemField, layer && type == QueryType::FieldValue);
    DlgEnableItem(dialog, kSelValueItemValue, layer && type == QueryType::FieldValue);
    DlgEnableItem(dialog, kSelValueItemRangeField, layer && type == QueryType::Range);
    DlgEnableItem(dialog, kSelValueItemLow, layer && type == QueryType::Range);
    DlgEnableItem(dialog, kSelValueItemHigh, layer && type == QueryType::Range);
    DlgEnableItem(dialog, kSelValueItemExpression, layer && type == QueryType::Expression);
}

/// Makes the layer list anew, keeping the layers marked last time.
bool InitValue(MapDatabase& db, Dialog* dialog, SelValueState& s)
{
    const DlgListHandle fresh = LyrListCreate(db, LayerId{}, kAnyVisibleLayer);
    // On failure the state is left as it was, including its old layer list.
    if (!fresh)
        return false;
    // The marks are copied from the old list to the new one, so this has to precede the assignment
    // below. The old list is not freed here; a caller that owns it must keep its handle, as
    // SelByValueCommand does.
    SelListRestore(db, fresh, s.layers, kRestoreSelectedOnly);
    s.layers = fresh;
    // Dropped without freeing: field lists exist during a run only, so handles found in a
    // remembered block belong to an earlier one, and ChoiceChanged would otherwise try to free
    // them.
    s.fields = s.columns = {};
    if (dialog != nullptr)
        DlgRefill(*dialog, kSelValueItemLayers);
    ChoiceChanged(db, dialog, s);
    return true;
}

/// Builds and runs the query: 0 when the selection changed, else the dialog stays.
int RunValue(MapDatabase& db, Dialog* dialog, SelValueState& s)
{
    const CursorGuard wait(CursorId::Wait);
    BuiltQuery query;
    if (QryBuildExpression(db, s, query) != 0) {
        // A refused query may have had layers unmarked by the build, so the list is shown again
        // with its present marks.
        if (dialog != nullptr)
            DlgRefill(*dialog, kSelValueItemLayers);
        // Shows the error recorded while the query was built. Refusals that put up their own
        // message box record none.
        ErrFlush();
        return -1;
    }
    // ProgRun provides the progress box that MarkMatches updates and checks for a cancel; the
    // status of the run comes back in its result.
    const RunResult r = ProgRun(ProgFlags::None, [&] { return RunResult{SelByValueRun(db, s, query)}; });
    return r.value;
}

std::intptr_t SSELVALUEFILTER(MapDatabase& db, Dialog& dialog, const DlgEvent& event)
{
    const DlgStateLock lock(dialog);
    SelValueState* s = lock.As<SelValueState>();
    if (s == nullptr)
        return 1;
    const std::uint16_t code = event.code.value;
    if (event.Is(FrameworkEvent::DialogInit)) {
        InitValue(db, &dialog, *s);
        // Comes after the lists are made, because what is enabled depends on whether a layer ended
        // up marked.
        ShowQueryType(db, dialog, *s);
    } else if (code == kEventChoice) {
        ChoiceChanged(db, &dialog, *s);
        ShowQueryType(db, dialog, *s);
    } else if (code == kEventQueryType) {
        ShowQueryType(db, dialog, *s);
    } else if (code == kEventRun) {
        // Any other result, such as a refused query, a cancel or no match, leaves the dialog open
        // with its entries.
        if (RunValue(db, &dialog, *s) == 0)
            DlgEnd(dialog, kDlgOk);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        // The layer list is not freed here: it may become the remembered one, which
        // SelByValueCommand decides after the dialog has closed.
        FreeList(s->fields);
        FreeList(s->columns);
    }
    return 1;
}

} // namespace

// Prepares a state for a run without a dialog. The layer and field lists made here are left in
// `state` for the caller to free.
bool QryPrepareState(MapDatabase& db, SelValueState& state)
{
    return InitValue(db, nullptr, state);
}

void QryRegisterDialogs()
{
    const auto notSaved = DlgControlFlags::NotSaved;
    // The action is remembered between runs but the layer list is not, as it is made and freed
    // within one opening.
    DlgSchema byLayer{kSelLayerDialog, "sellayer.ui", sizeof(SelLayerState), {}};
    byLayer.controls = {
        {kSelLayerItemAction, "Action", DlgControlType::Radio, DlgBind(&SelLayerState::action), {}, 0, 0},
        {kSelLayerItemLayers, "Layers", DlgControlType::LayerList, DlgBind(&SelLayerState::layers), notSaved,
         0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventRun, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(byLayer));

    // Here the layer list is saved with the other settings, because its marks are needed to
    // restore the choice at the next opening.
    DlgSchema byValue{kSelValueDialog, "selvalue.ui", sizeof(SelValueState), {}};
    byValue.controls = {
        {kSelValueItemLayers,
         "Layers",
         DlgControlType::LayerList,
         DlgBind(&SelValueState::layers),
         {},
         kEventChoice,
         0},
        {kSelValueItemQuery,
         "QueryType",
         DlgControlType::Radio,
         DlgBind(&SelValueState::query),
         {},
         kEventQueryType,
         0},
        {kSelValueItemField, "Field", DlgControlType::Combo, DlgBind(&SelValueState::field), {}, 0, 0},
        {kSelValueItemValue, "Value", DlgControlType::Edit, DlgBind(&SelValueState::value), {}, 0, 0},
        {kSelValueItemRangeField,
         "RangeField",
         DlgControlType::Combo,
         DlgBind(&SelValueState::rangeField),
         {},
         0,
         0},
        {kSelValueItemLow, "Low", DlgControlType::Edit, DlgBind(&SelValueState::low), {}, 0, 0},
        {kSelValueItemHigh, "High", DlgControlType::Edit, DlgBind(&SelValueState::high), {}, 0, 0},
        {kSelValueItemExpression,
         "Expression",
         DlgControlType::Edit,
         DlgBind(&SelValueState::expression),
         {},
         0,
         0},
        {kSelValueItemMode, "Mode", DlgControlType::Radio, DlgBind(&SelValueState::mode), {}, 0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventRun, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(byValue));
}

int SelByLayerCommand(MapDatabase& db)
{
    // With no visible layer the list would be empty, so an error is shown in place of the dialog.
    if (LyrCountByMask(db, kAnyVisibleLayer) <= 0) {
        ErrSet(kErrBadName);
        ErrFlush();
        return 1;
    }
    SelLayerState state;
    DlgModal(WindowFrame(), kSelLayerDialog, state,
             [&db](Dialog& dialog, const DlgEvent& event) { return SSELLAYERFILTER(db, dialog, event); });
    return 1;
}

int SelByValueCommand(MapDatabase& db)
{
    // Held until the end of the function, as `s` points into the block it locks.
    const DlgSettingsLock settings(kSelValueDialog);
    if (!settings)
        return -1;
    auto* s = static_cast<SelValueState*>(settings.Data());
    // The remembered layer list gives way to the one made at the opening when the run is kept;
    // otherwise that one goes and the remembered one stays.
    DlgListHandle remembered = s->layers;
    DlgListHandle fresh;
    if (DlgScriptSkipsDialogs()) {
        // A script run uses the remembered settings as they are, with no dialog to refill; a
        // failed query is not passed on to the caller.
        if (InitValue(db, nullptr, *s))
            RunValue(db, nullptr, *s);
        fresh = s->layers;
    } else {
        DlgModal(WindowFrame(), kSelValueDialog, s, sizeof(SelValueState),
                 [&db, &fresh](Dialog& dialog, const DlgEvent& event) {
                     const std::intptr_t r = SSELVALUEFILTER(db, dialog, event);
                     // Read after the filter has handled the event: before that, the state still
                     // holds the remembered handle and not the list made by InitValue.
                     if (event.Is(FrameworkEvent::DialogInit))
                         if (const auto* state = DlgStateLock(dialog).As<SelValueState>(); state != nullptr)
                             fresh = state->layers;
                     return r;
                 });
    }
    if (s->layers == fresh)
        FreeList(remembered);
    else
        FreeList(fresh);
    // A script run gets no Destroy event, so the field lists made by InitValue are released here.
    FreeList(s->fields);
    FreeList(s->columns);
    return 0;
}
