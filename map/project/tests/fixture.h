// The fixture of the project tests: a map database over the real engines, the block table, a
// directory of the test's own (with blanks in its name), and message boxes answered in order.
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

class ProjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        SGrafResetTransforms();
        dir_ = std::filesystem::temp_directory_path() /
               ("project tests " + std::to_string(::getpid()) + " " +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "user");
        std::filesystem::create_directories(dir_ / "system");
        SupSetDirectories((dir_ / "user").string(), (dir_ / "system").string());
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            boxes_.push_back(request.text);
            if (answers_.empty())
                return MsgBoxAnswer::Cancel;
            const MsgBoxAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        WksClearModified();
    }

    void TearDown() override
    {
        MsgBoxSetResponder({});
        WksSetFilePrompts({});
        DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksFreeBlockTables();
        std::filesystem::remove_all(dir_);
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    /// The text of the pending error (a shown text stays pending while errors are silent).
    static std::string PendingText()
    {
        const ErrInfo info = ErrGetInfo();
        return info.mainText + " " + info.detailText;
    }

    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;
    std::deque<MsgBoxAnswer> answers_;
    std::vector<std::string> boxes_;
};
