// The contents of a table's side file that do not need the table open: the index files it names,
// which are taken over under the table's own index names, and the code texts of its column
// entries.
//
// Invariants of the index-file takeover: only a regular file (not a link, not a folder) with the
// index extension that lies in the table's own folder is ever renamed or re-dated; the names it
// takes are the table's name with the extensions ".N01" to ".N09", never one that exists; at most
// kWksIndexFilesUsed entries of one block are used.
#pragma once

#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Entries of an "NdxFiles" block after which the rest are read and ignored.
inline constexpr int kWksIndexFilesUsed = 8;
/// The highest number of the table's index extensions ".N01" to ".N09".
inline constexpr int kWksIndexNumberMax = 9;
/// The longest name of a code text's part.
inline constexpr std::size_t kWksFieldCodeNameMax = 10;

/// Takes over the index files named for the table: each name (relative to the table's folder; a
/// "\" reads as "/") is renamed to the next free index name of the table, continuing from the
/// number the previous entry took, and stamped 1 January 1980, 00:01:00 local time. Entries past
/// the first kWksIndexFilesUsed are ignored. Per entry, and going on with the next: a missing file
/// records error 12491 with its path; a file that is not a regular index file in the table's
/// folder records error 13008 with its path and is left alone; when every index name is taken,
/// error 12496 with the table's path; a failed rename or stamp records the system's error with
/// the file's path. Returns the new paths of the files taken over.
std::vector<std::string> WksAdoptIndexFiles(const std::string& tablePath,
                                            const std::vector<std::string>& names);

/// Reads the body of an "NdxFiles" block (a braced group of braced one-string lists) and takes
/// the files over as WksAdoptIndexFiles does. False when the "{" is missing; the block ends at the
/// first entry that is not a braced list of strings.
bool WksReadIndexFilesBlock(TokStream& in, const std::string& tablePath);

/// The codes of a column entry's code text: a "!" part and an "@" part, each the marker, one
/// digit and a name up to the next occurrence of the marker or the end (at most
/// kWksFieldCodeNameMax characters).
struct WksFieldCode
{
    std::uint8_t bangCode = 0; // the "!" digit, 5 stored as 6; 0 without a "!" part
    std::uint8_t atCode = 0;   // the "@" digit; 0 without an "@" part
    std::string name;          // the "@" part's name when not empty, else the "!" part's
    bool operator==(const WksFieldCode&) const = default;
};

WksFieldCode WksParseFieldCode(std::string_view text);

/// The flag byte of a column entry from its five numbers: bit 0 to 3 the low bits of the first
/// four, bits 4 and 5 the fifth's two low bits.
std::uint8_t WksFieldFlagByte(const std::uint8_t (&numbers)[5]);

/// The longest description an "EFldInfo" entry gives a column.
inline constexpr std::size_t kWksFieldDescriptionMax = 64;

// Block handlers of the field side file; the data is the table's TableHandle (its value as the
// pointer). A table that is not open shows the pending error at once and fails.

/// Reads "EFldInfo": each entry's column gets its description, codes, related name and flag
/// bits; an entry for a column the table lacks shows the pending error and the next entry is
/// read. Ok at the closing "}"; Failed when the "{" is missing or an entry's values do not read.
TokResult TOKBLK_RFED(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
/// Reads "NdxFiles" and takes its index files over (WksReadIndexFilesBlock).
TokResult TOKBLK_RFEDI(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
/// The side file is only read: these write nothing and fail.
TokResult TOKBLK_WFED(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WFEDI(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
