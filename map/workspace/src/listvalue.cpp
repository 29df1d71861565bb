// The stored form of list values. See listvalue.h.
#include "workspace/listvalue.h"

#include "geometry/numeric.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Stores a dialog list as text and builds it again. The value opens with three numbers (flags,
// rows, columns), followed by the filled cells, each a header of seven numbers and then its
// content, and ends with "}". WksWriteListValue walks the cells row by row through WriteCell;
// WksReadListValue alternates ReadHeader and ReadCell until the closing brace. Reading is strict:
// one malformed or misplaced cell discards the whole list. The header layout and the packing of
// bytes are shared by both directions and must change in both.
constexpr std::size_t kCellHeaderCount = 7;
using CellHeader = std::array<std::int32_t, kCellHeaderCount>;

/// The parts of a cell header, by position.
enum HeaderIndex : std::size_t
{
    kRow = 0,
    kColumn = 1,
    kType = 2,
    kTag = 3,
    kSelected = 4,
    kEnabled = 5,
    kSize = 6,
};

// The fixed span type lets arrays and vectors convert on the call, which a template parameter
// could not deduce.
bool WriteLongs(TokStream& out, std::span<const std::int32_t> values)
{
    return TokWriteArray(out, values);
}

// Packs four bytes to a number, lowest byte first on every machine, and fills the last one with
// zeros. The five bytes "ABCDE" need (5 + 3) / 4 = 2 numbers, 0x44434241 and 0x00000045. The true
// length is lost here, so the cell header has to carry it.
std::vector<std::int32_t> BytesToLongs(const std::string& bytes)
{
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4, 0);
    // Going through unsigned char keeps a byte such as 0xFF from being sign-extended over its
    // neighbours.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return {words.begin(), words.end()};
}

// Undoes BytesToLongs. The span must hold at least (size + 3) / 4 numbers; size itself drops the
// zero padding.
std::string LongsToBytes(std::span<const std::int32_t> longs, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        const auto word = static_cast<std::uint32_t>(longs[i / 4]);
        bytes[i] = static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
    }
    return bytes;
}

/// A double that is exactly a whole 32-bit number, as that number.
std::optional<std::int32_t> WholeNumber(double value)
{
    const std::optional<std::int32_t> whole = DblToInt32(value);
    // Converting back and comparing rejects fractions: 12.0 gives 12, whereas 12.5 matches no
    // whole number.
    return whole && static_cast<double>(*whole) == value ? whole : std::nullopt;
}

bool WriteCell(TokStream& out, DlgListHandle list, int row, int column)
{
    const std::optional<DlgCell> cell = DlgListGetCell(list, row, column);
    // Absent cells, like the empty ones below, are left out and still count as success. Every
    // header carries its row and column, so the reader does not depend on an unbroken sequence.
    if (!cell)
        return true;
    // Selected and enabled are states of the row, repeated in the header of each of its cells.
    // Type and size are filled in once the content is known.
    CellHeader header{row,
                      column,
                      0,
                      static_cast<std::int32_t>(cell->tag),
                      DlgListRowState(list, row, DlgRowOp::IsSelected) == 1 ? 1 : 0,
                      DlgListRowState(list, row, DlgRowOp::IsEnabled) == 1 ? 1 : 0,
                      0};
    switch (cell->kind) {
    case DlgCellKind::Binary:
    case DlgCellKind::Text:
        if (cell->bytes.empty())
            return true;
        header[kType] = static_cast<std::int32_t>(cell->kind == DlgCellKind::Text ? WksListCellType::Text
                                                                                  : WksListCellType::Bytes);
        // The exact byte count, not the padded one: five bytes are stored as 5 although two
        // numbers follow.
        header[kSize] = static_cast<std::int32_t>(cell->bytes.size());
        if (!WriteLongs(out, header))
            return false;
        if (cell->kind == DlgCellKind::Text)
            return TokWriteStrings(out, {cell->bytes}, 1);
        return WriteLongs(out, BytesToLongs(cell->bytes));
    case DlgCellKind::Double:
        break;
    }
    // Whole values take the shorter form: 12.0 is written as a Number of size 4, 12.5 as a Real of
    // size 8. Both come back as doubles.
    const std::optional<std::int32_t> whole = WholeNumber(cell->number);
    header[kType] = static_cast<std::int32_t>(whole ? WksListCellType::Number : WksListCellType::Real);
    header[kSize] = whole ? 4 : 8;
    if (!WriteLongs(out, header))
        return false;
    if (whole) {
        const std::array<std::int32_t, 1> value{*whole};
        return WriteLongs(out, value);
    }
    const std::array<double, 1> value{cell->number};
    return TokWriteArray(out, std::span<const double>(value));
}

/// Reads "{" and exactly count numbers up to their "}"; false otherwise.
template <TokNumber T> bool ReadExactly(TokStream& in, std::span<T> values)
{
    if (!TokReadOpen(in))
        return false;
    const int read = TokReadValues(in, values);
    // TokReadValues reports one more than the numbers it took, and 0 for failure. Three wanted
    // values must therefore give 4.
    if (read == 0 || static_cast<std::size_t>(read - 1) != values.size())
        return false;
    return values.empty() || TokReadClose(in);
}

/// The next cell header, or nullopt at the list's closing "}" (ended true) or at anything that is
/// not a header of seven numbers (ended false).
std::optional<CellHeader> ReadHeader(TokStream& in, bool& ended)
{
    ended = false;
    std::optional<std::string> token = TokReadToken(in);
    // A quoted token is refused even if its text is a brace, so string content cannot pass for the
    // end of the list.
    if (!token || in.lastQuoted)
        return std::nullopt;
    if (*token == "}") {
        ended = true;
        return std::nullopt;
    }
    if (*token != "{")
        return std::nullopt;
    CellHeader header{};
    const int read = TokReadValues(in, std::span<std::int32_t>(header));
    // Seven numbers are reported as 8, and the closing brace must follow at once.
    if (read != static_cast<int>(kCellHeaderCount) + 1 || !TokReadClose(in))
        return std::nullopt;
    return header;
}

// Must pass before ReadCell runs, which sizes a buffer from kSize. Row and column count from 0, so
// in a list of 10 rows, row 9 fits and row 10 does not.
bool CellFits(const CellHeader& header, const DlgListSize& size)
{
    return header[kRow] >= 0 && header[kRow] < size.rows && header[kColumn] >= 0 &&
           header[kColumn] < size.columns && header[kSize] >= 0 && header[kSize] <= kWksListCellBytesMax;
}

// Returns false for an unknown type, unreadable content or a cell the list does not accept; the
// caller then drops the whole list.
bool ReadCell(TokStream& in, DlgListHandle list, const CellHeader& header)
{
    const int row = header[kRow];
    const int column = header[kColumn];
    const auto tag = static_cast<std::uint32_t>(header[kTag]);
    bool stored = false;
    switch (static_cast<WksListCellType>(header[kType])) {
    case WksListCellType::Bytes: {
        std::vector<std::int32_t> longs((static_cast<std::size_t>(header[kSize]) + 3) / 4);
        if (!ReadExactly(in, std::span<std::int32_t>(longs)))
            return false;
        const std::string bytes = LongsToBytes(longs, static_cast<std::size_t>(header[kSize]));
        stored =
            DlgListSetBinary(list, row, column, std::as_bytes(std::span(bytes.data(), bytes.size())), tag);
        break;
    }
    case WksListCellType::Text: {
        std::vector<std::string> text;
        // Text is delimited by its quotes, so the size in the header is not consulted.
        if (!TokReadStrings(in, text, 1) || text.empty())
            return false;
        stored = DlgListSetCell(list, row, column, text.front(), tag);
        break;
    }
    case WksListCellType::Number: {
        std::array<std::int32_t, 1> value{};
        if (!ReadExactly(in, std::span<std::int32_t>(value)))
            return false;
        stored = DlgListSetDouble(list, row, column, value[0], tag);
        break;
    }
    case WksListCellType::Real: {
        std::array<double, 1> value{};
        if (!ReadExactly(in, std::span<double>(value)))
            return false;
        stored = DlgListSetDouble(list, row, column, value[0], tag);
        break;
    }
    default:
        return false;
    }
    if (!stored)
        return false;
    // Row states are changed only after the cell is stored, and only to select or disable. The
    // opposite values cause no call.
    if (header[kSelected] != 0)
        DlgListRowState(list, row, DlgRowOp::Select);
    if (header[kEnabled] == 0)
        DlgListRowState(list, row, DlgRowOp::Disable);
    return true;
}

} // namespace

bool WksWriteListValue(TokStream& out, DlgListHandle list)
{
    const std::optional<DlgListSize> size = DlgListCounts(list);
    // A handle that gives no counts is written as 0, 0, 0 without cells, which the reader takes as
    // a valid value with no list.
    const std::array<std::int32_t, 3> counts{size ? static_cast<std::int32_t>(DlgListFlags(list)) : 0,
                                             size ? size->rows : 0, size ? size->columns : 0};
    if (!TokWriteText(out, " {") || !WriteLongs(out, counts))
        return false;
    for (int row = 0; size && row < size->rows; ++row)
        for (int column = 0; column < size->columns; ++column)
            if (!WriteCell(out, list, row, column))
                return false;
    return TokWriteText(out, " }\n");
}

// The first member of the result tells whether the value was read in full, the second holds the
// list. Success without a list is possible; on failure no list is handed out.
WksListRead WksReadListValue(TokStream& in)
{
    std::array<std::int32_t, 3> counts{};
    if (!TokReadOpen(in) || !ReadExactly(in, std::span<std::int32_t>(counts)))
        return {};
    const DlgListSize size{counts[1], counts[2]};
    // No list was stored, so the next token has to be the closing brace. ReadHeader is called only
    // for its ended flag.
    if (size.rows == 0 && size.columns == 0) {
        bool ended = false;
        ReadHeader(in, ended);
        return {ended, {}};
    }
    // Zero rows are allowed if there is at least one column. The limits are checked before the
    // list is created with these counts.
    if (size.rows < 0 || size.rows > kWksListRowsMax || size.columns < 1 || size.columns > kWksListColumnsMax)
        return {};
    const DlgListHandle list = DlgListCreate(size.rows, size.columns, static_cast<std::uint32_t>(counts[0]));
    // Owns the list from here on, so each failing return below frees it. Only release() at the
    // closing brace passes it to the caller.
    DlgListGuard owner(list);
    if (!list)
        return {};
    for (;;) {
        bool ended = false;
        const std::optional<CellHeader> header = ReadHeader(in, ended);
        if (ended)
            return {true, owner.release()};
        // The order matters: the header must exist before it is examined, and must fit before its
        // cell is read.
        if (!header || !CellFits(*header, size) || !ReadCell(in, list, *header))
            return {};
    }
}
