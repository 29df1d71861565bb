// The "LayerSet" block of earlier files; see olderlayers.h.
#include "workspace/olderlayers.h"

#include "db/database.h"
#include "db/fileslot.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "sys/strbuf.h"
#include "sys/textattr.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/dlgstate.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Reads the layer block of earlier files and carries its entries over to layers of the map
// database. TOKBLK_RLAYERS walks the block, ReadEntry fills a record and finds its layer, and
// WksConvertOlderLayer lays the record's styles and labels over the layer's present settings. The
// schemas registered at the end bind dialog items to the record's fields, under the same template
// ids that ReadEntry passes to the state reader.
constexpr std::string_view kEntryPrefix = "Lys";
constexpr std::size_t kEntryNameSize = 4;
constexpr std::string_view kOlderLayerFile = "olderlayersettings.ui";
constexpr std::uint32_t kNoLabelFill = 0xFFFFFFFF;
constexpr std::int16_t kLabelLineStyle = 1;
constexpr std::int16_t kLabelLineWidth = 1;
constexpr std::int16_t kLabelFillPattern = 1;
constexpr std::uint8_t kBold = 0x01;
constexpr std::uint8_t kItalic = 0x02;
// A point is 1/72 inch, so 72 points make 1000 page units.
constexpr double kPageUnitsPerPoint = 1000.0 / 72.0;

/// The earlier label position codes and the positions they stand for; others switch labels off.
struct LabelCode
{
    std::uint8_t code;
    std::uint16_t position;
};
// Codes 0 and 4 have no pair here, so they leave labels off; code 5, for example, gives position
// 3.
constexpr std::array<LabelCode, 5> kLabelCodes{{{1, 0}, {2, 1}, {3, 2}, {5, 3}, {6, 4}}};

/// The template of an entry's type digit.
constexpr std::array<std::uint16_t, 4> kTemplateOfType{kWksOlderRegionDialog, kWksOlderLineDialog,
                                                       kWksOlderPointDialog, kWksOlderPointDialog};

// The field's type is deduced from the member pointer, so texts and numbers share this one helper.
template <typename M> DlgControl Edit(std::uint16_t item, const char* name, M WksOlderLayerRecord::*member)
{
    return {item, name, DlgControlType::Edit, DlgBind(member), DlgControlFlags::None, 0, 0};
}

// Region, line and point templates get the same controls over the same record and differ only in
// their id, so an entry of any type can be read into one structure.
DlgSchema OlderLayerSchema(std::uint16_t templateId)
{
    using R = WksOlderLayerRecord;
    DlgSchema schema{templateId, std::string(kOlderLayerFile), sizeof(R), {}};
    schema.controls = {
        Edit(101, "Name", &R::name),
        Edit(102, "Type", &R::type),
        Edit(103, "LabelCode", &R::labelCode),
        Edit(104, "Colour", &R::colour),
        Edit(105, "Style", &R::style),
        Edit(106, "Width", &R::width),
        Edit(107, "FillForeground", &R::fillForeground),
        Edit(108, "FillBackground", &R::fillBackground),
        Edit(109, "FillPattern", &R::fillPattern),
        Edit(110, "FillDensity", &R::fillDensity),
        Edit(111, "LabelOutline", &R::labelOutline),
        Edit(112, "Label1", &R::label1),
        Edit(113, "Companion1", &R::companion1),
        Edit(114, "LabelPlacing", &R::labelPlacing),
        Edit(115, "LabelStyle", &R::labelStyle),
        Edit(116, "LabelSize", &R::labelSize),
        Edit(117, "LabelColour", &R::labelColour),
        Edit(118, "LabelFill", &R::labelFill),
        Edit(119, "Label2", &R::label2),
        Edit(120, "Companion2", &R::companion2),
        Edit(121, "LabelSizeFactor", &R::labelSizeFactor),
        Edit(122, "LabelFlags", &R::labelFlags),
    };
    // The two buttons have no bound field and are marked NotSaved, so they add no value to the
    // record.
    schema.controls.push_back(
        {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back(
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    return schema;
}

/// The type digit of an entry name "Lys0" to "Lys3"; none for any other name.
std::optional<int> EntryType(std::string_view name)
{
    // The length test leaves exactly one character after the prefix: "Lys12" fails here, "Lys4" at
    // the range test below.
    if (name.size() != kEntryNameSize || !name.starts_with(kEntryPrefix))
        return std::nullopt;
    const char digit = name.back();
    if (digit < '0' || digit > '3')
        return std::nullopt;
    return digit - '0';
}

/// The styles of the record's type: lines and fills of regions and lines, symbols of points.
void ConvertStyles(const WksOlderLayerRecord& record, LayerSettings& into)
{
    // The type stored in the record decides here, not the digit of the entry's name, which only
    // chose the template.
    switch (static_cast<LayerType>(record.type)) {
    case LayerType::Region:
        into.fill = {
            {record.fillForeground}, {record.fillBackground}, record.fillPattern, record.fillDensity};
        // A region also has a border, which takes the same line fields as a line layer.
        [[fallthrough]];
    case LayerType::Line:
        into.line = {{record.colour}, record.style, record.width, 0};
        break;
    case LayerType::Point:
    case LayerType::Dpoint:
        // For points the record's width is the symbol size in points. It is widened before the
        // multiplication, and the division truncates: 12 gives 12000 / 72 = 166.
        into.symbol = {{record.colour},
                       0,
                       record.style,
                       static_cast<std::uint16_t>(static_cast<std::int32_t>(record.width) * 1000 / 72)};
        break;
    default:
        break;
    }
}

/// The label's style, rebuilt from the record's text style, outline and box colour.
GraphicAttr LabelAttr(const WksOlderLayerRecord& record, const LayerSettings& defaults)
{
    GraphicAttr attr;
    attr.text = TextAttrInit(record.labelStyle, static_cast<float>(record.labelSize), record.labelColour,
                             (record.labelFlags & kBold) != 0, (record.labelFlags & kItalic) != 0);
    // One value packs both alignments, the horizontal one above the low four bits: 0x21 gives
    // horizontal 2 and vertical 1.
    attr.text.horizontal = static_cast<std::uint8_t>(record.labelPlacing >> 4);
    attr.text.vertical = static_cast<std::uint8_t>(record.labelPlacing & 0x0F);
    // The factor counts points and the fraction is dropped: 6 gives 83.
    attr.text.offset = static_cast<std::uint16_t>(record.labelSizeFactor * kPageUnitsPerPoint);
    attr.drawFlags =
        static_cast<std::uint16_t>(kDrawFill | kDrawOutline | (record.labelOutline != 0 ? kDrawTextBox : 0));
    attr.line = {{record.labelColour}, kLabelLineStyle, kLabelLineWidth, 0};
    // With the "no fill" colour the fill stays as GraphicAttr initialises it. Otherwise the
    // background comes from the defaults, since the record holds a single colour for the label's
    // box.
    if (record.labelFill != kNoLabelFill)
        attr.fill = {
            {record.labelFill}, defaults.labels.attr.fill.background, kLabelFillPattern, kDensityFull};
    return attr;
}

/// The layer an entry names: behind the file's short name in a layer-settings file, as it stands
/// in a map file.
LayerId EntryLayer(MapDatabase& db, const FileSlot* file, const std::string& name)
{
    if (file == nullptr)
        return LyrFindNamed(db, name);
    // A name that cannot be built gives no layer, which ReadEntry passes over without failing the
    // block.
    const std::optional<std::string> full = LyrNameBuild(file->shortName, name, kLayerNameMax + 1);
    return full ? LyrFindNamed(db, *full) : kNoLayer;
}

/// Reads one entry of the type digit and applies it to its layer; false when it is malformed.
bool ReadEntry(MapDatabase& db, TokStream& in, const FileSlot* file, int type)
{
    WksOlderLayerRecord record;
    // The record is read before its layer is looked up, so an entry for an unknown layer is still
    // consumed and the next token is the next entry's name.
    if (!WksReadDialogState(in, kTemplateOfType[static_cast<std::size_t>(type)], &record))
        return false;
    const LayerId layer = EntryLayer(db, file, StrFieldText(record.name));
    LayerSettings settings;
    if (!layer.Valid() || LyrCopySettingsOut(db, layer, settings) == 0)
        return true;
    LayerSettings defaults;
    // When the type's template cannot be read, the layer's own settings serve as defaults, so its
    // label height is kept.
    if (LyrCopySettingsOut(db, LyrTypeTemplate(settings.type), defaults) == 0)
        defaults = settings;
    // settings already holds the layer's present values, so whatever the older record does not
    // cover survives the conversion.
    WksConvertOlderLayer(record, defaults, settings);
    LyrCopySettingsFrom(db, layer, settings);
    // Has to follow the copy, so that taking over stored settings does not leave the layer marked
    // as changed.
    LyrClearDirty(db, layer);
    return true;
}

} // namespace

void WksConvertOlderLayer(const WksOlderLayerRecord& record, const LayerSettings& defaults,
                          LayerSettings& into)
{
    ConvertStyles(record, into);
    // Texts longer than the present limits are cut, not refused.
    into.labels.expression1 = StrFieldText(record.label1).substr(0, kLabelExprMax);
    into.labels.expression2 = StrFieldText(record.label2).substr(0, kLabelExprMax);
    into.labels.picture1 = StrFieldText(record.companion1).substr(0, kLabelPictureMax);
    into.labels.picture2 = StrFieldText(record.companion2).substr(0, kLabelPictureMax);
    into.labels.height = defaults.labels.height;
    // Placement and the label switch are reset first, so a code without a match in the table ends
    // with labels off.
    into.labels.placement = 0;
    into.labelsOn = 0;
    for (const LabelCode& c : kLabelCodes)
        if (c.code == record.labelCode) {
            into.labels.placement = c.position;
            into.labelsOn = 1;
        }
    into.labels.attr = LabelAttr(record, defaults);
}

TokResult TOKBLK_RLAYERS(TokStream& in, void* data, TokParam, TokParam, int, void* argument)
{
    // The argument may name the database to fill; without one the current database is used, and
    // having neither fails the block.
    MapDatabase* db = argument ? static_cast<MapDatabase*>(argument) : DbCurrentDatabase();
    if (db == nullptr || !TokReadOpen(in))
        return TokResult::Failed;
    const auto* file = static_cast<const FileSlot*>(data);
    for (;;) {
        const std::optional<std::string> word = TokReadToken(in);
        // The closing brace ends the block well; running out of tokens before it is a failure.
        if (!word || *word == "}")
            return word ? TokResult::Ok : TokResult::Failed;
        // A word that is no entry name has its block skipped, so unknown entries do not stop the
        // ones after them.
        if (const std::optional<int> type = EntryType(*word)) {
            if (!ReadEntry(*db, in, file, *type))
                return TokResult::Failed;
        } else if (!TokSkipBlock(in)) {
            return TokResult::Failed;
        }
    }
}

TokResult TOKBLK_WLAYERS(TokStream& out, void*, TokParam, TokParam, int, void*)
{
    // Writes an empty block: on reading, the closing brace comes at once and no layer is touched.
    return TokWriteText(out, " { ") && TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

void WksRegisterOlderLayerDialogs()
{
    for (const std::uint16_t id : {kWksOlderRegionDialog, kWksOlderLineDialog, kWksOlderPointDialog})
        DlgRegister(OlderLayerSchema(id));
}
