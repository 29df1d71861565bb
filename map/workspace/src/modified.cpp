// The project's modified flag. See modified.h.
#include "workspace/modified.h"

namespace {

bool& Modified()
{
    static bool modified = false;
    return modified;
}

} // namespace

void WksSetModified()
{
    Modified() = true;
}

void WksClearModified()
{
    Modified() = false;
}

bool WksIsUnmodified()
{
    return !Modified();
}
