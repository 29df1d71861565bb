// The stored form of a list control's value: a DlgList written inside a dialog-state block.
//
//    { { kind, rows, columns }
//    { row, column, type, tag, selected, enabled, size } value
//    ...
//    }
//
// A cell's value follows its group of seven numbers: bytes as ceil(size / 4) 32-bit numbers
// (little-endian within each number), a text as a list of one string, a whole number as a list of
// one number, and a fractional number as a list of one double. Cells with no content are not
// written. Invariants of the reader: a list is made only for counts within the named limits, a
// cell is stored only inside the list it belongs to and only with a size within its limit, and a
// list that does not read to its end is destroyed, so a damaged file never leaves a half list.
#pragma once

#include "platform/dlglist.h"
#include "tok/stream.h"

#include <cstddef>
#include <cstdint>

/// The most rows and columns a stored list may have, and the most bytes one cell may hold.
inline constexpr std::int32_t kWksListRowsMax = 16384;
inline constexpr std::int32_t kWksListColumnsMax = 64;
inline constexpr std::int32_t kWksListCellBytesMax = 65536;

/// The cell types of the stored form.
enum class WksListCellType : std::int32_t
{
    Bytes = 0,
    Text = 1,
    Number = 2,
    Nothing = 3,
    Real = 4, // a number with a fraction, written as a double
};

/// Writes the list (a list that does not exist as kind 0 with no rows and no columns). False when
/// a write failed.
bool WksWriteListValue(TokStream& out, DlgListHandle list);

/// The result of reading a list value.
struct WksListRead
{
    bool ok = false;
    DlgListHandle list; // none for a list stored without rows and columns
};

/// Reads a list value into a new list (one reference, the caller's). Fails, destroying what it
/// built, when the "{" or a count is missing, a count is outside its limit, a cell lies outside
/// the list or is larger than its limit, or a value does not read.
WksListRead WksReadListValue(TokStream& in);
