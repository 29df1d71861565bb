// Runs of the two combines without their dialogs: the checks, the column map, the worker under the
// progress dialog and the report of refused columns.
#include "messages/select.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/combine.h"
#include "sys/progress.h"

namespace {

/// A script's runs answer every question with OK.
bool GoOn(std::uint16_t, std::uint16_t)
{
    return true;
}

template <typename Job, typename Validate, typename Worker>
int RunCombine(MapDatabase& db, Job& job, Validate validate, Worker worker)
{
    if (const int refused = validate(db, job, GoOn); refused != 0) {
        if (refused > 0)
            ErrShowText(MsgLookup(static_cast<std::uint32_t>(refused)));
        return -1;
    }
    std::unique_ptr<AggColumnMap> map;
    if (job.aggregate) {
        map = CombineColumnMap(db, job);
        if (map && map->pairs.empty())
            job.aggregate = 0;
    }
    const RunResult r = ProgRun(ProgFlags::Bar | ProgFlags::Cancellable,
                                [&] { return RunResult{worker(db, job, map.get())}; });
    if (map)
        AggReportFailedColumns(db, *map);
    return r.value;
}

} // namespace

std::unique_ptr<AggColumnMap> CombineColumnMap(MapDatabase& db, const CombineByValueJob& job)
{
    return AggMatchColumns(db, job.source, job.target, FieldId{}, false, false);
}

std::unique_ptr<AggColumnMap> CombineColumnMap(MapDatabase& db, const CombineSelectionJob& job)
{
    return AggMatchColumns(db, job.source, job.target, FieldId{}, false, true);
}

int CombineByValueRun(MapDatabase& db, CombineByValueJob& job)
{
    return RunCombine(db, job, CombineByValueValidate, GeopCombineByValue);
}

int CombineSelectionRun(MapDatabase& db, CombineSelectionJob& job)
{
    return RunCombine(db, job, CombineSelectionValidate, GeopCombineSelection);
}
