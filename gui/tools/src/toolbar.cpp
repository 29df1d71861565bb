// The toolbar and the protocol by which a tool is picked, armed and ended.
#include "tools/toolbar.h"

#include "graf/metrics.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "tools/cursors.h"
#include "tools/framework.h"
#include "tools/layerpick.h"

#include <algorithm>
#include <cmath>
#include <messages/tools.h>
#include <resources/pictures.h>
#include <vector>

namespace {

constexpr Rgb kFace{192, 192, 192};
constexpr Rgb kDarkEdge{64, 64, 64};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kLayerActive{221, 10, 8};
constexpr Rgb kLayerEmpty{85, 85, 85};
constexpr int kPictureInset = 3;
constexpr int kBarMargin = 2;
constexpr int kLayerTextInset = 3;
constexpr int kLineSpacingPercent = 115; // a line of Arial for its em height
/// Buttons are this many text lines high, by style.
constexpr double kLinesNormal = 1.5;
constexpr double kLinesOther = 2.0;
/// The active-layer control is this many buttons wide.
constexpr int kLayerControlButtons = 6;

struct Item
{
    std::uint16_t number = 0;
    WindowHandle window;
    PictureId picture;
    bool pressed = false;
    bool enabled = true;
};

struct BarState
{
    WindowHandle bar;
    int style = kTbarStyleNormal; // the style of the present bar and of the next one
    int size = 0;
    std::vector<Item> items;
    WindowHandle tracking;
};

BarState& B()
{
    static BarState state;
    return state;
}

Item* ItemOf(std::uint16_t number)
{
    for (Item& item : B().items)
        if (item.number == number)
            return &item;
    return nullptr;
}

Item* ItemOfWindow(WindowHandle window)
{
    for (Item& item : B().items)
        if (item.window == window)
            return &item;
    return nullptr;
}

void DrawFace(DcHandle dc, const DeviceRect& r, bool pressed)
{
    DcSetBrush(dc, SolidBrush(pressed ? Rgb{214, 214, 214} : kFace));
    DcRectangle(dc, r, ShapePartsMode::Fill);
    const int right = r.xmax - 1, top = r.ymax - 1;
    const Rgb light = pressed ? kDarkEdge : kWhite, dark = pressed ? kWhite : kDarkEdge;
    DcEdge(dc, {0, 0}, {0, top}, light);
    DcEdge(dc, {0, top}, {right, top}, light);
    DcEdge(dc, {right, top}, {right, 0}, dark);
    DcEdge(dc, {right, 0}, {0, 0}, dark);
}

void DrawLayerControl(DcHandle dc, const Item& item, const DeviceRect& r)
{
    if (ToolGetHost().batchOpen && ToolGetHost().batchOpen())
        return;
    std::string first, second;
    LpickLabelTexts(first, second);
    Rgb colour = first.empty() ? kLayerEmpty : Rgb{0, 0, 0};
    if (ToolPage().drawTarget == DrawTarget::Features)
        colour = kLayerActive;
    if (!item.enabled)
        colour = kLayerEmpty;
    if (first.empty())
        first = MsgText(kMsgLpickNoLayer);
    // The second line starts at half the height: both must fit with their descenders.
    const int fitting = (r.ymax / 2 - 1) * 100 / kLineSpacingPercent;
    FontSpec spec = FontOf("Arial", std::max(std::min(SGrafDefaultLineHeight() * 3 / 4, fitting), 8));
    spec.weight = 700;
    const FontHandle font = FontCreate(spec);
    DcSetFont(dc, font);
    DcSetTextColour(dc, colour);
    DcMoveTo(dc, {kLayerTextInset, r.ymax - kLayerTextInset});
    DcTextOut(dc, first);
    DcMoveTo(dc, {kLayerTextInset, r.ymax / 2});
    DcTextOut(dc, second);
    DcSetFont(dc, FontDefault());
    FontDelete(font);
}

void DrawItem(const Item& item)
{
    DcGuard dc(item.window);
    if (!dc)
        return;
    const DeviceRect r = DcClientRect(dc.Get());
    DrawFace(dc.Get(), r, item.pressed);
    if (item.number == kTbarLayerItem) {
        DrawLayerControl(dc.Get(), item, r);
        return;
    }
    const int shift = item.pressed ? 1 : 0;
    // A disabled button shows its picture greyed: a veil over it left thin diagonal strokes (the
    // line tools) looking as usable as ever.
    DcDrawPicture(dc.Get(), item.picture,
                  {kPictureInset + shift, kPictureInset - shift, r.xmax - kPictureInset + shift,
                   r.ymax - kPictureInset - shift},
                  item.enabled ? PictureLook::Normal : PictureLook::Greyed);
}

bool Inside(WindowHandle window, std::intptr_t p1)
{
    const EventPoint point = EventParamPoint(p1);
    const DeviceRect r = WindowClientRect(window);
    return point.x >= r.xmin && point.x < r.xmax && point.y >= r.ymin && point.y < r.ymax;
}

/// Presses the page-drawing button alone: what a button of a map without drawable layers shows.
void PressPageDrawingOnly()
{
    TbarPressItem(kTbarPageDrawingItem, true);
    TbarPressItem(kTbarLayerItem, false);
    TbarPressItem(kTbarMapDrawingItem, false);
}

/// A button released over the active-layer control: the right button, or any while the features
/// are the target, runs the active-layer dialog; the left one makes the features the target.
/// Either needs a map with drawable layers; without one the page drawing stays the target.
void LayerControlReleased(std::intptr_t buttons)
{
    const bool right = (buttons & kMouseRight) != 0;
    if ((right || ToolPage().drawTarget == DrawTarget::Features) && TbarMapHasExtent()) {
        LpickRunDialog();
        TbarRefresh();
        if (Item* control = ItemOf(kTbarLayerItem))
            WindowInvalidateAll(control->window);
        return;
    }
    if ((buttons & kMouseLeft) == 0)
        return;
    if (!TbarMapHasExtent()) {
        PressPageDrawingOnly();
        return;
    }
    TbarPressItem(kTbarPageDrawingItem, false);
    TbarPressItem(kTbarMapDrawingItem, false);
    TbarPressItem(kTbarLayerItem, true);
    if (ToolPage().drawTarget != DrawTarget::Features)
        ToolSetDrawTarget(ToolPage().drawTarget, DrawTarget::Features);
}

FilterResult ItemFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    Item* item = ItemOfWindow(event.window);
    if (item == nullptr)
        return FilterResult::Continue;
    const std::uint16_t number = item->number;
    if (event.Is(FrameworkEvent::Paint)) {
        DrawItem(*item);
    } else if (event.Is(FrameworkEvent::ButtonDown)) {
        B().tracking = event.window;
    } else if (event.Is(FrameworkEvent::ButtonUp)) {
        const bool mine = B().tracking == event.window;
        B().tracking = {};
        if (!mine || !Inside(event.window, event.p1))
            return FilterResult::Continue;
        if (number == kTbarLayerItem)
            LayerControlReleased(event.p2);
        else if ((event.p2 & kMouseLeft) != 0)
            TbarItemClicked(number, false);
    } else if (event.Is(FrameworkEvent::DoubleClick) && (event.p2 & kMouseLeft) != 0) {
        // The release that ends the double click is no click of its own: it would pick the tool
        // for one use again, just after the double click picked it to stay.
        B().tracking = {};
        TbarItemClicked(number, true);
    }
    return FilterResult::Continue;
}

FilterResult STOOLBARFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::Paint)) {
        DcGuard dc(event.window);
        DcSetBrush(dc.Get(), SolidBrush(kFace));
        DcRectangle(dc.Get(), DcClientRect(dc.Get()), ShapePartsMode::Fill);
    } else if (event.Is(FrameworkEvent::Destroy) && B().bar == event.window) {
        B().bar = {};
        B().items.clear();
    }
    return FilterResult::Continue;
}

MessageNumber TipOf(std::uint16_t item)
{
    if (item == kTbarLayerItem)
        return kMsgTipLayer;
    if (item == kTbarMapDrawingItem)
        return kMsgTipMapDrawing;
    if (item == kTbarPageDrawingItem)
        return kMsgTipPageDrawing;
    return MessageNumber{static_cast<std::uint16_t>(kMsgTipPointer.value + (item - kToolFirstItem))};
}

WindowHandle MakeItem(int x, int width, std::uint16_t number, PictureId picture)
{
    WindowClass itemClass;
    itemClass.filter = ItemFilter;
    itemClass.background = kFace;
    const int size = B().size;
    const WindowHandle window = WindowCreate(
        B().bar, itemClass, WindowPlacement{{x, kBarMargin / 2, x + width, kBarMargin / 2 + size}, true});
    WindowSetToolTip(window, MsgText(TipOf(number)));
    B().items.push_back(Item{number, window, picture, false, true});
    return window;
}

void AddItems()
{
    BarState& b = B();
    int x = kBarMargin;
    const int gap = std::max(b.size / 3, 4);
    for (int kind = 0; kind < kToolKindCount; ++kind) {
        const auto number = static_cast<std::uint16_t>(kToolFirstItem + kind);
        MakeItem(x, b.size, number, ToolTableRow(static_cast<ToolKind>(kind)).picture);
        x += b.size;
        if (kind == static_cast<int>(ToolKind::Pan) || kind == static_cast<int>(ToolKind::Distance))
            x += gap;
    }
    x += gap;
    MakeItem(x, b.size * kLayerControlButtons, kTbarLayerItem, {});
    x += b.size * kLayerControlButtons;
    MakeItem(x, b.size, kTbarMapDrawingItem, kPicToolMapDrawing);
    x += b.size;
    MakeItem(x, b.size, kTbarPageDrawingItem, kPicToolPageDrawing);
    // Kind 6 has a button but no tool; the drawing tools wait for their completions.
    for (int kind = 0; kind < kToolKindCount; ++kind)
        if (!ToolKindCompletes(static_cast<ToolKind>(kind)))
            TbarEnableItem(static_cast<std::uint16_t>(kToolFirstItem + kind), false);
}

void CloseBar()
{
    const WindowHandle bar = B().bar;
    B().bar = {};
    B().items.clear();
    if (WindowExists(bar))
        WindowDestroy(bar);
}

bool IsToolItem(std::uint16_t item)
{
    return item >= kToolFirstItem && item < kToolFirstItem + kToolKindCount;
}

MessageNumber WhyDisabled(std::uint16_t item)
{
    if (item == kTbarMapDrawingItem)
        return kMsgWhyNoMapToDraw;
    if (IsToolItem(item) && ToolKindCompletes(static_cast<ToolKind>(item - kToolFirstItem)))
        return kMsgWhyToolNotForLayer;
    return kMsgWhyToolUnavailable;
}

/// Presses the buttons of the page record's target and tool, releasing the others.
void PressCurrent()
{
    const ToolPageRecord& page = ToolPage();
    TbarPressItem(kTbarLayerItem, page.drawTarget == DrawTarget::Features);
    TbarPressItem(kTbarMapDrawingItem, page.drawTarget == DrawTarget::Map);
    TbarPressItem(kTbarPageDrawingItem,
                  page.drawTarget != DrawTarget::Features && page.drawTarget != DrawTarget::Map);
    for (int kind = 0; kind < kToolKindCount; ++kind)
        TbarPressItem(static_cast<std::uint16_t>(kToolFirstItem + kind),
                      static_cast<int>(page.activeTool) == kind);
}

/// Whether selecting a tool activates the page window: always when a tool is picked; when a tool
/// use ends, only while no other window of the frame has the activation or the keys. A use that
/// ended because another window took them (a measurement, a text entry) leaves them there: taken
/// back, the click on a table window would bring the page to the front again.
enum class PageActivation : std::uint8_t
{
    Always,
    UnlessAnotherWindowHasIt,
};

void SelectTool(ToolKind tool, ToolPickMode mode, PageActivation activation)
{
    ToolPageRecord& page = ToolPage();
    const ToolKind old = page.activeTool;
    if (old != ToolKind::None) {
        if (const ToolSetup setup = ToolTableRow(old).setup)
            setup(TbarWindow(), old, kToolDisarm);
        EvtSend(TbarWindow(), AppEvent::ToolChanged, static_cast<std::intptr_t>(old),
                static_cast<std::intptr_t>(tool));
    }
    if (tool != ToolKind::None)
        if (const ToolSetup setup = ToolTableRow(tool).setup)
            setup(TbarWindow(), tool, mode == ToolPickMode::OneUse ? kToolArmOnce : kToolArmStay);
    TbarSetToolHelp(tool);
    page.activeTool = tool;
    page.pickMode = mode;
    if (tool != ToolKind::None)
        TbarPressItem(ToolItemOf(tool), true);
    // A click on the toolbar left the keys with its button: the page takes them back, so that
    // Escape and Backspace reach the armed tool.
    const WindowHandle window = ToolPageWindow();
    if (!window || WindowIsActive(window))
        return;
    if (activation == PageActivation::UnlessAnotherWindowHasIt) {
        const WindowHandle active = WindowActiveChild(), focus = WindowFocusChild();
        if ((active && active != window) || (focus && focus != window))
            return;
    }
    EventSend(window, FrameworkEvent::Activate, 1);
}

} // namespace

void TbarShow(WindowHandle owner, bool on)
{
    if (on && !TbarWindow()) {
        if (!TbarCreate(owner))
            return;
        ToolPage().activeTool = ToolKind::None;
        ToolPage().drawTarget = DrawTarget::Unset;
        TbarPressItem(kTbarPageDrawingItem, true);
        // The target is the page drawing that the pressed button names, not left unset until the
        // next pick: the pointer armed below works on the target, and an unset one would give it
        // the map drawing's cursor under the page-drawing button.
        ToolSetDrawTarget(DrawTarget::Unset, DrawTarget::Page);
        const ActiveLayerChoice& choice = LpickChoice();
        ToolUpdateButtons(DrawTarget::Page, choice.choice != kLpickNone && choice.choice != kLpickNotBuilt);
        TbarPressPointer();
    } else if (!on && TbarWindow()) {
        CloseBar();
    }
}

bool TbarCreate(WindowHandle owner)
{
    if (!WindowExists(owner))
        return false;
    CloseBar();
    BarState& b = B();
    const double lines = b.style == kTbarStyleNormal ? kLinesNormal : kLinesOther;
    b.size = static_cast<int>(std::lround(SGrafDefaultLineHeight() * lines));
    b.size += b.size % 2;
    WindowClass barClass;
    barClass.filter = STOOLBARFILTER;
    barClass.background = kFace;
    b.bar =
        WindowCreate(owner, barClass, WindowPlacement{{0, 0, 0, b.size + kBarMargin}, true, WindowDock::Top});
    if (!b.bar)
        return false;
    AddItems();
    return true;
}

void TbarRecreate(int style)
{
    if (!TbarWindow() || style == B().style) {
        B().style = style;
        return;
    }
    const WindowHandle owner = WindowParent(B().bar);
    B().style = style;
    if (!TbarCreate(owner))
        return;
    // The armed tool keeps its filter on the page window and the target stays what it was, so
    // the new buttons show both as they are.
    const DrawTarget target = ToolPage().drawTarget;
    ToolEnableButtonsFor(target);
    PressCurrent();
    ToolUpdateButtons(target, TbarMapHasExtent());
    if (ToolGetHost().toolbarRecreated)
        ToolGetHost().toolbarRecreated(TbarWindow());
}

int TbarStyle()
{
    return B().style;
}

void TbarSetStyle(int style)
{
    B().style = style;
}

WindowHandle TbarWindow()
{
    return WindowExists(B().bar) ? B().bar : WindowHandle{};
}

void TbarRefresh()
{
    if (!TbarMapHasExtent())
        return;
    TbarPressItem(kTbarLayerItem, true);
    TbarPressItem(kTbarPageDrawingItem, false);
    TbarPressItem(kTbarMapDrawingItem, false);
    if (ToolPage().drawTarget != DrawTarget::Features)
        ToolSetDrawTarget(ToolPage().drawTarget, DrawTarget::Features);
}

bool TbarMapHasExtent()
{
    const ToolHost& host = ToolGetHost();
    if (host.batchOpen && host.batchOpen())
        return false;
    MapDatabase* db = host.database ? host.database() : nullptr;
    if (db == nullptr)
        return false;
    MapRect total{};
    bool any = false;
    for (const LayerId layer : LpickDrawableLayers()) {
        MapRect r{};
        if (LyrGetExtent(*db, layer, r) < 0 || r.xmax < r.xmin || r.ymax < r.ymin)
            continue;
        total = any ? MapRect{std::min(total.xmin, r.xmin), std::min(total.ymin, r.ymin),
                              std::max(total.xmax, r.xmax), std::max(total.ymax, r.ymax)}
                    : r;
        any = true;
    }
    return any && total != MapRect{};
}

void TbarPressPointer()
{
    TbarPressItem(kTbarPointerItem, true);
    if (ToolPage().activeTool != ToolKind::Pointer)
        TbarItemClicked(kTbarPointerItem, false);
}

void TbarSetToolCursor(ToolKind kind)
{
    const WindowHandle page = ToolPageWindow();
    if (page)
        WindowSetCursor(page, TbarToolCursorOf(kind, ToolPage().drawTarget));
}

void TbarSetToolHelp(ToolKind kind)
{
    const WindowHandle page = ToolPageWindow();
    if (!page)
        return;
    const bool has = kind != ToolKind::None && kind != ToolKind::Pointer;
    const auto context = static_cast<HelpContext>(has ? ToolTableRow(kind).helpContext : 0);
    HelpSetWindowTopic(page, HelpTopicOfContext(context));
}

int TbarAttachTool(int operation, EventFilter filter, ToolKind kind)
{
    ToolPageRecord& page = ToolPage();
    const WindowHandle window = ToolPageWindow();
    if (operation == kTbarAttach) {
        if (!page.filter)
            page.ownCursor = WindowGetCursor(window);
        TbarSetToolCursor(kind);
        TbarSetToolHelp(kind);
        if (page.filter)
            EventRemoveFilter(page.filter);
        page.filter = window ? EventInstallFilter(window, std::move(filter)) : FilterHandle{};
    } else if (operation == kTbarDetach) {
        WindowSetCursor(window, page.ownCursor);
        if (page.filter)
            EventRemoveFilter(page.filter);
        page.filter = {};
    }
    return 1;
}

void TbarEndTool(bool oneShot)
{
    ToolPageRecord& page = ToolPage();
    // A tool picked for one use gives way to the pointer whose button is pressed now: the pointer
    // is armed and becomes the active tool. Keeping the finished tool active under the pointer's
    // button, with its filter still on the page window, would make the next click on the page use
    // the finished tool again while the toolbar shows the pointer.
    if (oneShot && page.pickMode == ToolPickMode::OneUse && page.activeTool != ToolKind::Pointer) {
        if (page.activeTool != ToolKind::None)
            TbarPressItem(ToolItemOf(page.activeTool), false);
        TbarPressItem(kTbarPointerItem, true);
        SelectTool(ToolKind::Pointer, ToolPickMode::OneUse, PageActivation::UnlessAnotherWindowHasIt);
        return;
    }
    SelectTool(page.activeTool, page.pickMode, PageActivation::UnlessAnotherWindowHasIt);
}

void TbarSelectTool(ToolKind tool, ToolPickMode mode)
{
    SelectTool(tool, mode, PageActivation::Always);
}

void TbarItemClicked(std::uint16_t item, bool doubleClick)
{
    const Item* found = ItemOf(item);
    if (found != nullptr && !found->enabled) {
        PlatformBeep();
        return;
    }
    ToolPageRecord& page = ToolPage();
    if (IsToolItem(item) && item != kTbarNoActionItem) {
        const auto tool = static_cast<ToolKind>(item - kToolFirstItem);
        // The distance and text tools are only ever picked for one use.
        if (doubleClick && (tool == ToolKind::Distance || tool == ToolKind::Text))
            return;
        if (page.activeTool != tool && page.activeTool != ToolKind::None)
            TbarPressItem(ToolItemOf(page.activeTool), false);
        TbarSelectTool(tool, doubleClick ? ToolPickMode::Stay : ToolPickMode::OneUse);
    } else if (doubleClick) {
        return;
    } else if (item == kTbarMapDrawingItem) {
        if (TbarMapHasExtent()) {
            TbarPressItem(kTbarLayerItem, false);
            TbarPressItem(kTbarPageDrawingItem, false);
            TbarPressItem(kTbarMapDrawingItem, true);
            if (page.drawTarget != DrawTarget::Map)
                ToolSetDrawTarget(page.drawTarget, DrawTarget::Map);
        } else {
            PressPageDrawingOnly();
        }
    } else if (item == kTbarPageDrawingItem) {
        PressPageDrawingOnly();
        if (page.drawTarget != DrawTarget::Page)
            ToolSetDrawTarget(page.drawTarget, DrawTarget::Page);
    }
    // A click on the active-layer control (34) or on the button without a tool (17) does nothing:
    // the control acts on its button's release (LayerControlReleased).
}

int TbarScriptClickEvent(int kind)
{
    if (kind == 1)
        return kTbarClickEvent;
    if (kind == 18)
        return kTbarDoubleClickEvent;
    return -1;
}

bool TbarItemPressed(std::uint16_t item)
{
    const Item* found = ItemOf(item);
    return found != nullptr && found->pressed;
}

bool TbarItemEnabled(std::uint16_t item)
{
    const Item* found = ItemOf(item);
    return found != nullptr && found->enabled;
}

void TbarPressItem(std::uint16_t item, bool pressed)
{
    Item* found = ItemOf(item);
    if (found == nullptr || found->pressed == pressed)
        return;
    // The tool buttons are one group: pressing one releases the others.
    if (pressed && IsToolItem(item))
        for (Item& other : B().items)
            if (IsToolItem(other.number) && other.pressed && other.number != item) {
                other.pressed = false;
                WindowInvalidateAll(other.window);
            }
    found->pressed = pressed;
    WindowInvalidateAll(found->window);
}

void TbarEnableItem(std::uint16_t item, bool enabled)
{
    Item* found = ItemOf(item);
    if (found == nullptr)
        return;
    if (IsToolItem(item) && !ToolKindCompletes(static_cast<ToolKind>(item - kToolFirstItem)))
        enabled = false;
    if (found->enabled == enabled)
        return;
    found->enabled = enabled;
    // A disabled button's tip also says why, since a greyed button explains nothing by itself.
    std::string tip = MsgText(TipOf(item));
    if (!enabled)
        tip += "\n" + MsgText(WhyDisabled(item));
    WindowSetToolTip(found->window, tip);
    WindowInvalidateAll(found->window);
}

WindowHandle TbarItemWindow(std::uint16_t item)
{
    const Item* found = ItemOf(item);
    return found != nullptr ? found->window : WindowHandle{};
}
