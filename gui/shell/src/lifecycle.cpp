// The life-cycle exports and the start-up stages.
#include "shell/lifecycle.h"

#include "platform/sysdir.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/frame.h"
#include "sys/events.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kSystemTextFile = "MERO.LTX";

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

struct LifeState
{
    AppContext context;
    ClientState client = ClientState::NotStarted;
    std::uint16_t stages = 0;
    bool shutdownDone = false;
};

LifeState& State()
{
    static LifeState state;
    return state;
}

bool OpenSystemText()
{
    const std::string path = PlatformSystemDir() + "/" + kSystemTextFile;
    if (MsgFileOpen(path) != MsgFileResult::Ok) {
        ErrFatalBox("Fatal Error: System text file " + path + " not found or damaged.");
        return false;
    }
    return true;
}

} // namespace

bool AppInitStageDone(InitStage stages)
{
    const auto bits = static_cast<std::uint16_t>(stages);
    return (State().stages & bits) == bits;
}

void AppSetInitStage(InitStage stages, bool done)
{
    const auto bits = static_cast<std::uint16_t>(stages);
    State().stages = static_cast<std::uint16_t>(done ? State().stages | bits : State().stages & ~bits);
}

bool AppStartup(std::uint16_t frameMode, int, char**)
{
    if (!FrameworkStarted()) {
        std::fprintf(stderr, "tavor: the host has not started the framework\n");
        return false;
    }
    AppSetInitStage(InitStage::Framework, true);
    if (!OpenSystemText())
        return false;
    AppSetInitStage(InitStage::SystemText, true);
    if (!AppCreateFrame(frameMode))
        return false;
    AppSetInitStage(InitStage::FrameWindow, true);
    if (!AppCreatePageWindow())
        return false;
    AppShowFrame();
    return true;
}

void AppShutdown(bool destroyFrame)
{
    LifeState& state = State();
    if (state.shutdownDone)
        return;
    state.shutdownDone = true;
    if (AppInitStageDone(InitStage::FrameWindow)) {
        if (destroyFrame && AppFrame())
            WindowDestroy(AppFrame());
        AppSetInitStage(InitStage::FrameWindow, false);
    }
    EvtEnd();
    if (AppInitStageDone(InitStage::SystemText)) {
        MsgFileClose();
        AppSetInitStage(InitStage::SystemText, false);
    }
    AppSetInitStage(InitStage::Framework, false);
}

TAVOR_EXPORT void* SDLLINIT(std::uint32_t hostValue, std::uint32_t reserved, std::uint32_t, std::uint32_t,
                            std::uint32_t clientKind, int argc, char** argv)
{
    LifeState& state = State();
    if (reserved != 0 || clientKind >= kClientStateTable.size())
        return nullptr;
    state.context.hostValue = hostValue;
    const std::int16_t next = kClientStateTable[clientKind][static_cast<std::size_t>(state.client)];
    if (next == kRefuse || state.client != ClientState::NotStarted)
        return nullptr;
    if (!AppStartup(kFrameModes[clientKind], argc, argv))
        return nullptr;
    state.client = static_cast<ClientState>(next);
    return &state.context;
}

TAVOR_EXPORT std::int32_t SDLLTERM()
{
    LifeState& state = State();
    if (state.client == ClientState::NotStarted) {
        AppShutdown(true); // a failed start-up leaves only its completed stages to undo
        return 0;
    }
    const bool script = state.client != ClientState::Application;
    state.client = ClientState::NotStarted;
    AppShutdown(script);
    return 0;
}
