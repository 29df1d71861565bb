// Wall-clock time from the system clock, broken down in the local time zone.
#include "sys/timeofday.h"

#include "sys/strformat.h"

#include <chrono>
#include <ctime>

namespace {

// Reads the system clock and delivers it as whole seconds since the epoch, as hundredths of a
// second since local midnight, or as a date line written to a stream; the last two share this
// local-time conversion.
std::tm LocalTime(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

} // namespace

std::int64_t SysTimeNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int32_t SysTimeHundredths()
{
    const auto now = std::chrono::system_clock::now();
    const std::tm parts = LocalTime(std::chrono::system_clock::to_time_t(now));
    // Taken from the same clock reading as the hour, minute and second, so the fraction cannot
    // belong to a different second. 01:02:03.456 gives 3723 * 100 + 45 = 372345.
    const auto sinceSecond = now.time_since_epoch() % std::chrono::seconds(1);
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    return ((parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec) * 100) +
           static_cast<std::int32_t>(hundredths);
}

int StrDateStamp(std::FILE* stream)
{
    if (!stream)
        return -1;
    const std::tm t = LocalTime(std::time(nullptr));
    const int written = StrFprintf(stream, "%02d/%02d/%04d %02d:%02d:%02d\n", t.tm_mon + 1, t.tm_mday,
                                   t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return written < 0 ? -1 : 0;
}
