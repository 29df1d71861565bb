// The Open Table dialog.

#include "windows/opentable.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/values.h"
#include "dbf/structure.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/lyrnew.h"
#include "messages/windows.h"
#include "platform/dialog.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/strbuf.h"
#include "tablestate.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kItemRole = 101, kItemKey = 102, kItemLink = 103, kItemX = 104, kItemY = 105,
                        kItemCoordSys = 106, kItemLayerName = 107,
                        kItemLayerPrefix = 108, // the file's part of the layer's name, before its text
    kItemDescription = 109, kItemLayerDescription = 110;
/// The event the OK button raises, so that the settings are checked before the dialog ends.
constexpr std::uint16_t kOkEvent = 2716;
/// The event a change of the role raises: the items of the other roles are greyed.
constexpr std::uint16_t kRoleEvent = 2725;

/// The first message of the problems of the dialog's own list: a problem's message is this + code.
constexpr std::uint16_t kFirstProblemMessage = 33280;
static_assert(kFirstProblemMessage + kOtabNoKey == kMsgOtabNoKey.value &&
              kFirstProblemMessage + kOtabNoLayer == kMsgOtabNoLayer.value &&
              kFirstProblemMessage + kOtabNoY == kMsgOtabNoY.value &&
              kFirstProblemMessage + kOtabNoX == kMsgOtabNoX.value &&
              kFirstProblemMessage + kOtabNoCoordSys == kMsgOtabNoCoordSys.value &&
              kFirstProblemMessage + kOtabSameColumns == kMsgOtabSameColumns.value);

struct Column
{
    std::string name;
    std::int32_t type = 0;
    std::int32_t width = 0;
    std::int32_t decimals = 0;
};

std::vector<Column> ColumnsOf(MapDatabase& db, FileHandle file)
{
    std::vector<Column> columns;
    const LayerId layer = LyrFileLayer(db, file.value);
    const TbsHandle structure = TwLoadFields(db, layer);
    if (!structure)
        return columns;
    for (int i = 0; i < TbsFieldCount(structure); ++i) {
        const TbsFieldId field = TbsFieldAt(structure, i);
        TbsValue name, type, width, decimals;
        TbsGetProperty(structure, field, TbsCode::Name, name);
        TbsGetProperty(structure, field, TbsCode::ValueType, type);
        TbsGetProperty(structure, field, TbsCode::Width, width);
        TbsGetProperty(structure, field, TbsCode::Decimals, decimals);
        columns.push_back({name.text, type.number, width.number, decimals.number});
    }
    TbsDestroy(structure);
    return columns;
}

/// The map layers a table may be linked to: the geographic layers.
std::vector<LayerId> LinkLayers(MapDatabase& db)
{
    std::vector<LayerId> layers;
    const std::uint16_t mask = LayerMask::kAll & ~LayerMask::kNotype;
    for (LayerId layer = LyrNextByMask(db, mask, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, mask, layer))
        layers.push_back(layer);
    return layers;
}

std::string Text(MapDatabase& db, FileHandle file, FileAttribute attribute)
{
    FileProp prop;
    return DbGetFileProp(db, file, attribute, prop, 256) >= 0 ? prop.text : std::string();
}

std::string Upper(std::string text)
{
    return CaseUpperStr(text);
}

std::int16_t IndexOf(const std::vector<Column>& columns, const std::string& name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!name.empty() && Upper(columns[i].name) == Upper(name))
            return static_cast<std::int16_t>(i);
    return -1;
}

/// The names that the dialog takes for the coordinate columns when the table names none.
constexpr const char* kLongitudeNames[] = {"LON", "LONG", "LONGITUDE", "X"};
constexpr const char* kLatitudeNames[] = {"LAT", "LATITUDE", "Y"};

std::int16_t GuessColumn(const std::vector<Column>& columns, std::span<const char* const> names)
{
    for (const char* name : names)
        if (const std::int16_t i = IndexOf(columns, name); i >= 0)
            return i;
    return -1;
}

OpenTableState InitialState(MapDatabase& db, FileHandle file, const std::vector<Column>& columns)
{
    OpenTableState state;
    FileProp role;
    if (DbGetFileProp(db, file, FileAttribute::Subkind, role, 2) >= 0)
        state.role =
            static_cast<std::int16_t>(std::clamp<std::int32_t>(role.number - 1, kOtabPlain, kOtabPoints));
    state.keyColumn = IndexOf(columns, Text(db, file, FileAttribute::KeyName));
    state.xColumn = IndexOf(columns, Text(db, file, FileAttribute::XName));
    state.yColumn = IndexOf(columns, Text(db, file, FileAttribute::YName));
    if (state.xColumn < 0)
        state.xColumn = GuessColumn(columns, kLongitudeNames);
    if (state.yColumn < 0)
        state.yColumn = GuessColumn(columns, kLatitudeNames);
    std::string system = Text(db, file, FileAttribute::CoordSysName);
    StrCopyField(state.coordSys, system.empty() ? "LL" : system);
    StrCopyField(state.layerName, Text(db, file, FileAttribute::LayerNameText));
    StrCopyField(state.description, Text(db, file, FileAttribute::Description));
    StrCopyField(state.layerDescription, Text(db, file, FileAttribute::LayerDescription));
    const std::string link = Text(db, file, FileAttribute::LinkLayerName);
    const std::vector<LayerId> layers = LinkLayers(db);
    // Without a map layer to link to, a linked table opens plain: its layer list is disabled.
    if (state.role == kOtabLinked && layers.empty())
        state.role = kOtabPlain;
    const LayerId linked = link.empty() ? LayerId{} : LyrFindByFullName(db, link);
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == linked)
            state.linkLayer = static_cast<std::int16_t>(i);
    return state;
}

bool IsDouble(const std::vector<Column>& columns, std::int16_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= columns.size())
        return false;
    const auto type = static_cast<ValueType>(columns[static_cast<std::size_t>(index)].type);
    return type == ValueType::Double || type == ValueType::NumericDouble;
}

bool Blank(const char* text)
{
    return std::string(text).find_first_not_of(' ') == std::string::npos;
}

DlgListHandle TextList(const std::vector<std::string>& texts)
{
    // A choice over a list stores its row's tag, so each row is tagged with its own index.
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    for (const std::string& text : texts) {
        const int row = DlgListAppendRow(list);
        DlgListSetCell(list, row, 0, text, static_cast<std::uint32_t>(row));
    }
    return list;
}

} // namespace

bool OtabIsCoordinateName(std::string_view name)
{
    const std::string upper = Upper(std::string(name));
    const auto named = [&upper](std::span<const char* const> names) {
        return std::any_of(names.begin(), names.end(), [&upper](const char* n) { return upper == n; });
    };
    return named(kLongitudeNames) || named(kLatitudeNames);
}

int OtabValidate(MapDatabase& db, FileHandle file, const OpenTableState& state)
{
    const std::vector<Column> columns = ColumnsOf(db, file);
    if (state.keyColumn < 0)
        return kOtabNoKey;
    // The commit makes the chosen key's index, which only a character column of at most
    // kIdxMaxKeyWidth characters can hold.
    if (state.keyColumn >= 0 && static_cast<std::size_t>(state.keyColumn) < columns.size()) {
        const Column& key = columns[static_cast<std::size_t>(state.keyColumn)];
        const auto type = static_cast<ValueType>(key.type);
        if (type != ValueType::Text && type != ValueType::Text10)
            return kOtabKeyNotText;
        if (key.width > kIdxMaxKeyWidth)
            return kOtabKeyTooWide;
    }
    if (state.role == kOtabPlain && Blank(state.layerName))
        return kOtabNoLayer;
    if (state.role == kOtabLinked && state.linkLayer < 0)
        return kOtabNoLayer;
    if (state.role != kOtabPoints)
        return 0;
    if (state.xColumn < 0)
        return kOtabNoX;
    if (state.yColumn < 0)
        return kOtabNoY;
    if (Blank(state.coordSys))
        return kOtabNoCoordSys;
    if (Blank(state.layerName))
        return kOtabNoLayer;
    if (state.xColumn == state.yColumn)
        return kOtabSameColumns;
    if (!IsDouble(columns, state.xColumn))
        return kOtabNoX;
    if (!IsDouble(columns, state.yColumn))
        return kOtabNoY;
    // The widths that the map database asks of coordinate columns when it commits a point table.
    const Column& x = columns[static_cast<std::size_t>(state.xColumn)];
    const Column& y = columns[static_cast<std::size_t>(state.yColumn)];
    double scale = 1.0;
    switch (IdxCheckCoordColumns({true, x.width, x.decimals}, {true, y.width, y.decimals}, state.coordSys,
                                 scale)) {
    case CoordColumnCheck::XTooNarrow:
        return kOtabXNarrow;
    case CoordColumnCheck::YTooNarrow:
        return kOtabYNarrow;
    default:
        return 0;
    }
}

namespace {

/// Only the items of the chosen role can be changed: the map layer of a linked table (when a
/// geographic file is open), the coordinate columns and system of points. A table opened read-only
/// keeps its role: placing its points or linking it would write its indexes.
void EnableRoleItems(Dialog& dialog, bool anyLayer, bool writable)
{
    std::int16_t role = 0;
    {
        const DlgStateLock lock(dialog);
        if (const auto* work = lock.As<OpenTableState>())
            role = work->role;
    }
    DlgEnableItem(dialog, kItemRole, writable);
    DlgEnableItem(dialog, kItemLink, writable && role == kOtabLinked && anyLayer);
    for (const std::uint16_t item : {kItemX, kItemY, kItemCoordSys})
        DlgEnableItem(dialog, item, writable && role == kOtabPoints);
}

} // namespace

std::string OtabProblemText(int problem)
{
    switch (problem) {
    case kOtabXNarrow:
        return MsgText(kMsgOtabXNarrow);
    case kOtabYNarrow:
        return MsgText(kMsgOtabYNarrow);
    case kOtabKeyNotText:
        return MsgText(kMsgOtabKeyNotText);
    case kOtabKeyTooWide:
        return MsgText(kMsgOtabKeyTooWide);
    default:
        return MsgText(MessageNumber{static_cast<std::uint16_t>(kFirstProblemMessage + problem)});
    }
}

bool OtabApply(MapDatabase& db, FileHandle file, const OpenTableState& state)
{
    if (OtabValidate(db, file, state) != 0)
        return false;
    // The coordinate roles are the user's from now on: a change of the point columns marks the
    // point index missing, so that the commit places the points anew.
    DbSetFileProp(db, file, FileAttribute::RoleOrigin, static_cast<std::int32_t>(RoleOrigin::Defined));
    DbSetFileProp(db, file, FileAttribute::Description, std::string_view(state.description));
    if (!Blank(state.layerDescription))
        DbSetFileProp(db, file, FileAttribute::LayerDescription, std::string_view(state.layerDescription));
    const std::vector<Column> columns = ColumnsOf(db, file);
    const auto name = [&columns](std::int16_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < columns.size()
                   ? columns[static_cast<std::size_t>(i)].name
                   : std::string();
    };
    if (state.keyColumn >= 0)
        DbSetFileProp(db, file, FileAttribute::KeyName, std::string_view(name(state.keyColumn)));
    if (!Blank(state.layerName))
        DbSetFileProp(db, file, FileAttribute::LayerNameText, std::string_view(state.layerName));
    if (state.role == kOtabLinked) {
        const std::vector<LayerId> layers = LinkLayers(db);
        if (static_cast<std::size_t>(state.linkLayer) < layers.size()) {
            const std::string layer =
                LyrGetNameText(db, layers[static_cast<std::size_t>(state.linkLayer)], 3, kNameWithFile)
                    .value_or("");
            DbSetFileProp(db, file, FileAttribute::LinkLayerName, std::string_view(layer));
        }
    }
    if (state.role == kOtabPoints) {
        // The system first: the coordinate columns are checked against it.
        DbSetFileProp(db, file, FileAttribute::CoordSysName, std::string_view(state.coordSys));
        DbSetFileProp(db, file, FileAttribute::XName, std::string_view(name(state.xColumn)));
        DbSetFileProp(db, file, FileAttribute::YName, std::string_view(name(state.yColumn)));
    }
    DbSetFileProp(db, file, FileAttribute::Subkind, std::int32_t{state.role + 1});
    return true;
}

void OtabRegisterDialogs()
{
    DlgSchema schema{kOpenTableDialog, "opentable.ui", sizeof(OpenTableState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kItemRole, "Role", DlgControlType::Combo, DlgBind(&OpenTableState::role), notSaved, kRoleEvent, 0},
        {kItemLayerName, "LayerName", DlgControlType::Edit, DlgBind(&OpenTableState::layerName), notSaved, 0,
         0},
        {kItemLayerPrefix, "LayerPrefix", DlgControlType::Label, {}, notSaved, 0, 0},
        {kItemKey, "KeyColumn", DlgControlType::Combo, DlgBind(&OpenTableState::keyColumn), notSaved, 0, 0},
        {kItemLink, "LinkLayer", DlgControlType::Combo, DlgBind(&OpenTableState::linkLayer), notSaved, 0, 0},
        {kItemX, "XColumn", DlgControlType::Combo, DlgBind(&OpenTableState::xColumn), notSaved, 0, 0},
        {kItemY, "YColumn", DlgControlType::Combo, DlgBind(&OpenTableState::yColumn), notSaved, 0, 0},
        {kItemCoordSys, "CoordSys", DlgControlType::Edit, DlgBind(&OpenTableState::coordSys), notSaved, 0, 0},
        {kItemDescription, "Description", DlgControlType::Edit, DlgBind(&OpenTableState::description),
         notSaved, 0, 0},
        {kItemLayerDescription, "LayerDescription", DlgControlType::Edit,
         DlgBind(&OpenTableState::layerDescription), notSaved, 0, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kOkEvent, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

/// The part of the table's layer name that comes from its file ("PTS:"): the layer name typed
/// in the dialog follows it.
std::string LayerPrefix(MapDatabase& db, FileHandle file)
{
    const LayerId layer = LyrFileLayer(db, file.value);
    const std::string full = layer.Valid() ? LyrGetNameText(db, layer, 3, kNameWithFile).value_or("") : "";
    const std::string separator = MsgText(kMsgLayerNameSeparator);
    const std::size_t at = full.find(separator);
    return at == std::string::npos ? std::string() : full.substr(0, at + separator.size());
}

namespace {

/// What the dialog's filter works with besides its record.
struct OtabDialogContext
{
    MapDatabase& db;
    FileHandle file;
    DlgListHandle columns;
    DlgListHandle layers;
    bool anyLayer;
    bool writable;
};

/// The dialog's filter: fills the lists, greys the items of the other roles, and ends the dialog on
/// OK only when the settings can be applied.
std::intptr_t OPENTABFILTER(const OtabDialogContext& context, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        for (const std::uint16_t item : {kItemKey, kItemX, kItemY})
            DlgAttachList(dialog, item, context.columns);
        DlgAttachList(dialog, kItemLink, context.layers);
        DlgSetItemText(dialog, kItemLayerPrefix, LayerPrefix(context.db, context.file));
        EnableRoleItems(dialog, context.anyLayer, context.writable);
    } else if (event.code == EventCode(kRoleEvent)) {
        EnableRoleItems(dialog, context.anyLayer, context.writable);
    } else if (event.code == EventCode(kOkEvent)) {
        OpenTableState now;
        {
            const DlgStateLock lock(dialog);
            if (const auto* work = lock.As<OpenTableState>())
                now = *work;
        }
        if (const int problem = OtabValidate(context.db, context.file, now); problem != 0) {
            MsgBox(DlgWindow(dialog), OtabProblemText(problem), MsgText(kMsgOpenTableCaption),
                   MsgBoxStyle::IconStop);
            return 1;
        }
        DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

} // namespace

bool OtabRunDialog(MapDatabase& db, FileHandle file, bool writable)
{
    // A point table shows as it was defined; only one whose placing has not been finished asks.
    FileProp role, finished;
    if (DbGetFileProp(db, file, FileAttribute::Subkind, role, 2) >= 0 &&
        role.number == static_cast<std::int32_t>(FileSubkind::PointTable) &&
        !(DbGetFileProp(db, file, FileAttribute::Finished, finished, 2) >= 0 &&
          finished.number == static_cast<std::int32_t>(FinishedState::Pending)))
        return true;
    if (DlgFindSchema(kOpenTableDialog) == nullptr)
        OtabRegisterDialogs();
    const std::vector<Column> columns = ColumnsOf(db, file);
    std::vector<std::string> names;
    for (const Column& column : columns)
        names.push_back(column.name);
    std::vector<std::string> layerNames;
    for (const LayerId layer : LinkLayers(db))
        layerNames.push_back(LyrGetNameText(db, layer, 3, kNameWithFile).value_or(""));
    const DlgListHandle columnList = TextList(names);
    const DlgListHandle layerList = TextList(layerNames);
    OpenTableState state = InitialState(db, file, columns);
    const OtabDialogContext context{db, file, columnList, layerList, !layerNames.empty(), writable};
    const int result =
        DlgModal(WindowFrame(), kOpenTableDialog, state, [&context](Dialog& dialog, const DlgEvent& event) {
            return OPENTABFILTER(context, dialog, event);
        });
    DlgListFree(columnList);
    DlgListFree(layerList);
    return result == kDlgOk && OtabApply(db, file, state);
}
