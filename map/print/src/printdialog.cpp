// The print dialog (template 7000): print mode, tile marks, copies and sheet range, with the
// preview of the sheets of the mode chosen. Its schema is also the "PrPrint" block's key list.
#include "platform/dialog.h"
#include "platform/window.h"
#include "print/preview.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "printschema.h"

#include <cstddef>
#include <string>

namespace {

// Describes the print dialog's controls, runs the dialog on the shared options record and keeps
// sheet count, printer lines and preview in step with the choices. PrtRegisterPrintDialog hands
// over the schema under the template number by which PrtRunPrintDialog opens the dialog, so
// registration comes first. Events arrive in PRINTPAGEFILTER, and a new mode, new marks or another
// printer leads to Refresh. Refresh copies mode and marks into the print session and asks for a
// repaint of the preview.
constexpr std::uint16_t kPrintDialogId = 7000;

enum PrintItem : std::uint16_t
{
    kItemMode = 210,
    kItemTileMarks = 211,
    kItemCopies = 212,
    kItemRange = 214,
    kItemFirstSheet = 216,
    kItemLastSheet = 217,
    kItemToFile = 218,
    kItemOrientation = 220,
    kItemPrinter = 130,
    kItemPreview = 302,
    kItemPrintedWidth = 306,
    kItemPrintedHeight = 307,
    kItemPrinterSetup = 222,
};

// Event numbers are local to a dialog: 2716 is the mode here and the Options button in printer
// setup, each handled by its own filter.
enum PrintEvent : std::uint16_t
{
    kEventMode = 2716,
    kEventTileMarks = 2719,
    kEventPrinterSetup = 2721,
};

DlgSchema PrintSchema()
{
    using T = DlgControlType;
    using R = PrintOptionsRecord;
    DlgSchema schema;
    schema.templateId = kPrintDialogId;
    schema.file = "print.ui";
    schema.stateSize = sizeof(R);
    auto& c = schema.controls;
    c.push_back(DlgMakeControl(kItemMode, "PrintMode", T::Radio, DlgBind(&R::mode), kEventMode));
    c.push_back(
        DlgMakeControl(kItemTileMarks, "TileMarks", T::Check, DlgBind(&R::tileMarks), kEventTileMarks));
    c.push_back(DlgMakeControl(kItemCopies, "Copies", T::Spin, DlgBind(&R::copies)));
    c.push_back(DlgMakeControl(kItemRange, "SheetRange", T::Radio, DlgBind(&R::range)));
    c.push_back(DlgMakeControl(kItemFirstSheet, "FirstSheet", T::Spin, DlgBind(&R::firstSheet)));
    c.push_back(DlgMakeControl(kItemLastSheet, "LastSheet", T::Spin, DlgBind(&R::lastSheet)));
    c.push_back(DlgMakeControl(kItemToFile, "PrintToFile", T::Check, DlgBind(&R::toFile)));
    c.push_back(DlgMakeControl(kItemPrinter, "PrinterLine", T::Label, DlgBind(&R::printerLine)));
    c.push_back(DlgMakeControl(kItemOrientation, "OrientationLine", T::Label, DlgBind(&R::orientationLine)));
    // Stays after the other controls, because it walks the whole vector: the printer and
    // orientation labels are marked as not saved only if they are already in it.
    PrtFinishPrintSchema(
        c, {kItemPreview, kItemPrintedWidth, kItemPrintedHeight, kItemPrinterSetup, kEventPrinterSetup},
        DlgBindPageLength(&R::printedWidth), DlgBindPageLength(&R::printedHeight));
    return schema;
}

/// The printer lines, the last sheet of the mode and the preview.
void Refresh(Dialog& dialog)
{
    PrintSession& s = PrtSession();
    {
        DlgStateLock lock(dialog);
        if (auto* r = lock.As<PrintOptionsRecord>()) {
            s.previewMode = r->mode;
            s.previewMarks = r->tileMarks;
            // Replaces a last sheet typed by the user with the mode's count. A count of 0 still
            // gives 1, so the range never ends before sheet 1.
            r->lastSheet = static_cast<std::int16_t>(std::max(1, PrtPreviewSheetCount(r->mode)));
        }
    }
    DlgRefill(dialog, kItemLastSheet);
    const PrinterDescription d = PrtDescribePrinter(false);
    DlgSetItemText(dialog, kItemPrinter, d.printer);
    DlgSetItemText(dialog, kItemOrientation, d.orientation);
    DlgRepaintItem(dialog, kItemPreview);
}

std::intptr_t PRINTPAGEFILTER(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        DlgSetItemPainter(dialog, kItemPreview, [&dialog](DlgCanvas& canvas) {
            PREVIEWFILTER<PrintOptionsRecord>(dialog, canvas, kItemPrintedWidth, kItemPrintedHeight);
        });
        DlgReserveItemWidth(dialog, kItemOrientation, PrtOrientationTexts(true));
        Refresh(dialog);
        return 1;
    }
    if (event.Is(static_cast<EventCode>(kEventPrinterSetup))) {
        // Another printer: other sheets, so the layouts of all three modes again.
        if (!PrtChangePrinterFrom(dialog, false))
            return 1;
        PrtFreePreviews();
        PrtBuildPreviews(PrtPageSetup());
        Refresh(dialog);
        return 1;
    }
    // Copies, range and file output have no event: their fields change without a refresh.
    if (event.Is(static_cast<EventCode>(kEventMode)) || event.Is(static_cast<EventCode>(kEventTileMarks)))
        Refresh(dialog);
    return 1;
}

} // namespace

void PrtRegisterPrintDialog()
{
    DlgRegister(PrintSchema());
}

int PrtRunPrintDialog()
{
    return DlgModal(WindowFrame(), kPrintDialogId, PrtOptions(), PRINTPAGEFILTER);
}
