// The fixture of the File-menu dialog tests: the project fixture with the File dialogs started and
// answered by the steps a test gives.
#pragma once

#include "platform/filedialog.h"
#include "testsupport/project.h"
#include "windows/start.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class DialogFixture : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        FdlgStart();
    }

    void TearDown() override
    {
        FileDlgSetResponder({});
        FdlgStop();
        ProjectTest::TearDown();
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

    std::vector<std::function<void(FileDialog&)>> steps_;
    std::size_t next_ = 0;
};
