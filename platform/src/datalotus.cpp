// The reader of Lotus and Works spreadsheets (.wk1, .wks, .wk3, .wk4, .wr1, .wrk ...) through
// libwps, which parses them into the calls of a spreadsheet interface. The collector below keeps
// the first sheet's cells. libwps reads what it can of a damaged file, so the record chain of the
// Lotus forms is checked first: every record must lie inside the file and the chain must reach
// the end-of-file record, or the file is truncated. libwps is outside code reading untrusted
// input: it runs in a child process of its own (DataReadIsolated), so that a file that makes it
// crash or read out of bounds ends the child and reads as a damaged file.
#include "datafile_internal.h"

#include <cstring>
#include <fstream>
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

namespace {

/// Record types of the Lotus forms: the beginning and the end of the file.
constexpr std::uint16_t kLotusBof = 0x0000;
// Meeting this record ends the walk in CheckRecordChain as a success, so bytes after it are not
// looked at.
constexpr std::uint16_t kLotusEof = 0x0001;
/// Cells between two calls of the progress function.
constexpr std::int32_t kProgressCells = 4096;

// `what` is the clause after the colon and brings no full stop of its own: "a cell lies outside
// the sheet" gives "<path> cannot be read as a spreadsheet: a cell lies outside the sheet."
DataFileProblem Damaged(const std::string& path, const std::string& what)
{
    return DataProblem(DataFileError::Damaged, path + " cannot be read as a spreadsheet: " + what + ".");
}

// Reads two bytes, low byte first, whatever the byte order of the machine: 0x34 0x12 gives 0x1234.
// The caller must have made sure that both bytes exist.
std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

/// Walks the record chain of a file that begins with a Lotus beginning-of-file record. Files of
/// other forms pass unchecked.
DataFileProblem CheckRecordChain(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration. A file that cannot be opened yields no bytes and so passes unchecked
    // here, leaving the answer to the later reading.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested first because Le16 would otherwise read past the end of a file shorter
    // than one record header.
    if (bytes.size() < 4 || Le16(bytes.data()) != kLotusBof)
        return {};
    std::size_t at = 0;
    // Each record is a type and a length of two bytes each, followed by that many bytes. With a
    // first record of length 2, the next header is at offset 6; an end record of length 0 there
    // needs a file of at least 10 bytes. Each step advances by at least 4, so records of length
    // zero cannot stall the loop.
    while (at + 4 <= bytes.size()) {
        const std::uint16_t type = Le16(&bytes[at]);
        const std::size_t length = Le16(&bytes[at + 2]);
        // This comes before the test of the type, so an end-of-file record counts only when its
        // own body also lies inside the file.
        if (at + 4 + length > bytes.size())
            break;
        if (type == kLotusEof)
            return {};
        at += 4 + length;
    }
    return Damaged(path,
                   "it is truncated (the record at offset " + std::to_string(at) + " runs past its end)");
}

/// Keeps the cells of the first sheet. Texts arrive as paragraphs of spans inside a cell.
class SheetCollector : public librevenge::RVNGSpreadsheetInterface
{
public:
    // Both arguments are kept as references, so the sheet and the progress function must outlive
    // the collector.
    SheetCollector(DataSheet& sheet, const DataFileProgress& progress) : sheet_(sheet), progress_(progress) {}

    // The interface's calls return nothing, so the collector cannot stop the parser through them.
    // It sets this flag instead, closeSheetCell then stores no more cells, and ReadHere looks at
    // the flag once the parse has returned.
    bool cancelled = false;
    // Stays empty while all is well. As with `cancelled`, the parse runs on after it is set, and
    // ReadHere turns it into a Damaged problem afterwards.
    std::string problem;

    void openSheet(const librevenge::RVNGPropertyList&) override
    {
        // The count is 1 only while the first sheet is being read, which is what openSheetCell
        // tests. Setting the row to -1 makes a first row that carries no number row 0.
        ++sheets_;
        row_ = -1;
    }
    void openSheetRow(const librevenge::RVNGPropertyList& props) override
    {
        // A row may state its own index; one that does not follows the row before it. After a row
        // numbered 5, an unnumbered one becomes 6.
        if (const librevenge::RVNGProperty* r = props["librevenge:row"])
            row_ = r->getInt();
        else
            ++row_;
        column_ = -1;
    }
    void closeSheetRow() override {}
    void openSheetCell(const librevenge::RVNGPropertyList& props) override
    {
        // Cells of later sheets leave this false, and the text calls and closeSheetCell then
        // ignore them. The text and the paragraph count are reset for each cell so that nothing
        // carries over from the one before.
        inCell_ = sheets_ == 1;
        text_.clear();
        paragraphs_ = 0;
        if (!inCell_)
            return;
        // The counter is raised first, so every cell of the first sheet counts even when there is
        // no progress function. The first call comes at cell 4096.
        if (++seen_ % kProgressCells == 0 && progress_ && !progress_())
            cancelled = true;
        // Like rows, a cell without a column of its own follows the previous one; openSheetRow set
        // the column to -1, so the first such cell lands in column 0.
        column_ = props["librevenge:column"] != nullptr ? props["librevenge:column"]->getInt() : column_ + 1;
        // The cell's own row goes into a separate field, so that it does not shift row_ for the
        // following cells that state none.
        if (const librevenge::RVNGProperty* r = props["librevenge:row"])
            cellRow_ = r->getInt();
        else
            cellRow_ = row_;
        const librevenge::RVNGProperty* type = props["librevenge:value-type"];
        kind_ = type != nullptr ? type->getStr().cstr() : "";
        numeric_ = false;
        // The presence of a value is remembered apart from the number, because 0 is a valid value
        // and cannot stand for "none".
        if (const librevenge::RVNGProperty* value = props["librevenge:value"]) {
            number_ = value->getDouble();
            numeric_ = true;
        }
        date_.clear();
        if (kind_ == "date" || kind_ == "time")
            date_ = DateText(props);
    }
    // Stores what the calls since openSheetCell have gathered. A date text comes first, then a
    // number unless the cell is declared as text, then the collected text; a cell with none of
    // these stores nothing. A date cell whose parts are missing has an empty date text and so
    // falls back to its number or text.
    void closeSheetCell() override
    {
        if (!inCell_ || cancelled)
            return;
        inCell_ = false;
        // This must precede the Put calls, because DataSheet::Put grows the sheet to whatever row
        // and column it is given. An index equal to the limit is already outside, as indexes start
        // at 0.
        if (cellRow_ < 0 || column_ < 0 || cellRow_ >= kDataFileMaxRows || column_ >= kDataFileMaxColumns) {
            problem = "a cell lies outside the sheet";
            return;
        }
        if (!date_.empty())
            DataPutUtf8(sheet_, cellRow_, column_, date_);
        else if (numeric_ && kind_ != "string" && kind_ != "text")
            DataPutNumber(sheet_, cellRow_, column_, number_);
        else if (!text_.empty())
            DataPutUtf8(sheet_, cellRow_, column_, text_);
    }
    void openParagraph(const librevenge::RVNGPropertyList&) override
    {
        // The count is raised after the comparison, so the first paragraph adds no space:
        // paragraphs "a" and "b" become "a b".
        if (inCell_ && paragraphs_++ > 0)
            text_ += ' ';
    }
    void insertText(const librevenge::RVNGString& text) override
    {
        if (inCell_)
            text_ += text.cstr();
    }
    // Tabs, spaces and line breaks go through insertText so that they too are dropped outside a
    // cell of the first sheet. A tab is kept as it is, while a line break becomes a space.
    void insertTab() override { insertText(librevenge::RVNGString("\t")); }
    void insertSpace() override { insertText(librevenge::RVNGString(" ")); }
    void insertLineBreak() override { insertText(librevenge::RVNGString(" ")); }

    // The rest of the interface carries nothing a table keeps.
    void setDocumentMetaData(const librevenge::RVNGPropertyList&) override {}
    void startDocument(const librevenge::RVNGPropertyList&) override {}
    void endDocument() override {}
    void definePageStyle(const librevenge::RVNGPropertyList&) override {}
    void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override {}
    void openPageSpan(const librevenge::RVNGPropertyList&) override {}
    void closePageSpan() override {}
    void openHeader(const librevenge::RVNGPropertyList&) override {}
    void closeHeader() override {}
    void openFooter(const librevenge::RVNGPropertyList&) override {}
    void closeFooter() override {}
    void defineSheetNumberingStyle(const librevenge::RVNGPropertyList&) override {}
    void closeSheet() override {}
    void defineChartStyle(const librevenge::RVNGPropertyList&) override {}
    void openChart(const librevenge::RVNGPropertyList&) override {}
    void closeChart() override {}
    void openChartTextObject(const librevenge::RVNGPropertyList&) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const librevenge::RVNGPropertyList&) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const librevenge::RVNGPropertyList&) override {}
    void openChartSerie(const librevenge::RVNGPropertyList&) override {}
    void closeChartSerie() override {}
    void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
    void closeParagraph() override {}
    void defineCharacterStyle(const librevenge::RVNGPropertyList&) override {}
    void openSpan(const librevenge::RVNGPropertyList&) override {}
    void closeSpan() override {}
    void openLink(const librevenge::RVNGPropertyList&) override {}
    void closeLink() override {}
    void defineSectionStyle(const librevenge::RVNGPropertyList&) override {}
    void openSection(const librevenge::RVNGPropertyList&) override {}
    void closeSection() override {}
    void insertField(const librevenge::RVNGPropertyList&) override {}
    void openOrderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void openListElement(const librevenge::RVNGPropertyList&) override {}
    void closeListElement() override {}
    void openFootnote(const librevenge::RVNGPropertyList&) override {}
    void closeFootnote() override {}
    void openComment(const librevenge::RVNGPropertyList&) override {}
    void closeComment() override {}
    void openFrame(const librevenge::RVNGPropertyList&) override {}
    void closeFrame() override {}
    void insertBinaryObject(const librevenge::RVNGPropertyList&) override {}
    void openTextBox(const librevenge::RVNGPropertyList&) override {}
    void closeTextBox() override {}
    void openTable(const librevenge::RVNGPropertyList&) override {}
    void openTableRow(const librevenge::RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const librevenge::RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override {}
    void closeTable() override {}
    void openGroup(const librevenge::RVNGPropertyList&) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const librevenge::RVNGPropertyList&) override {}
    void drawRectangle(const librevenge::RVNGPropertyList&) override {}
    void drawEllipse(const librevenge::RVNGPropertyList&) override {}
    void drawPolygon(const librevenge::RVNGPropertyList&) override {}
    void drawPolyline(const librevenge::RVNGPropertyList&) override {}
    void drawPath(const librevenge::RVNGPropertyList&) override {}
    void drawConnector(const librevenge::RVNGPropertyList&) override {}
    void insertEquation(const librevenge::RVNGPropertyList&) override {}

private:
    // Builds "YYYY-MM-DD", "HH:MM:SS" or both with a space between, from the parts the cell
    // carries; with neither a full date nor an hour the result is empty.
    static std::string DateText(const librevenge::RVNGPropertyList& props)
    {
        // A missing part reads as -1, which tells it from a true 0 such as midnight.
        auto number = [&](const char* name) {
            const librevenge::RVNGProperty* p = props[name];
            return p != nullptr ? p->getInt() : -1;
        };
        char buffer[40] = {};
        const int y = number("librevenge:year"), m = number("librevenge:month"), d = number("librevenge:day");
        const int h = number("librevenge:hours"), mi = number("librevenge:minutes"),
                  s = number("librevenge:seconds");
        std::string text;
        if (y >= 0 && m >= 0 && d >= 0) {
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
            text = buffer;
        }
        // Midnight is left out after a date, so 2001-05-07 with 0:0:0 gives just "2001-05-07", but
        // a time on its own keeps it as "00:00:00". Missing minutes or seconds count as 0: hour 13
        // and minute 5 give "13:05:00".
        if (h >= 0 && (h > 0 || mi > 0 || s > 0 || text.empty())) {
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, std::max(mi, 0), std::max(s, 0));
            text += text.empty() ? buffer : std::string(" ") + buffer;
        }
        return text;
    }

    DataSheet& sheet_;
    const DataFileProgress& progress_;
    int sheets_ = 0;
    std::int32_t row_ = -1, column_ = -1, cellRow_ = -1;
    std::int32_t seen_ = 0;
    bool inCell_ = false, numeric_ = false;
    int paragraphs_ = 0;
    double number_ = 0;
    std::string kind_, text_, date_;
};

/// Reads the spreadsheet in this process; libwps is called only through DataReadIsolated.
DataFileProblem ReadHere(const std::string& path, DataSheet& sheet)
{
    librevenge::RVNGFileStream stream(path.c_str());
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool needEncoding = false;
    // The detection overwrites the starting values of kind, creator and needEncoding.
    const libwps::WPSConfidence confidence =
        libwps::WPSDocument::isFileFormatSupported(&stream, kind, creator, needEncoding);
    // Encryption is tested before the general refusal below, which would otherwise report such a
    // file as damaged, since its confidence is not the excellent one.
    if (confidence == libwps::WPS_CONFIDENCE_SUPPORTED_ENCRYPTION)
        return DataProblem(DataFileError::Encrypted,
                           path + " is protected by a password and cannot be read.");
    // A Works text document or database is recognised by libwps too, hence the test of the kind
    // besides the confidence.
    if (confidence != libwps::WPS_CONFIDENCE_EXCELLENT || kind != libwps::WPS_SPREADSHEET)
        return Damaged(path, "it is no spreadsheet of a form that can be read");
    // The child calls nothing of the program: its parent serves progress and cancel.
    const DataFileProgress none;
    SheetCollector collector(sheet, none);
    // The detection has read from the same stream, so it is rewound before the parse.
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    // The code page is passed only when the detection asked for one; CP437 is the character set of
    // the original IBM PC.
    const libwps::WPSResult result =
        libwps::WPSDocument::parse(&stream, &collector, "", needEncoding ? "CP437" : "");
    if (collector.cancelled)
        return DataProblem(DataFileError::Cancelled, "The spreadsheet's reading was cancelled.");
    if (result == libwps::WPS_ENCRYPTION_ERROR)
        return DataProblem(DataFileError::Encrypted,
                           path + " is protected by a password and cannot be read.");
    if (result != libwps::WPS_OK)
        return Damaged(path, "it is damaged or of an unknown version");
    // A parse that libwps counts as successful can still have delivered a cell outside the limits,
    // so the collector's own finding is tested last.
    if (!collector.problem.empty())
        return Damaged(path, collector.problem);
    return {};
}

} // namespace

DataFileProblem DataReadLotus(const std::string& path, const DataFileProgress& progress, DataSheet& sheet)
{
    // The chain is checked in the calling process before the isolated reading is started, so a
    // truncated file never reaches libwps.
    if (DataFileProblem problem = CheckRecordChain(path))
        return problem;
    // The lambda fills the sheet it is handed, not the caller's. It holds the path by reference.
    return DataReadIsolated(
        path, [&path](DataSheet& own) { return ReadHere(path, own); }, progress, sheet);
}
