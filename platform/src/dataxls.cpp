// The reader of .xls workbooks (the binary format of 1997 to 2003 and earlier) through FreeXL.
// FreeXL hands out text as UTF-8 and dates already as text, which the sheet keeps as they are.
#include "datafile_internal.h"

#include <freexl.h>

namespace {

/// The most rows and columns a worksheet of the binary format holds. A workbook that claims more
/// is damaged: reading cell by cell through its claimed dimensions would take hours.
constexpr unsigned int kXlsMaxRows = 65536;
constexpr unsigned int kXlsMaxColumns = 256;

/// Closes the workbook on every way out.
class Workbook
{
public:
    ~Workbook()
    {
        if (handle != nullptr)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

DataFileProblem Damaged(const std::string& path, int code)
{
    return DataProblem(DataFileError::Damaged, path +
                                                   " cannot be read as an .xls workbook: it is truncated, "
                                                   "damaged or of another format (reader code " +
                                                   std::to_string(code) + ").");
}

/// Reads the workbook in this process; FreeXL's reading is called only through DataReadIsolated.
DataFileProblem ReadHere(const std::string& path, DataSheet& sheet)
{
    Workbook book;
    const int opened = freexl_open(path.c_str(), &book.handle);
    if (opened != FREEXL_OK) {
        book.handle = nullptr;
        return Damaged(path, opened);
    }
    unsigned int password = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return DataProblem(DataFileError::Encrypted,
                           path + " is protected by a password and cannot be read.");
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return Damaged(path, FREEXL_BIFF_WORKBOOK_NOT_FOUND);
    if (const int selected = freexl_select_active_worksheet(book.handle, 0); selected != FREEXL_OK)
        return Damaged(path, selected);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int dims = freexl_worksheet_dimensions(book.handle, &rows, &columns); dims != FREEXL_OK)
        return Damaged(path, dims);
    if (rows > kXlsMaxRows || columns > kXlsMaxColumns)
        return DataProblem(DataFileError::Damaged,
                           path + " cannot be read as an .xls workbook: its first sheet claims " +
                               std::to_string(rows) + " rows and " + std::to_string(columns) +
                               " columns, more than the format holds (" + std::to_string(kXlsMaxRows) +
                               " by " + std::to_string(kXlsMaxColumns) + ").");
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value{};
            if (const int got = freexl_get_cell_value(book.handle, row, column, &value); got != FREEXL_OK)
                return Damaged(path, got);
            const auto r = static_cast<std::int32_t>(row);
            switch (value.type) {
            case FREEXL_CELL_INT:
                DataPutNumber(sheet, r, column, value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                DataPutNumber(sheet, r, column, value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value != nullptr)
                    DataPutUtf8(sheet, r, column, value.value.text_value);
                break;
            default:
                break;
            }
        }
        // The sheet is as long as its dimensions say, even when its last rows are empty.
        if (sheet.Rows() <= static_cast<std::int32_t>(row))
            sheet.Put(static_cast<std::int32_t>(row), 0, DataCellType::Empty, {}, 0);
    }
    return {};
}

} // namespace

DataFileProblem DataReadXls(const std::string& path, const DataFileProgress& progress, DataSheet& sheet)
{
    // FreeXL reads some damaged workbooks out of bounds: it runs apart from the program.
    return DataReadIsolated(
        path, [&path](DataSheet& own) { return ReadHere(path, own); }, progress, sheet);
}
