// The page setup (template 7002): the page's size, paper, orientation and margins with the preview
// of the three print modes, and the rescale that gives the page a new size on OK.
//
// Invariants: while the dialog runs only the previews follow the edits; the page itself changes
// only in PrtRescalePage, after OK, and only when the size or a margin changed.
#include "print/pagesetup.h"

#include "display/image.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/redraw.h"
#include "display/scalebar.h"
#include "display/themes.h"
#include "display/views.h"
#include "drawing/transform.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "print/preview.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "printschema.h"
#include "qel/message.h"
#include "sys/undo.h"
#include "sys/units.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <messages/print.h>

namespace {

constexpr std::uint16_t kPageSetupDialogId = 7002;

/// The smallest frame a page may keep inside its margins, and the size a rejected page grows to.
constexpr std::int32_t kMinFrame = 100;
constexpr std::int32_t kMinPageAfterReset = 2500;
constexpr std::int32_t kResetMargin = 500;

enum PageItem : std::uint16_t
{
    kItemPaper = 108,
    kItemOrientation = 109,
    kItemWidth = 112,
    kItemHeight = 115,
    kItemLeft = 116,
    kItemRight = 117,
    kItemTop = 118,
    kItemBottom = 119,
    kItemPreviewMode = 120,
    kItemTileMarks = 121,
    kItemMinLeft = 124,
    kItemMinRight = 125,
    kItemMinBottom = 126,
    kItemMinTop = 127,
    kItemMinHeading = 128, // the heading of the least margins, which names the page unit
    kItemPrinter = 130,
    kItemPrinterSetup = 131,
    kItemPrintedWidth = 306,
    kItemPrintedHeight = 307,
    kItemPreview = 401,
};

enum PageEvent : std::uint16_t
{
    kEventOrientation = 2716,
    kEventPaper = 2718,
    kEventPreviewMode = 2719,
    kEventTileMarks = 2722,
    kEventPrinterSetup = 2724,
    kEventSize = 2725, // a size or a margin typed
};

struct DialogState
{
    PageSetupRecord applied; // the last copy the previews were made for
    bool errorShown = false;
    int guard = 0;
};

DialogState& D()
{
    static DialogState state;
    return state;
}

DlgField TextField(int i)
{
    return {static_cast<std::uint32_t>(offsetof(PageSetupRecord, texts) +
                                       kPageSetupTextMax * static_cast<std::size_t>(i)),
            kPageSetupTextMax, DlgStorage::Text};
}

DlgSchema PageSetupSchema()
{
    using T = DlgControlType;
    using R = PageSetupRecord;
    DlgSchema schema;
    schema.templateId = kPageSetupDialogId;
    schema.file = "pagesetup.ui";
    schema.stateSize = sizeof(R);
    auto& c = schema.controls;
    c.push_back(DlgMakeControl(kItemPaper, "Paper", T::Combo, DlgBind(&R::paperChoice), kEventPaper));
    c.push_back(DlgMakeControl(kItemOrientation, "Orientation", T::Radio, DlgBind(&R::orientationChoice),
                               kEventOrientation));
    c.push_back(DlgMakeControl(kItemWidth, "PageWidth", T::Spin, DlgBindPageLength(&R::width), kEventSize));
    c.push_back(
        DlgMakeControl(kItemHeight, "PageHeight", T::Spin, DlgBindPageLength(&R::height), kEventSize));
    c.push_back(
        DlgMakeControl(kItemLeft, "LeftMargin", T::Spin, DlgBindPageLength(&R::leftMargin), kEventSize));
    c.push_back(
        DlgMakeControl(kItemRight, "RightMargin", T::Spin, DlgBindPageLength(&R::rightMargin), kEventSize));
    c.push_back(DlgMakeControl(kItemTop, "TopMargin", T::Spin, DlgBindPageLength(&R::topMargin), kEventSize));
    c.push_back(DlgMakeControl(kItemBottom, "BottomMargin", T::Spin, DlgBindPageLength(&R::bottomMargin),
                               kEventSize));
    c.push_back(DlgMakeControl(kItemPreviewMode, "PreviewMode", T::Radio, DlgBind(&R::previewMode),
                               kEventPreviewMode));
    c.push_back(
        DlgMakeControl(kItemTileMarks, "TileMarks", T::Check, DlgBind(&R::tileMarks), kEventTileMarks));
    c.push_back(DlgMakeControl(kItemMinLeft, "MinLeft", T::Label, TextField(0)));
    c.push_back(DlgMakeControl(kItemMinRight, "MinRight", T::Label, TextField(1)));
    c.push_back(DlgMakeControl(kItemMinBottom, "MinBottom", T::Label, TextField(2)));
    c.push_back(DlgMakeControl(kItemMinTop, "MinTop", T::Label, TextField(3)));
    c.push_back(DlgMakeControl(kItemMinHeading, "MinMarginsLabel", T::Label, {}));
    c.push_back(DlgMakeControl(kItemPrinter, "PrinterLine", T::Label, DlgBind(&R::printerLine)));
    // The paper and orientation are saved as the dialog shows them; PrtTakeSavedChoices gives the
    // record's own fields their values again.
    PrtFinishPrintSchema(
        c, {kItemPreview, kItemPrintedWidth, kItemPrintedHeight, kItemPrinterSetup, kEventPrinterSetup},
        DlgBindPageLength(&R::printedWidth), DlgBindPageLength(&R::printedHeight));
    return schema;
}

/// The printer's least margins in the page unit, and the printer line.
void Describe(PageSetupRecord& r)
{
    const PrinterDescription d = PrtDescribePrinter(true);
    for (std::size_t i = 0; i < d.leastMargins.size(); ++i)
        std::snprintf(r.texts[i], kPageSetupTextMax, "%s", d.leastMargins[i].c_str());
    std::snprintf(r.printerLine, kPrinterLineMax, "%s", (d.printer + d.orientation).c_str());
}

void RefillAll(Dialog& dialog)
{
    for (std::uint16_t item :
         {kItemPaper, kItemOrientation, kItemWidth, kItemHeight, kItemLeft, kItemRight, kItemTop, kItemBottom,
          kItemMinLeft, kItemMinRight, kItemMinBottom, kItemMinTop, kItemPrinter})
        DlgRefill(dialog, item);
    DlgRepaintItem(dialog, kItemPreview);
}

/// A paper row's size for the orientation: upright the smaller side across.
void ApplyPaper(PageSetupRecord& r)
{
    const PaperSize paper = kPaperSizes[static_cast<std::size_t>(std::clamp<int>(r.paperSize, 1, 21) - 1)];
    if (paper.width == 0 || paper.height == 0)
        return;
    const auto [small, large] = std::minmax(paper.width, paper.height);
    r.width = r.orientation == kPagePortrait ? small : large;
    r.height = r.orientation == kPagePortrait ? large : small;
}

/// Whether the record's paper row, in its orientation, has the record's size; never for a size of
/// one's own.
bool PaperHasSize(const PageSetupRecord& r)
{
    if (r.paperSize < kPaperFirst || r.paperSize >= kPaperCustom)
        return false;
    PageSetupRecord sized = r;
    ApplyPaper(sized);
    return sized.width == r.width && sized.height == r.height;
}

/// Makes the paper and orientation those of the size read from the page. The choices kept in
/// the run are those of the last page set up, which may be another project's: a page that is
/// wider than tall is landscape, and a paper whose row lacks the page's size gives way to the row
/// that has it, or to a size of its own.
void MatchChoicesToPage(PageSetupRecord& r)
{
    if (r.width != r.height)
        r.orientation = r.width < r.height ? kPagePortrait : kPageLandscape;
    if (r.paperSize == kPaperCustom || PaperHasSize(r))
        return;
    r.paperSize = kPaperFirst;
    while (r.paperSize < kPaperCustom && !PaperHasSize(r))
        ++r.paperSize;
}

/// Checks the margins after an edit and brings the previews up to date; the changes of one event.
/// Another printer rebuilds the previews even for an unchanged page.
void AfterEdit(PageSetupRecord& r, bool check, bool sizeChosen, bool printerChanged = false)
{
    DialogState& d = D();
    PrintSession& s = PrtSession();
    s.previewMode = r.previewMode;
    s.previewMarks = r.tileMarks;
    if (check && !PrtCheckMargins(r)) {
        if (d.errorShown)
            return;
        d.errorShown = true;
        ++d.guard;
        MsgBox(WindowFrame(), MsgText(kMsgInvalidMargins), MsgText(kMsgErrorCaption),
               MsgBoxStyle::IconExclamation);
        r.leftMargin = r.rightMargin = r.topMargin = r.bottomMargin = kResetMargin;
        r.width = std::max(r.width, kMinPageAfterReset);
        r.height = std::max(r.height, kMinPageAfterReset);
        --d.guard;
    } else if (check) {
        d.errorShown = false;
        if (!sizeChosen && (r.width != d.applied.width || r.height != d.applied.height) &&
            !PrtMarginsDiffer(r, d.applied))
            r.paperSize = kPaperCustom;
        if (printerChanged || PrtPageSetupDiffers(r, d.applied)) {
            PrtFreePreviews();
            PrtBuildLayouts(r);
            d.applied = r;
        }
    }
    r.paperChoice = static_cast<std::int16_t>(r.paperSize - kPaperFirst);
    r.orientationChoice = r.orientation == kPagePortrait ? 0 : 1;
    Describe(r);
}

/// Takes the record the dialog opens with as the applied setup and fills the controls.
void InitPageSetup(Dialog& dialog, DialogState& d)
{
    {
        DlgStateLock lock(dialog);
        PageSetupRecord* r = lock.As<PageSetupRecord>();
        if (r == nullptr)
            return;
        d.applied = *r;
        d.errorShown = false;
        AfterEdit(*r, false, false);
    }
    DlgSetItemPainter(dialog, kItemPreview, [&dialog](DlgCanvas& canvas) {
        PREVIEWFILTER<PageSetupRecord>(dialog, canvas, kItemPrintedWidth, kItemPrintedHeight);
    });
    RefillAll(dialog);
    DlgSetItemText(dialog, kItemMinHeading, MsgFormat(kMsgMinMarginsHeading, UnitName(kUnitPage)));
}

/// Lets the user choose another printer and applies what it can print.
void ChangePrinter(Dialog& dialog)
{
    if (!PrtChangePrinterFrom(dialog, false))
        return;
    {
        DlgStateLock lock(dialog);
        if (PageSetupRecord* r = lock.As<PageSetupRecord>())
            AfterEdit(*r, true, false, true);
    }
    RefillAll(dialog);
}

/// Applies a change of orientation, paper or size: a new orientation swaps the page's sides, a
/// paper of known size takes its size, and each checks the size against the printer.
void ApplyPageChoice(PageSetupRecord& r, std::uint16_t code)
{
    bool check = code == kEventSize;
    bool sizeChosen = false;
    if (code == kEventOrientation) {
        const std::int16_t wanted = r.orientationChoice == 0 ? kPagePortrait : kPageLandscape;
        if ((wanted == kPagePortrait) != (r.orientation == kPagePortrait)) {
            std::swap(r.width, r.height);
            r.orientation = wanted;
        }
        check = sizeChosen = true;
    } else if (code == kEventPaper) {
        r.paperSize =
            static_cast<std::int16_t>(std::clamp<int>(r.paperChoice + 1, kPaperFirst, kPaperCustom));
        const PaperSize paper = kPaperSizes[static_cast<std::size_t>(r.paperSize - kPaperFirst)];
        if (paper.width != 0) {
            ApplyPaper(r);
            check = sizeChosen = true;
        }
    }
    AfterEdit(r, check, sizeChosen);
}

std::intptr_t PAGESETUPFILTER(Dialog& dialog, const DlgEvent& event)
{
    DialogState& d = D();
    if (d.guard > 0)
        return 0;
    if (event.Is(FrameworkEvent::DialogInit)) {
        InitPageSetup(dialog, d);
        return 1;
    }
    const std::uint16_t code = event.code.value;
    if (code < kEventOrientation || code > kEventSize)
        return 0;
    if (code == kEventPrinterSetup) {
        ChangePrinter(dialog);
        return 1;
    }
    {
        DlgStateLock lock(dialog);
        PageSetupRecord* record = lock.As<PageSetupRecord>();
        if (record == nullptr)
            return 1;
        ApplyPageChoice(*record, code);
    }
    RefillAll(dialog);
    return 1;
}

/// The element's new rectangle: each edge keeps its scaled distance to the frame's edge on its
/// side, within the new frame.
MapRect Rescaled(const MapRect& r, const MapRect& f0, std::int32_t w, std::int32_t h, double sx, double sy)
{
    const auto t = [](double v) { return static_cast<std::int32_t>(std::trunc(v)); };
    MapRect n{t((r.xmin - f0.xmin) * sx), t((r.ymin - f0.ymin) * sy), w - 1 + t((r.xmax - f0.xmax) * sx),
              h - 1 + t((r.ymax - f0.ymax) * sy)};
    n.xmin = std::clamp(n.xmin, 0, w - 1);
    n.xmax = std::clamp(n.xmax, 0, w - 1);
    n.ymin = std::clamp(n.ymin, 0, h - 1);
    n.ymax = std::clamp(n.ymax, 0, h - 1);
    return n;
}

std::uint16_t Scaled(std::uint16_t size, double factor)
{
    return static_cast<std::uint16_t>(DblToInt32Clamped(size * factor, 0, 65535));
}

} // namespace

bool PrtCheckMargins(const PageSetupRecord& r)
{
    return r.width - r.leftMargin - r.rightMargin - 1 >= kMinFrame &&
           r.height - r.bottomMargin - r.topMargin - 1 >= kMinFrame;
}

bool PrtMarginsDiffer(const PageSetupRecord& a, const PageSetupRecord& b)
{
    return a.leftMargin != b.leftMargin || a.rightMargin != b.rightMargin || a.topMargin != b.topMargin ||
           a.bottomMargin != b.bottomMargin;
}

bool PrtPageSetupDiffers(const PageSetupRecord& a, const PageSetupRecord& b)
{
    return a.width != b.width || a.height != b.height || PrtMarginsDiffer(a, b);
}

void PrtRescalePage(std::int32_t w, std::int32_t h, std::int32_t left, std::int32_t right, std::int32_t top,
                    std::int32_t bottom)
{
    MapSetRedrawFlags(kMapRedrawSuspended);
    const MapRect f0 = SGrafGetWorldWindow(kElemFrame);
    const double sx = static_cast<double>(w) / (f0.xmax - f0.xmin + 1);
    const double sy = static_cast<double>(h) / (f0.ymax - f0.ymin + 1);
    const MapRect frame{0, 0, w - 1, h - 1};
    const MapRect virtualPage{-left, -bottom, w - 1 + right, h - 1 + top};
    for (int i = kPageMapFrame; i < kPageElementCount; ++i) {
        const PageElementId id = PageElementAt(i).elementId;
        const MapRect r = Rescaled(SGrafGetViewport(id), f0, w, h, sx, sy);
        SGrafSetViewport(id, r);
        const bool mapFrame = i >= kPageMapFrame && i < kPageInset1 + kPageInsetCount;
        if (!mapFrame)
            SGrafSetWorldWindow(id, r);
    }
    SGrafSetWorldWindow(kElemFrame, frame);
    SGrafSetViewport(kElemFrame, frame);
    SGrafSetWorldWindow(kElemVirtualPage, virtualPage);
    SGrafSetViewport(kElemVirtualPage, virtualPage);
    {
        // The drawing objects sit on the page: they scale about its origin with the frame.
        SGrafSession onPage(WindowHandle{}, DcHandle{});
        DobjScalePageDrawing(0, sx, sy);
    }
    MapRefitAllViews();
    MapZoomPageFullHistory(true);
    for (TitleLine& line : PageTitle().lines)
        line.attr.size = Scaled(line.attr.size, sx);
    MapLegendSettings& legend = MapLegend();
    legend.titleStyle.size = Scaled(legend.titleStyle.size, sx);
    legend.rowStyle.size = Scaled(legend.rowStyle.size, sx);
    legend.swatchSize = static_cast<std::int16_t>(DblToInt32Clamped(legend.swatchSize * sx, 0, 32767));
    ScaleBarRecord& bar = SbarSettings();
    bar.SbarCaptionText.size = Scaled(bar.SbarCaptionText.size, sx);
    bar.SbarNumberText.size = Scaled(bar.SbarNumberText.size, sx);
    ThmScaleSizes(sx);
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    MapSetRedrawFlags(kMapRedrawResume);
}

void PrtRegisterPageSetupDialog()
{
    DlgRegister(PageSetupSchema());
}

void PrtTakeSavedChoices(PageSetupRecord& record)
{
    record.paperSize = static_cast<std::int16_t>(std::clamp<int>(record.paperChoice + 1, 1, kPaperCustom));
    record.orientation = record.orientationChoice == 0 ? 1 : 2;
}

int PrtCmdPageSetup()
{
    PageSetupRecord& record = PrtPageSetup();
    PrtTakeSavedChoices(record); // a block read fills the choices
    // What the page is now, to tell whether the setup changes it. A script sets the size and
    // margins itself; the dialog starts from the page.
    PageSetupRecord before = record;
    {
        CursorGuard wait(CursorId::Wait);
        if (!PrtOpenSession(std::nullopt, PrtSetup(), false))
            return -1;
        PrtReadPageSetup(before);
        if (!PrtNoDialogs()) {
            PrtReadPageSetup(record);
            MatchChoicesToPage(record);
        }
        PrtBuildLayouts(record);
    }
    const bool ok =
        PrtNoDialogs() || DlgModal(WindowFrame(), kPageSetupDialogId, record, PAGESETUPFILTER) == kDlgOk;
    PrtCloseSession();
    PrtFreePreviews();
    if (!ok)
        return 0;
    CursorGuard wait(CursorId::Wait);
    PrtOptions().mode = record.previewMode;
    if (!PrtPageSetupDiffers(record, before) || !PrtCheckMargins(record))
        return 0;
    PrtRescalePage(record.width - (record.leftMargin + record.rightMargin),
                   record.height - (record.topMargin + record.bottomMargin), record.leftMargin,
                   record.rightMargin, record.topMargin, record.bottomMargin);
    UndoDiscard();
    WksSetModified();
    return 0;
}
