// The framework as the host program starts and runs it: the application object, the one-line
// report of a missing display, and the event loop. The host links this alone; libtavor.so has the
// rest of the platform.
#pragma once

/// Exit status of a host that found no display.
inline constexpr int kHostExitNoDisplay = 2;

/// Starts the framework for the program's command line. Without a display it prints one line and
/// ends the process with kHostExitNoDisplay. Destroying it ends the framework.
class HostApplication
{
public:
    HostApplication(int& argc, char** argv);
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    /// Runs the event loop until the frame ends it; its exit status.
    int Run();

private:
    struct Impl;
    Impl* impl_;
};
