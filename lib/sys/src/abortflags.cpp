// The two abort words; one thread writes and reads them.
#include "sys/abortflags.h"

#include <utility>

namespace {

struct AbortFlags
{
    bool requested = false;
    bool testOn = true;
};

AbortFlags flags;

} // namespace

void EvtRequestAbort()
{
    flags.requested = true;
}

void EvtClearAbort()
{
    flags.requested = false;
}

bool EvtAbortRequested()
{
    return flags.requested;
}

bool EvtSetAbortTest(bool on)
{
    return std::exchange(flags.testOn, on);
}

bool EvtAbortTestOn()
{
    return flags.testOn;
}
