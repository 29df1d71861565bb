// The three records of printing: the printer choice, the page setup and the print options. Each
// is the state record of its dialog and, through the dialog's schema, the dialog-state block of
// project and map files ("PrSetup", "PageSetup", "PrPrint").
//
// Page lengths are thousandths of an inch. The page's y axis grows upward, so the margin at the
// low y of the page is the one at the bottom of the sheet; the record names margins by the side
// of the sheet on which the user sees them.
#pragma once

#include "platform/dlglist.h"
#include "platform/print.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// How the page goes onto paper.
enum class PrintMode : std::int16_t
{
    ActualSize = 0, // 1:1, centred on one sheet or continued over as many as needed
    Fitted = 1,     // the whole page scaled onto one sheet
    Tiled = 2,      // scaled over a grid of whole sheets
};
/// The number of print modes.
inline constexpr std::size_t kPrintModes = 3;

/// A printer's native and user names, with their end: room for the longest name the system lists
/// (a native name holds its queue name twice; the user name is "device on port"), so that a stored
/// printer is found again whatever its name.
inline constexpr std::size_t kPrinterNameMax = kPrintNativeNameMax + sizeof(" on ");
/// A line that shows a printer's user name with a few words around it.
inline constexpr std::size_t kPrinterLineMax = kPrinterNameMax + 40;

/// The printer choice.
struct PrintSetupRecord
{
    std::int16_t specific = 0;                        // 0 the default printer, 1 the printer named below
    DlgListHandle nativeList;                         // valid while the setup dialog runs
    DlgListHandle descriptionList;                    // the list the user picks from
    char nativeName[kPrinterNameMax] = "Native name"; // "device,driver,port"
    char userName[kPrinterNameMax] = "User name";     // "device on port"
    char currentLine[kPrinterLineMax] = "(currently ";
};

/// The print options.
struct PrintOptionsRecord
{
    std::int32_t printedWidth = 0; // written by the preview
    std::int32_t printedHeight = 0;
    std::int16_t copies = 1;
    std::int16_t mode = static_cast<std::int16_t>(PrintMode::Tiled);
    std::int16_t range = 0; // 0 every sheet, else first to last
    std::int16_t firstSheet = 1;
    std::int16_t lastSheet = 1;
    std::int16_t toFile = 0;
    std::int16_t tileMarks = 1;
    std::int16_t reserved = 32;
    // What the dialog shows of the printer; not saved.
    char printerLine[kPrinterLineMax] = "";
    char orientationLine[kPrinterLineMax] = "";
};

inline constexpr std::size_t kPageSetupTextMax = 20;

/// The page setup: the size of the laid-out page, its margins, paper and orientation.
struct PageSetupRecord
{
    std::int32_t printedWidth = 0; // written by the preview
    std::int32_t printedHeight = 0;
    std::int32_t width = 17000;
    std::int32_t height = 11000;
    std::int32_t leftMargin = 500;
    std::int32_t rightMargin = 500;
    std::int32_t topMargin = 500;    // at the high y of the page
    std::int32_t bottomMargin = 500; // at the low y of the page
    std::int16_t orientation = 2;    // 1 portrait, any other value landscape
    std::int16_t paperSize = 1;      // a row of kPaperSizes, from 1; kPaperCustom is a size of one's own
    std::int16_t previewMode = static_cast<std::int16_t>(PrintMode::Fitted);
    std::int16_t tileMarks = 1;
    // The printer's least margins as the dialog shows them: left, right, bottom, top.
    std::array<char[kPageSetupTextMax], 4> texts{{"0.11", "0.12", "0.13", "0.14"}};
    std::int16_t reserved = 32;
    // What the dialog shows and chooses; not saved.
    std::int16_t orientationChoice = 1; // 0 portrait, 1 landscape
    std::int16_t paperChoice = 0;       // the paper's row - 1
    char printerLine[kPrinterLineMax] = "";
};

struct PaperSize
{
    std::int32_t width = 0, height = 0;
};
/// The paper list of the page setup, rows 1 to 21; the last row has no size (custom). Row 10 is A4,
/// 8268 x 11693: a height of 7756, lower than the width, would be no paper of the list.
inline constexpr std::array<PaperSize, 21> kPaperSizes{{
    {8500, 11000},  {11000, 17000}, {17000, 22000}, {22000, 34000}, {34000, 44000}, {8500, 14000},
    {7250, 10500},  {3875, 7500},   {5827, 8268},   {8268, 11693},  {11693, 16535}, {16535, 23386},
    {23386, 33110}, {33110, 46811}, {6929, 9843},   {10118, 14331}, {6378, 9016},   {4331, 8661},
    {8500, 13000},  {8465, 10827},  {0, 0},
}};
inline constexpr std::int16_t kPaperFirst = 1;
inline constexpr std::int16_t kPaperCustom = 21;
/// The page setup's orientation: portrait, and the value it stores for landscape (any other value
/// reads as landscape).
inline constexpr std::int16_t kPagePortrait = 1;
inline constexpr std::int16_t kPageLandscape = 2;

/// The records of the run.
PrintSetupRecord& PrtSetup();
PrintOptionsRecord& PrtOptions();
PageSetupRecord& PrtPageSetup();
/// Puts all three back to their first values (start-up, tests).
void PrtResetRecords();
