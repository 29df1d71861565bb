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
#include "platform/filedialog.h"
#include "platform/grid.h"
#include "platform/msgbox.h"
#include "platform/sysdir.h"
#include "platform/window.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/strbuf.h"
#include "sys/undo.h"
#include "tablestate.h"
#include "windows/fileopen.h"
#include "windows/layerpick.h"
#include "windows/saveas.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

constexpr std::uint16_t kItemColumns = 106, kItemInsert = 120, kItemDelete = 121;
constexpr std::uint16_t kItemKind = 101, kItemLayerName = 102, kItemDescriptionText = 103,
                        kItemCoordSys = 104, kItemLinkLayer = 110, kItemKeyColumn = 115, kItemXColumn = 118,
                        kItemYColumn = 119;
// Sent when the table kind changes; DEFCOLSFILTER answers by switching the items of the other
// kinds off.
constexpr std::uint16_t kKindEvent = 2725;
/// Text widths of the table-level settings, with the terminating NUL.
constexpr std::size_t kDcolNameMax = 33, kDcolFieldNameMax = 11, kDcolLayerNameMax = 17,
                      kDcolDescriptionMax = 66, kDcolCoordSysMax = 11;
/// The items that belong to one table kind only.
constexpr std::uint16_t kLinkedItems[] = {kItemLinkLayer};
constexpr std::uint16_t kPointItems[] = {kItemXColumn, kItemYColumn, kItemCoordSys};
// Both dialogs of this file put kAcceptEvent on OK. Each has its own filter, so the shared number
// does not mix them up.
constexpr std::uint16_t kInsertEvent = 2716, kDeleteEvent = 2717, kAcceptEvent = 2721;
constexpr std::uint16_t kNewTableDialog = 6067;
// These numbers overlap those of the Define Columns dialog: 101 is the file name here and the
// table kind there. An item number therefore means something only together with its dialog.
constexpr std::uint16_t kItemFileName = 101, kItemDirectory = 102, kItemDescription = 103, kItemCopy = 104,
                        kItemSource = 105, kItemCopyLink = 107, kItemBrowseFolder = 108;
constexpr std::uint16_t kCopyEvent = 2727, kBrowseFolderEvent = 2728;
// CheckedPath puts this extension on the typed name before it looks for an open or existing file.
constexpr const char* kTableExtension = ".dbf";

/// The grid's columns: the property each edits and how.
enum class CellForm
{
    Text,
    Number,
    // Check cells travel as logical values through Get and Put. The other forms are shown and
    // edited as text and are written at EditEnd.
    Check,
    // Type and method cells show a message text but store a code; typed text is matched to a code
    // by its beginning.
    Type,
    Method,
};
struct DcolColumn
{
    // The property that the column reads and writes. DcolSetCell chooses its checks by this code,
    // while DcolCellText chooses the display by the form.
    TbsCode code;
    CellForm form;
    MessageNumber heading;
    std::uint16_t width;
};
// The position in this array is the column number used everywhere: GridColumns stores it in each
// grid column, and DcolCellText, DcolChoices and DcolSetCell take it as their argument. Width, for
// instance, is column 2.
constexpr std::array<DcolColumn, 10> kColumns{{
    {TbsCode::Name, CellForm::Text, kMsgDcolHeadName, 12},
    {TbsCode::ValueType, CellForm::Type, kMsgDcolHeadType, 12},
    {TbsCode::Width, CellForm::Number, kMsgDcolHeadWidth, 5},
    {TbsCode::Decimals, CellForm::Number, kMsgDcolHeadDecimals, 6},
    {TbsCode::FirstText, CellForm::Text, kMsgDcolHeadDescription, 17},
    {TbsCode::Flag12, CellForm::Check, kMsgDcolHeadShown, 6},
    {TbsCode::Flag11, CellForm::Check, kMsgDcolHeadFixed, 6},
    {TbsCode::SmallNumber, CellForm::Number, kMsgDcolHeadDisplayWidth, 7},
    {TbsCode::Nibble15, CellForm::Method, kMsgDcolHeadMethod, 16},
    {TbsCode::RelatedName, CellForm::Text, kMsgDcolHeadRelated, 12},
}};

/// The types a column may take, with the defaults a type change sets.
struct TypeChoice
{
    MessageNumber name;
    ValueType type;
    // The stored width and the display width are separate: a logical column is stored in 1
    // character and displayed in 5.
    std::int32_t width, displayWidth, twoBit;
};
// Memo is left out, so it cannot be chosen as a type. DcolCellText names it on its own and
// DcolSetCell refuses every edit of such a column. The order here is both the order of the choice
// list and the order in which SetType tries the names.
constexpr std::array<TypeChoice, 5> kTypes{{
    {kMsgDcolTypeCharacter, ValueType::Text, 10, 11, 0},
    {kMsgDcolTypeNumeric, ValueType::NumericDouble, 10, 10, 2},
    {kMsgDcolTypeFloating, ValueType::Double, 10, 10, 2},
    {kMsgDcolTypeLogical, ValueType::Logical, 1, 5, 0},
    {kMsgDcolTypeDate, ValueType::Date, 8, 8, 0},
}};

/// Aggregation methods by code.
constexpr std::array<MessageNumber, 8> kMethods{
    kMsgDcolMethodSum,     kMsgDcolMethodAverage, kMsgDcolMethodWeighted, kMsgDcolMethodMinimum,
    kMsgDcolMethodMaximum, kMsgDcolMethodCount,   kMsgDcolMethodNone,     kMsgDcolMethodCommon};
// These are positions in kMethods and at the same time the stored codes, so the array's order must
// not change without them.
constexpr std::int32_t kMethodWeighted = 2, kMethodNone = 6, kMethodCommon = 7;

// The upper limits that SetWidth and DcolSetCell apply before a property is written. Decimals are
// further held below the column's width.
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

// The two number types are the ones that may have decimals and the full set of aggregation
// methods.
bool IsNumberType(std::int32_t type)
{
    return type == static_cast<std::int32_t>(ValueType::NumericDouble) ||
           type == static_cast<std::int32_t>(ValueType::Double);
}

bool IsMemo(TbsHandle s, TbsFieldId f)
{
    return Number(s, f, TbsCode::ValueType) == static_cast<std::int32_t>(ValueType::Memo);
}

// Removes spaces at both ends and no other characters, so a tab stays. "  AREA " gives "AREA", and
// a text of nothing but spaces gives an empty one.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Accepts plain digits only, so a sign or a decimal point is refused and the result is never
// negative. On refusal the output keeps its old value.
bool ParseNumber(const std::string& text, std::int32_t& out)
{
    const std::string t = Trimmed(text);
    // Nine digits are the most that surely fit: 999999999 is below the 32-bit limit of 2147483647,
    // so stoi cannot throw for range.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(t);
    return true;
}

bool SetNumber(TbsHandle s, TbsFieldId f, TbsCode code, std::int32_t value)
{
    return TbsSetProperty(s, f, code, TbsValue::Number(value)) == 1;
}

// Changes the width within the limit of the column's type and keeps the decimals below it. With 4
// decimals, a new width of 3 cuts them to 2, and a width of 1 cuts them to 0. A width of zero or
// past the limit changes nothing.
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

// Takes the first type whose name begins with the typed text, whatever its case, so a few letters
// are enough. Text that matches no type leaves the column as it was.
bool SetType(TbsHandle s, TbsFieldId f, const std::string& text)
{
    const std::string upper = [&] {
        std::string t = Trimmed(text);
        return CaseUpperStr(t);
    }();
    for (const TypeChoice& choice : kTypes) {
        std::string name = MsgText(choice.name);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Empty text is a prefix of every name and would pick the first type, so it
        // is excluded.
        if (upper.empty() || CaseUpperStr(name).rfind(upper, 0) != 0)
            continue;
        // The defaults replace all that depended on the old type, even when the same type is
        // entered again: a Character column widened to 40 goes back to 10.
        SetNumber(s, f, TbsCode::ValueType, static_cast<std::int32_t>(choice.type));
        SetNumber(s, f, TbsCode::Width, choice.width);
        SetNumber(s, f, TbsCode::Decimals, 0);
        SetNumber(s, f, TbsCode::SmallNumber, choice.displayWidth);
        SetNumber(s, f, TbsCode::TwoBit, choice.twoBit);
        // Code 0 is the sum. For a type that is not a number, DcolCellText shows this stored 0 as
        // the common value.
        SetNumber(s, f, TbsCode::Nibble15, 0);
        // The method is no longer the weighted one at this point, so a weight column must not stay
        // behind.
        TbsSetProperty(s, f, TbsCode::RelatedName, TbsValue::Text(""));
        return true;
    }
    return false;
}

/// The methods a column of a type may take: every one for numbers, else only none and the common
/// value (an aggregation turns any other into those).
std::vector<std::int32_t> MethodsOf(std::int32_t type)
{
    // The order of the codes is also the order in the choice list and the order in which SetMethod
    // looks for a match.
    if (IsNumberType(type))
        return {0, 1, 2, 3, 4, 5, 6, 7};
    return {kMethodNone, kMethodCommon};
}

// Matches typed text against the start of the method names, as SetType does, but only among the
// methods that the column's type allows. A text column can thus end up with code 6 or 7 and no
// other.
bool SetMethod(TbsHandle s, TbsFieldId f, const std::string& text)
{
    std::string upper = Trimmed(text);
    CaseUpperStr(upper);
    for (const std::int32_t code : MethodsOf(Number(s, f, TbsCode::ValueType))) {
        std::string name = MsgText(kMethods[static_cast<std::size_t>(code)]);
        if (upper.empty() || CaseUpperStr(name).rfind(upper, 0) != 0)
            continue;
        SetNumber(s, f, TbsCode::Nibble15, code);
        // Just the weighted method uses a second column. Clearing the name for the others keeps a
        // stale weight from coming back when the method is changed again.
        if (code != kMethodWeighted)
            TbsSetProperty(s, f, TbsCode::RelatedName, TbsValue::Text(""));
        return true;
    }
    return false;
}

/// The dialog's grid and structure while it runs.
struct DcolRun
{
    // Borrowed from the caller of DcolRunDialog and edited in place; this struct never destroys
    // it.
    TbsHandle structure;
    // Decides two things in Accept: whether the layer name must be new, and whether a rebuild has
    // to be confirmed.
    int mode = kDcolNewTable;
    // Created when the dialog starts and destroyed by DcolRunDialog after the modal loop. It is
    // empty until then.
    GridHandle grid;
    std::function<void()> namesChanged; // the field-name choices follow the names
};

// Answers the grid's requests by turning the row into the field at that position and the column's
// data into an entry of kColumns. Nothing is cached, so a change in the structure shows at the
// next repaint. For most requests false means refused or not supplied; for Unavailable it means
// that the cell can be edited.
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
            // A check cell has no text, so requests for display text or an editor are turned down.
            if (op != GridOp::Get)
                return false;
            cell.SetLogical(Number(run.structure, field, spec.code) != 0 ? 1 : 0);
            return true;
        }
        return cell.SetText(DcolCellText(run.structure, field, static_cast<int>(column.data)));
    case GridOp::Put:
        // Direct writes are for check cells alone. Text must come through EditEnd, where
        // DcolSetCell checks it.
        if (spec.form != CellForm::Check || cell.kind != CellKind::Logical || memo)
            return false;
        return SetNumber(run.structure, field, spec.code, cell.Logical() != 0 ? 1 : 0);
    case GridOp::EditEnd: {
        if (cell.kind != CellKind::Text ||
            !DcolSetCell(run.structure, field, static_cast<int>(column.data), cell.Text()))
            return false;
        // A renamed column must show up under its new name in the key and coordinate column lists.
        // The callback is set while the dialog starts.
        if (spec.code == TbsCode::Name && run.namesChanged)
            run.namesChanged();
        // A name typed in the last row adds the next empty row.
        if (spec.code == TbsCode::Name && row + 1 == TbsFieldCount(run.structure) &&
            TbsFieldCount(run.structure) < kTbsMaxFields && TbsAppendField(run.structure))
            GridSetRowCount(run.grid, TbsFieldCount(run.structure));
        // The whole row is repainted because one edit can change its neighbours: a new type resets
        // width, decimals and method, and a new method may clear the weight column.
        GridRepaintRows(run.grid, row, row);
        return true;
    }
    case GridOp::ListItem: {
        std::int32_t n = 0;
        // The index of the wanted item arrives as raw bytes in the cell's value. It is copied out
        // first, because SetText below puts the item's text into the same cell.
        std::memcpy(&n, cell.value.data(), sizeof n);
        const std::vector<std::string> items =
            DcolChoices(run.structure, field, static_cast<int>(column.data));
        // The list is rebuilt for each request, and an index outside it gives false. With five
        // types, indexes 0 to 4 give a text and 5 does not.
        return n >= 0 && static_cast<std::size_t>(n) < items.size() &&
               cell.SetText(items[static_cast<std::size_t>(n)]);
    }
    // True means that the cell cannot be edited. A memo column is closed in all its cells, in line
    // with DcolSetCell.
    case GridOp::Unavailable:
        if (memo)
            return true;
        if (spec.code == TbsCode::Width) {
            // Logical and date columns keep the widths that SetType gave them, 1 and 8.
            const std::int32_t type = Number(run.structure, field, TbsCode::ValueType);
            return type == static_cast<std::int32_t>(ValueType::Logical) ||
                   type == static_cast<std::int32_t>(ValueType::Date);
        }
        if (spec.code == TbsCode::Decimals)
            return !IsNumberType(Number(run.structure, field, TbsCode::ValueType));
        // The weight column opens once the method is the weighted average, the same condition
        // under which DcolSetCell accepts it.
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
        // The weight column is plain text in kColumns but gets a drop-down as well, filled by
        // DcolChoices with the structure's field names.
        const bool choice = kColumns[i].form == CellForm::Type || kColumns[i].form == CellForm::Method ||
                            kColumns[i].code == TbsCode::RelatedName;
        c.type = check ? GridColumnType::Check : choice ? GridColumnType::Choice : GridColumnType::Text;
        c.kind = check ? CellKind::Logical : CellKind::Text;
        c.width = kColumns[i].width;
        c.flags = kGridColumnEditable;
        c.heading = MsgText(kColumns[i].heading);
        c.align = GridAlign::Left;
        // This index leads DcolDataProc back to the entry in kColumns.
        c.data = static_cast<std::uint32_t>(i);
        columns.push_back(std::move(c));
    }
    return columns;
}

/// The state record of the Define Columns dialog: the table-level settings of the structure (the
/// columns themselves are edited in the grid, straight into the structure).
struct DcolState
{
    // One less than the structure's LinkKind, which runs from 1 to 3. ReadTableLevel and
    // WriteTableLevel convert between the two.
    std::int16_t kind = 0; // 0 plain table, 1 linked to a layer, 2 point table
    char linkLayer[kDcolNameMax] = {};
    // Room for ten characters and the NUL; the coordinate columns below have the same size.
    char keyColumn[kDcolFieldNameMax] = {};
    char xColumn[kDcolFieldNameMax] = {};
    char yColumn[kDcolFieldNameMax] = {};
    char layerName[kDcolLayerNameMax] = {};
    char description[kDcolDescriptionMax] = {};
    char coordSys[kDcolCoordSysMax] = {};
};

struct NtabState
{
    std::int16_t copy = 0;             // 1: copy the columns of an open table; 0: define new columns
    // An index into the files from OpenTables; -1 means that nothing is chosen. CheckedPath tests
    // the range before CopiedStructure uses it.
    std::int16_t source = -1;          // the open table whose columns are copied, in the list's order
    char linkLayer[kDcolNameMax] = {}; // the map layer a copy is linked to; empty for none
    char fileName[80] = {};
    char directory[256] = {};
    char description[80] = {};
};

// An empty field id addresses a property of the table itself instead of one of its columns.
std::string TableText(TbsHandle s, TbsCode code)
{
    TbsValue value;
    TbsGetProperty(s, {}, code, value);
    return Trimmed(value.text);
}

/// The geographic layers a table may be linked to, by full name.
std::vector<std::string> LinkLayerNames(MapDatabase& db)
{
    std::vector<std::string> names;
    // The mask drops the layers without a type, and the test of the file's kind below keeps those
    // of geographic files.
    const std::uint16_t mask = LayerMask::kAll & ~LayerMask::kNotype;
    for (LayerId layer = LyrNextByMask(db, mask, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, mask, layer))
        if (const LayerRecord* r = LyrPeek(db, layer);
            r != nullptr && r->file && r->file->kind == FileKind::Geographic)
            names.push_back(LyrGetNameText(db, layer, 3, kNameWithFile).value_or(""));
    return names;
}

/// The table-level settings of a structure in the dialog's record.
DcolState ReadTableLevel(TbsHandle s)
{
    DcolState state;
    TbsValue kind;
    TbsGetProperty(s, {}, TbsCode::LinkKind, kind);
    // Shifts LinkKind 1 to 3 down to the record's 0 to 2. A point table's 3 becomes 2, and an
    // unset 0 would become -1 but is held at 0, a plain table.
    state.kind = static_cast<std::int16_t>(std::clamp(kind.number - 1, 0, 2));
    StrCopyField(state.linkLayer, TableText(s, TbsCode::LinkLayer));
    StrCopyField(state.keyColumn, TableText(s, TbsCode::KeyColumn));
    StrCopyField(state.xColumn, TableText(s, TbsCode::XColumn));
    StrCopyField(state.yColumn, TableText(s, TbsCode::YColumn));
    StrCopyField(state.layerName, TableText(s, TbsCode::LayerName));
    StrCopyField(state.description, TableText(s, TbsCode::FurtherText));
    StrCopyField(state.coordSys, TableText(s, TbsCode::CoordSys));
    return state;
}

/// Writes the record's table-level settings into the structure; a linked table without a layer
/// name takes the default one.
void WriteTableLevel(TbsHandle s, DcolState state)
{
    // The record was passed by value, so the default name goes into the structure without
    // appearing in the dialog's own field.
    if (state.kind == 1 && Trimmed(state.layerName).empty())
        StrCopyField(state.layerName, MsgText(kMsgDcolLinkedLayerName));
    TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(state.kind + 1));
    TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text(Trimmed(state.layerName)));
    TbsSetProperty(s, {}, TbsCode::FurtherText, TbsValue::Text(Trimmed(state.description)));
    TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text(Trimmed(state.keyColumn)));
    TbsSetProperty(s, {}, TbsCode::XColumn, TbsValue::Text(Trimmed(state.xColumn)));
    TbsSetProperty(s, {}, TbsCode::YColumn, TbsValue::Text(Trimmed(state.yColumn)));
    TbsSetProperty(s, {}, TbsCode::CoordSys, TbsValue::Text(Trimmed(state.coordSys)));
    // For the other kinds the layer link in the structure is left as it came.
    if (state.kind == 1)
        TbsSetProperty(s, {}, TbsCode::LinkLayer, TbsValue::Text(Trimmed(state.linkLayer)));
}

// Makes a list of one column with one row for each text, in the given order, so a row number
// equals the index in the vector. The caller has to free it or hand it to a guard.
DlgListHandle TextList(const std::vector<std::string>& texts)
{
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    for (const std::string& text : texts)
        DlgListSetCell(list, DlgListAppendRow(list), 0, text, 0);
    return list;
}

/// Gives the field-name choices the structure's current names (and an empty entry for none).
void ResetFieldLists(Dialog& dialog, TbsHandle s)
{
    // Runs when the dialog starts, after a name is edited and after a column is deleted. Inserting
    // a row needs no refresh, since the new row has no name yet and DcolFieldNames skips it.
    std::vector<std::string> names = DcolFieldNames(s);
    names.emplace_back();
    const DlgListHandle list = TextList(names);
    // One list serves all three items and is released below once each has been refilled.
    for (const std::uint16_t item : {kItemKeyColumn, kItemXColumn, kItemYColumn}) {
        DlgAttachList(dialog, item, list);
        DlgRefill(dialog, item);
    }
    DlgListFree(list);
}

/// Enables the items of the chosen table kind; a structure that may not change keeps them all off.
void EnableTableItems(Dialog& dialog, TbsHandle s, bool anyGeoLayer)
{
    TbsValue readOnly;
    TbsGetProperty(s, {}, TbsCode::TableReadOnly, readOnly);
    const bool fixed = readOnly.number != 0;
    std::int16_t kind = 0;
    {
        // The kind is copied out in its own block, so the lock on the record is gone before any
        // item is switched.
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<DcolState>())
            kind = work->kind;
    }
    for (const std::uint16_t item : {kItemKind, kItemKeyColumn, kItemLayerName, kItemDescriptionText})
        DlgEnableItem(dialog, item, !fixed);
    // Linking also needs an open geographic layer; without one the item stays off even for a
    // linked table.
    for (const std::uint16_t item : kLinkedItems)
        DlgEnableItem(dialog, item, !fixed && kind == 1 && anyGeoLayer);
    for (const std::uint16_t item : kPointItems)
        DlgEnableItem(dialog, item, !fixed && kind == 2);
}

// Moves the dialog's record into the structure and decides whether OK may end the dialog. True
// leaves the structure without its empty last rows. False puts one empty row back, so that the
// grid again ends with a place to type.
bool Accept(DcolRun& run, TbsHandle original, Dialog& dialog)
{
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<DcolState>())
            WriteTableLevel(run.structure, *work);
    }
    // This has to come before the validation and the comparison, or the empty row would count as a
    // column without a name and as a change.
    DcolTrimBlankRows(run.structure);
    DbTbsAccess access(*DbCurrentDatabase());
    const int flags = run.mode == kDcolNewTable ? kTbsLayerMustBeNew : 0;
    if (TbsValidate(&access, run.structure, flags) != TbsInvalid::Valid) {
        TbsAppendField(run.structure);
        GridSetRowCount(run.grid, TbsFieldCount(run.structure));
        return false;
    }
    // The question is asked just for an existing table whose changes call for a rebuild. Any
    // answer but OK returns to the dialog with all edits kept.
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

/// The open tables (plain, linked and point tables), in file order.
std::vector<FileHandle> OpenTables(MapDatabase& db)
{
    // The order matters: FdlgNewTable fills the list of names from this vector, and the chosen row
    // is used as an index into it.
    std::vector<FileHandle> files;
    for (FileHandle file = DbNextFileByMask(db, FileHandle{}, kMaskAllTables); file.Valid();
         file = DbNextFileByMask(db, file, kMaskAllTables))
        files.push_back(file);
    return files;
}

/// The structure of a new table that copies the columns of an open one: linked to the chosen map
/// layer when one was chosen, a point table when the source is one, else a plain table. None when
/// the columns cannot be read.
TbsHandle CopiedStructure(MapDatabase& db, const std::vector<FileHandle>& sources, const NtabState& state)
{
    // Relies on CheckedPath having confirmed that the index is in range; there is no test here.
    const FileHandle source = sources[static_cast<std::size_t>(state.source)];
    const TbsHandle s = TbsCreate();
    DbTbsAccess access(db);
    if (TbsLoadFromLayer(access, s, source.value, kTbsLoadSkip) <= 0) {
        TbsDestroy(s);
        return {};
    }
    // This brings in the source's table-level settings, among them the LinkKind read next, so the
    // overrides below have to follow it.
    TbsLoadTableProps(access, LyrFileLayer(db, source.value).value, s);
    TbsValue kind;
    TbsGetProperty(s, {}, TbsCode::LinkKind, kind);
    // A chosen map layer wins over the source's own kind, even for a point table. Without one a
    // point table keeps its 3, while a linked source, kind 2, becomes a plain table.
    if (!Trimmed(state.linkLayer).empty()) {
        TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(2));
        TbsSetProperty(s, {}, TbsCode::LinkLayer, TbsValue::Text(Trimmed(state.linkLayer)));
    } else if (kind.number != 3) {
        TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(1));
    }
    return s;
}

} // namespace

// Gives the text that the grid shows for one property. It may differ from what is stored, and it
// never writes to the structure. A column number out of range gives an empty text.
std::string DcolCellText(TbsHandle s, TbsFieldId f, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kColumns.size())
        return {};
    const DcolColumn& spec = kColumns[static_cast<std::size_t>(column)];
    switch (spec.form) {
    case CellForm::Text:
        return Text(s, f, spec.code);
    case CellForm::Number:
        // In a row without a name the decimals and the display width stay blank instead of showing
        // numbers for a column that does not exist yet. The width is shown even there.
        return Text(s, f, TbsCode::Name).empty() && spec.code != TbsCode::Width
                   ? std::string()
                   : std::to_string(Number(s, f, spec.code));
    case CellForm::Check:
        return Number(s, f, spec.code) != 0 ? "1" : "0";
    case CellForm::Type: {
        const std::int32_t type = Number(s, f, TbsCode::ValueType);
        // Needs its own test because kTypes has no memo entry, and the loop below would end in an
        // empty text.
        if (type == static_cast<std::int32_t>(ValueType::Memo))
            return MsgText(kMsgDcolTypeMemo);
        for (const TypeChoice& choice : kTypes)
            if (static_cast<std::int32_t>(choice.type) == type)
                return MsgText(choice.name);
        return {};
    }
    case CellForm::Method: {
        // The translation affects the display alone. A date column that stores 0 reads as the
        // common value and one that stores 1 reads as none, while both codes stay as they are.
        std::int32_t code = Number(s, f, TbsCode::Nibble15);
        // Text, dates and logicals are never summed: an aggregation takes average as none and
        // any other method as the common value, and the cell says so.
        if (!IsNumberType(Number(s, f, TbsCode::ValueType)) && code != kMethodNone)
            code = code == 1 ? kMethodNone : kMethodCommon;
        // A code outside the table is shown as the sum rather than read past the end of the array.
        return MsgText(code >= 0 && static_cast<std::size_t>(code) < kMethods.size()
                           ? kMethods[static_cast<std::size_t>(code)]
                           : kMethods[0]);
    }
    }
    return {};
}

// Collects the trimmed names in column order. Rows without a name are skipped, so an index here
// may differ from the field's position in the structure.
std::vector<std::string> DcolFieldNames(TbsHandle s)
{
    std::vector<std::string> names;
    for (int i = 0; i < TbsFieldCount(s); ++i)
        if (std::string name = Trimmed(Text(s, TbsFieldAt(s, i), TbsCode::Name)); !name.empty())
            names.push_back(std::move(name));
    return names;
}

// Supplies the drop-down texts for the type, method and weight columns; any other column gives an
// empty list. The grid asks for the items one by one through DcolDataProc.
std::vector<std::string> DcolChoices(TbsHandle s, TbsFieldId f, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kColumns.size())
        return {};
    const DcolColumn& spec = kColumns[static_cast<std::size_t>(column)];
    std::vector<std::string> items;
    if (spec.form == CellForm::Type) {
        for (const TypeChoice& choice : kTypes)
            items.push_back(MsgText(choice.name));
    } else if (spec.form == CellForm::Method) {
        for (const std::int32_t code : MethodsOf(Number(s, f, TbsCode::ValueType)))
            items.push_back(MsgText(kMethods[static_cast<std::size_t>(code)]));
    } else if (spec.code == TbsCode::RelatedName) {
        items = DcolFieldNames(s);
        items.emplace_back(); // no weight column
    }
    return items;
}

// Checks one cell's text by the rules of its property and writes it if it passes. Tests come
// before the write, so a refusal leaves the old value. Columns of memo type are refused as a
// whole.
bool DcolSetCell(TbsHandle s, TbsFieldId f, int column, const std::string& text)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kColumns.size() || IsMemo(s, f))
        return false;
    const DcolColumn& spec = kColumns[static_cast<std::size_t>(column)];
    std::int32_t number = 0;
    switch (spec.code) {
    case TbsCode::Name: {
        // Names are stored trimmed and in upper case: " pop90 " becomes "POP90" before its
        // validity is tested.
        std::string name = Trimmed(text);
        CaseUpperStr(name);
        if (TbsIsValidFieldName(name) != 1)
            return false;
        // Must be read before the new name is written, because afterwards every column would look
        // as if it already had one. Renaming thus leaves the shown mark as the user set it.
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
        // The decimals must stay below the width as well as within their own limit. A width of 10
        // allows up to 9, and a column 1 wide allows 0. SetWidth keeps the same rule when the
        // width shrinks later.
        return ParseNumber(text, number) && number <= kMaxDecimals &&
               number <= Number(s, f, TbsCode::Width) - 1 && SetNumber(s, f, TbsCode::Decimals, number);
    case TbsCode::SmallNumber:
        return ParseNumber(text, number) && number <= kMaxDisplayWidth && SetNumber(s, f, spec.code, number);
    case TbsCode::FirstText:
        // The description is stored as typed, spaces included. The limit of 64 counts bytes, so
        // accented letters in UTF-8 use up more than one each.
        return text.size() <= kMaxDescription && TbsSetProperty(s, f, spec.code, TbsValue::Text(text)) == 1;
    case TbsCode::Nibble15:
        return SetMethod(s, f, text);
    case TbsCode::RelatedName:
        // The weight column can be set only after the weighted method, since SetMethod clears it
        // for any other.
        return Number(s, f, TbsCode::Nibble15) == kMethodWeighted &&
               TbsSetProperty(s, f, spec.code, TbsValue::Text(Trimmed(text))) == 1;
    default:
        return false;
    }
}

// Works from the end and stops at the first column that has a name. The names A, blank, B, blank,
// blank leave A, blank, B, so an empty row in the middle still reaches the validation.
void DcolTrimBlankRows(TbsHandle s)
{
    for (int n = TbsFieldCount(s); n > 0; --n) {
        const TbsFieldId field = TbsFieldAt(s, n - 1);
        if (!Trimmed(Text(s, field, TbsCode::Name)).empty())
            break;
        TbsDeleteField(s, field);
    }
}

// Registers both dialogs of this file in one go, so whichever of them is opened first makes the
// other ready too.
void DcolRegisterDialogs()
{
    const auto notSaved = DlgControlFlags::NotSaved;
    DlgSchema schema{kDefineColumnsDialog, "defcols.ui", sizeof(DcolState), {}};
    // The grid's place is a bare area without a bound field, as the columns are not part of the
    // record. OK sends kAcceptEvent, which lets the filter keep the dialog open when the structure
    // is refused.
    schema.controls = {
        {kItemKind, "TableKind", DlgControlType::Combo, DlgBind(&DcolState::kind), notSaved, kKindEvent, 0},
        {kItemLinkLayer, "LinkLayer", DlgControlType::Combo, DlgBind(&DcolState::linkLayer), notSaved, 0, 0},
        {kItemKeyColumn, "KeyColumn", DlgControlType::Combo, DlgBind(&DcolState::keyColumn), notSaved, 0, 0},
        {kItemXColumn, "XColumn", DlgControlType::Combo, DlgBind(&DcolState::xColumn), notSaved, 0, 0},
        {kItemYColumn, "YColumn", DlgControlType::Combo, DlgBind(&DcolState::yColumn), notSaved, 0, 0},
        {kItemCoordSys, "CoordSys", DlgControlType::Edit, DlgBind(&DcolState::coordSys), notSaved, 0, 0},
        {kItemLayerName, "LayerName", DlgControlType::Edit, DlgBind(&DcolState::layerName), notSaved, 0, 0},
        {kItemDescriptionText, "TableDescription", DlgControlType::Edit, DlgBind(&DcolState::description),
         notSaved, 0, 0},
        {kItemColumns, "Columns", DlgControlType::Area, {}, notSaved, 0, 0},
        {kItemInsert, "Insert", DlgControlType::Button, {}, notSaved, kInsertEvent, 0},
        {kItemDelete, "Delete", DlgControlType::Button, {}, notSaved, kDeleteEvent, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kAcceptEvent, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
    DlgSchema table{kNewTableDialog, "newtable.ui", sizeof(NtabState), {}};
    table.controls = {
        {kItemCopy, "CopyColumns", DlgControlType::Check, DlgBind(&NtabState::copy), notSaved, kCopyEvent, 0},
        {kItemSource, "SourceTable", DlgControlType::Combo, DlgBind(&NtabState::source), notSaved, 0, 0},
        {kItemCopyLink, "CopyLinkLayer", DlgControlType::Combo, DlgBind(&NtabState::linkLayer), notSaved, 0,
         0},
        {kItemFileName, "FileName", DlgControlType::Edit, DlgBind(&NtabState::fileName), notSaved, 0, 0},
        {kItemDirectory, "Directory", DlgControlType::Edit, DlgBind(&NtabState::directory), notSaved, 0, 0},
        {kItemBrowseFolder, "BrowseFolder", DlgControlType::Button, {}, notSaved, kBrowseFolderEvent, 0},
        {kItemDescription, "Description", DlgControlType::Edit, DlgBind(&NtabState::description), notSaved, 0,
         0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kAcceptEvent, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(table));
}

namespace {

/// What the dialog's filter works with besides its record.
struct DcolDialogContext
{
    // Refers to a local of DcolRunDialog, which stays alive until the modal loop has ended and the
    // grid is destroyed.
    DcolRun& run;
    TbsHandle original; // the structure as it came, which OK compares with
    DlgListHandle layerList;
    bool anyLayer;
};

/// The dialog's filter: builds the grid of the columns, inserts and deletes rows, greys the
/// table-level items of the other kinds, and on OK ends the dialog only when the columns are good.
std::intptr_t DEFCOLSFILTER(DcolDialogContext& context, Dialog& dialog, const DlgEvent& event)
{
    DcolRun& run = context.run;
    const TbsHandle structure = run.structure;
    if (event.Is(FrameworkEvent::DialogInit)) {
        // The lists are attached and filled before the items are switched on or off for the table
        // kind that the structure came with.
        DlgAttachList(dialog, kItemLinkLayer, context.layerList);
        DlgRefill(dialog, kItemLinkLayer);
        ResetFieldLists(dialog, structure);
        EnableTableItems(dialog, structure, context.anyLayer);
        // Holds a reference to the dialog, so it may be called only while the dialog runs.
        // DcolDataProc calls it after a name has been accepted.
        run.namesChanged = [&dialog, structure] { ResetFieldLists(dialog, structure); };
        run.grid = GridCreate(DlgItemWindow(dialog, kItemColumns), GridPlacement{0, 0, 0, 0}, GridColumns(),
                              TbsFieldCount(structure),
                              [&run](const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op) {
                                  return DcolDataProc(run, column, row, cell, op);
                              },
                              {});
        GridSetCurrentCell(run.grid, {0, 0});
        GridFocus(run.grid);
        return 1;
    }
    if (event.code == EventCode(kKindEvent)) {
        EnableTableItems(dialog, structure, context.anyLayer);
        return 1;
    }
    const auto current = GridCurrentCell(run.grid);
    // -1 stands for no current cell. Insert and Delete count on TbsFieldAt giving no field for it,
    // and then they just beep.
    const std::int32_t row = current ? current->row : -1;
    if (event.code == EventCode(kInsertEvent)) {
        const TbsFieldId at = TbsFieldAt(structure, row);
        // The new row goes in front of the current one, so the empty row at the end stays last. A
        // structure that is already full is refused with a beep.
        if (!at || TbsFieldCount(structure) >= kTbsMaxFields || !TbsInsertField(structure, at, kTbsBefore)) {
            PlatformBeep();
            return 1;
        }
        GridInsertRow(run.grid, row);
        GridRepaint(run.grid);
    } else if (event.code == EventCode(kDeleteEvent)) {
        const TbsFieldId at = TbsFieldAt(structure, row);
        // The last remaining column cannot be deleted, which keeps at least one row in the grid.
        if (!at || TbsFieldCount(structure) <= 1) {
            PlatformBeep();
            return 1;
        }
        // An open edit is finished while its row still maps to the same field. Finished after the
        // deletion, its text would land in the column that moved up into that row.
        GridEndEdit(run.grid);
        TbsDeleteField(structure, at);
        GridSetRowCount(run.grid, TbsFieldCount(structure));
        GridRepaint(run.grid);
        ResetFieldLists(dialog, structure);
    } else if (event.code == EventCode(kAcceptEvent)) {
        // Brings a text that is still being typed into the structure, so that Accept validates
        // what the user sees.
        GridEndEdit(run.grid);
        if (Accept(run, context.original, dialog))
            DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

// Runs the dialog directly on the caller's structure. A Cancel does not undo the edits already
// made, so on false the caller has to throw the structure away, as both callers here do.
bool DcolRunDialog(TbsHandle structure, int mode)
{
    if (DlgFindSchema(kDefineColumnsDialog) == nullptr)
        DcolRegisterDialogs();
    // Cloned before the empty row is added, so the comparison in Accept sees the columns as they
    // came.
    const TbsHandle original = TbsClone(structure);
    if (TbsFieldCount(structure) < kTbsMaxFields)
        TbsAppendField(structure);
    DcolRun run{structure, mode, {}, {}};
    DcolState state = ReadTableLevel(structure);
    MapDatabase* db = DbCurrentDatabase();
    const std::vector<std::string> layerNames =
        db != nullptr ? LinkLayerNames(*db) : std::vector<std::string>{};
    const DlgListHandle layerList = TextList(layerNames);
    DcolDialogContext context{run, original, layerList, !layerNames.empty()};
    const int result = DlgModal(
        WindowFrame(), kDefineColumnsDialog, state,
        [&context](Dialog& dialog, const DlgEvent& event) { return DEFCOLSFILTER(context, dialog, event); });
    // The grid exists only if the filter got as far as creating it.
    if (run.grid)
        GridDestroy(run.grid);
    DlgListFree(layerList);
    // Needed after a Cancel as well, since the empty row for typing is still there then.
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
    // The widths have to follow SetType, which has just set 10 and 11 for a Character column and
    // would overwrite these.
    SetNumber(s, id, TbsCode::Width, 16);
    SetNumber(s, id, TbsCode::SmallNumber, 17);
    SetNumber(s, id, TbsCode::Flag12, 1);
    TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    return s;
}

// Creates the file and commits it at once. An invalid layer reports failure at either step. The
// structure stays with the caller, who destroys it in both cases.
LayerId NtabCreateTable(MapDatabase& db, const std::string& path, const std::string& description,
                        TbsHandle structure)
{
    TbsValue system;
    TbsGetProperty(structure, {}, TbsCode::CoordSys, system);
    // Null says that there is no coordinate system. Otherwise the pointer leads into the local
    // value, which outlives the call below.
    const std::string* coordSys = system.text.empty() ? nullptr : &system.text;
    const FileHandle file = DbCreateFile(db, path, &description, coordSys, structure, 0);
    UndoDiscard();
    if (!file.Valid())
        return {};
    // A file that was created but could not be committed is closed again, so a failed table does
    // not stay open.
    if (DbCommitFile(db, file) != DbResult::Ok) {
        DbCloseFile(db, file, 1);
        return {};
    }
    return LyrFileLayer(db, file.value);
}

// Reads the columns of the layer's table part into a new structure, which the caller must destroy.
// A layer without a table, or one that cannot be read, gives an empty handle.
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

// The way back from DcolLoadLayer: the edited structure is applied to the file of the layer's
// table part. The undo history is dropped only when the change went through.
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

namespace {

/// The layers whose columns can be defined: the visible layers with a linked table, then every
/// visible table of points or plain table. A geographic layer without a table has none to define.
DlgListHandle DcolLayersWithColumns(MapDatabase& db)
{
    namespace M = LayerMask;
    constexpr std::uint16_t kAnyState = M::kReadOnly | M::kWritable | M::kVisible;
    constexpr std::uint16_t kWithTable =
        M::kRegion | M::kLine | M::kPoint | M::kDpoint | M::kNotype | M::kLinked | kAnyState;
    constexpr std::uint16_t kTables = M::kDpoint | M::kNotype | M::kLinked | M::kNotLinked | kAnyState;
    const DlgListHandle list = LyrListCreate(db, LayerId{}, kWithTable);
    if (!list)
        return list;
    // A linked table or a point table matches both masks, so each layer is looked up in the list
    // before it is added and none appears twice.
    for (LayerId layer = LyrNextByMask(db, kTables, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, kTables, layer))
        if (LyrListFindLayer(db, list, layer, 0) < 0)
            LyrListAddRow(db, list, layer);
    return list;
}

} // namespace

int DcolCmdDefineColumns()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 0;
    const DlgListHandle list = DcolLayersWithColumns(*db);
    // The active table window's layer is taken without asking if it is in the list. Otherwise the
    // user picks one, and an invalid layer from that choice ends the command.
    LayerId layer = TwActiveTableLayer();
    if (!list || LyrListFindLayer(*db, list, layer, 0) < 0)
        layer = LpickRunSelectLayer(MsgText(kMsgDcolChooseLayer), list, HelpContext::DefineColumnsLayer);
    if (list)
        DlgListFree(list);
    if (!layer.Valid())
        return 0;
    const TbsHandle structure = DcolLoadLayer(*db, layer);
    if (!structure)
        return 0;
    int changed = 0;
    // The edits reach the file only after OK. On Cancel the structure, changed or not, is simply
    // destroyed.
    if (DcolRunDialog(structure, kDcolExisting))
        changed = DcolApplyToLayer(*db, layer, structure) ? 1 : 0;
    TbsDestroy(structure);
    ErrFlush();
    return changed;
}

namespace {

/// True for a directory that the user can write into and that is not the program's own: the
/// system directory holds the shipped samples, which are never changed in place.
bool UsableForNewFiles(const std::string& directory)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (directory.empty() || !fs::is_directory(directory, error) || ::access(directory.c_str(), W_OK) != 0)
        return false;
    // Both paths are resolved through links and dots first, so that two spellings of one directory
    // compare as equal. With the error argument a failure gives an empty path instead of an
    // exception.
    const fs::path system = fs::weakly_canonical(PlatformSystemDir(), error);
    const fs::path here = fs::weakly_canonical(directory, error);
    // Compares whole path components. With /opt/app as the system directory, /opt/app/samples
    // matches to its end and is refused, while /opt/application differs in the second name and is
    // usable.
    const auto [end, at] = std::mismatch(system.begin(), system.end(), here.begin(), here.end());
    return system.empty() || end != system.end();
}

/// Lets the user choose the folder of the new table in a folder dialog that starts at the typed one.
void BrowseFolder(Dialog& dialog)
{
    std::string start;
    {
        // The lock covers just the copy of the start folder and is released before the folder
        // dialog runs.
        const DlgStateLock lock(dialog);
        if (const auto* state = lock.As<NtabState>())
            start = state->directory;
    }
    const std::optional<std::string> chosen = FdlgChooseFolder(DlgWindow(dialog), start);
    if (!chosen)
        return;
    {
        const DlgStateLock lock(dialog);
        if (auto* state = lock.As<NtabState>()) {
            // Clearing the field first removes the rest of a longer old path. The copy stops at
            // 255 bytes, so the last byte stays zero and ends the text.
            std::memset(state->directory, 0, sizeof state->directory);
            std::memcpy(state->directory, chosen->data(),
                        std::min(chosen->size(), sizeof state->directory - 1));
        }
    }
    DlgRefill(dialog, kItemDirectory);
}

/// Where a new table goes unless the user says otherwise: the open project's folder, else the
/// folder the file dialogs open in, else the user's documents, else the current directory.
std::string NewTableDirectory()
{
    const std::string project = WksGetProjectName();
    std::vector<std::string> candidates;
    // An untitled project has no folder of its own to offer, so it adds no candidate.
    if (!project.empty() && !WksIsUntitledName(project))
        candidates.push_back(PathSplit(project).dir);
    candidates.push_back(DlgDefaultDir());
    candidates.push_back(PlatformUserDocumentsDir());
    for (const std::string& directory : candidates)
        if (UsableForNewFiles(directory))
            return directory;
    // The last resort is returned without the test that the other candidates had to pass.
    return std::filesystem::current_path().string();
}

/// The path of the table that the dialog's state names, or nothing (the user told why) when no
/// source is chosen for a copy, the name or folder is not one, the file is open, or the user
/// would not overwrite it.
std::optional<std::string> CheckedPath(Dialog& dialog, MapDatabase& db,
                                       const std::vector<FileHandle>& sources, const NtabState& now)
{
    // Shows the message and yields the empty result, so that each refusal below is a single
    // return.
    const auto refuse = [&dialog](MessageNumber message, MsgBoxStyle style) {
        MsgBox(DlgWindow(dialog), MsgText(message), MsgText(kMsgNtabCaption), style);
        return std::nullopt;
    };
    if (now.copy != 0 && (now.source < 0 || static_cast<std::size_t>(now.source) >= sources.size()))
        return refuse(kMsgNtabNoSource, MsgBoxStyle::Ok);
    const std::string name = Trimmed(now.fileName);
    std::string path = PathMake(Trimmed(now.directory), name, {});
    PathSetExt(path, kTableExtension);
    if (name.empty() || !std::filesystem::is_directory(Trimmed(now.directory)))
        return refuse(kMsgNtabBadName, MsgBoxStyle::Ok);
    // Comes before the question about overwriting, so the user is not asked to replace a table
    // that is open.
    if (DbFindOpenFile(db, path, kFindWholePath).Valid())
        return refuse(kMsgSameFile, MsgBoxStyle::IconStop);
    if (std::filesystem::exists(path) && !FdlgConfirmOverwrite(path))
        return std::nullopt;
    return path;
}

/// Makes the table at the path: with a copy of the chosen source's columns, or with the columns
/// the user defines in the Define Columns dialog. Its layer is named after its file. The new
/// layer, or none (a failure told) when the user cancelled or it could not be made.
LayerId CreateNamedTable(Dialog& dialog, MapDatabase& db, const std::vector<FileHandle>& sources,
                         const NtabState& now, const std::string& path)
{
    TbsHandle structure;
    bool defined = false;
    if (now.copy != 0) {
        structure = CopiedStructure(db, sources, now);
        // A copied structure counts as defined, which skips the Define Columns dialog below.
        defined = static_cast<bool>(structure);
    } else {
        structure = DcolNewTableStructure();
    }
    std::string layerName = std::filesystem::path(path).stem().string();
    // The file /data/roads.dbf gives the layer name ROADS. It is set before the dialog runs, so it
    // appears there and the user can still change it.
    if (structure)
        TbsSetProperty(structure, {}, TbsCode::LayerName, TbsValue::Text(CaseUpperStr(layerName)));
    if (structure && !defined)
        defined = DcolRunDialog(structure, kDcolNewTable);
    LayerId created;
    // Cancelling Define Columns leaves this false; nothing is created and no message appears.
    if (defined) {
        created = NtabCreateTable(db, path, Trimmed(now.description), structure);
        if (!created.Valid())
            MsgBox(DlgWindow(dialog), MsgText(kMsgNtabFailed), MsgText(kMsgNtabCaption), MsgBoxStyle::Ok);
    }
    if (structure)
        TbsDestroy(structure);
    return created;
}

/// What the New Table dialog's filter works with besides its record.
struct NtabDialogContext
{
    MapDatabase& db;
    const std::vector<FileHandle>& sources;
    DlgListHandle sourceList;
    DlgListHandle layerList;
    bool anyLinkLayer;
    // Carries the result out of the modal loop to FdlgNewTable; it stays invalid when the user
    // cancels.
    LayerId created; // the new table's layer once it is made
};

/// Copying columns needs an open table; the source and the link layer are chosen only then.
void EnableCopyItems(Dialog& dialog, const NtabDialogContext& context)
{
    std::int16_t copy = 0;
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<NtabState>())
            copy = work->copy;
    }
    // With no table open the check box itself is off, so the copy mark stays 0 and the two items
    // below stay off as well.
    DlgEnableItem(dialog, kItemCopy, !context.sources.empty());
    DlgEnableItem(dialog, kItemSource, copy != 0);
    DlgEnableItem(dialog, kItemCopyLink, copy != 0 && context.anyLinkLayer);
}

/// The dialog's filter: fills the lists, browses for the folder, and on OK makes the table,
/// ending the dialog only when it was made.
std::intptr_t NEWTABLEFILTER(NtabDialogContext& context, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        DlgAttachList(dialog, kItemSource, context.sourceList);
        DlgRefill(dialog, kItemSource);
        DlgAttachList(dialog, kItemCopyLink, context.layerList);
        DlgRefill(dialog, kItemCopyLink);
        EnableCopyItems(dialog, context);
        return 1;
    }
    if (event.code == EventCode(kCopyEvent)) {
        EnableCopyItems(dialog, context);
        return 1;
    }
    if (event.code == EventCode(kBrowseFolderEvent)) {
        BrowseFolder(dialog);
        return 1;
    }
    if (event.code != EventCode(kAcceptEvent))
        return 1;
    // The filter works on its own copy of the record, because the steps below open message boxes
    // and even another dialog, and the lock must not last that long.
    NtabState now;
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<NtabState>())
            now = *work;
    }
    if (const std::optional<std::string> path = CheckedPath(dialog, context.db, context.sources, now)) {
        context.created = CreateNamedTable(dialog, context.db, context.sources, now, *path);
        // After a failure or a cancelled Define Columns the dialog stays open with its entries,
        // and the user can try again.
        if (context.created.Valid()) {
            WksSetModified();
            DlgEnd(dialog, kDlgOk);
        }
    }
    return 1;
}

} // namespace

LayerId FdlgNewTable(WindowHandle owner)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return {};
    if (DlgFindSchema(kNewTableDialog) == nullptr)
        DcolRegisterDialogs();
    NtabState state;
    const std::string dir = NewTableDirectory();
    // Copies at most 255 bytes into a field that starts out all zero, so the text is ended even
    // when the path is cut.
    std::strncpy(state.directory, dir.c_str(), sizeof state.directory - 1);
    const std::vector<FileHandle> sources = OpenTables(*db);
    // The names keep the order of the files, which makes the chosen row a valid index into
    // sources.
    std::vector<std::string> sourceNames;
    for (const FileHandle file : sources)
        sourceNames.push_back(TwLayerName(*db, LyrFileLayer(*db, file.value)));
    std::vector<std::string> layerNames = LinkLayerNames(*db);
    // With this empty entry in front the vector is never empty, so it takes more than one entry to
    // show that there is a layer to link to.
    layerNames.insert(layerNames.begin(), std::string()); // not linked
    // The guards free both lists when the function returns, after the modal loop; the context
    // borrows the bare handles.
    const DlgListGuard sourceList(TextList(sourceNames));
    const DlgListGuard layerList(TextList(layerNames));
    NtabDialogContext context{*db, sources, sourceList.get(), layerList.get(), layerNames.size() > 1, {}};
    DlgModal(owner, kNewTableDialog, state, [&context](Dialog& dialog, const DlgEvent& event) {
        return NEWTABLEFILTER(context, dialog, event);
    });
    const LayerId created = context.created;
    ErrFlush();
    return created;
}

int NtabCmdNewTable()
{
    return FdlgNewTable(WindowFrame()).Valid() ? 1 : 0;
}
