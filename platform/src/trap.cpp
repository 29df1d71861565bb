// The error-trap stack.
#include "platform/trap.h"

#include <vector>

namespace {

std::vector<TrapCallback>& Stack()
{
    static std::vector<TrapCallback> stack;
    return stack;
}

} // namespace

TrapGuard::TrapGuard(TrapCallback callback)
{
    Stack().push_back(std::move(callback));
}

TrapGuard::~TrapGuard()
{
    Stack().pop_back();
}

TrapAnswer TrapRaise(const TrapError& error)
{
    if (Stack().empty() || !Stack().back())
        return TrapAnswer::PassOn;
    // A copy, so that a callback that pushes or pops traps itself does not pull its own
    // function out from under the call.
    const TrapCallback innermost = Stack().back();
    return innermost(error);
}

int TrapDepth()
{
    return static_cast<int>(Stack().size());
}
