// The Define Columns dialog, the New Table dialog, and the creation and restructure of tables
// from a structure.
//
// The dialog edits the structure in place through its grid: a cell write goes straight into the
// field's property after the checks of its column, and a refused write leaves the property as it
// was. The grid always ends with one empty row; typing a name there adds a column.

#include "windows/defcols.h"

#include "db/database.h"
#include "db/files.h"
#include "db/tbsaccess.h"
#include "db/values.h"
#include "dbf/tbsdatabase.h"
#include "fileops/restructure.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/dialog.h"
#include "platform/dlgdirs.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/grid.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/undo.h"
#include "tablestate.h"
#include "windows/layerpick.h"
#include "windows/saveas.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace {

constexpr std::uint16_t kItemColumns = 106, kItemInsert = 120, kItemDelete = 121;
constexpr std::uint16_t kInsertEvent = 2716, kDeleteEvent = 2717, kAcceptEvent = 2721;
constexpr std::uint16_t kNewTableDialog = 6067;
constexpr std::uint16_t kItemFileName = 101, kItemDirectory = 102, kItemDescription = 103;
constexpr const char* kTableExtension = ".dbf";

/// The grid's columns: the property each edits and how.
enum class CellForm
{
    Text,
    Number,
    Check,
    Type,
    Method,
};
struct DcolColumn
{
    TbsCode code;
    CellForm form;
    MessageNumber heading;
    std::uint16_t width;
};
constexpr std::array<DcolColumn, 10> kColumns{{
    {TbsCode::Name, CellForm::Text, kMsgDcolHeadName, 12},
    {TbsCode::ValueType, CellForm::Type, kMsgDcolHeadType, 10},
    {TbsCode::Width, CellForm::Number, kMsgDcolHeadWidth, 5},
    {TbsCode::Decimals, CellForm::Number, kMsgDcolHeadDecimals, 6},
    {TbsCode::FirstText, CellForm::Text, kMsgDcolHeadDescription, 17},
    {TbsCode::Flag12, CellForm::Check, kMsgDcolHeadShown, 6},
    {TbsCode::Flag11, CellForm::Check, kMsgDcolHeadFixed, 6},
    {TbsCode::SmallNumber, CellForm::Number, kMsgDcolHeadDisplayWidth, 7},
    {TbsCode::Nibble15, CellForm::Method, kMsgDcolHeadMethod, 12},
    {TbsCode::RelatedName, CellForm::Text, kMsgDcolHeadRelated, 12},
}};

/// The types a column may take, with the defaults a type change sets.
struct TypeChoice
{
    const char* name;
    ValueType type;
    std::int32_t width, displayWidth, twoBit;
};
constexpr std::array<TypeChoice, 5> kTypes{{
    {"Character", ValueType::Text, 10, 11, 0},
    {"Numeric", ValueType::NumericDouble, 10, 10, 2},
    {"Floating", ValueType::Double, 10, 10, 2},
    {"Logical", ValueType::Logical, 1, 5, 0},
    {"Date", ValueType::Date, 8, 8, 0},
}};
constexpr const char* kMemoName = "Memo";

/// Aggregation methods by code.
constexpr std::array<const char*, 8> kMethods{"Sum",   "Average", "Weighted average", "Minimum", "Maximum",
                                              "Count", "None",    "Common value"};
constexpr std::int32_t kMethodWeighted = 2;

constexpr std::int32_t kMaxTextWidth = 255, kMaxNumberWidth = 20, kMaxDecimals = 20, kMaxDisplayWidth = 255;
constexpr std::size_t kMaxDescription = 64;

std::int32_t Number(TbsHandle s, TbsFieldId f, TbsCode code)
{
    TbsValue value;
    TbsGetProperty(s, f, code, value);
    return value.number;
}

std::string Text(TbsHandle s, TbsFieldId f, TbsCode code)
{
    TbsValue value;
    TbsGetProperty(s, f, code, value);
    return value.text;
}

bool IsNumberType(std::int32_t type)
{
    return type == static_cast<std::int32_t>(ValueType::NumericDouble) ||
           type == static_cast<std::int32_t>(ValueType::Double);
}

bool IsMemo(TbsHandle s, TbsFieldId f)
{
    return Number(s, f, TbsCode::ValueType) == static_cast<std::int32_t>(ValueType::Memo);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool ParseNumber(const std::string& text, std::int32_t& out)
{
    const std::string t = Trimmed(text);
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(t);
    return true;
}

bool SetNumber(TbsHandle s, TbsFieldId f, TbsCode code, std::int32_t value)
{
    return TbsSetProperty(s, f, code, TbsValue::Number(value)) == 1;
}

bool SetWidth(TbsHandle s, TbsFieldId f, std::int32_t width)
{
    const std::int32_t type = Number(s, f, TbsCode::ValueType);
    const std::int32_t most =
        type == static_cast<std::int32_t>(ValueType::Text) ? kMaxTextWidth : kMaxNumberWidth;
    if (width <= 0 || width > most)
        return false;
    SetNumber(s, f, TbsCode::Width, width);
    if (Number(s, f, TbsCode::Decimals) > width - 1)
        SetNumber(s, f, TbsCode::Decimals, std::max(0, width - 1));
    return true;
}

bool SetType(TbsHandle s, TbsFieldId f, const std::string& text)
{
    const std::string upper = [&] {
        std::string t = Trimmed(text);
        return CaseUpperStr(t);
    }();
    for (const TypeChoice& choice : kTypes) {
        std::string name = choice.name;
        if (upper.empty() || CaseUpperStr(name).rfind(upper, 0) != 0)
            continue;
        SetNumber(s, f, TbsCode::ValueType, static_cast<std::int32_t>(choice.type));
        SetNumber(s, f, TbsCode::Width, choice.width);
        SetNumber(s, f, TbsCode::Decimals, 0);
        SetNumber(s, f, TbsCode::SmallNumber, choice.displayWidth);
        SetNumber(s, f, TbsCode::TwoBit, choice.twoBit);
        SetNumber(s, f, TbsCode::Nibble15, 0);
        TbsSetProperty(s, f, TbsCode::RelatedName, TbsValue::Text(""));
        return true;
    }
    return false;
}

bool SetMethod(TbsHandle s, TbsFieldId f, const std::string& text)
{
    std::string upper = Trimmed(text);
    CaseUpperStr(upper);
    for (std::size_t code = 0; code < kMethods.size(); ++code) {
        std::string name = kMethods[code];
        if (upper.empty() || CaseUpperStr(name).rfind(upper, 0) != 0)
            continue;
        SetNumber(s, f, TbsCode::Nibble15, static_cast<std::int32_t>(code));
        if (static_cast<std::int32_t>(code) != kMethodWeighted)
            TbsSetProperty(s, f, TbsCode::RelatedName, TbsValue::Text(""));
        return true;
    }
    return false;
}

/// The dialog's grid and structure while it runs.
struct DcolRun
{
    TbsHandle structure;
    int mode = kDcolNewTable;
    GridHandle grid;
};

bool DcolDataProc(DcolRun& run, const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op)
{
    const TbsFieldId field = TbsFieldAt(run.structure, row);
    if (!field || column.data >= kColumns.size())
        return false;
    const DcolColumn& spec = kColumns[column.data];
    const bool memo = IsMemo(run.structure, field);
    switch (op) {
    case GridOp::Get:
    case GridOp::DisplayText:
    case GridOp::EditBegin:
        if (spec.form == CellForm::Check) {
            if (op != GridOp::Get)
                return false;
            cell.SetLogical(Number(run.structure, field, spec.code) != 0 ? 1 : 0);
            return true;
        }
        return cell.SetText(DcolCellText(run.structure, field, static_cast<int>(column.data)));
    case GridOp::Put:
        if (spec.form != CellForm::Check || cell.kind != CellKind::Logical || memo)
            return false;
        return SetNumber(run.structure, field, spec.code, cell.Logical() != 0 ? 1 : 0);
    case GridOp::EditEnd: {
        if (cell.kind != CellKind::Text ||
            !DcolSetCell(run.structure, field, static_cast<int>(column.data), cell.Text()))
            return false;
        // A name typed in the last row adds the next empty row.
        if (spec.code == TbsCode::Name && row + 1 == TbsFieldCount(run.structure) &&
            TbsFieldCount(run.structure) < kTbsMaxFields && TbsAppendField(run.structure))
            GridSetRowCount(run.grid, TbsFieldCount(run.structure));
        GridRepaintRows(run.grid, row, row);
        return true;
    }
    case GridOp::Unavailable:
        if (memo)
            return true;
        if (spec.code == TbsCode::Width) {
            const std::int32_t type = Number(run.structure, field, TbsCode::ValueType);
            return type == static_cast<std::int32_t>(ValueType::Logical) ||
                   type == static_cast<std::int32_t>(ValueType::Date);
        }
        if (spec.code == TbsCode::Decimals)
            return !IsNumberType(Number(run.structure, field, TbsCode::ValueType));
        if (spec.code == TbsCode::RelatedName)
            return Number(run.structure, field, TbsCode::Nibble15) != kMethodWeighted;
        return false;
    default:
        return false;
    }
}

std::vector<GridColumn> GridColumns()
{
    std::vector<GridColumn> columns;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        GridColumn c;
        const bool check = kColumns[i].form == CellForm::Check;
        c.type = check ? GridColumnType::Check : GridColumnType::Text;
        c.kind = check ? CellKind::Logical : CellKind::Text;
        c.width = kColumns[i].width;
        c.flags = kGridColumnEditable;
        c.heading = MsgText(kColumns[i].heading);
        c.align = GridAlign::Left;
        c.data = static_cast<std::uint32_t>(i);
        columns.push_back(std::move(c));
    }
    return columns;
}

/// The state record of the Define Columns dialog: its controls hold no values.
struct DcolState
{
    std::uint32_t unused = 0;
};

struct NtabState
{
    char fileName[80] = {};
    char directory[256] = {};
    char description[80] = {};
};

bool Accept(DcolRun& run, TbsHandle original, Dialog& dialog)
{
    DcolTrimBlankRows(run.structure);
    DbTbsAccess access(*DbCurrentDatabase());
    const int flags = run.mode == kDcolNewTable ? kTbsLayerMustBeNew : 0;
    if (TbsValidate(&access, run.structure, flags) != TbsInvalid::Valid) {
        TbsAppendField(run.structure);
        GridSetRowCount(run.grid, TbsFieldCount(run.structure));
        return false;
    }
    std::uint32_t changes = 0;
    if (run.mode == kDcolExisting && TbsCompare(original, run.structure, changes) == 0 &&
        (changes & kTbsRebuild) != 0 &&
        MsgBox(DlgWindow(dialog), MsgText(kMsgDcolRebuildAsk), MsgText(kMsgDcolRebuildCaption),
               MsgBoxStyle::OkCancel | MsgBoxStyle::IconQuestion) != MsgBoxAnswer::Ok) {
        TbsAppendField(run.structure);
        GridSetRowCount(run.grid, TbsFieldCount(run.structure));
        return false;
    }
    WksSetModified();
    return true;
}

} // namespace

std::string DcolCellText(TbsHandle s, TbsFieldId f, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kColumns.size())
        return {};
    const DcolColumn& spec = kColumns[static_cast<std::size_t>(column)];
    switch (spec.form) {
    case CellForm::Text:
        return Text(s, f, spec.code);
    case CellForm::Number:
        return Text(s, f, TbsCode::Name).empty() && spec.code != TbsCode::Width
                   ? std::string()
                   : std::to_string(Number(s, f, spec.code));
    case CellForm::Check:
        return Number(s, f, spec.code) != 0 ? "1" : "0";
    case CellForm::Type: {
        const std::int32_t type = Number(s, f, TbsCode::ValueType);
        if (type == static_cast<std::int32_t>(ValueType::Memo))
            return kMemoName;
        for (const TypeChoice& choice : kTypes)
            if (static_cast<std::int32_t>(choice.type) == type)
                return choice.name;
        return {};
    }
    case CellForm::Method: {
        const std::int32_t code = Number(s, f, TbsCode::Nibble15);
        return code >= 0 && static_cast<std::size_t>(code) < kMethods.size()
                   ? kMethods[static_cast<std::size_t>(code)]
                   : kMethods[0];
    }
    }
    return {};
}

bool DcolSetCell(TbsHandle s, TbsFieldId f, int column, const std::string& text)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kColumns.size() || IsMemo(s, f))
        return false;
    const DcolColumn& spec = kColumns[static_cast<std::size_t>(column)];
    std::int32_t number = 0;
    switch (spec.code) {
    case TbsCode::Name: {
        std::string name = Trimmed(text);
        CaseUpperStr(name);
        if (TbsIsValidFieldName(name) != 1)
            return false;
        const bool named = !Trimmed(Text(s, f, TbsCode::Name)).empty();
        if (TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text(name)) != 1)
            return false;
        if (!named) // a new column shows in the table window
            SetNumber(s, f, TbsCode::Flag12, 1);
        return true;
    }
    case TbsCode::ValueType:
        return SetType(s, f, text);
    case TbsCode::Width:
        return ParseNumber(text, number) && SetWidth(s, f, number);
    case TbsCode::Decimals:
        return ParseNumber(text, number) && number <= kMaxDecimals &&
               number <= Number(s, f, TbsCode::Width) - 1 && SetNumber(s, f, TbsCode::Decimals, number);
    case TbsCode::SmallNumber:
        return ParseNumber(text, number) && number <= kMaxDisplayWidth && SetNumber(s, f, spec.code, number);
    case TbsCode::FirstText:
        return text.size() <= kMaxDescription && TbsSetProperty(s, f, spec.code, TbsValue::Text(text)) == 1;
    case TbsCode::Nibble15:
        return SetMethod(s, f, text);
    case TbsCode::RelatedName:
        return Number(s, f, TbsCode::Nibble15) == kMethodWeighted &&
               TbsSetProperty(s, f, spec.code, TbsValue::Text(Trimmed(text))) == 1;
    default:
        return false;
    }
}

void DcolTrimBlankRows(TbsHandle s)
{
    for (int n = TbsFieldCount(s); n > 0; --n) {
        const TbsFieldId field = TbsFieldAt(s, n - 1);
        if (!Trimmed(Text(s, field, TbsCode::Name)).empty())
            break;
        TbsDeleteField(s, field);
    }
}

void DcolRegisterDialogs()
{
    const auto notSaved = DlgControlFlags::NotSaved;
    DlgSchema schema{kDefineColumnsDialog, "defcols.ui", sizeof(DcolState), {}};
    schema.controls = {
        {kItemColumns, "Columns", DlgControlType::Area, {}, notSaved, 0, 0},
        {kItemInsert, "Insert", DlgControlType::Button, {}, notSaved, kInsertEvent, 0},
        {kItemDelete, "Delete", DlgControlType::Button, {}, notSaved, kDeleteEvent, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kAcceptEvent, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
    DlgSchema table{kNewTableDialog, "newtable.ui", sizeof(NtabState), {}};
    table.controls = {
        {kItemFileName, "FileName", DlgControlType::Edit, DlgBind(&NtabState::fileName), notSaved, 0, 0},
        {kItemDirectory, "Directory", DlgControlType::Edit, DlgBind(&NtabState::directory), notSaved, 0, 0},
        {kItemDescription, "Description", DlgControlType::Edit, DlgBind(&NtabState::description), notSaved, 0,
         0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kAcceptEvent, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(table));
}

bool DcolRunDialog(TbsHandle structure, int mode)
{
    if (DlgFindSchema(kDefineColumnsDialog) == nullptr)
        DcolRegisterDialogs();
    const TbsHandle original = TbsClone(structure);
    if (TbsFieldCount(structure) < kTbsMaxFields)
        TbsAppendField(structure);
    DcolRun run{structure, mode, {}};
    DcolState state;
    const int result =
        DlgModal(WindowFrame(), kDefineColumnsDialog, state, [&](Dialog& dialog, const DlgEvent& event) {
            if (event.Is(FrameworkEvent::DialogInit)) {
                run.grid = GridCreate(DlgItemWindow(dialog, kItemColumns), GridPlacement{0, 0, 0, 0},
                                      GridColumns(), TbsFieldCount(structure),
                                      [&run](const GridColumn& column, std::int32_t row, GridCell& cell,
                                             GridOp op) { return DcolDataProc(run, column, row, cell, op); },
                                      {});
                GridSetCurrentCell(run.grid, {0, 0});
                return std::intptr_t{1};
            }
            const auto current = GridCurrentCell(run.grid);
            const std::int32_t row = current ? current->row : -1;
            if (event.code == EventCode(kInsertEvent)) {
                const TbsFieldId at = TbsFieldAt(structure, row);
                if (!at || TbsFieldCount(structure) >= kTbsMaxFields ||
                    !TbsInsertField(structure, at, kTbsBefore)) {
                    PlatformBeep();
                    return std::intptr_t{1};
                }
                GridInsertRow(run.grid, row);
                GridRepaint(run.grid);
            } else if (event.code == EventCode(kDeleteEvent)) {
                const TbsFieldId at = TbsFieldAt(structure, row);
                if (!at || TbsFieldCount(structure) <= 1) {
                    PlatformBeep();
                    return std::intptr_t{1};
                }
                GridEndEdit(run.grid);
                TbsDeleteField(structure, at);
                GridSetRowCount(run.grid, TbsFieldCount(structure));
                GridRepaint(run.grid);
            } else if (event.code == EventCode(kAcceptEvent)) {
                GridEndEdit(run.grid);
                if (Accept(run, original, dialog))
                    DlgEnd(dialog, kDlgOk);
            }
            return std::intptr_t{1};
        });
    if (run.grid)
        GridDestroy(run.grid);
    DcolTrimBlankRows(structure);
    TbsDestroy(original);
    return result == kDlgOk;
}

TbsHandle DcolNewTableStructure()
{
    const TbsHandle s = TbsCreate();
    TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(1));
    const TbsFieldId id = TbsAppendField(s);
    SetType(s, id, "Character");
    TbsSetProperty(s, id, TbsCode::Name, TbsValue::Text("ID"));
    SetNumber(s, id, TbsCode::Width, 16);
    SetNumber(s, id, TbsCode::SmallNumber, 17);
    SetNumber(s, id, TbsCode::Flag12, 1);
    TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    return s;
}

LayerId NtabCreateTable(MapDatabase& db, const std::string& path, const std::string& description,
                        TbsHandle structure)
{
    TbsValue system;
    TbsGetProperty(structure, {}, TbsCode::CoordSys, system);
    const std::string* coordSys = system.text.empty() ? nullptr : &system.text;
    const FileHandle file = DbCreateFile(db, path, &description, coordSys, structure, 0);
    UndoDiscard();
    if (!file.Valid())
        return {};
    if (DbCommitFile(db, file) != DbResult::Ok) {
        DbCloseFile(db, file, 1);
        return {};
    }
    return LyrFileLayer(db, file.value);
}

TbsHandle DcolLoadLayer(MapDatabase& db, LayerId layer)
{
    const LayerId table = LyrTablePart(db, layer);
    if (!table.Valid())
        return {};
    const TbsHandle s = TbsCreate();
    DbTbsAccess access(db);
    if (TbsLoadFromTable(access, s, table.value, kTbsLoadAppend | kTbsLoadTable) <= 0) {
        TbsDestroy(s);
        return {};
    }
    return s;
}

bool DcolApplyToLayer(MapDatabase& db, LayerId layer, TbsHandle structure)
{
    const LayerId table = LyrTablePart(db, layer);
    if (!table.Valid())
        return false;
    DbTbsAccess access(db, SdbRestructureRun());
    const bool changed = TbsApplyToLayer(access, structure, LyrGetFileNo(db, table)) == 1;
    if (changed)
        UndoDiscard();
    return changed;
}

int DcolCmdDefineColumns()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 0;
    LayerId layer = TwActiveTableLayer();
    if (!layer.Valid() || !LyrTablePart(*db, layer).Valid()) {
        const DlgListHandle list = LyrListCreate(*db, LayerId{}, LayerMask::kAll & ~LayerMask::kHidden);
        layer = LpickRunSelectLayer(MsgText(kMsgDcolChooseLayer), list);
        if (list)
            DlgListFree(list);
    }
    if (!layer.Valid())
        return 0;
    const TbsHandle structure = DcolLoadLayer(*db, layer);
    if (!structure)
        return 0;
    int changed = 0;
    if (DcolRunDialog(structure, kDcolExisting))
        changed = DcolApplyToLayer(*db, layer, structure) ? 1 : 0;
    TbsDestroy(structure);
    ErrFlush();
    return changed;
}

int NtabCmdNewTable()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 0;
    if (DlgFindSchema(kNewTableDialog) == nullptr)
        DcolRegisterDialogs();
    NtabState state;
    const std::string dir =
        DlgDefaultDir().empty() ? std::filesystem::current_path().string() : DlgDefaultDir();
    std::strncpy(state.directory, dir.c_str(), sizeof state.directory - 1);
    LayerId created;
    DlgModal(WindowFrame(), kNewTableDialog, state, [&](Dialog& dialog, const DlgEvent& event) {
        if (event.code != EventCode(kAcceptEvent))
            return std::intptr_t{1};
        NtabState now;
        {
            const DlgStateLock lock(dialog);
            if (const auto* work = lock.As<NtabState>())
                now = *work;
        }
        const std::string name = Trimmed(now.fileName);
        std::string path = PathMake(Trimmed(now.directory), name, {});
        PathSetExt(path, kTableExtension);
        if (name.empty() || !std::filesystem::is_directory(Trimmed(now.directory))) {
            MsgBox(DlgWindow(dialog), MsgText(kMsgNtabBadName), MsgText(kMsgNtabCaption), MsgBoxStyle::Ok);
            return std::intptr_t{1};
        }
        if (DbFindOpenFile(*db, path, kFindWholePath).Valid()) {
            MsgBox(DlgWindow(dialog), MsgText(kMsgSameFile), MsgText(kMsgNtabCaption), MsgBoxStyle::IconStop);
            return std::intptr_t{1};
        }
        if (std::filesystem::exists(path) && !FdlgConfirmOverwrite(path))
            return std::intptr_t{1};
        const TbsHandle structure = DcolNewTableStructure();
        // The new table's layer is named after its file.
        std::string layerName = std::filesystem::path(path).stem().string();
        TbsSetProperty(structure, {}, TbsCode::LayerName, TbsValue::Text(CaseUpperStr(layerName)));
        if (DcolRunDialog(structure, kDcolNewTable)) {
            created = NtabCreateTable(*db, path, Trimmed(now.description), structure);
            if (!created.Valid())
                MsgBox(DlgWindow(dialog), MsgText(kMsgNtabFailed), MsgText(kMsgNtabCaption), MsgBoxStyle::Ok);
        }
        TbsDestroy(structure);
        if (created.Valid()) {
            WksSetModified();
            DlgEnd(dialog, kDlgOk);
        }
        return std::intptr_t{1};
    });
    ErrFlush();
    return created.Valid() ? 1 : 0;
}
