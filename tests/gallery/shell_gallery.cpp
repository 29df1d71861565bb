// Shows the frame with its page window, menus, button bar and status bar, for looking at them on
// a real display:
//   shell_gallery [prefs]      (prefs also opens the preferences dialog)
// User files go into a fresh temporary folder.
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "graf/startup.h"
#include "platform/colour.h"
#include "platform/sysdir.h"
#include "platform/window.h"
#include "qel/message.h"
#include "shell/buttonbar.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "shell/statusbar.h"
#include "sys/support.h"
#include "sys/vmpage.h"
#include "workspace/start.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>

// Starts the program's parts in order, by hand: message texts, directories, forms, paging, menus,
// graphics and workspace, then the frame and its page window. A filter on the frame passes menu
// commands to the command table, and the Qt event loop runs until the application quits. The
// temporary folder is removed only after the loop has returned, since the settings file and the
// swap area are set up in it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string system = PlatformSystemDir();
    std::string pattern = (std::filesystem::temp_directory_path() / "tavor-gallery-XXXXXX").string();
    const std::string user = mkdtemp(pattern.data());
    if (MsgFileOpen(system + "/MERO.LTX") != MsgFileResult::Ok) {
        std::fprintf(stderr, "no MERO.LTX in %s\n", system.c_str());
        return 2;
    }
    SupSetDirectories(user + "/", system + "/");
    // The settings file lies in the temporary folder, so each run starts without one.
    IniSetSharedFile(user + "/kvo.ini");
    FormsStart();
    vminit(2048, 256);
    FormFileOpenPath(system + "/MERO.MNU");
    vmswapinit(user, "gallery");
    GrafStart();
    WksReadConfigFile(system + "/mero.cfg");
    WksStart();
    ClrRegisterDialogs();
    IniRegisterDialogs();
    AppCreateFrameWindow(0, 0);
    const WindowHandle frame = AppFrame();
    AppCreatePageWindow();
    CommandTable* table = CmdCreateTable();
    CmdAttachMenuFilters(*table);
    // The lambda keeps the table's pointer, so the table must live as long as the frame receives
    // events. Commands are dispatched in the Before phase only, once per event; 1112 is left out.
    // Returning Continue lets the event go on to its normal handling either way.
    EventInstallFilter(frame, [table](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::MenuCommand) &&
            event.p1 != static_cast<std::intptr_t>(1112))
            CmdDispatch(*table, event);
        return FilterResult::Continue;
    });
    IniReadCommonKeys();
    IniStartPreferences();
    StatCreate(frame);
    AppShowFrame();
    BbarRebuild();
    // The timer can fire only once exec runs, so the dialog opens over a frame that is already
    // shown.
    if (argc > 1 && std::strcmp(argv[1], "prefs") == 0)
        QTimer::singleShot(500, [] { IniPrefsDialog(); });
    const int result = QApplication::exec();
    std::filesystem::remove_all(user);
    return result;
}
