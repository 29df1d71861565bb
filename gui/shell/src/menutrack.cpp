// Menu tracking: what was active when a menu opened.
#include "shell/menutrack.h"

#include "platform/editfocus.h"
#include "platform/window.h"

namespace {

struct TrackState
{
    bool inMenu = false;
    WindowHandle active;
    bool text = false;
};

TrackState& State()
{
    static TrackState state;
    return state;
}

} // namespace

void AppMenuTrackingOpened(bool topLevel)
{
    TrackState& state = State();
    if (state.inMenu && !topLevel)
        return; // a sub-menu of an open menu: the menu's opening counts
    state.inMenu = true;
    state.active = WindowActiveChild();
    state.text = FocusEditQuery().isText;
}

void AppMenuTrackingDone()
{
    State() = {};
}

WindowHandle AppGetCommandWindow()
{
    const TrackState& state = State();
    if (state.inMenu && WindowExists(state.active))
        return state.active;
    return WindowActiveChild();
}

bool AppCommandTargetIsText()
{
    const TrackState& state = State();
    return state.inMenu ? state.text : FocusEditQuery().isText;
}
