// Import of spreadsheets and delimited text files: the cells of a sheet's range become the records
// of a new table, one column per sheet column, named from a header row, typed and sized from the
// cells. File Open runs it for the foreign kinds; the new table is built under a temporary name
// beside the destination and takes the destination's name only once it is complete, so a failed
// or cancelled import leaves whatever stood there before untouched.
#pragma once

#include "db/fileslot.h"
#include "platform/dialog.h"
#include "windows/filekinds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct MapDatabase;

inline constexpr std::uint16_t kImportRangeDialog = 6033;
inline constexpr std::uint16_t kImportTableDialog = 6069;

/// Items of the range dialog.
inline constexpr std::uint16_t kImpItemWholeSheet = 101; // radio group: 0 the whole sheet, 1 the range
inline constexpr std::uint16_t kImpItemFirstCell = 102;
inline constexpr std::uint16_t kImpItemLastCell = 103;
inline constexpr std::uint16_t kImpItemHeaderFirst = 104;
inline constexpr std::uint16_t kImpItemHeaderRow = 105;
/// Items of the destination-table dialog.
inline constexpr std::uint16_t kImpItemDirectory = 111;
inline constexpr std::uint16_t kImpItemName = 112;
inline constexpr std::uint16_t kImpItemDescription = 113;
inline constexpr std::uint16_t kImpItemSource = 114;
inline constexpr std::uint16_t kImpItemBrowse = 115;

/// The range dialog's record: which cells of a spreadsheet are imported.
struct ImpRangeState
{
    std::int16_t useRange = 0; // 1: the cells from firstCell to lastCell; 0: the whole sheet
    char firstCell[10] = {};
    char lastCell[10] = {};
    std::int16_t headerFirst = 1; // 1: the range's first row holds the column names
    std::int16_t headerRow = 1;   // otherwise the row (from 1) that holds them
};

/// The destination-table dialog's record.
struct ImpTableState
{
    char directory[1024] = {};
    char name[256] = {};
    char description[81] = {};
    char source[256] = {}; // shown only
};

/// What to import: the file, and for a spreadsheet the range (asked for when `askRange`).
struct ImpSource
{
    FdlgKind kind = FdlgKind::None;
    std::string path;
    bool askRange = true;
    ImpRangeState range;
};

/// Where the table goes.
struct ImpDestination
{
    std::string path;
    std::string description;
};

/// The most columns an import makes, and the widest text column.
inline constexpr std::int32_t kImpMaxColumns = 255;
inline constexpr std::int32_t kImpMaxTextWidth = 254;
/// The narrowest real column with decimals: the width a point table's X column needs.
inline constexpr std::int32_t kImpMinRealWidth = 11;
/// The decimals of a column of whole-numbered coordinates.
inline constexpr std::int32_t kImpCoordinateDecimals = 6;
/// The widest text column that can be the key.
inline constexpr std::int32_t kImpMaxKeyWidth = 100;

void ImpRegisterDialogs();

/// The range dialog's filter: the cell fields are enabled only for a range, the header row only
/// when the names are not in the range's first row.
std::intptr_t IMPRANGEFILTER(Dialog& dialog, const DlgEvent& event);
/// The destination dialog's filter: Browse chooses the folder, OK takes only an existing one.
std::intptr_t IMPTABLEFILTER(Dialog& dialog, const DlgEvent& event);

/// Imports the source into a new table at the destination's path (which must not be open),
/// replacing a table that stands there only once the new one is complete. 0 on success; -1 with
/// the reason pending as an error or already shown.
int ImpImportDataFile(MapDatabase& db, ImpSource& source, const ImpDestination& destination);

/// The import step of File Open: asks for the destination table (and, when one exists there,
/// whether to replace it) and imports. The new table's path, which File Open then opens as a
/// table; none when nothing was imported.
std::optional<std::string> FdlgImportFile(MapDatabase& db, FdlgKind kind, const std::string& path);

/// A cell name ("A1", "AA10") as row and column from 0; false when it is not one.
bool ImpParseCellName(std::string_view name, std::int32_t& row, std::int32_t& column);
std::string ImpCellName(std::int32_t row, std::int32_t column);
