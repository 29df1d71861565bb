// The results of the map database's operations.
//
// An operation that only succeeds or fails returns a DbResult. Cancelled (32769) is a result of
// its own, never a count: read as a 16-bit value it is negative, so a loop that stops on a failure
// also stops on it (DbFailed). Operations that return a handle or a count use -1 for failure and
// say so in their contract.
#pragma once

#include <cstdint>

enum class DbResult : std::int32_t
{
    Ok = 0,
    Failed = -1,
    NotFound = -2,
    Cancelled = 32769,
};

/// True for every result that must stop the caller: failure, not found and cancelled.
constexpr bool DbFailed(DbResult r)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(r)) < 0;
}

/// The result of a driver or engine call that answers 0 or a non-negative value on success.
constexpr DbResult DbResultOf(int engineResult)
{
    return engineResult < 0 ? DbResult::Failed : DbResult::Ok;
}
