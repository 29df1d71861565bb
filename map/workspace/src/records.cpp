// The schemas of the file-attribute and layer-settings records (see records.h), and with them
// those of the plain-record forms of styles (grafattr.h).
#include "workspace/records.h"

#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "workspace/grafattr.h"
#include "workspace/olderlayers.h"

#include <string_view>

namespace {

// Builds the dialog schemas that tie numbered items to the fields of three plain records: file
// attributes, layer settings and column settings. Each builder states the record's size, binds its
// fields through Edit or Check and ends with the shared buttons. WksRegisterRecordDialogs
// registers the results together with the older-layer and style schemas, so one call covers them
// all.
constexpr std::string_view kFileAttrFile = "fileattr.ui";
constexpr std::string_view kLayerSettingsFile = "layersettings.ui";
constexpr std::string_view kColumnSettingsFile = "columnsettings.ui";

// Record and field type are both deduced from the member pointer. Nothing here checks S against
// the schema, so a builder must take its fields from the same R whose size it states.
template <typename S, typename M> DlgControl Edit(std::uint16_t item, const char* name, M S::*member)
{
    return {item, name, DlgControlType::Edit, DlgBind(member), DlgControlFlags::None, 0, 0};
}

// Binds like Edit but makes a check box, for the on/off fields of the layer and column records.
template <typename S, typename M> DlgControl Check(std::uint16_t item, const char* name, M S::*member)
{
    return {item, name, DlgControlType::Check, DlgBind(member), DlgControlFlags::None, 0, 0};
}

// The buttons carry an empty binding and NotSaved, so they take no part in the stored record.
// Builders call this after assigning their control list, because that assignment would drop
// buttons added earlier.
void AddButtons(DlgSchema& schema)
{
    schema.controls.push_back(
        {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back(
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
}

// Serves the table and the data-file template alike. Its items start at 102, unlike the other two
// schemas, which start at 101.
DlgSchema FileAttrSchema(std::uint16_t templateId)
{
    using R = WksFileAttrRecord;
    DlgSchema schema{templateId, std::string(kFileAttrFile), sizeof(R), {}};
    // The flags word is no control: its readers preset it (it tells where a record was read), and a
    // stored value would overwrite that.
    schema.controls = {
        Edit(102, "Path", &R::path),           Edit(103, "Access", &R::access),
        Edit(104, "LinkKind", &R::linkKind),   Edit(105, "KeyColumn", &R::keyColumn),
        Edit(106, "LatColumn", &R::latColumn), Edit(107, "LonColumn", &R::lonColumn),
        Edit(108, "LinkLayer", &R::linkLayer), Edit(109, "Description", &R::description),
        Edit(110, "LayerText", &R::layerText), Edit(111, "LayerDescription", &R::layerDescription),
        Edit(112, "CoordSys", &R::coordSys),
    };
    AddButtons(schema);
    return schema;
}

// Takes no template id, because this layout is registered under a single one, while the other two
// builders each serve two.
DlgSchema LayerSettingsSchema()
{
    using R = WksLayerSettingsRecord;
    DlgSchema schema{kWksLayerSettingsDialog, std::string(kLayerSettingsFile), sizeof(R), {}};
    schema.controls = {
        Edit(101, "Name", &R::name),
        Edit(102, "Type", &R::type),
        Check(103, "ReadOnly", &R::readOnly),
        Check(104, "Visible", &R::visible),
        Check(105, "LabelsOn", &R::labelsOn),
        Check(106, "SelectedOnly", &R::selectedOnly),
        Edit(107, "DrawPos", &R::drawPos),
        Edit(108, "DisplayMode", &R::displayMode),
        Edit(109, "DrawZoomMin", &R::drawZoomMin),
        Edit(110, "DrawZoomMax", &R::drawZoomMax),
        Edit(111, "LabelZoomMin", &R::labelZoomMin),
        Edit(112, "LabelZoomMax", &R::labelZoomMax),
        Edit(113, "Description", &R::description),
        Edit(114, "ShortName", &R::shortName),
        Edit(115, "Label1", &R::label1),
        Edit(116, "Picture1", &R::picture1),
        Edit(117, "Label2", &R::label2),
        Edit(118, "Picture2", &R::picture2),
        Edit(119, "LabelHeight", &R::labelHeight),
        Edit(120, "LabelPosition", &R::labelPosition),
    };
    AddButtons(schema);
    return schema;
}

// The table-column and the column template share this layout, so a field added here appears in
// both.
DlgSchema ColumnSettingsSchema(std::uint16_t templateId)
{
    using R = WksColumnSettingsRecord;
    DlgSchema schema{templateId, std::string(kColumnSettingsFile), sizeof(R), {}};
    schema.controls = {
        Edit(101, "FileName", &R::fileName),
        Edit(102, "Column", &R::column),
        Edit(103, "Description", &R::description),
        Edit(104, "SecondText", &R::secondText),
        Edit(105, "Byte8", &R::byte8),
        Edit(106, "TwoBit", &R::twoBit),
        Check(107, "ReadOnly", &R::readOnly),
        Check(108, "Flag11", &R::flag11),
        Check(109, "Hidden", &R::hidden),
        Check(110, "Flag12", &R::flag12),
        Edit(111, "Position", &R::position),
        Edit(112, "Code17", &R::code17),
        Edit(113, "Code18", &R::code18),
        Edit(114, "Related", &R::related),
    };
    AddButtons(schema);
    return schema;
}

} // namespace

void WksRegisterRecordDialogs()
{
    // The same controls are registered once per id, each time as a separate schema, so a record
    // can be looked up under either template.
    DlgRegister(ColumnSettingsSchema(kWksTableColumnDialog));
    DlgRegister(ColumnSettingsSchema(kWksColumnDialog));
    DlgRegister(FileAttrSchema(kWksTableAttrDialog));
    DlgRegister(FileAttrSchema(kWksDataFileDialog));
    DlgRegister(LayerSettingsSchema());
    // These schemas are built elsewhere and registered by their own functions; leaving out either
    // call would leave its templates unregistered by this one.
    WksRegisterOlderLayerDialogs();
    WksRegisterAttrDialogs();
}
