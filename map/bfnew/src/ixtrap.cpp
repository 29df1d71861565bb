// The trap stack of the index layers; see ixtrap.h.
#include "bfnew/ixtrap.h"

#include "qel/error.h"

#include <string>
#include <vector>

namespace {

std::vector<IxTrapCallback>& Stack()
{
    static std::vector<IxTrapCallback> stack;
    return stack;
}

} // namespace

IxTrapGuard::IxTrapGuard(IxTrapCallback callback)
{
    Stack().push_back(std::move(callback));
}

IxTrapGuard::~IxTrapGuard()
{
    Stack().pop_back();
}

IxTrapAnswer IxTrapRaise(const IxTrapError& error)
{
    if (Stack().empty())
        return IxTrapAnswer::PassOn;
    // A copy: the callback may push or pop traps of its own.
    IxTrapCallback top = Stack().back();
    return top(error);
}

void IxRaise(std::uint16_t number, std::string_view text)
{
    IxTrapError error{kIxErrorClass, number, text, kIxTextOwn, 0};
    if (IxTrapRaise(error) == IxTrapAnswer::Consumed)
        return;
    ErrorCode code{static_cast<std::uint16_t>(kIxErrorClass | (number & 0x0FFF))};
    if (text.empty())
        ErrSet(code);
    else
        ErrSet(code, std::string(text), ErrArgKind::Text);
}

int IxTrapDepth()
{
    return static_cast<int>(Stack().size());
}
