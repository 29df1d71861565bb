// Windows of the framework, by handle.
//
// Every window the program makes is in one registry: its handle stays valid from WindowCreate to
// its Destroy event and names nothing afterwards. A window has a class record (title, filter, user
// word, icon, menu), a 32-bit state word, numbered words, one block of typed window data and a
// retained image: drawing contexts paint into the image at any time, and the screen only shows it.
//
// Kinds: the frame is the top-level main window with the menu bar; the windows made with the frame
// as parent are its child windows and live in its multiple-document area; windows made with
// another parent lie inside that parent's client area. Dialogs and their controls are windows too
// (made by the dialog services): a dialog's parent is its owner, which lists it among neither its
// children nor its siblings but destroys it with itself; a control's parent is its dialog.
#pragma once

#include "platform/cursor.h"
#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/handles.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Numbers of pictures and menus in the program's resources.
struct PictureId
{
    std::uint16_t value = 0;
    constexpr bool operator==(const PictureId&) const = default;
};
struct MenuId
{
    std::uint16_t value = 0;
    constexpr bool operator==(const MenuId&) const = default;
};

enum class WindowKind : std::uint8_t
{
    None = 0,    // no such window
    Frame = 1,   // the main window
    Child = 2,   // a child of the frame, in its document area, or a window inside another window
    MenuBar = 3, // a menu bar
    Popup = 4,   // a popup menu
    Control = 5, // a control of a dialog (made by the dialog services)
    Dialog = 6,  // a dialog window (made by the dialog services)
};

/// The class record of a window.
struct WindowClass
{
    std::string title;          // program bytes (Windows-1252 or UTF-8)
    EventFilter filter;         // the class filter, first of the window's filters; may be empty
    std::uint32_t userWord = 0; // read back with WindowUserWord
    PictureId icon{};           // 0: none
    MenuId menu{};              // the frame's menu bar; 0: none
    Rgb background = kRgbWhite; // the colour of new image areas
};

/// Where a child of the frame lies: in the document area, or as a bar along the frame's top or
/// bottom edge, outside the document area and as wide as the frame. A bar keeps the height of its
/// placement rectangle.
enum class WindowDock : std::uint8_t
{
    None = 0,
    Top = 1,
    Bottom = 2,
};

/// Where and how a window is made.
struct WindowPlacement
{
    ScreenRect rect{}; // in the parent's client area (the screen for the frame);
                       // an empty rectangle lets the framework choose
    bool visible = true;
    WindowDock dock = WindowDock::None; // children of the frame only
};

/// True when the host has started the framework, so that windows can be made.
bool FrameworkStarted();

/// Starts the framework for a script host that did not: an application object owned by the
/// library, on Qt's off-screen platform when there is no display and none is named. True when the
/// framework runs afterwards (also when the host had started it). FrameworkEndForScript ends what
/// this started, and nothing else.
bool FrameworkStartForScript();
void FrameworkEndForScript();

/// Has the system's requests to end the run (SIGTERM, SIGHUP) end the frame's desktop session: the
/// frame gets EndSession in both its phases, with neither asking nor refusing allowed, and the
/// process then ends with the signal's status. For the program's own run, not a script host's,
/// whose signals are its own; until the frame's end.
void FrameworkEndSessionOnSignals();

/// Makes a window: the frame when `parent` is none, else a child of `parent`. The Create event
/// reaches the class filter before this returns. Returns none when the parent does not exist, when
/// the frame exists already and `parent` is none, or when the class names a menu that cannot be
/// loaded (the window is destroyed again).
WindowHandle WindowCreate(WindowHandle parent, const WindowClass& windowClass,
                          const WindowPlacement& placement = {});

/// Destroys a window: its filters receive Destroy, then each dialog it owns and each child window
/// is destroyed the same way; then the handle is released. A dialog's Destroy ends it (as Cancel
/// when it had not ended); a control's widget stays with its dialog. Destroying the frame ends the
/// event loop with status 0. False when the window does not exist.
bool WindowDestroy(WindowHandle window);

/// The frame window; none before it is made.
WindowHandle WindowFrame();

bool WindowExists(WindowHandle window);

/// True while the window, or a window it lies in, is being destroyed: from the Destroy event of
/// the outermost of them until the window is gone.
bool WindowIsGoing(WindowHandle window);

WindowKind WindowKindOf(WindowHandle window);
WindowHandle WindowParent(WindowHandle window);

/// The first child window: for the frame, its child windows from the frontmost backwards, then
/// its other children; for other windows, their children in the order they were made. None when
/// there is none.
WindowHandle WindowFirstChild(WindowHandle window);

/// The next window after `window` among its parent's children in the order of WindowFirstChild;
/// none after the last.
WindowHandle WindowNextSibling(WindowHandle window);

std::uint32_t WindowUserWord(WindowHandle window);

/// The 32-bit state word that the program keeps for the window (0 when made).
std::uint32_t WindowGetState(WindowHandle window);
void WindowSetState(WindowHandle window, std::uint32_t state);

/// Numbered words of a window. State and Style have meanings of their own; other numbers keep
/// what the program writes.
enum class WindowWord : std::uint16_t
{
    State = 16,      // read only: 0x20 while the window is minimised, 0x40 maximised, 0x10 hidden
    Style = 18,      // bit 8: updates held (the window does not repaint its controls)
    Background = 26, // the background colour as 0x00BBGGRR
};
inline constexpr std::uint32_t kWindowStateMinimised = 0x20;
inline constexpr std::uint32_t kWindowStateMaximised = 0x40;
inline constexpr std::uint32_t kWindowStateHidden = 0x10;
inline constexpr std::uint32_t kWindowStyleUpdatesHeld = 0x100;

std::uint32_t WindowGetWord(WindowHandle window, WindowWord word);
void WindowSetWord(WindowHandle window, WindowWord word, std::uint32_t value);

/// The window's text (its title), in program bytes; SetText events change it too.
std::string WindowGetText(WindowHandle window);
void WindowSetText(WindowHandle window, const std::string& text);

/// The client area in device coordinates: {0, 0, width, height}. The frame's is its document area,
/// where its child windows lie (without the bars along its edges).
DeviceRect WindowClientRect(WindowHandle window);

/// The window's outer rectangle on the screen.
ScreenRect WindowScreenRect(WindowHandle window);

/// The distance from the window's outer top to the top of its client area (its caption and frame).
std::int32_t WindowCaptionHeight(WindowHandle window);

/// Moves the window's outer top-left corner to a point of the screen; false for no window.
bool WindowMoveTo(WindowHandle window, std::int32_t left, std::int32_t top);

/// Gives the window an outer rectangle on the screen; false for no window.
bool WindowSetScreenRect(WindowHandle window, const ScreenRect& rect);

/// The part of the screen that windows may use (the screen less panels), of the screen that shows
/// the frame, or the primary screen.
ScreenRect ScreenWorkArea();

bool WindowIsVisible(WindowHandle window);

/// The active child window of the frame's document area; none when no child is active.
WindowHandle WindowActiveChild();

/// True when the window is the active one and takes the keys: a child of the frame when it is the
/// active child and its top-level window's keyboard focus lies in it (a focus on a bar, a toolbar
/// button for one, leaves it inactive), another window when its top-level window is active and
/// the focus lies in it. Activate 1 sent to a window makes it so (see DefaultHandling).
bool WindowIsActive(WindowHandle window);

/// The child window of the frame that holds the frame's keyboard focus (in itself or in a window
/// inside it); none when the focus is on a bar or nowhere.
WindowHandle WindowFocusChild();

/// Marks an area as needing paint; the event loop later sends one Paint event for the invalidated
/// areas of the window. An empty rectangle does nothing.
void WindowInvalidate(WindowHandle window, const DeviceRect& area);
void WindowInvalidateAll(WindowHandle window);

/// Sends the pending Paint event now (when an area is invalid) and puts the image on the screen.
void WindowUpdateNow(WindowHandle window);

/// The scroll state of a window: the size of the area its client area scrolls over and the
/// client area's position in it, in window units with y from the top. A child window of the frame
/// shows a scroll bar along its bottom or right edge while the range exceeds its client area in that
/// direction. Moving a bar sends the window a HorizontalScroll or VerticalScroll event with
/// kScrollToPosition and the new position; the program applies it and sets the state again.
struct WindowScroll
{
    std::int32_t rangeX = 0, rangeY = 0;
    std::int32_t posX = 0, posY = 0;
    constexpr bool operator==(const WindowScroll&) const = default;
};
/// Sets the scroll state and the scroll bars from it; false for no window. Showing or hiding a bar
/// changes the client area, which the window learns from a Layout event.
bool WindowSetScroll(WindowHandle window, const WindowScroll& scroll);
/// The scroll state last set (all 0 for none or no window).
WindowScroll WindowGetScroll(WindowHandle window);
/// True while the window shows its horizontal or vertical scroll bar.
bool WindowScrollBarShown(WindowHandle window, bool horizontal);

/// What a Paint event's p1 points to.
struct PaintData
{
    DeviceRect area; // the bounding rectangle of the invalidated areas, within the client area
};

/// Gives a bar (WindowDock) another height; false for a window that is no bar.
bool WindowSetBarHeight(WindowHandle window, std::int32_t height);

/// The text shown when the pointer rests on the window; empty shows none.
void WindowSetToolTip(WindowHandle window, const std::string& text);

/// The cursor over a window's client area: a standard shape, or, when `picture` is set, that picture
/// of the resources at the cursor size, its hot spot at (hotX, hotY) of a 32 x 32 grid.
struct WindowCursor
{
    CursorId shape = CursorId::Arrow;
    PictureId picture{};
    std::uint8_t hotX = 0;
    std::uint8_t hotY = 0;
    constexpr bool operator==(const WindowCursor&) const = default;
};
/// Gives the window's client area a cursor (nothing for a window that does not exist).
void WindowSetCursor(WindowHandle window, const WindowCursor& cursor);
/// The cursor last given (the arrow when none was, or for no window).
WindowCursor WindowGetCursor(WindowHandle window);

/// The window gets all mouse input until released.
void WindowCaptureMouse(WindowHandle window);
void WindowReleaseMouse();

/// Typed window data. The window keeps the block until it is destroyed or replaced.
void WindowSetDataAny(WindowHandle window, std::any data);
std::any* WindowDataAny(WindowHandle window);

template <typename T> void WindowSetData(WindowHandle window, std::shared_ptr<T> data)
{
    WindowSetDataAny(window, std::any(std::move(data)));
}
/// The window's data, or null when it has none or data of another type.
template <typename T> T* WindowData(WindowHandle window)
{
    std::any* slot = WindowDataAny(window);
    if (slot == nullptr)
        return nullptr;
    auto* data = std::any_cast<std::shared_ptr<T>>(slot);
    return data != nullptr ? data->get() : nullptr;
}

/// The pixels of the window's retained image, row by row from the top, as 0x00RRGGBB (empty for
/// a window without an image): what has been drawn, whether or not it is on the screen yet.
std::vector<std::uint32_t> WindowImagePixels(WindowHandle window);

/// The device pixel ratio of the window's image (that of the screen it is on).
double WindowPixelRatio(WindowHandle window);

/// Serves pending input and screen updates during long work.
enum class PumpMode
{
    All,    // deliver everything pending, queued framework events included, up to a close request
    Redraw, // a redraw runs: serve only the screen and the input of `allowed` (its Cancel
            // button); other input and queued events wait, in order, until a later pump or the loop
    Auto,   // Redraw while a drawing context is open, else All
};
/// Returns true when a close request or a destroy is queued (it stays queued).
bool WindowPumpEvents(PumpMode mode, WindowHandle allowed = {});
