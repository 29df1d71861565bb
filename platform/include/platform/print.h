// Printing: the printers of the system, print jobs, their documents and sheets, and the drawing
// context on the sheet being printed.
//
// A printer is named by its native name, "device,driver,port". The PDF printer ("PDF,pdf,FILE:")
// is always listed and is the default printer when the system has none. A job whose port is
// "FILE:" writes a PDF document to a path that its caller gives when the document begins; the
// file is written beside the target under a unique name and renamed over it only when the
// document ends, so an aborted or failed job leaves no partial file.
//
// Output is vector drawing at kPrintResolution dots per inch. The printer's drawing context uses
// printer pixels, y growing upward from the lower left corner of the sheet (as every device of
// dc.h); the thinnest stroke, a dot and a hatch cell are given the size of a screen pixel on paper
// (1/96 inch), so that they stay visible.
//
// Invariants: at most one document is open at a time; its drawing context exists exactly while
// the document is open; every sheet of a document is one band.
#pragma once

#include "platform/handles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// A print job on one printer.
using PrintJobHandle = Handle32<struct PrintJobTag>;

/// The resolution of every job, in dots per inch.
inline constexpr int kPrintResolution = 600;

/// The port that makes a job write a file.
inline constexpr std::string_view kPrintFilePort = "FILE:";
/// The longest native name of a listed printer: a system queue name has at most 127 characters,
/// and it stands as both device and port.
inline constexpr std::size_t kPrintNativeNameMax = 2 * 127 + sizeof(",cups,") - 1;
/// The native name of the PDF printer.
inline constexpr std::string_view kPrintPdfPrinter = "PDF,pdf,FILE:";

/// A rectangle of printer pixels, y growing downward from the sheet's upper left corner.
struct PrintPixelRect
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// A job's attributes. Writes take a mask of kPrintAttr bits; reads always give every field.
struct PrintJobAttr
{
    std::uint16_t firstSheet = 1;
    std::uint16_t sheetCount = 1;
    std::uint8_t orientation = 0; // 0 portrait, 1 landscape
    std::string description;      // the user's name of the printer
    std::uint16_t sheetWidth = 0; // printer pixels, in the current orientation
    std::uint16_t sheetHeight = 0;
    PrintPixelRect printable; // the printable area of the sheet
    std::int32_t offsetX = 0; // where the printable area starts on the sheet
    std::int32_t offsetY = 0;
    std::uint16_t dpiX = kPrintResolution;
    std::uint16_t dpiY = kPrintResolution;
};

inline constexpr std::uint16_t kPrintAttrSheets = 4;      // first sheet and sheet count
inline constexpr std::uint16_t kPrintAttrOrientation = 8; // orientation

/// The native names of the installed printers, the PDF printer last.
std::vector<std::string> PrintListPrinters();
/// The native name of the default printer: the system's, else the PDF printer.
std::string PrintDefaultPrinter();
/// Whether a native name is one of the listed printers (exact comparison).
bool PrintPrinterExists(std::string_view native);

/// Opens a job on a printer by native name, with the port the name gives and the settings kept for
/// the printer (else its own; Letter for the PDF printer); none when no printer of that device name
/// is installed.
PrintJobHandle PrintJobOpen(std::string_view native);
/// Closes a job, aborting its document if one is open. Closing none does nothing.
void PrintJobClose(PrintJobHandle job);

PrintJobAttr PrintJobGetAttr(PrintJobHandle job);
/// Writes the fields of the mask; the sheet metrics follow a change of orientation.
void PrintJobSetAttr(PrintJobHandle job, const PrintJobAttr& attr, std::uint16_t mask);
/// Whether the job's printer can print (a file job: always).
bool PrintJobValid(PrintJobHandle job);
/// Whether the job writes a file.
bool PrintJobToFile(PrintJobHandle job);

/// Begins the document and its first sheet and gives the drawing context on it; none when the
/// document cannot begin (for a file job: the path cannot be written), with the reason in
/// PrintLastError. `path` is the target of a file job and is ignored otherwise.
DcHandle PrintJobBeginDocument(PrintJobHandle job, std::string_view title, std::string_view path);
/// Starts the next sheet; the context stays the same. False when it cannot.
bool PrintJobNewSheet(PrintJobHandle job);
/// Ends the document: a file job's file takes its place. False, with the file removed, when a
/// write failed.
bool PrintJobEndDocument(PrintJobHandle job);
/// Drops the document: nothing more is printed, a file job leaves no file.
void PrintJobAbort(PrintJobHandle job);
/// The drawing context of the open document; none outside a document.
DcHandle PrintJobDc(PrintJobHandle job);
/// The sheets begun in the open or last document.
int PrintJobSheetCount(PrintJobHandle job);

/// Runs the printer's own settings dialog for the job (paper and orientation), owned by a window
/// and titled `title` (the caller's, so that it is not confused with the program's page setup).
/// True when it was confirmed; the confirmed settings are then kept for the printer (in the shared
/// INI file, section "Printer <device>"), and every later job on it, in this run or another,
/// opens with them.
bool PrintJobSetupDialog(PrintJobHandle job, WindowHandle owner, const std::string& title);

/// Why the last call failed.
std::string PrintLastError();
