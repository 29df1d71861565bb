// Coordinates as the user reads and types them: degrees, minutes and seconds with hemisphere
// letters, decimal degrees, or map units. Texts are Windows-1252 bytes (the degree sign is the
// byte 0xB0) with '.' as the decimal point; a map in plain units ("UNIT") always shows its units.
#pragma once

#include "geometry/types.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class CoordTextMode : int
{
    Dms = 0,
    Decimal = 1,
    MapUnits = 2,
};

struct DmsValue
{
    std::int16_t degrees = 0;
    std::int16_t minutes = 0;
    float seconds = 0.0f;
    std::int16_t negative = 0; // 1 for a negative value; the three parts are never negative

    bool operator==(const DmsValue&) const = default;
};

/// The two texts of a point.
struct CoordTexts
{
    std::string x;
    std::string y;
};

inline constexpr char kDegreeSign = '\xB0';

/// Millionths of a degree as degrees, minutes and seconds to the nearest hundredth.
DmsValue CrdSplitDms(std::int32_t v);

/// Degrees, minutes and seconds as millionths of a degree (limited to the 32-bit range).
std::int32_t CrdJoinDms(DmsValue dms);

/// Both values with the most decimals (8 down to 0) for which each text has at most 10 characters.
CoordTexts CrdFormatDecimals(double x, double y);

/// Formats a latitude / longitude or plain-unit point; returns the mode used.
int CrdFormatPoint(MapPoint p, CoordTexts& texts, CoordTextMode mode);

/// Formats a point in the map's coordinates (converted to latitude / longitude unless the map is
/// in plain units or the mode is MapUnits); returns the mode used.
int CrdFormatMapPoint(MapPoint p, CoordTexts& texts, CoordTextMode mode);

/// Reads degrees (and minutes and seconds) with an optional hemisphere letter of the pair ("EW" or
/// "NS", the second one negative); 1 valid, 0 invalid.
int CrdParseDms(std::string_view text, std::string_view letters, DmsValue& out);

/// Reads two texts into a point: kPointReadX when x was read, kPointReadY when y was read.
int CrdParsePoint(MapPoint& out, std::string_view tx, std::string_view ty, CoordTextMode mode);
inline constexpr int kPointReadX = 1;
inline constexpr int kPointReadY = 2;
inline constexpr int kPointReadBoth = kPointReadX | kPointReadY;

/// As CrdParsePoint, then into the map's coordinates; (0, 0) unless both were read.
int CrdParseMapPoint(MapPoint& out, std::string_view tx, std::string_view ty, CoordTextMode mode);
