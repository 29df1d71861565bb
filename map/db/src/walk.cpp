// Record walks over geographic layers, record-set tests and positioning (see walk.h).
//
// A step keeps no lock between calls: it finds the layer's file through the layer record each
// time, so a walk that outlives a file sees the file gone and fails instead of reading freed state.
#include "db/walk.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/expr.h"
#include "db/partner.h"
#include "db/seek.h"
#include "db/values.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "sys/syserror.h"

#include <array>
#include <cstring>

namespace {

/// What one positioning step in a layer's file found.
enum class Step
{
    Found,
    End,
    Failed,
};

/// The file a layer shows, as a walk reads it: a geographic file or a table, with its record count.
struct LayerFile
{
    GeoFileHandle geo;
    TableHandle table;
    std::int32_t records = 0;
    bool Valid() const { return geo.value > 0 || static_cast<bool>(table); }
};

LayerFile FileOfLayer(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->engine <= 0)
        return {};
    LayerFile f;
    if (lock->file->kind == FileKind::Table) {
        const TableHandle t{static_cast<std::uint16_t>(lock->file->engine)};
        const TableSlot* slot = DbfRefreshTableSlot(t);
        if (!slot)
            return {};
        f.table = t;
        f.records = static_cast<std::int32_t>(slot->recordCount);
        return f;
    }
    if (lock->file->kind != FileKind::Geographic)
        return {};
    std::int32_t deleted = 0;
    f.geo = GeoFileHandle{lock->file->engine};
    if (BfRecordCounts(*db.geo, f.geo, LayerId{}, f.records, deleted) < 0)
        return {};
    return f;
}

/// The geographic engine handle of a layer's file; none for a layer without an open geographic
/// file.
GeoFileHandle GeoFileOf(MapDatabase& db, LayerId layer)
{
    return FileOfLayer(db, layer).geo;
}

/// The next record of the layer from `start` in the direction, in record order. Every row of a
/// table belongs to its one layer.
Step FindInLayer(MapDatabase& db, LayerId layer, std::int32_t start, int direction, std::int32_t& found)
{
    const LayerFile f = FileOfLayer(db, layer);
    if (!f.Valid())
        return Step::Failed;
    if (f.table) {
        if (start < 0 || start >= f.records)
            return Step::End;
        found = start;
        return Step::Found;
    }
    for (std::int32_t r = start; r >= 0 && r < f.records; r += direction) {
        const LayerId owner = BfRecordLayer(*db.geo, f.geo, r);
        if (!owner.Valid())
            return Step::Failed;
        if (owner == layer) {
            found = r;
            return Step::Found;
        }
    }
    return Step::End;
}

FeatureHandle Pack(MapDatabase& db, LayerId layer, std::int32_t record)
{
    return LyrPackHandle(db, layer, RecordNumber{record});
}

/// One record of the layer's order without the record set: first (mode 0), last (2) or `count`
/// records from `from` (1).
FeatureHandle SeekPlain(MapDatabase& db, LayerId layer, FeatureHandle from, std::int32_t count, int mode)
{
    const LayerFile f = FileOfLayer(db, layer);
    if (!f.Valid())
        return kNoFeature;
    const std::int32_t records = f.records;
    std::int32_t at = 0;
    int direction = 1;
    std::int32_t steps = 0;
    if (mode == kSeekFirst)
        at = 0;
    else if (mode == kSeekLast) {
        at = records - 1;
        direction = -1;
    } else {
        at = LyrHandleRecord(db, from).value;
        direction = count < 0 ? -1 : 1;
        steps = count < 0 ? -count : count;
        if (steps > 0)
            at += direction;
    }
    std::int32_t found = -1;
    for (;;) {
        const Step step = FindInLayer(db, layer, at, direction, found);
        if (step == Step::Failed)
            return kNoFeature;
        if (step == Step::End)
            return FeatureHandle{kWalkEnd};
        if (steps <= 1)
            return Pack(db, layer, found);
        --steps;
        at = found + direction;
    }
}

/// One positioning step: in record order for slot 0, else through the index.
FeatureHandle SeekIn(MapDatabase& db, LayerId layer, FeatureHandle from, std::int32_t count, int mode,
                     IndexId index)
{
    if (index.Slot() != 0)
        return RecSeek(db, layer, index, count, mode, from);
    return SeekPlain(db, layer, from, count, mode);
}

bool Failed(FeatureHandle h)
{
    return h.value < 0 && h.value != kWalkEnd;
}

/// The first layer of the list that the index id allows; false for a bad id or list.
bool CheckList(MapDatabase& db, IndexId index, std::span<const LayerId> layers)
{
    if (layers.empty() || layers.size() > kWalkMaxLayers || index.Slot() != 0)
        return false;
    if (index.FileId() == 0)
        return true;
    // An id naming one file allows only that file's layer (or the partner whose file it is).
    if (layers.size() != 1)
        return false;
    LayerLock lock(db, layers[0]);
    if (!lock || !lock->file)
        return false;
    if (lock->file->number == index.FileId())
        return true;
    LayerLock partner(db, lock->linked);
    return partner && partner->file && partner->file->number == index.FileId();
}

/// Reads the record set's parameters; false for a bad handle.
struct SetTests
{
    int active = 0;
    std::uint16_t mask = 0;
    std::uint16_t value = 0;
    std::int16_t mode = 0;
};
bool ReadTests(MapDatabase& db, RecordSetHandle set, SetTests& tests)
{
    tests.active = DbRecordSetGetFlags(db, set);
    if (tests.active < 0)
        return false;
    return (tests.active & kSetFlags) == 0 ||
           DbRecordSetGetFlagTest(db, set, &tests.mask, &tests.value, &tests.mode) == 0;
}

constexpr char FlagTestChar(std::int16_t mode)
{
    return mode == kFlagTestEqual ? '=' : mode == kFlagTestDiffers ? '!' : '^';
}

/// A record that passes the set's other tests, its flag test switched off for the check.
bool PassesOtherTests(MapDatabase& db, RecordSetHandle set, FeatureHandle h)
{
    DbRecordSetFlags(db, set, kSetFlags, 0);
    const bool accepted = DbRecordSetTest(db, set, h) == 1;
    DbRecordSetFlags(db, set, 0, kSetFlags);
    return accepted;
}

/// The next record of a flag scan that the set's other tests accept. The scan has failed only when
/// it recorded an error itself: an error left pending by earlier work (a failed count, a layer
/// that was not found) belongs to that work, and taking it for this step's would end every later
/// walk as a failure until the error is shown.
FeatureHandle NextOfScan(MapDatabase& db, RecordIterator& it, FeatureHandle h, bool errorBefore)
{
    while (h.Valid() && !PassesOtherTests(db, it.set, h))
        h = FlgFindNext(db, it.flags);
    if (h.Valid())
        return h;
    return !errorBefore && ErrCodeFull().IsError() ? kNoFeature : FeatureHandle{kWalkEnd};
}

/// Starts or continues the walk of the current layer; kWalkEnd when the layer is done.
FeatureHandle StepLayer(MapDatabase& db, RecordIterator& it)
{
    SetTests tests;
    if (!ReadTests(db, it.set, tests))
        return kNoFeature;
    const bool errorBefore = ErrCodeFull().IsError();
    if (!it.current.Valid()) {
        it.flagScan = (tests.active & kSetFlags) != 0;
        if (it.flagScan)
            return NextOfScan(
                db, it,
                FlgFindFirst(db, it.layer, tests.mask, tests.value, FlagTestChar(tests.mode), it.flags),
                errorBefore);
        return DbSeekRecord(db, it.layer, kNoFeature, 0, kSeekFirst, it.index, it.set);
    }
    if (it.flagScan)
        return NextOfScan(db, it, FlgFindNext(db, it.flags), errorBefore);
    return DbSeekRecord(db, it.layer, Pack(db, it.layer, it.current.value), 1, kSeekFrom, it.index, it.set);
}

/// The deleted mark of a feature: column 51.
int GeoDeleted(MapDatabase& db, LayerId layer, std::int32_t record)
{
    const GeoFileHandle h = GeoFileOf(db, layer);
    if (h.value <= 0 || BfGoto(*db.geo, h, record) < 0)
        return 1;
    std::array<std::uint8_t, 2> mark{};
    if (BfGetColumnValue(*db.geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Deleted)), mark) < 0)
        return 1;
    return mark[0] != 0 ? 1 : 0;
}

/// The expression test: a present, non-zero number, a date, a text, or a true logical accepts.
bool ExpressionAccepts(MapDatabase& db, RecordSetHandle set, FeatureHandle record)
{
    std::string text;
    std::int16_t option = 0;
    if (DbRecordSetGetExpr(db, set, &text, &option) != 0)
        return false;
    std::string value;
    const ExprType type = DbEvalRecord(db, record, text, kExprIntegerForms, value, kExprValueMax);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    if (type == ExprType::Error || DbValueState(static_cast<int>(type), bytes, kStateExprType) != 1)
        return false;
    switch (type) {
    case ExprType::Number: {
        double v = 0;
        if (value.size() < sizeof v)
            return false;
        std::memcpy(&v, value.data(), sizeof v);
        return v != 0;
    }
    case ExprType::Date:
    case ExprType::Character:
        return true;
    case ExprType::Logical:
        return !value.empty() && value[0] != 0;
    default:
        return false;
    }
}

} // namespace

int DbIsRecordDeleted(MapDatabase& db, FeatureHandle record)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const RecordNumber r = LyrHandleRecord(db, record);
    if (!layer.Valid() || !r.Valid())
        return 1;
    const LayerFile f = FileOfLayer(db, layer);
    if (!f.table)
        return GeoDeleted(db, layer, r.value);
    LayerLock lock(db, layer);
    if (!lock || RecGotoTableRow(db, *lock, r.value) != 0)
        return 1;
    return DbfIsDeleted(f.table) == 0 ? 0 : 1;
}

int DbRecordExists(MapDatabase& db, FeatureHandle record)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const RecordNumber r = LyrHandleRecord(db, record);
    if (!layer.Valid() || !r.Valid() || LyrIsValid(db, layer) != 1)
        return 0;
    const LayerFile f = FileOfLayer(db, layer);
    if (!f.Valid() || r.value >= f.records)
        return 0;
    return f.table || BfRecordLayer(*db.geo, f.geo, r.value) == layer ? 1 : 0;
}

int DbRecordSetTest(MapDatabase& db, RecordSetHandle set, FeatureHandle record)
{
    if (set == kNoRecordSet)
        return 1;
    SetTests tests;
    if (!ReadTests(db, set, tests))
        return 0;
    if ((tests.active & kSetFlags) != 0 && FlgMatchRecord(db, record,
                                                          static_cast<std::uint32_t>(tests.mask) |
                                                              (static_cast<std::uint32_t>(tests.value) << 16),
                                                          tests.mode) != 1)
        return 0;
    if ((tests.active & kSetDeleted) != 0) {
        std::int16_t mode = 0;
        DbRecordSetGetDeleted(db, set, &mode);
        if (mode != kDeletedAccepted && DbIsRecordDeleted(db, record) == 1)
            return 0;
    }
    if ((tests.active & kSetExpression) != 0 && !ExpressionAccepts(db, set, record))
        return 0;
    if ((tests.active & kSetCallback) != 0) {
        RecordSetCallback callback;
        std::intptr_t argument = 0;
        DbRecordSetGetCallback(db, set, &callback, &argument);
        return callback && callback(db, record, kRecordSetCallbackKind, argument) != 0 ? 1 : 0;
    }
    return 1;
}

FeatureHandle DbSeekRecord(MapDatabase& db, LayerId layer, FeatureHandle from, std::int32_t count, int mode,
                           IndexId index, RecordSetHandle set)
{
    if (mode == kSeekFrom && !from.Valid())
        mode = kSeekFirst;
    const int active = DbRecordSetGetFlags(db, set);
    if (active < 0)
        return kNoFeature;
    if (mode < kSeekFirst || mode > kSeekLast) {
        if (active != 0)
            ErrSet(kErrFileOperationFailed);
        return kNoFeature;
    }
    if (active == 0)
        return SeekIn(db, layer, from, count, mode, index);

    FeatureHandle at = from;
    std::int32_t owed = count;
    int direction = count < 0 ? -1 : 1;
    if (mode == kSeekFirst || mode == kSeekLast) {
        at = SeekIn(db, layer, kNoFeature, 0, mode, index);
        if (at.value < 0)
            return at;
        direction = mode == kSeekFirst ? 1 : -1;
        const bool accepted = DbRecordSetTest(db, set, at) == 1;
        if (accepted && count == 0)
            return at;
        owed = accepted ? (count < 0 ? -count : count) : 1;
    } else if (count == 0) {
        if (DbRecordSetTest(db, set, at) == 1)
            return at;
        owed = 1;
    } else {
        owed = count < 0 ? -count : count;
    }
    while (owed > 0) {
        at = SeekIn(db, layer, at, direction, 1, index);
        if (at.value < 0)
            return at;
        if (DbRecordSetTest(db, set, at) == 1)
            --owed;
    }
    return at;
}

FeatureHandle DbWalkByIndex(MapDatabase& db, IndexId index, std::span<const LayerId> layers,
                            RecordSetHandle set, RecordIterator& it)
{
    it = RecordIterator{};
    if (!CheckList(db, index, layers) || DbRecordSetIsValid(db, set) != 1)
        return kNoFeature;
    it.index = index;
    it.set = set;
    it.layers.assign(layers.begin(), layers.end());
    return DbNextRecord(db, it);
}

FeatureHandle DbFirstRecord(MapDatabase& db, const WalkKey& key, IndexId index, int flags, DlgListHandle list,
                            RecordSetHandle set, RecordIterator& it)
{
    std::vector<LayerId> layers;
    for (int row = LyrListNextItem(db, list, -1, flags & kWalkListFlags);
         row >= 0 && layers.size() < kWalkMaxLayers;
         row = LyrListNextItem(db, list, row, flags & kWalkListFlags))
        layers.push_back(LyrListItemLayer(db, list, row));
    if (index.Slot() != 0)
        return DbWalkByKey(db, key, index, flags, layers, set, it);
    return DbWalkByIndex(db, index, layers, set, it);
}

FeatureHandle DbNextRecord(MapDatabase& db, RecordIterator& it)
{
    if (it.key.active)
        return DbKeyWalkNext(db, it);
    for (;;) {
        if (!it.layer.Valid()) {
            if (++it.position >= static_cast<int>(it.layers.size()))
                return FeatureHandle{kWalkEnd};
            it.layer = it.layers[static_cast<std::size_t>(it.position)];
            it.current = {};
        }
        const FeatureHandle h = StepLayer(db, it);
        if (Failed(h))
            return kNoFeature;
        if (h.Valid()) {
            it.current = LyrHandleRecord(db, h);
            return h;
        }
        it.layer = kNoLayer;
    }
}

std::int32_t DbForEachRecord(MapDatabase& db, const WalkKey& key, IndexId index, int flags,
                             DlgListHandle list, RecordSetHandle set, const WalkCallback& callback)
{
    SetTests tests;
    if (!ReadTests(db, set, tests))
        return -1;
    if ((tests.active & kSetFlags) != 0 && (tests.mode == kFlagTestEqual || tests.mode == kFlagTestOneOf) &&
        FlgMayMatch(db, tests.mask, tests.value, tests.mode) == 0)
        return 0;
    RecordIterator it;
    FeatureHandle h = DbFirstRecord(db, key, index, flags, list, set, it);
    std::int32_t result = 0;
    while (h.Valid() && result == 0) {
        result = callback(db, h);
        if (result == 0)
            h = DbNextRecord(db, it);
    }
    if (result != 0)
        return result;
    return Failed(h) ? -1 : 0;
}
