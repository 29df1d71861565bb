// A fresh shell for every test: the system text file, virtual memory with the form file and the
// unit catalogue of the build, the dialog-state services, a user directory and shared INI file of
// the test's own, the frame with its menu bar, and message boxes answered and kept.
#pragma once

#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "graf/startup.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"
#include "shell/frame.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "sys/support.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "testsupport/boxes.h"
#include "testsupport/tempdir.h"
#include "workspace/start.h"

#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

inline const std::string kSystemDir = TAVOR_SYSTEM_DIR;

class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(kSystemDir + "/MERO.LTX"), MsgFileResult::Ok);
        ErrReset();
        KeyReset();
        std::filesystem::create_directory(dir + "/user");
        std::filesystem::create_directory(dir + "/swap");
        SupSetDirectories(dir + "/user/", kSystemDir + "/");
        IniSetSharedFile(dir + "/kvo.ini");
        FormsStart();
        ASSERT_TRUE(vminit(2048, 64));
        ASSERT_EQ(FormFileOpenPath(kSystemDir + "/MERO.MNU"), FormFileResult::Ok);
        ASSERT_TRUE(vmswapinit(dir + "/swap", "shell"));
        GrafStart();
        UnitReset();
        ASSERT_TRUE(WksReadConfigFile(kSystemDir + "/mero.cfg"));
        WksStart();
        ASSERT_TRUE(AppCreateFrameWindow(0, 0));
        frame = AppFrame();
        ASSERT_TRUE(frame);
    }

    void TearDown() override
    {
        if (WindowExists(frame))
            WindowDestroy(frame);
        Settle();
        GrafStop();
        FormsStop();
        vmswapclose();
        UnitReset();
        ErrReset();
        KeyReset();
        // Back to the platform's place, which a later program run names through its environment:
        // left here, its writes would make this removed folder again.
        IniSetSharedFile({});
    }

    /// Lets queued events and deferred deletions happen.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    TestTempDir temp_{"tavor shell"};
    std::string dir = temp_.Path();
    WindowHandle frame;
    TestBoxCatcher catcher_;
    std::vector<std::string>& boxes = catcher_.boxes;
};
