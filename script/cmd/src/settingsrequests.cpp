// Requests on the settings that the program's dialogs work on, without showing the dialogs: the
// preferences ("Settings") and the remembered settings of any dialog kept in a block of the map
// file, read and written control by control through the dialogs' schemas; the world windows of the
// page elements; and dialog commands run with their remembered settings.
//
// A reference is "Block.Control" or "Block.Path.Control": the path's parts name controls that
// hold nested records, each opening the nested record's own schema; a whole style opens the
// schema of a graphic attribute, a text part that of a text style ("Rng0.Attrs.FillColour").
// Theme settings of the layer in cell 0 are "thematic.x.LyrThLeg.Control" (the header),
// "thematic.x.LyrThemeN.Block.Control" (a theme's settings: LyrTheme1 the first theme, another
// number the second) and "thematic.x.LyrThXtra.RngN.Control" (range N of the first theme).
#include "cmd/requests.h"
#include "cmd/session.h"
#include "db/fields.h"
#include "display/thmblocks.h"
#include "display/views.h"
#include "graf/transform.h"
#include "lyrnew/lookup.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/numparse.h"
#include "project/blocktable.h"
#include "qel/error.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/prefs.h"
#include "sys/events.h"
#include "sys/syserror.h"
#include "tok/blocks.h"
#include "workspace/grafattr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

inline constexpr std::size_t kReferenceMax = 65;
inline constexpr std::size_t kBlockNameMax = 11;
inline constexpr std::size_t kDialogNameSize = 12;
inline constexpr std::string_view kPrefsBlock = "Settings";
inline constexpr std::string_view kThemeWord = "thematic";

inline constexpr int kSubReal = 0;
inline constexpr int kSubText = 1;
inline constexpr int kSubLong = 2;
inline constexpr int kSubLayers = 3;

MapDatabase& Db()
{
    return *ScmdSession()->db;
}

/// The template of the record that a path part opens: a nested dialog's own, or for a whole
/// style or a text part the schema of its plain-record form. None for a control of a value.
std::optional<std::uint16_t> NestedTemplate(const DlgControl& control)
{
    switch (control.type) {
    case DlgControlType::Nested:
    case DlgControlType::NestedPanel:
        if (control.extra == 0 || control.extra > 0xFFFF)
            return std::nullopt;
        return static_cast<std::uint16_t>(control.extra);
    case DlgControlType::GraphicAttr:
        return kWksGraphicAttrTemplate;
    case DlgControlType::TextPart:
        return kWksTextAttrTemplate;
    default:
        return std::nullopt;
    }
}

bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    return true;
}

std::vector<std::string> SplitReference(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        parts.emplace_back(text.substr(start, end - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

/// The settings a reference opened: the block's data (owned here, or a locked map-file block), the
/// attribute record of the control's (possibly nested) record, and the control's index in it.
class OpenSettings
{
public:
    ~OpenSettings()
    {
        if (table_ != nullptr)
            TokBlkUnlockData(*table_, blockIndex_);
    }

    /// Parses the reference in cell 1 and opens its block; -1 after a bad argument.
    int Open()
    {
        std::string text;
        if (ScmdArgText(1, kReferenceMax + 1, text) != 0)
            return -1;
        std::vector<std::string> parts = SplitReference(text);
        if (parts.size() < 2 || parts.front().empty() || parts.front().size() > kBlockNameMax)
            return ScmdBadArg(1);
        std::size_t first = 1;
        if (SameAscii(parts.front(), kThemeWord)) {
            const int opened = OpenTheme(parts, first);
            if (opened != 0)
                return opened;
        } else if (!OpenBlock(parts.front())) {
            return ScmdBadArg(1);
        }
        record_ = std::make_unique<DlgAttrRecord>(templateId_, data_);
        if (!*record_ || first >= parts.size())
            return ScmdBadArg(1);
        for (std::size_t i = first; i + 1 < parts.size(); ++i) {
            const int index = record_->Find(parts[i]);
            const std::optional<std::uint16_t> nested =
                index < 0 ? std::nullopt : NestedTemplate(record_->Control(index));
            const std::span<std::byte> bytes = index < 0 ? std::span<std::byte>() : record_->Data(index);
            if (!nested || bytes.empty())
                return ScmdBadArg(1);
            auto inner = std::make_unique<DlgAttrRecord>(*nested, bytes.data());
            // The nested record must lie inside the bytes that the control holds.
            if (!*inner || inner->StateSize() > bytes.size())
                return ScmdBadArg(1);
            record_ = std::move(inner);
        }
        control_ = record_->Find(parts.back());
        return 0;
    }

    /// Writes the block back where it came from.
    void WriteBack()
    {
        if (prefs_) {
            IniApplySettings(*prefs_);
            IniWriteCommonKeys();
            IniSaveSettings();
            EvtPost({}, AppEvent::SettingsApplied);
        }
        if (theme_)
            ThmWriteSettingsBlock(themeLayer_, themePart_, themeSlot_, themeRange_, *theme_);
        // A map-file block was changed in place; its lock ends with this object.
    }

    DlgAttrRecord& Record() { return *record_; }
    int Control() const { return control_; }

private:
    /// "thematic.x.LyrThLeg...", "thematic.x.LyrThemeN.Block..." or "thematic.x.LyrThXtra.RngN...":
    /// the header, the body of the first (LyrTheme1) or second theme, or a range of the first. The
    /// layer is cell 0's reference of one layer. `first` becomes the index of the first path part.
    int OpenTheme(const std::vector<std::string>& parts, std::size_t& first)
    {
        ScriptLayerList layer;
        if (ScmdArgLayerRef(0, LayerRefCheck::kExactlyOne, nullptr, &layer) != 0)
            return -1;
        if (parts.size() < 4)
            return ScmdBadArg(1);
        const std::string& word = parts[2];
        themeLayer_ = layer.Item(1);
        themeSlot_ = 0;
        themeRange_ = 0;
        if (SameAscii(word, "LyrThLeg")) {
            themePart_ = ThmSettingsPart::Header;
            first = 3;
        } else if (word.size() >= 8 && SameAscii(word.substr(0, 8), "LyrTheme")) {
            themePart_ = ThmSettingsPart::Body;
            themeSlot_ = SameAscii(word, "LyrTheme1") ? 0 : 1;
            first = 4; // behind the block name, which names a part of the body
        } else if (SameAscii(word, "LyrThXtra")) {
            std::string digits;
            for (const char c : parts[3])
                if (std::string_view("RNGrng").find(c) == std::string_view::npos)
                    digits += c;
            if (digits.empty() || digits.size() > 2 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return ScmdBadArg(1);
            themePart_ = ThmSettingsPart::Range;
            themeRange_ = std::stoi(digits);
            first = 4;
        } else {
            return ScmdBadArg(1);
        }
        theme_ = ThmReadSettingsBlock(themeLayer_, themePart_, themeSlot_, themeRange_);
        if (!theme_)
            return ScmdBadArg(1);
        data_ = theme_->state.data();
        templateId_ = theme_->templateId;
        return 0;
    }

    bool OpenBlock(const std::string& name)
    {
        if (SameAscii(name, kPrefsBlock)) {
            prefs_ = std::make_unique<PrefsRecord>();
            IniGetSettings(*prefs_); // its answer says whether the live values differed
            data_ = prefs_.get();
            templateId_ = kPrefsDialogId;
            return true;
        }
        TokBlkTable* table = WksMapBlockTable();
        if (table == nullptr)
            return false;
        const int index = TokBlkFind(*table, name);
        const TokBlockDef* entry = TokBlkEntry(*table, index);
        if (entry == nullptr || !entry->IsDialog())
            return false;
        const std::optional<void*> data = TokBlkLockData(*table, index);
        if (!data || *data == nullptr) {
            if (data)
                TokBlkUnlockData(*table, index);
            return false;
        }
        table_ = table;
        blockIndex_ = index;
        data_ = *data;
        templateId_ = static_cast<std::uint16_t>(static_cast<std::uint32_t>(entry->b) & 0xFFFF);
        return true;
    }

    std::unique_ptr<PrefsRecord> prefs_;
    std::optional<ThmSettingsBlock> theme_;
    LayerId themeLayer_;
    ThmSettingsPart themePart_ = ThmSettingsPart::Header;
    int themeSlot_ = 0;
    int themeRange_ = 0;
    TokBlkTable* table_ = nullptr;
    int blockIndex_ = -1;
    void* data_ = nullptr;
    std::uint16_t templateId_ = 0;
    std::unique_ptr<DlgAttrRecord> record_;
    int control_ = -1;
};

bool IsText(const DlgControl& control)
{
    return control.field.storage == DlgStorage::Text;
}

/// The layers of a layer-list or layer control, as a script list.
std::optional<ScriptLayerList> LayersOf(const DlgAttrRecord& record, int index)
{
    const DlgControl& control = record.Control(index);
    ScriptLayerList list;
    if (control.type == DlgControlType::LayerList) {
        const std::optional<std::int32_t> handle = record.GetValue(index);
        if (!handle)
            return std::nullopt;
        const DlgListHandle layers{static_cast<std::uint32_t>(*handle)};
        for (int row = LyrListNextItem(Db(), layers, -1, 0); row >= 0;
             row = LyrListNextItem(Db(), layers, row, 0))
            if (!list.Append(LyrListItemLayer(Db(), layers, row)))
                break;
        return list;
    }
    if (control.type == DlgControlType::Layer) {
        const std::optional<std::int32_t> layer =
            IsText(control)
                ? std::optional<std::int32_t>(
                      NumParsePrefix<std::int32_t>(record.GetText(index).value_or("")).value_or(0))
                : record.GetValue(index);
        if (!layer)
            return std::nullopt;
        list.Append(LayerId{static_cast<std::int16_t>(*layer)});
        return list;
    }
    return std::nullopt;
}

/// The column of a name in the layers of the record's layer controls, tried in template order: a
/// column control names a column of one of the layers its dialog works on.
FieldId ColumnOfRecord(const DlgAttrRecord& record, std::string_view name)
{
    for (int i = record.Next(-1); i >= 0; i = record.Next(i)) {
        if (record.Control(i).type != DlgControlType::Layer)
            continue;
        const std::optional<std::int32_t> layer = record.GetValue(i);
        if (!layer || *layer < 0)
            continue;
        if (const FieldId field = DbFindField(Db(), LayerId{static_cast<std::int16_t>(*layer)}, name);
            field.Valid())
            return field;
    }
    return {};
}

/// Puts the layers of a script list into a layer-list or layer control.
bool PutLayers(DlgAttrRecord& record, int index, const ScriptLayerList& layers)
{
    const DlgControl& control = record.Control(index);
    if (control.type == DlgControlType::LayerList) {
        const std::optional<std::int32_t> handle = record.GetValue(index);
        if (!handle)
            return false;
        DlgListHandle list{static_cast<std::uint32_t>(*handle)};
        if (!DlgListExists(list)) {
            // A dialog that was never run keeps no list yet: the script's layers make it, as the
            // dialog's OK would, and the settings own it from then on.
            if (layers.count == 0)
                return true;
            list = LyrListCreate(Db(), layers.Item(1), 0);
            if (!list)
                return false;
            if (!record.SetValue(index, static_cast<std::int32_t>(list.value))) {
                DlgListFree(list);
                return false;
            }
        }
        if (!DlgListSetRowCount(list, layers.count))
            return false;
        for (int k = 1; k <= layers.count; ++k)
            if (LyrListPutRow(Db(), list, layers.Item(k), k - 1) < 0)
                return false;
        return true;
    }
    if (control.type == DlgControlType::Layer && layers.count == 1) {
        const LayerId layer = layers.Item(1);
        return IsText(control) ? record.SetText(index, std::to_string(layer.value))
                               : record.SetValue(index, layer.value);
    }
    return false;
}

/// The frame selector table: the element and whether its extent is in degrees.
struct FrameRow
{
    PageElementId element;
    bool degrees;
};
constexpr std::array<FrameRow, 11> kFrames{{
    {kElemMap, true},
    {5, false},
    {7, false},
    {8, false},
    {9, false},
    {10, false},
    {11, false},
    {12, false},
    {14, true},
    {15, true},
    {16, true},
}};

/// The dialogs a script may run, and the menu commands that run them with remembered settings.
struct ScriptDialogRow
{
    std::string_view name;
    std::uint16_t dialogId;
};
constexpr std::array<ScriptDialogRow, 4> kScriptDialogs{{
    {"SelLocI", 1303},
    {"SelLocO", 1307},
    {"SelLocN", 1305},
    {"SelLocT", 1309},
}};
struct DialogCommandRow
{
    std::uint16_t dialogId;
    std::uint16_t command;
};
constexpr std::array<DialogCommandRow, 6> kDialogCommands{{
    {1265, 1204}, // buffer
    {1303, 1207}, // select inside
    {1307, 1208}, // select overlapping
    {1305, 1209}, // select near
    {1309, 1210}, // select touching
    {1415, 1202}, // aggregate by location
}};

} // namespace

int ScmdGetDialogValue(int sub)
{
    OpenSettings settings;
    if (settings.Open() != 0)
        return -1;
    const int index = settings.Control();
    if (index < 0)
        return 0; // the script's variable stays as it was
    DlgAttrRecord& record = settings.Record();
    const bool text = IsText(record.Control(index));
    switch (sub) {
    case kSubReal:
        if (const std::optional<double> value = record.GetReal(index); value && !text)
            return ScmdPutReal(2, *value);
        return 0;
    case kSubText:
        if (const std::optional<std::string> value = record.GetText(index))
            return ScmdPutText(2, value->substr(0, 255));
        return 0;
    case kSubLong:
        if (const std::optional<std::int32_t> value = record.GetValue(index); value && !text)
            return ScmdPutLong(2, *value);
        return 0;
    case kSubLayers: {
        LayerRef reference;
        if (ScmdArgLayerRef(2, LayerRefCheck::kAsIs, &reference, nullptr) != 0)
            return -1;
        if (const std::optional<ScriptLayerList> layers = LayersOf(record, index))
            return ScmdListStore(*layers, reference);
        return 0;
    }
    default:
        return -1;
    }
}

int ScmdPutDialogValue(int sub)
{
    OpenSettings settings;
    if (settings.Open() != 0)
        return -1;
    const int index = settings.Control();
    int result = 0;
    if (index >= 0) {
        DlgAttrRecord& record = settings.Record();
        switch (sub) {
        case kSubReal: {
            double value = 0;
            result = ScmdArgReal(2, value);
            if (result == 0 && !record.SetReal(index, value))
                result = ScmdBadArg(2);
            break;
        }
        case kSubText: {
            std::string value;
            result = ScmdArgTextRef(2, value);
            if (result != 0)
                break;
            if (record.Control(index).type == DlgControlType::Field) {
                const FieldId field = ColumnOfRecord(record, value);
                if (!field.Valid() || !record.SetValue(index, field.value))
                    result = ScmdBadArg(2);
            } else if (!IsText(record.Control(index)) || !record.SetText(index, value)) {
                result = ScmdBadArg(2);
            }
            break;
        }
        case kSubLong: {
            std::int32_t value = 0;
            result = ScmdArgLong(2, value);
            if (result == 0 && !record.SetValue(index, value))
                result = ScmdBadArg(2);
            break;
        }
        case kSubLayers: {
            ScriptLayerList layers;
            const std::uint32_t check = record.Control(index).type == DlgControlType::Layer
                                            ? LayerRefCheck::kExactlyOne
                                            : LayerRefCheck::kAsIs;
            result = ScmdArgLayerRef(2, check, nullptr, &layers);
            if (result == 0 && !PutLayers(record, index, layers))
                result = ScmdBadArg(2);
            break;
        }
        default:
            return -1;
        }
    }
    // The settings are written back even when the value could not be taken.
    settings.WriteBack();
    return result;
}

int ScmdSetExtent(int)
{
    std::int32_t selector = 0;
    std::array<double, 4> values{};
    if (ScmdArgRange(0, selector, 0, static_cast<std::int32_t>(kFrames.size()) - 1) != 0 ||
        ScmdArgReals(1, values) != 0)
        return -1;
    const FrameRow& frame = kFrames[static_cast<std::size_t>(selector)];
    std::array<std::int32_t, 4> map{};
    if (!ScmdDoublesToMap(map.data(), values.data(), map.size(), frame.degrees))
        return ScmdBadArg(1);
    const MapRect rect{map[0], map[1], map[2], map[3]};
    if (frame.degrees) {
        const bool pushed = SGrafPushElement(frame.element);
        MapSetViewExtent(rect, true);
        if (pushed)
            SGrafPopElement(false);
    } else {
        SGrafSetWorldWindow(frame.element, rect);
    }
    return 0;
}

int ScmdGetExtent(int)
{
    std::int32_t selector = 0;
    if (ScmdArgRange(0, selector, 0, static_cast<std::int32_t>(kFrames.size()) - 1) != 0)
        return -1;
    const FrameRow& frame = kFrames[static_cast<std::size_t>(selector)];
    const MapRect& rect = SGrafGetWorldWindow(frame.element);
    const std::array<std::int32_t, 4> map{rect.xmin, rect.ymin, rect.xmax, rect.ymax};
    std::array<double, 4> values{};
    ScmdMapToDoubles(values.data(), map.data(), map.size(), frame.degrees);
    return ScmdPutReals(1, values);
}

int ScmdExecDialog(int)
{
    std::string name;
    if (ScmdArgText(0, kDialogNameSize, name) != 0)
        return -1;
    std::uint16_t dialogId = 0;
    for (const ScriptDialogRow& row : kScriptDialogs)
        if (row.name == name)
            dialogId = row.dialogId;
    if (dialogId == 0) {
        TokBlkTable* table = WksMapBlockTable();
        const TokBlockDef* entry = table != nullptr ? TokBlkEntry(*table, TokBlkFind(*table, name)) : nullptr;
        if (entry == nullptr)
            return ScmdBadArg(0);
        dialogId = static_cast<std::uint16_t>(static_cast<std::uint32_t>(entry->b) & 0xFFFF);
    }
    const auto row = std::find_if(kDialogCommands.begin(), kDialogCommands.end(),
                                  [dialogId](const DialogCommandRow& r) { return r.dialogId == dialogId; });
    if (row == kDialogCommands.end())
        return ScmdBadArg(0);
    CommandTable* commands = CmdProgramTable();
    if (commands == nullptr || commands->Find(row->command) == nullptr) {
        ErrSet(kErrCommandFailed, name, ErrArgKind::Text);
        return -1;
    }
    // The dialog runner takes the remembered settings without showing the dialog while this bit is up.
    const std::uint32_t previous = ScmdSetState(1, ScriptState::kDialogCommand);
    EventSend(AppFrame(), FrameworkEvent::MenuCommand, row->command, 0);
    ScmdSetState(0, previous);
    return ErrCodeFull().IsError() ? -1 : 0;
}
