// Running extremes; see extremes.h.
#include "sys/extremes.h"

namespace {

// Replaces an accumulator when the comparison made by the caller says so, and reports whether it
// did. The comparisons are strict, so a tie keeps the old value and answers false.
template <typename T> bool StoreIf(bool better, T& accumulator, T value)
{
    if (better)
        accumulator = value;
    return better;
}

} // namespace

bool LongMinUpdate(std::int32_t& accumulator, std::int32_t value)
{
    return StoreIf(value < accumulator, accumulator, value);
}

bool LongMaxUpdate(std::int32_t& accumulator, std::int32_t value)
{
    return StoreIf(value > accumulator, accumulator, value);
}

bool ShortMinUpdate(std::int16_t& accumulator, std::int16_t value)
{
    return StoreIf(value < accumulator, accumulator, value);
}

bool ShortMaxUpdate(std::int16_t& accumulator, std::int16_t value)
{
    return StoreIf(value > accumulator, accumulator, value);
}

int DblSign(double x)
{
    // Zero of either sign gives 0, and so does NaN, because both comparisons are false.
    return (x > 0.0) - (x < 0.0);
}
