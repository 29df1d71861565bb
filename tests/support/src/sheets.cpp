// Spreadsheet fixtures. See sheets.h.
#include "testsupport/sheets.h"

#include "testsupport/command.h"
#include "testsupport/tempdir.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

/// A Python text literal of UTF-8 bytes.
std::string PyText(const std::string& text)
{
    std::string out = "b'";
    // Every byte is escaped, so quotes, backslashes and line ends in the text cannot end the
    // literal: A' becomes b'\x41\x27'. The loop variable is unsigned because a negative char would
    // be widened and print as more than two hex digits.
    for (const unsigned char c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
        out += buffer;
    }
    return out + "'.decode('utf-8')";
}

// Builds a Python list of lists. Python accepts the comma after the last item, so no item needs
// special care; no rows give "[]", and rows may differ in length.
std::string PyRows(const TestSheetRows& rows)
{
    std::string out = "[";
    for (const auto& row : rows) {
        out += "[";
        for (const TestSheetCell& cell : row) {
            switch (cell.kind) {
            case TestSheetCell::Kind::Empty:
                out += "None";
                break;
            case TestSheetCell::Kind::Number: {
                char buffer[40];
                // Seventeen significant digits bring a finite double back exactly. A whole value
                // such as 3 prints without a point and so reaches Python as an int.
                std::snprintf(buffer, sizeof buffer, "%.17g", cell.number);
                out += buffer;
                break;
            }
            case TestSheetCell::Kind::Text:
                out += PyText(cell.text);
                break;
            case TestSheetCell::Kind::Date:
                // A text of another form makes strptime raise, so the script fails and the writer
                // returns false.
                out += "datetime.datetime.strptime('" + cell.text + "', '%Y-%m-%d')";
                break;
            }
            out += ",";
        }
        out += "],";
    }
    return out + "]";
}

// Puts the script beside the target file and removes it whether or not the run succeeds. The
// quotes in the command keep a path with blanks one shell word.
bool RunPython(const std::string& script, const std::string& path)
{
    const std::string file = path + ".py";
    TestWriteFile(file, script);
    const TestCommandRun run = TestRunCommand("/usr/bin/python3 '" + file + "'");
    std::remove(file.c_str());
    if (run.status != 0)
        std::cerr << "python3 failed: " << run.output << "\n";
    return run.status == 0;
}

// Low byte first, whatever the host's order: 0x0406 goes out as 06 04. Bits above the sixteenth
// are dropped.
void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// A record is its type, the length of its body and the body. The length has 16 bits, so a body may
// hold at most 65535 bytes.
void Record(std::string& out, unsigned type, const std::string& body)
{
    Put16(out, type);
    Put16(out, static_cast<unsigned>(body.size()));
    out += body;
}

} // namespace

bool TestWriteXlsx(const std::string& path, const TestSheetRows& rows)
{
    // openpyxl counts rows and columns from 1 while enumerate counts from 0, hence the + 1. Empty
    // cells are skipped, not written.
    const std::string script = "import datetime, openpyxl\n"
                               "wb = openpyxl.Workbook()\n"
                               "ws = wb.active\n"
                               "for r, row in enumerate(" +
                               PyRows(rows) +
                               "):\n"
                               "    for c, v in enumerate(row):\n"
                               "        if v is not None:\n"
                               "            cell = ws.cell(row=r + 1, column=c + 1, value=v)\n"
                               "            if isinstance(v, datetime.datetime):\n"
                               "                cell.number_format = 'yyyy-mm-dd'\n"
                               "wb.save(" +
                               PyText(path) + ")\n";
    return RunPython(script, path);
}

bool TestWriteXls(const std::string& path, const TestSheetRows& rows)
{
    // xlwt counts from 0, so the indices go in as they are. Dates are tested first because they
    // are not None either and would otherwise be written without the date style.
    const std::string script = "import datetime, xlwt\n"
                               "wb = xlwt.Workbook()\n"
                               "ws = wb.add_sheet('Sheet1')\n"
                               "day = xlwt.easyxf(num_format_str='YYYY-MM-DD')\n"
                               "for r, row in enumerate(" +
                               PyRows(rows) +
                               "):\n"
                               "    for c, v in enumerate(row):\n"
                               "        if isinstance(v, datetime.datetime):\n"
                               "            ws.write(r, c, v, day)\n"
                               "        elif v is not None:\n"
                               "            ws.write(r, c, v)\n"
                               "wb.save(" +
                               PyText(path) + ")\n";
    return RunPython(script, path);
}

bool TestWriteWk1(const std::string& path, const TestSheetRows& rows)
{
    std::string out;
    std::string body;
    Put16(body, 0x0406);
    Record(out, 0x00, body); // beginning of file, version of 1-2-3 release 2
    std::size_t columns = 0;
    // Rows may differ in length; the widest one sets the last column.
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    body.clear();
    Put16(body, 0);
    Put16(body, 0);
    // These are last indices, not counts: three columns give 2. An empty sheet gives 0, where 0 -
    // 1 would wrap round to 0xFFFF.
    Put16(body, static_cast<unsigned>(columns == 0 ? 0 : columns - 1));
    Put16(body, static_cast<unsigned>(rows.empty() ? 0 : rows.size() - 1));
    Record(out, 0x06, body); // dimensions: first column, first row, last column, last row
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const TestSheetCell& cell = rows[r][c];
            // Assigning drops the previous cell's bytes and starts the five that each cell record
            // begins with: format, column, row. Empty and date cells match no branch below, so
            // nothing is written for them.
            body.assign(1, static_cast<char>(0xFF)); // format: the sheet's default
            Put16(body, static_cast<unsigned>(c));
            Put16(body, static_cast<unsigned>(r));
            if (cell.kind == TestSheetCell::Kind::Number) {
                // 5 becomes an integer record; 2.5 and 40000 become number records, and so does
                // -32768, as the limit is the same on both sides.
                if (cell.number == std::trunc(cell.number) && std::fabs(cell.number) <= 32767) {
                    // Through int16 a negative value keeps its two's complement bits: -2 is
                    // 0xFFFE, stored as FE FF.
                    Put16(body, static_cast<unsigned>(static_cast<std::int16_t>(cell.number)) & 0xFFFF);
                    Record(out, 0x0D, body); // integer
                } else {
                    char bytes[8];
                    std::memcpy(bytes, &cell.number, 8); // little-endian IEEE double
                    body.append(bytes, 8);
                    Record(out, 0x0E, body); // number
                }
            } else if (cell.kind == TestSheetCell::Kind::Text) {
                // The apostrophe is the alignment prefix and the zero byte ends the text, so "AB"
                // makes a body of 5 + 4 = 9 bytes.
                body += '\'';
                body += cell.text;
                body += '\0';
                Record(out, 0x0F, body); // label, left-aligned
            }
        }
    }
    Record(out, 0x01, {}); // end of file
    TestWriteFile(path, out);
    // A failed write does not show in the result; TestWriteFile reports it as a test failure.
    return true;
}
