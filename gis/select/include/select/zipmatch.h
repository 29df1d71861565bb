// ZIP-code matching: gives the records of a point table a point from a ZIP-code column. The first
// five digits of each record's ZIP text are looked up in the ZIP-code centroid file and the
// centroid, converted to map coordinates, becomes the record's point. A code that the file does
// not hold gives the point (0, 0); a text that is no ZIP code keeps its point. It runs on all
// records, on the selected ones, or on those that have no usable point yet.
//
// A run edits records, so it discards the undo slot first (an undo entry of earlier edits would
// write stale values back). A missing centroid file is told to the user, a file that cannot be
// read stops the run as a failure, and so does a value that cannot be read or written.
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct MapDatabase;

inline constexpr std::uint16_t kZipMatchDialog = 1313;
inline constexpr std::uint16_t kZipItemLayer = 100;
inline constexpr std::uint16_t kZipItemColumn = 101;
inline constexpr std::uint16_t kZipItemRecords = 102;

enum class ZipRecords : std::int16_t
{
    All = 0,
    Selected = 1,
    Unmatched = 2,
};

/// The dialog's record, remembered with the project.
struct ZipMatchState
{
    std::int16_t layer = -1;  // LayerId of the point table
    std::int32_t column = -1; // FieldId of the column holding the ZIP text
    std::int16_t records = 0; // ZipRecords
};

/// What a run did.
struct ZipMatchCounts
{
    std::int32_t invalid = 0;    // records whose text held no ZIP code
    std::int32_t matched = 0;    // given a centroid
    std::int32_t notMatched = 0; // code not in the file: given (0, 0)
    std::int32_t tried = 0;
};

/// The five-digit code of a ZIP text: blanks are skipped, '-' or the end stops the scan, digits
/// after the fifth are ignored; none when another character occurs or no digit came.
std::optional<std::int32_t> ZipCodeOf(std::string_view text);

/// Whether a record's point counts as not matched yet: blank, (0, 0), (-1000000, -1000000) or
/// (-1, -1).
bool ZipPointUnmatched(MapDatabase& db, FeatureHandle record);

/// The run on the layer. 0, or -1 on failure or Cancel (the records done before keep their
/// points). The change of the layer's points is announced either way.
int ZipMatchRun(MapDatabase& db, const ZipMatchState& job, ZipMatchCounts& counts);

/// Registers the dialog's schema.
void ZipRegisterDialogs();

/// Menu command Table > Match ZIP Codes: the dialog on its remembered settings, then the run
/// under the progress dialog. The runner's result.
std::int32_t ZipMatchDialog(MapDatabase& db);
