// The Print command: the print dialog, the layout of the chosen mode, and the sheet loop that runs
// the ordinary page redraw once for every sheet of every copy with the page transforms pointed at
// that sheet.
//
// Invariants: whatever happens after the session opened, the command ends with the screen's
// transforms as they were, the output target back at the window, the session closed and the
// layout freed. A document is either ended (a file job's file in place) or aborted (no file).
#include "db/database.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/redraw.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "platform/cursor.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "print/session.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <cmath>
#include <messages/print.h>
#include <optional>

namespace {

/// A tile's share of the progress: the records in its map area plus this much for the rest.
constexpr std::int32_t kTileWeight = 40;
/// The layers whose records weigh: the visible ones that have features.
constexpr std::uint16_t kWeighedLayers = LayerMask::kAll & ~LayerMask::kNotype & ~LayerMask::kHidden;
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

/// The part of the map that a tile's part of the page shows: the map frame's world window narrowed
/// to the tile; none when the tile lies beside the map frame.
std::optional<MapRect> TileMapArea(const PrintTile& tile)
{
    const MapRect frame = SGrafGetViewport(kElemMap);
    const MapRect world = SGrafGetWorldWindow(kElemMap);
    const MapRect cut{std::max(tile.page.xmin, frame.xmin), std::max(tile.page.ymin, frame.ymin),
                      std::min(tile.page.xmax, frame.xmax), std::min(tile.page.ymax, frame.ymax)};
    if (cut.xmin > cut.xmax || cut.ymin > cut.ymax || frame.xmax <= frame.xmin || frame.ymax <= frame.ymin)
        return std::nullopt;
    const auto along = [](std::int32_t v, std::int32_t f0, std::int32_t f1, std::int32_t w0,
                          std::int32_t w1) {
        const double t = static_cast<double>(v - f0) / (f1 - f0);
        return static_cast<std::int32_t>(std::llround(w0 + t * (static_cast<double>(w1) - w0)));
    };
    return MapRect{along(cut.xmin, frame.xmin, frame.xmax, world.xmin, world.xmax),
                   along(cut.ymin, frame.ymin, frame.ymax, world.ymin, world.ymax),
                   along(cut.xmax, frame.xmin, frame.xmax, world.xmin, world.xmax),
                   along(cut.ymax, frame.ymin, frame.ymax, world.ymin, world.ymax)};
}

/// The records of the weighed layers inside a map area.
std::int32_t RecordsIn(MapDatabase& db, const MapRect& area)
{
    std::int32_t count = 0;
    for (LayerId layer = LyrNextByMask(db, kWeighedLayers, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, kWeighedLayers, layer))
        MapWalkLayerArea(db, layer, area, [&count](FeatureHandle, const MapRect&) {
            ++count;
            return 0;
        });
    return count;
}

} // namespace

void PrtCountTileRecords(PrintSession& s, int copies)
{
    s.lastPercent = 0;
    s.perCopyWeight = 0;
    MapDatabase* db = DbCurrentDatabase();
    for (PrintTile& tile : s.layout.tiles) {
        const std::optional<MapRect> area = TileMapArea(tile);
        tile.weight = kTileWeight + (db != nullptr && area ? RecordsIn(*db, *area) : 0);
        s.perCopyWeight += tile.weight;
    }
    s.totalWeight = s.perCopyWeight * std::max(copies, 1);
}

namespace {

/// Makes the next drawing on the sheet set every attribute again. (A sheet's painter needs no
/// drawing mode of its own.)
void PrtSetPrinterMode()
{
    SGrafResetAttrs();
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

/// The progress line for the n-th sheet that goes to the printer, of all the job's sheets.
std::string SheetLine(int n, int total)
{
    return MsgFormat(kMsgPrintingSheet, n, total);
}

/// Prints the sheets of the range for every copy, telling the progress dialog which sheet of the
/// job's total is under way. The first sheet was begun with the document.
LoopEnd PrintSheets(PrintSession& s, int first, int last, int copies)
{
    const int total = (last - first + 1) * copies;
    int n = 0;
    bool firstSheet = true;
    for (int copy = 1; copy <= copies; ++copy)
        for (int i = first - 1; i <= last - 1; ++i) {
            s.copy = static_cast<std::uint16_t>(copy);
            s.tileIndex = static_cast<std::uint16_t>(i);
            if (++n > 1)
                ProgSetText(SheetLine(n, total), 0);
            if (!firstSheet && !PrintJobNewSheet(s.job)) {
                ErrShowText(MsgFormat(kMsgSheetFailed, static_cast<int>(s.printedTiles.size()) + 1));
                return LoopEnd::Failed;
            }
            firstSheet = false;
            PrtSetPrinterMode();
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

/// The body of a print: the layout, the document and its sheets. The session is open.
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
        const RunResult run =
            ProgRunTitled(SheetLine(1, (last - first + 1) * copies), 100,
                          ProgFlags::Bar | ProgFlags::Cancellable, [&, from = first, to = last] {
                              end = PrintSheets(s, from, to, copies);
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
