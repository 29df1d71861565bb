// The page setup: the checks of a page setup record and the rescale that gives the page a new size.
#pragma once

#include "print/records.h"

#include <cstdint>

/// True when the frame inside the margins is at least a tenth of an inch (100 units) each way.
bool PrtCheckMargins(const PageSetupRecord& record);
/// True when any margin differs; PrtPageSetupDiffers also when the size does.
bool PrtMarginsDiffer(const PageSetupRecord& a, const PageSetupRecord& b);
bool PrtPageSetupDiffers(const PageSetupRecord& a, const PageSetupRecord& b);

/// Gives the page a frame of w x h inside the margins: every page element keeps its scaled
/// distances to the frame's edges, the views are fitted again and the page's text, swatch and
/// theme sizes follow the horizontal factor; the page and the map image are redrawn.
void PrtRescalePage(std::int32_t w, std::int32_t h, std::int32_t left, std::int32_t right, std::int32_t top,
                    std::int32_t bottom);

/// The paper row and orientation from the choices the dialog shows, which are what the "PageSetup"
/// block stores: after a read the choices are the record's truth.
void PrtTakeSavedChoices(PageSetupRecord& record);

/// The Page Setup command: 0 when it ran (changed or not), -1 when no session could be opened.
int PrtCmdPageSetup();
void PrtRegisterPageSetupDialog();
