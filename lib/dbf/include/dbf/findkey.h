// Finding records by a key that may hold wildcards: the first call compiles the pattern into the
// caller's WildPattern and finds the first match in the current order, later calls go on with the
// next match. A text without wildcards, and any key of a numeric order, is sought with the plain
// seek. The literal prefix of the pattern compiled last is shared by all tables.
#pragma once

#include "dbf/table.h"
#include "sys/wildcard.h"

#include <cstdint>
#include <string_view>

/// The 0-based record of the first match; kDbfNoRecord without a current record, kDbfMoveFailed
/// on failure (29174 for a pattern that does not compile); out when nothing matches.
std::int32_t DbfFindByKey(TableHandle table, std::string_view pattern, bool& out, WildPattern& compiled);

/// The next match after the current record, with the pattern DbfFindByKey compiled.
std::int32_t DbfFindByKeyNext(TableHandle table, std::string_view pattern, bool& out, WildPattern& compiled);
