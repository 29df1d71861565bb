// The button bar and its buttons.
#include "shell/buttonbar.h"

#include "graf/metrics.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/menustate.h"
#include "shell/prefs.h"

#include <array>
#include <cmath>
#include <resources/commands.h>
#include <resources/pictures.h>
#include <vector>

namespace {

constexpr Rgb kFace{192, 192, 192};
constexpr Rgb kDarkEdge{64, 64, 64};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kPictureInset = 3;
constexpr int kPressedShift = 2;
constexpr int kBarMargin = 2;
constexpr std::array<double, kBbarSetCount> kButtonsPerLine{1.5, 2.0, 2.5};
constexpr std::array<std::uint16_t, kBbarSetCount> kSetFirstPicture{80, 96, 112};

// The buttons in order; 0 stands for a spacer.
constexpr std::uint16_t kSpacer = 0;
constexpr std::array<CommandId, 16> kButtonCommands{CommandId::FileOpen,
                                                    CommandId::FileSave,
                                                    CommandId::FilePrint,
                                                    CommandId::DrawLineStyle,
                                                    CommandId::DrawFillStyle,
                                                    CommandId::DrawTextStyle,
                                                    CommandId::MapViewEntire,
                                                    CommandId::PageViewEntire,
                                                    CommandId::SelectFind,
                                                    CommandId::LayersDialog,
                                                    CommandId::LayersTheme,
                                                    CommandId::TableDefineColumns,
                                                    CommandId::TableCalculateColumn,
                                                    CommandId::WindowOpenTable,
                                                    CommandId::WindowOpenStatistics,
                                                    CommandId::WindowInfo};
// The spacers come after these buttons (0-based).
constexpr std::array<int, 5> kSpacerAfter{2, 5, 8, 10, 12};

struct Button
{
    WindowHandle window;
    std::uint16_t command = 0;
    PictureId picture;
    std::string tip; // as last set on the window
};

struct BarState
{
    WindowHandle bar;
    int pictureSet = 0;
    int size = 0;
    std::vector<Button> buttons;
    std::vector<WindowHandle> spacers;
    int nextX = 0; // where the next button or spacer goes
    // The pointer, shared by all buttons.
    WindowHandle tracking;
    bool shownPressed = false;
};

BarState& State()
{
    static BarState state;
    return state;
}

Button* ButtonOf(WindowHandle window)
{
    for (Button& button : State().buttons)
        if (button.window == window)
            return &button;
    return nullptr;
}

std::string ToolTipOf(std::uint16_t command);

/// Brings the button's tip up to date before it shows: a command that cannot run now says why,
/// as its grey menu item does, since the button itself looks the same and a press only beeps.
void RefreshTip(Button& button)
{
    std::string tip = ToolTipOf(button.command);
    if (const std::string why = CmdWhyDisabled(button.command); !why.empty())
        tip += "\n" + why;
    if (tip == button.tip)
        return;
    button.tip = std::move(tip);
    WindowSetToolTip(button.window, button.tip);
}

/// Draws a button up or pressed: the grey face, the edges and the picture inset by 3 pixels. Up, a
/// white line along the top and left edges and two dark grey ones along the right and bottom;
/// pressed, a black and a dark grey line along the top and left and a white one along the bottom
/// and right, the picture moved 2 pixels right and down.
void DrawButton(const Button& button, bool pressed)
{
    DcGuard dc(button.window);
    if (!dc)
        return;
    const DeviceRect r = DcClientRect(dc.Get());
    DcSetBrush(dc.Get(), SolidBrush(kFace));
    DcRectangle(dc.Get(), r, ShapePartsMode::Fill);
    const int right = r.xmax - 1, top = r.ymax - 1;
    const Rgb light = pressed ? kBlack : kWhite, dark = pressed ? kWhite : kDarkEdge;
    DcEdge(dc.Get(), {0, 0}, {0, top}, light);
    DcEdge(dc.Get(), {0, top}, {right, top}, light);
    DcEdge(dc.Get(), {right, top}, {right, 0}, dark);
    DcEdge(dc.Get(), {right, 0}, {0, 0}, dark);
    if (pressed) {
        DcEdge(dc.Get(), {1, 1}, {1, top - 1}, kDarkEdge);
        DcEdge(dc.Get(), {1, top - 1}, {right - 1, top - 1}, kDarkEdge);
    } else {
        DcEdge(dc.Get(), {right - 1, top - 1}, {right - 1, 1}, kDarkEdge);
        DcEdge(dc.Get(), {right - 1, 1}, {1, 1}, kDarkEdge);
    }
    const int shift = pressed ? kPressedShift : 0;
    DcDrawPicture(dc.Get(), button.picture,
                  {kPictureInset + shift, kPictureInset - shift, r.xmax - kPictureInset + shift,
                   r.ymax - kPictureInset - shift});
}

/// A spacer: two black lines over its full height, at its left edge and one pixel inside its right.
void DrawSpacer(WindowHandle spacer)
{
    DcGuard dc(spacer);
    if (!dc)
        return;
    const DeviceRect r = DcClientRect(dc.Get());
    DcSetBrush(dc.Get(), SolidBrush(kFace));
    DcRectangle(dc.Get(), r, ShapePartsMode::Fill);
    DcSetBrush(dc.Get(), SolidBrush(kBlack));
    DcRectangle(dc.Get(), {r.xmin, r.ymin, r.xmin + 1, r.ymax}, ShapePartsMode::Fill);
    DcRectangle(dc.Get(), {r.xmax - 2, r.ymin, r.xmax - 1, r.ymax}, ShapePartsMode::Fill);
}

bool Inside(WindowHandle window, std::intptr_t p1)
{
    const EventPoint point = EventParamPoint(p1);
    const DeviceRect r = WindowClientRect(window);
    return point.x >= r.xmin && point.x < r.xmax && point.y >= r.ymin && point.y < r.ymax;
}

void Released(const Button& button, std::intptr_t p1)
{
    BarState& state = State();
    if (state.tracking != button.window || !state.shownPressed) {
        state.tracking = {};
        return;
    }
    state.tracking = {};
    state.shownPressed = false;
    DrawButton(button, false);
    if (!Inside(button.window, p1))
        return;
    if (CmdButtonEnabled(button.command))
        EventSend(AppFrame(), FrameworkEvent::MenuCommand, button.command);
    else
        PlatformBeep();
}

FilterResult SBUTTONBARBTNFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    Button* button = ButtonOf(event.window);
    if (button == nullptr)
        return FilterResult::Continue;
    BarState& state = State();
    if (event.Is(FrameworkEvent::PointerMove)) {
        RefreshTip(*button);
    } else if (event.Is(FrameworkEvent::Paint)) {
        DrawButton(*button, state.tracking == button->window && state.shownPressed);
    } else if (event.Is(FrameworkEvent::ButtonDown)) {
        // Any mouse button presses a button, and its release runs the command.
        state.tracking = button->window;
        state.shownPressed = true;
        DrawButton(*button, true);
    } else if (event.Is(FrameworkEvent::Drag) && state.tracking == button->window) {
        const bool inside = Inside(button->window, event.p1);
        if (inside != state.shownPressed) {
            state.shownPressed = inside;
            DrawButton(*button, inside);
        }
    } else if (event.Is(FrameworkEvent::ButtonUp)) {
        const Button copy = *button; // the command may rebuild the bar
        Released(copy, event.p1);
    }
    return FilterResult::Continue;
}

FilterResult SBUTTONBARSPACEFILTER(EventRecord& event)
{
    if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::Paint))
        DrawSpacer(event.window);
    return FilterResult::Continue;
}

FilterResult SBUTTONBARFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::Paint)) {
        DcGuard dc(event.window);
        DcSetBrush(dc.Get(), SolidBrush(kFace));
        DcRectangle(dc.Get(), DcClientRect(dc.Get()), ShapePartsMode::Fill);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        BarState& state = State();
        if (state.bar == event.window)
            state = BarState{};
    }
    return FilterResult::Continue;
}

/// The tool tip of a command: its menu item's name without mnemonic or ellipsis, and its shortcut.
std::string ToolTipOf(std::uint16_t command)
{
    const std::string text = MenuGetItemText(WindowGetMenu(AppFrame()), command);
    const auto tab = text.find('\t');
    std::string name;
    for (const char c : text.substr(0, tab))
        if (c != '&')
            name += c;
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
        name.resize(name.size() - 3);
    if (tab != std::string::npos)
        name += " (" + text.substr(tab + 1) + ")";
    return name;
}

WindowHandle MakePart(WindowHandle bar, int x, int width, int height, EventFilter filter)
{
    WindowClass partClass;
    partClass.filter = std::move(filter);
    partClass.background = kFace;
    return WindowCreate(bar, partClass,
                        WindowPlacement{{x, kBarMargin / 2, x + width, kBarMargin / 2 + height}, true});
}

/// Adds a button with the picture at the bar's next place and moves the place on by its width.
void BbarAddButton(BarState& state, PictureId picture, std::uint16_t command)
{
    const WindowHandle window = MakePart(state.bar, state.nextX, state.size, state.size, SBUTTONBARBTNFILTER);
    state.buttons.push_back({window, command, picture, {}});
    RefreshTip(state.buttons.back());
    state.nextX += state.size;
}

/// Adds a spacer, a third of a button wide, at the bar's next place.
void BbarAddSpacer(BarState& state)
{
    const int spacerWidth = std::max(state.size / 3, 4);
    state.spacers.push_back(MakePart(state.bar, state.nextX, spacerWidth, state.size, SBUTTONBARSPACEFILTER));
    state.nextX += spacerWidth;
}

/// The sixteen buttons and five spacers, left to right.
void AddButtons(BarState& state)
{
    state.nextX = kBarMargin;
    const std::uint16_t first = kSetFirstPicture[static_cast<std::size_t>(state.pictureSet - 1)];
    for (std::size_t i = 0; i < kButtonCommands.size(); ++i) {
        BbarAddButton(state, PictureId{static_cast<std::uint16_t>(first + i)},
                      static_cast<std::uint16_t>(kButtonCommands[i]));
        if (std::find(kSpacerAfter.begin(), kSpacerAfter.end(), static_cast<int>(i)) != kSpacerAfter.end())
            BbarAddSpacer(state);
    }
}

void CloseBar()
{
    const WindowHandle bar = State().bar;
    State() = BarState{};
    if (WindowExists(bar))
        WindowDestroy(bar);
}

} // namespace

int BbarButtonSize(int pictureSet)
{
    const int set = std::clamp(pictureSet, 1, kBbarSetCount);
    const int size = static_cast<int>(
        std::lround(SGrafDefaultLineHeight() * kButtonsPerLine[static_cast<std::size_t>(set - 1)]));
    return size + size % 2;
}

WindowHandle BbarCreate(WindowHandle frame, int pictureSet)
{
    if (!WindowExists(frame))
        return {};
    CloseBar();
    BarState& state = State();
    state.pictureSet = std::clamp(pictureSet, 1, kBbarSetCount);
    state.size = BbarButtonSize(state.pictureSet);
    WindowClass barClass;
    barClass.filter = SBUTTONBARFILTER;
    barClass.background = kFace;
    WindowPlacement placement{{0, 0, 0, state.size + kBarMargin}, true, WindowDock::Top};
    state.bar = WindowCreate(frame, barClass, placement);
    if (!state.bar) {
        state = BarState{};
        return {};
    }
    AddButtons(state);
    return state.bar;
}

void BbarRebuild()
{
    const WindowHandle frame = AppFrame();
    if (!frame || !WindowIsVisible(frame))
        return;
    const PrefsRecord& prefs = IniCurrent();
    const int wanted = std::clamp<int>(prefs.buttonSet, 0, kBbarSetCount - 1) + 1;
    if (State().bar && (prefs.buttonBar == 0 || State().pictureSet != wanted))
        CloseBar();
    if (prefs.buttonBar != 0 && !State().bar)
        BbarCreate(frame, wanted);
}

WindowHandle BbarWindow()
{
    return WindowExists(State().bar) ? State().bar : WindowHandle{};
}

int BbarPictureSet()
{
    return BbarWindow() ? State().pictureSet : 0;
}

int BbarHeight()
{
    return BbarWindow() ? State().size + kBarMargin : 0;
}

std::uint16_t BbarButtonCommand(WindowHandle button)
{
    const Button* found = ButtonOf(button);
    return found != nullptr ? found->command : 0;
}
