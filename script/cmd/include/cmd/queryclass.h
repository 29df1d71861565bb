// Query classes: the eight record sets that scripts name by number, each a bit of the record flag
// store (class 0 every record).
#pragma once

#include <cstdint>

/// A query class, 0 to 7.
struct QueryClass
{
    std::int16_t value = 0;
};

inline constexpr int kQueryClassCount = 8;

/// The flag bit of a class (0 for class 0, every record). 0, or -1 for a class outside 0 to 7 or,
/// when `writable`, for a class that scripts may not write (0, 2 and 3).
int ScmdQueryFlag(QueryClass query, bool writable, std::uint16_t& bit);
