// Raising engine errors; see engerror.h.
#include "adl/engerror.h"

#include <cerrno>

namespace {
// Codes 0 to 36 are the C library's own error numbers.
constexpr int kLastRuntimeErrno = 36;
} // namespace

void EngRaise(EngineCode code, std::string_view message)
{
    throw TableError(code, std::string(message));
}

void EngRaiseErrno(std::string_view message)
{
    const int number = errno;
    EngRaise(static_cast<EngineCode>(number > 0 && number <= kLastRuntimeErrno ? number : EIO), message);
}
