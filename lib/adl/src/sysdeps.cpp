// The language's uses of the system services, in one place.
#include "internal.h"
#include "sys/charcase.h"
#include "sys/date.h"
#include "sys/numtext.h"

#include <ctime>

namespace {

// Years this far from year 0 keep every day number within 32 bits.
constexpr std::int64_t kYearLimit = 5000000;
constexpr std::int64_t kMonthsPerYear = 12;

} // namespace

int CollateCompareN(std::string_view a, std::string_view b, std::size_t n)
{
    return StrCollateCmpN(a, b, n);
}

void NumberToUser(std::string& text)
{
    StrNumToUser(text);
}

LocalClock LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<std::int32_t> DayFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Months beyond 1 to 12 move the year; the day counts on from the first of the month. The
    // parts may be any 64-bit numbers: a sum that leaves 64 bits is no date either.
    std::int64_t month0 = 0;
    if (__builtin_sub_overflow(month, 1, &month0))
        return std::nullopt;
    const std::int64_t carry = month0 / kMonthsPerYear - (month0 % kMonthsPerYear < 0 ? 1 : 0);
    if (__builtin_add_overflow(year, carry, &year) || year < -kYearLimit || year > kYearLimit)
        return std::nullopt;
    const std::int32_t first = DateFromCivil(
        {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month0 - carry * kMonthsPerYear + 1), 1});
    std::int64_t result = 0;
    if (__builtin_add_overflow(std::int64_t{first} - 1, day, &result) || result < INT32_MIN ||
        result > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(result);
}

Civil CivilFromDay(std::int32_t day)
{
    const CivilDate date = DateToCivil(day);
    return {date.year, date.month, date.day};
}
