// ZIP-code matching (see zipmatch.h).
#include "select/zipmatch.h"

#include "db/access.h"
#include "db/fieldlists.h"
#include "db/fields.h"
#include "db/recordset.h"
#include "db/values.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/lists.h"
#include "select/zipcent.h"
#include "selint.h"
#include "shell/dlgrunner.h"
#include "sys/events.h"
#include "sys/progress.h"
#include "sys/undo.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// These numbers are bound to the OK button and the Layer control in ZipRegisterDialogs, and
// SMATCHZIPFILTER tells the events apart by them.
inline constexpr std::uint16_t kEventRun = 2716;
inline constexpr std::uint16_t kEventLayer = 2717;
/// The record's point (DPCentroid) as two 32-bit numbers.
inline constexpr FieldId kPropPoint{19};
inline constexpr std::int32_t kTypePoint = 13;
inline constexpr std::int32_t kTypeText = 9;
/// Progress is reported, and its text rebuilt, every so many records.
inline constexpr std::int32_t kProgressStep = 20;
/// The point tables that can be matched: visible, writable Dpoint layers.
inline constexpr std::uint16_t kMatchLayers = LayerMask::kDpoint | LayerMask::kLinked |
                                              LayerMask::kNotLinked | LayerMask::kWritable |
                                              LayerMask::kVisible;

// Writes x, then y, low byte first, so the layout does not depend on the machine. The unsigned
// copies make the shifts plain for negative coordinates: -1 becomes four bytes of 0xFF. PointOf
// must mirror this layout.
std::array<std::uint8_t, 8> PointBytes(MapPoint p)
{
    std::array<std::uint8_t, 8> b{};
    const auto x = static_cast<std::uint32_t>(p.x);
    const auto y = static_cast<std::uint32_t>(p.y);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(x >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(y >> (8 * i));
    }
    return b;
}

// The bytes are joined as unsigned numbers and converted to signed at the end, since a high byte
// shifted by 24 would not fit a signed int.
MapPoint PointOf(const std::array<std::uint8_t, 8>& b)
{
    const auto word = [&](int at) {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
            static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    return {word(0), word(4)};
}

/// One record: 0 to go on, -1 to stop with the error pending, kRunCancelled for Cancel.
std::int32_t MatchRecord(MapDatabase& db, FeatureHandle record, const ZipMatchState& job, ZipCentCache& file,
                         ZipMatchCounts& counts, std::int32_t& tested)
{
    // Cancel is polled before the record is touched, so the record at hand keeps its old point.
    if (ProgCancelled())
        return kRunCancelled.value;
    // For the unmatched choice the record set's callback in ZipMatchRun moves the bar, as it also
    // sees the records it rejects. The short circuit leaves `tested` alone then.
    if (job.records != static_cast<std::int16_t>(ZipRecords::Unmatched) && ++tested % kProgressStep == 0)
        ProgUpdate(tested);
    // The buffer starts zeroed, so a value that writes nothing into it has no digits and is
    // counted as invalid.
    std::array<std::uint8_t, 256> text{};
    if (DbGetValue(db, record, FieldId{job.column}, text, kTypeText) == -1)
        return -1;
    const auto code = ZipCodeOf(reinterpret_cast<const char*>(text.data()));
    if (!code) {
        ++counts.invalid;
    } else {
        std::int32_t lon = 0;
        std::int32_t lat = 0;
        const int found = file.Lookup(*code, lon, lat);
        if (found < 0)
            return -1; // the file cannot be read: no record gets a point it does not have
        // A well-formed code that the file lacks stores 0,0, which ZipPointUnmatched recognises,
        // so a later run over unmatched records tries it again. A record with an invalid code
        // keeps the point it had.
        MapPoint point{0, 0};
        if (found == 1 && CrdGeoToMap(MapProjection(), MapPoint{lon, lat}, point) != 1)
            return -1;
        if (DbPutValue(db, record, kPropPoint, PointBytes(point), kTypePoint) != 0)
            return -1;
        ++(found == 1 ? counts.matched : counts.notMatched);
    }
    if (++counts.tried % kProgressStep == 0)
        ProgSetText(MsgFormat(kMsgZipMatchProgress, static_cast<long>(counts.tried),
                              static_cast<long>(counts.matched),
                              static_cast<long>(counts.notMatched + counts.invalid)),
                    -1);
    return 0;
}

// ---- the dialog

struct ZipDialog
{
    MapDatabase& db;
    DlgListHandle layers;
    DlgListHandle columns;
};

// Rebuilds the column list for the layer in the state. A column that the new list still holds
// stays chosen; otherwise one is proposed.
void ShowColumns(ZipDialog& d, Dialog& dialog, ZipMatchState& s)
{
    if (d.columns)
        DlgListFree(d.columns);
    d.columns = DbFieldListCreate(d.db, LayerId{s.layer}, FieldId{}, kFieldMaskText, 0);
    if (d.columns && DlgListFind(d.columns, DlgFind::ByTag, {static_cast<std::uint32_t>(s.column), {}}) < 0) {
        // A column named for ZIP codes first, else the first text column.
        int row = 0;
        for (int r = 0; r < DlgListCounts(d.columns)->rows; ++r) {
            std::string name = DlgListGetText(d.columns, r, 0).value_or("");
            // toupper is undefined for negative values other than EOF, so a char above 127 must
            // pass through unsigned char.
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (name.find("ZIP") != std::string::npos) {
                row = r;
                break;
            }
        }
        // A list without rows gives the tag 0xFFFFFFFF, which is stored as -1.
        s.column = static_cast<std::int32_t>(DlgListGetTag(d.columns, row, 0).value_or(0xFFFFFFFF));
    }
    DlgAttachList(dialog, kZipItemColumn, d.columns);
    DlgRefill(dialog, kZipItemColumn);
}

std::intptr_t SMATCHZIPFILTER(ZipDialog& d, Dialog& dialog, const DlgEvent& event)
{
    const DlgStateLock lock(dialog);
    ZipMatchState* s = lock.As<ZipMatchState>();
    if (s == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        d.layers = LyrListCreate(d.db, LayerId{}, kMatchLayers);
        DlgAttachList(dialog, kZipItemLayer, d.layers);
        // The remembered layer may be closed or no longer matchable; then the first listed layer
        // replaces it. This must come before ShowColumns, which reads the layer from the state.
        if (LyrListFindLayer(d.db, d.layers, LayerId{s->layer}, 0) < 0)
            s->layer = LyrListItemLayer(d.db, d.layers, 0).value;
        DlgRefill(dialog, kZipItemLayer);
        ShowColumns(d, dialog, *s);
    } else if (event.code.value == kEventLayer) {
        ShowColumns(d, dialog, *s);
    } else if (event.code.value == kEventRun) {
        // A missing layer or column is reported and the dialog stays open. The selected choice
        // also needs a selection in the layer before the dialog ends with OK.
        if (!LayerId{s->layer}.Valid() || !FieldId{s->column}.Valid()) {
            ErrSet(kErrIncomplete);
            ErrFlush();
        } else if (s->records != static_cast<std::int16_t>(ZipRecords::Selected) ||
                   SelHasSelection(d.db, LayerId{s->layer}) == 1)
            DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

// Reads the leading five digits of a code: "80202-1234" gives 80202 and " 02139" gives 2139. A
// text without digits, such as "-12", gives no code.
std::optional<std::int32_t> ZipCodeOf(std::string_view text)
{
    std::int32_t code = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c == '-' || c == '\0')
            break;
        if (c < '0' || c > '9')
            return std::nullopt;
        // Digits after the fifth are ignored but still checked, so "802021234" gives 80202 while
        // "80202X" gives nothing.
        if (digits < 5) {
            code = code * 10 + (c - '0');
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return code;
}

// Blank, 0,0, -1,-1 and -1000000,-1000000 count as no point. Both coordinates must agree: 0,5 is a
// real point. A record that cannot be read is not reported as unmatched.
bool ZipPointUnmatched(MapDatabase& db, FeatureHandle record)
{
    std::array<std::uint8_t, 8> bytes{};
    const int r = DbGetValue(db, record, kPropPoint, bytes, kTypePoint);
    if (r == kValueBlank)
        return true;
    if (r != 0)
        return false;
    const MapPoint p = PointOf(bytes);
    return (p.x == 0 && p.y == 0) || (p.x == -1000000 && p.y == -1000000) || (p.x == -1 && p.y == -1);
}

// Returns 0 when the walk finished and the indexes were rebuilt, and -1 otherwise, with `counts`
// holding what was done up to the stop.
int ZipMatchRun(MapDatabase& db, const ZipMatchState& job, ZipMatchCounts& counts)
{
    counts = {};
    const LayerId layer{job.layer};
    const DbRecordSetGuard set(db);
    std::int32_t total = 0;
    int batchFlag = 8;
    if (job.records == static_cast<std::int16_t>(ZipRecords::Selected)) {
        // The filter and the total below use the same flag test, so the bar's range equals the
        // number of records walked.
        DbRecordSetFlagTest(db, set.get(), SelectionFlag, SelectionFlag, kFlagTestEqual);
        total = FlgCountLayer(db, layer, SelectionFlag, SelectionFlag);
        batchFlag = 0;
    } else {
        LyrCountRecords(db, layer, total, nullptr);
        if (job.records == static_cast<std::int16_t>(ZipRecords::Unmatched) &&
            DbRecordSetCallback(
                db, set.get(),
                [tested = std::int32_t{0}](MapDatabase& d, FeatureHandle h, std::int32_t,
                                           std::intptr_t) mutable -> std::int32_t {
                    if (++tested % kProgressStep == 0) // the records tested, for the bar
                        ProgUpdate(tested);
                    // 1 admits the record to the walk and 0 passes over it. The total stays that
                    // of the whole layer, because the bar counts tested records.
                    return ZipPointUnmatched(d, h) ? 1 : 0;
                },
                0) != 0)
            return -1;
    }
    const DlgListGuard one(LyrListCreate(db, layer, 0));
    if (!one.get() || total < 0)
        return -1;
    ProgSetText(MsgText(kMsgZipMatching), total);

    ZipCentCache file;
    int result = -1;
    switch (file.Open()) {
    case ZipOpenResult::Missing:
        MsgBox(WindowFrame(), MsgText(kMsgZipFileMissing), MsgText(kMsgZipMatchCaption),
               MsgBoxStyle::IconExclamation);
        break;
    // Open() has already set the error, and the ErrFlush at the end shows it. A missing file sets
    // none, hence its own box above.
    case ZipOpenResult::Damaged:
        break;
    case ZipOpenResult::Opened: {
        // The run edits records: an undo entry of earlier edits would write stale values back.
        UndoDiscard();
        sel::LayerBatch batch(db, layer, total, batchFlag);
        std::int32_t tested = 0;
        const std::int32_t walked = DbForEachRecord(
            db, WalkKey{}, IndexId{0}, 0, one.get(), set.get(),
            [&](MapDatabase& d, FeatureHandle h) { return MatchRecord(d, h, job, file, counts, tested); });
        // A nonzero walk result becomes -1, so callers do not learn from it whether the run was
        // cancelled or failed.
        result = walked == 0 ? 0 : -1;
        // Indexes left unrebuilt make the run a failure; their error is shown below.
        if (!batch.End())
            result = -1;
        file.Close();
        break;
    }
    }
    // Sent after a failed run too, since records handled before the stop already carry new points.
    EvtPost(WindowHandle{}, AppEvent::ColumnCalculated, layer.value, 1);
    ErrFlush();
    return result;
}

void ZipRegisterDialogs()
{
    // The controls are bound to members of ZipMatchState, the same type whose size is given here
    // and in ZipMatchDialog; the three must change together.
    DlgSchema schema{kZipMatchDialog, "matchzip.ui", sizeof(ZipMatchState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kZipItemLayer, "Layer", DlgControlType::Layer, DlgBind(&ZipMatchState::layer), {}, kEventLayer, 0},
        {kZipItemColumn, "Column", DlgControlType::Field, DlgBind(&ZipMatchState::column), {}, 0, 0},
        {kZipItemRecords, "Records", DlgControlType::Radio, DlgBind(&ZipMatchState::records), {}, 0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventRun, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

std::int32_t ZipMatchDialog(MapDatabase& db)
{
    // Both lambdas below hold references to this, so it must live until DlgRunWithSettings
    // returns.
    ZipDialog d{db, {}, {}};
    const auto worker = [&db](void* settings) {
        ZipMatchCounts counts;
        return RunResult{ZipMatchRun(db, *static_cast<const ZipMatchState*>(settings), counts)};
    };
    const auto hook = [&d](void*, bool, std::int16_t result, DlgHookPhase phase) -> std::int16_t {
        // The lists are made by the filter and freed here at the end. Either may be empty if the
        // filter never ran, hence the test.
        if (phase == DlgHookPhase::End) {
            for (DlgListHandle l : {d.layers, d.columns})
                if (l)
                    DlgListFree(l);
            return result;
        }
        return phase == DlgHookPhase::Before ? 0 : result;
    };
    return DlgRunWithSettings(
        WindowFrame(), kZipMatchDialog, sizeof(ZipMatchState),
        [&d](Dialog& dialog, const DlgEvent& event) { return SMATCHZIPFILTER(d, dialog, event); },
        DlgFlags::None, hook, worker);
}
