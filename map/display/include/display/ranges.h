// Range-break methods: the nine ways a ranged theme sets its ranges' bounds from the theme's
// sorted values, the counting of values into ranges, and the value-list matching through which
// features of a text field (or a numeric field with value lists) belong to a range.
//
// A value v belongs to range i when minimum <= v <= maximum; it is counted in the first such range,
// so a value on a shared bound belongs to the lower range. Every method reads and writes ranges 0
// to n - 1 only. Shares are per mille of the statistics' total, computed in 64 bits.
#pragma once

#include "display/themes.h"

#include <cstdint>
#include <span>
#include <string_view>

/// Method numbers.
inline constexpr int kMethodUpperBounds = 0;
inline constexpr int kMethodAsGiven = 1;
inline constexpr int kMethodEqualRanges = 2;
inline constexpr int kMethodDeviation = 3;
inline constexpr int kMethodAsGivenToo = 4;
inline constexpr int kMethodEqualCounts = 5;
inline constexpr int kMethodShares = 6;
inline constexpr int kMethodCounts = 7;
inline constexpr int kMethodValueLists = 8;
inline constexpr int kMethodCount = 9;

/// Sets the bounds of ranges 0 to n - 1 by the method and counts the values into them. 0 or the
/// error of the values' pass; a method outside 0-8 does nothing and gives 0.
int ThmRunMethod(LayerId layer, int slot, int method, double low, double high, int n,
                 std::span<RangeRecord> ranges, ThemeStats& stats);
/// Counts the sorted values into the ranges (the last step of methods 0-7). 0.
int ThmCountRanges(int method, ThemeStats& stats, std::span<const double> values, int n,
                   std::span<RangeRecord> ranges);
/// The number of values v with low <= v <= high.
std::int32_t ThmCountBetween(std::span<const double> values, double low, double high);
/// 1 when the number matches an item of the stored value list.
int ThmMatchValueList(std::string_view list, double value);
/// 1 when the text matches an item, letters A-Z compared without regard to case.
int ThmMatchTextList(std::string_view list, std::string_view text);
/// Counts values above high and below low into the copy's nonNegative and negative fields (in
/// this order) and the rest into inside. -1 without values, else 0.
int ThmCountOutside(ThemeStats& stats, std::span<const double> values, double low, double high);
/// The share of a count: count x 1000 / total, 0 for a total of 0 or less.
std::int32_t ThmShare(std::int32_t count, std::int32_t total);
