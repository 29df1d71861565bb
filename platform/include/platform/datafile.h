// The data-file reader: delimited text files and spreadsheets read into one sheet of typed cells,
// which the import turns into a table.
//
// Formats are chosen by the extension alone: .csv and .prn (comma-separated), .txt (separated by
// tabs when the first line has one, else by the list separator), .xls, .xlsx, and the Lotus and
// Works spreadsheets .wk* and .wr*. Anything else is refused by name. Only the first sheet of a
// workbook is read.
//
// Cells keep what the table needs: a type, the size of their text form, the digits after the
// decimal point and the text itself, in data bytes (Windows-1252 where every character fits, else
// UTF-8). Whole numbers that fit 16 bits are integers; larger ones are reals with no decimals.
// Numbers written with a leading zero ("00501"), dates and times are text, so nothing of what the
// file says is lost on the way into a table.
//
// Invariants: a sheet is either read whole or not at all (a damaged, truncated or cancelled file
// gives a problem and no cells); every offset and length read from a file is checked first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class DataCellType : std::uint8_t
{
    Empty = 1,
    Integer = 2,
    Real = 3,
    Text = 4,
};

/// One cell as the table sees it.
struct DataCell
{
    DataCellType type = DataCellType::Empty;
    std::uint16_t size = 0;     // bytes of the text form
    std::uint16_t decimals = 0; // digits after the decimal point
    std::string_view text;      // the text form, in data bytes; numbers with '.' as decimal point
    /// The number of an Integer or Real cell.
    double Number() const;
};

/// What went wrong; the codes are the reader's own and stay the same from release to release.
enum class DataFileError : std::uint16_t
{
    None = 0,
    NotFound = 1,    // no such file, or it cannot be opened
    UnknownKind = 2, // an extension the reader does not take
    Binary = 3,      // a text file holding bytes that no text has
    Damaged = 4,     // a spreadsheet that is truncated, damaged or of another format
    TooLarge = 5,    // beyond the reader's limits
    Encrypted = 6,   // a spreadsheet with a password
    Cancelled = 146, // the caller's progress function asked to stop
};

/// A problem: its code and a text that says what and where.
struct DataFileProblem
{
    DataFileError code = DataFileError::None;
    std::string text;
    explicit operator bool() const { return code != DataFileError::None; }
};

/// How text files are read.
struct DataFileOptions
{
    char decimal = '.'; // the decimal separator of numbers in text files; ',' also makes ';' the
                        // list separator of .txt files
};

/// Called now and then while a file is read; false stops the read (DataFileError::Cancelled).
using DataFileProgress = std::function<bool()>;

/// A read sheet: rows of cells; a row may be shorter than the sheet is wide.
class DataSheet
{
public:
    std::int32_t Rows() const { return static_cast<std::int32_t>(rows_.size()); }
    std::int32_t Columns() const { return columns_; }
    /// The cell at (row, column) counted from 0; an empty cell outside the rows or a short row.
    DataCell Cell(std::int32_t row, std::int32_t column) const;

    // Building a sheet, for the readers.
    void AddRow() { rows_.emplace_back(); }
    /// Puts a cell into the last row at the column (cells of a row come left to right).
    void Put(std::int32_t row, std::int32_t column, DataCellType type, std::string_view text,
             std::uint16_t decimals);
    void Clear();

private:
    struct Stored
    {
        std::uint32_t offset = 0;
        std::uint16_t size = 0;
        DataCellType type = DataCellType::Empty;
        std::uint8_t decimals = 0;
    };
    std::vector<std::vector<Stored>> rows_;
    std::string pool_;
    std::int32_t columns_ = 0;
};

/// The most rows and columns a sheet may have; a file beyond them is TooLarge.
inline constexpr std::int32_t kDataFileMaxRows = 1048576;
inline constexpr std::int32_t kDataFileMaxColumns = 16384;
/// The longest cell text kept; longer ones are cut (at a character's boundary).
inline constexpr std::size_t kDataFileMaxCellText = 65535;

/// Reads the first sheet of the file into `sheet` (cleared first). A problem leaves it empty.
DataFileProblem DataFileRead(std::string_view path, const DataFileOptions& options,
                             const DataFileProgress& progress, DataSheet& sheet);

/// The type and text form of a number as the sheet keeps it: Integer for a whole number that fits
/// 16 bits, else Real, in the shortest form that reads back as the same double.
DataCellType DataNumberForm(double value, std::string& text, std::uint16_t& decimals);
/// Classifies a field of a text file: Empty, Integer, Real or Text (a number with a leading zero
/// stays text); `text` becomes the number's form with '.' as decimal point.
DataCellType DataClassifyField(std::string_view field, char decimal, std::string& text,
                               std::uint16_t& decimals);
/// A date serial of a spreadsheet (days since 1899-12-30, or since 1904-01-01) as text:
/// "YYYY-MM-DD", with " HH:MM:SS" when it has a time of day; a time alone is "HH:MM:SS".
std::string DataDateText(double serial, bool base1904, bool dateOnly, bool timeOnly);
