// The wall-clock time: calendar seconds, the time of day, and the date-time stamp line with which
// the error log begins every entry.
#pragma once

#include <cstdint>
#include <cstdio>

/// Seconds since 1970-01-01 00:00 UTC.
std::int64_t SysTimeNow();

/// The local time of day in hundredths of a second since midnight.
std::int32_t SysTimeHundredths();

/// Writes the local date and time as "MM/DD/YYYY hh:mm:ss" and a line feed. Returns 0, or -1 for a
/// null stream or a failed write.
int StrDateStamp(std::FILE* stream);
