// Making free keys by suffix or from the user name (see keys.h).
#include "db/keys.h"

#include "messages/records.h"
#include "qel/error.h"
#include "qel/message.h"

#include <charconv>
#include <limits>

namespace {

std::string Digits(std::int32_t value)
{
    return std::to_string(value);
}

/// Counts candidates up from the counter's start until one is free; nothing when none fits. The
/// counter is left on the free candidate.
std::optional<std::string> FirstFree(std::string_view base, KeyCounter& counter, int width,
                                     const KeyIsFree& isFree)
{
    for (;;) {
        std::optional<std::string> candidate = RecFormatKey(base, counter, width);
        if (!candidate)
            return std::nullopt;
        if (isFree(*candidate))
            return candidate;
        if (counter.value == std::numeric_limits<std::int32_t>::max()) {
            ErrSet(ErrorCode{kErrKeyNoRoom}, MsgText(kMsgKeyNoRoom), ErrArgKind::Text);
            return std::nullopt;
        }
        ++counter.value;
    }
}

/// The number at the start of a text, 0 when it starts with none.
std::int32_t LeadingNumber(std::string_view text)
{
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value < 0 ? 0 : value;
}

} // namespace

std::optional<std::string> RecFormatKey(std::string_view base, KeyCounter& counter, int width)
{
    std::string digits = Digits(counter.value);
    auto over = static_cast<std::int64_t>(base.size() + digits.size()) - width;
    if (over > 0 && static_cast<std::int64_t>(base.size()) < over) {
        if (!counter.restarted && counter.value > 9) {
            counter.restarted = true;
            counter.value = 0;
            digits = Digits(counter.value);
            over = static_cast<std::int64_t>(base.size() + digits.size()) - width;
        }
        if (static_cast<std::int64_t>(base.size()) < over) {
            ErrSet(ErrorCode{kErrKeyNoRoom}, MsgText(kMsgKeyNoRoom), ErrArgKind::Text);
            return std::nullopt;
        }
    }
    if (over > 0)
        base.remove_suffix(static_cast<std::size_t>(over));
    std::string key;
    key.reserve(base.size() + digits.size());
    key.append(base.data(), base.size());
    key.append(digits);
    return key;
}

std::optional<std::string> RecKeySuffix(std::string& key, char separator, int width, const KeyIsFree& isFree,
                                        KeyResume* resume)
{
    KeyCounter counter;
    std::string taken = key;
    const std::size_t at = key.rfind(separator);
    if (at != std::string::npos) {
        counter.value = LeadingNumber(std::string_view(key).substr(at + 1));
        key.resize(at + 1);
    } else {
        key.push_back(separator);
    }
    const std::int32_t start = counter.value;
    const bool resumes = resume && resume->next && resume->base == key && resume->start == start;
    if (resumes)
        counter = *resume->next;
    std::optional<std::string> made = FirstFree(key, counter, width, isFree);
    if (resume && made) {
        // The counter's last value stays: its candidate is taken now, and the search past it fails.
        if (counter.value < std::numeric_limits<std::int32_t>::max())
            ++counter.value;
        *resume = KeyResume{std::move(taken), key, start, counter};
    }
    return made;
}

std::optional<std::string> RecGenerateKey(std::string_view userName, std::int32_t start, int width,
                                          const KeyIsFree& isFree)
{
    KeyCounter counter;
    counter.value = start < 0 ? 0 : start;
    return FirstFree(userName, counter, width, isFree);
}
