// Making keys: a free key from a taken one by a numeric suffix, or from the user name and a
// counter for a record added without a key.
//
// A key never exceeds the key width: the base is cut from its end to make room for the counter's
// digits. When even the whole base leaves too little room, the counter restarts once per key at 0
// (a single digit); a key that still does not fit fails with error 16994.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Error 16994 (its argument message 3601): no free key fits the key width.
inline constexpr std::uint16_t kErrKeyNoRoom = 16994;

/// Answers whether a candidate key is free.
using KeyIsFree = std::function<bool(const std::string&)>;

/// The state of one key's search for a free candidate.
struct KeyCounter
{
    std::int32_t value = 0;
    bool restarted = false; // the once-per-key restart at 0 was used
};

/// Joins base and counter within the width: the cut base followed by the counter's digits. May
/// restart the counter at 0 (once). Nothing (error 16994 pending) when the digits cannot fit.
std::optional<std::string> RecFormatKey(std::string_view base, KeyCounter& counter, int width);

/// Where a suffix search goes on when a caller makes free keys from one taken key again and again:
/// the taken key, the base and first counter of the last search, and the counter state just past
/// the key it made. The candidates of a search depend on its base, first counter and width alone.
/// While the keys in use only grow between two searches (each made key is taken; a key given up is
/// still held by another record), the taken key and every candidate before that state are still
/// taken, so a search that resumes there finds the key that a search from the first counter would,
/// cut or restarted keys included.
struct KeyResume
{
    std::string key; // as given, before the cut
    std::string base;
    std::int32_t start = 0;
    std::optional<KeyCounter> next; // nothing before the first key is made
};

/// A free key for a taken one: behind the key's last separator the number written there is the
/// counter's start and the key is cut behind the separator; without a separator one is appended
/// and the counter starts at 0. Candidates count up until isFree accepts one. `key` receives the
/// cut base. Nothing (error pending) when none fits. With `resume`, a search of the same base and
/// start begins where the last one left off, and the state past the key made is kept there.
std::optional<std::string> RecKeySuffix(std::string& key, char separator, int width, const KeyIsFree& isFree,
                                        KeyResume* resume = nullptr);

/// A free key for a record added without one: the user name followed by the counter, from
/// `start` upward. Nothing (error pending) when none fits.
std::optional<std::string> RecGenerateKey(std::string_view userName, std::int32_t start, int width,
                                          const KeyIsFree& isFree);
