// The window registry: what the platform keeps for every window, menu and drawing surface.
// Internal to the platform; the public interface is window.h, event.h, menu.h and dc.h.
//
// Invariants: a handle is in the registry from its creation until WindowDestroy finishes with it;
// `children` lists the registered children of a window in creation order and never holds menus or
// dialogs; `owned` lists the dialogs a window owns;
// a surface's painter is active exactly while at least one drawing context is open on it.
#pragma once

#include "platform/event.h"
#include "platform/window.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QScrollBar;

/// A retained image and the one painter that draws into it while contexts are open.
struct Surface
{
    QImage image;
    /// The picture as it was when the window's Paint event began, kept while the program draws
    /// it again: once a message box interrupted the drawing, the screen shows it instead of the
    /// half-drawn image until the Paint event ends. Null outside a Paint event. (It shares the
    /// image's pixels until the drawing starts.) The box count when the Paint event began.
    QImage lastPainted;
    std::uint32_t boxesAtPaint = 0;
    std::unique_ptr<QPainter> painter;
    int openContexts = 0;
    QSize pendingSize; // a resize asked for while the painter was active (logical pixels)
    double pendingRatio = 1.0;
    Rgb background = kRgbWhite;
    /// The clip that the drawing contexts last set on the painter, so that a drawing call sets it
    /// only when it changes; none while the painter is new.
    std::optional<QRectF> painterClip;
    /// A surface on another device (a printer's sheet) instead of the image: its size in device
    /// units, and the size of the thinnest stroke, a dot and a hatch cell's unit on it.
    QPaintDevice* device = nullptr;
    QSize deviceSize;
    double minStroke = 1.0;
    /// While an inversion union is open (DcBeginInvertUnion): the pixels that the contexts invert
    /// are marked here instead, by the painter that draws into it, and inverted once at its end.
    QImage unionMask;
    std::unique_ptr<QPainter> unionPainter;
    int unionDepth = 0;

    /// What the painter and the font metrics work on: the device, else the image.
    QPaintDevice* PaintDevice() { return device != nullptr ? device : static_cast<QPaintDevice*>(&image); }
    int Width() const;  // logical pixels
    int Height() const; // logical pixels
    QPainter& Begin();  // opens (or shares) the painter
    void End();         // closes it with the last context
    void BeginInvertUnion();
    void EndInvertUnion();
};

struct FilterSlot
{
    FilterHandle handle;
    EventFilter filter;
    bool alive = true;
};

class Canvas;

struct WindowEntry
{
    WindowHandle handle;
    WindowKind kind = WindowKind::None;
    WindowHandle parent;
    std::vector<WindowHandle> children;
    std::vector<WindowHandle> owned; // dialogs whose owner this window is
    std::vector<WindowHandle> menus; // menu bars attached to this window, popups of a menu
    WindowClass windowClass;
    std::vector<std::shared_ptr<FilterSlot>> filters;
    QPointer<QWidget> widget; // the outermost widget: main window, sub-window, canvas, menu,
                              // dialog or control
    QPointer<Canvas> canvas;  // the client widget with the image; null for the frame and menus
    std::uint32_t state = 0;
    std::map<std::uint16_t, std::uint32_t> words;
    std::any data;
    DeviceRect invalid; // bounding rectangle of the areas waiting for Paint
    bool destroying = false;
    WindowHandle menuOwner;          // for menus: the window whose menu bar holds them
    WindowScroll scroll;             // the scroll state the program last set
    QPointer<QScrollBar> hbar, vbar; // child windows of the frame only
    bool settingScroll = false;      // the bars are being set: their moves are not the user's
    WindowCursor cursor;             // shown over the client area
};

class QMdiArea;
/// The document area of the frame; null for another window.
QMdiArea* MdiAreaOf(const WindowEntry& frame);

/// Brings a window's scroll bars to its scroll state and its client area's size.
void ScrollBarsApply(WindowEntry& entry);

/// The entry of a live window, or null.
WindowEntry* RegistryFind(WindowHandle window);
WindowEntry& RegistryAdd(WindowKind kind, WindowHandle parent);
void RegistryRemove(WindowHandle window);
/// Registers a dialog's window, owned by `owner` (none: no owner), with its class filter. None
/// when the owner is given and does not exist.
WindowHandle RegistryAddDialog(WindowHandle owner, QWidget* window, EventFilter filter);
/// Registers a control of a registered dialog, after its other controls.
WindowHandle RegistryAddControl(WindowHandle dialog, QWidget* control);
/// The handle of the window whose outermost or client widget is `widget`; none when unknown.
WindowHandle RegistryFindWidget(const QObject* widget);
/// The widgets of a live window, or null.
Canvas* CanvasOf(WindowHandle window);
QWidget* WidgetOf(WindowHandle window);
/// Every live window, in creation order.
std::vector<WindowHandle> RegistryAll();

/// The framework's own handling of an event, between the two phases.
void DefaultHandling(WindowEntry& entry, EventRecord& event);
void MenuDefaultHandling(WindowEntry& entry, EventRecord& event);

/// Asks the event loop to deliver queued events and pending paints soon.
void ScheduleDelivery();
/// Sends the Paint events that are due (none while a drawing context is open).
void DeliverPendingPaints();

/// True while any drawing context is open.
bool DcAnyOpen();
/// Called by the drawing contexts when the last one on a surface closes.
void SurfaceReleased(Surface& surface);

/// The window's surface, or null when it has no image (the frame, menus).
Surface* WindowSurface(WindowHandle window);

/// The image of a window, for tests and for copies to the screen.
const QImage* WindowImage(WindowHandle window);

/// Sends a Layout event describing the window's current size.
void SendLayout(WindowEntry& entry);

/// The current pixel ratio of the screens.
double ScreenPixelRatio();

/// Opens a context on a surface whose painter its owner keeps active (a printer's sheet); the
/// owner drops the contexts with DcDropSurface before the surface goes.
DcHandle DcOpenSurface(Surface& surface);
void DcDropSurface(const Surface& surface);

/// The image of an off-screen bitmap, or null.
const QImage* BitmapImage(BitmapHandle bitmap);
