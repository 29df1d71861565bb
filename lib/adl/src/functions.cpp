// The built-in functions: their table (names in byte order, argument kinds, where they work) and
// what each computes. The evaluator has resolved and checked every argument before a function
// runs; numbers given as counts or positions are truncated toward zero.
#include "adl/eval.h"
#include "adl/format.h"
#include "adl/pool.h"
#include "program.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Implements the built-in functions and the table that describes them. A name goes through
// LookupFunction to a table index; FunctionArity and FunctionArgumentKinds answer from that row,
// and AdlBuiltin checks the mode before running the row's body. Each body reads its arguments from
// Args and leaves its result in the first slot, over argument 0, so whatever it needs from that
// slot has to be read before a Set helper or NewText runs. In map mode most bodies treat missing
// values apart, either passing them on or turning them into empty text.
enum class Where : std::uint8_t
{
    Both,
    // Refused with kAdlErrUnavailable while a work area is set, since MapModeNow is then false.
    MapOnly,
    Never, // recognised and checked, then refused
};

constexpr KindMask N = KindBit(ValueKind::Number);
constexpr KindMask D = KindBit(ValueKind::Date);
constexpr KindMask L = KindBit(ValueKind::Logical);
constexpr KindMask T = KindBit(ValueKind::Text);
constexpr KindMask V = kKindsValue;
constexpr KindMask A = kKindsAny;

// The slot v[0] receives the result even when count is 0, so the caller must provide room for at
// least one value.
struct Args
{
    AdlValue* v;
    int count;
    // Taken once by AdlBuiltin. When false, MissingN and MissingD report nothing as missing and
    // such values are computed like ordinary ones.
    bool map;
    CallSite site;
};

using Body = void (*)(Args&);

// One row of the table. A call takes at least required arguments and at most required plus
// optional: STR with 1 and 2 takes one to three. Slots of kinds that a row leaves out are zero.
struct FunctionDef
{
    std::string_view name;
    std::array<KindMask, 4> kinds;
    std::uint8_t required;
    std::uint8_t optional;
    Where where;
    Body body;
};

// ---- Helpers ----

/// A count or position: the number truncated toward zero, held within 32 bits (NaN is 0).
std::int64_t Count(double x)
{
    // Only NaN differs from itself. It has to be caught here because it would pass both range
    // tests below and reach the cast.
    if (!(x == x))
        return 0;
    const double t = std::trunc(x);
    // The limits are tested on the double, since casting an out-of-range value to an integer is
    // undefined. So -2.7 gives -2, and 1e12 gives 2147483647.
    if (t < static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (t > static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<std::int64_t>(t);
}

bool MissingN(const Args& a, int i)
{
    return a.map && AdlIsMissingNumber(a.v[i].number);
}

bool MissingD(const Args& a, int i)
{
    return a.map && a.v[i].day == kMissingDay;
}

double Num(const Args& a, int i)
{
    return a.v[i].number;
}

std::string_view Txt(const Args& a, int i)
{
    return a.v[i].Chars();
}

void SetNumber(Args& a, double x)
{
    a.v[0] = AdlValue::Number(x);
}

void SetLogical(Args& a, std::uint8_t b)
{
    a.v[0] = AdlValue::Logical(b);
}

void SetDate(Args& a, std::int32_t d)
{
    a.v[0] = AdlValue::Date(d);
}

/// A result that shares characters that stay valid (an argument's, or a fixed text).
void SetShared(Args& a, std::string_view chars)
{
    a.v[0] = AdlValue::Text(chars);
}

/// A new pool text; longer than 255 characters raises 0x401C.
void SetCopy(Args& a, std::string_view chars)
{
    if (chars.size() > kAdlTextMax)
        AdlRaiseCode(kAdlErrTextTooLong);
    a.v[0] = PoolText(chars);
}

/// A new pool text of n characters for the caller to fill; n below 0 raises 0x401D and above 255
/// 0x401C.
char* NewText(Args& a, std::int64_t n)
{
    if (n < 0)
        AdlRaiseCode(kAdlErrNegativeLength);
    if (n > static_cast<std::int64_t>(kAdlTextMax))
        AdlRaiseCode(kAdlErrTextTooLong);
    // The extra byte holds a closing NUL that is not part of the text's length.
    char* p = AdlPoolAlloc(static_cast<std::size_t>(n) + 1);
    p[n] = '\0';
    // This replaces argument 0. Views of its characters taken earlier stay usable, but Txt(a, 0)
    // now returns the new, still unfilled text.
    a.v[0] = AdlValue::Text({p, static_cast<std::size_t>(n)});
    return p;
}

void SetEmpty(Args& a)
{
    SetShared(a, "");
}

std::int64_t FloorMod(std::int64_t x, std::int64_t m)
{
    // The % operator takes the sign of x, so -1 % 7 is -1 and becomes 6. The modulus must be
    // positive.
    const std::int64_t r = x % m;
    return r < 0 ? r + m : r;
}

// Tests the ASCII range alone, whatever the locale; accented letters are neither upper nor lower
// here and keep their bytes when the case is changed.
bool Upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool Lower(char c)
{
    return c >= 'a' && c <= 'z';
}

constexpr std::string_view kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
constexpr std::string_view kUnknownDate = "Unknown";
constexpr std::int32_t kFirstDtosDay = 500;
// Item numbers from here on select nothing. FnEncode also uses it in place of a missing number,
// which therefore gives an empty text.
constexpr std::int64_t kEncodeLimit = 32767;
constexpr int kStrDefaultWidth = 10;

/// Splits a list at its first character, runs of separators counting as one.
template <typename Visit> void SplitList(std::string_view list, Visit visit)
{
    if (list.empty())
        return;
    const char separator = list.front();
    list.remove_prefix(1);
    int index = 0;
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i] == separator) {
            ++i;
            continue;
        }
        // The last item has no separator behind it; find then returns npos, which min turns into
        // the end of the list.
        const std::size_t end = std::min(list.find(separator, i), list.size());
        if (visit(++index, list.substr(i, end - i)))
            return;
        i = end;
    }
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (Lower(x))
            x = static_cast<char>(x - 'a' + 'A');
        if (Lower(y))
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// ---- Numbers ----

void FnAbs(Args& a)
{
    // A missing number is left in slot 0 untouched and so becomes the result. FnExp and FnInt work
    // the same way.
    if (!MissingN(a, 0))
        SetNumber(a, std::fabs(Num(a, 0)));
}

void FnExp(Args& a)
{
    if (!MissingN(a, 0))
        SetNumber(a, std::exp(Num(a, 0)));
}

void FnInt(Args& a)
{
    if (!MissingN(a, 0))
        SetNumber(a, std::trunc(Num(a, 0)));
}

void FnSqrt(Args& a)
{
    if (Num(a, 0) < 0)
        AdlRaiseCode(kAdlErrSqrtDomain);
    if (!MissingN(a, 0))
        SetNumber(a, std::sqrt(Num(a, 0)));
}

void FnLog(Args& a)
{
    // Written as a negated test so that NaN raises too, along with zero and negative numbers.
    if (!(Num(a, 0) > 0))
        AdlRaiseCode(kAdlErrLogDomain);
    if (!MissingN(a, 0))
        SetNumber(a, std::log(Num(a, 0)));
}

void MaxMin(Args& a, bool max)
{
    // One missing argument yields the other, so MAX of missing and 3 is 3. If only the second is
    // missing, slot 0 already holds the answer; if both are, the result stays missing.
    if (MissingN(a, 0) || MissingN(a, 1)) {
        if (MissingN(a, 0))
            a.v[0] = a.v[1];
        return;
    }
    const double x = Num(a, 0), y = Num(a, 1);
    SetNumber(a, max ? (x >= y ? x : y) : (x <= y ? x : y));
}

void FnMax(Args& a)
{
    MaxMin(a, true);
}

void FnMin(Args& a)
{
    MaxMin(a, false);
}

void FnMod(Args& a)
{
    // Unlike MaxMin, one missing argument makes the result missing. fmod keeps the sign of the
    // first argument, so -7 and 3 give -1, and a zero divisor gives NaN.
    SetNumber(a, MissingN(a, 0) || MissingN(a, 1) ? kMissingNumber : std::fmod(Num(a, 0), Num(a, 1)));
}

/// Halves round up: the largest integer not above x * 10^d + 0.5, scaled back. The factor is an
/// exact power of ten, so ROUND(1, 2) is exactly 1.
double Round(double x, std::int64_t d)
{
    constexpr double kExact = 4503599627370496.0; // 2^52: from here on every double is whole
    if (d >= 0) {
        const double f = std::pow(10.0, static_cast<double>(d));
        const double scaled = x * f;
        // Without this an overflowed factor would spoil the division, and a value with no fraction
        // left at this scale could only lose accuracy. NaN also fails the comparison and comes
        // back as x.
        if (!std::isfinite(f) || !(std::fabs(scaled) < kExact))
            return x;
        // 0.125 to 2 places: 12.5 + 0.5 is 13, giving 0.13. For -0.125, -12.5 + 0.5 is -12, giving
        // -0.12, so negative halves move toward zero.
        return std::floor(scaled + 0.5) / f;
    }
    const double f = std::pow(10.0, static_cast<double>(-d));
    // The power overflows once d is below -308. Any finite x then rounds to zero, and multiplying
    // keeps its sign and lets NaN through.
    if (!std::isfinite(f))
        return 0.0 * x;
    // 1250 with d = -2: the factor is 100, 12.5 + 0.5 is 13, and the result is 1300.
    return std::floor(x / f + 0.5) * f;
}

void FnRound(Args& a)
{
    SetNumber(a, MissingN(a, 0) || MissingN(a, 1) ? kMissingNumber : Round(Num(a, 0), Count(Num(a, 1))));
}

void FnVal(Args& a)
{
    // Only map mode tells blank text from zero; elsewhere the blank text goes to the scanner like
    // any other.
    if (a.map && AdlIsBlankText(Txt(a, 0))) {
        SetNumber(a, kMissingNumber);
        return;
    }
    std::size_t end = 0;
    SetNumber(a, AdlScanNumber(Txt(a, 0), end));
}

void FnMapScale(Args& a)
{
    SetNumber(a, AdlMapScale(static_cast<int>(Count(Num(a, 0)))));
}

void FnMapInset(Args& a)
{
    SetNumber(a, AdlMapInset());
}

void FnMissingN(Args& a)
{
    SetNumber(a, kMissingNumber);
}

void FnMissingD(Args& a)
{
    SetDate(a, kMissingDay);
}

void FnMissingL(Args& a)
{
    SetLogical(a, kMissingLogical);
}

void FnRecno(Args& a)
{
    SetNumber(a, AdlRecordNumber());
}

// ---- Texts ----

void FnAsc(Args& a)
{
    const std::string_view t = Txt(a, 0);
    // The cast to unsigned char keeps bytes above 127 positive, so results run from 0 to 255. An
    // empty text and a leading NUL both give 0.
    SetNumber(a, t.empty() ? 0 : static_cast<unsigned char>(t.front()));
}

void FnAt(Args& a)
{
    const std::string_view needle = Txt(a, 0), hay = Txt(a, 1);
    // Positions count from 1 and 0 means not found: "b" in "abc" gives 2. An empty needle counts
    // as found just past the end, so in "abc" it gives 4.
    const std::size_t at = needle.empty() ? hay.size() : hay.find(needle);
    SetNumber(a, at == std::string_view::npos ? 0.0 : static_cast<double>(at + 1));
}

void FnChr(Args& a)
{
    // Only the low byte counts, so 321 gives the character 65 and -1 gives 255. A missing number
    // gives a text of one NUL, not an empty text.
    const char c = MissingN(a, 0) ? '\0' : static_cast<char>(Count(Num(a, 0)) & 0xFF);
    NewText(a, 1)[0] = c;
}

void FnLeft(Args& a)
{
    const std::string_view t = Txt(a, 0);
    const std::int64_t n = Count(Num(a, 1));
    if (MissingN(a, 1) || n <= 0)
        SetEmpty(a);
    else
        SetShared(a, t.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(n, t.size()))));
}

void FnRight(Args& a)
{
    const std::string_view t = Txt(a, 0);
    const std::int64_t n = Count(Num(a, 1));
    if (MissingN(a, 1) || n <= 0)
        SetEmpty(a);
    else
        SetShared(a, t.substr(t.size() - static_cast<std::size_t>(std::min<std::int64_t>(n, t.size()))));
}

void FnSubstr(Args& a)
{
    const bool hasCount = a.count > 2;
    if (MissingN(a, 1) || (hasCount && MissingN(a, 2))) {
        SetEmpty(a);
        return;
    }
    const std::string_view t = Txt(a, 0);
    const std::int64_t length = static_cast<std::int64_t>(t.size());
    // Turns the start, counted from 1, into an offset. A start past the end lands on the end and
    // gives an empty text, while a start below 1 raises.
    const std::int64_t s = std::min(Count(Num(a, 1)) - 1, length);
    if (s < 0)
        AdlRaiseCode(kAdlErrSubstrStart);
    std::int64_t n = length - s;
    if (hasCount)
        n = std::clamp<std::int64_t>(Count(Num(a, 2)), 0, length - s);
    SetShared(a, t.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(n)));
}

void FnStuff(Args& a)
{
    if (MissingN(a, 1) || MissingN(a, 2)) {
        SetEmpty(a);
        return;
    }
    const std::string_view t = Txt(a, 0), insert = Txt(a, 3);
    const std::int64_t length = static_cast<std::int64_t>(t.size());
    // Unlike in FnSubstr, a start out of range is pulled to the nearest end instead of raising.
    // With "abcdef", 3, 2 and "XY", s and n are both 2, head is "ab", tail is "ef", and the result
    // is "abXYef".
    const std::int64_t s = std::clamp<std::int64_t>(Count(Num(a, 1)) - 1, 0, length);
    const std::int64_t n = std::clamp<std::int64_t>(Count(Num(a, 2)), 0, length - s);
    const std::string_view head = t.substr(0, static_cast<std::size_t>(s));
    const std::string_view tail = t.substr(static_cast<std::size_t>(s + n));
    char* p = NewText(a, static_cast<std::int64_t>(head.size() + insert.size() + tail.size()));
    std::memcpy(p, head.data(), head.size());
    if (!insert.empty())
        std::memcpy(p + head.size(), insert.data(), insert.size());
    if (!tail.empty())
        std::memcpy(p + head.size() + insert.size(), tail.data(), tail.size());
}

void FnLen(Args& a)
{
    SetNumber(a, static_cast<double>(Txt(a, 0).size()));
}

void ChangeCase(Args& a, bool upper)
{
    const std::string_view t = Txt(a, 0);
    // The letters go into a new text because the argument's characters may be shared with other
    // values and must not be changed in place.
    char* p = NewText(a, static_cast<std::int64_t>(t.size()));
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (upper && Lower(c))
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && Upper(c))
            c = static_cast<char>(c - 'A' + 'a');
        p[i] = c;
    }
}

void FnLower(Args& a)
{
    ChangeCase(a, false);
}

void FnUpper(Args& a)
{
    ChangeCase(a, true);
}

void FnLtrim(Args& a)
{
    std::string_view t = Txt(a, 0);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    SetShared(a, t);
}

void FnRtrim(Args& a)
{
    std::string_view t = Txt(a, 0);
    // Trailing NULs go as well as blanks and tabs; FnLtrim leaves NULs alone. The table uses this
    // body for both RTRIM and TRIM.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\0'))
        t.remove_suffix(1);
    SetShared(a, t);
}

void FnSpace(Args& a)
{
    if (MissingN(a, 0)) {
        SetEmpty(a);
        return;
    }
    const std::int64_t n = Count(Num(a, 0));
    // NewText has to come before the fill: it raises for a negative or oversized n, which makes
    // the cast below harmless.
    char* p = NewText(a, n);
    std::memset(p, ' ', static_cast<std::size_t>(n));
}

void FnReplicate(Args& a)
{
    const std::string_view t = Txt(a, 0);
    const std::int64_t times = MissingN(a, 1) ? 0 : Count(Num(a, 1));
    // Both factors are 64 bits wide, so even the largest count cannot overflow. "ab" times 3 needs
    // 6 characters; "ab" times -1 gives -2, which NewText refuses.
    const std::int64_t total = static_cast<std::int64_t>(t.size()) * times;
    char* p = NewText(a, total);
    // An empty text makes the step 0, but total is then 0 too, so the loop never starts.
    for (std::int64_t i = 0; i < total; i += static_cast<std::int64_t>(t.size()))
        std::memcpy(p + i, t.data(), t.size());
}

void FnSpan(Args& a)
{
    const std::string_view t = Txt(a, 0), set = Txt(a, 1);
    // Counts how many leading characters belong to the set: "123ab" with the set "0123456789"
    // gives 3.
    std::size_t n = 0;
    while (n < t.size() && set.find(t[n]) != std::string_view::npos)
        ++n;
    SetNumber(a, static_cast<double>(n));
}

std::uint8_t FirstChar(const Args& a)
{
    const std::string_view t = Txt(a, 0);
    // An empty text gives 0, which is neither a letter nor a digit, so the four tests built on
    // this answer false.
    return t.empty() ? 0 : static_cast<std::uint8_t>(t.front());
}

void FnIsAlpha(Args& a)
{
    const char c = static_cast<char>(FirstChar(a));
    // True is not always 1 here: upper case gives 1, lower case 2, and FnIsDigit gives 4. Code
    // that reads a logical must compare with 0, as FnIif does.
    SetLogical(a, Upper(c) ? 1 : (Lower(c) ? 2 : 0));
}

void FnIsDigit(Args& a)
{
    const char c = static_cast<char>(FirstChar(a));
    SetLogical(a, (c >= '0' && c <= '9') ? 4 : 0);
}

void FnIsLower(Args& a)
{
    SetLogical(a, Lower(static_cast<char>(FirstChar(a))) ? 2 : 0);
}

void FnIsUpper(Args& a)
{
    SetLogical(a, Upper(static_cast<char>(FirstChar(a))) ? 1 : 0);
}

void FnEncode(Args& a)
{
    const std::int64_t n = MissingN(a, 1) ? kEncodeLimit : Count(Num(a, 1));
    std::string_view found;
    // Items count from 1, so item 2 of ",red,green" is "green". A number past the last item leaves
    // found empty.
    if (n >= 1 && n < kEncodeLimit)
        SplitList(Txt(a, 0), [&](int index, std::string_view item) {
            if (index != n)
                return false;
            found = item;
            return true;
        });
    SetShared(a, found);
}

void FnDecode(Args& a)
{
    const std::string_view wanted = Txt(a, 1);
    int position = 0;
    // The reverse of FnEncode: "GREEN" in ",red,green" gives 2. The first match wins and 0 means
    // none; an empty wanted text never matches because SplitList skips empty items.
    SplitList(Txt(a, 0), [&](int index, std::string_view item) {
        if (!EqualIgnoringCase(item, wanted))
            return false;
        position = index;
        return true;
    });
    SetNumber(a, position);
}

void FnWild(Args& a)
{
    bool failed = false;
    const bool match = WildcardMatch(Txt(a, 0), Txt(a, 1), failed);
    // A pattern that cannot be used also returns false, so failed has to be tested before the
    // answer is taken as no match.
    if (failed)
        AdlRaiseCode(kAdlErrPattern);
    SetLogical(a, match ? 1 : 0);
}

void FnReplace(Args& a)
{
    bool failed = false;
    std::string out;
    const bool matched = WildcardReplace(Txt(a, 0), Txt(a, 1), Txt(a, 2), out, failed);
    if (failed)
        AdlRaiseCode(kAdlErrPattern);
    // Without a match the text comes back unchanged. Slot 0 is still intact here because only
    // SetCopy overwrites it.
    if (!matched)
        out.assign(Txt(a, 0));
    // The text must be copied because out ends with this function.
    SetCopy(a, out);
}

void FnStrtName(Args& a)
{
    SetCopy(a, AdlStreetName(false));
}

void FnStrtName2(Args& a)
{
    SetCopy(a, AdlStreetName(true));
}

void FnTransform(Args& a)
{
    const std::string_view result = AdlTransform(a.v[0], Txt(a, 1));
    // SetShared does not check lengths, so the limit that SetCopy would apply is tested here.
    if (result.size() > kAdlTextMax)
        AdlRaiseCode(kAdlErrTextTooLong);
    SetShared(a, result);
}

void FnStr(Args& a)
{
    // Only a missing width or decimals empties the result. A missing number itself is left to
    // AdlValueText, which returns blanks of the given width in map mode.
    if ((a.count > 1 && MissingN(a, 1)) || (a.count > 2 && MissingN(a, 2))) {
        SetEmpty(a);
        return;
    }
    const int width = a.count > 1 ? static_cast<int>(Count(Num(a, 1))) : kStrDefaultWidth;
    const int decimals = a.count > 2 ? static_cast<int>(Count(Num(a, 2))) : 0;
    // A negative width aligns at the left and is as long as its size.
    const int limit = static_cast<int>(kAdlTextMax);
    // Checked before formatting, so a huge width never builds a huge string. Negative decimals
    // pass and select the general format.
    if (width > limit || width < -limit || decimals > limit)
        AdlRaiseCode(kAdlErrTextTooLong);
    std::string text = AdlValueText(a.v[0], width, decimals);
    NumberToUser(text);
    // The length can still exceed the limit: 1e300 without decimals has 301 digits whatever the
    // width, and raises here.
    SetCopy(a, text);
}

// ---- Values ----

void FnType(Args& a)
{
    static constexpr std::string_view kLetters = "U";
    AdlValue nested;
    // An expression that raises does not stop the caller; the trapped error leaves the letter at
    // "U". A result of a kind not listed below does the same.
    const std::optional<AdlError> error = AdlTrap([&] { nested = EvaluateNested(Txt(a, 0), a.site); });
    std::string_view letter = kLetters;
    if (!error) {
        switch (nested.kind) {
        case ValueKind::Number:
            letter = "N";
            break;
        case ValueKind::Date:
            letter = "D";
            break;
        case ValueKind::Logical:
            letter = "L";
            break;
        case ValueKind::Text:
            letter = "C";
            break;
        case ValueKind::Memo:
            letter = "M";
            break;
        default:
            break;
        }
    }
    SetShared(a, letter);
}

void FnEval(Args& a)
{
    const AdlValue nested = EvaluateNested(Txt(a, 0), a.site);
    // A nested text that yields no value raises, so slot 0 is never left without one.
    if (nested.kind == ValueKind::None)
        AdlRaiseCode(kAdlErrMissingOperand);
    a.v[0] = nested;
}

void FnIif(Args& a)
{
    const std::uint8_t condition = a.v[0].logical;
    if (a.map && condition == kMissingLogical) {
        // A missing condition gives a missing value of the second argument's kind; the third
        // argument plays no part. Kinds without a case of their own give an empty text.
        switch (a.v[1].kind) {
        case ValueKind::Number:
            SetNumber(a, kMissingNumber);
            return;
        case ValueKind::Date:
            SetDate(a, kMissingDay);
            return;
        case ValueKind::Logical:
            SetLogical(a, kMissingLogical);
            return;
        default:
            SetEmpty(a);
            return;
        }
    }
    // Both branches were evaluated before this call, so an error in the branch not chosen is not
    // avoided.
    a.v[0] = condition != 0 ? a.v[1] : a.v[2];
}

void FnIsMissing(Args& a)
{
    const AdlValue& v = a.v[0];
    bool missing = false;
    // No test of a.map is needed because the table allows this function in map mode only. For
    // texts, blank counts as missing.
    switch (v.kind) {
    case ValueKind::Number:
        missing = AdlIsMissingNumber(v.number);
        break;
    case ValueKind::Date:
        missing = v.day == kMissingDay;
        break;
    case ValueKind::Logical:
        missing = v.logical == kMissingLogical;
        break;
    case ValueKind::Text:
        missing = AdlIsBlankText(v.Chars());
        break;
    default:
        break;
    }
    SetLogical(a, missing ? 1 : 0);
}

void FnSelected(Args& a)
{
    SetLogical(a, AdlRecordFlagSet(AdlRecordFlag::Selected) ? 1 : 0);
}

void FnVisible(Args& a)
{
    SetLogical(a, AdlRecordFlagSet(AdlRecordFlag::Visible) ? 1 : 0);
}

// ---- Dates ----

void FnDate(Args& a)
{
    SetDate(a, AdlToday());
}

void FnCtod(Args& a)
{
    SetDate(a, AdlParseDate(Txt(a, 0)));
}

void DatePart(Args& a, int part)
{
    if (MissingD(a, 0)) {
        SetNumber(a, kMissingNumber);
        return;
    }
    const Civil civil = CivilFromDay(a.v[0].day);
    // Part 0 is the day, 1 the month and anything else the year.
    SetNumber(a, part == 0 ? civil.day : (part == 1 ? civil.month : civil.year));
}

void FnDay(Args& a)
{
    DatePart(a, 0);
}

void FnMonth(Args& a)
{
    DatePart(a, 1);
}

void FnYear(Args& a)
{
    DatePart(a, 2);
}

std::int64_t DayOfWeek(std::int32_t day)
{
    // Gives 0 for Sunday to 6 for Saturday, the index into kDayNames. Day 0 gives 4, Thursday; day
    // -5 gives -1, which FloorMod turns into 6. Widening first keeps the addition from overflowing
    // at the largest day number.
    return FloorMod(std::int64_t{day} + 4, 7);
}

void FnDow(Args& a)
{
    const std::int32_t d = a.v[0].day;
    if (MissingD(a, 0))
        SetNumber(a, kMissingNumber);
    else
        SetNumber(a, d == kEmptyDay ? 0.0 : static_cast<double>(DayOfWeek(d) + 1));
}

void FnCdow(Args& a)
{
    const std::int32_t d = a.v[0].day;
    if (MissingD(a, 0))
        SetEmpty(a);
    else
        SetShared(a, d == kEmptyDay ? kUnknownDate : kDayNames[DayOfWeek(d)]);
}

void FnCmonth(Args& a)
{
    const std::int32_t d = a.v[0].day;
    if (MissingD(a, 0)) {
        SetEmpty(a);
        return;
    }
    // Month 0 stands for the empty day and fails the range test below, which gives "Unknown" and
    // keeps the index inside kMonthNames.
    const int month = d == kEmptyDay ? 0 : CivilFromDay(d).month;
    SetShared(a, month >= 1 && month <= 12 ? kMonthNames[month - 1] : kUnknownDate);
}

void FnDtoc(Args& a)
{
    if (MissingD(a, 0))
        SetEmpty(a);
    else
        SetCopy(a, AdlValueText(a.v[0], -1, 0));
}

void FnDtos(Args& a)
{
    const std::int32_t d = a.v[0].day;
    // Any day below the limit gives an empty text, in both modes and without a separate missing
    // test.
    if (d < kFirstDtosDay) {
        SetEmpty(a);
        return;
    }
    const Civil c = CivilFromDay(d);
    char buffer[32];
    // Year first and zero padded, so for four-digit years the byte order of the texts is the order
    // of the dates.
    const int n = std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", c.year, c.month, c.day);
    SetCopy(a, std::string_view(buffer, static_cast<std::size_t>(n)));
}

void FnDton(Args& a)
{
    const std::int32_t d = a.v[0].day;
    // Compares with kMissingDay directly, as the function runs in map mode only. FnNtod is the
    // reverse.
    SetNumber(a, d == kMissingDay ? kMissingNumber : static_cast<double>(d));
}

void FnNtod(Args& a)
{
    // Count has already held the number within 32 bits, so the cast loses nothing.
    SetDate(a, MissingN(a, 0) ? kMissingDay : static_cast<std::int32_t>(Count(Num(a, 0))));
}

void FnTime(Args& a)
{
    // The clock is read once, so hour, minute and second belong to the same moment.
    const LocalClock now = LocalNow();
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    SetCopy(a, std::string_view(buffer, static_cast<std::size_t>(n)));
}

// Fills the body of the rows marked Never. AdlBuiltin refuses those rows before calling the body,
// with the same error.
void Unavailable(Args&)
{
    AdlRaiseCode(kAdlErrUnavailable);
}

constexpr Where B = Where::Both;
constexpr Where M = Where::MapOnly;
constexpr Where X = Where::Never;

// In byte order of the names; a function's number is its index.
constexpr std::array<FunctionDef, kAdlFunctionCount> kFunctions{{
    {"ABS", {N}, 1, 0, B, FnAbs},
    {"ACOS", {N}, 1, 0, X, Unavailable},
    {"ASC", {T}, 1, 0, B, FnAsc},
    {"ASIN", {N}, 1, 0, X, Unavailable},
    {"AT", {T, T}, 2, 0, B, FnAt},
    {"ATAN", {N}, 1, 0, X, Unavailable},
    {"ATAN2", {N, N}, 2, 0, X, Unavailable},
    {"CDOW", {D}, 1, 0, B, FnCdow},
    {"CEIL", {N}, 1, 0, X, Unavailable},
    {"CEVAL", {T, T}, 2, 0, X, Unavailable},
    {"CHR", {N}, 1, 0, B, FnChr},
    {"CMONTH", {D}, 1, 0, B, FnCmonth},
    {"COL", {}, 0, 0, X, Unavailable},
    {"COS", {N}, 1, 0, X, Unavailable},
    {"COSH", {N}, 1, 0, X, Unavailable},
    {"CTOD", {T}, 1, 0, B, FnCtod},
    {"DATE", {}, 0, 0, B, FnDate},
    {"DAY", {D}, 1, 0, B, FnDay},
    {"DBF", {T}, 1, 0, X, Unavailable},
    {"DECODE", {T, T}, 2, 0, M, FnDecode},
    {"DELETED", {T}, 0, 1, X, Unavailable},
    {"DISKSPACE", {T}, 1, 0, X, Unavailable},
    {"DOW", {D}, 1, 0, B, FnDow},
    {"DTOC", {D}, 1, 0, B, FnDtoc},
    {"DTON", {D}, 1, 0, M, FnDton},
    {"DTOS", {D}, 1, 0, B, FnDtos},
    {"ENCODE", {T, N}, 2, 0, M, FnEncode},
    {"EVAL", {T}, 1, 0, B, FnEval},
    {"EXP", {N}, 1, 0, B, FnExp},
    {"EXPAND", {T}, 1, 0, X, Unavailable},
    {"FILE", {T}, 1, 0, X, Unavailable},
    {"FLOOR", {N}, 1, 0, X, Unavailable},
    {"GETENV", {T}, 1, 0, X, Unavailable},
    {"HYPOT", {N, N}, 2, 0, X, Unavailable},
    {"IIF", {L, A, A}, 3, 0, B, FnIif},
    {"INT", {N}, 1, 0, B, FnInt},
    {"ISALPHA", {T}, 1, 0, B, FnIsAlpha},
    {"ISDIGIT", {T}, 1, 0, B, FnIsDigit},
    {"ISLOWER", {T}, 1, 0, B, FnIsLower},
    {"ISMISSING", {V}, 1, 0, M, FnIsMissing},
    {"ISUPPER", {T}, 1, 0, B, FnIsUpper},
    {"LEFT", {T, N}, 2, 0, B, FnLeft},
    {"LEN", {T}, 1, 0, B, FnLen},
    {"LOG", {N}, 1, 0, B, FnLog},
    {"LOG10", {N}, 1, 0, X, Unavailable},
    {"LOWER", {T}, 1, 0, B, FnLower},
    {"LTRIM", {T}, 1, 0, B, FnLtrim},
    {"MAPINSET", {}, 0, 0, M, FnMapInset},
    {"MAPSCALE", {N}, 1, 0, M, FnMapScale},
    {"MAX", {N, N}, 2, 0, B, FnMax},
    {"MIN", {N, N}, 2, 0, B, FnMin},
    {"MISSINGD", {}, 0, 0, M, FnMissingD},
    {"MISSINGL", {}, 0, 0, M, FnMissingL},
    {"MISSINGN", {}, 0, 0, M, FnMissingN},
    {"MOD", {N, N}, 2, 0, B, FnMod},
    {"MONTH", {D}, 1, 0, B, FnMonth},
    {"NEVAL", {T, T}, 2, 0, X, Unavailable},
    {"NTOD", {N}, 1, 0, M, FnNtod},
    {"OS", {}, 0, 0, X, Unavailable},
    {"RECCOUNT", {T}, 0, 1, X, Unavailable},
    {"RECNO", {T}, 0, 1, M, FnRecno},
    {"REPLACE", {T, T, T}, 3, 0, M, FnReplace},
    {"REPLICATE", {T, N}, 2, 0, B, FnReplicate},
    {"RIGHT", {T, N}, 2, 0, B, FnRight},
    {"ROUND", {N, N}, 2, 0, B, FnRound},
    {"ROW", {}, 0, 0, X, Unavailable},
    {"RTRIM", {T}, 1, 0, B, FnRtrim},
    {"SCRIPTPATH", {T}, 1, 0, X, Unavailable},
    {"SELECTED", {T}, 0, 1, M, FnSelected},
    {"SIN", {N}, 1, 0, X, Unavailable},
    {"SINH", {N}, 1, 0, X, Unavailable},
    {"SPACE", {N}, 1, 0, B, FnSpace},
    {"SPAN", {T, T}, 2, 0, B, FnSpan},
    {"SQRT", {N}, 1, 0, B, FnSqrt},
    {"STR", {N, N, N}, 1, 2, B, FnStr},
    {"STRTNAME", {}, 0, 0, M, FnStrtName},
    {"STRTNAME2", {}, 0, 0, M, FnStrtName2},
    {"STUFF", {T, N, N, T}, 4, 0, B, FnStuff},
    {"SUBSTR", {T, N, N}, 2, 1, B, FnSubstr},
    {"SYSTEMPATH", {T}, 1, 0, X, Unavailable},
    {"TAN", {N}, 1, 0, X, Unavailable},
    {"TANH", {N}, 1, 0, X, Unavailable},
    {"TIME", {}, 0, 0, B, FnTime},
    {"TRANSFORM", {V, T}, 2, 0, B, FnTransform},
    {"TRIM", {T}, 1, 0, B, FnRtrim},
    {"TYPE", {T}, 1, 0, B, FnType},
    {"UPPER", {T}, 1, 0, B, FnUpper},
    {"USERPATH", {T}, 1, 0, X, Unavailable},
    {"VAL", {T}, 1, 0, B, FnVal},
    {"VERSION", {}, 0, 0, X, Unavailable},
    {"VISIBLE", {T}, 0, 1, M, FnVisible},
    {"WILD", {T, T}, 2, 0, M, FnWild},
    {"YEAR", {D}, 1, 0, B, FnYear},
}};

// The strict comparison also rejects duplicate names. A row count below kAdlFunctionCount fails
// too, because the unfilled rows have empty names that sort below the last real one.
constexpr bool NamesInByteOrder()
{
    for (std::size_t i = 1; i < kFunctions.size(); ++i)
        if (!(kFunctions[i - 1].name < kFunctions[i].name))
            return false;
    return true;
}
static_assert(NamesInByteOrder(), "the function table is searched by binary search");

// Names this long or longer may be abbreviated.
constexpr std::size_t kMinAbbreviation = 4;

} // namespace

int LookupFunction(std::string_view name)
{
    // Names that begin with the searched text sort directly from its place on, so the first name
    // not below it is the only candidate to test. The comparison is by byte, so lower-case names
    // are not found.
    const auto it = std::lower_bound(kFunctions.begin(), kFunctions.end(), name,
                                     [](const FunctionDef& def, std::string_view n) { return def.name < n; });
    if (it == kFunctions.end())
        return -1;
    // An exact name wins over longer ones because it sorts first. An abbreviation that fits
    // several takes the first: "REPL" finds REPLACE, not REPLICATE. "SUB" is too short and gives
    // -1.
    if (it->name == name || (name.size() >= kMinAbbreviation && it->name.starts_with(name)))
        return static_cast<int>(it - kFunctions.begin());
    return -1;
}

FunctionSignature FunctionArity(int function)
{
    // The index is not checked, so a caller must sort out the -1 of LookupFunction first. The same
    // holds for FunctionArgumentKinds.
    const FunctionDef& def = kFunctions[static_cast<std::size_t>(function)];
    return {def.required, def.optional};
}

KindMask FunctionArgumentKinds(int f, int i)
{
    // A row has four kind slots; a position past them gives the empty mask, which admits no kind.
    return i < 4 ? kFunctions[static_cast<std::size_t>(f)].kinds[static_cast<std::size_t>(i)] : 0;
}

void AdlBuiltin(int f, AdlValue* args, int count, const CallSite& site)
{
    if (f < 0 || f >= kAdlFunctionCount)
        AdlRaiseCode(kAdlErrUnavailable);
    const FunctionDef& def = kFunctions[static_cast<std::size_t>(f)];
    const bool map = MapModeNow();
    // The mode is tested at each call, since the same function number may be run with or without a
    // work area.
    if (def.where == Where::Never || (def.where == Where::MapOnly && !map))
        AdlRaiseCode(kAdlErrUnavailable);
    Args a{args, count, map, site};
    // The body works directly on the caller's array, so on return args[0] holds the result and the
    // other slots still hold their arguments.
    def.body(a);
}
