// The parts of a file that a rewrite carries from the original to its copy besides the records:
// the header of a geographic file with its data blocks, the companion layer-settings file, and a
// table's memo file, whose blocks the copied records still name.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"

#include <string>
#include <string_view>

struct MapDatabase;

/// The header data blocks that a rewrite copies unchanged after the description block.
inline constexpr int kCopiedBlockFirst = 4;
inline constexpr int kCopiedBlockLast = 9;

/// Copies the header information of one open geographic file to another, then the description
/// (the given one, or else the file's own) and the data blocks kCopiedBlockFirst to
/// kCopiedBlockLast. Files that are not both geographic are left alone (Ok). Failed when an engine
/// call fails.
DbResult SdbCopyGeoHeader(MapDatabase& db, FileHandle file, FileHandle copy, const std::string* description);

/// Copies the companion layer-settings file of the source family to the target path, replacing
/// the target's. Failed (the pending error tells why) when the source has none or it cannot be
/// copied.
DbResult SdbCopySettingsFile(MapDatabase& db, std::string_view source, std::string_view target);

/// Copies the memo file of the source table's family over the target's (a source without one
/// leaves the target without one). Paths that are not both tables are left alone (Ok). Failed
/// (the pending error tells why) when it cannot be copied.
DbResult SdbCopyMemoFile(MapDatabase& db, std::string_view source, std::string_view target);
