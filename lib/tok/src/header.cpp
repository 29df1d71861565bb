// Header line of the token files; see header.h for the contract.
#include "tok/header.h"

#include "qel/error.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <array>
#include <string>

namespace {

constexpr char kKeyword[] = "TokVfy";
// The kind of bit 7 keeps its version in the upper 16 bits of the versions number; the other kinds
// share the lower 16.
constexpr int kHighHalfKindBit = 7;
constexpr std::uint16_t kVersion = 1;
// A kind bit without an entry is shown as the fatal error of this number plus the bit.
constexpr int kFatalUnknownReadKind = 2000;
constexpr int kFatalUnknownWriteKind = 2100;

// Entries are built in bit order at compile time, so TokKindLookup can use the bit itself as the
// index.
constexpr std::array<TokKindEntry, kTokKindCount> MakeKindTable()
{
    std::array<TokKindEntry, kTokKindCount> table{};
    for (int bit = 0; bit < kTokKindCount; ++bit)
        table[bit] = {static_cast<std::uint8_t>(bit), kVersion, kVersion};
    return table;
}

constexpr std::array<TokKindEntry, kTokKindCount> kKindTable = MakeKindTable();

bool BitSet(std::uint32_t mask, int bit)
{
    return (mask >> bit) & 1u;
}

/// The version of a kind as the versions number holds it.
std::uint16_t VersionOf(std::int32_t versions, int bit)
{
    // A versions number of 65537 is 0x00010001: bit 7 gets 1 from the upper half, and any other
    // bit gets 1 from the lower.
    const auto word = static_cast<std::uint32_t>(versions);
    return static_cast<std::uint16_t>(bit == kHighHalfKindBit ? word >> 16 : word & 0xFFFF);
}

bool IsBrace(TokStream& in, std::string_view brace)
{
    const std::optional<std::string> token = TokReadToken(in);
    // A quoted brace is text, not punctuation. The stream's quote flag belongs to the last token
    // read, so it must be tested before another read.
    return token && *token == brace && !in.lastQuoted;
}

} // namespace

std::optional<TokKindEntry> TokKindLookup(int bit)
{
    if (bit < 0 || bit >= kTokKindCount)
        return std::nullopt;
    return kKindTable[bit];
}

std::optional<std::string> TokHeaderLine(std::uint32_t kinds)
{
    std::uint32_t low = 0, high = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (!BitSet(kinds, bit))
            continue;
        const std::optional<TokKindEntry> entry = TokKindLookup(bit);
        if (!entry)
            return std::nullopt;
        // Merging with OR gives a true version only while the kinds in the lower half have equal
        // current versions: 1 | 1 stays 1, but 1 | 2 would give 3.
        if (bit == kHighHalfKindBit)
            high = entry->current;
        else
            low |= entry->current;
    }
    const auto versions = static_cast<std::int32_t>(high << 16 | low);
    // Both numbers are written signed because TokParseDecimal stops at the signed 32-bit limits;
    // TokVfyRead casts them back to the same bits.
    return std::string(kKeyword) + " { " + std::to_string(static_cast<std::int32_t>(kinds)) + " " +
           std::to_string(versions) + " }\n";
}

bool TokVfyWrite(TokStream& out, std::uint32_t kinds)
{
    // Unknown bits are looked for before the line is built, so the box can name the bit (2131 for
    // bit 31) and nothing reaches the stream.
    for (int bit = 0; bit < 32; ++bit)
        if (BitSet(kinds, bit) && !TokKindLookup(bit)) {
            ErrFatalNumberBox(kFatalUnknownWriteKind + bit);
            return false;
        }
    const std::optional<std::string> line = TokHeaderLine(kinds);
    return line && out.Write(*line);
}

bool TokVfyRead(TokStream& in, std::uint32_t requiredKinds)
{
    const std::optional<std::string> keyword = TokReadToken(in);
    // Each IsBrace call consumes a token, so the tests must stay in the order in which the tokens
    // stand in the file.
    if (!keyword || *keyword != kKeyword || !IsBrace(in, "{"))
        return false;
    const std::optional<std::string> kindsText = TokReadToken(in);
    const std::optional<std::string> versionsText = TokReadToken(in);
    if (!kindsText || !versionsText || !IsBrace(in, "}"))
        return false;
    const auto kinds = static_cast<std::uint32_t>(TokParseDecimal(*kindsText));
    const std::int32_t versions = TokParseDecimal(*versionsText);
    // Just the required kinds are tested. Further kinds in the file are ignored, and a mask of 0
    // accepts any well-formed header line.
    for (int bit = 0; bit < 32; ++bit) {
        if (!BitSet(requiredKinds, bit))
            continue;
        const std::optional<TokKindEntry> entry = TokKindLookup(bit);
        // The box is for a kind that the caller asks for and the table lacks; a file that lacks a
        // kind or has an unsuitable version gives a plain false.
        if (!entry) {
            ErrFatalNumberBox(kFatalUnknownReadKind + bit);
            return false;
        }
        if (!BitSet(kinds, bit))
            return false;
        const std::uint16_t version = VersionOf(versions, bit);
        if (version < entry->oldest || version > entry->current)
            return false;
    }
    return true;
}
