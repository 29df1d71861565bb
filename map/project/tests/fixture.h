// The fixture of the project tests: a map database with the block table, and message boxes
// answered in order (then Cancel).
#pragma once

#include "db/db.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "platform/msgbox.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/support.h"
#include "testsupport/boxes.h"
#include "testsupport/mapdb.h"
#include "workspace/modified.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class ProjectFixture : public MapDbTest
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
