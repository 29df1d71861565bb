// The main of every test program: a QApplication on the offscreen platform, then GoogleTest.
//
// Each test program keeps its settings and data in directories of its own, removed at the end
// (TestRestoreHomes): what Qt's widgets remember (the file dialog's last folder, say) and what the
// program writes for a user must neither come from the user's real ones nor leak from one run into
// the next.
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv)
{
    // An explicit QT_QPA_PLATFORM (xcb under Xvfb, say) is honoured; otherwise stay off-screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A test program started by another (a child that a test kills) shares its parent's homes,
    // which the parent removes.
    const char* inherited = std::getenv("TAVOR_TEST_HOMES");
    std::string config = inherited != nullptr
                             ? std::string(inherited)
                             : (std::filesystem::temp_directory_path() / "tavor-test-config-XXXXXX").string();
    const bool ownConfig = inherited == nullptr && mkdtemp(config.data()) != nullptr;
    const bool homes = inherited != nullptr || ownConfig;
    if (ownConfig)
        setenv("TAVOR_TEST_HOMES", config.c_str(), 1);
    if (homes)
        TestRestoreHomes();
    int result = 0;
    {
        QApplication app(argc, argv);
        // Qt takes the settings folder from the environment once, at its first use: fixed here,
        // a test that points the environment at its own home (removed after it) cannot become it.
        if (homes)
            for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
                QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(config + "/config"));
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (ownConfig) {
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
    }
    return result;
}
