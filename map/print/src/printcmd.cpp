// The Print command: the print dialog, the layout of the chosen mode, and the sheet loop that runs
// the ordinary page redraw once for every sheet of every copy with the page transforms pointed at
// that sheet.
//
// Invariants: whatever happens after the session opened, the command ends with the screen's
// transforms as they were, the output target back at the window, the session closed and the
// layout freed. A document is either ended (a file job's file in place) or aborted (no file).
#include "display/page.h"
#include "display/redraw.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/cursor.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "print/session.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <messages/print.h>

namespace {

/// A tile's share of the progress: every tile weighs the same.
constexpr std::int32_t kTileWeight = 40;
/// Tile marks: a dash and its period along the line, thousandths of an inch.
constexpr std::int32_t kMarkDash = 30;
constexpr std::int32_t kMarkPeriod = 200;

struct Options
{
    bool noDialogs = false;
};

Options& Opt()
{
    static Options options;
    return options;
}

/// The screen's transforms, kept across the job.
struct SavedTransforms
{
    MapRect deviceWindow, deviceViewport, pageViewport, pageWindow;

    SavedTransforms()
        : deviceWindow(SGrafGetWorldWindow(kElemDevice)), deviceViewport(SGrafGetViewport(kElemDevice)),
          pageViewport(SGrafGetViewport(kElemPageView)), pageWindow(SGrafGetWorldWindow(kElemPageView))
    {
    }
    void Restore() const
    {
        SGrafSetWorldWindow(kElemDevice, deviceWindow);
        SGrafSetViewport(kElemDevice, deviceViewport);
        SGrafSetViewport(kElemPageView, pageViewport);
        SGrafSetWorldWindow(kElemPageView, pageWindow);
        SGrafSetCoordMode(SGrafGetCoordMode());
    }
};

void PointAtTile(const PrintTile& tile)
{
    // The printer's context is in printer pixels, so VDC is the device itself.
    SGrafSetViewport(kElemDevice, tile.device);
    SGrafSetWorldWindow(kElemDevice, tile.device);
    SGrafSetViewport(kElemPageView, tile.device);
    SGrafSetWorldWindow(kElemPageView, tile.page);
    SGrafSetCoordMode(SGrafGetCoordMode());
}

/// The dashed join line of a tile along one axis of the printable area.
void DashedLine(DcHandle dc, DevicePoint from, bool vertical, std::int32_t end, std::uint16_t dpi)
{
    const std::int32_t dash = std::max(1, PrtThouToPixels(kMarkDash, dpi));
    const std::int32_t period = std::max(dash + 1, PrtThouToPixels(kMarkPeriod, dpi));
    for (std::int32_t at = vertical ? from.y : from.x; at < end; at += period) {
        const std::int32_t stop = std::min(at + dash, end);
        const DevicePoint line[] = {vertical ? DevicePoint{from.x, at} : DevicePoint{at, from.y},
                                    vertical ? DevicePoint{from.x, stop} : DevicePoint{stop, from.y}};
        DcPolyline(dc, line);
    }
}

/// The join lines of a tile that does not start at the page's low x or low y.
void PrtDrawTileMarks(const PrintLayout& layout, const PrintTile& tile)
{
    if (PrtOptions().tileMarks == 0 || layout.tiles.size() < 2)
        return;
    const DcHandle dc = PrtSession().dc;
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Copy});
    DcSetClip(dc, std::nullopt);
    const MapRect& px = layout.printablePx;
    if (tile.page.xmin != layout.page.xmin && tile.sheet.xmin > 0)
        DashedLine(dc, {tile.device.xmin, px.ymin}, true, px.ymax, layout.dpiY);
    if (tile.page.ymin != layout.page.ymin && tile.sheet.ymin > 0)
        DashedLine(dc, {px.xmin, tile.device.ymin}, false, px.xmax, layout.dpiX);
}

void PrtCountTileRecords(PrintSession& s, int copies)
{
    s.lastPercent = 0;
    s.perCopyWeight = 0;
    for (PrintTile& tile : s.layout.tiles) {
        tile.weight = kTileWeight;
        s.perCopyWeight += tile.weight;
    }
    s.totalWeight = s.perCopyWeight * std::max(copies, 1);
}

bool ReportProgress(std::int32_t drawn)
{
    return PrtReportProgress(drawn);
}

/// The sheet range of the options, within the layout: 1 to the count for every sheet; a first or
/// last sheet past the count is lowered to it, one below 1 raised to 1, and a first after the last
/// exchanged with it.
std::pair<int, int> SheetRange(const PrintOptionsRecord& options, int count)
{
    int first = 1, last = count;
    if (options.range != 0) {
        first = std::clamp<int>(options.firstSheet, 1, count);
        last = std::clamp<int>(options.lastSheet, 1, count);
        if (first > last)
            std::swap(first, last);
    }
    return {first, last};
}

enum class LoopEnd
{
    Done,    // every sheet printed: end the document
    Stopped, // aborted by the user or the printer
    Failed,  // a sheet could not be started or drawn: the document is dropped
};

/// Prints the sheets of the range for every copy. The first sheet was begun with the document.
LoopEnd PrintSheets(PrintSession& s, int first, int last, int copies)
{
    bool firstSheet = true;
    for (int copy = 1; copy <= copies; ++copy)
        for (int i = first - 1; i <= last - 1; ++i) {
            s.copy = static_cast<std::uint16_t>(copy);
            s.tileIndex = static_cast<std::uint16_t>(i);
            if (!firstSheet && !PrintJobNewSheet(s.job)) {
                ErrShowText(MsgFormat(kMsgSheetFailed, static_cast<int>(s.printedTiles.size()) + 1));
                return LoopEnd::Failed;
            }
            firstSheet = false;
            SGrafResetAttrs();
            if (ProgSetValue(PrtReportProgress(0) ? 100 : s.lastPercent))
                return LoopEnd::Stopped;
            const PrintTile& tile = s.layout.tiles[static_cast<std::size_t>(i)];
            PointAtTile(tile);
            const DrawResult result = MapRedraw();
            if (result == kDrawPrinterStop || result == kDrawUserStop)
                return LoopEnd::Stopped;
            if (result < 0)
                return LoopEnd::Failed;
            PrtDrawTileMarks(s.layout, tile);
            s.printedTiles.push_back(static_cast<std::uint16_t>(i));
            if (ProgCancelled())
                return LoopEnd::Stopped;
        }
    return LoopEnd::Done;
}

/// Steps 6 to 16 of a print: the layout, the document and its sheets. The session is open.
void RunJob(PrintSession& s)
{
    PrintOptionsRecord& options = PrtOptions();
    const PrintMode mode = static_cast<PrintMode>(options.mode);
    PrtGrid grid;
    if (mode == PrintMode::Tiled) {
        grid = PrtTileGrid(s.attr, PrtPageSetup());
        if (grid.turn) {
            s.savedOrientation = s.attr.orientation;
            PrintJobAttr turned = s.attr;
            turned.orientation = s.attr.orientation == 0 ? 1 : 0;
            PrintJobSetAttr(s.job, turned, kPrintAttrOrientation);
            s.attr = PrintJobGetAttr(s.job);
            s.orientationSwitched = true;
        }
    }
    if (!UPrValidate())
        return;
    const MapRect frame = SGrafGetWorldWindow(kElemFrame);
    PrtLayout(s.layout, s.attr, PrtPageSetup(), frame);
    PrtLayoutMode(s.layout, mode, grid);
    if (s.layout.failed || s.layout.tiles.empty()) {
        ErrShowText(MsgText(kMsgNoTiles));
        return;
    }
    const int count = static_cast<int>(s.layout.tiles.size());
    const auto [first, last] = SheetRange(options, count);
    const int copies = std::max<int>(options.copies, 1);
    PrtCountTileRecords(s, copies);
    PrintJobAttr sheets = s.attr;
    sheets.firstSheet = 1;
    sheets.sheetCount = static_cast<std::uint16_t>(std::min(65535, (last - first + 1) * copies));
    PrintJobSetAttr(s.job, sheets, kPrintAttrSheets);
    if (!PrtBeginDocument())
        return;
    PageSetOutputTarget(kOutputPrinter);
    MapSetPrintAbortCheck(ReportProgress);
    LoopEnd end = LoopEnd::Done;
    {
        SGrafSession graf({}, s.dc);
        const RunResult run = ProgRunTitled(MsgFormat(kMsgPrintingSheet, first, last), 100,
                                            ProgFlags::Bar | ProgFlags::Cancellable, [&] {
                                                end = PrintSheets(s, first, last, copies);
                                                return RunResult{0};
                                            });
        if (run == kRunCancelled)
            end = LoopEnd::Stopped;
    }
    MapSetPrintAbortCheck(nullptr);
    PageSetOutputTarget(kOutputAfterPrint);
    if (end != LoopEnd::Done) {
        PrintJobAbort(s.job);
        s.dc = {};
        return;
    }
    const bool written = PrintJobEndDocument(s.job);
    s.dc = {};
    if (!written)
        ErrShowText(MsgFormat(kMsgFileNotWritten, PrintLastError()));
}

} // namespace

void PrtSetNoDialogs(bool on)
{
    Opt().noDialogs = on;
}

bool PrtNoDialogs()
{
    return Opt().noDialogs;
}

int PrtRunPrintDialog();

bool PrtReportProgress(std::int32_t drawn)
{
    PrintSession& s = PrtSession();
    if (!PrtIsPrinting())
        return false;
    if (s.totalWeight <= 0)
        return ProgCancelled();
    std::int64_t done = std::int64_t{s.copy - 1} * s.perCopyWeight + drawn;
    for (std::size_t i = 0; i < s.tileIndex && i < s.layout.tiles.size(); ++i)
        done += s.layout.tiles[i].weight;
    const auto percent = static_cast<std::int16_t>(std::min<std::int64_t>(100, done * 100 / s.totalWeight));
    s.lastPercent = std::max(s.lastPercent, percent);
    return ProgUpdate(s.lastPercent);
}

int PrtCmdPrint()
{
    PrintSession& s = PrtSession();
    s.printedTiles.clear();
    s.layout.tiles.clear();
    const SavedTransforms screen;
    {
        CursorGuard wait(CursorId::Wait);
        if (!PrtOpenSession(std::nullopt, PrtSetup(), false))
            return -1;
        PrtBuildPreviews(PrtPageSetup());
    }
    const bool ok = PrtNoDialogs() || PrtRunPrintDialog() == 1;
    PrtFreePreviews();
    if (ok) {
        PrtCloseSession();
        if (!PrtOpenSession(std::nullopt, PrtSetup(), true))
            return -1;
        RunJob(s);
    }
    screen.Restore();
    if (s.orientationSwitched) {
        PrintJobAttr back = s.attr;
        back.orientation = s.savedOrientation;
        PrintJobSetAttr(s.job, back, kPrintAttrOrientation);
        s.orientationSwitched = false;
    }
    PrtCloseSession();
    s.layout.tiles.clear();
    return 0;
}
