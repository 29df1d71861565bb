// The map legend, title and scale-bar dialogs over copies of the page's records.
#include "setup/elementdlgs.h"

#include "display/elementblocks.h"
#include "display/image.h"
#include "display/page.h"
#include "graf/transform.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "workspace/modified.h"

namespace {

/// The run shared by the three: the template, the element whose frame the block joins and the
/// frame that a repaint invalidates.
int RunElementDialog(std::uint16_t templateId, PageElementId repaintFrame, ElementRepaint repaint)
{
    const int answer = PageEditElementRecord(templateId, [templateId](void* state, std::size_t size) {
        return DlgModal(WindowFrame(), templateId, state, size);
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
