// The fixture of the File-menu dialog tests: a map database over the real engines, the project's
// block table and file prompts, and a directory of the test's own (with blanks in its name).
#pragma once

#include "db/db.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "platform/filedialog.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/support.h"
#include "windows/start.h"
#include "workspace/modified.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

class DialogFixture : public ::testing::Test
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
               ("file dialogs " + std::to_string(::getpid()) + " " +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "user");
        std::filesystem::create_directories(dir_ / "system");
        SupSetDirectories((dir_ / "user").string(), (dir_ / "system").string());
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        FdlgStart();
        WksClearModified();
    }

    void TearDown() override
    {
        FileDlgSetResponder({});
        FdlgStop();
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

    /// A geographic file made and closed again, ready to be opened.
    std::string MakeGeographicFile(const std::string& name)
    {
        const std::string description = "Rivers";
        const std::string ll = "LL";
        const FileHandle file = DbCreateFile(*db_, Path(name), &description, &ll, TbsHandle{});
        EXPECT_TRUE(file.Valid()) << ErrCodeFull().value;
        DbCloseFile(*db_, file);
        return Path(name);
    }

    /// Drives the next file dialogs: each step runs once, in order, as the next dialog opens.
    void DriveDialogs(std::vector<std::function<void(FileDialog&)>> steps)
    {
        steps_ = std::move(steps);
        next_ = 0;
        FileDlgSetResponder([this](FileDialog& dialog) {
            if (next_ < steps_.size())
                steps_[next_++](dialog);
            else
                FileDlgCancel(dialog);
        });
    }

    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;
    std::vector<std::function<void(FileDialog&)>> steps_;
    std::size_t next_ = 0;
};
