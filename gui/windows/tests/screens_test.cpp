// Pictures of the File-menu dialogs for looking at them on a display: with TAVOR_SHOT_DIR set,
// each dialog is shown with real content for a moment and the screen is saved there as a PNG
// (through ImageMagick's import). Without it the test does nothing.
#include "db/files.h"
#include "fixture.h"
#include "testsupport/ui.h"
#include "windows/closefiles.h"
#include "windows/fileopen.h"
#include "windows/saveas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdlib>

namespace {

using Screens = DialogFixture;

void ShowFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shoot(const std::string& name)
{
    ShowFor(600);
    const char* dir = std::getenv("TAVOR_SHOT_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Screens, OfTheFileMenuDialogs)
{
    if (std::getenv("TAVOR_SHOT_DIR") == nullptr)
        GTEST_SKIP() << "TAVOR_SHOT_DIR is not set";
    const std::string rivers = MakeGeographicFile("rivers.zgx");
    MakeGeographicFile("counties.zgx");
    DriveDialogs({[&](FileDialog& dialog) {
                      FileDlgSetDirectory(dialog, dir_.string());
                      FileDlgSetFileName(dialog, "rivers.zgx");
                      FdlgShowFileInfo(dialog, rivers);
                      Shoot("open");
                      FileDlgCancel(dialog);
                  },
                  [&](FileDialog& dialog) {
                      FileDlgSetDirectory(dialog, dir_.string());
                      Shoot("saveas");
                      FileDlgCancel(dialog);
                  }});
    FdlgCmdOpen();
    std::string project = Path("plan.zpr");
    Write(project, "TokVfy { 2 1 }\n");
    ASSERT_TRUE(WksOpenProject(project));
    DbOpenFile(*db_, rivers, 1);
    FdlgRunSaveAs(false);
    TestWhenShown shown("CloseFiles", [](QWidget& window) {
        Shoot("close");
        window.close();
    });
    FdlgCmdClose();
}

} // namespace
