// The schemas of the plain-record forms of a graphic attribute and of a text part. No dialog
// shows them: they name the members of a style for settings reached by name. The names are
// script paths, chosen once.
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "workspace/grafattr.h"

#include <cstddef>
#include <string>

namespace {

/// The field of a member of a part inside an enclosing record.
template <typename Part, typename M> DlgField Member(std::size_t partOffset, M Part::*member)
{
    // DlgBind measures the member from the start of its own part, so the part's place in the
    // enclosing record is added: a member 4 bytes into a part that starts at byte 40 ends up at
    // offset 44. Without this, members of different parts would land on the same bytes.
    DlgField field = DlgBind(member);
    field.offset += static_cast<std::uint32_t>(partOffset);
    return field;
}

// Makes a control without flags. As NotSaved is not set, a named control made here is among those
// the dialog-state code writes to a file.
DlgControl Control(std::uint16_t item, std::string name, DlgControlType type, DlgField field)
{
    return {item, std::move(name), type, field, DlgControlFlags::None, 0, 0};
}

// The two buttons get an empty field, as they stand for no bytes of the record, and NotSaved, so
// that writing a state record passes over them.
void AddButtons(DlgSchema& schema)
{
    schema.controls.push_back(
        {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back(
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
}

DlgSchema GraphicAttrSchema()
{
    using R = GraphicAttrRecord;
    // The parts lie inside the record, while the member pointers below name members of the part
    // types. These offsets bridge the two and must come from the same record type R that gives the
    // schema its size.
    constexpr std::size_t line = offsetof(R, line);
    constexpr std::size_t fill = offsetof(R, fill);
    constexpr std::size_t shadow = offsetof(R, shadow);
    constexpr std::size_t rect = offsetof(R, rect);
    constexpr std::size_t symbol = offsetof(R, symbol);
    using T = DlgControlType;
    DlgSchema schema{kWksGraphicAttrTemplate, "graphicattr.ui", sizeof(R), {}};
    // The part members are bound one by one, but the text is a single TextPart control over the
    // whole text member. The dialog-state code moves such a control when its size is exactly that
    // of a TextAttrRecord, so the member's type has to stay in step with it.
    schema.controls = {
        Control(101, "DrawFlags", T::Edit, DlgBind(&R::drawFlags)),
        Control(102, "LineColour", T::Colour, Member(line, &LineAttr::colour)),
        Control(103, "LineStyle", T::LineStyle, Member(line, &LineAttr::style)),
        Control(104, "LineWidth", T::Edit, Member(line, &LineAttr::width)),
        Control(105, "LineFlags", T::Edit, Member(line, &LineAttr::flags)),
        Control(106, "FillColour", T::Colour, Member(fill, &FillAttr::foreground)),
        Control(107, "FillBackColour", T::Colour, Member(fill, &FillAttr::background)),
        Control(108, "FillPattern", T::FillStyle, Member(fill, &FillAttr::pattern)),
        Control(109, "FillDensity", T::Edit, Member(fill, &FillAttr::density)),
        Control(110, "ShadowColour", T::Colour, Member(shadow, &ShadowAttr::colour)),
        Control(111, "ShadowX", T::Edit, Member(shadow, &ShadowAttr::dx)),
        Control(112, "ShadowY", T::Edit, Member(shadow, &ShadowAttr::dy)),
        Control(113, "RadiusX", T::Edit, Member(rect, &RectAttr::radiusX)),
        Control(114, "RadiusY", T::Edit, Member(rect, &RectAttr::radiusY)),
        Control(115, "SameRadius", T::Check, Member(rect, &RectAttr::sameRadius)),
        Control(116, "SymbolColour", T::Colour, Member(symbol, &SymbolAttr::colour)),
        Control(117, "SymbolRotation", T::Edit, Member(symbol, &SymbolAttr::rotation)),
        Control(118, "SymbolNumber", T::Symbol, Member(symbol, &SymbolAttr::number)),
        Control(119, "SymbolSize", T::Edit, Member(symbol, &SymbolAttr::size)),
        Control(120, "TxtAttr", T::TextPart, DlgBind(&R::text)),
    };
    // The buttons have to come after the assignment above, which replaces the whole list and would
    // drop controls added earlier.
    AddButtons(schema);
    return schema;
}

// The members here lie directly in the record, so DlgBind's own offsets hold and Member is not
// needed.
DlgSchema TextAttrSchema()
{
    using R = TextAttrRecord;
    using T = DlgControlType;
    DlgSchema schema{kWksTextAttrTemplate, "textattr.ui", sizeof(R), {}};
    schema.controls = {
        Control(101, "Face", T::Edit, DlgBind(&R::face)),
        Control(102, "Colour", T::Colour, DlgBind(&R::colour)),
        Control(103, "Size", T::Edit, DlgBind(&R::size)),
        Control(104, "Rotation", T::Edit, DlgBind(&R::rotation)),
        Control(105, "Style1", T::Edit, DlgBind(&R::style1)),
        Control(106, "Style2", T::Edit, DlgBind(&R::style2)),
        Control(107, "Horizontal", T::Edit, DlgBind(&R::horizontal)),
        Control(108, "Vertical", T::Edit, DlgBind(&R::vertical)),
        Control(109, "Offset", T::Edit, DlgBind(&R::offset)),
        Control(110, "LineSpacing", T::Edit, DlgBind(&R::lineSpacing)),
        Control(111, "MarginLeft", T::Edit, DlgBind(&R::marginLeft)),
        Control(112, "MarginTop", T::Edit, DlgBind(&R::marginTop)),
        Control(113, "MarginRight", T::Edit, DlgBind(&R::marginRight)),
        Control(114, "MarginBottom", T::Edit, DlgBind(&R::marginBottom)),
    };
    AddButtons(schema);
    return schema;
}

} // namespace

// Has to run before a record is opened through either template number, since a state record is
// reached through the schema registered for its number.
void WksRegisterAttrDialogs()
{
    DlgRegister(GraphicAttrSchema());
    DlgRegister(TextAttrSchema());
}
