// The print session: the one open print job of the program, its document and the layouts made
// for it, and the commands that print, preview and set up pages.
//
// A session is opened from the printer choice (PrtOpenSession), lives through one command and is
// always closed by it (PrtCloseSession), also when the command fails or is cancelled. While a
// document is open (PrtIsPrinting), the page redraw draws onto the printer's sheet.
#pragma once

#include "platform/print.h"
#include "print/layout.h"
#include "print/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The one print session.
struct PrintSession
{
    PrintJobHandle job;
    std::string device; // the native name the job was opened on
    DcHandle dc;        // the document's context
    PrintJobAttr attr;
    PrintLayout layout;                            // the running layout
    std::array<PrintLayout, kPrintModes> previews; // one per PrintMode, for the dialogs
    bool previewsBuilt = false;
    std::uint16_t copy = 1;
    std::uint16_t tileIndex = 0;
    std::int32_t perCopyWeight = 0;
    std::int32_t totalWeight = 0;
    std::int16_t lastPercent = 0;
    bool orientationSwitched = false;
    std::uint8_t savedOrientation = 0;
    bool previewWouldTurn = false;
    bool namesSaved = false;
    std::array<char, kPrinterNameMax> savedNative{};
    std::array<char, kPrinterNameMax> savedUser{};
    bool setupBusy = false;
    std::int16_t previewMode = 0;            // the mode the dialogs' preview shows
    std::int16_t previewMarks = 0;           // whether it shows the tile marks
    std::vector<std::uint16_t> printedTiles; // the tile index of every sheet of the last job
};

PrintSession& PrtSession();

/// Opens the session on a printer given by native name, else on the printer of the setup record
/// (its specific printer when that is installed, else the default printer). `forPrinting` applies
/// the print options' print to file. True when open; false after showing why not.
bool PrtOpenSession(const std::optional<std::string>& device, PrintSetupRecord& setup, bool forPrinting);
/// Closes the job (also when none is open) and puts back the names saved for printing to a file.
void PrtCloseSession();
/// True when the printer accepts the job; false after showing why not.
bool UPrValidate();
/// Begins the document with the project's name; for a file job, first asks for the file. The
/// context is in the session. False when the document did not begin (cancelled: silently).
bool PrtBeginDocument();
/// True while a job and its document are open.
bool PrtIsPrinting();
/// Reports the progress of the running redraw (features drawn so far); true when the user
/// cancelled the job.
bool PrtReportProgress(std::int32_t drawn);

/// "device,driver,port" (or "device=driver,port") as "device on port"; with fewer than three
/// parts, only the first.
std::string PrtFormatDevice(std::string_view native);
/// The native name with its port replaced by the file port.
std::string PrtDeviceToFile(std::string_view native);

/// Reads the page size and margins of the setup record from the page, and makes the layout of
/// every mode for the dialogs' preview.
void PrtBuildPreviews(PageSetupRecord& setup);
void PrtFreePreviews();

/// The Print command: 0 when it ran (printed, failed while printing, or cancelled), -1 when no
/// session could be opened.
int PrtCmdPrint();

/// Whether the commands run without their dialogs, with the stored settings (scripts).
/// Weighs the layout's tiles for the progress: each the records of the visible layers in the map area
/// it shows, plus 40; the per-copy weight is their sum and the total that times the copies.
void PrtCountTileRecords(PrintSession& s, int copies);
void PrtSetNoDialogs(bool on);
bool PrtNoDialogs();

/// Registers the schema of the print dialog.
void PrtRegisterPrintDialog();
