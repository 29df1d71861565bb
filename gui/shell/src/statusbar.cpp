// The status bar, its panes and the redraw-state word.
#include "shell/statusbar.h"

#include "db/database.h"
#include "forms/config.h"
#include "geometry/coordsys.h"
#include "geometry/coordtext.h"
#include "graf/metrics.h"
#include "graf/pagevars.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/window.h"
#include "qel/message.h"
#include "shell/frame.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "sys/abortflags.h"
#include "sys/events.h"
#include "sys/numtext.h"
#include "sys/strbuf.h"
#include "sys/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <messages/shell.h>

namespace {

constexpr Rgb kFace{212, 208, 200};
constexpr Rgb kShadow{128, 128, 128};
constexpr Rgb kLight{255, 255, 255};
constexpr Rgb kRedrawRunningColour{255, 0, 0};
constexpr Rgb kRedrawOwedColour{255, 255, 0};
// Bar height is the font's line height times this, rounded up, plus 2 pixels: a 16-pixel line
// gives 20 + 2 = 22.
constexpr double kHeightPerLine = 1.25;
constexpr int kDesignLineHeight = 16;
// Compared with the bar's width after font scaling, so a larger font needs a proportionally wider
// bar before the wide column of the table applies.
constexpr int kWideDisplay = 810;
constexpr int kTextInset = 4;
constexpr std::size_t kCoordTextMax = 60;
constexpr std::uint16_t kMaskAnyLayer = 2047;
constexpr std::uint16_t kScaleUnit = kUnitCoordinate;
constexpr int kScaleDecimals = 2;
constexpr int kScaleLabelWidth = 10;
// The unit list holds three texts for each measure code, the first the unit's name.
constexpr int kUnitTextsPerCode = 3;
constexpr int kWidthFieldWidth = 10;
constexpr int kWidthDecimals = 7;
// Page points are thousandths of an inch; the factors of page lengths are metres per unit.
constexpr double kMetresPerPagePoint = 0.0254 / 1000;

struct PaneRow
{
    std::uint16_t id;
    int narrowLeft;
    int wideLeft;
    MessageNumber tip; // what the pane shows, for a user who hovers over it
};
// Rows must stay in left-to-right order: StatPaneSpan takes each pane's right edge from the row
// after it, and PlacePanes treats the last row as the pane that absorbs the remaining width.
// Offsets are in design pixels, scaled by the font at run time.
constexpr std::array<PaneRow, 5> kPaneRows{{
    {kPaneRedraw, 0, 0, kMsgTipPaneRedraw},
    {kPaneScale, 50, 100, kMsgTipPaneScale},
    {kPaneWidth, 185, 290, kMsgTipPaneWidth},
    {kPaneSelection, 310, 480, kMsgTipPaneSelection},
    {kPaneCoords, 405, 670, kMsgTipPanePosition},
}};

struct Pane
{
    WindowHandle window;
    std::string text;
};

struct StatusState
{
    WindowHandle bar;
    int height = 0;
    // Keyed by pane id. An id is absent until StatCreate has made its window, so code that can run
    // during creation looks panes up with find.
    std::map<std::uint16_t, Pane> panes;
    // The sign carries the meaning: positive while a redraw runs, negative when one is owed, zero
    // when neither holds.
    int redrawState = 0;
    // True from a press on the redraw button until its release over the button; DrawPane shows the
    // button sunken meanwhile.
    bool armed = false;
    StatPlace place = StatPlace::None;
    MapPoint position;
    // Callbacks that are run again at each scale refresh. They survive the destruction of the bar,
    // so whatever they capture must stay valid until they are replaced.
    StatMapMeasures measures;
    std::function<void()> redrawAction;
};

// One instance serves the whole program, which is why StatCreate refuses a second bar while the
// first exists.
StatusState& State()
{
    static StatusState state;
    return state;
}

// The redraw-state word outlives the bar.
bool AnyLayer()
{
    MapDatabase* db = DbCurrentDatabase();
    return db != nullptr && LyrCountByMask(*db, kMaskAnyLayer) > 0;
}

std::string Trim(std::string text)
{
    return StrTrim(text);
}

// Guards a divisor: a unit factor of zero leaves the value undivided.
double NonZero(double value)
{
    return value == 0 ? 1.0 : value;
}

/// The map's coordinate mode 2: a map in plain units. Its scale is map units per inch and its
/// distances are in projected units; every other map has a scale denominator (1:n) and ground
/// distances.
bool MapInPlainUnits()
{
    return MapProjection().kind == ProjectionKind::Units;
}

/// The divisor and the label of the scale. A map in plain units shows its scale per inch, or per
/// centimetre when the scale unit is a metric one; any other map divides its scale denominator by
/// the scale unit's factor (63360, inches to the mile: miles to the inch) and names that unit.
struct ScaleForm
{
    double divisor;
    std::string label;
};

// In plain units, 100 map units to the inch become 100 / 2.54 = 39.37 to the centimetre. Otherwise
// the unit's code times three indexes the first of its three texts, its name.
ScaleForm ScaleFormNow()
{
    const double factor = UnitFactor(kScaleUnit);
    if (!MapInPlainUnits())
        return {factor, UnitCatalogueText(kScaleUnit * kUnitTextsPerCode)};
    const bool metric = UnitFactorIsMetric(factor);
    return {metric ? 2.54 : 1.0, MsgText(metric ? kMsgScaleLabelCm : kMsgScaleLabelInch)};
}

// Gives an empty text when the view has no extent, or when layers exist but no scale callback is
// set. Without any layer the "no map" text stands in for the number, and the callback is not run.
std::string ScaleText(bool noExtent)
{
    if (noExtent)
        return {};
    const bool anyLayer = AnyLayer();
    if (anyLayer && !State().measures.scale)
        return {};
    const ScaleForm form = ScaleFormNow();
    const std::string label = MsgFormat("%-*s", kScaleLabelWidth, form.label);
    std::string value = MsgText(kMsgPaneNoMap);
    // With a factor of 63360, a denominator of 126720 shows as 2.00. A zero divisor shows 1.00 and
    // skips the callback.
    if (anyLayer)
        value = MsgFormat("%.*f", kScaleDecimals,
                          form.divisor == 0 ? 1.0 : State().measures.scale() / form.divisor);
    return MsgFormat(MsgText(kMsgPaneScale), Trim(value), Trim(label));
}

// Follows the same rules as the scale text for missing layers and a missing callback. The unit
// depends on the map: projected distance for plain units, ground distance otherwise.
std::string WidthText()
{
    const bool anyLayer = AnyLayer();
    if (anyLayer && !State().measures.viewWidth)
        return {};
    const std::uint16_t unit = MapInPlainUnits() ? kUnitProjectedDistance : kUnitDistance;
    std::string value = MsgText(kMsgPaneNoMap);
    if (anyLayer)
        value = StrFormatNumber(State().measures.viewWidth() / NonZero(UnitFactor(unit)), kWidthFieldWidth,
                                kWidthDecimals, 0);
    return MsgFormat(MsgText(kMsgPaneWidth), Trim(value), UnitName(unit));
}

// Adds the selected records of both tables, points and geographic features; without an open
// database the count is zero.
std::string SelectionText()
{
    MapDatabase* db = DbCurrentDatabase();
    const std::int32_t count = db != nullptr ? FlgCountBit(*db, kFlagKindPointTable, SelectionFlag) +
                                                   FlgCountBit(*db, kFlagKindGeo, SelectionFlag)
                                             : 0;
    return MsgFormat(MsgText(kMsgPaneSelection), static_cast<long>(count));
}

// Widens every space to two, so "12 30" becomes "12  30", which sets the parts of a coordinate
// further apart.
std::string Doubled(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == ' ')
            out += ' ';
    }
    return out;
}

CoordTextMode CoordMode()
{
    switch (IniCurrent().coordFormat) {
    case kCoordFormatDms:
        return CoordTextMode::Dms;
    case kCoordFormatDegrees:
        return CoordTextMode::Decimal;
    default:
        return CoordTextMode::MapUnits;
    }
}

std::string CoordsText()
{
    const StatusState& state = State();
    std::string text;
    switch (state.place) {
    case StatPlace::Map: {
        CoordTexts texts;
        // The mode returned by the formatter, not the one asked for, picks the message, so the
        // labels match the text that was really produced.
        const int mode = CrdFormatMapPoint(state.position, texts, CoordMode());
        text = MsgFormat(MsgText(mode == static_cast<int>(CoordTextMode::MapUnits) ? kMsgCoordsProjected
                                                                                   : kMsgCoordsLatLon),
                         Doubled(texts.x), Doubled(texts.y));
        break;
    }
    case StatPlace::Page: {
        // Turns page points into the page unit. With inches (0.0254 metres) the result is 0.001,
        // so x = 8500 shows as 8.5.
        const double perPoint = kMetresPerPagePoint / NonZero(UnitFactor(kUnitPage));
        text =
            MsgFormat(MsgText(kMsgCoordsPage),
                      Trim(StrFormatNumber(state.position.x * perPoint, kWidthFieldWidth, kWidthDecimals, 0)),
                      Trim(StrFormatNumber(state.position.y * perPoint, kWidthFieldWidth, kWidthDecimals, 0)),
                      UnitName(kUnitPage));
        break;
    }
    case StatPlace::OffPage:
        text = MsgText(kMsgCoordsOffPage);
        break;
    case StatPlace::NonePage:
        text = MsgText(kMsgCoordsNonePage);
        break;
    case StatPlace::Other:
        text = MsgText(kMsgCoordsOther);
        break;
    case StatPlace::None:
        text = MsgText(kMsgCoordsNoneMap);
        break;
    }
    // Expansion comes before the cut, so the 60-character limit holds for the text as shown,
    // whatever length the variables expand to.
    text = PvExpandString(text);
    if (text.size() > kCoordTextMax)
        text.resize(kCoordTextMax);
    return text;
}

Rgb RedrawColour()
{
    const int s = State().redrawState;
    return s > 0 ? kRedrawRunningColour : s < 0 ? kRedrawOwedColour : kFace;
}

// Paints the whole pane at once, both for paint events and directly when the button is pressed or
// released. The id must already be in the map, since indexing with an unknown one would insert an
// empty pane.
void DrawPane(std::uint16_t id)
{
    const Pane& pane = State().panes[id];
    DcGuard dc(pane.window);
    if (!dc)
        return;
    const DeviceRect r = DcClientRect(dc.Get());
    const bool button = id == kPaneRedraw;
    DcSetBrush(dc.Get(), SolidBrush(button ? RedrawColour() : kFace));
    DcRectangle(dc.Get(), r, ShapePartsMode::Fill);
    // The y axis points up here, so ymax - 1 is the top row and 0 the bottom one.
    const int right = r.xmax - 1, top = r.ymax - 1;
    const bool sunken = !button || State().armed;
    // Dark upper-left and light lower-right edges look sunken. Text panes always have them, the
    // button only while armed; swapping the two colours makes it look raised.
    const Rgb upperLeft = sunken ? kShadow : kLight, lowerRight = sunken ? kLight : kShadow;
    DcEdge(dc.Get(), {0, 0}, {0, top}, upperLeft);
    DcEdge(dc.Get(), {0, top}, {right, top}, upperLeft);
    DcEdge(dc.Get(), {right, top}, {right, 0}, lowerRight);
    DcEdge(dc.Get(), {right, 0}, {0, 0}, lowerRight);
    DcSetFont(dc.Get(), FontDefault());
    DcSetTextColour(dc.Get(), kRgbBlack);
    // Keeps a text that is too long for its pane from overwriting the one-pixel edges.
    DcSetClip(dc.Get(), DeviceRect{1, 1, r.xmax - 1, r.ymax - 1});
    const TextExtent extent = DcGetTextExtent(dc.Get(), pane.text);
    const int x = button ? (r.Width() - extent.width) / 2 : kTextInset;
    // Centres the text vertically by its top: in a pane 22 high, a text 16 high starts at 19 and
    // ends at 3.
    DcMoveTo(dc.Get(), {x, (r.Height() + extent.height) / 2});
    DcTextOut(dc.Get(), pane.text);
}

void PlacePanes();

// The text is stored before the layout runs because PlacePanes measures the stored texts. Does
// nothing for a pane that has not been created.
void SetPaneText(std::uint16_t id, std::string text)
{
    auto it = State().panes.find(id);
    if (it == State().panes.end())
        return;
    it->second.text = std::move(text);
    // The same edges give Qt the same geometry, which moves nothing.
    PlacePanes();
    WindowInvalidateAll(it->second.window);
}

/// The width a pane needs to show its text whole: the text, its inset on both sides and the
/// pane's edges.
int NeededWidth(DcHandle dc, const std::string& text)
{
    if (text.empty() || !dc)
        return 0;
    return DcGetTextExtent(dc, text).width + 2 * kTextInset + 2;
}

// Builds two lists parallel to kPaneRows, the table's spans and the widths the texts need, lets
// StatFitPanes settle the edges and then moves the windows. Runs on layout of the bar and after
// each change of text.
void PlacePanes()
{
    StatusState& state = State();
    const int width = WindowClientRect(state.bar).Width();
    std::vector<PaneSpan> spans;
    std::vector<int> needed;
    {
        // The context lives only in this block, so it is released before any pane moves. The font
        // must be the one DrawPane uses, or the measured widths would not fit the drawn text.
        DcGuard dc(state.bar);
        if (dc)
            DcSetFont(dc.Get(), FontDefault());
        for (const PaneRow& row : kPaneRows) {
            spans.push_back(StatPaneSpan(row.id, width, SGrafDefaultLineHeight(), SGrafDefaultCharWidth()));
            const auto it = state.panes.find(row.id);
            needed.push_back(it != state.panes.end() ? NeededWidth(dc.Get(), it->second.text) : 0);
        }
    }
    // The position pane takes what is left: its text changes with every move of the pointer, and
    // the panes before it would otherwise shift back and forth as it does.
    needed.back() = 0;
    spans = StatFitPanes(std::move(spans), needed, width);
    for (std::size_t i = 0; i < kPaneRows.size(); ++i) {
        const auto it = state.panes.find(kPaneRows[i].id);
        if (it == state.panes.end())
            continue;
        ScreenRect rect{spans[i].left, 0, spans[i].right, state.height};
        // The event carries the address of the local rectangle, which is valid only during this
        // call.
        EventSend(it->second.window, FrameworkEvent::Move, EventParam(&rect));
    }
}

// Right and upper bounds are exclusive: in a button 50 wide, x = 49 is on it and x = 50 is not.
bool OnButton(WindowHandle window, std::intptr_t p1)
{
    const EventPoint point = EventParamPoint(p1);
    const DeviceRect r = WindowClientRect(window);
    return point.x >= r.xmin && point.x < r.xmax && point.y >= r.ymin && point.y < r.ymax;
}

// The installed action takes precedence; without one the page window, if there is one, is
// invalidated whole. The resume flag is set in either case, after the request.
void FullRedraw()
{
    if (State().redrawAction)
        State().redrawAction();
    else if (const WindowHandle page = AppPageWindow())
        WindowInvalidateAll(page);
    StatSetRedrawFlags(kRedrawResume);
}

// A press only arms the button; the release over it acts. What it does depends on the redraw state
// at that moment: a running redraw is asked to abort, otherwise a new one starts.
FilterResult RedrawButtonFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    StatusState& state = State();
    if (event.Is(FrameworkEvent::ButtonDown) && (event.p2 & kMouseLeft) != 0) {
        state.armed = true;
        DrawPane(kPaneRedraw);
    } else if (event.Is(FrameworkEvent::ButtonUp) && state.armed && OnButton(event.window, event.p1)) {
        // Disarmed and repainted first, so the button already looks raised while the redraw it
        // starts is under way.
        state.armed = false;
        DrawPane(kPaneRedraw);
        if (StatRedrawRunning())
            EvtRequestAbort();
        else
            FullRedraw();
    }
    return FilterResult::Continue;
}

// Finds the pane by its window handle, so one filter serves all panes, including the redraw
// button, where it is installed beside the input filter.
FilterResult PaneFilter(EventRecord& event)
{
    if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::Paint))
        for (const auto& [id, pane] : State().panes)
            if (pane.window == event.window)
                DrawPane(id);
    return FilterResult::Continue;
}

// Covers every event handled here that can change the number of selected records: selecting,
// deleting, adding, restoring, and a change in the set of layers.
bool RefreshesSelection(EventCode code)
{
    static constexpr AppEvent kEvents[] = {
        AppEvent::FeatureSelected,        AppEvent::RecordDeleted,           AppEvent::RecordAdded,
        AppEvent::SelectionOfListChanged, AppEvent::SelectionOfLayerChanged, AppEvent::RecordsDeleted,
        AppEvent::RecordsRestored,        AppEvent::LayerSetChanged};
    for (const AppEvent e : kEvents)
        if (EvtCode(e) == code)
            return true;
    return false;
}

FilterResult BarFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::Layout)) {
        PlacePanes();
    } else if (event.Is(FrameworkEvent::Destroy)) {
        EvtUnregister(event.window);
        if (State().bar == event.window) {
            // The bar's windows, texts and redraw state are dropped, but the callbacks were
            // supplied from outside and are carried over, so a bar created later works without
            // setting them again.
            auto kept = State().measures;
            auto action = State().redrawAction;
            State() = StatusState{};
            State().measures = std::move(kept);
            State().redrawAction = std::move(action);
        }
    } else if (RefreshesSelection(event.code)) {
        StatRefreshPane(kPaneSelection);
    } else if (event.Is(EvtCode(AppEvent::SettingsApplied))) {
        // The coordinate format is read from the settings on each refresh, so new settings show
        // only after this. Refreshing the scale brings the view width along.
        StatRefreshPane(kPaneCoords);
        StatRefreshPane(kPaneScale);
    }
    return FilterResult::Continue;
}

} // namespace

// Gives the table's edges before texts are considered. With a 20-pixel line and no larger
// character ratio, the scale is 1.25: a bar 1000 wide is below 810 * 1.25 = 1012.5 and uses the
// narrow column, so the scale pane runs from 63 (62.5 rounded) to 231. An unknown id gives an
// empty span.
PaneSpan StatPaneSpan(std::uint16_t pane, int barWidth, int lineHeight, int charWidth)
{
    const double scale = std::max(static_cast<double>(lineHeight) / kDesignLineHeight,
                                  static_cast<double>(charWidth) / kPaneDesignCharWidth);
    const bool wide = barWidth > kWideDisplay * scale;
    const auto left = [&](const PaneRow& row) {
        return static_cast<int>(std::lround((wide ? row.wideLeft : row.narrowLeft) * scale));
    };
    for (std::size_t i = 0; i < kPaneRows.size(); ++i) {
        if (kPaneRows[i].id != pane)
            continue;
        // The last pane ends at the bar's edge. On a bar shorter than its left edge, the maximum
        // below gives it zero width, never a negative one.
        const int right = i + 1 < kPaneRows.size() ? left(kPaneRows[i + 1]) : barWidth;
        return {left(kPaneRows[i]), std::max(left(kPaneRows[i]), right)};
    }
    return {};
}

// First pushes edges right until each text fits. Lefts 0, 50, 185, 310, 405 with needs 60, 120,
// 140, 100, 0 become 0, 60, 185, 325, 425. On a bar of 420 the backward pass then pulls 425 to 420
// and 325 to 320, while 185 stays, being the table's own edge.
std::vector<PaneSpan> StatFitPanes(std::vector<PaneSpan> spans, const std::vector<int>& needed, int barWidth)
{
    const std::size_t count = std::min(spans.size(), needed.size());
    if (count == 0)
        return spans;
    std::vector<int> left(count);
    for (std::size_t i = 0; i < count; ++i)
        left[i] = i == 0 ? spans[0].left : std::max(spans[i].left, left[i - 1] + needed[i - 1]);
    // Where the bar is too short for every text, the panes give way from the end: each edge moves
    // back towards the table's as far as the pane after it needs, the last pane first.
    int limit = barWidth - needed[count - 1];
    // Stops at index 1, so the first pane keeps its left edge. The table's edge wins over the
    // limit, which means texts may still be cut on a very short bar.
    for (std::size_t i = count; i-- > 1;) {
        left[i] = std::max(spans[i].left, std::min(left[i], limit));
        limit = left[i] - needed[i - 1];
    }
    for (std::size_t i = 0; i < count; ++i) {
        spans[i].left = left[i];
        // Each right edge is the next pane's left one, so the panes leave no gaps or overlaps
        // between them.
        spans[i].right = i + 1 < count ? std::max(left[i], left[i + 1]) : std::max(left[i], barWidth);
    }
    return spans;
}

WindowHandle StatCreate(WindowHandle parent)
{
    StatusState& state = State();
    if (!WindowExists(parent) || WindowExists(state.bar))
        return {};
    // Set before the window is created, since both the bar's and the panes' placements use it.
    state.height = static_cast<int>(std::ceil(SGrafDefaultLineHeight() * kHeightPerLine)) + 2;
    WindowClass barClass;
    barClass.filter = BarFilter;
    barClass.background = kFace;
    state.bar =
        WindowCreate(parent, barClass, WindowPlacement{{0, 0, 0, state.height}, true, WindowDock::Bottom});
    // A bar that cannot be registered for events is destroyed again, and the handle is cleared so
    // that a later call can retry.
    if (!state.bar || !EvtRegister(state.bar)) {
        if (state.bar)
            WindowDestroy(state.bar);
        State().bar = {};
        return {};
    }
    for (const PaneRow& row : kPaneRows) {
        WindowClass paneClass;
        paneClass.filter = row.id == kPaneRedraw ? EventFilter(RedrawButtonFilter) : EventFilter(PaneFilter);
        paneClass.userWord = row.id;
        paneClass.background = kFace;
        // The width of 1 is provisional; PlacePanes gives each pane its real edges once all of
        // them exist.
        const WindowHandle window =
            WindowCreate(state.bar, paneClass, WindowPlacement{{0, 0, 1, state.height}, true});
        if (row.id == kPaneRedraw)
            EventInstallFilter(window, PaneFilter);
        WindowSetToolTip(window, MsgText(row.tip));
        state.panes[row.id] = Pane{window, {}};
    }
    PlacePanes();
    SetPaneText(kPaneRedraw, MsgText(kMsgPaneRedraw));
    StatRefreshPane(kPaneSelection);
    StatRefreshPane(kPaneScale);
    StatRefreshPane(kPaneCoords);
    return state.bar;
}

// Asks each time whether the window still exists, so callers get a null handle once the bar is
// gone rather than a stale one.
WindowHandle StatWindow()
{
    return WindowExists(State().bar) ? State().bar : WindowHandle{};
}

int StatHeight()
{
    return StatWindow() ? State().height : 0;
}

// The view width has no case of its own: it is rewritten together with the scale. The no-extent
// flag blanks only the scale text.
void StatRefreshPane(std::uint16_t pane, bool noExtent)
{
    if (!StatWindow())
        return;
    switch (pane) {
    case kPaneScale:
        SetPaneText(kPaneScale, ScaleText(noExtent));
        SetPaneText(kPaneWidth, WidthText());
        break;
    case kPaneSelection:
        SetPaneText(kPaneSelection, SelectionText());
        break;
    case kPaneCoords:
        SetPaneText(kPaneCoords, CoordsText());
        break;
    default:
        break;
    }
}

void StatSetPosition(StatPlace place, MapPoint point)
{
    if (place == StatPlace::Page) {
        const MapRect sheet = SGrafGetWorldWindow(kElemFrame);
        // Points on the sheet's border count as on the page. The y bounds are ordered first
        // because the window may have ymin above ymax.
        if (point.x < sheet.xmin || point.x > sheet.xmax || point.y < std::min(sheet.ymin, sheet.ymax) ||
            point.y > std::max(sheet.ymin, sheet.ymax))
            place = StatPlace::OffPage;
    }
    State().place = place;
    State().position = point;
    StatRefreshPane(kPaneCoords);
}

void StatSetMapMeasures(StatMapMeasures measures)
{
    State().measures = std::move(measures);
    StatRefreshPane(kPaneScale);
}

// Ignored without a bar, and then the state is not stored either.
void StatSetRedrawState(int state)
{
    if (!StatWindow())
        return;
    State().redrawState = state;
    // An owed redraw leaves a press in progress alone; a redraw that starts or ends cancels it.
    if (state >= 0)
        State().armed = false;
    // While a redraw runs, the abort test of the drawing serves this button's input alone, so that
    // a press on Cancel reaches it.
    EvtSetCancelWindow(state > 0 ? State().panes[kPaneRedraw].window : WindowHandle{});
    SetPaneText(kPaneRedraw, MsgText(state > 0 ? kMsgPaneCancel : kMsgPaneRedraw));
    // Setting the text only invalidates the pane; this paints it now, so the new caption and
    // colour do not wait for a later paint event.
    WindowUpdateNow(State().panes[kPaneRedraw].window);
}

bool StatRedrawRunning()
{
    return StatWindow() && State().redrawState > 0;
}

WindowHandle StatRedrawButton()
{
    return StatWindow() ? State().panes[kPaneRedraw].window : WindowHandle{};
}

// The flags belong to the map, not to the bar's state, so they work without a bar. The result is
// always 0.
int StatSetRedrawFlags(std::uint16_t flags)
{
    MapSetRedrawFlags(flags);
    return 0;
}

std::uint16_t StatGetRedrawFlags()
{
    return MapRedrawFlags();
}

void StatSetRedrawAction(std::function<void()> action)
{
    State().redrawAction = std::move(action);
}

std::string StatPaneText(std::uint16_t pane)
{
    // Searches rather than indexes, so asking for an unknown pane returns an empty text and adds
    // nothing to the map.
    const auto it = State().panes.find(pane);
    return it != State().panes.end() ? it->second.text : std::string();
}
