// The reader of delimited text files: fields separated by one character, quoted with '"' where
// they hold the separator, a quote or a line break ("" stands for one quote), lines ended by LF or
// CR LF. A UTF-8 byte-order mark is passed over; a file that is valid UTF-8 is read as UTF-8 and
// stored as data bytes, any other as Windows-1252 bytes as they stand.
#include "datafile_internal.h"
#include "platform/text.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

/// The largest text file read; beyond it the file is TooLarge.
constexpr std::uintmax_t kMaxTextFile = std::uintmax_t{2} << 30;
/// Lines between two calls of the progress function.
constexpr std::int32_t kProgressLines = 256;

bool IsUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        std::size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (follow > 0 && at + follow >= bytes.size())
            return false;
        for (std::size_t i = 1; i <= follow; ++i)
            if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80)
                return false;
        at += follow + 1;
    }
    return true;
}

/// The first byte that no text holds (NUL and the control codes other than tab, line feed, form
/// feed, carriage return and a closing end-of-file mark); npos when there is none.
std::size_t FirstBinaryByte(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            continue;
        if (c == 0x1A && at + 1 == bytes.size())
            continue;
        return at;
    }
    return std::string_view::npos;
}

/// Splits the text into rows of fields and puts them into the sheet.
class FieldScanner
{
public:
    FieldScanner(std::string_view text, char separator, char decimal, bool utf8, DataSheet& sheet)
        : text_(text), separator_(separator), decimal_(decimal), utf8_(utf8), sheet_(sheet)
    {
    }

    DataFileProblem Run(const DataFileProgress& progress)
    {
        while (at_ < text_.size()) {
            if (line_ % kProgressLines == 0 && progress && !progress())
                return DataProblem(DataFileError::Cancelled, "The file's reading was cancelled.");
            if (DataFileProblem problem = Line())
                return problem;
        }
        return {};
    }

private:
    DataFileProblem Line()
    {
        const std::size_t start = at_;
        const std::int32_t firstLine = ++line_;
        std::int32_t column = 0;
        std::vector<std::string> fields;
        for (;;) {
            std::string field;
            if (at_ < text_.size() && text_[at_] == '"') {
                ++at_;
                bool closed = false;
                while (at_ < text_.size()) {
                    const char c = text_[at_++];
                    if (c == '"') {
                        if (at_ < text_.size() && text_[at_] == '"') {
                            field += '"';
                            ++at_;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line_;
                    field += c;
                }
                if (!closed)
                    return DataProblem(DataFileError::Damaged, "The quoted field that begins on line " +
                                                                   std::to_string(firstLine) +
                                                                   " has no closing quote.");
                // Text after the closing quote belongs to the same field.
                while (at_ < text_.size() && text_[at_] != separator_ && text_[at_] != '\n' &&
                       text_[at_] != '\r')
                    field += text_[at_++];
            } else {
                while (at_ < text_.size() && text_[at_] != separator_ && text_[at_] != '\n' &&
                       text_[at_] != '\r')
                    field += text_[at_++];
            }
            fields.push_back(std::move(field));
            ++column;
            if (at_ < text_.size() && text_[at_] == separator_) {
                ++at_;
                continue;
            }
            break;
        }
        if (at_ < text_.size() && text_[at_] == '\r')
            ++at_;
        if (at_ < text_.size() && text_[at_] == '\n')
            ++at_;
        if (at_ == start)
            ++at_; // a lone CR in the middle of a line ends nothing else: step over it
        const bool blank =
            fields.size() == 1 && fields[0].find_first_not_of(" \t\f\x1A") == std::string::npos;
        if (blank)
            return {};
        const std::int32_t row = sheet_.Rows();
        if (row >= kDataFileMaxRows)
            return DataProblem(DataFileError::TooLarge,
                               "The file has more than " + std::to_string(kDataFileMaxRows) + " lines.");
        if (static_cast<std::int32_t>(fields.size()) > kDataFileMaxColumns)
            return DataProblem(DataFileError::TooLarge, "Line " + std::to_string(firstLine) +
                                                            " has more than " +
                                                            std::to_string(kDataFileMaxColumns) + " fields.");
        sheet_.AddRow();
        for (std::size_t c = 0; c < fields.size(); ++c)
            PutField(row, static_cast<std::int32_t>(c), fields[c]);
        return {};
    }

    void PutField(std::int32_t row, std::int32_t column, const std::string& field)
    {
        std::string text;
        std::uint16_t decimals = 0;
        const DataCellType type = DataClassifyField(field, decimal_, text, decimals);
        if (type == DataCellType::Text && utf8_)
            text = TextFromUtf8(text);
        sheet_.Put(row, column, type, text, decimals);
    }

    std::string_view text_;
    char separator_;
    char decimal_;
    bool utf8_;
    DataSheet& sheet_;
    std::size_t at_ = 0;
    std::int32_t line_ = 0;
};

} // namespace

DataFileProblem DataReadText(const std::string& path, char separator, bool detectTab, char decimal,
                             const DataFileProgress& progress, DataSheet& sheet)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return DataProblem(DataFileError::NotFound, path + " cannot be read.");
    if (size > kMaxTextFile)
        return DataProblem(DataFileError::TooLarge, path + " is too large to read as text.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return DataProblem(DataFileError::NotFound, path + " cannot be opened.");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return DataProblem(DataFileError::NotFound, path + " cannot be read.");
    std::string_view text(bytes);
    bool utf8 = false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        utf8 = true;
    }
    if (const std::size_t bad = FirstBinaryByte(text); bad != std::string_view::npos)
        return DataProblem(DataFileError::Binary, path + " is not a text file: it holds a byte of value " +
                                                      std::to_string(static_cast<unsigned char>(text[bad])) +
                                                      " at offset " + std::to_string(bad) + ".");
    utf8 = utf8 || IsUtf8(text);
    if (detectTab) {
        const std::size_t end = text.find_first_of("\r\n");
        if (text.substr(0, end).find('\t') != std::string_view::npos)
            separator = '\t';
    }
    FieldScanner scanner(text, separator, decimal, utf8, sheet);
    return scanner.Run(progress);
}
