// The calculate-column dialog and its command. The reference layers offered for distances are
// the shown layers with exactly one selected feature.
#include "anadlg.h"
#include "db/database.h"
#include "db/fieldlists.h"
#include "db/fields.h"
#include "lyrnew/flags.h"
#include "messages/select.h"
#include "messages/windows.h"
#include "qel/error.h"
#include "select/analysis.h"
#include "select/calccol.h"
#include "shell/dlgrunner.h"

#include <array>

namespace {

// Lets the user or a script fill one CalcColJob block, which CalcColRun then carries out. The
// filter keeps the block consistent while the dialog is open: a new target brings a new column
// list, and the source decides whether the expression or the reference layer can be edited. A
// Context, made for each run, carries what the filter must remember between events. The hook drops
// a stored target or column that no longer fits before the run, and checks a script's settings
// after it.
inline constexpr std::uint16_t kCalcDialog = 1311;
enum CalcItem : std::uint16_t
{
    kItemExpression = 103,
    kItemSource = 104,
    kItemSelectedOnly = 106,
    kItemStrict = 107,
    kItemTarget = 110,
    kItemReference = 111,
    kItemColumn = 112,
};
constexpr std::uint16_t kEventOk = ana::kEventFirst;
constexpr std::uint16_t kEventTarget = ana::kEventThird;
constexpr std::uint16_t kEventSource = 2719;

/// The reference layers: shown feature layers with exactly one selected feature.
DlgListHandle Candidates(MapDatabase& db)
{
    // The caller owns the returned list and must free it, as the filter does at the start of the
    // dialog.
    const DlgListHandle list = LyrListCreate(db, LayerId{}, ana::kShownFeatureLayers);
    // Runs from the last row up, because deleting a row moves only the rows after it: with rows 0
    // to 3, deleting row 2 leaves rows 0 and 1 in place to be tested. A null list counts as zero
    // rows, so the loop starts at -1 and does nothing.
    for (int row = DlgListCounts(list).value_or(DlgListSize{}).rows - 1; list && row >= 0; --row)
        if (FlgCountLayer(db, LyrListItemLayer(db, list, row), SelectionFlag, SelectionFlag) != 1)
            DlgListDeleteRow(list, row);
    return list;
}

/// The writable columns of the target; the column becomes the first when it is not one of them.
void AttachColumns(MapDatabase& db, Dialog& dialog, CalcColJob& job)
{
    const DlgListHandle list = DbFieldListCreate(db, job.target, FieldId{}, kFieldMaskAll, 0);
    // Without a list the job's column and the control both stay as they were.
    if (!list)
        return;
    for (int row = DlgListCounts(list).value_or(DlgListSize{}).rows - 1; row >= 0; --row) {
        // Starts as 1, so a column whose property read leaves the byte untouched is treated as
        // read-only and dropped.
        std::array<std::uint8_t, 1> readOnly{1};
        DbGetFieldProp(db, job.target, DbFieldListTag(list, row), static_cast<int>(ColumnProperty::ReadOnly),
                       readOnly);
        if (readOnly[0] != 0)
            DlgListDeleteRow(list, row);
    }
    // Counted again, since the loop above may have deleted rows.
    const int rows = DlgListCounts(list).value_or(DlgListSize{}).rows;
    bool found = false;
    for (int row = 0; row < rows && !found; ++row)
        found = DbFieldListTag(list, row) == job.column;
    // With no writable column left the column becomes invalid, and CalcColValidate then refuses
    // the job with kMsgCalcNoColumn.
    if (!found)
        job.column = rows > 0 ? DbFieldListTag(list, 0) : FieldId{};
    DlgAttachList(dialog, kItemColumn, list);
    DlgListFree(list);
}

void EnableSource(Dialog& dialog, const CalcColJob& job, bool candidates)
{
    // At most one of the two items is enabled, as the source has one value. The reference also
    // needs a candidate layer to choose.
    DlgEnableItem(dialog, kItemReference, candidates && job.source == static_cast<int>(CalcSource::Distance));
    DlgEnableItem(dialog, kItemExpression, job.source == static_cast<int>(CalcSource::Expression));
}

// State of one run of the dialog that is not part of the settings block.
struct Context
{
    MapDatabase& db;
    // The target whose columns job->column belongs to. When the target event arrives, job->target
    // already names the new layer, so the old one must be remembered here.
    LayerId previousTarget;
    // Set once at the start of the dialog and reused on each source event, without counting the
    // selections again.
    bool candidates = false;
};

std::intptr_t SCALCCOLFILTER(Context& c, Dialog& dialog, const DlgEvent& event)
{
    const DlgStateLock lock(dialog);
    auto* job = lock.As<CalcColJob>();
    if (job == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        ana::AttachLayers(c.db, dialog, kItemTarget, ana::kShownFeatureLayers);
        const DlgListHandle candidates = Candidates(c.db);
        c.candidates = candidates && DlgListCounts(candidates).value_or(DlgListSize{}).rows > 0;
        if (candidates) {
            // A stored reference that is not among the candidates gives way to the first of them.
            if (c.candidates && LyrListFindLayer(c.db, candidates, job->reference, 0) < 0)
                job->reference = LyrListItemLayer(c.db, candidates, 0);
            DlgAttachList(dialog, kItemReference, candidates);
            DlgListFree(candidates);
        }
        // A distance run needs a reference feature, so without candidates the source falls back to
        // the expression. This must come before the radio item is set and the items are enabled
        // from job->source.
        if (!c.candidates)
            job->source = static_cast<std::int16_t>(CalcSource::Expression);
        AttachColumns(c.db, dialog, *job);
        DlgSetItemValue(dialog, kItemSource, job->source);
        EnableSource(dialog, *job, c.candidates);
        // Recorded now so that the first change of target can look up the column's name in the
        // layer it came from.
        c.previousTarget = job->target;
    } else if (event.code.value == kEventTarget) {
        // The column of the same name in the new target, when it has one.
        std::array<std::uint8_t, kColumnNameField + 1> name{};
        // A column is identified within its layer, so it is carried over by name: the name is read
        // from the old target and searched for in the new one. If the result is not a writable
        // column there, AttachColumns picks the first that is.
        if (c.previousTarget.Valid() && job->column.Valid() &&
            DbGetFieldProp(c.db, c.previousTarget, job->column, static_cast<int>(ColumnProperty::Name),
                           name) > 0)
            job->column = DbFindField(c.db, job->target, reinterpret_cast<const char*>(name.data()));
        AttachColumns(c.db, dialog, *job);
        // Updated last, because the lookup above still needs the old layer.
        c.previousTarget = job->target;
    } else if (event.code.value == kEventSource) {
        EnableSource(dialog, *job, c.candidates);
    } else if (event.code.value == kEventOk) {
        // There are three outcomes: a positive number is a message to show, 0 closes the dialog,
        // and -1 means the user answered no to a question, so the dialog stays open without a
        // further message.
        const int refused = CalcColValidate(c.db, *job, ana::Ask);
        if (refused > 0)
            ana::Refuse(static_cast<std::uint16_t>(refused), kMsgTableCaption.value);
        else if (refused == 0)
            DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

void CalcRegisterDialogs()
{
    using J = CalcColJob;
    const auto notSaved = DlgControlFlags::NotSaved;
    DlgSchema schema{kCalcDialog, "calccol.ui", sizeof(J), {}};
    schema.controls = {
        {kItemTarget, "Target", DlgControlType::Layer, ana::LayerField(&J::target), {}, kEventTarget, 0},
        {kItemColumn, "Column", DlgControlType::Field, DlgBind(&J::column), {}, 0, 0},
        {kItemSource, "Source", DlgControlType::Radio, DlgBind(&J::source), {}, kEventSource, 0},
        {kItemExpression, "Expression", DlgControlType::Edit, DlgBind(&J::expression), {}, 0, 0},
        {kItemReference, "Reference", DlgControlType::Layer, ana::LayerField(&J::reference), {}, 0, 0},
        {kItemSelectedOnly, "SelectedOnly", DlgControlType::Check, DlgBind(&J::selectedOnly), {}, 0, 0},
        {kItemStrict, "Strict", DlgControlType::Check, DlgBind(&J::strict), {}, 0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

int CalcColDialog(MapDatabase& db)
{
    // With no layer to calculate in, the user is told and the command ends with 0, before any
    // dialog or settings are touched.
    if (LyrCountByMask(db, ana::kShownFeatureLayers | LayerMask::kNotype) <= 0) {
        MsgBox(WindowFrame(), MsgText(kMsgTableNoLayer), MsgText(kMsgTableCaption),
               MsgBoxStyle::IconExclamation);
        return 0;
    }
    if (DlgFindSchema(kCalcDialog) == nullptr)
        CalcRegisterDialogs();
    Context c{db, LayerId{}, false};
    const auto hook = [&](void* settings, bool script, std::int16_t result,
                          DlgHookPhase phase) -> std::int16_t {
        auto* job = static_cast<CalcColJob*>(settings);
        switch (phase) {
        case DlgHookPhase::Before:
            // The target is settled first, because the column test below looks the column up in
            // it.
            job->target = ana::FittingLayer(db, job->target, ana::kShownFeatureLayers | LayerMask::kNotype);
            if (!job->target.Valid() || DbGetFieldType(db, job->target, job->column) < 0)
                job->column = FieldId{};
            return 0;
        case DlgHookPhase::AfterOk:
            // The empty question makes CalcColValidate ask nothing and go on as if the answer were
            // yes. A script with a blank expression or a doubtful type therefore runs, where the
            // dialog would ask first.
            if (script && result == 0)
                if (const int refused = CalcColValidate(db, *job, {}); refused != 0) {
                    if (refused > 0)
                        ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
                    return -1;
                }
            return result;
        case DlgHookPhase::End:
            return result;
        }
        return -1;
    };
    // Calls CalcColRun and not CalcColRunJob, which would validate again; by now OK or the hook
    // has already done so.
    return DlgRunWithSettings(
        WindowFrame(), kCalcDialog, sizeof(CalcColJob),
        [&c](Dialog& dialog, const DlgEvent& event) { return SCALCCOLFILTER(c, dialog, event); },
        DlgFlags::None, hook,
        [&](void* settings) { return RunResult{CalcColRun(db, *static_cast<CalcColJob*>(settings))}; });
}
