// The installable answers of the shell, with the defaults of a program that has no shell yet.
#include "shell.h"

#include <cstdlib>
#include <utility>

namespace {

QelShell& Installed()
{
    static QelShell shell;
    return shell;
}

} // namespace

QelShell QelSetShell(QelShell shell)
{
    return std::exchange(Installed(), std::move(shell));
}

WindowHandle ShellFrameWindow()
{
    return Installed().frameWindow ? Installed().frameWindow() : WindowHandle{};
}

bool ShellReady()
{
    return Installed().ready && Installed().ready();
}

int ShellDebugLevel()
{
    return Installed().debugLevel ? Installed().debugLevel() : 0;
}

void ShellPanicBox()
{
    if (Installed().panicBox)
        Installed().panicBox();
}

void ShellExit(int code)
{
    if (Installed().exit)
        Installed().exit(code);
    else
        std::exit(code);
}
