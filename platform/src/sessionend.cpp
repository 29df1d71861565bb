// The end of the desktop session as this system announces it. A session manager, a logout or the
// system's shutdown asks a program to end with SIGTERM, and the end of its terminal with SIGHUP;
// neither waits for questions. So the frame gets the end-of-session event in both its phases as a
// session that ends without asking and without a refusal ends: first "may the session end?", in
// which the program saves what it saves then, then "the session ends", in which it closes its
// files; then the process ends with the signal's status. The handler only writes the signal's
// number into a pipe, which the event loop reads. The session ends where the program rests in its
// event loop: an operation that pumps events stops first as on a close request, and a start-up
// finishes; a dialog left open longer than kDialogGraceMs is not waited for. The handler is installed for
// one signal each, so a second one while the program ends takes the default action.
#include "sessionend.h"

#include "platform/event.h"
#include "platform/window.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
constexpr int kSignalStatusBase = 128; // the shell's status of a process ended by a signal

struct Watch
{
    int pipe[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    bool pending = false; // a signal came; the session ends once the program rests
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

void OnSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(TheWatch().pipe[1], &byte, 1);
}

/// How long an open dialog is waited for, and how often the program is looked at meanwhile.
constexpr int kDialogGraceMs = 10'000;
constexpr int kLookAgainMs = 100;

/// Whether the program rests in its event loop: no operation pumping, no dialog's loop running.
bool AtRest()
{
    return QThread::currentThread()->loopLevel() == 1 && !EventPumpRunning();
}

[[noreturn]] void EndNow(int signal)
{
    if (const WindowHandle frame = WindowFrame()) {
        EventSend(frame, FrameworkEvent::EndSession, kEndSessionMayEnd);
        EventSend(frame, FrameworkEvent::EndSession, kEndSessionEnds);
    }
    ::_exit(kSignalStatusBase + signal);
}

/// Ends the session once the program rests, or once a dialog has had its grace.
void EndWhenAtRest(int signal, int waitedMs)
{
    const bool dialogWaited = QThread::currentThread()->loopLevel() > 1 && waitedMs >= kDialogGraceMs;
    if (AtRest() || (dialogWaited && !EventPumpRunning()))
        EndNow(signal);
    QTimer::singleShot(kLookAgainMs, [signal, waitedMs] { EndWhenAtRest(signal, waitedMs + kLookAgainMs); });
}

void SignalArrived()
{
    Watch& watch = TheWatch();
    unsigned char signal = SIGTERM;
    if (::read(watch.pipe[0], &signal, 1) != 1 || watch.pending)
        return;
    watch.pending = true;
    EndWhenAtRest(signal, 0);
}

} // namespace

void FrameworkEndSessionOnSignals()
{
    Watch& watch = TheWatch();
    if (watch.notifier != nullptr || ::pipe2(watch.pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watch.notifier = new QSocketNotifier(watch.pipe[0], QSocketNotifier::Read);
    QObject::connect(watch.notifier, &QSocketNotifier::activated, [] { SignalArrived(); });
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

bool SessionEndPending()
{
    return TheWatch().pending;
}

void SessionEndUnwatch()
{
    Watch& watch = TheWatch();
    if (watch.notifier == nullptr)
        return;
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete watch.notifier;
    watch.notifier = nullptr;
    ::close(watch.pipe[0]);
    ::close(watch.pipe[1]);
    watch.pipe[0] = watch.pipe[1] = -1;
}
