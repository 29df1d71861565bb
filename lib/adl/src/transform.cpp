// TRANSFORM: a value formatted through a picture of function letters ("@" and letters, then a
// blank) and a template. Numbers are laid into the template from its last placeholder leftward;
// a number that does not fit turns every position up to the last placeholder into '*'.
#include "adl/format.h"
#include "adl/pool.h"
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

namespace {

// One row of the function-letter table: the letter as written after '@' and the flag bit it sets.
struct Letter
{
    char letter;
    std::uint16_t flag;
};

// The letters are stored in upper case because AdlTransform raises each picture character with
// Upper before it searches here.
constexpr Letter kLetters[] = {
    {'!', kPicUpper},  {'A', kPicAlpha},     {'R', kPicInsert}, {'D', kPicMonthFirst}, {'E', kPicDayFirst},
    {'(', kPicParens}, {'B', kPicLeftAlign}, {'C', kPicCredit}, {'X', kPicDebit},      {'Z', kPicZeroBlank},
};

constexpr std::string_view kNumberPlaceholders = "#9*$.";
constexpr double kTemplateLimit = 1e30; // larger numbers are written in the general form
constexpr int kNumberTextWidth = 65;

// Changes only a to z, whatever the locale; other bytes pass through.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bytes are copied because the callers' strings are locals that end with the call. The
// terminating zero is written but not counted in the view. An empty text skips memcpy, since its
// data pointer may be null.
std::string_view ToPool(std::string_view text)
{
    char* p = AdlPoolAlloc(text.size() + 1);
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return {p, text.size()};
}

void UpperAll(std::string& text)
{
    for (char& c : text)
        c = Upper(c);
}

/// The number laid into the template; see the file comment.
std::string LayNumber(double x, std::string_view templ)
{
    const std::size_t last = templ.find_last_of(kNumberPlaceholders);
    if (last == std::string_view::npos)
        return std::string(templ);
    // The count takes in the point itself, which makes it one more than the digits shown. For
    // "999.99" it is 3, so 1.239 is written as "1.239", the 9 is skipped and the result is "
    // 1.23".
    int decimals = 0;
    const std::size_t point = templ.find('.');
    if (point != std::string_view::npos)
        for (std::size_t i = point; i <= last; ++i)
            if (kNumberPlaceholders.find(templ[i]) != std::string_view::npos)
                ++decimals;
    const std::string number = fmt::format("{:>{}.{}f}", x, kNumberTextWidth, decimals);
    // With decimals the number is written with one more than the template shows; that digit is
    // dropped, not rounded.
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(number.size()) - (decimals > 0 ? 2 : 1);
    // Reading past the front of the number gives blanks, so a template longer than the number text
    // is still filled.
    auto at = [&](std::ptrdiff_t i) { return i >= 0 ? number[static_cast<std::size_t>(i)] : ' '; };
    auto onlyBlanksLeft = [&] {
        for (std::ptrdiff_t i = k; i >= 0; --i)
            if (number[static_cast<std::size_t>(i)] != ' ')
                return false;
        return true;
    };
    std::string out(templ.substr(0, last + 1));
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(last); i >= 0; --i) {
        const char c = templ[static_cast<std::size_t>(i)];
        char& o = out[static_cast<std::size_t>(i)];
        switch (c) {
        case '9':
        case '#':
            o = at(k--);
            break;
        case '$':
        case '*':
            // The sign fills every place left over once the digits are used up: 12 in "$$$$" gives
            // "$$12".
            o = onlyBlanksLeft() ? c : at(k--);
            break;
        case ',':
            // A comma with no digit to its left gives way to the blank or the minus: -123 in
            // "9,999" becomes " -123" and 5 becomes "    5".
            if (at(k) == ' ' || at(k) == '-')
                o = at(k--);
            else
                o = ',';
            break;
        case '.':
            o = '.';
            // Steps over the point in the number text, which stands at the same place as the
            // template's.
            --k;
            break;
        default:
            o = c;
            break;
        }
    }
    // A digit or a minus still waiting means the number is too wide: both 123 and -12 in "99" give
    // "**". The template's tail after the last placeholder is kept.
    if (!onlyBlanksLeft())
        std::fill(out.begin(), out.end(), '*');
    out.append(templ.substr(last + 1));
    return out;
}

} // namespace

// The order of the steps matters: the blank for zero comes first, then the minus is removed, then
// the text is moved left, and only then are brackets, DB or CR put around it. So -5 with "@( 999"
// goes from " -5" to "  5" to "(  5)", and with B added to "(5  )".
std::string_view AdlPictureNumber(const AdlValue& value, std::uint16_t flags, std::string_view templ)
{
    double x = value.number;
    // A missing number is treated as a zero that must show as blanks, so it keeps the width of the
    // template.
    if (MapModeNow() && AdlIsMissingNumber(x)) {
        x = 0.0;
        flags |= kPicZeroBlank;
    }
    std::string out;
    if (templ.empty() || std::fabs(x) > kTemplateLimit)
        out = fmt::format("{:.13g}", x);
    else
        out = LayNumber(x, templ);
    if ((flags & kPicZeroBlank) && x == 0.0)
        return ToPool(std::string(out.size(), ' '));
    if (flags & (kPicParens | kPicDebit)) {
        const std::size_t minus = out.find('-');
        if (minus != std::string::npos)
            out[minus] = ' ';
    }
    if (flags & kPicLeftAlign) {
        // An all-blank text has no first non-blank, and the position is then cut to the length.
        // The blanks go to the end, so the width stays the same.
        const std::size_t lead = std::min(out.find_first_not_of(' '), out.size());
        out = out.substr(lead) + std::string(lead, ' ');
    }
    if (x < 0) {
        if (flags & kPicParens)
            out = "(" + out + ")";
        if (flags & kPicDebit)
            out += " DB";
    } else if (flags & kPicCredit) {
        out += " CR";
    }
    NumberToUser(out);
    return ToPool(out);
}

// Numbers go to AdlPictureNumber; other kinds become text first, which the template then takes
// character by character. A logical is not consumed: each placeholder shows its truth or stands as
// written, so the whole template is walked.
std::string_view AdlPicture(const AdlValue& value, std::uint16_t flags, std::string_view templ)
{
    if (value.kind == ValueKind::Number)
        return AdlPictureNumber(value, flags, templ);
    const bool logical = value.kind == ValueKind::Logical;
    std::string text;
    switch (value.kind) {
    case ValueKind::Text:
        text = value.Chars();
        break;
    case ValueKind::Date:
        text = AdlDateText(value.day, (flags & kPicDayFirst) != 0);
        break;
    case ValueKind::Logical:
        text = (MapModeNow() && value.logical == kMissingLogical) ? " " : (value.logical != 0 ? "T" : "F");
        break;
    default:
        text = AdlValueText(value, -1, 0);
        break;
    }
    if (templ.empty()) {
        if (flags & kPicUpper)
            UpperAll(text);
        return ToPool(text);
    }
    const bool truth = logical && value.logical != 0;
    std::string out;
    std::size_t next = 0; // the next character of the text
    // For other kinds the loop ends with the text, which keeps every text[next++] in range; text
    // beyond the template's length is cut off.
    for (std::size_t i = 0; i < templ.size() && (logical || next < text.size()); ++i) {
        const char c = templ[i];
        switch (Upper(c)) {
        case 'Y':
            out += logical ? (truth ? 'Y' : 'N') : Upper(text[next++]);
            break;
        case '!':
            out += logical ? '!' : Upper(text[next++]);
            break;
        case '#':
        case '9':
        case 'A':
        case 'N':
        case 'X':
            out += logical ? c : text[next++];
            break;
        case 'L':
            out += (logical && !truth) ? 'F' : 'T';
            break;
        default:
            out += c;
            // Without R a literal replaces a character of the text, with R it is put in between:
            // "12345" in "99-99" gives "12-45" without R and "12-34" with it.
            if (!logical && !(flags & kPicInsert))
                ++next;
            break;
        }
    }
    if (flags & kPicUpper)
        UpperAll(out);
    return ToPool(out);
}

// Splits the picture into flags and template, then hands both to AdlPicture. A picture without '@'
// is all template, and one of letters alone leaves the template empty.
std::string_view AdlTransform(const AdlValue& value, std::string_view picture)
{
    std::uint16_t flags = 0;
    std::string_view templ = picture;
    if (!picture.empty() && picture.front() == '@') {
        std::size_t i = 1;
        for (; i < picture.size(); ++i) {
            const char c = Upper(picture[i]);
            if (c == ' ') {
                while (i < picture.size() && picture[i] == ' ')
                    ++i;
                break;
            }
            const auto letter = std::find_if(std::begin(kLetters), std::end(kLetters),
                                             [c](const Letter& l) { return l.letter == c; });
            // The first character that is no function letter begins the template, even without a
            // blank: "@!99" sets the upper-case flag and leaves "99".
            if (letter == std::end(kLetters))
                break;
            flags |= letter->flag;
        }
        templ = picture.substr(i);
    }
    // A date order given by D or E wins over the user's preference, which is asked for only in
    // this mode.
    if (MapModeNow() && !(flags & (kPicMonthFirst | kPicDayFirst)))
        flags |= AdlDateFormatPreference() == kAdlDateFormatDayFirst ? kPicDayFirst : kPicMonthFirst;
    return AdlPicture(value, flags, templ);
}
