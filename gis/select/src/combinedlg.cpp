// The combine-by-value and combine-selection dialogs and their commands: OK checks the settings,
// the settings exchange builds the column map (asking whether to go on when no column matches)
// and the run's last phase reports the columns that refused a write.
#include "anadlg.h"
#include "db/database.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "messages/select.h"
#include "qel/error.h"
#include "select/analysis.h"
#include "select/combine.h"
#include "select/newtargets.h"
#include "shell/dlgrunner.h"
#include "sys/undo.h"

namespace {

inline constexpr std::uint16_t kComValDialog = 1263;
inline constexpr std::uint16_t kComSelDialog = 1269;
enum ComValItem : std::uint16_t
{
    kValSource = 101,
    kValExpression = 102,
    kValSelectedOnly = 103,
    kValMergeAll = 104,
    kValTarget = 105,
    kValNewLayer = 120,
    kValNewTable = 121,
};
enum ComSelItem : std::uint16_t
{
    kSelTarget = 101,
    kSelSource = 105,
    kSelNewLayer = 120,
    kSelNewTable = 121,
};
constexpr std::uint16_t kEventNewLayer = ana::kEventFirst;
constexpr std::uint16_t kEventNewTable = ana::kEventSecond;
constexpr std::uint16_t kEventOk = ana::kEventThird;

/// Layers whose features can be combined: shown regions, points and datapoints.
/// Both dialogs have their New Layer button under one number.
constexpr std::uint16_t kNewLayerItem = kValNewLayer;
static_assert(kSelNewLayer == kNewLayerItem);

constexpr std::uint16_t kCombineLayers = ana::kShownFeatureLayers & ~LayerMask::kLine;
constexpr std::uint16_t kCombineTargets = kCombineLayers & ~LayerMask::kReadOnly;

/// What tells the two dialogs apart: their choices, the caption of their refusals, and whether
/// the sources offered are only the layers that have a selection. Combine by value refuses under
/// the analysis operations' caption, combine selection under its own.
struct CombineDialogKind
{
    std::uint16_t sourceItem;
    std::uint16_t targetItem;
    std::uint16_t refusalCaption;
    bool selectedSources;
};

constexpr CombineDialogKind kComValKind{kValSource, kValTarget, kMsgAnalysisCaption.value, false};
constexpr CombineDialogKind kComSelKind{kSelSource, kSelTarget, kMsgComSelCaption.value, true};

/// Whether any record of the layer is selected.
bool HasSelection(MapDatabase& db, LayerId layer)
{
    const DlgListGuard one(LyrListCreate(db, layer, 0));
    return one.get() && FlgCountRecords(db, one.get(), SelectionFlag, SelectionFlag, kCountStopFirst) > 0;
}

/// Offers the combinable layers as sources (for combine selection only those with a selection);
/// a remembered source no longer offered gives way to the first offered.
void AttachSources(MapDatabase& db, Dialog& dialog, const CombineDialogKind& kind, LayerId& source)
{
    if (!kind.selectedSources) {
        ana::AttachLayers(db, dialog, kind.sourceItem, kCombineLayers);
        return;
    }
    const DlgListGuard list(LyrListCreate(db, LayerId{}, kCombineLayers));
    if (!list.get())
        return;
    for (int row = DlgListCounts(list.get())->rows - 1; row >= 0; --row)
        if (!HasSelection(db, LyrListItemLayer(db, list.get(), row)))
            DlgListDeleteRow(list.get(), row);
    if (LyrListFindLayer(db, list.get(), source, 0) < 0)
        source = DlgListCounts(list.get())->rows > 0 ? LyrListItemLayer(db, list.get(), 0) : LayerId{};
    DlgAttachList(dialog, kind.sourceItem, list.get());
}

template <typename Job>
std::intptr_t CombineFilter(MapDatabase& db, Dialog& dialog, const DlgEvent& event,
                            const CombineDialogKind& kind,
                            int (*validate)(MapDatabase&, Job&, const AnaQuestion&))
{
    const std::uint16_t sourceItem = kind.sourceItem;
    const std::uint16_t targetItem = kind.targetItem;
    // The New Layer and New Table dialogs run before the settings are held: they are dialogs of
    // their own. A new layer that can take the combined features becomes the target.
    LayerId made;
    if (event.code.value == kEventNewLayer)
        made = AnaMakeNewLayer(DlgWindow(dialog));
    else if (event.code.value == kEventNewTable)
        made = AnaMakeNewTable(DlgWindow(dialog));
    const DlgStateLock lock(dialog);
    auto* job = lock.As<Job>();
    if (job == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        AttachSources(db, dialog, kind, job->source);
        ana::AttachLayers(db, dialog, targetItem, kCombineTargets);
        DlgEnableItem(dialog, kNewLayerItem, AnaCanMakeNewLayer(db));
        DlgRefill(dialog, sourceItem);
    } else if (event.code.value == kEventNewLayer || event.code.value == kEventNewTable) {
        if (made.Valid() && ana::LayerFits(db, made, kCombineTargets))
            job->target = made;
        AttachSources(db, dialog, kind, job->source);
        ana::AttachLayers(db, dialog, targetItem, kCombineTargets);
        DlgRefill(dialog, sourceItem);
        DlgRefill(dialog, targetItem);
    } else if (event.code.value == kEventOk) {
        const int refused = validate(db, *job, ana::Ask);
        if (refused > 0)
            ana::Refuse(static_cast<std::uint16_t>(refused), kind.refusalCaption);
        if (refused == 0) {
            UndoDiscard();
            DlgEnd(dialog, kDlgOk);
        }
    }
    return 1;
}

/// Whether a job's block has never been through OK, which takes only a non-blank expression and
/// stores a count above 0.
bool NeverRun(const CombineByValueJob& job)
{
    return job.expression[0] == '\0';
}
bool NeverRun(const CombineSelectionJob& job)
{
    return job.count == 0;
}

/// Runs a combine dialog through the remembered settings with its exchange and worker.
template <typename Job, typename Validate, typename Worker>
int RunCombineDialog(MapDatabase& db, std::uint16_t dialogId, const CombineDialogKind& kind,
                     std::uint16_t noColumnsMessage, std::uint16_t caption, Validate validate, Worker worker)
{
    std::unique_ptr<AggColumnMap> map;
    const auto hook = [&](void* settings, bool script, std::int16_t result,
                          DlgHookPhase phase) -> std::int16_t {
        auto* job = static_cast<Job*>(settings);
        switch (phase) {
        case DlgHookPhase::Before: {
            map.reset();
            // A block never used holds zeros, where layer 0 would pass for both choices and OK
            // would write the results into their own source: the target is another layer then.
            const bool fresh = !script && job->source.value == 0 && job->target.value == 0 && NeverRun(*job);
            job->source = ana::RunLayer(db, job->source, kCombineLayers, script);
            job->target = fresh ? ana::FittingLayerOtherThan(db, kCombineTargets, job->source)
                                : ana::RunLayer(db, job->target, kCombineTargets, script);
            return 0;
        }
        case DlgHookPhase::AfterOk:
            if (result != 0)
                return 0;
            if (script) {
                if (const int refused = validate(db, *job, {}); refused != 0) {
                    if (refused > 0)
                        ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
                    return -1;
                }
            }
            if (!job->aggregate)
                return 0;
            map = CombineColumnMap(db, *job);
            if (script || !map || !map->pairs.empty())
                return 0;
            job->aggregate = 0;
            return ana::Ask(noColumnsMessage, caption) ? 0 : -1;
        case DlgHookPhase::End:
            if (map)
                AggReportFailedColumns(db, *map);
            map.reset();
            return result;
        }
        return -1;
    };
    return DlgRunWithSettings(
        WindowFrame(), dialogId, sizeof(Job),
        [&db, &kind, validate](Dialog& dialog, const DlgEvent& event) {
            return CombineFilter<Job>(db, dialog, event, kind, validate);
        },
        DlgFlags::None, hook,
        [&](void* settings) { return RunResult{worker(db, *static_cast<Job*>(settings), map.get())}; });
}

} // namespace

void CombineRegisterDialogs()
{
    const auto notSaved = DlgControlFlags::NotSaved;
    using V = CombineByValueJob;
    DlgSchema byValue{kComValDialog, "combinevalue.ui", sizeof(V), {}};
    byValue.controls = {
        {kValSource, "Source", DlgControlType::Layer, ana::LayerField(&V::source), {}, 0, 0},
        {kValTarget, "Target", DlgControlType::Layer, ana::LayerField(&V::target), {}, 0, 0},
        {kValExpression, "Expression", DlgControlType::Edit, DlgBind(&V::expression), {}, 0, 0},
        {kValSelectedOnly, "SelectedOnly", DlgControlType::Check, DlgBind(&V::selectedOnly), {}, 0, 0},
        {kValMergeAll, "MergeAll", DlgControlType::Check, DlgBind(&V::mergeAll), {}, 0, 0},
        {kValNewLayer, "NewLayer", DlgControlType::Button, {}, notSaved, kEventNewLayer, 0},
        {kValNewTable, "NewTable", DlgControlType::Button, {}, notSaved, kEventNewTable, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(byValue));
    using S = CombineSelectionJob;
    DlgSchema selection{kComSelDialog, "combinesel.ui", sizeof(S), {}};
    selection.controls = {
        {kSelSource, "Source", DlgControlType::Layer, ana::LayerField(&S::source), {}, 0, 0},
        {kSelTarget, "Target", DlgControlType::Layer, ana::LayerField(&S::target), {}, 0, 0},
        {kSelNewLayer, "NewLayer", DlgControlType::Button, {}, notSaved, kEventNewLayer, 0},
        {kSelNewTable, "NewTable", DlgControlType::Button, {}, notSaved, kEventNewTable, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(selection));
}

int GeopCombineByValueDialog(MapDatabase& db)
{
    if (DlgFindSchema(kComValDialog) == nullptr)
        CombineRegisterDialogs();
    return RunCombineDialog<CombineByValueJob>(db, kComValDialog, kComValKind, kMsgComValNoColumns.value,
                                               kMsgComValCaption.value, CombineByValueValidate,
                                               GeopCombineByValue);
}

int GeopCombineSelectionDialog(MapDatabase& db)
{
    if (DlgFindSchema(kComSelDialog) == nullptr)
        CombineRegisterDialogs();
    return RunCombineDialog<CombineSelectionJob>(db, kComSelDialog, kComSelKind, kMsgComSelNoColumns.value,
                                                 kMsgComSelCaption.value, CombineSelectionValidate,
                                                 GeopCombineSelection);
}
