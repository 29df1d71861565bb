// The import of a data file into a new table. See import.h.
//
// Three long steps run under the progress dialog and stop on Cancel: reading the sheet, working
// out the columns (the widest kind of cell in each: text over real over integer, with the largest
// size, decimals and digits), and copying the rows. The table is made under a free temporary name
// in the destination's folder and deleted again on any failure; only a complete table is renamed
// to the destination, after a table already there has been moved aside.
#include "windows/import.h"

#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/tbsaccess.h"
#include "db/unfinished.h"
#include "db/values.h"
#include "dbf/structure.h"
#include "dbf/tbsdatabase.h"
#include "lyrnew/layer.h"
#include "platform/datafile.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/numtext.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "windows/opentable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <messages/windows.h>
#include <span>
#include <unistd.h>
#include <vector>

namespace {

/// Cells between two progress reports.
constexpr std::int32_t kProgressCells = 256;
/// How often a free temporary name is tried.
constexpr int kTempNameTries = 16;
/// Message numbers as the error path's text errors.
constexpr int kImpFailed = -1;

struct ColumnInfo
{
    DataCellType kind = DataCellType::Empty;
    std::int32_t width = 0;
    std::int32_t decimals = 0;
    std::int32_t digits = 0; // before the decimal point
    TbsFieldId field;
    FieldId column;
};

/// The cells that become records: rows [firstRow, lastRow] without the header row, columns
/// [firstColumn, lastColumn]; the names come from headerRow.
struct Range
{
    std::int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0, headerRow = 0;
    std::int32_t Columns() const { return lastColumn - firstColumn + 1; }
    std::int32_t DataRows() const
    {
        const bool inside = headerRow >= firstRow && headerRow <= lastRow;
        return lastRow - firstRow + 1 - (inside ? 1 : 0);
    }
};

/// Records a text error of a message and fails.
int Fail(MessageNumber text)
{
    ErrSet(kErrReadyText, MsgText(text), ErrArgKind::Text);
    return kImpFailed;
}

/// The reader's problem, shown at once.
int ImpReportError(const DataFileProblem& problem)
{
    if (problem.code == DataFileError::Cancelled)
        ErrSet(kErrReadyText, MsgText(kMsgImpCancelled), ErrArgKind::Text);
    else
        ErrSet(kErrReadyText, problem.text, ErrArgKind::Text); // names the file whole
    ErrFlush();
    return kImpFailed;
}

bool IsSpreadsheet(FdlgKind kind)
{
    return kind == FdlgKind::Spreadsheet || kind == FdlgKind::SpreadsheetOther;
}

/// Asks for the range of a spreadsheet and checks it. kDlgOk, or 0 when the dialog was cancelled
/// (nothing pending), or kImpFailed with the problem pending.
int ChooseRange(ImpSource& source, const DataSheet& sheet, Range& range)
{
    ImpRangeState& r = source.range;
    if (source.askRange) {
        r = ImpRangeState{};
        std::strncpy(r.firstCell, "A1", sizeof r.firstCell - 1);
        const std::string last = ImpCellName(sheet.Rows() - 1, sheet.Columns() - 1);
        std::strncpy(r.lastCell, last.c_str(), sizeof r.lastCell - 1);
        if (DlgModal(WindowFrame(), kImportRangeDialog, r, IMPRANGEFILTER) != kDlgOk)
            return 0;
    }
    range = {0, sheet.Rows() - 1, 0, sheet.Columns() - 1, 0};
    if (r.useRange == 1) {
        for (const char* name : {r.firstCell, r.lastCell}) {
            std::int32_t row = 0, column = 0;
            if (!ImpParseCellName(name, row, column)) {
                ErrSet(kErrReadyText, MsgFormat(kMsgImpBadCell, name), ErrArgKind::Text);
                return kImpFailed;
            }
            if (row >= sheet.Rows() || column >= sheet.Columns())
                return Fail(kMsgImpOutside);
        }
        ImpParseCellName(r.firstCell, range.firstRow, range.firstColumn);
        ImpParseCellName(r.lastCell, range.lastRow, range.lastColumn);
        if (range.lastRow < range.firstRow || range.lastColumn < range.firstColumn)
            return Fail(kMsgImpReversed);
    }
    if (r.headerFirst == 1) {
        range.headerRow = range.firstRow;
    } else {
        range.headerRow = r.headerRow - 1;
        if (range.headerRow < 0 || range.headerRow >= sheet.Rows())
            return Fail(kMsgImpHeaderOutside);
    }
    return kDlgOk;
}

/// Visits the data rows of the range in order.
template <typename F> bool ForEachDataRow(const Range& range, F&& visit)
{
    std::int32_t count = 0;
    for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
        if (row == range.headerRow)
            continue;
        if (!visit(row, count++))
            return false;
    }
    return true;
}

void Widen(ColumnInfo& info, const DataCell& cell)
{
    if (static_cast<int>(cell.type) > static_cast<int>(info.kind))
        info.kind = cell.type;
    info.width = std::max<std::int32_t>(info.width, cell.size);
    info.decimals = std::max<std::int32_t>(info.decimals, cell.decimals);
    if (cell.type == DataCellType::Integer || cell.type == DataCellType::Real) {
        const std::int32_t digits =
            cell.decimals == 0 ? cell.size : std::max(1, cell.size - cell.decimals - 1);
        info.digits = std::max(info.digits, digits);
    }
}

bool Set(TbsHandle s, TbsFieldId f, TbsCode code, std::int32_t value)
{
    return TbsSetProperty(s, f, code, TbsValue::Number(value)) == 1;
}

/// The column name of a header: its first 10 characters, anything but letters and digits as '_'.
std::string ColumnName(std::string_view header)
{
    std::string name(header.substr(0, 10));
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!letter && !(u >= '0' && u <= '9'))
            c = '_';
        else if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 'a' + 'A');
    }
    return name;
}

/// Works out the columns and fills the structure; 0 when valid.
RunResult AnalyseColumns(const DataSheet& sheet, const Range& range, std::vector<ColumnInfo>& columns,
                         TbsHandle structure, std::int32_t& keyColumn)
{
    for (ColumnInfo& info : columns) {
        info.field = TbsAppendField(structure);
        if (!info.field)
            return {kImpFailed};
    }
    std::int32_t cells = 0;
    const bool complete = ForEachDataRow(range, [&](std::int32_t row, std::int32_t count) {
        for (std::int32_t c = 0; c < range.Columns(); ++c) {
            if (++cells % kProgressCells == 0 && ProgUpdate(count))
                return false;
            const DataCell cell = sheet.Cell(row, range.firstColumn + c);
            if (cell.type != DataCellType::Empty)
                Widen(columns[static_cast<std::size_t>(c)], cell);
        }
        return true;
    });
    if (!complete || ProgSetValue(range.DataRows()))
        return {Fail(kMsgImpCancelled)};
    keyColumn = -1;
    for (std::int32_t c = 0; c < range.Columns(); ++c) {
        ColumnInfo& info = columns[static_cast<std::size_t>(c)];
        // A real column with decimals is as wide as its digits, point and decimals, and at least as
        // wide as a coordinate column must be, so that its numbers can place points.
        if (info.kind == DataCellType::Real && info.decimals > 0)
            info.width = std::max(info.digits + info.decimals + 1, kImpMinRealWidth);
        const DataCell header = sheet.Cell(range.headerRow, range.firstColumn + c);
        const std::string_view text = header.text;
        if (header.type == DataCellType::Empty || text.find_first_not_of(' ') == std::string_view::npos)
            return {Fail(kMsgImpEmptyHeader)};
        const auto first = static_cast<unsigned char>(text[0]);
        if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
            return {Fail(kMsgImpBadHeader)};
        TbsSetProperty(structure, info.field, TbsCode::FirstText, TbsValue::Text(text.substr(0, 64)));
        TbsSetProperty(structure, info.field, TbsCode::Name, TbsValue::Text(ColumnName(text)));
        // Whole degrees in a column that the Open Table dialog takes for a coordinate are still
        // degrees: the column holds them as a coordinate column must, wide and with decimals.
        if (info.kind == DataCellType::Integer && OtabIsCoordinateName(ColumnName(text))) {
            info.kind = DataCellType::Real;
            info.decimals = kImpCoordinateDecimals;
            info.width = std::max(info.digits + info.decimals + 1, kImpMinRealWidth);
        }
        if (info.kind == DataCellType::Integer) {
            Set(structure, info.field, TbsCode::ValueType, static_cast<std::int32_t>(ValueType::Int16));
        } else if (info.kind == DataCellType::Real) {
            Set(structure, info.field, TbsCode::ValueType, static_cast<std::int32_t>(ValueType::Double));
            Set(structure, info.field, TbsCode::Decimals, info.decimals);
        } else {
            info.kind = DataCellType::Text;
            Set(structure, info.field, TbsCode::ValueType, static_cast<std::int32_t>(ValueType::Text));
            info.width = std::clamp(info.width, 1, kImpMaxTextWidth);
            if (keyColumn < 0 && info.width <= kImpMaxKeyWidth)
                keyColumn = c;
        }
        Set(structure, info.field, TbsCode::Width, std::max(info.width, 1));
    }
    if (keyColumn < 0)
        return {Fail(kMsgImpNoKey)};
    TbsValue keyName;
    TbsGetProperty(structure, columns[static_cast<std::size_t>(keyColumn)].field, TbsCode::Name, keyName);
    TbsSetProperty(structure, {}, TbsCode::KeyColumn, TbsValue::Text(keyName.text));
    Set(structure, {}, TbsCode::LinkKind, 1);
    // The layer's text is the one every table's layer starts with, which a reopened table's
    // settings look their layer up by.
    TbsSetProperty(structure, {}, TbsCode::LayerName, TbsValue::Text(MsgText(kMsgImpLayerText)));
    return {static_cast<std::int32_t>(TbsValidate(nullptr, structure, kTbsCorrect | kTbsReportPending))};
}

template <typename T> std::span<const std::uint8_t> Bytes(const T& value)
{
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

/// Writes one cell into its column in the column's own kind (a number in a text column goes as its
/// text, any number in a numeric column as a double); false when the write failed.
bool PutCell(MapDatabase& db, LayerId layer, FeatureHandle record, const ColumnInfo& info,
             const DataCell& cell, bool key)
{
    if (cell.type == DataCellType::Empty)
        return true;
    // Numbers go as doubles, which hold every integer of the reader exactly.
    if (info.kind == DataCellType::Real || info.kind == DataCellType::Integer) {
        const double value = cell.Number();
        return DbPutValue(db, record, info.column, Bytes(value),
                          static_cast<std::int32_t>(ValueType::Double)) == 0;
    }
    std::string text(cell.text.substr(0, static_cast<std::size_t>(info.width)));
    // The key is made unique for the layer: a repeated key gets a numeric suffix.
    if (key && DbMakeUniqueKey(db, layer, text, static_cast<std::size_t>(info.width) + 1) < 0)
        return false;
    return DbPutValue(db, record, info.column,
                      {reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1},
                      static_cast<std::int32_t>(ValueType::Text)) == 0;
}

RunResult CopyRows(MapDatabase& db, LayerId layer, const DataSheet& sheet, const Range& range,
                   std::vector<ColumnInfo>& columns, std::int32_t keyColumn)
{
    std::int32_t cells = 0;
    bool cancelled = false;
    const bool complete = ForEachDataRow(range, [&](std::int32_t row, std::int32_t count) {
        const FeatureHandle record = DbAddRecord(db, layer, {}, kPartOwn);
        if (record.value == -1)
            return false;
        for (std::int32_t c = 0; c < range.Columns(); ++c) {
            if (++cells % kProgressCells == 0 && ProgUpdate(count)) {
                cancelled = true;
                return false;
            }
            const DataCell cell = sheet.Cell(row, range.firstColumn + c);
            if (!PutCell(db, layer, record, columns[static_cast<std::size_t>(c)], cell, c == keyColumn))
                return false;
        }
        return true;
    });
    if (cancelled || (complete && ProgSetValue(range.DataRows())))
        return {Fail(kMsgImpCancelled)};
    return {complete ? 0 : kImpFailed};
}

/// Claims a free name beside the destination for the table being built. With a note, the name is
/// first noted beside the table standing at the destination, for the next open to remove should
/// the run be cut short; empty (the error pending) when the note cannot be written.
std::string ClaimTempPath(MapDatabase& db, const std::string& destination, bool note)
{
    for (int i = 0; i < kTempNameTries; ++i) {
        std::string path = PathTempName(destination);
        if (note && DbFailed(DbNoteLeftovers(db, destination, LeftoverStage::Before, {path})))
            return {};
        const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle >= 0) {
            close(handle);
            return path;
        }
    }
    return {};
}

/// Puts the finished table family at the destination: a family standing there is moved aside
/// first and deleted once the new one is in place, or moved back when that fails.
bool PlaceTable(MapDatabase& db, const std::string& built, const std::string& destination)
{
    if (!PathIsFile(destination))
        return DbRenameFiles(db, built, destination) == DbResult::Ok;
    // A free name, not a file: a run cut short before the record names it must leave nothing there.
    const std::string aside = PathTempName(destination);
    // Until the record goes, a run cut short finds the old table at the next open.
    if (DbBeginUnfinished(db, destination, aside, built) != DbResult::Ok)
        return false;
    bool placed = DbRenameFiles(db, destination, aside) == DbResult::Ok;
    if (placed && DbRenameFiles(db, built, destination) != DbResult::Ok) {
        DbRenameFiles(db, aside, destination);
        placed = false;
    }
    // The record goes before the old table, so that no run cut short leaves it half deleted; it
    // stays while an old table that could not be put back lies aside.
    if (placed || !PathIsFile(aside))
        DbFinishUnfinished(db, destination, {placed ? std::string_view(aside) : std::string_view(), built});
    return placed;
}

/// The structure and the table being built, released on every way out.
struct Build
{
    explicit Build(MapDatabase& d) : db(d) {}
    ~Build()
    {
        if (table.Valid())
            DbCloseFile(db, table, kCloseDelete);
        if (structure)
            TbsDestroy(structure);
        if (!tempPath.empty())
            std::remove(tempPath.c_str());
        if (!noted.empty())
            DbEndLeftoverNote(db, noted);
    }
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;

    MapDatabase& db;
    TbsHandle structure;
    FileHandle table;
    std::string tempPath;
    std::string noted; // the destination whose note names the table being built
};

} // namespace

bool ImpParseCellName(std::string_view name, std::int32_t& row, std::int32_t& column)
{
    std::size_t at = 0;
    std::int32_t letters[2] = {};
    while (at < name.size() && at < 2 && std::isalpha(static_cast<unsigned char>(name[at])))
        letters[at] = std::toupper(static_cast<unsigned char>(name[at])) - 'A', ++at;
    if (at == 0 || at == name.size())
        return false;
    column = at == 1 ? letters[0] : (letters[0] + 1) * 26 + letters[1];
    std::int32_t number = 0;
    for (std::size_t i = at; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > kDataFileMaxRows)
            return false;
        number = number * 10 + (name[i] - '0');
    }
    if (number < 1)
        return false;
    row = number - 1;
    return true;
}

std::string ImpCellName(std::int32_t row, std::int32_t column)
{
    std::string name;
    if (column >= 26)
        name += static_cast<char>('A' + column / 26 - 1);
    name += static_cast<char>('A' + column % 26);
    return name + std::to_string(row + 1);
}

int ImpImportDataFile(MapDatabase& db, ImpSource& source, const ImpDestination& destination)
{
    DataSheet sheet;
    DataFileProblem problem;
    const DataFileOptions options{StrDecimalChar()};
    const RunResult read = ProgRunTitled(MsgText(kMsgImpReading), 0, ProgFlags::Cancellable, [&] {
        problem = DataFileRead(
            source.path, options, [] { return !ProgCancelled(); }, sheet);
        return RunResult{problem ? kImpFailed : 0};
    });
    if (problem || read.Stops())
        return ImpReportError(problem ? problem : DataFileProblem{DataFileError::Cancelled, {}});
    if (sheet.Rows() == 0 || sheet.Columns() == 0)
        return Fail(kMsgImpEmpty);
    Range range{0, sheet.Rows() - 1, 0, sheet.Columns() - 1, 0};
    if (IsSpreadsheet(source.kind)) {
        const int chosen = ChooseRange(source, sheet, range);
        if (chosen != kDlgOk)
            return kImpFailed;
    }
    if (range.Columns() > kImpMaxColumns)
        return Fail(kMsgImpTooManyColumns);
    std::vector<ColumnInfo> columns(static_cast<std::size_t>(range.Columns()));
    Build build(db);
    build.structure = TbsCreate();
    std::int32_t keyColumn = -1;
    const RunResult analysed =
        ProgRunTitled(MsgText(kMsgImpAnalysing), range.DataRows(), ProgFlags::Bar | ProgFlags::Cancellable,
                      [&] { return AnalyseColumns(sheet, range, columns, build.structure, keyColumn); });
    if (analysed.value != 0)
        return kImpFailed;
    const bool note = PathIsFile(destination.path);
    build.tempPath = ClaimTempPath(db, destination.path, note);
    if (note)
        build.noted = destination.path;
    if (build.tempPath.empty()) {
        if (ErrCodeFull().value == 0)
            ErrSetErrno(destination.path, ErrArgKind::FileName);
        return kImpFailed;
    }
    build.table = DbCreateFile(db, build.tempPath, &destination.description, nullptr, build.structure, 0);
    if (!build.table.Valid())
        return kImpFailed;
    const LayerId layer = LyrFileLayer(db, build.table.value);
    for (ColumnInfo& info : columns) {
        TbsValue column;
        TbsGetProperty(build.structure, info.field, TbsCode::TargetColumn, column);
        info.column = FieldId{column.number};
    }
    const RunResult copied =
        ProgRunTitled(MsgText(kMsgImpCopying), range.DataRows(), ProgFlags::Bar | ProgFlags::Cancellable,
                      [&] { return CopyRows(db, layer, sheet, range, columns, keyColumn); });
    if (copied.value != 0)
        return kImpFailed;
    const FileHandle table = build.table;
    build.table = FileHandle{};
    if (DbCloseFile(db, table, 0) != DbResult::Ok) {
        DbDeleteFiles(db, build.tempPath);
        return kImpFailed;
    }
    if (!PlaceTable(db, build.tempPath, destination.path)) {
        DbDeleteFiles(db, build.tempPath);
        return Fail(kMsgImpPlaceFailed);
    }
    build.tempPath.clear();
    return 0;
}
