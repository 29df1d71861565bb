// The buffer dialog and its command. OK and a script's run check the settings alike, and both set
// the arc count that fits the source, so a script buffers exactly as the dialog would.
#include "anadlg.h"
#include "db/database.h"
#include "messages/select.h"
#include "qel/error.h"
#include "select/analysis.h"
#include "select/buffer.h"
#include "select/newtargets.h"
#include "shell/dlgrunner.h"

namespace {

// Lets the user or a script fill one BufferJob block and hands it to GeopBuffer. The schema ties
// each control to a field of that block, so the filter works on the block and not on the controls.
// GeopRunBufferDialog registers the schema, and its hook readies the block before the run and
// checks a script's settings after it. The filter reacts to three events (source changed, New
// Layer, OK) besides the start of the dialog.
inline constexpr std::uint16_t kBufferDialog = 1265;
enum BufferItem : std::uint16_t
{
    kItemTarget = 104,
    kItemSource = 106,
    kItemArcRegions = 108,
    kItemArcLines = 109,
    kItemArcPoints = 110,
    kItemDistance = 112,
    kItemSelectedOnly = 118,
    kItemOutward = 124,
    kItemUnit = 125,
    kItemNewLayer = 126,
};
// The schema gives these codes to the Source, New Layer and OK controls. A control with code 0
// there matches none of the filter's event branches.
constexpr std::uint16_t kEventSource = ana::kEventFirst;
constexpr std::uint16_t kEventNewLayer = ana::kEventSecond;
constexpr std::uint16_t kEventOk = ana::kEventFourth;

/// Enables the arc count that fits the source and the side for a region source.
void ShowSource(MapDatabase& db, Dialog& dialog, const BufferJob& job)
{
    // Each type is matched on its own, so at most one arc count is open at a time. A Line source
    // opens ArcLines and closes the other three items; a type outside these four closes them all.
    const int type = LyrGetType(db, job.source);
    DlgEnableItem(dialog, kItemArcRegions, type == static_cast<int>(LayerType::Region));
    DlgEnableItem(dialog, kItemArcLines, type == static_cast<int>(LayerType::Line));
    DlgEnableItem(dialog, kItemArcPoints,
                  type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint));
    DlgEnableItem(dialog, kItemOutward, type == static_cast<int>(LayerType::Region));
}

std::intptr_t SCRBUFFERFILTER(MapDatabase& db, Dialog& dialog, const DlgEvent& event)
{
    // The New Layer dialog runs before the settings are held: it is a dialog of its own.
    const LayerId made = event.code.value == kEventNewLayer ? AnaMakeNewLayer(DlgWindow(dialog)) : LayerId{};
    // The job pointer below comes from this lock and must not be used beyond it. The lock lasts to
    // the end of the function, so every branch works on the held block.
    const DlgStateLock lock(dialog);
    auto* job = lock.As<BufferJob>();
    if (job == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        ana::AttachLayers(db, dialog, kItemSource, ana::kShownFeatureLayers);
        ana::AttachLayers(db, dialog, kItemTarget, ana::kWritableRegionLayers);
        ShowSource(db, dialog, *job);
        // Asked once, at the start of the dialog; no later event changes the button's state.
        DlgEnableItem(dialog, kItemNewLayer, AnaCanMakeNewLayer(db));
    } else if (event.code.value == kEventNewLayer) {
        // The list attached at the start was built before the new layer existed, so it is built
        // again, even when no layer was made.
        ana::AttachLayers(db, dialog, kItemTarget, ana::kWritableRegionLayers);
        // The user may have made a layer that is not a writable region layer. The target then
        // stays as it was.
        if (made.Valid() && ana::LayerFits(db, made, ana::kWritableRegionLayers))
            job->target = made;
        // Comes after the target is settled, since the control is bound to job->target.
        DlgRefill(dialog, kItemTarget);
    } else if (event.code.value == kEventSource) {
        ShowSource(db, dialog, *job);
    } else if (event.code.value == kEventOk) {
        // A nonzero result is the number of the message to show. DlgEnd is reached only on 0, so a
        // refused job leaves the dialog open with its settings.
        if (const int refused = BufferValidate(db, *job); refused != 0)
            ana::Refuse(static_cast<std::uint16_t>(refused), 0);
        else
            DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

void BufferRegisterDialogs()
{
    using J = BufferJob;
    const auto notSaved = DlgControlFlags::NotSaved;
    // The size given here must be that of the block GeopRunBufferDialog runs with, as the bindings
    // below are members of BufferJob.
    DlgSchema schema{kBufferDialog, "buffer.ui", sizeof(J), {}};
    schema.controls = {
        {kItemSource, "Source", DlgControlType::Layer, ana::LayerField(&J::source), {}, kEventSource, 0},
        {kItemTarget, "Target", DlgControlType::Layer, ana::LayerField(&J::target), {}, 0, 0},
        {kItemDistance, "Distance", DlgControlType::Edit, DlgBind(&J::distance), {}, 0, 0},
        {kItemUnit, "DistanceUnit", DlgControlType::Label, DlgBind(&J::unitName), notSaved, 0, 0},
        {kItemSelectedOnly, "SelectedOnly", DlgControlType::Check, DlgBind(&J::selectedOnly), {}, 0, 0},
        {kItemOutward, "Outward", DlgControlType::Check, DlgBind(&J::outward), {}, 0, 0},
        {kItemArcRegions, "ArcRegions", DlgControlType::Spin, DlgBind(&J::arcRegions), {}, 0, 0},
        {kItemArcLines, "ArcLines", DlgControlType::Spin, DlgBind(&J::arcLines), {}, 0, 0},
        {kItemArcPoints, "ArcPoints", DlgControlType::Spin, DlgBind(&J::arcPoints), {}, 0, 0},
        {kItemNewLayer, "NewLayer", DlgControlType::Button, {}, notSaved, kEventNewLayer, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

int GeopRunBufferDialog(MapDatabase& db)
{
    // The schema is registered on first use; later runs find it and skip this.
    if (DlgFindSchema(kBufferDialog) == nullptr)
        BufferRegisterDialogs();
    const auto hook = [&](void* settings, bool script, std::int16_t result,
                          DlgHookPhase phase) -> std::int16_t {
        auto* job = static_cast<BufferJob*>(settings);
        switch (phase) {
        case DlgHookPhase::Before:
            // A block never used holds zeros: it starts from the usual counts and a distance of 1.
            if (job->arcPoints == 0 && job->arcLines == 0 && job->arcRegions == 0) {
                *job = BufferJob{};
                job->distance[0] = '1';
            }
            // Must follow the test for an unused block: a clamp that lifted a zero count would
            // make such a block look used. Counts of 0, 0 and 12 pass for a used block, so its
            // distance is kept.
            BufferClampArcs(*job);
            job->source = ana::RunLayer(db, job->source, ana::kShownFeatureLayers, script);
            job->target = ana::RunLayer(db, job->target, ana::kWritableRegionLayers, script);
            // Set anew on each run, because the unit label is not among the saved controls.
            ana::SetUnitName(job->unitName);
            return 0;
        case DlgHookPhase::AfterOk:
            // Only a script is checked here, since the filter lets OK close the dialog only after
            // the same check. A result that is already nonzero is passed on unchecked.
            if (script && result == 0)
                if (const int refused = BufferValidate(db, *job); refused != 0) {
                    ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
                    return -1;
                }
            return result;
        case DlgHookPhase::End:
            return result;
        }
        // Reached only for a phase that is none of the enumerators above, as each case returns.
        return -1;
    };
    return DlgRunWithSettings(
        WindowFrame(), kBufferDialog, sizeof(BufferJob),
        [&db](Dialog& dialog, const DlgEvent& event) { return SCRBUFFERFILTER(db, dialog, event); },
        DlgFlags::None, hook,
        [&](void* settings) { return RunResult{GeopBuffer(db, *static_cast<BufferJob*>(settings))}; });
}
