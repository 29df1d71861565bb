// Page variables: the code table and the expander.
#include "graf/pagevars.h"

#include "qel/error.h"
#include "qel/message.h"
#include "sys/numtext.h"
#include "sys/units.h"

#include <array>
#include <cctype>
#include <fmt/format.h>
#include <messages/graf.h>

namespace {

// Replaces two-letter codes after an '@' in a text with current values such as dates, file names
// and unit texts. PvExpand runs Pass over the text until a pass expands nothing or the pass limit
// is reached, so a value may itself contain variables. Pass reads flags with ReadFlags, finds the
// code in kCodes, gets its text from ValueOf and fits it with Shaped. Values come from the
// callbacks in PvSources, from message texts and from the page name and record count, all held in
// the one state behind S(). Those have to be set before expanding, or fallbacks appear.
constexpr std::size_t kWorkSize = 256;
constexpr int kNoWidth = 255;
constexpr ErrorCode kErrExpandString{33176};
constexpr std::uint16_t kTemplateGroup = 71 << 8;
constexpr int kTimeTemplateBase = 22;
constexpr int kDateTemplateBase = 14;

struct PvState
{
    std::string pageName = "(no page)";
    std::int32_t recordCount = 0;
    PvSources sources;
};

PvState& S()
{
    static PvState state;
    return state;
}

/// The codes in lookup order.
constexpr std::array<const char*, 48> kCodes{
    "dy", "dm", "dd", "th", "tm", "ts", "pg", "fg", "fa", "fd", "v1", "v2", "pj", "ss", "sm", "sp",
    "sa", "st", "sw", "sx", "sy", "sz", "us", "um", "up", "ua", "ut", "uw", "ux", "uy", "uz", "t2",
    "tp", "ti", "da", "fm", "sl", "ul", "dc", "rc", "pv", "pn", "pd", "n.", "n,", "n;", "nx", "ny"};

/// The codes that stand for a value of their own, by their place in kCodes (the unit codes have
/// theirs in kUnitCodes).
enum PvCode : int
{
    kPvYear2 = 0,             // "dy"
    kPvMonth = 1,             // "dm"
    kPvDay = 2,               // "dd"
    kPvHour12 = 3,            // "th"
    kPvMinute = 4,            // "tm"
    kPvSecond = 5,            // "ts"
    kPvPageName = 6,          // "pg"
    kPvGeoFile = 7,           // "fg"
    kPvTable = 8,             // "fa"
    kPvPointTable = 9,        // "fd"
    kPvTheme1 = 10,           // "v1"
    kPvTheme2 = 11,           // "v2"
    kPvProjection = 12,       // "pj"
    kPvHour24 = 31,           // "t2"
    kPvMorningAfternoon = 32, // "tp"
    kPvTimeTemplate = 33,     // "ti"
    kPvDateTemplate = 34,     // "da"
    kPvProject = 35,          // "fm"
    kPvYear4 = 38,            // "dc"
    kPvRecordCount = 39,      // "rc"
    kPvVersion = 40,          // "pv"
    kPvProgramName = 41,      // "pn"
    kPvDescription = 42,      // "pd"
    kPvDecimalChar = 43,      // "n."
    kPvThousandsChar = 44,    // "n,"
    kPvListSepChar = 45,      // "n;"
    kPvAxisX = 46,            // "nx"
    kPvAxisY = 47,            // "ny"
};
// PvCode and kUnitCodes refer to places in kCodes, so inserting or removing a code shifts every
// later number. These checks catch most such shifts, but not a swap between two unchecked places.
static_assert(std::string_view(kCodes[kPvProjection]) == "pj" &&
              std::string_view(kCodes[kPvHour24]) == "t2" && std::string_view(kCodes[kPvYear4]) == "dc" &&
              std::string_view(kCodes[kPvAxisY]) == "ny");

// The longest program texts that the variables give.
constexpr std::size_t kVersionMax = 7;
constexpr std::size_t kProgramNameMax = 29;
constexpr std::size_t kDescriptionMax = 59;

int FindCode(char a, char b)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    const char la = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
    const char lb = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (kCodes[i][0] == la && kCodes[i][1] == lb)
            return static_cast<int>(i);
    return -1;
}

/// Unit items of the codes 13 to 30 and 36, 37: in a plain-units map, and otherwise.
struct UnitCode
{
    int code;
    // -2 is a scale text as well: "ss" holds -1 and "us" holds -2, which UnitValue turns into
    // PvScaleText(true) and PvScaleText(false).
    int plain; // -1: the scale text
    int other;
};
// For example "sm" is code 14 and asks for item 6 in a plain-units map and for item 3 otherwise.
constexpr UnitCode kUnitCodes[] = {{13, -1, 15}, {14, 6, 3},   {15, 9, 9},   {16, 21, 18}, {17, 12, 12},
                                   {18, 3, 3},   {19, 18, 18}, {20, 6, 6},   {21, 21, 21}, {22, -2, 16},
                                   {23, 7, 4},   {24, 10, 10}, {25, 22, 19}, {26, 13, 13}, {27, 4, 4},
                                   {28, 19, 19}, {29, 7, 7},   {30, 22, 22}, {36, 24, 24}, {37, 25, 25}};

constexpr int kPlainUnits = 2;
constexpr int kLatLong = 1;

std::string Msg(MessageNumber n, std::size_t max = std::string::npos)
{
    return MsgText(n).substr(0, max);
}

int ProjectionKind()
{
    // Without a callback the kind is 0, which is neither plain units nor latitude and longitude.
    return S().sources.projectionKind ? S().sources.projectionKind() : 0;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string TitleCase(std::string s)
{
    bool start = true;
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
        // Any character that is not a letter or digit starts a new word, while a digit does not:
        // "AREA 2B" becomes "Area 2b" and "POP_DENSITY" becomes "Pop_Density".
        start = std::isalnum(u) == 0;
    }
    return s;
}

std::string FileName(int which, MessageNumber none)
{
    const auto& f = S().sources.fileName;
    // The message text stands in both when no callback is installed and when the callback has no
    // name to give; it keeps its own case.
    if (f)
        if (auto name = f(which))
            return Upper(*name);
    return Msg(none);
}

std::string UnitItem(int item)
{
    return S().sources.unitItem ? S().sources.unitItem(item) : std::string();
}

std::string Two(int v)
{
    return fmt::format("{:02d}", v);
}

std::string ValueOf(int code, const std::tm& now, std::size_t size);

std::string Template(int setting, int base, const std::tm& now, std::size_t size)
{
    std::string out;
    // The setting picks a message in the template group: time setting 1 gives 18176 | 23 = 18199.
    // The template goes through PvExpand again, so its text must not lead back to "ti" or "da", or
    // the calls would never end. The nested call reads the clock itself.
    PvExpand(MsgText(MessageNumber{static_cast<std::uint16_t>(kTemplateGroup | (setting + base))}), out,
             size);
    (void)now;
    return out;
}

/// The value of a code of the clock or the calendar; nothing for the other codes.
std::optional<std::string> ClockValue(int code, const std::tm& now, std::size_t size)
{
    const PvSources& src = S().sources;
    switch (code) {
    case kPvYear2:
        // tm_year counts from 1900, so 2005 is 105 and gives "05".
        return Two(now.tm_year % 100);
    case kPvMonth:
        return Two(now.tm_mon + 1);
    case kPvDay:
        return Two(now.tm_mday);
    case kPvHour12:
        return Two(now.tm_hour > 12 ? now.tm_hour - 12 : now.tm_hour);
    case kPvMinute:
        return Two(now.tm_min);
    case kPvSecond:
        return Two(now.tm_sec);
    case kPvHour24:
        return Two(now.tm_hour);
    case kPvMorningAfternoon:
        return Msg(now.tm_hour >= 12 ? kMsgPvAfternoon : kMsgPvMorning);
    case kPvTimeTemplate:
        return Template(src.timeTemplate ? src.timeTemplate() : 0, kTimeTemplateBase, now, size);
    case kPvDateTemplate:
        return Template(src.dateTemplate ? src.dateTemplate() : 0, kDateTemplateBase, now, size);
    case kPvYear4:
        return fmt::format("{:04d}", now.tm_year + 1900);
    default:
        return std::nullopt;
    }
}

/// The unit item or scale text of a unit code; nothing for the other codes.
std::optional<std::string> UnitValue(int code)
{
    const bool plain = ProjectionKind() == kPlainUnits;
    for (const UnitCode& u : kUnitCodes) {
        if (u.code != code)
            continue;
        // The negative markers have to be caught before UnitItem, which would otherwise be asked
        // for item -1 or -2.
        if (plain && u.plain == -1)
            return PvScaleText(true);
        if (plain && u.plain == -2)
            return PvScaleText(false);
        return UnitItem(plain ? u.plain : u.other);
    }
    return std::nullopt;
}

std::string ValueOf(int code, const std::tm& now, std::size_t size)
{
    // The unit, clock and remaining codes do not overlap, so the order of the three lookups does
    // not affect the result.
    if (std::optional<std::string> unit = UnitValue(code))
        return *std::move(unit);
    if (std::optional<std::string> clock = ClockValue(code, now, size))
        return *std::move(clock);
    const PvSources& src = S().sources;
    switch (code) {
    case kPvPageName:
        return S().pageName;
    case kPvGeoFile:
        return FileName(kPvFileGeographic, kMsgPvNoGeoFile);
    case kPvTable:
        return FileName(kPvFileTable, kMsgPvNoTable);
    case kPvPointTable:
        return FileName(kPvFilePointTable, kMsgPvNoPointTable);
    case kPvTheme1:
    case kPvTheme2:
        // The difference gives the callback 0 for the first theme and 1 for the second.
        return src.themeVariable ? TitleCase(src.themeVariable(code - kPvTheme1)) : std::string();
    case kPvProjection:
        return src.projectionName ? src.projectionName() : std::string();
    case kPvProject:
        return FileName(kPvFileProject, kMsgPvNoProject);
    case kPvRecordCount:
        return fmt::format("{}", S().recordCount);
    case kPvVersion:
        return Msg(kMsgProgramVersion, kVersionMax);
    case kPvProgramName:
        return Msg(kMsgProgramName, kProgramNameMax);
    case kPvDescription:
        return Msg(kMsgProgramDescription, kDescriptionMax);
    case kPvDecimalChar:
        return std::string(1, StrDecimalChar());
    case kPvThousandsChar:
        return std::string(1, StrThousandsChar());
    case kPvListSepChar:
        return std::string(1, StrListSepChar());
    case kPvAxisX:
        return Msg(ProjectionKind() == kLatLong ? kMsgPvAxisLongitude : kMsgPvAxisX);
    case kPvAxisY:
        return Msg(ProjectionKind() == kLatLong ? kMsgPvAxisLatitude : kMsgPvAxisY);
    default:
        return {};
    }
}

std::tm Now()
{
    // An installed clock takes precedence over the system's local time.
    if (S().sources.now)
        return S().sources.now();
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// What may stand between a variable's '@' and its code: '<' lower case, '>' upper case, '-' the
/// value absorbs the text after it up to its width, and the width.
struct VarFlags
{
    bool lower = false, upper = false, absorb = false;
    int width = kNoWidth;
};

/// Reads the flags and width from j on; j ends at the code.
VarFlags ReadFlags(const std::string& work, std::size_t& j)
{
    constexpr int kWidthDigitsEnd = 10000; // no further digit once the width has five
    const std::size_t n = work.size();
    VarFlags f;
    // The flags are recognised only in this order, so in "@-<pg" the '<' is not a flag and no code
    // is found.
    if (j < n && work[j] == '<') {
        f.lower = true;
        ++j;
    }
    if (j < n && work[j] == '>') {
        f.upper = true;
        ++j;
    }
    if (j < n && work[j] == '-') {
        f.absorb = true;
        ++j;
    }
    int width = 0;
    bool hasWidth = false;
    while (j < n && IsDigit(work[j]) && width < kWidthDigitsEnd) {
        width = width * 10 + (work[j++] - '0');
        hasWidth = true;
    }
    // A written width of 0 differs from none at all: it cuts the value to nothing, while no width
    // leaves the limit at kNoWidth.
    if (hasWidth)
        f.width = width;
    return f;
}

/// The value in the flags' case, cut to their width.
std::string Shaped(std::string value, const VarFlags& f)
{
    for (char& c : value) {
        const auto u = static_cast<unsigned char>(c);
        // With both case flags set, lower case wins.
        if (f.lower)
            c = static_cast<char>(std::tolower(u));
        else if (f.upper)
            c = static_cast<char>(std::toupper(u));
    }
    if (value.size() > static_cast<std::size_t>(f.width))
        value.resize(static_cast<std::size_t>(f.width));
    return value;
}

/// One pass over the work text; true when it reached the end.
bool Pass(const std::string& work, std::string& out, std::size_t size, bool& expanded,
          std::optional<std::tm>& now)
{
    bool dropped = false;
    out.clear();
    // One character of size is held back, so the output has at most size - 1. A size of 0 would
    // wrap around, which is why PvExpand handles it first.
    std::size_t room = size - 1;
    std::size_t i = 0;
    const std::size_t n = work.size();
    while (i < n && room > 0) {
        if (work[i] != '@') {
            out += work[i++];
            --room;
            continue;
        }
        // A doubled '@' gives a single one and does not by itself call for another pass.
        if (i + 1 < n && work[i + 1] == '@') {
            out += '@';
            --room;
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        const VarFlags flags = ReadFlags(work, j);
        // A code needs two characters, so an '@' too near the end of the text is treated as
        // unknown.
        const int code = j + 1 < n ? FindCode(work[j], work[j + 1]) : -1;
        // For an unknown code only the '@' and its flags are copied here, and the loop goes on
        // with the characters after them: in "a@zz" the '@' goes out first and "zz" follows as
        // plain text.
        if (code < 0) {
            const std::size_t length = j - i;
            if (length <= room) {
                out.append(work, i, length);
                room -= length;
            }
            i = j;
            continue;
        }
        // The clock is read at the first variable and kept by PvExpand across its passes, so a
        // minute and a second in one text belong to the same moment.
        if (!now)
            now = Now();
        const std::string value = Shaped(ValueOf(code, *now, size), flags);
        j += 2;
        // The width counts from the '@' in the source. "@-10pg" is 6 characters long, so the next
        // 4 are swallowed too and a layout drawn with 10 columns keeps its place. The value is not
        // padded.
        if (flags.absorb)
            while (j - i < static_cast<std::size_t>(flags.width) && j < n)
                ++j;
        // A value goes in whole or not at all: with room for 5, one of 4 characters is added and
        // one of 5 is left out.
        if (value.size() < room) {
            out += value;
            room -= value.size();
        } else {
            dropped = true; // a value left out is a text cut short, as a full output is
        }
        expanded = true;
        i = j;
    }
    return i >= n && !dropped;
}

} // namespace

void PvInstallSources(PvSources sources)
{
    // Replaces the whole set, so a callback left empty in the new one falls back even if it was
    // set before.
    S().sources = std::move(sources);
}

void PvReset()
{
    // Drops the callbacks too, so sources must be installed again afterwards.
    S() = PvState{};
}

bool PvExpand(std::string_view source, std::string& output, std::size_t size)
{
    if (size == 0) {
        output.clear();
        return source.empty();
    }
    std::string work(source.substr(0, std::min(kWorkSize, size) - 1));
    std::optional<std::tm> now;
    bool complete = true;
    // The limit ends texts that keep producing themselves, such as a page name of "@pg". Variables
    // still left then stay in the output as text, and the limit alone does not make the result
    // incomplete.
    for (int pass = 0; pass < kPvMaxPasses; ++pass) {
        bool expanded = false;
        std::string out;
        // Pass stands on the left of && so that it runs even after an earlier pass was cut short;
        // the result stays false from then on.
        complete = Pass(work, out, size, expanded, now) && complete;
        work = std::move(out);
        if (!expanded)
            break;
    }
    output = std::move(work);
    return complete;
}

std::string PvExpandString(std::string_view source)
{
    std::string out;
    // The error is only recorded; the caller still gets the shortened text, at most 255
    // characters.
    if (!PvExpand(source, out, kWorkSize))
        ErrSet(kErrExpandString, std::string("Expand String"), ErrArgKind::Text);
    return out;
}

void PvSetPageName(std::optional<std::string_view> name)
{
    constexpr std::size_t kPageNameMax = 9;
    // No name gives the message text, while an empty name stays empty. Both are cut to 9
    // characters, and the copy into a string is made within this statement, before any temporary
    // text is gone.
    S().pageName =
        std::string(name ? *name : std::string_view(MsgText(kMsgPvNoPageName))).substr(0, kPageNameMax);
}

void PvSetRecordCount(std::int32_t count)
{
    S().recordCount = count;
}

std::string PvScaleText(bool flag)
{
    const bool metric = UnitFactorIsMetric(UnitFactor(kUnitCoordinate));
    // True selects the fraction form and false the form in words, each in a metric and another
    // version according to the coordinate unit.
    if (flag)
        return MsgText(metric ? kMsgPvScaleFractionMetric : kMsgPvScaleFraction);
    return MsgText(metric ? kMsgPvScaleWordsMetric : kMsgPvScaleWords);
}
