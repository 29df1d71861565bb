// The fixture of tests that open, save and close projects: a map database (MapDbTest) with the
// project's block tables built and the project unmodified, and message boxes caught and answered
// from `answers_` in order, then with Cancel. WholeProjectTest adds what a project opens as the
// program's does: its files with their layers' settings, themes, page elements and the forms and
// unit catalogue in virtual memory. Only modules at or above the project include it.
#pragma once

#include "db/db.h"
#include "display/elementblocks.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "sys/progress.h"
#include "sys/vmpage.h"
#include "testsupport/boxes.h"
#include "testsupport/mapdb.h"
#include "workspace/layerblocks.h"
#include "workspace/modified.h"
#include "workspace/start.h"

#include <deque>
#include <string>
#include <vector>

class ProjectTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        SGrafResetTransforms();
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        WksClearModified();
    }

    void TearDown() override
    {
        WksSetFilePrompts({});
        if (db_)
            DbCloseFiles(*db_);
        WksFreeBlockTables();
        MapDbTest::TearDown();
    }

    static std::string Read(const std::string& path) { return TestReadFile(path); }
    static void Write(const std::string& path, const std::string& text) { TestWriteFile(path, text); }

    TestBoxCatcher catcher_{MsgBoxAnswer::Cancel};
    std::deque<MsgBoxAnswer>& answers_ = catcher_.answers;
    std::vector<std::string>& boxes_ = catcher_.boxes;
};

class WholeProjectTest : public ProjectTest
{
protected:
    static constexpr std::uint32_t kVmPageSize = 2048;
    static constexpr std::uint32_t kVmFrames = 256;

    void SetUp() override
    {
        ProjectTest::SetUp();
        WksStart();
        WksInstallLayerSettings(*db_);
        ProgRegisterDialogs();
        ThmRegisterDialogs();
        PageRegisterElementDialogs();
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables(WksStandardHandlers()));
        // The unit catalogue lives in virtual memory, as in the program.
        FormsStart();
        ASSERT_TRUE(vminit(kVmPageSize, kVmFrames));
        ASSERT_EQ(FormFileOpenPath(std::string(TAVOR_SYSTEM_DIR) + "/MERO.MNU"), FormFileResult::Ok);
        ASSERT_TRUE(vmswapinit(dir_.string(), "project"));
        GrafStart();
        ASSERT_TRUE(WksReadConfigFile(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        PageInitElements();
        SbarInitSettings();
        LegInitSettings();
        ThmInitStore();
    }

    void TearDown() override
    {
        if (db_)
            DbCloseFiles(*db_);
        ThmStopStore();
        GrafStop();
        FormsStop();
        vmswapclose();
        ProjectTest::TearDown();
    }
};
