// The graphics layer's module state.
#include "graf/startup.h"

#include "graf/text.h"
#include "state.h"

#include <memory>

namespace {
std::unique_ptr<GrafState>& Holder()
{
    static std::unique_ptr<GrafState> state;
    return state;
}
} // namespace

void SGrafResetTransformsIn(TransformState& t);

GrafState& Graf()
{
    auto& state = Holder();
    if (!state) {
        state = std::make_unique<GrafState>();
        SGrafResetTransformsIn(state->transform);
    }
    return *state;
}

void GrafStart()
{
    if (Holder())
        GrafStop();
    Graf();
}

void GrafStop()
{
    if (!Holder())
        return;
    SGrafFreeFontObjects();
    Holder().reset();
}
