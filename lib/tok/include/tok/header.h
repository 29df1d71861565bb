// The header line of a token file, "TokVfy { kinds versions }": which kinds of token file the
// file is, and at which version.
//
// The kinds are a 32-bit mask of kind bits. The versions number holds in its low half the OR of
// the current versions of every kind of the mask but bit 7, in its high half the version of bit 7.
// Only bits 0-14 are kinds; a mask with another bit is a programming error, shown as fatal error
// 2100 + the bit when writing and 2000 + the bit when checking, and the header is then neither
// written nor accepted.
#pragma once

#include "tok/stream.h"

#include <cstdint>
#include <optional>

/// The kind bits the program uses.
enum class TokKind : std::uint32_t
{
    Palette = 1,
    Workspace = 2, // project and map files
    LayerSettings = 4,
    Config = 8,    // mero.cfg
    Settings = 16, // remembered dialog states
    TableSide = 64,
    KeyMacros = 4096,
};

constexpr std::uint32_t TokKindMask(TokKind kind)
{
    return static_cast<std::uint32_t>(kind);
}

/// A known kind: its bit, its current version and the oldest version that is still read.
struct TokKindEntry
{
    std::uint8_t bit;
    std::uint16_t current;
    std::uint16_t oldest;
};

/// The kinds that have an entry: bits 0 to 14, all at version 1.
inline constexpr int kTokKindCount = 15;

/// The entry of a kind bit; nullopt for a bit without one.
std::optional<TokKindEntry> TokKindLookup(int bit);

/// The header line for the kinds, "TokVfy { %ld %ld }\n"; nullopt when a bit has no entry.
std::optional<std::string> TokHeaderLine(std::uint32_t kinds);

/// Writes the header line; false when a kind bit has no entry (nothing is written) or the
/// write failed.
bool TokVfyWrite(TokStream& out, std::uint32_t kinds);

/// Reads and checks the header line: every required kind must be in the file at a version this
/// program reads. Kinds of the file that are not required are ignored. False when the header is
/// missing, malformed or does not pass; nothing is recorded.
bool TokVfyRead(TokStream& in, std::uint32_t requiredKinds);
