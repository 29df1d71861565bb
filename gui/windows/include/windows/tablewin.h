// The table window: the attribute records of one layer as an editable grid, one row per record in
// the layer's index order (or only its selected records), one column per shown field, and a
// leading check-box column that is the record's selection bit.
//
// A table window keys on the geographic layer of a linked pair and follows the map database
// through the internal events: it never keeps a value, only the mapping of rows to records, which
// it drops whenever a write may have moved a record in the order. Every cell write registers an
// undo entry that holds the record and the raw values before and after; a paste resolves all its
// records before it writes and saves the raw values it replaces, so that neither a re-sort nor a
// write into the sort column sends its undo to other records.
#pragma once

#include "platform/grid.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct MapDatabase;
struct TableWindowState;

/// The most table and statistics windows open together.
inline constexpr int kTableWindowsMax = 8;
/// The error of a ninth window.
inline constexpr std::uint16_t kErrTooManyTableWindows = 41383;
/// The most field columns a grid shows.
inline constexpr int kTableColumnsMax = 254;

/// Opens a table window on a layer (its geographic layer for a pair); none when eight table and
/// statistics windows are open (error 41383, shown) or the layer is invalid.
WindowHandle TwOpenTableWindow(LayerId layer, bool show);
/// The Open Table command: asks for one of the visible layers and opens a window on it. 1 when a
/// window was opened.
int TwCmdOpenTable();

/// The layer of the frontmost table window, -1 when there is none.
LayerId TwActiveTableLayer();

/// The number of open table and statistics windows, and of open table windows.
int TwOpenWindowCount();
/// The statistics window counts itself with these (it shares the limit).
void TwCountWindow(bool opened, bool table);

/// The state of a table window; null for another window.
TableWindowState* TwState(WindowHandle window);
/// The grid of a table window; none while it has none.
GridHandle TwGrid(WindowHandle window);
/// The shown layer of a table window.
LayerId TwLayer(WindowHandle window);
/// The number of rows with records.
std::int32_t TwRecordCount(WindowHandle window);
/// The record shown at a row; an invalid handle past the end.
FeatureHandle TwRecordAt(WindowHandle window, std::int32_t row);
/// The rows of the layer's selected records, in the window's order; 1 on success.
int TwCopySelected(WindowHandle window);
/// Pastes the clipboard's text at the current cell; 1 when the paste ran to its end.
int TwPaste(WindowHandle window);

/// Counts the rows and fields of a pasted text: rows end at CR, LF or CR LF, one final line end
/// ends no further row; fields are the TABs of the first row plus 1. An empty text is one row of
/// one field.
std::pair<std::int32_t, std::int32_t> TwCountPasteText(std::string_view text);

/// The geographic layer of a pair (the layer itself when it is none); invalid for an invalid layer.
LayerId TwGeoLayerOf(LayerId layer);
/// Whether a layer list of a change announcement names the layer or the layer linked to it; no
/// list names every layer.
bool TwLayerInList(MapDatabase& db, std::intptr_t list, LayerId layer);
