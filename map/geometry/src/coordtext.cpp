// Display and parsing of coordinates.
#include "geometry/coordtext.h"

#include "geometry/coordsys.h"
#include "geometry/numeric.h"
#include "sys/numtext.h"
#include "sys/strbuf.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t kMicroPerDegree = 1000000;
constexpr int kMostDecimals = 8;
// Matches the field width of 10 in CrdFormatDecimals. A text longer than this has outgrown the
// field and costs a decimal.
constexpr std::size_t kWidestDecimalText = 10;
constexpr std::size_t kParseTextMax = 79;
constexpr double kMaxDegreesRead = 200.0;
// Serves as the limit for seconds too. The test is inclusive, so 60 itself is accepted.
constexpr double kMaxMinutesRead = 60.0;
constexpr char kAltDegreeSign = '\xF8';
// Indexed by letterBase plus the sign: 0 and 1 give E and W, 2 and 3 give N and S. The order must
// stay as it is.
constexpr std::string_view kHemispheres = "EWNS";

std::string LTrim(std::string text)
{
    return StrTrimLeft(text);
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

/// The number at the start of a text (after blanks and a '+'); 0 when there is none. Only digits,
/// a sign, a point and an exponent make a number: "INF" and "NAN" are words like any other, so a
/// typed text never yields a value that is not finite.
double LeadingNumber(std::string_view text)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return 0.0;
    // std::from_chars accepts a minus but no leading plus, so the plus is stepped over here.
    if (text[at] == '+')
        ++at;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // Whatever follows the number is ignored, so "12abc" gives 12. A value out of range gives 0,
    // the same as no number.
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Reading stops at the first character that is not a digit, so "12.7" gives 12. A number too large
// for 32 bits gives 0; it is not clamped.
std::int32_t LeadingInteger(std::string_view text)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return 0;
    if (text[at] == '+')
        ++at;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == kAltDegreeSign || c == '"' || c == '\'';
}

// Runs of separators produce no empty tokens. The tokens are views into the text, so the caller's
// string must outlive them and stay unchanged.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSeparator(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsSeparator(text[at]))
            ++at;
        if (at > start)
            tokens.push_back(text.substr(start, at - start));
    }
    return tokens;
}

// letterBase is 0 for a longitude and 2 for a latitude. The sign shows only as the letter:
// -1500000 with base 0 reads 1 degree 30 minutes W.
std::string DmsText(std::int32_t v, std::size_t letterBase)
{
    const DmsValue dms = CrdSplitDms(v);
    return fmt::format("{:4d}{}{:2d}'{:5.2f}\"{}", dms.degrees, kDegreeSign, dms.minutes, dms.seconds,
                       kHemispheres[letterBase + static_cast<std::size_t>(dms.negative)]);
}

// Only meaningful while MapInUnits() holds. Display multiplies stored coordinates by this factor
// and parsing divides by it.
double UnitFactor()
{
    return MapProjection().def.param[kParamUnitFactor];
}

bool MapInUnits()
{
    return MapProjection().kind == ProjectionKind::Units;
}

} // namespace

DmsValue CrdSplitDms(std::int32_t v)
{
    // Whole degrees and minutes come from the integer itself, so no rounding can push a part over.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(v));
    const std::int64_t minutesMicro = (magnitude % kMicroPerDegree) * 60;
    DmsValue dms;
    dms.negative = v < 0 ? 1 : 0;
    dms.degrees = static_cast<std::int16_t>(magnitude / kMicroPerDegree);
    dms.minutes = static_cast<std::int16_t>(minutesMicro / kMicroPerDegree);
    auto seconds = static_cast<float>(static_cast<double>(minutesMicro % kMicroPerDegree) * 60.0 / 1e6);
    seconds = static_cast<float>(*DblToInt32(seconds * 100.0 + 0.5) * 0.01);
    // Rounding to hundredths can still bring the seconds to 60, so the carry has to run upwards,
    // seconds before minutes. 1999999 splits into 1 degree, 59 minutes and 59.9964 seconds, which
    // rounds to 60.00 and ends as 2 degrees 0 minutes 0 seconds.
    if (seconds >= 60.0f) {
        ++dms.minutes;
        seconds -= 60.0f;
    }
    if (dms.minutes >= 60) {
        ++dms.degrees;
        dms.minutes = static_cast<std::int16_t>(dms.minutes - 60);
    }
    dms.seconds = seconds;
    return dms;
}

// The sign is applied after the sum because the parts are magnitudes. A hundredth of a second is
// about 2.8 millionths of a degree, so a value that went through CrdSplitDms may come back a few
// units off.
std::int32_t CrdJoinDms(DmsValue dms)
{
    double v = dms.degrees + dms.minutes / 60.0 + static_cast<double>(dms.seconds) / 3600.0;
    if (dms.negative != 0)
        v = -v;
    return DblToInt32Clamped(v * 1e6, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
}

// Both texts get the same number of decimals, the most that lets the wider one fit. For -98.5 and
// 1234.5 that is five: "-98.50000" and "1234.50000", the latter exactly 10 characters. If even
// zero decimals are too wide, the long text is kept.
CoordTexts CrdFormatDecimals(double x, double y)
{
    CoordTexts texts;
    for (int n = kMostDecimals; n >= 0; --n) {
        texts.x = LTrim(fmt::format("{:10.{}f}", x, n));
        texts.y = LTrim(fmt::format("{:10.{}f}", y, n));
        if (texts.x.size() <= kWidestDecimalText && texts.y.size() <= kWidestDecimalText)
            break;
    }
    StrNumToUser(texts.x);
    StrNumToUser(texts.y);
    return texts;
}

// The return value is the mode really used, which differs from the requested one when the map is
// in units. No projection happens here: for Dms and Decimal the point must already be in
// millionths of a degree.
int CrdFormatPoint(MapPoint p, CoordTexts& texts, CoordTextMode mode)
{
    if (MapInUnits()) {
        texts = CrdFormatDecimals(p.x * UnitFactor(), p.y * UnitFactor());
        return static_cast<int>(CoordTextMode::MapUnits);
    }
    switch (mode) {
    case CoordTextMode::Dms:
        texts = {DmsText(p.x, 0), DmsText(p.y, 2)};
        StrNumToUser(texts.x);
        StrNumToUser(texts.y);
        return static_cast<int>(CoordTextMode::Dms);
    case CoordTextMode::Decimal:
        texts = CrdFormatDecimals(p.x / 1e6, p.y / 1e6);
        return static_cast<int>(CoordTextMode::Decimal);
    case CoordTextMode::MapUnits:
        break;
    }
    texts = CrdFormatDecimals(p.x, p.y);
    return static_cast<int>(CoordTextMode::MapUnits);
}

// Takes a point on the map plane and converts it only when degrees are to be shown. The point goes
// unconverted to CrdFormatPoint for map units, and on a map in units, where the requested mode has
// no effect.
int CrdFormatMapPoint(MapPoint p, CoordTexts& texts, CoordTextMode mode)
{
    MapPoint shown = p;
    if (!MapInUnits() && mode != CoordTextMode::MapUnits)
        CrdMapToGeo(MapProjection(), p, shown); // a failed conversion shows the substitute point
    return CrdFormatPoint(shown, texts, mode);
}

// The first of the letters marks the positive side and the second the negative, both in capitals
// since the text is raised to capitals first. Returns 1 when read, or 0 with out left untouched.
int CrdParseDms(std::string_view text, std::string_view letters, DmsValue& out)
{
    std::string copy(text.substr(0, kParseTextMax));
    for (char& c : copy)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    bool negative = false;
    if (const auto at = copy.find_first_of(letters); at != std::string::npos) {
        negative = letters.size() > 1 && copy[at] == letters[1];
        // The letter becomes a blank instead of being removed, so that it still separates: "12W30"
        // reads as 12 and 30.
        copy[at] = ' ';
    }
    const auto tokens = Tokens(copy);
    if (tokens.empty())
        return 0;
    // Missing parts stay 0 and tokens after the third are ignored. A token without a number counts
    // as 0, since LeadingNumber reports no failure.
    double values[3] = {0.0, 0.0, 0.0};
    const std::size_t count = std::min<std::size_t>(tokens.size(), 3);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = LeadingNumber(tokens[i]);
    // A minus turns the side round instead of setting it, so "-12 W" means 12 degrees east.
    if (values[0] < 0.0) {
        negative = !negative;
        values[0] = -values[0];
    }
    values[1] = std::fabs(values[1]);
    values[2] = std::fabs(values[2]);
    if (values[0] > kMaxDegreesRead || values[1] > kMaxMinutesRead || values[2] > kMaxMinutesRead)
        return 0;
    // A single number is decimal degrees: "12.5" becomes 12500000 and splits into 12 degrees 30
    // minutes. The limit of 200 degrees keeps the product well inside 32 bits.
    if (count == 1) {
        const double micro = (negative ? -values[0] : values[0]) * 1e6;
        out = CrdSplitDms(*DblToInt32(micro));
        return 1;
    }
    // With two or three numbers only the seconds keep a fraction; degrees and minutes are stored
    // as whole numbers.
    out.degrees = static_cast<std::int16_t>(*DblToInt32(values[0]));
    out.minutes = static_cast<std::int16_t>(*DblToInt32(values[1]));
    out.seconds = static_cast<float>(values[2]);
    out.negative = negative ? 1 : 0;
    return 1;
}

// The result combines kPointReadX and kPointReadY, so one coordinate can succeed without the
// other. In the degree modes an unread coordinate is 0.
int CrdParsePoint(MapPoint& out, std::string_view tx, std::string_view ty, CoordTextMode mode)
{
    if (mode != CoordTextMode::MapUnits && !MapInUnits()) {
        int result = 0;
        DmsValue dms;
        out.x = 0;
        out.y = 0;
        if (CrdParseDms(tx, "EW", dms) == 1) {
            out.x = CrdJoinDms(dms);
            result |= kPointReadX;
        }
        if (CrdParseDms(ty, "NS", dms) == 1) {
            out.y = CrdJoinDms(dms);
            result |= kPointReadY;
        }
        return result;
    }
    if (MapInUnits()) {
        // The inverse of the scaling in CrdFormatPoint, so the factor must not be zero. Results
        // are clamped to the coordinate range.
        const double factor = UnitFactor();
        out.x = DblToInt32Clamped(LeadingNumber(tx) / factor + 0.5, kCoordMin, kCoordMax);
        out.y = DblToInt32Clamped(LeadingNumber(ty) / factor + 0.5, kCoordMin, kCoordMax);
    } else {
        out.x = LeadingInteger(tx);
        out.y = LeadingInteger(ty);
    }
    // Here a flag means only that the text was not blank; a word without a number sets it and
    // reads as 0.
    return (IsBlank(tx) ? 0 : kPointReadX) | (IsBlank(ty) ? 0 : kPointReadY);
}

// Unless both coordinates were read, out becomes {0, 0}, even if one of them was good. The result
// tells what was read from the texts, not how the projection went.
int CrdParseMapPoint(MapPoint& out, std::string_view tx, std::string_view ty, CoordTextMode mode)
{
    MapPoint read;
    const int result = CrdParsePoint(read, tx, ty, mode);
    if (result != kPointReadBoth) {
        out = {0, 0};
        return result;
    }
    if (mode == CoordTextMode::MapUnits || MapInUnits())
        out = read;
    else
        CrdGeoToMap(MapProjection(), read, out);
    return result;
}
