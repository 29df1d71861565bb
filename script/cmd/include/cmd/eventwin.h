// The script event window and the host's two callback slots (SREGISTERCALLBACK,
// SUNREGISTERCALLBACK in the C header).
#pragma once

#include "cmd/tavorscript.h"
#include "platform/handles.h"

#include <cstddef>
#include <cstdint>

/// The class name of the event window.
inline constexpr const char* kScriptWindowClass = "SCRIPT";

inline constexpr std::size_t kScriptCallbackSlots = 2;

/// One callback slot: free while its id is 0. A callback registered with id 0 is stored in a free
/// slot that stays free: it is never called, and the next registration may take its place.
struct ScriptCallbackSlot
{
    std::int32_t id = 0;
    TavorEventCallback callback = nullptr;
};

/// The event window: made hidden inside the frame and registered for internal events; the one
/// that exists already when there is one. None when there is no frame or it cannot be made.
WindowHandle ScmdCreateScriptWindow();

/// The event window, none when it does not exist.
WindowHandle ScmdScriptWindow();

/// The first slot, slot 0 first, whose id is `id` (id 0: the first free slot); null when none, or
/// when the window (and so the slots) does not exist.
ScriptCallbackSlot* ScmdFindCallbackSlot(std::int32_t id);
