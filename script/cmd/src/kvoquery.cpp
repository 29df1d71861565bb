// The query calls: record sets that scripts name by query class (a bit of the record flag store),
// filled by value through an index, by location in a rectangle and by filter expression,
// combined, counted, tested and walked over lists of layers.
//
// A fill replaces the class on the listed layers (operator 0), adds to it ('|') or keeps only the
// records already in it that the query finds ('&'): the intersection is made through a scratch
// bit, so records of the class that the query does not find leave it. Changes of class 1, the
// live selection, are announced to the windows.
#include "cmd/layerref.h"
#include "cmd/queryclass.h"
#include "cmd/session.h"
#include "db/expr.h"
#include "db/fileslot.h"
#include "db/indexes.h"
#include "db/recordset.h"
#include "db/walk.h"
#include "geometry/types.h"
#include "kvocoords.h"
#include "kvoimpl.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"
#include "qel/message.h"
#include "select/undo.h"
#include "sys/events.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <messages/cmd.h>
#include <vector>

namespace {

/// The values of a rectangle in a script's array: x and y of one corner, then of the other.
constexpr std::size_t kRectValues = 4;

/// The layers a query call accepts: Region, Line, Point and Dpoint.
constexpr std::uint16_t kQueryLayers =
    LayerMask::kRegion | LayerMask::kLine | LayerMask::kPoint | LayerMask::kDpoint;

/// The query class of the selection.
constexpr std::int32_t kSelectionClass = 1;

/// Fill operators.
constexpr std::int32_t kOpReplace = 0;
constexpr std::int32_t kOpAnd = '&';
constexpr std::int32_t kOpOr = '|';

/// Operators of KVOCOMBINEQUERY besides the combine characters.
constexpr std::int32_t kOpClearAll = 0;
constexpr std::int32_t kOpSetAll = 1;

/// The combine characters and the flag-store operation each stands for. '-' takes the records of
/// the source out of the target, as '@' does.
struct CombineRow
{
    std::int32_t character;
    int op;
};
constexpr std::array<CombineRow, 7> kCombineOps{{
    {'=', kCombineCopy},
    {'~', kCombineNot},
    {'&', kCombineAnd},
    {'|', kCombineOr},
    {'^', kCombineXor},
    {'@', kCombineAndNot},
    {'-', kCombineAndNot},
}};

/// The index id of the spatial index of every layer.
constexpr IndexId kSpatialIndex{5};

/// Holds a reserved flag bit for its scope and gives it back, cleared, at the end.
class ScratchBit
{
public:
    explicit ScratchBit(MapDatabase& db) : db_(db), bit_(FlgReserveBit(db)) {}
    ~ScratchBit()
    {
        if (bit_ != 0) {
            FlgChangeAll(db_, bit_, 0);
            FlgReleaseBit(db_, bit_);
        }
    }
    ScratchBit(const ScratchBit&) = delete;
    ScratchBit& operator=(const ScratchBit&) = delete;
    std::uint16_t get() const { return bit_; }

private:
    MapDatabase& db_;
    std::uint16_t bit_;
};

/// The flag bit of a query class; kBadValue with the class when it is none (or not writable).
bool ClassBit(std::int32_t queryClass, bool writable, std::uint16_t& bit)
{
    if (queryClass < 0 || queryClass >= kQueryClassCount ||
        ScmdQueryFlag(QueryClass{static_cast<std::int16_t>(queryClass)}, writable, bit) != 0) {
        KvoFail(KvoError::kBadValue, queryClass, ErrArgKind::Long);
        return false;
    }
    return true;
}

/// The dialog list of the layers of the script's array (its error pending when it cannot be made).
DlgListHandle LayerList(std::span<const std::int32_t> layers)
{
    const DlgListHandle list = ScmdLayerListFromArray(layers, kQueryLayers);
    if (!list && ErrCode() == 0)
        KvoFail(KvoError::kLayerUnusable);
    return list;
}

/// What most query calls start from: the current database, the list of the script's layers and the
/// bit of the query class. False, with the error pending, when any of them cannot be had.
struct QueryStart
{
    QueryStart(std::span<const std::int32_t> layers, std::int32_t queryClass, bool writable)
        : db(KvoDatabase()), list(db != nullptr ? LayerList(layers) : DlgListHandle{})
    {
        ok = list && ClassBit(queryClass, writable, bit);
    }
    explicit operator bool() const { return ok; }

    MapDatabase* db;
    DlgListGuard list;
    std::uint16_t bit = 0;
    bool ok = false;
};

/// The layers of a list in row order.
std::vector<LayerId> LayersOf(MapDatabase& db, DlgListHandle list)
{
    std::vector<LayerId> layers;
    for (int row = LyrListNextItem(db, list, -1, 0); row >= 0; row = LyrListNextItem(db, list, row, 0))
        layers.push_back(LyrListItemLayer(db, list, row));
    return layers;
}

void AnnounceSelection(std::int32_t queryClass, DlgListHandle list)
{
    if (queryClass == kSelectionClass)
        EvtSend({}, AppEvent::SelectionOfListChanged, static_cast<std::intptr_t>(list.value));
}

/// The record must exist; kNoRecord with the handle when it does not.
bool RecordExists(MapDatabase& db, FeatureHandle record)
{
    if (DbRecordExists(db, record) == 1)
        return true;
    KvoFail(KvoError::kNoRecord, record.value, ErrArgKind::Long);
    return false;
}

/// What a fill walks: every record of the listed layers that passes the record set, either all at
/// once or, through an index, layer by layer.
using FillWalk =
    std::function<std::int32_t(MapDatabase&, DlgListHandle, RecordSetHandle, const WalkCallback&)>;

/// The fill walks' callback for one record: sets the class bit on it and lets the walk go on.
std::int32_t SFLAGINDEXCALLBACK(MapDatabase& db, FeatureHandle record, std::uint16_t bit)
{
    FlgSetByMode(db, record, bit, kFlagSet);
    return 0;
}

/// The fill walk common to KVOQUERYBYVALUE and KVOQUERYBYLOCATION: the operator, the record set
/// with the filter, the walk setting the class bit (a scratch bit for '&'), and the announcement.
std::int32_t Fill(MapDatabase& db, DlgListHandle list, std::uint16_t bit, std::int32_t queryClass,
                  std::int32_t op, const char* filter, const FillWalk& walk)
{
    if (op != kOpReplace && op != kOpAnd && op != kOpOr)
        return KvoFail(KvoError::kBadValue, op, ErrArgKind::Long);
    DbRecordSetGuard set(db);
    if (filter != nullptr && *filter != '\0' && DbRecordSetExpr(db, set.get(), filter, 1) != 0)
        return KvoFail(KvoError::kBadValue, std::string(filter), ErrArgKind::Text);
    std::uint16_t target = bit;
    std::optional<ScratchBit> scratch;
    if (op == kOpAnd) {
        scratch.emplace(db);
        if (scratch->get() == 0)
            return KvoFailQuiet();
        target = scratch->get();
        FlgChangeAll(db, list, target, 0, 0);
        // Only records already in the class can stay in it.
        DbRecordSetFlagTest(db, set.get(), bit, bit, static_cast<std::int16_t>(FlagTestMode::Equal));
    } else if (op == kOpReplace) {
        FlgChangeAll(db, list, bit, 0, 0);
    }
    const WalkCallback mark = [target](MapDatabase& d, FeatureHandle record) {
        return SFLAGINDEXCALLBACK(d, record, target);
    };
    const std::int32_t walked = walk(db, list, set.get(), mark);
    if (walked == 0 && op == kOpAnd)
        FlgCombineLayers(db, list, bit, kCombineAnd, target, 0);
    AnnounceSelection(queryClass, list);
    return walked == 0 ? kKvoOk : KvoFailQuiet();
}

/// Every class of index slot.
constexpr int kAnyIndex =
    kIdxClassKey | kIdxClassNotSpatial | kIdxClassBuiltIn | kIdxClassMissing | kIdxClassExtra;

/// The name of an index as scripts give it: without surrounding blanks, letters in upper case.
std::string IndexName(std::string_view name)
{
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::string text(name.substr(first, name.find_last_not_of(' ') - first + 1));
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

/// The searchable index of the file with that name (a table's index is named by its key
/// expression); an id of -1 when it has none.
IndexId IndexByName(MapDatabase& db, FileHandle file, std::string_view name)
{
    const std::string wanted = IndexName(name);
    for (IndexId id = DbNextIndex(db, file, kAnyIndex, {}); id.value >= 0;
         id = DbNextIndex(db, file, kAnyIndex, id)) {
        IndexInfo info;
        if (id.Slot() >= kKeyWalkFirstSlot && id.Slot() <= kKeyWalkLastSlot &&
            DbGetIndexInfo(db, id, &info) == 0 && IndexName(info.name) == wanted)
            return id;
    }
    return {};
}

} // namespace

std::int32_t KvoGetQueryExtent(std::span<const std::int32_t> layers, std::int32_t queryClass,
                               std::span<double> out)
{
    const QueryStart q(layers, queryClass, false);
    if (!q)
        return kKvoFailed;
    if (out.size() < kRectValues)
        return KvoFail(KvoError::kBadValue, std::string("extent array"), ErrArgKind::Text);
    MapRect rect = kEmptyRect;
    if (SelGetFlagExtent(*q.db, rect, q.bit, q.list.get()) < 0)
        return KvoFailQuiet();
    const std::array<std::int32_t, kRectValues> values{rect.xmin, rect.ymin, rect.xmax, rect.ymax};
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = KvoMapToScript(values[i]);
    return kKvoOk;
}

std::int32_t KvoCountQuery(std::span<const std::int32_t> layers, std::int32_t queryClass,
                           std::int32_t options, std::int32_t& out)
{
    const QueryStart q(layers, queryClass, false);
    if (!q)
        return kKvoFailed;
    const std::int32_t count =
        FlgCountRecords(*q.db, q.list.get(), q.bit, q.bit, options & (kCountStopFirst | kCountStopSecond));
    if (count < 0)
        return KvoFailQuiet();
    out = count;
    return kKvoOk;
}

std::int32_t KvoInQuery(FeatureHandle record, std::int32_t queryClass, std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    std::uint16_t bit = 0;
    if (db == nullptr || !RecordExists(*db, record) || !ClassBit(queryClass, false, bit))
        return kKvoFailed;
    out = FlgTestRecord(*db, record, bit, bit) == 1 ? 1 : 0;
    return kKvoOk;
}

std::int32_t KvoUpdateQuery(FeatureHandle record, std::int32_t queryClass, std::int32_t value)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr || !RecordExists(*db, record))
        return kKvoFailed;
    if (value != 0 && value != 1)
        return KvoFail(KvoError::kBadValue, value, ErrArgKind::Long);
    std::uint16_t bit = 0;
    if (!ClassBit(queryClass, true, bit))
        return kKvoFailed;
    FlgChangeRecord(*db, record, bit, value == 1 ? bit : 0);
    if (queryClass == kSelectionClass)
        EvtSend({}, AppEvent::FeatureSelected, record.value, value);
    return kKvoOk;
}

std::int32_t KvoCombineQuery(std::span<const std::int32_t> layers, std::int32_t target, std::int32_t source,
                             std::int32_t op)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    DlgListGuard list(LayerList(layers));
    std::uint16_t targetBit = 0;
    std::uint16_t sourceBit = 0;
    if (!list || !ClassBit(target, true, targetBit) || !ClassBit(source, false, sourceBit))
        return kKvoFailed;
    std::int32_t result = 0;
    if (op == kOpClearAll || op == kOpSetAll) {
        result = FlgChangeAll(*db, list.get(), op == kOpClearAll ? targetBit : 0,
                              op == kOpSetAll ? targetBit : 0, 0);
    } else {
        const auto row = std::find_if(kCombineOps.begin(), kCombineOps.end(),
                                      [op](const CombineRow& r) { return r.character == op; });
        if (row == kCombineOps.end())
            return KvoFail(KvoError::kBadValue, op, ErrArgKind::Long);
        result = FlgCombineLayers(*db, list.get(), targetBit, row->op, sourceBit, 0);
    }
    AnnounceSelection(target, list.get());
    return result == 0 ? kKvoOk : KvoFailQuiet();
}

namespace {

/// A search slot outside 0 to 2, or one that holds no walk, named in the error's text.
std::int32_t NoWalk(std::int32_t slotNumber)
{
    return KvoFail(KvoError::kBadSearchSlot, MsgFormat(MessageNumber{kMsgScriptNoWalk}, slotNumber),
                   ErrArgKind::Text);
}

} // namespace

std::int32_t KvoFindFirst(std::int32_t slotNumber, std::span<const std::int32_t> layers,
                          std::int32_t queryClass, std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    ScriptSearchSlot* slot =
        slotNumber >= 0 && slotNumber < kScriptSearchSlots ? ScmdSearchSlot(slotNumber) : nullptr;
    if (slot == nullptr)
        return NoWalk(slotNumber);
    slot->started = false;
    DlgListGuard list(LayerList(layers));
    std::uint16_t bit = 0;
    if (!list || !ClassBit(queryClass, false, bit))
        return kKvoFailed;
    DbRecordSetFlags(*db, slot->set, 0xFF, 0);
    if (bit != 0)
        DbRecordSetFlagTest(*db, slot->set, bit, bit, static_cast<std::int16_t>(FlagTestMode::Equal));
    slot->walk = RecordIterator{};
    const FeatureHandle first =
        DbFirstRecord(*db, WalkKey(), IndexId{0}, 0, list.get(), slot->set, slot->walk);
    if (!first.Valid())
        return first.value == kWalkEnd ? kKvoFailed : KvoFailQuiet();
    slot->started = true;
    out = first.value;
    return kKvoOk;
}

std::int32_t KvoFindNext(std::int32_t slotNumber, std::int32_t& out)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return kKvoFailed;
    ScriptSearchSlot* slot =
        slotNumber >= 0 && slotNumber < kScriptSearchSlots ? ScmdSearchSlot(slotNumber) : nullptr;
    if (slot == nullptr || !slot->started)
        return NoWalk(slotNumber);
    const FeatureHandle next = DbNextRecord(*db, slot->walk);
    if (!next.Valid()) {
        slot->started = false;
        // The end of the walk fails with nothing recorded.
        return next.value == kWalkEnd ? kKvoFailed : KvoFailQuiet();
    }
    out = next.value;
    return kKvoOk;
}

std::int32_t KvoQueryByLocation(std::span<const std::int32_t> layers, std::span<const double> rect,
                                std::int32_t queryClass, std::int32_t op, const char* filter)
{
    const QueryStart q(layers, queryClass, true);
    if (!q)
        return kKvoFailed;
    if (rect.size() < kRectValues)
        return KvoFail(KvoError::kBadValue, std::string("rectangle array"), ErrArgKind::Text);
    std::array<std::int32_t, kRectValues> corners{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto v = KvoScriptToMap(rect[i]);
        if (!v)
            return KvoFail(KvoError::kBadValue, rect[i], ErrArgKind::Double);
        corners[i] = *v;
    }
    if (filter != nullptr && *filter != '\0')
        for (const LayerId layer : LayersOf(*q.db, q.list.get()))
            if (!DbIsExprValid(*q.db, layer, filter, 0))
                return KvoFail(KvoError::kBadValue, std::string(filter), ErrArgKind::Text);
    const MapRect area{std::min(corners[0], corners[2]), std::min(corners[1], corners[3]),
                       std::max(corners[0], corners[2]), std::max(corners[1], corners[3])};
    return Fill(*q.db, q.list.get(), q.bit, queryClass, op, filter,
                [&area](MapDatabase& d, DlgListHandle l, RecordSetHandle s, const WalkCallback& mark) {
                    return DbForEachRecord(d, WalkKey::Area(area), kSpatialIndex, 0, l, s, mark);
                });
}

std::int32_t KvoQueryByValue(std::span<const std::int32_t> layers, const char* index, const char* value,
                             std::int32_t queryClass, std::int32_t op, const char* filter)
{
    const QueryStart q(layers, queryClass, true);
    if (!q)
        return kKvoFailed;
    const bool byIndex = index != nullptr && *index != '\0';
    if (byIndex && !KvoTextFits(value, 1, kKvoTextMax))
        return KvoFail(KvoError::kBadValue, std::string(value ? value : ""), ErrArgKind::Text);
    const bool filtered = filter != nullptr && *filter != '\0';
    const std::vector<LayerId> listed = LayersOf(*q.db, q.list.get());
    std::vector<IndexId> indexes;
    for (const LayerId layer : listed) {
        if (byIndex) {
            const IndexId id = IndexByName(*q.db, FileHandle{LyrGetFileNo(*q.db, layer)}, index);
            if (id.value < 0)
                return KvoFail(KvoError::kBadValue, std::string(index), ErrArgKind::Text);
            indexes.push_back(id);
        }
        if (filtered && !DbIsExprValid(*q.db, layer, filter, 0))
            return KvoFail(KvoError::kBadValue, std::string(filter), ErrArgKind::Text);
    }
    std::string key = byIndex ? std::string(value) : std::string();
    if (byIndex && !listed.empty()) {
        // A numeric index is searched by the number the text reads as.
        const auto info = [&] {
            IndexInfo i;
            DbGetIndexInfo(*q.db, indexes.front(), &i);
            return i;
        }();
        if (DbEvalLayerType(*q.db, listed.front(), info.name, kExprQuiet) == ExprType::Number) {
            char* end = nullptr;
            const double number = std::strtod(key.c_str(), &end);
            if (end == key.c_str() || !std::isfinite(number))
                return KvoFail(KvoError::kBadValue, key, ErrArgKind::Text);
        }
    }
    return Fill(*q.db, q.list.get(), q.bit, queryClass, op, filter,
                [&](MapDatabase& d, DlgListHandle, RecordSetHandle s, const WalkCallback& mark) {
                    for (std::size_t i = 0; i < listed.size(); ++i) {
                        DlgListGuard one(LyrListCreate(d, listed[i], 0));
                        if (!one)
                            return std::int32_t{-1};
                        const std::int32_t r =
                            byIndex
                                ? DbForEachRecord(d, WalkKey::Text(key), indexes[i], 0, one.get(), s, mark)
                                : DbForEachRecord(d, WalkKey(), IndexId{0}, 0, one.get(), s, mark);
                        if (r != 0)
                            return r;
                    }
                    return std::int32_t{0};
                });
}
