// The aggregate-by-location dialog and its command: the settings are remembered in the dialog's
// block; the column map is built by OK (or, for a script, by the settings exchange) and lives
// until the run's last phase, which reports the columns that refused a write.
#include "anadlg.h"
#include "anaint.h"
#include "db/database.h"
#include "db/fieldlists.h"
#include "db/fields.h"
#include "messages/select.h"
#include "qel/error.h"
#include "select/aggregate.h"
#include "select/analysis.h"
#include "select/newtargets.h"
#include "shell/dlgrunner.h"

#include <array>

namespace {

inline constexpr std::uint16_t kAggDialog = 1415;
enum AggItem : std::uint16_t
{
    kItemRegionsInRegions = 102,
    kItemPointsInRegions = 103,
    kItemPointsNear = 104,
    kItemDistance = 105,
    kItemByArea = 106,
    kItemNearestOnly = 107,
    kItemSourceSelected = 108,
    kItemTargetSelected = 109,
    kItemSource = 114,
    kItemTarget = 115,
    kItemCountColumn = 118,
    kItemUnit = 119,
    kItemNewTable = 120,
};
constexpr std::uint16_t kEventOk = ana::kEventFirst;
constexpr std::uint16_t kEventNewTable = ana::kEventSecond;
constexpr std::uint16_t kEventLayers = ana::kEventThird;

/// Sources: the shown region, line and point layers that have a table, then the shown datapoint
/// layers; their values are what a run carries over.
constexpr std::uint16_t kLinkedSourceLayers = 935;
constexpr std::uint16_t kDpointSourceLayers = 1000;

/// The count column offers numeric columns.
constexpr std::uint16_t kNumericColumns = 0xBD08;
constexpr std::uint32_t kNoColumnTag = 0xFFFFFFFF;

/// The count-column choice: "(none)" and the target's numeric columns.
void AttachCountColumns(MapDatabase& db, Dialog& dialog, LayerId target)
{
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    if (!list)
        return;
    DlgListSetCell(list, DlgListAppendRow(list), 0, MsgText(kMsgAggNoCountColumn), kNoColumnTag);
    if (target.Valid()) {
        const DlgListHandle fields = DbFieldListCreate(db, target, FieldId{}, kNumericColumns, 0);
        for (int row = 0; fields && row < DlgListCounts(fields).value_or(DlgListSize{}).rows; ++row) {
            const FieldId field = DbFieldListTag(fields, row);
            std::array<std::uint8_t, 1> readOnly{1};
            DbGetFieldProp(db, target, field, static_cast<int>(ColumnProperty::ReadOnly), readOnly);
            if (readOnly[0] == 0)
                DlgListSetCell(list, DlgListAppendRow(list), 0, DlgListGetText(fields, row, 0).value_or(""),
                               static_cast<std::uint32_t>(field.value));
        }
        if (fields)
            DlgListFree(fields);
    }
    DlgAttachList(dialog, kItemCountColumn, list);
    DlgListFree(list);
}

/// Shows the relation that fits the two layers and enables what it uses.
void ShowRelation(MapDatabase& db, Dialog& dialog, AggByLocationJob& job)
{
    const AggRelation relation = AggRelationOf(LyrGetType(db, job.source), LyrGetType(db, job.target));
    job.relation = static_cast<std::int16_t>(relation);
    for (const auto& [item, shown] : {std::pair{kItemRegionsInRegions, AggRelation::RegionsInRegions},
                                      std::pair{kItemPointsInRegions, AggRelation::PointsInRegions},
                                      std::pair{kItemPointsNear, AggRelation::PointsNear}})
        DlgShowItem(dialog, item, relation == shown);
    DlgEnableItem(dialog, kItemDistance, relation == AggRelation::PointsNear);
    DlgEnableItem(dialog, kItemByArea, relation == AggRelation::RegionsInRegions);
}

/// The source choice: the linked feature layers, followed by the datapoint layers.
DlgListHandle SourceLayerList(MapDatabase& db)
{
    const DlgListHandle list = LyrListCreate(db, LayerId{}, kLinkedSourceLayers);
    if (!list)
        return {};
    for (LayerId layer = LyrNextByMask(db, kDpointSourceLayers, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, kDpointSourceLayers, layer))
        if (LyrListFindLayer(db, list, layer, 0) < 0)
            LyrListAddRow(db, list, layer);
    return list;
}

/// The source a run takes when the remembered one does not fit: the last region of the source
/// choice for a region target, or the last point or datapoint layer, so that a first run does not
/// aggregate a layer into itself. None when no row fits.
LayerId DefaultSource(MapDatabase& db, LayerId target)
{
    const DlgListGuard list(SourceLayerList(db));
    const bool regionTarget = LyrGetType(db, target) == static_cast<int>(LayerType::Region);
    LayerId chosen;
    for (int row = 0; list.get() && row < DlgListCounts(list.get()).value_or(DlgListSize{}).rows; ++row) {
        const LayerId layer = LyrListItemLayer(db, list.get(), row);
        const int type = LyrGetType(db, layer);
        if ((regionTarget && type == static_cast<int>(LayerType::Region)) || ana::IsPoint(type))
            chosen = layer;
    }
    return chosen;
}

/// Whether the layer is one the source choice offers (with `also`, hidden too).
bool IsSourceLayer(MapDatabase& db, LayerId layer, std::uint16_t also = 0)
{
    return ana::LayerFits(db, layer, kLinkedSourceLayers | also) ||
           ana::LayerFits(db, layer, kDpointSourceLayers | also);
}

/// The source of a run: the remembered one while it fits, else the default for the target. A
/// script's stands as it named it, shown or hidden, or the run has none (see ana::RunLayer).
LayerId RunSource(MapDatabase& db, LayerId remembered, LayerId target, bool script)
{
    if (script)
        return IsSourceLayer(db, remembered, LayerMask::kHidden) ? remembered : LayerId{};
    return IsSourceLayer(db, remembered) ? remembered : DefaultSource(db, target);
}

struct Context
{
    MapDatabase& db;
    std::unique_ptr<AggColumnMap>& map;
};

std::intptr_t SAGGBYLOCFILTER(Context& c, Dialog& dialog, const DlgEvent& event)
{
    // The New Table dialog runs before the settings are held: it is a dialog of its own.
    if (event.code.value == kEventNewTable)
        AnaMakeNewTable(DlgWindow(dialog));
    const DlgStateLock lock(dialog);
    auto* job = lock.As<AggByLocationJob>();
    if (job == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        if (const DlgListHandle sources = SourceLayerList(c.db)) {
            DlgAttachList(dialog, kItemSource, sources);
            DlgListFree(sources);
        }
        ana::AttachLayers(c.db, dialog, kItemTarget, ana::kShownFeatureLayers);
        AttachCountColumns(c.db, dialog, job->target);
        ShowRelation(c.db, dialog, *job);
    } else if (event.code.value == kEventNewTable) {
        ana::AttachLayers(c.db, dialog, kItemTarget, ana::kShownFeatureLayers);
        DlgRefill(dialog, kItemTarget);
        AttachCountColumns(c.db, dialog, job->target);
    } else if (event.code.value == kEventLayers) {
        if (event.item == kItemTarget) {
            job->countColumn = FieldId{};
            AttachCountColumns(c.db, dialog, job->target);
        }
        ShowRelation(c.db, dialog, *job);
    } else if (event.code.value == kEventOk) {
        if (const int refused = AggValidate(c.db, *job, c.map); refused != 0)
            ana::Refuse(static_cast<std::uint16_t>(refused), kMsgAggCaption.value);
        else
            DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

void AggRegisterDialogs()
{
    using J = AggByLocationJob;
    const auto notSaved = DlgControlFlags::NotSaved;
    DlgSchema schema{kAggDialog, "aggbyloc.ui", sizeof(J), {}};
    schema.controls = {
        {kItemSource, "Source", DlgControlType::Layer, ana::LayerField(&J::source), {}, kEventLayers, 0},
        {kItemTarget, "Target", DlgControlType::Layer, ana::LayerField(&J::target), {}, kEventLayers, 0},
        {kItemRegionsInRegions, "RegionsInRegions", DlgControlType::Label, {}, notSaved, 0, 0},
        {kItemPointsInRegions, "PointsInRegions", DlgControlType::Label, {}, notSaved, 0, 0},
        {kItemPointsNear, "PointsNear", DlgControlType::Label, {}, notSaved, 0, 0},
        {kItemDistance, "Distance", DlgControlType::Spin, DlgBind(&J::displayDistance), {}, 0, 0},
        {kItemUnit, "DistanceUnit", DlgControlType::Label, DlgBind(&J::unitName), notSaved, 0, 0},
        {kItemByArea, "ByArea", DlgControlType::Check, DlgBind(&J::byArea), {}, 0, 0},
        {kItemNearestOnly, "NearestOnly", DlgControlType::Check, DlgBind(&J::nearestOnly), {}, 0, 0},
        {kItemSourceSelected,
         "SourceSelected",
         DlgControlType::Check,
         DlgBind(&J::sourceSelectedOnly),
         {},
         0,
         0},
        {kItemTargetSelected,
         "TargetSelected",
         DlgControlType::Check,
         DlgBind(&J::targetSelectedOnly),
         {},
         0,
         0},
        {kItemCountColumn, "CountColumn", DlgControlType::Field, DlgBind(&J::countColumn), {}, 0, 0},
        {kItemNewTable, "NewTable", DlgControlType::Button, {}, notSaved, kEventNewTable, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

int AggRunByLocationDialog(MapDatabase& db)
{
    if (DlgFindSchema(kAggDialog) == nullptr)
        AggRegisterDialogs();
    std::unique_ptr<AggColumnMap> map;
    Context c{db, map};
    const auto hook = [&](void* settings, bool script, std::int16_t result,
                          DlgHookPhase phase) -> std::int16_t {
        auto* job = static_cast<AggByLocationJob*>(settings);
        switch (phase) {
        case DlgHookPhase::Before:
            map.reset();
            // A block never used holds zeros, where layer 0 would pass for the choice of both
            // layers: the run would aggregate the first layer into itself. It has no choice yet.
            // (Any OK stores a count column other than 0.)
            if (job->source.value == 0 && job->target.value == 0 && job->countColumn.value == 0)
                job->source = job->target = LayerId{};
            job->target = ana::RunLayer(db, job->target, ana::kShownFeatureLayers, script);
            job->source = RunSource(db, job->source, job->target, script);
            if (job->countColumn.value == 0 || DbGetFieldType(db, job->target, job->countColumn) < 0)
                job->countColumn = FieldId{};
            ana::SetUnitName(job->unitName);
            return 0;
        case DlgHookPhase::AfterOk:
            if (script && result == 0)
                if (const int refused = AggValidate(db, *job, map); refused != 0) {
                    ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
                    return -1;
                }
            return map ? result : -1;
        case DlgHookPhase::End:
            if (map)
                AggReportFailedColumns(db, *map);
            map.reset();
            return result;
        }
        return -1;
    };
    return DlgRunWithSettings(
        WindowFrame(), kAggDialog, sizeof(AggByLocationJob),
        [&c](Dialog& dialog, const DlgEvent& event) { return SAGGBYLOCFILTER(c, dialog, event); },
        DlgFlags::None, hook,
        [&](void* settings) {
            return RunResult{AggRunJob(db, *static_cast<AggByLocationJob*>(settings), *map)};
        });
}
