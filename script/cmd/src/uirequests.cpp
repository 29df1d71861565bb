// Requests that work the user interface as a user would: menu commands, toolbar tools, the
// selection highlight, event registration, and distances and relative points on the map.
#include "cmd/eventwin.h"
#include "cmd/requests.h"
#include "cmd/session.h"
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "graf/connect.h"
#include "numbers.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/highlight.h"
#include "shell/frame.h"
#include "tools/toolbar.h"

#include <array>
#include <cmath>
#include <cstring>
#include <messages/cmd.h>

namespace {

// Script tool numbers run from 0 to 14.
inline constexpr int kToolCount = 15;
inline constexpr std::int16_t kToolClick = 1;
inline constexpr std::int16_t kToolDoubleClick = 18;
inline constexpr std::int16_t kHighlightSync = 4;
inline constexpr std::int16_t kHighlightHide = 8;

/// The script event record: four words that nothing writes.
std::array<std::int32_t, 4>& EventRecordWords()
{
    // Static, because ScmdQueryEvent hands the address of these words to the script, and it must
    // stay valid after the request returns.
    static std::array<std::int32_t, 4> words{};
    return words;
}

MapDatabase& Db()
{
    return *ScmdSession()->db;
}

} // namespace

int ScmdExecMenu(int sub)
{
    std::int32_t command = 0;
    if (ScmdArgLong(0, command) != 0)
        return -1;
    const bool checked = sub == 1;
    // Only sub 1 raises the menu command state. The value returned here is given back after the
    // command has been sent, so the state does not outlast this request.
    const std::uint32_t previous = checked ? ScmdSetState(1, ScriptState::kMenuCommand) : 0;
    EventSend(AppFrame(), FrameworkEvent::MenuCommand, command, 0);
    if (checked)
        ScmdSetState(0, previous);
    // Success means only that the command was sent; how the command itself ended is not reported.
    return 0;
}

int ScmdDoNothing(int)
{
    return 0;
}

int ScmdQueryEvent(int)
{
    const std::array<std::int32_t, 4>& words = EventRecordWords();
    if (ScmdPutAddress(0, reinterpret_cast<std::intptr_t>(words.data())) != 0 ||
        ScmdPutLong(1, words[2]) != 0 || ScmdPutLong(2, words[2]) != 0 || ScmdPutLong(3, words[3]) != 0)
        return -1;
    return 0;
}

int ScmdRegisterEvent(int)
{
    std::int32_t mode = 0;
    std::int32_t target = 0;
    std::int32_t mask = 0;
    // All three arguments are read before anything is stored, so a bad one leaves the earlier
    // registration as it was.
    if (ScmdArgLong(2, mode) != 0 || ScmdArgLong(0, target) != 0 || ScmdArgLong(1, mask) != 0)
        return -1;
    std::uint32_t window = 0;
    ScmdGetEventField(kEventFieldWindow, window);
    // The stored handle can outlive its window, so it is tested as well as compared with 0. A
    // window that still exists is used again, and repeated registrations do not pile up windows.
    if (window == 0 || !WindowExists(WindowHandle{window})) {
        const WindowHandle made = ScmdCreateScriptWindow();
        if (!made)
            return -1;
        ScmdSetEventField(kEventFieldWindow, made.value);
    }
    auto newMask = static_cast<std::uint32_t>(mask);
    // Mode 1 adds to the registered events; any other mode replaces them. With a current mask of 3
    // and a new mask of 4, mode 1 stores 7 and the others store 4.
    if (mode == 1) {
        std::uint32_t current = 0;
        ScmdGetEventField(kEventFieldMask, current);
        newMask |= current;
    }
    // The target is replaced in either mode, even when the mask is only added to.
    ScmdSetEventField(kEventFieldTarget, static_cast<std::uint32_t>(target));
    return ScmdSetEventField(kEventFieldMask, newMask);
}

int ScmdExecTool(int)
{
    static constexpr std::array<std::int16_t, 2> kActions{kToolClick, kToolDoubleClick};
    std::int32_t tool = 0;
    std::int16_t action = 0;
    if (ScmdArgRange(0, tool, 0, kToolCount - 1) != 0 || ScmdArgChoice(1, action, kActions) < 0)
        return -1;
    // Tool 0 is the toolbar item kToolFirstItem, and tool 14 is the item 14 places after it.
    const auto item = static_cast<std::uint16_t>(tool + kToolFirstItem);
    // The item is pressed before its click is handled, and the script's action decides whether
    // that click counts as a double one.
    TbarPressItem(item, true);
    TbarItemClicked(item, TbarScriptClickEvent(action) == kTbarDoubleClickEvent);
    return 0;
}

int ScmdLightSelected(int)
{
    std::int16_t mode = 0;
    if (ScmdArgShort(0, mode) != 0)
        return -1;
    if (mode != kHighlightSync && mode != kHighlightHide)
        return ScmdBadArg(0);
    // Not referred to again, but it has to live until the highlight call below has returned.
    const SGrafSession drawing(WindowHandle{}, DcHandle{});
    const int result = mode == kHighlightSync ? SelSyncHighlight(Db()) : SelHideHighlight(Db());
    // Only -1 counts as a failure; any other answer becomes 0 for the script.
    return result == -1 ? -1 : 0;
}

namespace {

/// The largest latitude a point on the earth has, in millionths of a degree.
inline constexpr std::int32_t kLatitudeLimit = 90000000;

/// A map point that lies on the earth: it converts to latitude and longitude, and its latitude is
/// within the poles. A map in degrees takes any pair of numbers, and a distance between points
/// that are nowhere is no distance.
bool OnTheEarth(MapPoint point)
{
    MapPoint geo;
    // Both poles are included: 90000000 passes and 90000001 does not. The longitude is not limited
    // here.
    return CrdMapToGeo(MapProjection(), point, geo) != 0 && geo.y >= -kLatitudeLimit &&
           geo.y <= kLatitudeLimit;
}

} // namespace

int ScmdMapDistance(int)
{
    TavorPoint a{};
    TavorPoint b{};
    if (ScmdArgPoint(0, a) != 0 || ScmdArgPoint(1, b) != 0)
        return -1;
    const MapPoint from{a.x, a.y};
    const MapPoint to{b.x, b.y};
    // Both ends are checked first, so no distance is stored in cell 2 when either point fails.
    if (!OnTheEarth(from) || !OnTheEarth(to)) {
        ErrSet(kErrNumberOutOfRange);
        return -1;
    }
    return ScmdPutReal(2, CrdMilesToDistanceUnit(CrdDistance(from, to)));
}

// The point goes from map units to millionths of a degree, then to degrees for the circle
// calculation, and back the same way. The circle is centred on the given point with the distance
// as its radius, and the bearing picks the point on it.
int ScmdPointRelative(int)
{
    TavorPoint point{};
    double distance = 0;
    double bearing = 0;
    if (ScmdArgPoint(0, point) != 0 || ScmdArgReal(1, distance) != 0 || ScmdArgReal(2, bearing) != 0)
        return -1;
    // Infinities and NaN are stopped before they reach the circle calculation. If both numbers are
    // bad, argument 1 is the one reported.
    if (!std::isfinite(distance) || !std::isfinite(bearing))
        return ScmdBadArg(!std::isfinite(distance) ? 1 : 2);
    MapPoint geo;
    if (CrdMapToGeo(MapProjection(), MapPoint{point.x, point.y}, geo) == 0) {
        ErrSet(kErrNumberOutOfRange);
        return -1;
    }
    // A geo.x of -71500000 becomes a longitude of -71.5 degrees.
    const LonLat centre{geo.x * 0.000001, geo.y * 0.000001};
    const LonLat at = CrdCirclePoint(CrdCircleSetup(centre, distance), bearing);
    std::int32_t micro[2] = {};
    const double degrees[2] = {at.lon, at.lat};
    MapPoint out;
    // The order matters: micro is filled by the first conversion and read by the second, which is
    // skipped if the first fails.
    if (!ScmdDoublesToMap(micro, degrees, 2, true) ||
        CrdGeoToMap(MapProjection(), MapPoint{micro[0], micro[1]}, out) == 0) {
        ErrSet(kErrNumberOutOfRange);
        return -1;
    }
    return ScmdPutPoint(3, TavorPoint{out.x, out.y});
}
