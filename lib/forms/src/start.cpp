// The module's start-up and shutdown: the state, and the form services that the token-file blocks
// call.
#include "forms/formstate.h"
#include "state.h"
#include "tok/blocks.h"

#include <memory>

namespace {

std::unique_ptr<FormsState>& Slot()
{
    static std::unique_ptr<FormsState> state;
    return state;
}

} // namespace

FormsState& FormsS()
{
    // A call before FormsStart or after FormsStop builds a default state here. A reference kept
    // across either of those calls dangles, since both replace or destroy the object.
    auto& state = Slot();
    if (!state)
        state = std::make_unique<FormsState>();
    return *state;
}

void FormsStart()
{
    Slot() = std::make_unique<FormsState>();
    // The table is fetched, changed and set back whole, so its other services keep their values.
    TokWorkspaceServices services = TokGetWorkspaceServices();
    services.formReader = TOKBLK_RMNU;
    services.formWriter = TOKBLK_WMNU;
    services.formStateSize = WksFormStateSize;
    services.formHold = WksFormHold;
    services.formRelease = WksFormRelease;
    TokSetWorkspaceServices(services);
}

void FormsStop()
{
    TokWorkspaceServices services = TokGetWorkspaceServices();
    // The hooks are cleared before the state goes, so none is left set for a stopped module.
    services.formReader = nullptr;
    services.formWriter = nullptr;
    services.formStateSize = nullptr;
    services.formHold = nullptr;
    services.formRelease = nullptr;
    TokSetWorkspaceServices(services);
    Slot().reset();
}
