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
    // Months beyond 1 to 12 move the year; the day counts on from the first of the month.
    const std::int64_t month0 = month - 1;
    const std::int64_t carry = (month0 >= 0 ? month0 : month0 - (kMonthsPerYear - 1)) / kMonthsPerYear;
    year += carry;
    if (year < -kYearLimit || year > kYearLimit)
        return std::nullopt;
    const std::int32_t first = DateFromCivil(
        {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month0 - carry * kMonthsPerYear + 1), 1});
    const std::int64_t result = std::int64_t{first} + day - 1;
    if (result < INT32_MIN || result > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(result);
}

Civil CivilFromDay(std::int32_t day)
{
    const CivilDate date = DateToCivil(day);
    return {date.year, date.month, date.day};
}
