// The graphics layer's module state, its start-up and its shutdown.
#include "graf/startup.h"

#include "graf/brush.h"
#include "graf/fill.h"
#include "graf/styles.h"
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

void GrafStart(const GrafStartOptions& options)
{
    if (Holder())
        GrafStop();
    Graf();
    SGrafSetFillSizePref(options.fillSizePref);
}

void GrafStop()
{
    if (!Holder())
        return;
    SGrafFreeFontObjects();
    SGrafBrushCacheFree();
    Holder().reset();
}

void GrafAddConfigBlocks(TokBlkTable& table)
{
    TokBlockSpec spec;
    spec.name = "FillInfo";
    spec.reader = LOAD_FILLS;
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    TokBlkAdd(table, spec);
}
