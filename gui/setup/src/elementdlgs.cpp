// The map legend, title and scale-bar dialogs over copies of the page's records.
#include "setup/elementdlgs.h"

#include "display/elementblocks.h"
#include "display/image.h"
#include "display/page.h"
#include "graf/transform.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "platform/window.h"
#include "themes/styledialogs.h"
#include "workspace/grafattr.h"
#include "workspace/modified.h"

#include <cstring>
#include <string_view>

namespace {

/// A style sample of an element dialog: the control that shows it, the schema control whose
/// field holds the style, and whether it is a frame (a GraphicAttr) or a text style.
struct ElementSample
{
    std::uint16_t templateId;
    std::uint16_t item;
    bool frame;
};

constexpr ElementSample kSamples[] = {
    {kMapLegendDialog, 106, true}, {kMapLegendDialog, 107, false}, {kMapLegendDialog, 115, false},
    {kTitleDialog, 101, true},     {kTitleDialog, 104, false},     {kTitleDialog, 106, false},
    {kTitleDialog, 108, false},    {kScaleBarDialog, 114, true},   {kScaleBarDialog, 101, false},
    {kScaleBarDialog, 102, false},
};

/// The field of a control of a template; null when the template has no such control.
const DlgField* FieldOf(std::uint16_t templateId, std::uint16_t item)
{
    const DlgSchema* schema = DlgFindSchema(templateId);
    if (schema == nullptr)
        return nullptr;
    const int index = schema->IndexOfItem(item);
    return index < 0 ? nullptr : &schema->controls[static_cast<std::size_t>(index)].field;
}

/// The record of type R at a field of the dialog's state; copies out and back, so that a state of
/// any alignment is read safely. False when the field does not hold an R.
template <typename R> bool ReadField(Dialog& dialog, const DlgField& field, R& out)
{
    DlgStateLock lock(dialog);
    if (field.size != sizeof(R) || lock.Data() == nullptr || field.offset + sizeof(R) > lock.Size())
        return false;
    std::memcpy(&out, static_cast<const char*>(lock.Data()) + field.offset, sizeof(R));
    return true;
}

template <typename R> void WriteField(Dialog& dialog, const DlgField& field, const R& in)
{
    DlgStateLock lock(dialog);
    if (field.size != sizeof(R) || lock.Data() == nullptr || field.offset + sizeof(R) > lock.Size())
        return;
    std::memcpy(static_cast<char*>(lock.Data()) + field.offset, &in, sizeof(R));
}

/// Installs the frame and text samples of a template's dialog over its working record.
void InstallSamples(Dialog& dialog, std::uint16_t templateId)
{
    Dialog* d = &dialog;
    for (const ElementSample& sample : kSamples) {
        if (sample.templateId != templateId)
            continue;
        const DlgField* field = FieldOf(templateId, sample.item);
        if (field == nullptr)
            continue;
        const DlgField f = *field;
        if (sample.frame) {
            PageInstallFrameSample(
                dialog, sample.item,
                {[d, f] {
                     GraphicAttrRecord r{};
                     ReadField(*d, f, r);
                     return WksGraphicAttrFromRecord(r);
                 },
                 [d, f](const GraphicAttr& a) { WriteField(*d, f, WksGraphicAttrRecord(a)); }});
        } else {
            PageInstallDescSample(dialog, sample.item,
                                  {[d, f] {
                                       TextAttrRecord r{};
                                       ReadField(*d, f, r);
                                       return WksTextAttrFromRecord(r);
                                   },
                                   [d, f](const TextAttr& t) { WriteField(*d, f, WksTextAttrRecord(t)); }});
        }
    }
}

/// The run shared by the three: the template, the element whose frame the block joins and the
/// frame that a repaint invalidates.
int RunElementDialog(std::uint16_t templateId, PageElementId repaintFrame, ElementRepaint repaint)
{
    const auto filter = [templateId](Dialog& dialog, const DlgEvent& event) -> std::intptr_t {
        if (event.Is(FrameworkEvent::DialogInit))
            InstallSamples(dialog, templateId);
        else if (event.code.value == kElementStylePressed)
            DlgClickItem(dialog, event.item, 0, 0); // the sample's style dialog
        return 0;
    };
    const int answer = PageEditElementRecord(templateId, [templateId, filter](void* state, std::size_t size) {
        return DlgModal(WindowFrame(), templateId, state, size, filter);
    });
    if (answer != kDlgOk)
        return 0;
    WksSetModified();
    if (repaint == ElementRepaint::Yes)
        MapInvalidate(repaintFrame, std::nullopt, 0);
    return 1;
}

} // namespace

int ThmRunLegendDialog(ElementRepaint repaint)
{
    return RunElementDialog(kMapLegendDialog, PageElementAt(kPageMapLegend).elementId, repaint);
}

int ThmRunTitleDialog(ElementRepaint repaint)
{
    return RunElementDialog(kTitleDialog, kElemTitle, repaint);
}

int ThmRunScaleDialog(ElementRepaint repaint)
{
    return RunElementDialog(kScaleBarDialog, PageElementAt(kPageScaleBar).elementId, repaint);
}
