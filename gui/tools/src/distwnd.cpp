// The distance window.
#include "tools/distwnd.h"

#include "geometry/measures.h"
#include "graf/pagevars.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/helptopics.h"
#include "sys/units.h"
#include "tools/toolbar.h"

#include <algorithm>
#include <cmath>
#include <messages/tools.h>

namespace {

/// The unit code of map distances, and of distances on a map in plain units.
constexpr std::uint16_t kDistanceUnit = 1;
/// The page's own unit: thousandths of an inch.
constexpr double kPageUnitsPerInch = 1000.0;
// Space left and right of the text in pixels; the window's width in MapOpenDistanceWindow adds 10,
// which is this margin on both sides.
constexpr int kMargin = 5;
constexpr std::size_t kUnitNameMax = 30;
constexpr Rgb kFace{236, 236, 236};

// The one window's state. Lengths are kept in the distance unit on the map and in inches on the
// page, and page values are converted to the display unit only when shown. The total holds the
// fixed segments; the segment still being drawn is kept apart and added on reading.
struct DistState
{
    WindowHandle window;
    bool onMap = false;
    double segment = 0.0;
    double total = 0.0;
    std::string caption;
    std::string row1;
    std::string row2;
    bool closing = false;
};

DistState& D()
{
    static DistState state;
    return state;
}

/// The unit name in the row labels: on the page the page display unit's name from its page
/// variable (the preferences' unit), else that unit's own name.
std::string UnitNameOf(bool onMap)
{
    std::string name;
    if (!onMap) {
        name = PvExpandString(MsgText(kMsgDistPageUnit));
        if (name.empty())
            name = UnitName(kUnitPage);
    } else {
        name = UnitName(UnitForMode(kDistanceUnit));
        if (name.empty())
            name = MsgText(kMsgDistMapUnit);
    }
    // A longer name is cut to 30 bytes, which bounds the row labels and so the window's width.
    return name.substr(0, kUnitNameMax);
}

void Paint(WindowHandle window)
{
    DcGuard dc(window);
    if (!dc)
        return;
    const DeviceRect r = DcClientRect(dc.Get());
    DcSetBrush(dc.Get(), SolidBrush(kFace));
    DcRectangle(dc.Get(), r, ShapePartsMode::Fill);
    DcSetPen(dc.Get(), Pen{PenStyle::Solid, Rgb{96, 96, 96}, 1, RasterCode::Copy});
    DcRectangle(dc.Get(), r, ShapePartsMode::Outline);
    DcSetTextColour(dc.Get(), Rgb{0, 0, 0});
    // At least 1, so that the rows still step downward if the font reports no height.
    const int th = std::max(DcGetTextExtent(dc.Get(), "Wg").height, 1);
    // Device y grows upward: the caption is the top row, the two value rows below it.
    const int top = r.ymax - 3;
    const std::array<std::pair<std::string, std::string>, 3> rows{
        {{D().caption, {}}, {D().row1, MapDistanceRowText(1)}, {D().row2, MapDistanceRowText(2)}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = top - static_cast<int>(i) * (th + 2);
        DcMoveTo(dc.Get(), {r.xmin + kMargin, y});
        DcTextOut(dc.Get(), rows[i].first);
        if (rows[i].second.empty())
            continue;
        // Values are right-aligned by their measured width: with xmax 200 and a width of 60 the
        // text starts at 200 - 5 - 60 = 135.
        const int width = DcGetTextExtent(dc.Get(), rows[i].second).width;
        DcMoveTo(dc.Get(), {r.xmax - kMargin - width, y});
        DcTextOut(dc.Get(), rows[i].second);
    }
}

// Acts only in the phase before the default handling, so each event is handled once. Creation
// zeroes the sums, which makes every newly opened window start a new measurement.
FilterResult DISTWNDFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    DistState& d = D();
    if (event.Is(FrameworkEvent::Create)) {
        d.segment = d.total = 0.0;
    } else if (event.Is(FrameworkEvent::Paint)) {
        Paint(event.window);
    } else if (event.Is(FrameworkEvent::CloseRequest)) {
        // The tool's own close names itself (p1 1); one by the user ends the measurement.
        const WindowHandle page = WindowParent(event.window);
        // The handle is cleared before the window is destroyed, so nothing that runs during the
        // destruction or the message to the page finds a window that is going away. The parent has
        // to be read earlier still, while the window exists.
        if (d.window == event.window)
            d.window = {};
        WindowDestroy(event.window);
        if (event.p1 == 0)
            EventSend(page, EventCode(kEvtDistanceWindowClosed));
        return FilterResult::Consume;
    } else if (event.Is(FrameworkEvent::Destroy)) {
        if (d.window == event.window)
            d.window = {};
    }
    return FilterResult::Continue;
}

} // namespace

// There is one window at most: a second call returns the open one as it is, with its labels and
// its map or page setting unchanged. Without a valid parent nothing is opened and the handle is
// empty.
WindowHandle MapOpenDistanceWindow(WindowHandle parent, bool onMap)
{
    DistState& d = D();
    if (WindowExists(d.window))
        return d.window;
    if (!WindowExists(parent))
        return {};
    d.onMap = onMap;
    const std::string unit = UnitNameOf(onMap);
    d.row1 = MsgText(kMsgDistSegmentLabel) + unit + "):";
    d.row2 = MsgText(kMsgDistTotalLabel) + unit + "):";
    d.caption = MsgText(onMap ? kMsgDistCaptionMap : kMsgDistCaptionPage) + MsgText(kMsgDistCaptionTail);
    int th = 16, maxW = 0;
    // The width is measured with a sample value of six digits before the point and four after it,
    // matching the four decimals of the row text, so that ordinary values fit beside their labels.
    if (DcGuard dc(parent); dc) {
        th = std::max(DcGetTextExtent(dc.Get(), "Wg").height, 1);
        for (const std::string& text : {d.row1 + "    000000.0000 ", d.row2 + "    000000.0000 ", d.caption})
            maxW = std::max(maxW, DcGetTextExtent(dc.Get(), text).width);
    }
    const DeviceRect client = WindowClientRect(parent);
    // Three and a half text heights plus 4 pixels: a height of 16 gives 60, room for three rows of
    // 18. The window sits at the left of the parent, one text height below its top edge, as device
    // y grows upward.
    const int height = (7 * th) / 2 + 4;
    const int bottom = client.ymax - th;
    WindowClass distClass;
    distClass.filter = DISTWNDFILTER;
    distClass.title = d.caption;
    distClass.background = kFace;
    d.window =
        WindowCreate(parent, distClass,
                     WindowPlacement{{client.xmin, bottom - height, client.xmin + maxW + 10, bottom}, true});
    if (d.window)
        AppAddCaptionHelp(d.window, HelpContext::DistanceWindow);
    return d.window;
}

// Parameter 1 marks the close as the tool's own, so the filter does not report it to the page. The
// tool is ended only when the caller asks for it, and the result is true even if no window was
// open.
bool MapCloseDistanceWindow(bool reArm)
{
    DistState& d = D();
    if (WindowExists(d.window))
        EventSend(d.window, FrameworkEvent::CloseRequest, 1);
    if (reArm)
        TbarEndTool(true);
    return true;
}

// Takes the live segment from p to q. Adding moves its length into the total and zeroes the
// segment. Subtracting takes a fixed segment out of the total but leaves it as the live one: from
// a total of 5, subtracting 2 leaves 3 + 2, so the displayed total stays 5. With any other
// operation only the live segment changes. Does nothing without an open window.
void MapDistanceSegment(MapPoint p, MapPoint q, bool onMap, int op)
{
    DistState& d = D();
    if (!WindowExists(d.window))
        return;
    double seg = 0.0;
    if (onMap) {
        seg = CrdMilesToDistanceUnit(CrdDistance(p, q));
    } else {
        // The subtraction is done in double, since the difference of two 32-bit coordinates can
        // overflow. Offsets of 3000 and 4000 give 5000 / 1000 = 5 inches.
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        seg = std::sqrt(dx * dx + dy * dy) / kPageUnitsPerInch;
    }
    d.segment = seg;
    if (op == kDistAdd) {
        d.total += seg;
        d.segment = 0.0;
    } else if (op == kDistSubtract) {
        d.total -= seg;
    }
    WindowInvalidateAll(d.window);
    WindowUpdateNow(d.window);
}

WindowHandle MapDistanceWindow()
{
    return WindowExists(D().window) ? D().window : WindowHandle{};
}

double MapDistanceSegmentValue()
{
    return D().segment;
}

double MapDistanceTotalValue()
{
    return D().total + D().segment;
}

// Row 1 is the segment and any other number the total. Map lengths are already in their unit; page
// inches are converted here.
std::string MapDistanceRowText(int row)
{
    const double inOwnUnit = row == 1 ? MapDistanceSegmentValue() : MapDistanceTotalValue();
    return MsgFormat("%10.4f", D().onMap ? inOwnUnit : UnitPageToDisplay(inOwnUnit));
}

std::string MapDistanceRowLabel(int row)
{
    return row == 1 ? D().row1 : D().row2;
}

// Takes miles on the map and thousandths of an inch on the page, so onMap must match the source of
// the length.
double MapDistanceInUnit(double length, bool onMap)
{
    return onMap ? CrdMilesToDistanceUnit(length) : UnitPageToDisplay(length / kPageUnitsPerInch);
}

double MapGroundFromUnit(double value)
{
    return CrdDistanceUnitToMiles(value);
}

std::string MapDistanceUnitName(bool onMap)
{
    return UnitNameOf(onMap);
}
