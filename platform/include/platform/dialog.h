// Dialogs: Designer templates bound to state records through their schemas.
//
// A dialog is made from the Designer file of its template (found by template number in the schema
// registry) as a window of the framework (WindowKind::Dialog) whose parent is its owner, with each
// control a window of its own (WindowKind::Control) in template order. It keeps a working copy of
// the caller's state record and binds every control of the schema to its field: controls are
// filled from the record when the dialog opens (and on DlgRefill), and every edit by the user is
// written to the working copy at once, marks the control changed and raises the control's event. A
// modal dialog ended with OK copies the working copy back to the caller's record; ended any other
// way it leaves the caller's record untouched. A modeless dialog copies it back when it is closed.
//
// The filter sees, in order: DialogInit once the controls are filled, Show (p1 1) when the window
// first appears, control events (ControlFirst to ControlLast) and FocusLost while it runs, Destroy
// last. Events sent to the dialog's window (DlgSend, EventSend) reach the filter at once; posted
// ones (DlgPost, EventPost) when the event loop or a pump delivers them. Three are the
// framework's own: Show shows or hides the window (the filter hears of the first show as above),
// a close request acts as the close box, and destroying the window (or its owner) ends the dialog
// as Cancel.
//
// The OK button (item 1) and the Cancel button (item 2) end the dialog with 1 and 0 unless the
// schema gives them an event, in which case the filter decides (DlgEnd). Escape and the window's
// close box act as Cancel, except with DlgFlags::NoClose.
#pragma once

#include "platform/colour.h"
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "platform/event.h"
#include "platform/window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Dialog;

/// One event to a dialog's filter. For control events and focus loss, item is the control's item
/// number and p1 the same number; events sent by callers carry their own parameters.
struct DlgEvent
{
    EventCode code;
    std::uint16_t item = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;

    constexpr bool Is(EventCode c) const { return code == c; }
};

/// A dialog's filter: answers an event. Control and lifecycle events ignore the answer; DlgSend
/// returns it.
using DlgFilter = std::function<std::intptr_t(Dialog& dialog, const DlgEvent& event)>;

enum class DlgFlags : std::uint32_t
{
    None = 0,
    NoClose = 1, // Escape and the close box do nothing; the dialog ends itself
};

/// Results with which dialogs end; DlgEnd may give others.
inline constexpr int kDlgCancel = 0;
inline constexpr int kDlgOk = 1;
inline constexpr int kDlgFailed = -1; // the dialog could not be made (DlgLastError says why)

/// The standard buttons.
inline constexpr std::uint16_t kDlgItemOk = 1;
inline constexpr std::uint16_t kDlgItemCancel = 2;

/// Gives each dialog its help topic (platform/help.h), asked when a dialog is made with its
/// template number and Designer file; an empty answer leaves the dialog without help. A dialog
/// with a topic shows it on F1 and on a Help button, which the runtime puts after its Cancel (or
/// OK) button. The caption may carry no help button (the window manager decides), so these two
/// are the ways to it.
using DlgHelpTopicSource = std::string (*)(std::uint16_t templateId, std::string_view file);
void DlgSetHelpTopicSource(DlgHelpTopicSource source);

/// The object name of the Help button that the runtime adds.
inline constexpr const char* kDlgHelpButtonName = "Help";

/// Runs a modal dialog over a state record of `size` bytes and returns the result with which it
/// ended. `owner` is the window that owns it (none: no owner). kDlgFailed, with the reason in
/// DlgLastError, for an unknown template, a file that does not load, a size that is not the schema's
/// or an owner that does not exist.
int DlgModal(WindowHandle owner, std::uint16_t templateId, void* state, std::size_t size,
             DlgFilter filter = {}, DlgFlags flags = DlgFlags::None);

template <typename S>
int DlgModal(WindowHandle owner, std::uint16_t templateId, S& state, DlgFilter filter = {},
             DlgFlags flags = DlgFlags::None)
{
    return DlgModal(owner, templateId, &state, sizeof(S), std::move(filter), flags);
}

/// True when dialogs can be made: the program runs with a widget application. A tool without
/// one does its work without dialogs.
bool DlgAvailable();

/// Makes a modeless dialog (not shown yet); null on failure, as for DlgModal.
Dialog* DlgCreate(WindowHandle owner, std::uint16_t templateId, void* state, std::size_t size,
                  DlgFilter filter = {}, DlgFlags flags = DlgFlags::None);

template <typename S>
Dialog* DlgCreate(WindowHandle owner, std::uint16_t templateId, S& state, DlgFilter filter = {},
                  DlgFlags flags = DlgFlags::None)
{
    return DlgCreate(owner, templateId, &state, sizeof(S), std::move(filter), flags);
}

/// Shows a modeless dialog and dispatches events until it ends; returns its result and hides it.
/// A dialog whose window still exists can be run again (a dialog kept hidden between uses); one
/// that ended with its window returns that result at once.
int DlgRun(Dialog& dialog);

/// Shows a modeless dialog without waiting.
void DlgShow(Dialog& dialog);

/// Destroys a dialog made by DlgCreate, copying its working record back to the caller's record.
void DlgClose(Dialog* dialog);

/// Why the last DlgModal or DlgCreate failed.
std::string DlgLastError();

/// The dialog whose window this is; null for any other window.
Dialog* DlgFind(WindowHandle window);

/// Sends an event to the dialog's window and returns its filter's answer (0 without a filter, or
/// once the window is gone).
std::intptr_t DlgSend(Dialog& dialog, EventCode code, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// Queues an event for the dialog's window; dropped if the window is destroyed first.
void DlgPost(Dialog& dialog, EventCode code, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

// Item actions. Each returns false for an item that the dialog does not have.

bool DlgEnableItem(Dialog& dialog, std::uint16_t item, bool enable);
bool DlgShowItem(Dialog& dialog, std::uint16_t item, bool show);
/// Gives the `count` items from `first` (pages shown one at a time in one place) the size of the
/// largest of them, so that the dialog keeps its size and its buttons their places as pages change.
/// False when the dialog lacks one of them.
bool DlgSizeItemsAlike(Dialog& dialog, std::uint16_t first, int count);
/// Makes a label wide enough for the longest of the texts it may show, so that the dialog keeps
/// its width as the label's text changes. False when the dialog lacks the item or it is no label.
bool DlgReserveItemWidth(Dialog& dialog, std::uint16_t item, std::span<const std::string> texts);
/// Gives a control the keyboard focus.
bool DlgFocusItem(Dialog& dialog, std::uint16_t item);
/// Shows a button pressed (or a check box or radio button checked) without raising its event.
bool DlgButtonDown(Dialog& dialog, std::uint16_t item, bool down);
/// Ends the dialog with a result; the run returns it once the filter has returned.
void DlgEnd(Dialog& dialog, int result);
/// Fills a control (item 0: every control) from the working record.
bool DlgRefill(Dialog& dialog, std::uint16_t item);
/// A control's current value from the working record, as a 32-bit number.
std::optional<std::int32_t> DlgReadItem(Dialog& dialog, std::uint16_t item);
/// The window of a control; none when the dialog has no such item.
WindowHandle DlgItemWindow(Dialog& dialog, std::uint16_t item);
/// Shows a list in a list control or a drop-down control. The dialog holds a reference while
/// the list is attached; a list control's field takes the handle.
bool DlgAttachList(Dialog& dialog, std::uint16_t item, DlgListHandle list);
/// Writes a control's value into the working record and fills the control from it.
bool DlgSetItemValue(Dialog& dialog, std::uint16_t item, std::int32_t value);
/// A label bound to no field of the record (a heading whose words the program fills in) takes
/// the text itself.
bool DlgSetItemText(Dialog& dialog, std::uint16_t item, std::string_view text);
/// True when the user changed the control since the last question; the mark is cleared.
bool DlgChanged(Dialog& dialog, std::uint16_t item);

/// The dialog's window (none once it is destroyed).
WindowHandle DlgWindow(Dialog& dialog);

/// Holds the working record of a dialog for direct reads and writes. Controls show what was
/// written after DlgRefill.
class DlgStateLock
{
public:
    explicit DlgStateLock(Dialog& dialog);
    ~DlgStateLock() = default;
    DlgStateLock(const DlgStateLock&) = delete;
    DlgStateLock& operator=(const DlgStateLock&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    /// The record as its struct; null when the struct's size is not the record's.
    template <typename S> S* As() const { return sizeof(S) == size_ ? static_cast<S*>(data_) : nullptr; }

private:
    Dialog& dialog_;
    void* data_;
    std::size_t size_;
};

/// What a paint callback draws on: an area control's rectangle, y growing down, in logical pixels.
class DlgCanvas
{
public:
    virtual ~DlgCanvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void FillRect(int x, int y, int width, int height, ColourValue colour) = 0;
    virtual void Line(int x0, int y0, int x1, int y1, ColourValue colour) = 0;
    virtual void TextCentred(std::string_view utf8, ColourValue colour) = 0;
    /// A text centred in a rectangle, in the dialog's font at `points` (0: its own size).
    virtual void TextIn(int x, int y, int width, int height, std::string_view utf8, ColourValue colour,
                        int points = 0) = 0;
    /// The line height of the dialog's font at `points` (0: its own size).
    virtual int LineHeight(int points = 0) const = 0;
    /// A picture of the resources scaled into a rectangle; false for an unknown picture.
    virtual bool Picture(PictureId picture, int x, int y, int width, int height) = 0;
    /// Limits the drawing that follows to a rectangle; an empty one ends the limit.
    virtual void Clip(int x, int y, int width, int height) = 0;
    /// Copies a bitmap (its logical size) with its upper left corner at x, y.
    virtual void DrawBitmap(BitmapHandle bitmap, int x, int y) = 0;
};

/// Covers an area control with a window that the callback paints; an empty callback removes it.
bool DlgSetItemPainter(Dialog& dialog, std::uint16_t item, std::function<void(DlgCanvas&)> paint);

/// Gives an area's painter a click callback: the release point of the left button, in the
/// canvas's coordinates (y growing down). An empty callback removes it. False without a painter.
bool DlgSetItemClick(Dialog& dialog, std::uint16_t item, std::function<void(int x, int y)> click);

/// Clicks an area's painter at a point as the user does (tests and scripts).
bool DlgClickItem(Dialog& dialog, std::uint16_t item, int x, int y);

/// A control's size in logical pixels as it is laid out now; none for an unknown item.
std::optional<std::pair<int, int>> DlgItemSize(Dialog& dialog, std::uint16_t item);

/// Repaints a control (and its painter) soon.
bool DlgRepaintItem(Dialog& dialog, std::uint16_t item);

/// Serves pending events once, as WindowPumpEvents in PumpMode::Auto: everything, or during a
/// redraw only the screen.
void DlgPumpEvents();

/// The directory of the Designer files: the one set here, else the system directory's dialogs
/// folder (PlatformSystemDir).
std::string DlgTemplateDirectory();
void DlgSetTemplateDirectory(std::string directory);

/// Compares every registered schema with its Designer file and every Designer file of the
/// template directory with the schemas; returns what does not agree (empty when all do): missing
/// files and controls, controls that the schema does not list, wrong item numbers or widget
/// classes, buttons without mnemonics, dialogs without a default button.
std::vector<std::string> DlgVerifyTemplates();
