// Unit factors, names and pictures per measure code; see units.h.
#include "sys/units.h"

#include "platform/dlgschema.h"
#include "sys/numtext.h"
#include "sys/strformat.h"

#include <array>
#include <cmath>

namespace {

// Keeps a factor, a name and a picture for each measure code and turns stored values into display
// values by dividing by the factor. Distance and area codes are swapped for their projected
// counterparts when the installed services report projected display. The table, the conversion
// switch and the optional hooks live in one shared state object, and built-in behaviour takes over
// where a hook is unset. Changes to the page unit are passed on to the dialogs at once.
constexpr std::array<double, kUnitCodeCount> kInitialFactors{1.0,     1.0, 1.0, 0.001, 1.0,
                                                             63360.0, 1.0, 1.0, 0.001};
constexpr double kNeverConverted = 1.0e35;
constexpr double kWrittenAsIs = 1.0e30;
constexpr double kInchCentimetres = 2.54;
constexpr std::size_t kMaxUnitText = 49;
constexpr const char* kPlainFormat = "%.10g";

struct Unit
{
    double factor = 1.0;
    std::string name;
    std::string picture;
};

struct UnitState
{
    std::array<Unit, kUnitCodeCount> units;
    int conversion = 0;
    UnitServices services;

    UnitState()
    {
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i].factor = kInitialFactors[i];
    }
};

UnitState state;

const Unit* UnitOf(std::uint16_t code)
{
    return code < kUnitCodeCount ? &state.units[code] : nullptr;
}

CoordDisplayMode Mode()
{
    return state.services.coordDisplayMode ? state.services.coordDisplayMode() : CoordDisplayMode::Dms;
}

std::string Plain(double x)
{
    std::string text = StrPrintf(kPlainFormat, x);
    return StrNumToUser(text);
}

// A picture containing # goes to the formatPicture hook, whose text is returned unchanged; without
// a hook or a result the plain form is used. Other pictures are printf formats, with the plain
// form standing in for an empty picture or empty output.
std::string WithPicture(double x, const std::string& picture)
{
    if (picture.find('#') != std::string::npos) {
        if (state.services.formatPicture)
            if (std::optional<std::string> text = state.services.formatPicture(x, picture))
                return *text;
        return Plain(x);
    }
    if (picture.empty())
        return Plain(x);
    std::string text = StrPrintf(picture, x);
    return text.empty() ? Plain(x) : StrNumToUser(text);
}

/// Dialogs show page lengths (thousandths of an inch) in the unit of code 3.
void TellDialogsThePageUnit()
{
    const Unit& page = state.units[kUnitPage];
    const double metres = page.factor != 0.0 ? page.factor : 1.0;
    // The factor in metres is divided by the metres in a thousandth of an inch: 0.001 gives about
    // 39.37.
    DlgSetPageUnit({metres / (kMetresPerInch / 1000.0), page.name});
}

} // namespace

void UnitInstallServices(UnitServices services)
{
    state.services = std::move(services);
}

void UnitSetUnit(std::uint16_t code, double factor, std::string_view name, std::string_view picture)
{
    if (code == kUnitNeutral || code >= kUnitCodeCount)
        return;
    state.units[code] = {factor, std::string(name), std::string(picture)};
    if (code == kUnitPage)
        TellDialogsThePageUnit();
}

void UnitReset()
{
    // The hooks are moved out before the state is rebuilt, which would otherwise drop them;
    // factors, names, pictures and the conversion switch return to their initial values.
    UnitServices services = std::move(state.services);
    state = UnitState{};
    state.services = std::move(services);
    TellDialogsThePageUnit();
}

double UnitFactor(std::uint16_t code)
{
    const Unit* unit = UnitOf(code);
    return unit ? unit->factor : 1.0;
}

std::string UnitName(std::uint16_t code)
{
    const Unit* unit = UnitOf(code);
    return unit ? unit->name : std::string{};
}

std::uint16_t UnitForMode(std::uint16_t code)
{
    if (Mode() != CoordDisplayMode::Projected)
        return code;
    if (code == kUnitDistance)
        return kUnitProjectedDistance;
    if (code == kUnitArea)
        return kUnitProjectedArea;
    return code;
}

double UnitConvertValue(double x, std::uint16_t code)
{
    // Division happens only while the switch is exactly 1.
    if (std::fabs(x) >= kNeverConverted || state.conversion != 1)
        return x;
    return x / UnitFactor(UnitForMode(code));
}

bool UnitFactorIsMetric(double factor)
{
    constexpr double kCentimetreFactor = 100, kKilometreFactor = 100000;
    return factor == kCentimetreFactor || factor == kKilometreFactor;
}

std::string UnitFormatValue(double x, std::uint16_t code)
{
    std::string text;
    if (std::fabs(x) >= kWrittenAsIs) {
        text = Plain(x);
    } else if (code == kUnitCoordinate && Mode() == CoordDisplayMode::Projected) {
        const double factor = UnitFactor(kUnitCoordinate);
        // The factor only decides whether to divide by 2.54: with factor 100, a value of 254
        // prints as 100, with a non-metric factor as 254.
        text = Plain(x / (UnitFactorIsMetric(factor) ? kInchCentimetres : 1.0));
    } else {
        const std::uint16_t used = UnitForMode(code);
        const Unit* unit = UnitOf(used);
        text = WithPicture(x / UnitFactor(used), unit ? unit->picture : std::string{});
    }
    if (text.size() > kMaxUnitText)
        text.resize(kMaxUnitText);
    return text;
}

void UnitConvEnable(int value)
{
    // A value of -1 sticks: later calls change nothing until UnitReset puts the switch back to 0.
    if (state.conversion != -1)
        state.conversion = value;
}

int UnitConvState()
{
    return state.conversion;
}

// With a factor of 0.001, 11 inches become 0.2794 metres and are returned as 279.4.
double UnitPageToDisplay(double x)
{
    // Page lengths are kept in metres: inches go to metres first, then into the display unit.
    const double factor = UnitFactor(kUnitPage);
    return x * kMetresPerInch / (factor != 0.0 ? factor : 1.0);
}
