// Small spreadsheets for tests, written by writers that are not ours: .xlsx by openpyxl, .xls by
// xlwt (both through Debian's python3), and Lotus .wk1 record by record as the format lays it out.
#pragma once

#include <string>
#include <vector>

struct TestSheetCell
{
    enum class Kind
    {
        Empty,
        Number,
        Text,
        Date, // text "YYYY-MM-DD", written as a date cell
    };
    Kind kind = Kind::Empty;
    double number = 0;
    std::string text;

    static TestSheetCell Num(double n) { return {Kind::Number, n, {}}; }
    static TestSheetCell Str(std::string t) { return {Kind::Text, 0, std::move(t)}; }
    static TestSheetCell Day(std::string t) { return {Kind::Date, 0, std::move(t)}; }
};

using TestSheetRows = std::vector<std::vector<TestSheetCell>>;

/// Writes the rows as the first sheet of a workbook; false (with the writer's output printed) when
/// the writer failed.
bool TestWriteXlsx(const std::string& path, const TestSheetRows& rows);
bool TestWriteXls(const std::string& path, const TestSheetRows& rows);
/// A .wk1 file: beginning of file, dimensions, one record per cell (integers that fit 16 bits as
/// integer records, other numbers as number records, texts as labels) and the end of file. Dates
/// are not written.
bool TestWriteWk1(const std::string& path, const TestSheetRows& rows);
