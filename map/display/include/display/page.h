// The page layout as the drawing code sees it: the 14 page elements with their frame styles, the
// title the page shows, what a redraw draws (the draw mode) and where it goes (the output target),
// the per-layer draw bits, and the results every drawing routine returns.
//
// The element table is indexed 0-13; each element names its coordinate frame in the graphics
// layer by a PageElementId (a second numbering, see graf/transform.h). The table lives for the whole
// run and is changed only by start-up, the page-element dialogs, the page tools and the workspace
// reader.
#pragma once

#include "bfnew/gfformat.h"
#include "graf/attr.h"
#include "graf/transform.h"
#include "sys/ids.h"
#include "sys/textattr.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

/// The result of a drawing routine: 0 or more done; kDrawUserStop stopped by the user;
/// kDrawPrinterStop stopped by the printer's cancel; any other negative value a failure, passed up
/// unchanged. Both stops are negative as 16-bit values, so "while the result is not negative"
/// ends a loop on a stop as on a failure.
using DrawResult = std::int16_t;
inline constexpr DrawResult kDrawUserStop = static_cast<DrawResult>(0x8001);    // 32769
inline constexpr DrawResult kDrawPrinterStop = static_cast<DrawResult>(0x8002); // 32770

/// Indices of the page-element table.
inline constexpr int kPageVirtualPage = 0;
inline constexpr int kPageFrame = 1;
inline constexpr int kPageMapFrame = 2;
inline constexpr int kPageInset1 = 3; // insets 3, 4, 5
inline constexpr int kPageBw = 6;
inline constexpr int kPageThemeLegend1 = 7; // theme-legend frames 7, 8, 9, 10
inline constexpr int kPageMapLegend = 11;
inline constexpr int kPageScaleBar = 12;
inline constexpr int kPageTitle = 13;
inline constexpr int kPageElementCount = 14;
inline constexpr int kPageInsetCount = 3;
inline constexpr int kPageThemeLegendCount = 4;

/// One element of the page layout.
struct PageElement
{
    std::uint8_t present = 0;  // 0: never begun, drawn or ended
    std::uint8_t framed = 0;   // 1: its background is drawn when it begins, its outline when it ends
    PageElementId elementId{}; // its coordinate frame in the graphics layer
    GraphicAttr frameAttr;     // outline (page units), background, shadow, rounded corners
    bool operator==(const PageElement&) const = default;
};

/// The element at index 0-13 (out of range is a programming error).
PageElement& PageElementAt(int index);
std::span<PageElement, kPageElementCount> PageElements();

/// Fills the 14 descriptors with their defaults (run once at start-up): every descriptor is
/// zeroed, then takes present, framed and its coordinate frame from the defaults table; draw flags
/// fill and / or outline as the table says; a black outline of style 1 (0 without outline) and
/// width 27; a white-on-black fill of pattern 1 (0 without fill) and full density; a black shadow
/// without offset; no rounded corners. The selection bytes are cleared.
void PageInitElements();

/// The selection byte of each element, set by the pointer tool and read by draw mode 2.
bool PageElementSelected(int index);
void PageSetElementSelected(int index, bool selected);

/// The title the title element shows: three lines, each a text of at most kTitleLineMax
/// characters with its text style. A line's text is split at '|' into at most three parts (one
/// part centred; two left and right; three left, centre and right); an empty line is not drawn.
inline constexpr std::size_t kTitleLineMax = 79;
inline constexpr int kTitleLineCount = 3;
struct TitleLine
{
    std::string text;
    TextAttr attr;
    bool operator==(const TitleLine&) const = default;
};
struct TitleRecord
{
    std::array<TitleLine, kTitleLineCount> lines;
    bool operator==(const TitleRecord&) const = default;
};
TitleRecord& PageTitle();

/// Puts the title record at its defaults (at start-up, and for a new page): empty texts; line 1
/// bold at 20 points, lines 2 and 3 plain at 12 and 9 points, all black and centred both ways.
/// Needs the system text file, which names the faces of the numbered text styles.
void PageInitTitle();

/// What a redraw draws (only the low two bits count).
inline constexpr std::uint16_t kDrawModeAll = 0;
inline constexpr std::uint16_t kDrawModeSelectedFeatures = 1; // the page's map frame, selected features only
inline constexpr std::uint16_t kDrawModeSelectedElements =
    2; // selected page elements and page-drawing objects
inline constexpr std::uint16_t kDrawModeSelectedMapObjects = 3; // selected objects of the map drawing
/// Stores the draw mode and returns the previous one.
std::uint16_t MapSetDrawMode(std::uint16_t mode);
std::uint16_t MapDrawMode();

/// Where a redraw goes. kOutputAfterPrint is left by the end of printing; the next redraw turns it
/// into kOutputWindow before anything else. Window-only behaviour (hooks, marks, the off-screen
/// image, suspension) applies to kOutputWindow alone.
inline constexpr std::int16_t kOutputWindow = 0;
inline constexpr std::int16_t kOutputPrinter = 1;
inline constexpr std::int16_t kOutputBitmap = 2;
inline constexpr std::int16_t kOutputMetafile = 3;
inline constexpr std::int16_t kOutputAfterPrint = -3;
std::int16_t PageOutputTarget();
void PageSetOutputTarget(std::int16_t target);

/// The draw bits of one layer in one redraw.
using LayerDrawMask = std::uint16_t;
inline constexpr LayerDrawMask kLayerDrawFill = 0x01;
inline constexpr LayerDrawMask kLayerDrawLine = 0x02;
inline constexpr LayerDrawMask kLayerDrawSymbol = 0x04;
inline constexpr LayerDrawMask kLayerDrawLabels = 0x08;
inline constexpr LayerDrawMask kLayerDrawDots = 0x10;

/// One layer while it is drawn: its id, its place in the draw list (from -1), its theme count
/// (0 none, 1 one theme, 3 two themes: bit 1 slot 0 in use, bit 2 slot 1), its type and its draw
/// bits.
struct LayerDrawInfo
{
    LayerId layer;
    std::int16_t index = -1;
    std::int16_t themeCount = 0;
    LayerType type = LayerType::Region;
    LayerDrawMask drawMask = 0;
};
