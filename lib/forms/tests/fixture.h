// A fresh forms module for every test: the system text file, virtual memory with a form file
// mapped (the one the build wrote, or one the test compiles), its own user directory and swap
// directory, message boxes answered and kept.
#pragma once

#include "forms/formfile.h"
#include "forms/formsource.h"
#include "forms/formstate.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"
#include "sys/support.h"
#include "sys/vmheap.h"
#include "sys/vmpage.h"
#include "testsupport/boxes.h"
#include "testsupport/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

inline const std::string kSystemDir = TAVOR_SYSTEM_DIR;

class FormsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(kSystemDir + "/MERO.LTX"), MsgFileResult::Ok);
        ErrReset();
        KeyReset();
        std::filesystem::create_directory(dir_ + "/swap");
        std::filesystem::create_directory(dir_ + "/user");
        SupSetDirectories(dir_ + "/user", kSystemDir);
        FormsStart();
    }

    void TearDown() override
    {
        FormsStop();
        vmswapclose();
        ErrReset();
        KeyReset();
    }

    /// Starts virtual memory with the form file at path mapped; the result of opening it.
    FormFileResult StartWith(const std::string& path)
    {
        EXPECT_TRUE(vminit(2048, 32));
        const FormFileResult opened = FormFileOpenPath(path);
        EXPECT_TRUE(vmswapinit(dir_ + "/swap", "forms"));
        return opened;
    }

    /// Starts with the form file that the build wrote.
    void StartWithSystemForms() { ASSERT_EQ(StartWith(kSystemDir + "/MERO.MNU"), FormFileResult::Ok); }

    /// Compiles form sources into a form file of the test and starts with it.
    void StartWithSource(const std::string& source)
    {
        std::string error;
        const auto forms = FormParseSource(source, "test", error);
        ASSERT_EQ(error, "");
        const auto bytes = FormEncodeFile(forms, error);
        ASSERT_TRUE(bytes) << error;
        const std::string path = WriteFile("TEST.MNU", *bytes);
        ASSERT_EQ(StartWith(path), FormFileResult::Ok);
    }

    /// Writes a file into the test's directory and gives its path.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_ + "/" + name;
        TestWriteFile(path, bytes);
        return path;
    }

    std::string UserFile(const std::string& name) const { return dir_ + "/user/" + name; }

    TestBoxCatcher catcher_;
    std::vector<std::string>& boxes = catcher_.boxes;

private:
    TestTempDir temp_{"tavor forms"};
    std::string dir_ = temp_.Path();
};
