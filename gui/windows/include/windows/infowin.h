// The info window: the attribute record of one feature as an editable grid, one line per shown
// field (its name and its value). It follows the selection: whenever a record is selected or added
// anywhere, the window shows that record. Made once, hidden, at start-up; the Window menu shows and
// hides it. Cell edits are undoable as in the table window.
#pragma once

#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <vector>

struct InfoField
{
    std::string name;
    FieldId field;
    std::uint8_t kind = 0; // the CellKind of the field's values
    bool editable = false;
};

struct InfoWindowState
{
    WindowHandle window;
    std::uint32_t grid = 0;
    FeatureHandle record;
    LayerId layer; // the geographic layer of the record's pair
    bool rebuildPending = false;
    std::vector<InfoField> fields;
};

/// Makes the info window, hidden; none when it cannot be made.
WindowHandle IwOpenInfoWindow();
/// Shows another record (an invalid handle empties the window).
void IwShowRecord(WindowHandle window, FeatureHandle record);
InfoWindowState* IwState(WindowHandle window);
/// The record as lines of the field name, a TAB and the display text, joined by CR LF; 1 when put
/// on the clipboard.
int IwCopyRecord(WindowHandle window);
/// The text IwCopyRecord puts on the clipboard.
std::string IwRecordText(WindowHandle window);
