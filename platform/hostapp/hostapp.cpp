// The application object and event loop of the host program.
#include "platform/hostapp.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler& PreviousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

/// While the framework starts, the platform plugin's complaints about a missing display become
/// one line and the end of the program.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tavor: cannot open a display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
        std::_Exit(kHostExitNoDisplay);
    }
    if (context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0)
        return;
    PreviousHandler()(type, context, message);
}

} // namespace

struct HostApplication::Impl
{
    QApplication app;
    Impl(int& argc, char** argv) : app(argc, argv) {}
};

HostApplication::HostApplication(int& argc, char** argv)
{
    PreviousHandler() = qInstallMessageHandler(StartupMessages);
    impl_ = new Impl(argc, argv);
    qInstallMessageHandler(PreviousHandler());
    QApplication::setApplicationName("tavor");
    // No display name: Qt would append it to every window title, and the titles are already
    // the program's own (the frame's is "Tavor GIS").
    QApplication::setDesktopFileName("tavor");
}

HostApplication::~HostApplication()
{
    delete impl_;
}

int HostApplication::Run()
{
    return QApplication::exec();
}
