// What the parts of the language share behind its interface: the evaluation state, the field
// cache of a compiled name, and the private helpers that other modules will provide.
#pragma once

#include "adl/context.h"
#include "adl/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The remembered lookup of one name of a compiled expression.
struct FieldCacheEntry
{
    bool valid = false;
    bool engine = false;     // an engine-mode column (else a map field)
    std::int32_t layer = -1; // map mode: the layer and stamp it was found for
    std::uint32_t stamp = 0;
    std::uint64_t serial = 0; // engine mode: the work area
    int column = -1;
    AdlFieldInfo info;
};

/// The state of the running evaluation, shared by nested ones.
struct EvalState
{
    AdlWorkArea* workArea = nullptr;
    int depth = 0;    // nesting of AdlEvaluate
    int valueTop = 0; // values and operator entries in use where a call goes out of the
    int opDepth = 0;  // language (so a nested evaluation continues above them)
};

EvalState& TheEvalState();
AdlHost& TheHost();

inline bool MapModeNow()
{
    return TheEvalState().workArea == nullptr;
}

/// Replaces a name by its field's value in the current mode, using and filling the cache entry
/// when one is given.
void AdlResolveName(AdlValue& value, FieldCacheEntry* cache);

/// A text value copied into the pool.
AdlValue PoolText(std::string_view chars);

/// Byte-wise comparison of at most n characters; the end of a text is below any character.
int CollateCompareN(std::string_view a, std::string_view b, std::size_t n);

/// Turns the internal '.' and ',' of a number text into the user's separators.
void NumberToUser(std::string& text);

/// The local date and time of day.
struct LocalClock
{
    int year, month, day, hour, minute, second;
};
LocalClock LocalNow();

/// Wildcard matching and substitution (not anchored); false with failed set when the pattern
/// cannot be used.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool& failed);
bool WildcardReplace(std::string_view text, std::string_view pattern, std::string_view templ,
                     std::string& out, bool& failed);

/// The day number of a calendar date; months and days out of range count on into the next month
/// or year. Nothing when the day number would not fit 32 bits.
std::optional<std::int32_t> DayFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

/// Year, month (1 to 12) and day of a day number.
struct Civil
{
    int year, month, day;
};
Civil CivilFromDay(std::int32_t day);
