// The reader of .xlsx workbooks: a zip archive of XML parts. The workbook names its sheets and
// the relationships say which part holds the first; shared strings and cell styles (for the cells
// that show dates) come from their own parts. Archives are read with libzip, which checks every
// member's checksum, and the XML with Qt's stream reader. libzip (and the compression and
// security libraries it brings) is opened by the first workbook read, not when the program loads.
#include "datafile_internal.h"
#include "sharedlib.h"

#include <QString>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace {

/// The largest part read from an archive, unpacked; beyond it the workbook is TooLarge.
constexpr zip_uint64_t kMaxPart = zip_uint64_t{512} << 20;
/// Cells between two calls of the progress function.
constexpr std::int32_t kProgressCells = 4096;

/// The soname of the library the build found.
constexpr const char* kZipLibrary = TAVOR_ZIP_SONAME;

/// The entry points of libzip that the reader calls.
struct ZipApi
{
    // Each pointer takes its type from the declaration in zip.h. decltype does not evaluate its
    // operand, so naming zip_open here makes no link-time reference to libzip. The pointers are
    // null until OpenZip binds them.
    decltype(&zip_open) open = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_name_locate) nameLocate = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) readFile = nullptr;
    decltype(&zip_fclose) closeFile = nullptr;
};

// The outcome of the single attempt to load libzip. `api` is filled only when the binding was
// complete; otherwise `error` holds the reason that DataReadXlsx puts into its message.
struct ZipLibrary
{
    // Says that the attempt was made, not that it succeeded; success is read from `api`.
    bool opened = false;
    std::optional<ZipApi> api;
    std::string error;
};

/// libzip, opened and bound by the first call; empty when it cannot be (the error says why).
ZipLibrary& OpenZip()
{
    static ZipLibrary zip;
    if (zip.opened)
        return zip;
    // Set before the attempt, so that a failed load counts too: later calls get the same empty
    // `api` and the same error instead of trying again.
    zip.opened = true;
    constexpr const char* kWhat = "zip archive library";
    void* library = SharedLibOpen(kZipLibrary, kWhat, zip.error);
    if (library == nullptr)
        return zip;
    // Bound into a local table and copied to zip.api only after Complete agrees, so that a partly
    // bound table cannot be reached through Zip().
    ZipApi api;
    SharedLibBinder bind(library);
    bind("zip_open", api.open);
    bind("zip_discard", api.discard);
    bind("zip_name_locate", api.nameLocate);
    bind("zip_stat_init", api.statInit);
    bind("zip_stat_index", api.statIndex);
    bind("zip_fopen_index", api.fopenIndex);
    bind("zip_fread", api.readFile);
    bind("zip_fclose", api.closeFile);
    if (bind.Complete(kZipLibrary, kWhat, zip.error))
        zip.api = api;
    return zip;
}

/// The bound entry points; only called once DataReadXlsx has found them.
const ZipApi& Zip()
{
    return *OpenZip().api;
}

struct ArchiveCloser
{
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // only for reading. unique_ptr does not call this for a null archive, so a failed open needs
    // no care.
    void operator()(zip_t* archive) const { Zip().discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// `what` is a clause without a full stop, such as "it names no sheet": it is set between the colon
// and the closing sentence.
DataFileProblem Damaged(const std::string& path, const std::string& what)
{
    return DataProblem(DataFileError::Damaged, path + " cannot be read as an .xlsx workbook: " + what +
                                                   ". It may be truncated or damaged.");
}

/// Reads one member whole. False with the problem when it is missing (and required), too large or
/// damaged.
bool ReadPart(zip_t* archive, const std::string& path, const std::string& name, bool required,
              std::string& out, DataFileProblem& problem)
{
    // Emptied first, so that an optional part that is missing leaves an empty text, which
    // SharedStrings and CellStyles take as nothing to read.
    out.clear();
    const zip_int64_t index = Zip().nameLocate(archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        if (required)
            problem = Damaged(path, "it has no part " + name);
        // A missing optional part is a success, with `problem` left untouched.
        return !required;
    }
    zip_stat_t stat;
    Zip().statInit(&stat);
    // libzip marks in `valid` which fields it filled in; without the size flag, stat.size must not
    // be used for the limit and the buffer below.
    if (Zip().statIndex(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        problem = Damaged(path, "the part " + name + " cannot be found in the archive");
        return false;
    }
    // Tested before the buffer is made, so that a huge stated size is refused without allocating
    // it. The limit is 512 * 1048576 = 536870912 bytes, and a part of exactly that size is still
    // read.
    if (stat.size > kMaxPart) {
        problem =
            DataProblem(DataFileError::TooLarge, path + " holds a part too large to read (" + name + ").");
        return false;
    }
    zip_file_t* file = Zip().fopenIndex(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        problem = Damaged(path, "the part " + name + " cannot be opened");
        return false;
    }
    out.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t got = out.empty() ? 0 : Zip().readFile(file, out.data(), stat.size);
    // Reading past the end once more makes libzip compare the member's checksum.
    char extra = 0;
    // At the true end this gives 0. A positive count means that the part is longer than its stated
    // size, and a negative one an error such as a wrong checksum. For an empty part it is the only
    // read made.
    const zip_int64_t more = Zip().readFile(file, &extra, 1);
    Zip().closeFile(file);
    // Judged after the member is closed, so that the failing way out releases it as well. A short
    // read shows in `got`, the rest in `more`.
    if (got != static_cast<zip_int64_t>(stat.size) || more != 0) {
        problem = Damaged(path, "the part " + name + " is damaged");
        return false;
    }
    return true;
}

std::string Utf8(const QStringView text)
{
    return text.toString().toStdString();
}

/// The first sheet's part name, from the workbook and its relationships; and the date system.
bool FirstSheetPart(zip_t* archive, const std::string& path, std::string& part, bool& base1904,
                    DataFileProblem& problem)
{
    std::string xml;
    if (!ReadPart(archive, path, "xl/workbook.xml", true, xml, problem))
        return false;
    // fromRawData does not copy: the reader looks at the bytes of `xml` itself, which must stay
    // alive and unchanged for as long as the reader is used. The other readers in these functions
    // depend on the same rule.
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    std::string relation;
    // Ends at the first sheet that has a relationship id. The format puts workbookPr before the
    // sheets, so the date system is known by then; without that element base1904 keeps the
    // caller's value.
    while (!reader.atEnd() && relation.empty()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"workbookPr") {
            const QStringView date = reader.attributes().value(QLatin1String("date1904"));
            base1904 = date == u"1" || date == u"true";
        } else if (reader.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : reader.attributes())
                if (a.name() == u"id" && a.prefix() == u"r")
                    relation = Utf8(a.value());
        }
    }
    // Nothing found has two causes: the XML broke off before a sheet was reached, or it was read
    // to its end and no sheet had an id.
    if (relation.empty()) {
        problem =
            Damaged(path, reader.hasError() ? "its workbook part is not well-formed" : "it names no sheet");
        return false;
    }
    // Refills `xml`, the very bytes that `reader` looks at, so `reader` must not be used from here
    // on.
    if (!ReadPart(archive, path, "xl/_rels/workbook.xml.rels", true, xml, problem))
        return false;
    QXmlStreamReader rels(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    while (!rels.atEnd()) {
        if (rels.readNext() != QXmlStreamReader::StartElement || rels.name() != u"Relationship")
            continue;
        if (Utf8(rels.attributes().value(QLatin1String("Id"))) != relation)
            continue;
        std::string target = Utf8(rels.attributes().value(QLatin1String("Target")));
        // A target with a leading slash counts from the archive's root, any other from the
        // workbook's folder: "/xl/worksheets/sheet1.xml" loses its slash, and
        // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". Member names in the archive
        // have no leading slash.
        part = !target.empty() && target[0] == '/' ? target.substr(1) : "xl/" + target;
        return true;
    }
    problem = Damaged(path, "the relationship of its first sheet is missing");
    return false;
}

/// The shared strings: each item's text runs joined (phonetic runs left out).
bool SharedStrings(zip_t* archive, const std::string& path, std::vector<std::string>& strings,
                   DataFileProblem& problem)
{
    std::string xml;
    if (!ReadPart(archive, path, "xl/sharedStrings.xml", false, xml, problem))
        return false;
    // A workbook without shared texts may lack this part. The list then stays empty, and a cell
    // that still names a shared string is refused in SheetReader::Cell.
    if (xml.empty())
        return true;
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    // How many phonetic runs are open; texts met while it is above 0 are skipped.
    int phonetic = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Each item adds an entry even when it has no text, because cells name strings by
            // position and a dropped item would shift all later ones. Runs "Ab" and "c" of one
            // item are appended to the same entry as "Abc".
            if (reader.name() == u"si")
                strings.emplace_back();
            else if (reader.name() == u"rPh")
                ++phonetic;
            else if (reader.name() == u"t" && phonetic == 0 && !strings.empty())
                strings.back() += Utf8(reader.readElementText());
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"rPh") {
            --phonetic;
        }
    }
    // The loop above also ends on malformed XML, since atEnd() turns true on an error; only this
    // test tells a broken part from a finished one.
    if (reader.hasError()) {
        problem = Damaged(path, "its shared strings are not well-formed");
        return false;
    }
    return true;
}

/// How a number format shows a number: as a number, a date, a date and time, or a time.
enum class Shown : std::uint8_t
{
    Number,
    Date,
    DateTime,
    Time,
};

// Serves the format ids for which the styles part gives no code; CellStyles looks among the
// declared codes first. Id 14 gives a date, 22 a date with time, 20 a time, and an id outside the
// ranges, such as 0, a plain number.
Shown ShownByBuiltIn(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::Date;
    if (id == 22)
        return Shown::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return Shown::Time;
    return Shown::Number;
}

/// A format code's letters outside quoted texts, escapes and bracketed parts (elapsed-time
/// brackets count) tell what it shows.
Shown ShownByCode(const std::string& code)
{
    // The letter m is not counted, as it can mean months or minutes; the letters around it decide.
    // "d/m/yy h:mm" has d, y and h and gives DateTime, "[h]:mm" gives Time, and "0.00" gives
    // Number.
    bool date = false, time = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Setting this bit turns an ASCII capital into its small letter, so D and d are one case.
        // The punctuation tests below use the unchanged character.
        const char c = static_cast<char>(code[i] | 0x20);
        if (code[i] == '"') {
            // Jumps to the closing quote, so that the letters of a quoted word such as "days" do
            // not count. A quote left open ends the scan with what was found before it.
            i = code.find('"', i + 1);
            if (i == std::string::npos)
                break;
        } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
            // These three characters take the next one as a literal, a width or a filler, so it is
            // passed over and cannot count as a date letter.
            ++i;
        } else if (code[i] == '[') {
            // A bracket holds a colour, a condition, a locale or an elapsed time, and only the
            // last counts, told by its first letter. Without the skip, the d of "[Red]" would make
            // a number format a date.
            const std::size_t close = code.find(']', i);
            const std::string inside = code.substr(i + 1, close == std::string::npos ? close : close - i - 1);
            if (!inside.empty() &&
                (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 's' || inside[0] == 'S'))
                time = true;
            // Lands on the closing bracket, which the loop's own step then passes; without one,
            // the scan ends.
            i = close == std::string::npos ? code.size() : close;
        } else if (c == 'd' || c == 'y') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        }
    }
    if (date && time)
        return Shown::DateTime;
    return date ? Shown::Date : (time ? Shown::Time : Shown::Number);
}

/// How each cell style shows numbers, by style index.
bool CellStyles(zip_t* archive, const std::string& path, std::vector<Shown>& styles, DataFileProblem& problem)
{
    std::string xml;
    if (!ReadPart(archive, path, "xl/styles.xml", false, xml, problem))
        return false;
    if (xml.empty())
        return true;
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    // Codes declared in this part, by format id. They must be known before the cell formats that
    // name them, which the format's element order ensures, because each xf is resolved as soon as
    // it is met.
    std::unordered_map<int, Shown> custom;
    bool inCellXfs = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == u"numFmt") {
                custom[reader.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    ShownByCode(Utf8(reader.attributes().value(QLatin1String("formatCode"))));
            } else if (reader.name() == u"cellXfs") {
                // The styles part has xf elements in other lists too. Only those inside cellXfs
                // count, since a cell's style number is a position in that list, and entries from
                // elsewhere would shift it.
                inCellXfs = true;
            } else if (reader.name() == u"xf" && inCellXfs) {
                const int id = reader.attributes().value(QLatin1String("numFmtId")).toInt();
                const auto found = custom.find(id);
                // A declared code wins over the built-in meaning of the same id. One entry is
                // added for each xf, plain numbers included, to keep the positions right.
                styles.push_back(found != custom.end() ? found->second : ShownByBuiltIn(id));
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (reader.hasError()) {
        problem = Damaged(path, "its styles are not well-formed");
        return false;
    }
    return true;
}

/// A cell reference ("AB12") as row and column from 0; false when it is not one.
bool ParseReference(QStringView ref, std::int32_t& row, std::int32_t& column)
{
    qsizetype at = 0;
    std::int64_t c = 0, r = 0;
    // Letters count in base 26 with A as 1, not 0: "AB" is 1 * 26 + 2 = 28, so "AB12" gives column
    // 27 and row 11 from 0. At most four letters and eight digits are taken, which keeps both sums
    // far from overflow.
    while (at < ref.size() && ref[at].isLetter() && at < 4)
        c = c * 26 + (ref[at++].toUpper().unicode() - 'A' + 1);
    const qsizetype digitsFrom = at;
    while (at < ref.size() && ref[at].isDigit() && at - digitsFrom < 8)
        r = r * 10 + (ref[at++].unicode() - '0');
    // Characters left over, as in "A1B" or a fifth letter, leave `at` short of the end and are
    // refused, as are "A", "12" and "A0". The results are written only on success.
    if (c == 0 || r == 0 || at != ref.size() || c > kDataFileMaxColumns || r > kDataFileMaxRows)
        return false;
    row = static_cast<std::int32_t>(r - 1);
    column = static_cast<std::int32_t>(c - 1);
    return true;
}

/// Reads the sheet's cells into the sheet.
class SheetReader
{
public:
    // Keeps references, not copies: the strings, styles and sheet must outlive the reader.
    SheetReader(const std::vector<std::string>& strings, const std::vector<Shown>& styles, bool base1904,
                DataSheet& sheet)
        : strings_(strings), styles_(styles), base1904_(base1904), sheet_(sheet)
    {
    }

    // Walks the rows and cells in document order and hands each cell to Cell. Cells go straight
    // into the sheet, so after a problem or a cancellation those put before it are still there.
    DataFileProblem Run(const std::string& path, const std::string& xml, const DataFileProgress& progress)
    {
        QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
        // Both positions start one before the first, so that a row or cell without a reference
        // lands on 0.
        std::int32_t row = -1, column = -1, seen = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"row") {
                const QStringView r = reader.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int number = r.toInt(&ok);
                // Numbers may leave gaps but must rise: after row 5 (`row` is 4), another 5 gives
                // 4 <= 4 and is refused.
                if (!r.isEmpty() && (!ok || number < 1 || number > kDataFileMaxRows || number - 1 <= row))
                    return Damaged(path, "a row of its first sheet is numbered out of order");
                row = r.isEmpty() ? row + 1 : number - 1;
                column = -1;
            } else if (reader.name() == u"c") {
                if (row < 0)
                    return Damaged(path, "its first sheet has a cell outside every row");
                // An empty progress function is allowed and means that the reading cannot be
                // cancelled; the test for it must come before the call.
                if (++seen % kProgressCells == 0 && progress && !progress())
                    return DataProblem(DataFileError::Cancelled, "The workbook's reading was cancelled.");
                const QXmlStreamAttributes attributes = reader.attributes();
                // Without a reference the cell follows the one before it: after "C5", the next is
                // D5. A reference replaces this place, but must name the row that holds the cell.
                std::int32_t cellRow = row, cellColumn = column + 1;
                const QStringView ref = attributes.value(QLatin1String("r"));
                if (!ref.isEmpty() && (!ParseReference(ref, cellRow, cellColumn) || cellRow != row))
                    return Damaged(path, "the cell " + Utf8(ref) + " of its first sheet is misplaced");
                // ParseReference already keeps named cells within the limit; this stops cells
                // without a reference from running past it.
                if (cellColumn >= kDataFileMaxColumns)
                    return DataProblem(DataFileError::TooLarge, path + " has more columns than can be read.");
                column = cellColumn;
                // Cell reads on to the cell's closing tag with the same reader, so this loop
                // continues behind the cell.
                if (DataFileProblem problem = Cell(path, reader, attributes, row, column))
                    return problem;
            }
        }
        if (reader.hasError())
            return Damaged(path, "its first sheet is not well-formed (" + reader.errorString().toStdString() +
                                     " at line " + std::to_string(reader.lineNumber()) + ")");
        return {};
    }

private:
    DataFileProblem Cell(const std::string& path, QXmlStreamReader& reader,
                         const QXmlStreamAttributes& attributes, std::int32_t row, std::int32_t column)
    {
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        // `value` takes the stored value and `inline_` the joined text runs of an inline string. A
        // formula's own element is not picked up, so a formula cell gives its stored result.
        std::string value, inline_;
        bool hasValue = false;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::EndElement && reader.name() == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"v") {
                value = Utf8(reader.readElementText());
                hasValue = true;
            } else if (reader.name() == u"t") {
                inline_ += Utf8(reader.readElementText());
            }
        }
        // Tested before the missing value, because an inline string carries its text in t elements
        // and would otherwise count as empty.
        if (type == u"inlineStr") {
            DataPutUtf8(sheet_, row, column, inline_);
        } else if (!hasValue) {
            // A cell may carry only a style. It has to be caught before the number branch, which
            // would refuse its empty text as no number.
            sheet_.Put(row, column, DataCellType::Empty, {}, 0);
        } else if (type == u"s") {
            const std::size_t index = std::strtoul(value.c_str(), nullptr, 10);
            // With three strings the valid indexes are 0 to 2. An absent strings part leaves the
            // list empty, so any index is refused here.
            if (index >= strings_.size())
                return Damaged(path,
                               "the cell " + DataCellName(row, column) + " names a string that is missing");
            DataPutUtf8(sheet_, row, column, strings_[index]);
        } else if (type == u"str" || type == u"e" || type == u"d") {
            // Formula texts, error values and dates stored as text are kept as they are written.
            DataPutUtf8(sheet_, row, column, value);
        } else if (type == u"b") {
            DataPutUtf8(sheet_, row, column, value == "1" || value == "true" ? "TRUE" : "FALSE");
        } else {
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            // The whole text must be a number: "12x" stops at the x and is refused, and an empty
            // value fails because nothing was taken.
            if (end == value.c_str() || *end != '\0')
                return Damaged(path, "the cell " + DataCellName(row, column) + " holds no number");
            // A style number beyond the list, or a workbook without styles, shows plain numbers. A
            // cell without a style attribute gives 0 and so takes the first style.
            const Shown shown = style >= 0 && static_cast<std::size_t>(style) < styles_.size()
                                    ? styles_[static_cast<std::size_t>(style)]
                                    : Shown::Number;
            // Dates are stored as plain numbers, and only the style tells them apart. For a date
            // with time both flags passed to DataDateText are false.
            if (shown == Shown::Number)
                DataPutNumber(sheet_, row, column, number);
            else
                DataPutUtf8(sheet_, row, column,
                            DataDateText(number, base1904_, shown == Shown::Date, shown == Shown::Time));
        }
        return {};
    }

    const std::vector<std::string>& strings_;
    const std::vector<Shown>& styles_;
    bool base1904_;
    DataSheet& sheet_;
};

} // namespace

DataFileProblem DataReadXlsx(const std::string& path, const DataFileProgress& progress, DataSheet& sheet)
{
    // Must come before the first use of Zip(), which dereferences `api` without a test.
    if (const ZipLibrary& zip = OpenZip(); !zip.api)
        return DataProblem(DataFileError::UnknownKind, path + " cannot be read: " + zip.error + ".");
    int error = 0;
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks while opening, so some broken
    // archives fail here rather than at a part. The archive is closed on each return below.
    Archive archive(Zip().open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        return Damaged(path, "it is not a complete zip archive");
    DataFileProblem problem;
    std::string part;
    bool base1904 = false;
    std::vector<std::string> strings;
    std::vector<Shown> styles;
    // The first step that fails fills `problem` and stops the rest. Strings and styles must be
    // complete before the sheet is read, because Cell looks them up as it goes.
    if (!FirstSheetPart(archive.get(), path, part, base1904, problem) ||
        !SharedStrings(archive.get(), path, strings, problem) ||
        !CellStyles(archive.get(), path, styles, problem))
        return problem;
    std::string xml;
    if (!ReadPart(archive.get(), path, part, true, xml, problem))
        return problem;
    SheetReader reader(strings, styles, base1904, sheet);
    return reader.Run(path, xml, progress);
}
