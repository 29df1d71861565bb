// The framework of a script host: a program that loads the library without starting Qt itself.
#include "platform/scriptapp.h"

#include "platform/window.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

/// The application of a host that ended without SDLLTERM, kept reachable until the process is gone.
QApplication* gAppLeftAtExit = nullptr;

struct ScriptApp
{
    int argc = 1;
    char name[8] = "tavor";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;

    // A host that exits without ending the session (a script that stops at an exception, or
    // whose SDLLINIT failed) reaches this destructor after Qt's own statics, its platform
    // plugin's among them, are gone: deleting the application then crashes in the plugin, so it
    // is left to the system.
    ~ScriptApp() { gAppLeftAtExit = app.release(); }
};

ScriptApp& Script()
{
    static ScriptApp state;
    return state;
}

QtMessageHandler& PreviousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

/// Without a display the offscreen platform warns of every window feature it lacks (size hints,
/// raising, grabbing the keyboard): nothing a script can act on, so those lines are dropped and
/// every other message goes on as before.
void UnattendedMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    PreviousHandler()(type, context, message);
}

bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return true;
    return false;
}

} // namespace

bool FrameworkStartForScript()
{
    if (FrameworkStarted())
        return true;
    if (QCoreApplication::instance() != nullptr)
        return false; // the host runs a Qt application without widgets: no windows can be made
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform == nullptr || *platform == '\0') && !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScriptApp& script = Script();
    script.app = std::make_unique<QApplication>(script.argc, script.argv);
    QApplication::setApplicationName("tavor");
    // No display name: Qt would append it to every window title, and the titles are already
    // the program's own (the frame's is "Tavor GIS").
    QApplication::setQuitOnLastWindowClosed(false);
    if (FrameworkUnattended())
        PreviousHandler() = qInstallMessageHandler(UnattendedMessages);
    return FrameworkStarted();
}

void FrameworkEndForScript()
{
    if (PreviousHandler() != nullptr)
        qInstallMessageHandler(std::exchange(PreviousHandler(), nullptr));
    Script().app.reset();
}

bool FrameworkOwnedByScript()
{
    return Script().app != nullptr;
}

bool FrameworkUnattended()
{
    if (!FrameworkOwnedByScript())
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void FrameworkReportUnanswered(const char* what)
{
    std::fprintf(stderr, "%s: cancelled, as no one can answer it without a display\n", what);
}
