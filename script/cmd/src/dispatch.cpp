// The body of every request: the call scope, the cells of a new frame, the silent mode of script
// calls, the handler, and the host error of a failure.
#include "cmd/args.h"
#include "cmd/hosterror.h"
#include "qel/error.h"
#include "qel/key.h"
#include "sys/syserror.h"

#include <exception>

namespace {

/// Runs a request's handler; one that lets an exception out fails the request.
int RunHandler(KvoHandler handler, int sub)
{
    try {
        return handler(sub);
    } catch (const std::exception& e) {
        ErrSet(kErrCommandFailed, std::string(e.what()), ErrArgKind::Text);
    } catch (...) {
        ErrSet(kErrCommandFailed);
    }
    return -1;
}

} // namespace

std::int32_t KvoDispatch(KvoHandler handler, int sub, std::span<const ScriptArg> cells)
{
    ScriptCallScope scope;
    if (!scope.Open())
        return -1;
    ArgFrame frame;
    frame.count = static_cast<int>(cells.size() < frame.cells.size() ? cells.size() : frame.cells.size());
    for (int i = 0; i < frame.count; ++i)
        frame.cells[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)];
    std::int32_t result = 0;
    {
        ArgFrameScope current(frame);
        ErrSetSilent(ErrSilence::Silent);
        KeySetMode(true);
        result = RunHandler(handler, sub);
    }
    scope.Leave();
    const bool pending = ErrCodeFull().IsError();
    if (result != -1) {
        if (pending) {
            ErrFlushVerbose();
            ErrSet(kErrNone);
        }
        return result;
    }
    const std::int32_t number = HostPendingErrorNumber(HostFamily::Requests);
    const std::string text = pending ? HostPendingErrorText() : std::string();
    if (pending && scope.Outermost())
        ErrFlush(); // silent: into the error log, no box
    ErrSet(kErrNone);
    HostRaise(number, text);
    return result;
}
