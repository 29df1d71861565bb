// Routines that the selection and analysis dialogs share to move between the dialog library's list
// objects and the map database: carrying the remembered choice of layers into a freshly built
// layer list, testing that a layer has a selection, reading a list row's name and tag, turning a
// list reference written into a control's text into the layer chosen in that list, building a
// field list in which indexed columns are marked, and counting the records of the chosen layers.
//
// A layer list's row tag is a LayerId, a field list's a FieldId; "selected" is the row state the
// user sets by clicking (the marked rows). These routines answer failure with their own values
// and record no error, except SelHasSelection, which tells the user itself.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>

struct MapDatabase;

/// Flags of SelListRestore: carry over only the selected rows of the previous list, or all of it.
inline constexpr int kRestoreSelectedOnly = 0x10;
inline constexpr int kRestoreAllRows = 0x20;

/// Deselects every row of the fresh list, then selects each row whose layer is a row of the
/// previous list (only its selected rows with kRestoreSelectedOnly). When none was selected that
/// way (or there is no previous list), row 0 becomes the only selected one. 0.
int SelListRestore(MapDatabase& db, DlgListHandle fresh, DlgListHandle previous, int flags);

/// 1 when at least one live record of the layer is selected; else 0 after a message box (the
/// layer has no selection) owned by the frame.
int SelHasSelection(MapDatabase& db, LayerId layer);

/// The reference text of a layer list, as dialogs write it into a control: the list's handle in
/// decimal followed by "~" and the rest.
std::string SelListReference(DlgListHandle list, std::string_view rest = {});

/// The layer chosen in the list that a reference text names: the tag of the list's first selected
/// row. The text is cut in place at its first "~". -1 when it holds no "~", names no list or the
/// list has no selected row (the text unchanged without a "~").
std::int32_t FindListItemByKey(MapDatabase& db, std::string& text);

/// One row of a list as ListRowRead reads it.
struct ListRowValue
{
    std::string text;        // column 0, at most kListRowTextMax characters
    std::uint32_t tag = 0;   // column 0's tag
    std::uint16_t value = 0; // the low 16 bits of column 1's tag
    std::string name;        // column 0 cut before the index separator
};
inline constexpr std::size_t kListRowTextMax = 100;

/// Reads row `row` of a list. 0, or -1 for an unknown list or row.
int ListRowRead(DlgListHandle list, int row, ListRowValue& out);

/// The index request of the field-and-order lists: every order but the spatial one, and the
/// extra orders.
inline constexpr int kIndexRequestOrders = 0x12;
/// The column mask of the query dialogs' field lists.
inline constexpr std::uint16_t kQueryColumnMask = 0xBD0F;

/// A sorted list of the layer's fields (within the column mask) and its index orders (the
/// classes of the request masked by kIndexRequestOrders), tags FieldIds and index ids; column 1's
/// tag is 0 for a field and the order's description word for an order. A column that is also an
/// index is one row: the order's row when its column-1 tag is not 0, else the field's, its text
/// followed by the index separator. Rows that cannot be chosen (texts beginning with '*', the
/// duplicates, the first order row) are disabled. 0 when a list cannot be made.
DlgListHandle FieldListWithIndexes(MapDatabase& db, LayerId layer, int indexRequest, std::uint16_t columnMask,
                                   std::uint32_t listFlags);

/// The sum over the selected rows of each layer's record count less its deleted records.
std::int32_t ListRecordCount(MapDatabase& db, DlgListHandle layers);
