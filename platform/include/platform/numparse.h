// Numbers read from text: settings, environment variables, command lines, keys and lines of files.
//
// The one way the tree reads a number from text. Every reader checks: a number that is missing, is
// no number of its type or is outside the type's range fails, where atoi and sscanf would give 0,
// wrap or be undefined. The form is the C locale's (a '.' before the fraction) whatever the process
// locale, and a leading '+' is allowed as the C readers allow it.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace numtext_detail {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

} // namespace numtext_detail

/// Reads the number that starts text, after blanks, and stores in used where it ended (blanks
/// before it included). Fails when text has no number of type T there or it is out of T's range;
/// what follows the number is not looked at ("12abc" reads 12).
template <typename T> std::optional<T> NumParsePrefix(std::string_view text, std::size_t* used = nullptr)
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    std::size_t at = numtext_detail::SkipBlanks(text, 0);
    // from_chars takes no '+'; a '+' followed by another sign is no number.
    if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-' &&
        text[at + 1] != '+')
        ++at;
    T value{};
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc{})
        return std::nullopt;
    if (used != nullptr)
        *used = static_cast<std::size_t>(end - text.data());
    return value;
}

/// Reads text that is one number of type T with nothing but blanks around it. Fails otherwise, as
/// NumParsePrefix fails, and also when anything follows the number ("12abc" fails).
template <typename T> std::optional<T> NumParse(std::string_view text)
{
    std::size_t used = 0;
    const std::optional<T> value = NumParsePrefix<T>(text, &used);
    if (!value || numtext_detail::SkipBlanks(text, used) != text.size())
        return std::nullopt;
    return value;
}

/// Reads the blank-separated fields of one line from left to right, as a C scanner reads "%d %f %s":
/// the first field that is missing or is no number of its type stops the reading, that field and
/// those after it keep what they held, and Count() says how many were read.
///
///     NumFields fields(line);
///     fields >> style >> colour >> width;
///     if (fields.Count() < 3) ...
class NumFields
{
public:
    explicit NumFields(std::string_view line) : line_(line) {}

    /// Reads a number.
    template <typename T> NumFields& operator>>(T& value)
    {
        if (failed_)
            return *this;
        std::size_t used = 0;
        const std::optional<T> read = NumParsePrefix<T>(std::string_view(line_).substr(at_), &used);
        if (!read) {
            failed_ = true;
            return *this;
        }
        value = *read;
        at_ += used;
        ++count_;
        return *this;
    }

    /// Reads a word: the characters up to the next blank.
    NumFields& operator>>(std::string& word)
    {
        if (failed_)
            return *this;
        const std::size_t from = numtext_detail::SkipBlanks(line_, at_);
        std::size_t to = from;
        while (to < line_.size() && !numtext_detail::IsBlank(line_[to]))
            ++to;
        if (to == from) {
            failed_ = true;
            return *this;
        }
        word.assign(line_, from, to - from);
        at_ = to;
        ++count_;
        return *this;
    }

    /// How many fields were read before the first that could not be.
    int Count() const { return count_; }

private:
    std::string line_; // its own copy: callers pass lines made for the call
    std::size_t at_ = 0;
    int count_ = 0;
    bool failed_ = false;
};
