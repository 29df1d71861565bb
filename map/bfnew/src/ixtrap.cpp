// The raise of the index layers; see ixtrap.h.
#include "bfnew/ixtrap.h"

#include "qel/error.h"

#include <string>

IxTrapAnswer IxRecordError(const IxTrapError& error, std::uint16_t& code, std::string& text,
                           std::size_t textMax)
{
    // Asking leaves code and text as an earlier error set them.
    if (error.mode == kTrapOnlyAsks)
        return IxTrapAnswer::PassOn;
    code = static_cast<std::uint16_t>(error.classBits | error.number);
    if (error.textKind == kIxTextOwn)
        text.assign(error.text.substr(0, textMax));
    return IxTrapAnswer::PassOn;
}

void IxRaise(std::uint16_t number, std::string_view text)
{
    const IxTrapError error{kIxErrorClass, number, text, kIxTextOwn, 0};
    // A trap that consumes the error ends it here, and the program's current error stays unset by
    // this call.
    if (TrapRaise(error) == TrapAnswer::Consumed)
        return;
    // Only the low 12 bits of the number are merged with the class; 524 (0x20C) passes unchanged.
    const ErrorCode code{static_cast<std::uint16_t>(kIxErrorClass | (number & 0x0FFF))};
    if (text.empty())
        ErrSet(code);
    else
        ErrSet(code, std::string(text), ErrArgKind::Text);
}
