// The select-by-location dialogs (see locdialogs.h).
#include "select/locdialogs.h"

#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "messages/select.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "select/lists.h"
#include "select/query.h"
#include "shell/dlgrunner.h"
#include "sys/strbuf.h"
#include "sys/units.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Sent by the OK button, so that LocFilter can check the input before the dialog closes.
inline constexpr std::uint16_t kEventRun = 2716;
// Sent by the within/beyond radio of the Near dialog, to switch which distance field is enabled.
inline constexpr std::uint16_t kEventSense = 2718;
/// The tested layers: visible Region, Line, Point and Dpoint layers.
inline constexpr std::uint16_t kTestedLayers = 1007;

// Ties a mode to its dialog template. The item number of the tested list is kept per kind because
// the Near dialog uses a different one.
struct DialogKind
{
    std::uint16_t templateId;
    const char* file;
    LocMode mode;
    std::uint16_t testedItem;
};

inline constexpr DialogKind kKinds[] = {
    {kLocInsideDialog, "selloci.ui", LocMode::Inside, kLocItemTested},
    {kLocOutsideDialog, "selloco.ui", LocMode::Outside, kLocItemTested},
    {kLocTouchDialog, "selloct.ui", LocMode::Touching, kLocItemTested},
    {kLocNearDialog, "sellocn.ui", LocMode::Near, kLocItemTestedNear},
};

const DialogKind& KindOf(LocMode mode)
{
    for (const DialogKind& k : kKinds)
        if (k.mode == mode)
            return k;
    // A mode without an entry falls back to the Inside dialog, so the returned reference is valid
    // for any value.
    return kKinds[0];
}

// Clears the caller's handle after freeing, so a second call on the same variable does nothing.
void FreeList(DlgListHandle& list)
{
    if (list)
        DlgListFree(list);
    list = {};
}

/// The run of one dialog: the lists made at its opening and the remembered one they replace.
struct LocRun
{
    MapDatabase& db;
    LocMode mode;
    // The tested list stored in the settings when the dialog starts. It stays alive while the
    // dialog is open, since Cancel must leave it in place.
    DlgListHandle remembered;
    DlgListHandle fresh;
    DlgListHandle references;
};

std::intptr_t LocFilter(LocRun& run, Dialog& dialog, const DlgEvent& event)
{
    const DlgStateLock lock(dialog);
    LocDialogState* s = lock.As<LocDialogState>();
    // Without the settings block there is nothing to fill or check, so the event is left alone.
    if (s == nullptr)
        return 1;
    const std::uint16_t tested = KindOf(run.mode).testedItem;
    if (event.Is(FrameworkEvent::DialogInit)) {
        run.fresh = LyrListCreate(run.db, LayerId{}, kTestedLayers);
        // At this point showTested still holds the remembered list, put there by LocLoadControls.
        // Its selection has to be copied before the next line replaces the handle.
        SelListRestore(run.db, run.fresh, s->showTested, kRestoreAllRows);
        s->showTested = run.fresh;
        run.references = LyrListCreate(run.db, LayerId{}, kTestedLayers);
        DlgAttachList(dialog, kLocItemReference, run.references);
        // The remembered reference layer may have been closed or hidden since the last run. The
        // first layer of the list then takes its place.
        if (LyrListFindLayer(run.db, run.references, LayerId{s->showReference}, 0) < 0)
            s->showReference = LyrListItemLayer(run.db, run.references, 0).value;
        DlgRefill(dialog, 0);
    }
    // Runs at opening and after each change of the radio, so that just the distance field
    // belonging to the chosen sense can be edited.
    if (run.mode == LocMode::Near &&
        (event.Is(FrameworkEvent::DialogInit) || event.code.value == kEventSense)) {
        DlgEnableItem(dialog, kLocItemWithinDistance, s->showBeyond == 0);
        DlgEnableItem(dialog, kLocItemBeyondDistance, s->showBeyond != 0);
    }
    if (event.code.value == kEventRun) {
        // When the input is refused the dialog stays open with its values, and the user can
        // correct them.
        if (LocAcceptRun(run.db, *s)) {
            // LocAcceptRun has deleted rows from the list behind this control, so the control is
            // filled again before closing.
            DlgRefill(dialog, tested);
            DlgEnd(dialog, kDlgOk);
        }
    }
    return 1;
}

std::int32_t RunDialog(MapDatabase& db, LocMode mode)
{
    const DialogKind& kind = KindOf(mode);
    LocRun run{db, mode, {}, {}, {}};
    // The hook keeps two sets of members in one block: the stored settings and the show members
    // edited by the dialog. Before copies stored to shown, AfterOk copies back, and End settles
    // which lists survive.
    const auto hook = [&](void* settings, bool, std::int16_t result, DlgHookPhase phase) -> std::int16_t {
        auto& s = *static_cast<LocDialogState*>(settings);
        switch (phase) {
        case DlgHookPhase::Before:
            // Defaults have to be in place before LocLoadControls copies the stored values to the
            // controls.
            LocDefaultSettings(s);
            LocLoadControls(s, mode);
            run.remembered = s.tested;
            return 0; // go on: to the dialog, or for a script at once to the engine
        case DlgHookPhase::AfterOk:
            LocStoreControls(s, mode);
            return result;
        case DlgHookPhase::End:
            // The list made at the opening replaces the remembered one only when OK kept it.
            if (s.tested == run.fresh) {
                // If no dialog was opened and nothing was remembered, both handles are empty and
                // equal, and nothing is freed. A list that is still the stored one must not be
                // freed either.
                if (run.remembered != run.fresh)
                    FreeList(run.remembered);
            } else
                FreeList(run.fresh);
            // The shown handle may refer to a list just freed, so it is emptied and not left in
            // the settings block.
            s.showTested = {};
            FreeList(run.references);
            return result;
        }
        return result;
    };
    // The engine gets its settings from the stored members, not from the show members, so a run
    // without a dialog and a run after OK read the same fields.
    const auto worker = [&](void* settings) {
        return RunResult{LocSelectRun(db, LocSettingsOf(*static_cast<LocDialogState*>(settings)), mode)};
    };
    return DlgRunWithSettings(
        WindowFrame(), kind.templateId, sizeof(LocDialogState),
        [&run](Dialog& dialog, const DlgEvent& event) { return LocFilter(run, dialog, event); },
        DlgFlags::None, hook, worker);
}

DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field)
{
    return DlgMakeControl(item, name, type, field);
}

} // namespace

void LocDefaultSettings(LocDialogState& s)
{
    // A block never run (all zero, as a new project makes it) starts from sensible settings.
    if (s.tested || s.reference > 0 || s.insidePercent != 0 || s.outsidePercent != 0 || s.nearDistance != 0 ||
        s.nearSense != 0)
        return;
    // Reached when the tested list, the reference and the listed numbers are all unset. A single
    // one of them, such as a nearDistance of 5, keeps the whole block as it is.
    s.nearSense = 1;
    s.insidePercent = kLocDefaultInsidePercent;
    s.outsidePercent = kLocDefaultOutsidePercent;
    s.nearDistance = kLocDefaultDistance;
}

// The dialogs edit copies, so Cancel leaves the stored settings unchanged. The show members are
// shared by all four dialogs, which is why those used differently are filled by mode.
void LocLoadControls(LocDialogState& s, LocMode mode)
{
    s.showReference = s.reference;
    s.showTested = s.tested;
    s.showAction = s.action;
    s.showReferenceSelected = s.referenceSelected;
    s.showClearReference = s.clearReference;
    switch (mode) {
    case LocMode::Inside:
    case LocMode::Outside:
        s.showPercent = mode == LocMode::Inside ? s.insidePercent : s.outsidePercent;
        // The box in these two dialogs is labelled for overlap, the opposite of the point test, so
        // the value is inverted. The Near dialog binds the same member without inverting it.
        s.showPoints = s.pointTest == 0;
        break;
    case LocMode::Near:
        s.showPoints = s.pointTest;
        // The radio counts 0 as within and 1 as beyond, while nearSense is nonzero for within.
        s.showBeyond = s.nearSense == 0;
        // Both distance fields start with the one stored distance, so switching the sense shows
        // the same value.
        s.showWithin = s.showBeyondDistance = s.nearDistance;
        StrCopyN(s.showUnit, UnitName(UnitForMode(kUnitDistance)));
        break;
    case LocMode::Touching:
        s.showTouch = s.touchSense != 0;
        break;
    }
}

// The reverse of LocLoadControls, and any inversion there has to be undone here. Settings that
// belong to other modes are left untouched.
void LocStoreControls(LocDialogState& s, LocMode mode)
{
    s.reference = s.showReference;
    s.tested = s.showTested;
    s.action = s.showAction;
    s.referenceSelected = s.showReferenceSelected;
    s.clearReference = s.showClearReference;
    switch (mode) {
    case LocMode::Inside:
    case LocMode::Outside:
        (mode == LocMode::Inside ? s.insidePercent : s.outsidePercent) = s.showPercent;
        s.pointTest = s.showPoints == 0;
        break;
    case LocMode::Near:
        s.pointTest = s.showPoints;
        s.nearSense = s.showBeyond == 0 ? 1 : 0;
        // Takes the distance from the field that was enabled; a value left in the other one is
        // dropped.
        s.nearDistance = s.showBeyond == 0 ? s.showWithin : s.showBeyondDistance;
        // Written as a negated comparison so that a value that is not a number is replaced too,
        // along with 0 and negative distances.
        if (!(s.nearDistance > 0.0))
            s.nearDistance = kLocLeastDistance;
        break;
    case LocMode::Touching:
        s.touchSense = s.showTouch;
        break;
    }
}

// Checks first and changes the list last, so a refused run leaves all rows in place. Unmarked rows
// are deleted from the bottom up, because a deletion moves the rows below it and would make an
// upward count skip one.
bool LocAcceptRun(MapDatabase& db, LocDialogState& s)
{
    const DlgListHandle list = s.showTested;
    // The run works through the selected rows of the tested list, so at least one must be
    // selected.
    if (!list || LyrListNextItem(db, list, -1, kListSelectedOnly) < 0) {
        MsgBox(WindowFrame(), MsgText(kMsgLocNoLayers), MsgText(kMsgLocCaption),
               MsgBoxStyle::IconExclamation);
        return false;
    }
    // SelHasSelection shows its own message, so nothing more is reported here.
    if (s.showReferenceSelected != 0 && SelHasSelection(db, LayerId{s.showReference}) == 0)
        return false;
    // Only now, with the run accepted, do the unmarked rows go.
    for (int row = DlgListCounts(list)->rows - 1; row >= 0; --row)
        if (DlgListRowState(list, row, DlgRowOp::IsSelected) != 1)
            DlgListDeleteRow(list, row);
    return true;
}

// Translates the dialog block, with its numeric flags, into the typed settings that LocSelectRun
// takes.
LocationSettings LocSettingsOf(const LocDialogState& s)
{
    LocationSettings out;
    out.reference = LayerId{s.reference};
    out.tested = s.tested;
    out.referenceSelectedOnly = s.referenceSelected != 0;
    out.clearReference = s.clearReference != 0;
    // The stored action is a plain number that can also come from saved settings. Clamping keeps
    // the cast within 0 to 3, so 7 becomes 3 and -1 becomes 0.
    out.action = static_cast<LocAction>(std::clamp<int>(s.action, 0, 3));
    out.pointTest = s.pointTest != 0;
    out.insidePercent = s.insidePercent;
    out.outsidePercent = s.outsidePercent;
    out.touchSense = s.touchSense;
    // Repeats the lower limit of LocStoreControls for settings that did not pass through its Near
    // branch.
    out.nearDistance = s.nearDistance > 0.0 ? s.nearDistance : kLocLeastDistance;
    out.nearSense = s.nearSense;
    return out;
}

// Registers one schema for the stored settings and one for each dialog. All of them describe the
// same LocDialogState, so a new member needs a control in the schema that matches its role, and a
// copy in both LocLoadControls and LocStoreControls if it is shown.
void LocRegisterDialogs()
{
    using T = DlgControlType;
    // Buttons carry no setting, so they are bound to no member and left out of saving.
    const auto notSaved = DlgControlFlags::NotSaved;
    const auto S = [](auto member) { return DlgBind(member); };
    DlgSchema settings{kLocSettingsBlock, "locsettings.ui", sizeof(LocDialogState), {}};
    // This schema binds the stored members, whereas the dialog schemas below bind the show
    // members.
    settings.controls = {
        Control(100, "Reference", T::Layer, S(&LocDialogState::reference)),
        Control(101, "Tested", T::LayerList, S(&LocDialogState::tested)),
        Control(102, "Action", T::Edit, S(&LocDialogState::action)),
        Control(103, "ReferenceSelected", T::Check, S(&LocDialogState::referenceSelected)),
        Control(104, "ClearReference", T::Check, S(&LocDialogState::clearReference)),
        Control(105, "PointTest", T::Check, S(&LocDialogState::pointTest)),
        Control(106, "NearSense", T::Edit, S(&LocDialogState::nearSense)),
        Control(107, "TouchSense", T::Edit, S(&LocDialogState::touchSense)),
        Control(108, "OutsidePercent", T::Edit, S(&LocDialogState::outsidePercent)),
        Control(109, "InsidePercent", T::Edit, S(&LocDialogState::insidePercent)),
        Control(110, "NearDistance", T::Edit, S(&LocDialogState::nearDistance)),
        {kDlgItemOk, "OK", T::Button, {}, notSaved, 0, 0},
        {kDlgItemCancel, "Cancel", T::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(settings));

    for (const DialogKind& kind : kKinds) {
        DlgSchema schema{kind.templateId, kind.file, sizeof(LocDialogState), {}};
        schema.controls = {
            Control(kLocItemReference, "Reference", T::Layer, S(&LocDialogState::showReference)),
            Control(kind.testedItem, "Tested", T::LayerList, S(&LocDialogState::showTested)),
            Control(kLocItemAction, "Action", T::Radio, S(&LocDialogState::showAction)),
            Control(kLocItemReferenceSelected, "ReferenceSelected", T::Check,
                    S(&LocDialogState::showReferenceSelected)),
            Control(kLocItemClearReference, "ClearReference", T::Check,
                    S(&LocDialogState::showClearReference)),
        };
        // Adds the controls that differ between the dialogs. The members bound here are the ones
        // that LocLoadControls fills for the same mode.
        switch (kind.mode) {
        case LocMode::Inside:
        case LocMode::Outside:
            schema.controls.push_back(
                Control(kLocItemPoints, "Overlap", T::Check, S(&LocDialogState::showPoints)));
            schema.controls.push_back(
                Control(kLocItemPercent, "Percent", T::Spin, S(&LocDialogState::showPercent)));
            break;
        case LocMode::Touching:
            schema.controls.push_back(
                Control(kLocItemTouch, "Touch", T::Radio, S(&LocDialogState::showTouch)));
            break;
        case LocMode::Near:
            schema.controls.push_back(
                Control(kLocItemPoints, "Points", T::Check, S(&LocDialogState::showPoints)));
            // Built in full instead of through Control, because it has to carry the event that
            // makes LocFilter switch the distance fields.
            schema.controls.push_back(
                {kLocItemWithin, "Sense", T::Radio, S(&LocDialogState::showBeyond), {}, kEventSense, 0});
            schema.controls.push_back(
                Control(kLocItemWithinDistance, "WithinDistance", T::Spin, S(&LocDialogState::showWithin)));
            schema.controls.push_back(Control(kLocItemBeyondDistance, "BeyondDistance", T::Spin,
                                              S(&LocDialogState::showBeyondDistance)));
            // Both unit labels are bound to the same text, one beside each distance field.
            schema.controls.push_back(Control(kLocItemUnit, "Unit", T::Label, S(&LocDialogState::showUnit)));
            schema.controls.push_back(
                Control(kLocItemBeyondUnit, "BeyondUnit", T::Label, S(&LocDialogState::showUnit)));
            break;
        }
        // OK sends the run event, so the dialog closes through LocFilter after the check. Cancel
        // has no event of its own.
        schema.controls.push_back({kDlgItemOk, "OK", T::Button, {}, notSaved, kEventRun, 0});
        schema.controls.push_back({kDlgItemCancel, "Cancel", T::Button, {}, notSaved, 0, 0});
        DlgRegister(std::move(schema));
    }
}

// The four entry points differ just in the mode, from which RunDialog derives the template, the
// controls to copy and the engine's test.
std::int32_t SelRunLocIDialog(MapDatabase& db)
{
    return RunDialog(db, LocMode::Inside);
}
std::int32_t SelRunLocODialog(MapDatabase& db)
{
    return RunDialog(db, LocMode::Outside);
}
std::int32_t SelRunLocTDialog(MapDatabase& db)
{
    return RunDialog(db, LocMode::Touching);
}
std::int32_t SelRunLocNDialog(MapDatabase& db)
{
    return RunDialog(db, LocMode::Near);
}
