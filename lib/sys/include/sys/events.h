// Internal events: how the program's subsystems tell the windows that show their data about a
// change, without calling them.
//
// A change is an AppEvent with two parameters, sent or posted to the frame window and to every
// window registered for internal events; each window's filter decides what to refresh. At most
// kEvtMaxWindows windows are registered, in registration order, each once. Delivery goes through
// the framework's send and post, so a filter may send further events while it handles one, and
// registrations it makes take effect for the next delivery.
#pragma once

#include "platform/event.h"
#include "platform/handles.h"
#include "sys/abortflags.h"

#include <cstdint>
#include <functional>

/// The internal notifications of the program. The subsystem that sends one owns its meaning.
enum class AppEvent : std::uint16_t
{
    Closing = 2269,       // the frame is about to close: end cell edits
    EditMenuQuery = 3530, // p1 points to the Edit-menu state record to fill
    EditCut = 3531,
    EditCopy = 3532,
    EditPaste = 3533,
    EditClear = 3534,
    FeatureSelected = 3549,         // p1 FeatureHandle, p2 the new selection value
    RecordDeleted = 3550,           // p1 FeatureHandle
    RecordWritten = 3551,           // p1 FeatureHandle
    RecordAdded = 3552,             // p1 FeatureHandle
    SelectionOfListChanged = 3553,  // p1 layer list
    SelectionOfLayerChanged = 3554, // p1 LayerId
    RecordsDeleted = 3555,
    RecordsRestored = 3556,
    ToolChanged = 3539,      // p1 the old ToolKind, p2 the new one
    RecordEdited = 3559,     // p1 FeatureHandle
    FieldChanging = 3560,    // p1 FeatureHandle, p2 FieldId: sent before a number is written
    ColumnCalculated = 3561, // p1 LayerId, p2 FieldId
    FrontTableQuery = 3569,  // the frontmost table window answers itself
    EditTargetState = 3570,
    TableLayerQuery = 3571,
    TableIndexQuery = 3572,
    TableCellQuery = 3573,
    TableIndexChanged = 3579, // p1 LayerId, p2 index id
    EditTargetCommit = 3580,
    EditTargetToggle = 3581,
    TableShowLayer = 3584, // p1 LayerId
    ProjectLoaded = 3589,
    LayerSetChanged = 3590,
    LayersAdded = 3591,   // p1 layer list
    LayersRemoved = 3592, // p1 layer list
    BatchBegins = 3593,
    BatchEnds = 3594,
    Refresh = 3595,
    BatchOver = 3596,
    LayerAggregated = 3599,    // p1 LayerId
    ColumnOrderChanged = 3600, // p1 LayerId
    SettingsChanged = 3609,
    SettingsApplied = 3610,
    ColoursChanged = 3611,
};

/// The bits of a table window's answer to EditTargetState: its new-record row is on, records can
/// be added to it, it shows every record rather than the selected ones only.
inline constexpr std::uint32_t kEditTargetNewRowOn = 0x1;
inline constexpr std::uint32_t kEditTargetCanAdd = 0x2;
inline constexpr std::uint32_t kEditTargetAllRecords = 0x10000;

/// The event code that carries an AppEvent in a framework event record.
constexpr EventCode EvtCode(AppEvent event)
{
    return EventCode(static_cast<std::uint16_t>(event));
}

inline constexpr int kEvtMaxWindows = 15;

/// Registers a framework window for internal events. True when it is registered afterwards (also
/// when it was already); false for a handle that names no window, and false with an error pending
/// when kEvtMaxWindows windows are registered already.
bool EvtRegister(WindowHandle window);

/// Removes a window; true when it was registered.
bool EvtUnregister(WindowHandle window);

/// True when the window is registered.
bool EvtIsRegistered(WindowHandle window);

/// Queues the event for the frame and every registered window except `sender`, in table order;
/// stops at the first post that fails. Does nothing when `sender` is given and names no window.
void EvtPost(WindowHandle sender, AppEvent event, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// Sends the event to the frame and every registered window except `sender`, in table order, and
/// stops after the first negative answer. Returns the last answer, 0 when there was nobody to
/// send it to, -1 when `sender` is given and names no window.
std::intptr_t EvtSend(WindowHandle sender, AppEvent event, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// Offers the event to the registered windows among the frame's children, frontmost first,
/// skipping `sender`, and returns the first non-zero answer; 0 when none answered, -1 as EvtSend.
std::intptr_t EvtSendFirst(WindowHandle sender, AppEvent event, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// Calls `visit` for each registered window among the frame's children: frontmost first, or
/// backmost first when `backwards`.
void EvtForEachChild(bool backwards, const std::function<void(WindowHandle)>& visit);

/// The abort test of long drawing, called every few features: serves pending input and screen
/// updates at most every kEvtPollInterval milliseconds and says whether the drawing should stop.
/// True when a close request is waiting (it stays queued for the event loop) or when the user
/// asked to abort (with the abort test on). While a drawing context is open, only the window of
/// the redraw's Cancel button (EvtSetCancelWindow) gets its input; other input and queued events
/// wait, in order.
bool EvtPoll();

inline constexpr std::uint32_t kEvtPollInterval = 250;

/// The window whose input EvtPoll serves during a redraw (the status bar's Cancel button while a
/// map redraw runs); none serves only the screen.
void EvtSetCancelWindow(WindowHandle window);

/// Ends the internal-event state: the registrations and flags start afresh at the next use.
void EvtEnd();
