// The frame window and its filter, child windows that join the broadcasts, and the page window.
#include "shell/frame.h"

#include "platform/menu.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"

#include <messages/shell.h>
#include <resources/commands.h>
#include <resources/menus.h>
#include <resources/pictures.h>

namespace {

constexpr std::uint16_t kFrameModeWhere = 0x3;
constexpr std::uint16_t kFrameModeTopLevel = 0;
constexpr ScreenRect kPageWindowRect{0, 0, 550, 350};
constexpr std::uint32_t kPageWindowUserWord = 1;

struct FrameState
{
    WindowHandle frame;
    WindowHandle page;
};

FrameState& State()
{
    static FrameState state;
    return state;
}

/// The Exit command: the frame's filter then decides whether the program ends.
void CmdExit()
{
    EventPost(AppFrame(), FrameworkEvent::CloseRequest);
}

FilterResult PageWindowFilter(EventRecord& event)
{
    if (event.phase == EventPhase::After && event.Is(FrameworkEvent::Destroy))
        EvtUnregister(event.window);
    return FilterResult::Continue;
}

} // namespace

WindowHandle AppCreateFrame(std::uint16_t frameMode)
{
    if ((frameMode & kFrameModeWhere) != kFrameModeTopLevel)
        return {};
    WindowClass frameClass;
    frameClass.title = MsgText(kMsgFrameTitle);
    frameClass.filter = AppFrameFilter;
    frameClass.icon = kPicFrameIcon;
    frameClass.menu = kMenuFrameBar;
    const WindowHandle frame = WindowCreate({}, frameClass, WindowPlacement{{}, false});
    if (!frame) {
        ErrFatalBox("Fatal Error: Menu bar not found!");
        return {};
    }
    State().frame = frame;
    MenuEnableItem(WindowGetMenu(frame), static_cast<std::uint16_t>(CommandId::FileExit), true);
    return frame;
}

WindowHandle AppFrame()
{
    return WindowExists(State().frame) ? State().frame : WindowHandle{};
}

void AppShowFrame()
{
    const WindowHandle frame = AppFrame();
    EventSend(frame, FrameworkEvent::Show, 1);
    EventSend(frame, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Maximised));
}

FilterResult AppFrameFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::CloseRequest)) {
        EvtSend(event.window, AppEvent::Closing);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::MenuCommand) && event.p1 == static_cast<std::intptr_t>(CommandId::FileExit))
        CmdExit();
    return FilterResult::Continue;
}

WindowHandle AppCreateChildWindow(WindowHandle parent, const WindowClass& windowClass,
                                  const WindowPlacement& placement)
{
    const WindowHandle window = WindowCreate(parent, windowClass, placement);
    if (!window)
        return {};
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    return window;
}

bool AppDestroyChildWindow(WindowHandle window)
{
    const bool registered = EvtUnregister(window);
    WindowDestroy(window);
    return registered;
}

WindowHandle AppCreatePageWindow()
{
    WindowClass pageClass;
    pageClass.title = MsgText(kMsgPageWindowTitle);
    pageClass.filter = PageWindowFilter;
    pageClass.icon = kPicPageIcon;
    pageClass.userWord = kPageWindowUserWord;
    State().page = AppCreateChildWindow(AppFrame(), pageClass, WindowPlacement{kPageWindowRect, true});
    return State().page;
}

WindowHandle AppPageWindow()
{
    return WindowExists(State().page) ? State().page : WindowHandle{};
}
