// The debug level, one number for the whole run.
#include "sys/debuglevel.h"

namespace {
int debugLevel = 0;
}

int AppDebugLevel()
{
    return debugLevel;
}

void AppSetDebugLevel(int level)
{
    debugLevel = level;
}
