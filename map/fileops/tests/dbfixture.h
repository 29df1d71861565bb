// The fixture the file-operation tests share: a map database over the real engines, with a
// directory of its own for the files each test makes.
#pragma once

#include "db/db.h"
#include "geometry/coordsys.h"
#include "qel/error.h"
#include "qel/message.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

class DbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        dir_ = std::filesystem::temp_directory_path() /
               ("fileops-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        std::filesystem::remove_all(dir_);
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    /// A new geographic file in latitude and longitude; its handle.
    FileHandle Create(const std::string& name, const std::string& description)
    {
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, Path(name), &description, &ll, TbsHandle{});
        EXPECT_GE(f.value, 1) << ErrCodeFull().value;
        return f;
    }

    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;
};
