// The sheet of typed cells, the forms of numbers and dates, and the choice of reader. See
// datafile.h.
#include "datafile_internal.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

// Only the part after the last slash is searched, so "/a.b/c" has no extension. The result keeps
// its dot, and only the last one counts: "x.tar.XLS" gives ".xls". Only A to Z are lowered,
// independent of the locale.
std::string LowerExtension(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

enum class Reader : std::uint8_t
{
    None,
    Comma,
    Delimited,
    Xls,
    Xlsx,
    Lotus,
};

// Chooses by the name alone; the content is not looked at.
Reader ReaderOf(std::string_view path)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".csv" || ext == ".prn")
        return Reader::Comma;
    if (ext == ".txt")
        return Reader::Delimited;
    if (ext == ".xls")
        return Reader::Xls;
    if (ext == ".xlsx")
        return Reader::Xlsx;
    // A prefix is enough for the Lotus and Works family, so .wk1, .wk4, .wks, .wr1 and .wrk all
    // match here.
    if (ext.size() >= 3 && (ext.compare(0, 3, ".wk") == 0 || ext.compare(0, 3, ".wr") == 0))
        return Reader::Lotus;
    return Reader::None;
}

/// The length of a UTF-8 text cut to at most `most` bytes at a character's boundary.
std::size_t CutAtCharacter(std::string_view text, std::size_t most)
{
    if (text.size() <= most)
        return text.size();
    // The early return above guarantees that text[end] exists. Bytes of the form 10xxxxxx continue
    // a character, so the cut moves back until the first byte left out begins one. For "aé" (3
    // bytes) and a limit of 2, text[2] is a continuation byte, the cut moves to 1 and only "a"
    // remains.
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

/// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Shifts the count to start at 0000-03-01. With years beginning in March, the leap day is the
    // last day of a year and needs no special case.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction for negative counts makes the division
    // round down, which keeps `doe` within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0, their lengths following the 153 days of each five
    // months. Day 0 (1970-01-01) gives era 4, yoe 369, doy 306 and mp 10, hence day 1 and month 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March year that began before them, so they add one: 369 +
    // 1600 + 1 = 1970.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

// std::from_chars leaves the value as it is when no number can be read, so an empty text or plain
// words give 0. It takes '.' as the decimal point in every locale.
double DataCell::Number() const
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A position outside the sheet gives a default cell, not an error. Rows are only as long as their
// last stored cell, so a column below the sheet's width can still lie past the end of its row.
DataCell DataSheet::Cell(std::int32_t row, std::int32_t column) const
{
    if (row < 0 || row >= Rows() || column < 0)
        return {};
    const std::vector<Stored>& cells = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size())
        return {};
    const Stored& s = cells[static_cast<std::size_t>(column)];
    DataCell cell;
    cell.type = s.type;
    cell.size = s.size;
    cell.decimals = s.decimals;
    cell.text = std::string_view(pool_).substr(s.offset, s.size);
    return cell;
}

// Stores a cell by appending its bytes to the shared pool and noting their offset and size.
// Writing a cell again appends anew; the earlier bytes stay in the pool until Clear. Negative
// positions are ignored, but there is no upper limit here, so callers must keep to the sheet's
// limits.
void DataSheet::Put(std::int32_t row, std::int32_t column, DataCellType type, std::string_view text,
                    std::uint16_t decimals)
{
    if (row < 0 || column < 0)
        return;
    if (static_cast<std::size_t>(row) >= rows_.size())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    // An empty cell still widens and lengthens the sheet, which is why this comes before the
    // return below. It does not erase what an earlier call stored at that position.
    columns_ = std::max(columns_, column + 1);
    if (type == DataCellType::Empty)
        return;
    std::vector<Stored>& cells = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size())
        cells.resize(static_cast<std::size_t>(column) + 1);
    const std::size_t size = CutAtCharacter(text, kDataFileMaxCellText);
    Stored& s = cells[static_cast<std::size_t>(column)];
    s.offset = static_cast<std::uint32_t>(pool_.size());
    s.size = static_cast<std::uint16_t>(size);
    s.type = type;
    // The count is held in one byte, so it is clamped: 300 decimals are stored as 255, where a
    // bare cast would give 44.
    s.decimals = static_cast<std::uint8_t>(std::min<std::uint16_t>(decimals, 255));
    pool_.append(text.substr(0, size));
}

void DataSheet::Clear()
{
    rows_.clear();
    pool_.clear();
    columns_ = 0;
}

// Gives the text, the type and the count of decimals of a number. 12.25 is Real with 2 decimals,
// 32767 is Integer and 32768 is Real, as Integer covers just the 16-bit range. Infinities and NaN
// have no numeric form and become Text.
DataCellType DataNumberForm(double value, std::string& text, std::uint16_t& decimals)
{
    decimals = 0;
    if (!std::isfinite(value)) {
        text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        return DataCellType::Text;
    }
    if (value == 0)
        value = 0; // no "-0"
    char buffer[64];
    // Fixed notation up to 1e15, where every whole double still prints exactly; beyond that the
    // shortest general form.
    const bool fixed = std::fabs(value) < 1e15;
    const auto result = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, result.ptr);
    if (fixed) {
        // The shortest fixed form can still be long (0.1 + 0.2); the shortest round trip is wanted.
        const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string_view s(buffer, static_cast<std::size_t>(shortest.ptr - buffer));
        // The shortest form may choose an exponent, as in "1e+05" for 100000 or "1e-05" for
        // 0.00001; the fixed text "100000" or "0.00001" is then kept.
        if (s.find('e') == std::string_view::npos)
            text.assign(s);
    }
    const std::size_t point = text.find('.');
    // In a text with an exponent the characters after the point are not all decimals, so "1.5e+20"
    // keeps a count of 0.
    if (point != std::string::npos && text.find('e') == std::string::npos)
        decimals = static_cast<std::uint16_t>(text.size() - point - 1);
    if (point == std::string::npos && value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max() && value == std::trunc(value))
        return DataCellType::Integer;
    return DataCellType::Real;
}

// Decides whether a field is a number. A numeric field comes back with '.' as its point and
// without a plus sign; any other keeps its text, with only the outer spaces removed.
DataCellType DataClassifyField(std::string_view field, char decimal, std::string& text,
                               std::uint16_t& decimals)
{
    decimals = 0;
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        text.clear();
        return DataCellType::Empty;
    }
    const std::string_view t = field.substr(first, field.find_last_not_of(' ') - first + 1);
    text.assign(t);
    // [sign] digits [decimal digits]; a leading zero before another digit keeps it text.
    std::size_t at = 0;
    if (at < t.size() && (t[at] == '-' || t[at] == '+'))
        ++at;
    const std::size_t digitsFrom = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9')
        ++at;
    const std::size_t whole = at - digitsFrom;
    std::size_t fraction = 0;
    if (at < t.size() && t[at] == decimal) {
        ++at;
        const std::size_t from = at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9')
            ++at;
        fraction = at - from;
    }
    // Anything left over, such as the "e5" of "1e5", makes the field text, and so does a missing
    // whole part as in ".5". "007" stays text so that codes keep their zeros, while "0.5" is a
    // number. The limit of 300 digits keeps the value within the range of a double.
    if (at != t.size() || whole == 0 || (whole > 1 && t[digitsFrom] == '0') || whole + fraction > 300)
        return DataCellType::Text;
    // std::from_chars accepts neither a leading '+' nor a decimal comma, so both are removed
    // first. With ',' as the decimal sign, "+3,14" becomes "3.14" with 2 decimals.
    std::string number(t.substr(t[0] == '+' ? 1 : 0));
    if (decimal != '.')
        for (char& c : number)
            if (c == decimal)
                c = '.';
    // "5." is accepted as a number and stored as "5", an Integer.
    if (!number.empty() && number.back() == '.')
        number.pop_back();
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    text = number;
    decimals = static_cast<std::uint16_t>(fraction);
    if (fraction == 0 && value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max())
        return DataCellType::Integer;
    return DataCellType::Real;
}

std::string DataDateText(double serial, bool base1904, bool dateOnly, bool timeOnly)
{
    // The bound comes before the casts to integers, so these cannot overflow.
    if (!std::isfinite(serial) || std::fabs(serial) > 3e6)
        return {};
    // Rounding down, not towards zero, keeps the time of day positive: -0.25 is day -1 at
    // 18:00:00.
    double days = std::floor(serial);
    // Seconds of the day, rounded to the nearest second.
    std::int64_t seconds = std::llround((serial - days) * 86400.0);
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which must become 00:00:00 of
    // the next day and not 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    char buffer[32];
    std::string text;
    if (!timeOnly) {
        // Serial 0 is 1899-12-30 (after the fictitious 1900-02-29 of serial 60), or 1904-01-01.
        std::int64_t fromEpoch = static_cast<std::int64_t>(days);
        if (base1904)
            fromEpoch += 1462; // 1904-01-01 is serial 1462 of the other count
        else if (fromEpoch < 61)
            fromEpoch += 1; // before the missing leap day the count starts a day later
        // Serial 45000 gives 19431, which is 2023-03-15. Serial 1 was raised to 2 above and gives
        // -25567, which is 1900-01-01.
        const std::int64_t unixDays = fromEpoch - 25569; // 1899-12-30 to 1970-01-01
        int y = 0, m = 0, d = 0;
        CivilFromDays(unixDays, y, m, d);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
        text = buffer;
    }
    // A time of midnight is shown only when the time alone is wanted; otherwise a whole serial
    // reads as a plain date.
    if (!dateOnly && (timeOnly || seconds != 0)) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        text += text.empty() ? buffer : std::string(" ") + buffer;
    }
    return text;
}

DataFileProblem DataProblem(DataFileError code, std::string text)
{
    return {code, std::move(text)};
}

void DataPutNumber(DataSheet& sheet, std::int32_t row, std::int32_t column, double value)
{
    std::string text;
    std::uint16_t decimals = 0;
    const DataCellType type = DataNumberForm(value, text, decimals);
    sheet.Put(row, column, type, text, decimals);
}

void DataPutUtf8(DataSheet& sheet, std::int32_t row, std::int32_t column, std::string_view utf8)
{
    // Unlike a Put of an Empty cell, an empty text returns at once and does not grow the sheet.
    if (utf8.empty())
        return;
    const std::string bytes = TextFromUtf8(utf8);
    sheet.Put(row, column, DataCellType::Text, bytes, 0);
}

std::string DataCellName(std::int32_t row, std::int32_t column)
{
    std::string letters;
    // Letters run A to Z and then AA, a count without a zero digit, hence the c - 1 in both
    // places. Column 26 starts with c = 27, gives 'A', goes on with c = 1 and gives 'A' again:
    // "AA". Rows are counted from 1 in the name.
    for (std::int32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Clears the sheet, picks the reader by extension and runs it. On any problem the sheet is cleared
// again, so a caller never sees the rows read before a failure.
DataFileProblem DataFileRead(std::string_view path, const DataFileOptions& options,
                             const DataFileProgress& progress, DataSheet& sheet)
{
    sheet.Clear();
    const std::string file(path);
    const Reader reader = ReaderOf(file);
    if (reader == Reader::None) {
        const std::string ext = LowerExtension(file);
        return DataProblem(DataFileError::UnknownKind,
                           ext.empty() ? "A file without an extension cannot be read as data."
                                       : "Files of the kind " + ext + " cannot be read as data.");
    }
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined is reported
    // as NotFound, as is a directory.
    if (!std::filesystem::is_regular_file(std::filesystem::path(file), error))
        return DataProblem(DataFileError::NotFound, file + " does not exist or is not a file.");
    const char list = options.decimal == ',' ? ';' : ',';
    DataFileProblem problem;
    switch (reader) {
    case Reader::Comma:
        // The comma separates the fields here, so it cannot also be the decimal sign; a decimal
        // comma in the options is replaced by a point for these files.
        problem =
            DataReadText(file, ',', false, options.decimal == ',' ? '.' : options.decimal, progress, sheet);
        break;
    case Reader::Delimited:
        // A decimal comma moves the separator to ';'. The `true` lets a tab in the first line take
        // the place of either separator.
        problem = DataReadText(file, list, true, options.decimal, progress, sheet);
        break;
    case Reader::Xls:
        problem = DataReadXls(file, progress, sheet);
        break;
    case Reader::Xlsx:
        problem = DataReadXlsx(file, progress, sheet);
        break;
    case Reader::Lotus:
        problem = DataReadLotus(file, progress, sheet);
        break;
    case Reader::None:
        break;
    }
    // Applies to every reader alike, whatever limits it keeps itself. An earlier problem is left
    // as it is.
    if (!problem && (sheet.Rows() > kDataFileMaxRows || sheet.Columns() > kDataFileMaxColumns))
        problem = DataProblem(DataFileError::TooLarge, file + " has more rows or columns than can be read.");
    if (problem)
        sheet.Clear();
    return problem;
}
