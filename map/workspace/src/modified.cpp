// The project's modified flag. See modified.h.
#include "workspace/modified.h"

#include <utility>

namespace {

// Keeps one modified flag for the whole process; clearing it also calls the single registered
// listener, if there is one, even when the flag was already false.
bool& Modified()
{
    static bool modified = false;
    return modified;
}

WksClearedListener clearedListener = nullptr;

} // namespace

void WksSetModified()
{
    Modified() = true;
}

void WksClearModified()
{
    Modified() = false;
    if (clearedListener)
        clearedListener();
}

WksClearedListener WksSetClearedListener(WksClearedListener listener)
{
    return std::exchange(clearedListener, listener);
}

bool WksIsUnmodified()
{
    return !Modified();
}
