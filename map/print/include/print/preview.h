// The dialogs' view of the print layouts: one layout per mode for the page setup of the moment, the
// picture of the sheets, and the lines that describe the printer.
#pragma once

#include "geometry/types.h"
#include "platform/colour.h"
#include "print/records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DlgCanvas;

/// The preview's printed part of a sheet, a light blue that keeps the page's frames on it legible,
/// and the map frame and the insets on it, a pale green.
inline constexpr ColourValue kPreviewPrinted = ClrExplicit(214, 226, 250);
inline constexpr ColourValue kPreviewMapFrame = ClrExplicit(200, 228, 196);

/// Reads the page size and margins of the setup from the page (the virtual page and the frame):
/// each margin is the distance between the sheet's edge and the frame's on that side.
void PrtReadPageSetup(PageSetupRecord& setup);
/// The frame rectangle that a setup gives the page: the area inside the margins, from 0, 0.
MapRect PrtSetupFrame(const PageSetupRecord& setup);
/// Makes the layout of every mode for the setup on the session's printer.
void PrtBuildLayouts(const PageSetupRecord& setup);
/// The sheets of a mode's layout; 0 when it has none.
int PrtPreviewSheetCount(int mode);
/// What the print and page setup dialogs show of the printer.
struct PrinterDescription
{
    std::string printer;     // "Printer:  " and the chosen printer's name
    std::string orientation; // of the session's paper, with " - switching to ..." when the tiled
                             // preview would turn it
    std::array<std::string, 4> leastMargins; // page setup: left, right, bottom, top in the page unit
};
/// The description of the session's printer: for the page setup the orientation "  (Portrait)"
/// follows the printer line and the printer's least margins are given, for the print dialog it
/// stands by itself as "(Portrait Mode)".
PrinterDescription PrtDescribePrinter(bool forPageSetup);
/// Every text PrtOrientationText may give in the form asked, for the width its label needs.
std::vector<std::string> PrtOrientationTexts(bool longForm);
/// Paints the sheets of the preview mode: every sheet white, its printed part light blue with a
/// blue edge, the page's frames on it where the layout puts them (the map frame and insets green,
/// the others white), and the join lines grey (red with tile marks shown). Gives the printed width
/// and height in thousandths.
void PrtDrawPreview(DlgCanvas& canvas, std::int32_t& printedWidth, std::int32_t& printedHeight);
