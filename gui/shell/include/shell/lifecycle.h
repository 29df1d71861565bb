// The life cycle of the application: the exports that a host calls to start and end it, the
// record of which start-up stages have completed, and the orderly shutdown that undoes exactly
// those, newest first.
//
// Invariants: SDLLINIT starts the application at most once per load of the library (later calls
// are refused, also after a failed start-up that got past the framework); AppShutdown runs at
// most once; every start-up step that makes something pushes its release onto the resource log,
// so that shutdown releases what was made in reverse order however far the start-up got.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct MapDatabase;
struct ResourceLog;

/// The application context whose address SDLLINIT returns; hosts treat it as opaque.
struct AppContext
{
    std::uint32_t hostValue = 0;
};

/// Who calls SDLLINIT: the application itself, or a script client of kind 1 or 2; kind 3 is
/// always refused.
enum class ClientKind : std::uint32_t
{
    Application = 0,
    Script1 = 1,
    Script2 = 2,
    Refused = 3,
};

/// Bits of the frame mode: where the frame is made (0 its own top-level window, 1 inside the
/// host's window) and, when bits 2-3 are set, a frame without the menu set-up.
inline constexpr std::uint16_t kFrameModeWhere = 0x3;
inline constexpr std::uint16_t kFrameModeTopLevel = 0;
inline constexpr std::uint16_t kFrameModeInHost = 1;
inline constexpr std::uint16_t kFrameModeNoMenus = 0xC;

/// Start-up stages, as bits of the stage record. After the last stage every bit is set.
enum class InitStage : std::uint16_t
{
    Framework = 1,    // the framework is registered and running
    ResourceLog = 2,  // the resource log exists
    Modules = 4,      // the framework's services are started
    FrameWindow = 8,  // the frame window is made
    SystemFiles = 16, // the system text file, the form file and the swap files are ready
    Directories = 32, // the directories and the colour service are ready
    Database = 128,   // the map database exists with its notification hook
    All = 0xFFFF,
};

/// True when every given stage has completed.
bool AppInitStageDone(InitStage stages);
void AppSetInitStage(InitStage stages, bool done);

/// True when the program is fully started (every stage bit set).
bool AppFullyStarted();

/// Starts the application in the frame mode: the machine check, the framework's services with the
/// frame window, then the three stages of the start-up sequence. Returns false when a step failed;
/// it has shown its fatal text, and everything started before it has been shut down again.
bool AppStartup(std::uint16_t frameMode, std::uint32_t creationArgument, int argc, char** argv);

/// Undoes the completed stages in reverse order. When the program is fully started and the user
/// never accepted a close, says "internal error. Exiting..." first. The frame is destroyed only
/// when asked (the application's frame has been closed through the framework already). Runs at
/// most once per load.
void AppShutdown(bool destroyFrame);

/// The resource log of the run; null before the start-up made it and after the shutdown.
ResourceLog* AppResourceLog();

/// The program's map database; null before the start-up made it and after the shutdown.
MapDatabase* AppDatabase();
/// Hands the made database to the life cycle, which destroys it at shutdown.
void AppSetDatabase(std::unique_ptr<MapDatabase> db);

/// The abnormal-end flag: set from the start; cleared when the user's close request or the end
/// of the desktop session is accepted and when a script client ends.
bool AppAbnormalEnd();
void AppClearAbnormalEnd();

/// The debug level (environment variable DEBUG, option d).
int AppDebugLevel();
void AppSetDebugLevel(int level);

/// Traces a start-up step while the debug level is not 0 ("Starting: start...", then for each
/// later step the time the previous one took). Returns the current time in seconds.
std::int64_t AppTrace(std::string_view step);

/// The crash box: a stop box owned by the frame, captioned "Crash!". Returns its answer (13 OK,
/// 27 Esc).
int AppShowCrashBox(std::string_view text);

/// The box of a fatal internal error before the program ends: "Save and Terminate", captioned
/// "Panic Button".
int AppShowPanicBox();

/// Ends the program with the code.
[[noreturn]] void AppExit(int code);

/// The largest single block that callers may request.
inline constexpr std::uint32_t kAppMaxAllocSize = 65520;
std::uint32_t AppMaxAllocSize();

/// Forgets everything the life cycle recorded: a fresh load of the library (tests only).
void AppLifeCycleReset();

/// Starts the library for a host: `reserved` must be 0; `clientKind` a ClientKind; argc and argv
/// the command line. Returns the application context, or null when refused or when the start-up
/// failed.
TAVOR_EXPORT void* SDLLINIT(std::uint32_t hostValue, std::uint32_t reserved, std::uint32_t ignored,
                            std::uint32_t creationArgument, std::uint32_t clientKind, int argc, char** argv);

/// Ends the run; safe to call in any state. Returns 0.
TAVOR_EXPORT std::int32_t SDLLTERM();

/// Reports a floating-point exception (the code in a's low byte); the handler's result.
TAVOR_EXPORT std::int32_t SDLLFPHANDLER(std::uint16_t a, std::uint16_t b);

/// The library's exit routine: does nothing; the orderly end is SDLLTERM.
TAVOR_EXPORT void WEP(std::uint16_t);
