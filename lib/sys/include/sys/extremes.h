// Running minimum and maximum updates and the sign of a double.
#pragma once

#include <cstdint>

/// Each stores value into accumulator when it is strictly smaller (Min) or larger (Max) and then
/// returns true; equal values change nothing.
bool LongMinUpdate(std::int32_t& accumulator, std::int32_t value);
bool LongMaxUpdate(std::int32_t& accumulator, std::int32_t value);
bool ShortMinUpdate(std::int16_t& accumulator, std::int16_t value);
bool ShortMaxUpdate(std::int16_t& accumulator, std::int16_t value);

/// -1, 0 or 1 for x below, equal to or above 0.0 (0 for NaN).
int DblSign(double x);
