// The fixture of tests that open, save and close projects: a map database (MapDbTest) with the
// project's block tables built and the project unmodified, and message boxes caught and answered
// from `answers_` in order, then with Cancel. Only modules at or above the project include it.
#pragma once

#include "db/db.h"
#include "graf/transform.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "testsupport/boxes.h"
#include "testsupport/mapdb.h"
#include "workspace/modified.h"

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
