// The life cycle of the application: the exports that a host calls to start and end it, and the
// record of which start-up stages have completed, so that shutdown undoes exactly those.
//
// Invariants: SDLLINIT starts the application at most once per load (later calls are refused);
// AppShutdown runs at most once; shutdown undoes only completed stages, in reverse order.
#pragma once

#include "platform/export.h"

#include <cstdint>

/// The application context whose address SDLLINIT returns; hosts treat it as opaque.
struct AppContext
{
    std::uint32_t hostValue = 0;
};

/// Who started the library: the application itself, or a script client of kind 1 or 2.
enum class ClientKind : std::uint32_t
{
    Application = 0,
    Script1 = 1,
    Script2 = 2,
    Refused = 3,
};

/// Start-up stages, as bits of the stage record.
enum class InitStage : std::uint16_t
{
    Framework = 1,   // the framework is running
    FrameWindow = 8, // resources loaded and the frame window made
    SystemText = 16, // the system text file is open
};

/// True when every given stage has completed.
bool AppInitStageDone(InitStage stages);
void AppSetInitStage(InitStage stages, bool done);

/// Starts the application: opens the system text file of the system directory
/// (PlatformSystemDir), makes the frame with its menu bar and the page window, and shows the frame.
/// Returns false (after a fatal error box) when a stage fails; completed stages stay recorded for
/// AppShutdown. `frameMode` bits 0-1 must be 0 (a top-level frame).
bool AppStartup(std::uint16_t frameMode, int argc, char** argv);

/// Undoes the completed stages in reverse order; the frame is destroyed only when asked (the
/// application's frame has been closed through the framework already). Runs at most once.
void AppShutdown(bool destroyFrame);

/// Starts the library for a host: `reserved` must be 0; `clientKind` a ClientKind; argc and argv
/// the command line. Returns the application context, or null when refused or when the start-up
/// failed.
TAVOR_EXPORT void* SDLLINIT(std::uint32_t hostValue, std::uint32_t reserved, std::uint32_t ignored,
                            std::uint32_t creationArgument, std::uint32_t clientKind, int argc, char** argv);

/// Ends the run; safe to call in any state. Returns 0.
TAVOR_EXPORT std::int32_t SDLLTERM();
