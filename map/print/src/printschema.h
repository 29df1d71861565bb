// What the Page Setup and Print dialogs share: both schemas end in the page preview with the
// printed size beside it and the OK, Cancel and Printer Setup buttons, neither saves a button, a
// label or an area, and both preview painters keep the printed size they measure.
#pragma once

#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "print/preview.h"

#include <cstdint>
#include <vector>

/// The item numbers of the shared controls, and the event of Printer Setup.
struct PrtPreviewItems
{
    std::uint16_t preview = 0;
    std::uint16_t printedWidth = 0;
    std::uint16_t printedHeight = 0;
    std::uint16_t printerSetup = 0;
    std::uint16_t printerSetupEvent = 0;
};

/// Adds the shared controls, the printed size bound to `width` and `height`, and marks every
/// button, label and area of the schema as not saved.
inline void PrtFinishPrintSchema(std::vector<DlgControl>& c, const PrtPreviewItems& items, DlgField width,
                                 DlgField height)
{
    using T = DlgControlType;
    c.push_back(DlgMakeControl(items.preview, "Preview", T::Area, {}));
    c.push_back(DlgMakeControl(items.printedWidth, "PrintedWidth", T::Label, width));
    c.push_back(DlgMakeControl(items.printedHeight, "PrintedHeight", T::Label, height));
    c.push_back(DlgMakeControl(kDlgItemOk, "OK", T::Button, {}));
    c.push_back(DlgMakeControl(kDlgItemCancel, "Cancel", T::Button, {}));
    c.push_back(DlgMakeControl(items.printerSetup, "PrinterSetup", T::Button, {}, items.printerSetupEvent));
    for (DlgControl& control : c)
        if (control.type == T::Button || control.type == T::Label || control.type == T::Area)
            control.flags = DlgControlFlags::NotSaved;
}

/// Paints the preview and, when the printed size it measured changed, stores the size in the
/// dialog's record and shows it again.
template <typename Record>
void PREVIEWFILTER(Dialog& dialog, DlgCanvas& canvas, std::uint16_t widthItem, std::uint16_t heightItem)
{
    std::int32_t w = 0, h = 0;
    PrtDrawPreview(canvas, w, h);
    bool changed = false;
    {
        DlgStateLock lock(dialog);
        if (Record* r = lock.As<Record>()) {
            changed = r->printedWidth != w || r->printedHeight != h;
            r->printedWidth = w;
            r->printedHeight = h;
        }
    }
    if (changed) {
        DlgRefill(dialog, widthItem);
        DlgRefill(dialog, heightItem);
    }
}
