// The status bar along the bottom of the frame: a Redraw / Cancel button, the map scale, the
// width of the map, the number of selected records and the cursor position. Internal events and
// the map display refresh it; its button starts a full redraw of the page or cancels a running
// one. Its redraw-state calls change the map display's redraw-state word, which suspends and
// resumes map redraws and outlives the bar.
//
// Pane edges come from a layout table for narrow and wide displays, scaled with the user
// interface font (its height or its width, whichever grew more); the last pane reaches the end of
// the bar. A pane whose text would be cut pushes the panes after it right, as far as the bar has
// room (a narrow bar, such as a small screen at a large scale factor).
#pragma once

#include "display/redraw.h"
#include "geometry/types.h"
#include "platform/handles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The panes, by control id.
inline constexpr std::uint16_t kPaneRedraw = 101;
inline constexpr std::uint16_t kPaneScale = 102;
inline constexpr std::uint16_t kPaneWidth = 103;
inline constexpr std::uint16_t kPaneSelection = 104;
inline constexpr std::uint16_t kPaneCoords = 105;

/// Bits of the redraw-state word (the map display's).
inline constexpr std::uint16_t kRedrawSuspend = kMapRedrawSuspended;
inline constexpr std::uint16_t kRedrawResume = kMapRedrawResume;
inline constexpr std::uint16_t kRedrawRunning = kMapRedrawRunning;

/// Makes the status bar along the bottom of `parent` (the frame), registers it for internal
/// events and fills the selection pane. None when it could not be made.
WindowHandle StatCreate(WindowHandle parent);

/// The bar; none without one.
WindowHandle StatWindow();

/// The height of the bar (0 without one): what the frame's document area loses at the bottom.
int StatHeight();

/// Refreshes a pane: kPaneScale refreshes the scale and width panes (with `noExtent`, for a map
/// without extent, the scale pane stays empty); kPaneSelection the selection pane; kPaneCoords the
/// position pane from the last StatSetPosition. Other ids and a missing bar do nothing.
void StatRefreshPane(std::uint16_t pane, bool noExtent = false);

/// Where the pointer is, for the position pane.
enum class StatPlace
{
    None,     // no position while the map is the tools' element (the pointer is outside it)
    Map,      // on the map: a point in map coordinates
    Page,     // on the virtual page: a point in page units
    NonePage, // no position while the virtual page is the tools' element
    OffPage,  // on the virtual page, outside the sheet
    Other,    // on another element
};
/// Shows a position in the position pane (the pointer tools call it). A Page point outside the
/// world window of the sheet (element 6) shows as OffPage.
void StatSetPosition(StatPlace place, MapPoint point = {});

/// The map's scale and width for the scale and width panes; the map display installs them. While
/// none is installed those panes are empty, except for a map without layers, whose scale and width
/// read as the no-map mark.
struct StatMapMeasures
{
    std::function<double()> scale;     // the map's scale at the centre of its view
    std::function<double()> viewWidth; // the map's width in internal distance units
};
void StatSetMapMeasures(StatMapMeasures measures);

/// The redraw state of the button: above 0 while a redraw runs (red "Cancel"), below 0 when a
/// redraw is owed (yellow "Redraw"), 0 otherwise; 0 or more disarms the button.
void StatSetRedrawState(int state);
/// True while a redraw runs (false without a bar).
bool StatRedrawRunning();
/// The button's window (none without a bar), whose input the redraw's abort test serves.
WindowHandle StatRedrawButton();

/// Changes the redraw-state word: an argument with kRedrawResume clears kRedrawResume and
/// kRedrawSuspend of the word and of the argument and adds the rest; any other non-zero argument
/// is added; 0 clears the word. Returns 0.
int StatSetRedrawFlags(std::uint16_t flags);
std::uint16_t StatGetRedrawFlags();

/// What a full redraw does when the button asks for one (the map display installs it: force the
/// layers to be drawn from the data and invalidate the page). Until then the page window is
/// invalidated.
void StatSetRedrawAction(std::function<void()> action);

/// The text a pane shows.
std::string StatPaneText(std::uint16_t pane);

/// The average character width of the font that the pane layout table was made for, at its line
/// height of 16.
inline constexpr int kPaneDesignCharWidth = 6;

/// The left and right edges of a pane for a bar of the given width and a font's line height and
/// average character width: the table grows with the taller or the wider of the two.
struct PaneSpan
{
    int left = 0;
    int right = 0;
};
PaneSpan StatPaneSpan(std::uint16_t pane, int barWidth, int lineHeight, int charWidth = kPaneDesignCharWidth);

/// Moves the table's pane edges (`spans`, left to right, the last reaching the bar's end) right
/// where a pane is narrower than the width its text needs (`needed`, one for each pane), so that on
/// a narrow bar a long scale is not cut while the panes after it have room to spare. No edge moves
/// left of the table's, and the last pane keeps what its own text needs where the bar allows it.
std::vector<PaneSpan> StatFitPanes(std::vector<PaneSpan> spans, const std::vector<int>& needed, int barWidth);
