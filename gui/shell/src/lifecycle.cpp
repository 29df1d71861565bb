// The life-cycle exports, the stage record, the top-level start-up and the shutdown.
#include "shell/lifecycle.h"

#include "cmd/session.h"
#include "db/database.h"
#include "graf/pagevars.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "print/session.h"
#include "qel/error.h"
#include "qel/fpcheck.h"
#include "qel/message.h"
#include "qel/shell.h"
#include "shell/dbhook.h"
#include "shell/frame.h"
#include "shell/prefs.h"
#include "shell/startup.h"
#include "sys/events.h"
#include "sys/rlog.h"
#include "sys/support.h"
#include "sys/undo.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <messages/shell.h>
#include <string>

namespace {

/// The client state: 0 not started, 1 the application, 2 and 3 script clients of kind 1 and 2.
enum class ClientState : std::int16_t
{
    NotStarted = 0,
    Application = 1,
    Script1 = 2,
    Script2 = 3,
};
constexpr std::int16_t kRefuse = -1;

// The next client state by client kind (rows) and current state (columns); -1 refuses the call.
constexpr std::array<std::array<std::int16_t, 4>, 4> kClientStateTable{{
    {1, kRefuse, kRefuse, kRefuse},
    {2, kRefuse, kRefuse, kRefuse},
    {3, kRefuse, kRefuse, kRefuse},
    {kRefuse, 1, kRefuse, kRefuse},
}};

// The frame mode by client kind: bits 0-1 where the frame is made, bits 2-3 no menu set-up.
constexpr std::array<std::uint16_t, 4> kFrameModes{0, 5, 1, 10};

// Texts of the last-resort boxes, which must work whatever else is missing.
constexpr const char* kNoFrameworkText = "The framework is not running: start the program through its host.";
constexpr const char* kCannotInitializeText = "Cannot initialize.";
constexpr const char* kCrashCaption = "Crash!";
constexpr const char* kPanicText = "Save and Terminate";
constexpr const char* kPanicCaption = "Panic Button";

struct LifeState
{
    AppContext context;
    ClientState client = ClientState::NotStarted;
    std::uint16_t stages = 0;
    bool shutdownDone = false;
    bool abnormalEnd = true;
    int debugLevel = 0;
    std::int64_t traceTime = 0;
    std::string traceStep;
    ResourceLog* log = nullptr;
    std::unique_ptr<MapDatabase> db;
};

LifeState& State()
{
    static LifeState state;
    return state;
}

constexpr std::uint16_t Bits(InitStage stage)
{
    return static_cast<std::uint16_t>(stage);
}

/// What the error path asks of the shell.
void InstallShellAnswers()
{
    QelShell shell;
    shell.frameWindow = AppFrame;
    shell.ready = AppWindowsLive;
    shell.debugLevel = AppDebugLevel;
    shell.panicBox = [] { AppShowPanicBox(); };
    shell.exit = [](int code) { AppExit(code); };
    QelSetShell(std::move(shell));
    SupSetFatalReporter([](const std::string& text) { AppShowCrashBox(text); });
    RlogSetRelease(RlogOp::DestroyWindow,
                   [](RlogValue window) { WindowDestroy(WindowHandle{static_cast<std::uint32_t>(window)}); });
}

/// The three stages after the framework's services; false at the first that fails.
bool RunStages(std::uint16_t frameMode, int argc, char** argv)
{
    return AppStartMain(argc, argv) && AppStartWindows(frameMode) && AppStartDisplay();
}

} // namespace

bool AppInitStageDone(InitStage stages)
{
    return (State().stages & Bits(stages)) == Bits(stages);
}

void AppSetInitStage(InitStage stages, bool done)
{
    State().stages =
        static_cast<std::uint16_t>(done ? State().stages | Bits(stages) : State().stages & ~Bits(stages));
}

bool AppFullyStarted()
{
    return AppInitStageDone(InitStage::All);
}

bool AppStartup(std::uint16_t frameMode, std::uint32_t creationArgument, int argc, char** argv)
{
    LifeState& state = State();
    // A start after the shutdown ran could never be undone: the shutdown runs once per load.
    if (AppInitStageDone(InitStage::Framework) || state.shutdownDone)
        return false;
    if (!AppCheckSystem())
        return false;
    if (!FrameworkStarted()) {
        ErrFatalBox(kNoFrameworkText);
        return false;
    }
    AppSetInitStage(InitStage::Framework, true);
    InstallShellAnswers();
    state.log = RlogCreate(3000, 3000, 0);
    if (state.log == nullptr) {
        ErrFatalBox(kCannotInitializeText);
        return false;
    }
    AppSetInitStage(InitStage::ResourceLog, true);
    if (!AppStartFrameworkModules(frameMode, creationArgument)) {
        AppShutdown(true);
        return false;
    }
    AppSetInitStage(InitStage::Modules, true);
    if (!RunStages(frameMode, argc, argv)) {
        AppShutdown(true);
        return false;
    }
    AppSetInitStage(InitStage::All, true);
    return true;
}

void AppShutdown(bool destroyFrame)
{
    LifeState& state = State();
    if (state.shutdownDone)
        return;
    state.shutdownDone = true;
    if (AppFullyStarted() && state.abnormalEnd)
        ErrFatalBox(PvExpandString(MsgText(kMsgInternalErrorExit)));
    UndoShutdown();
    if (AppInitStageDone(InitStage::FrameWindow) && destroyFrame && AppFrame())
        WindowDestroy(AppFrame());
    if (AppInitStageDone(InitStage::Database)) {
        AppRemoveDbHook(*state.db);
        DbDestroyDatabase(&state.context, std::move(state.db));
        AppSetInitStage(InitStage::Database, false);
    }
    if (AppInitStageDone(InitStage::ResourceLog)) {
        RlogDestroy(state.log);
        state.log = nullptr;
        AppSetInitStage(InitStage::ResourceLog, false);
    }
    if (AppInitStageDone(InitStage::Framework)) {
        EvtEnd();
        AppSetInitStage(InitStage::Framework, false);
    }
}

ResourceLog* AppResourceLog()
{
    return State().log;
}

MapDatabase* AppDatabase()
{
    return State().db.get();
}

void AppSetDatabase(std::unique_ptr<MapDatabase> db)
{
    State().db = std::move(db);
}

bool AppAbnormalEnd()
{
    return State().abnormalEnd;
}

void AppClearAbnormalEnd()
{
    State().abnormalEnd = false;
}

int AppDebugLevel()
{
    return State().debugLevel;
}

void AppSetDebugLevel(int level)
{
    State().debugLevel = level;
}

std::int64_t AppTrace(std::string_view step)
{
    LifeState& state = State();
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (state.debugLevel == 0)
        return now;
    std::string line;
    if (state.traceTime == 0)
        line = MsgFormat("Starting: %s...", std::string(step));
    else if (!step.empty())
        line = MsgFormat("%20s %ld...then %s", state.traceStep, static_cast<long>(now - state.traceTime),
                         std::string(step));
    else
        line = MsgFormat("%20s %ld...Done", state.traceStep, static_cast<long>(now - state.traceTime));
    std::fprintf(stderr, "%s\n", line.c_str());
    state.traceStep = step;
    state.traceTime = now;
    return now;
}

int AppShowCrashBox(std::string_view text)
{
    return static_cast<int>(MsgBox(AppFrame(), std::string(text), kCrashCaption, MsgBoxStyle::IconStop));
}

int AppShowPanicBox()
{
    return static_cast<int>(MsgBox(AppFrame(), kPanicText, kPanicCaption, MsgBoxStyle::IconStop));
}

void AppExit(int code)
{
    std::exit(code);
}

std::uint32_t AppMaxAllocSize()
{
    return kAppMaxAllocSize;
}

void AppLifeCycleReset()
{
    if (State().db)
        DbDestroyDatabase(nullptr, std::move(State().db));
    State() = LifeState{};
    AppStartupReset();
    IniSetSharedFile({}); // found again from the environment, as by a fresh load
}

TAVOR_EXPORT void* SDLLINIT(std::uint32_t hostValue, std::uint32_t reserved, std::uint32_t,
                            std::uint32_t creationArgument, std::uint32_t clientKind, int argc, char** argv)
{
    LifeState& state = State();
    if (reserved != 0 || clientKind >= kClientStateTable.size())
        return nullptr;
    state.context.hostValue = hostValue;
    const std::int16_t next = kClientStateTable[clientKind][static_cast<std::size_t>(state.client)];
    if (next == kRefuse || state.client != ClientState::NotStarted)
        return nullptr;
    const bool script = clientKind != static_cast<std::uint32_t>(ClientKind::Application);
    // A script host may load the library without starting the framework: it is started here.
    if (script && !FrameworkStartForScript())
        return nullptr;
    // The program's own run ends its session on the system's request to end, from the start on.
    if (!script)
        FrameworkEndSessionOnSignals();
    if (!AppStartup(kFrameModes[clientKind], creationArgument, argc, argv)) {
        // The framework that was started here for the script ends with the failed start-up: a host
        // that gets null has nothing of the library left running.
        if (script)
            FrameworkEndForScript();
        return nullptr;
    }
    state.client = static_cast<ClientState>(next);
    if (script && ScmdSessionCreate(*state.db, state.context) == nullptr) {
        SDLLTERM();
        return nullptr;
    }
    // A script prints with the stored settings, without the print dialogs.
    if (script)
        PrtSetNoDialogs(true);
    return &state.context;
}

TAVOR_EXPORT std::int32_t SDLLTERM()
{
    LifeState& state = State();
    if (state.client == ClientState::NotStarted)
        return 0;
    const bool script = state.client != ClientState::Application;
    if (script) {
        state.abnormalEnd = false;
        ScmdSessionDestroy(ScmdSession());
        PrtSetNoDialogs(false);
    }
    state.client = ClientState::NotStarted;
    AppShutdown(script);
    if (script)
        FrameworkEndForScript();
    return 0;
}

TAVOR_EXPORT std::int32_t SDLLFPHANDLER(std::uint16_t, std::uint16_t code)
{
    // The first word is the signal value, the second the exception code.
    return static_cast<std::int16_t>(ErrFpHandler(static_cast<FpException>(code & 0xFF)));
}

TAVOR_EXPORT void WEP(std::uint16_t) {}
