// Display units: measured values (distances, lengths, areas) are kept in internal units and shown
// in the unit the user chose for each kind of measure.
//
// Each kind of measure has a code 0 to 8; code 0 is neutral and keeps factor 1. The preferences
// set, per code, the factor (internal units per display unit), the unit's name and its picture (a
// printf format, or an xBase picture holding '#'). Conversion happens only while the conversion
// switch is on: the expression bridge and the display-unit reads of the map database switch it on
// around their work, and the command-line option that disables unit conversion switches it off
// for good. Values of magnitude 1.0e35 or more (the missing and overflow numbers) are never
// converted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kUnitCodeCount = 9;

/// Measure codes with a special rule.
inline constexpr std::uint16_t kUnitNeutral = 0;
inline constexpr std::uint16_t kUnitDistance = 1; // becomes kUnitProjectedDistance in mode 2
inline constexpr std::uint16_t kUnitProjectedDistance = 2;
inline constexpr std::uint16_t kUnitPage = 3; // page lengths
inline constexpr std::uint16_t kUnitCoordinate = 5;
inline constexpr std::uint16_t kUnitArea = 6; // becomes kUnitProjectedArea in mode 2
inline constexpr std::uint16_t kUnitProjectedArea = 7;

/// The coordinate display mode of the map database: degrees, minutes and seconds; decimal
/// degrees; or projected units.
enum class CoordDisplayMode : std::uint8_t
{
    Dms = 0,
    Degrees = 1,
    Projected = 2,
};

/// What the units need from the layers above them; start-up installs it.
struct UnitServices
{
    /// The map database's coordinate display mode; Dms when not installed.
    std::function<CoordDisplayMode()> coordDisplayMode;
    /// Formats a value with an xBase picture (TRANSFORM) for the current record of a geographic
    /// layer, in the user's number form. When it is not installed, or gives nothing, the value is
    /// formatted with "%.10g".
    std::function<std::optional<std::string>(double value, std::string_view picture)> formatPicture;
};

void UnitInstallServices(UnitServices services);

/// Sets the unit of measure code 1 to 8 (the preferences); other codes are ignored. The unit of
/// page lengths (code 3) is also the one dialogs show page lengths in (DlgSetPageUnit).
void UnitSetUnit(std::uint16_t code, double factor, std::string_view name, std::string_view picture);

/// Restores the factors that hold before the preferences are applied, empty names and pictures,
/// and the conversion switch off (0).
void UnitReset();

/// The factor and the name of a code's unit (a code outside 0 to 8 has factor 1 and no name).
double UnitFactor(std::uint16_t code);
std::string UnitName(std::uint16_t code);

/// Whether a unit's factor (internal units per display unit) is one of the two metric ones, 100
/// and 100000, whose page and projected values are given in centimetres rather than inches.
bool UnitFactorIsMetric(double factor);

/// The code to use in the current coordinate display mode: in projected mode code 1 becomes 2 and
/// code 6 becomes 7; all others stay.
std::uint16_t UnitForMode(std::uint16_t code);

/// x in the display unit of code while the switch is on; x itself when it is off or |x| ≥ 1.0e35.
double UnitConvertValue(double x, std::uint16_t code);

/// x converted and formatted with its unit's picture, in the user's number form (at most 49
/// characters). |x| ≥ 1.0e30 is written as it is with "%.10g"; code 5 in projected mode is
/// divided by 2.54 when its factor is 100 or 100000 and written with "%.10g". The switch does not
/// matter here.
std::string UnitFormatValue(double x, std::uint16_t code);

/// Sets the conversion switch to 1 (on) or 0 (off) unless it is -1 (off for good). -1 itself sets
/// it off for good.
void UnitConvEnable(int state);

/// The current state of the conversion switch: 1, 0 or -1.
int UnitConvState();

/// A page length in inches in the display unit of page lengths (whose factor is metres per unit;
/// a factor of 0 counts as 1).
inline constexpr double kMetresPerInch = 0.0254;
double UnitPageToDisplay(double x);

/// Switches unit conversion on for its lifetime (unless it is off for good) and back to what it
/// was after: off, except inside another such window (a field read in display units during an
/// expression evaluation), which must not find conversion switched off under it.
class UnitConversionScope
{
public:
    UnitConversionScope() : previous_(UnitConvState()) { UnitConvEnable(1); }
    ~UnitConversionScope() { UnitConvEnable(previous_ == 1 ? 1 : 0); }
    UnitConversionScope(const UnitConversionScope&) = delete;
    UnitConversionScope& operator=(const UnitConversionScope&) = delete;

private:
    int previous_;
};
