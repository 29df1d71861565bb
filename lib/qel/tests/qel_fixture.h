// A clean error path for each test: the built system text file, a fresh log in a temporary
// directory and a responder that records every box instead of showing it.
#pragma once

#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"
#include "qel/shell.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Resets the shared error, key, shell and message-box state before and after each test, so that no
// test sees another's leftovers.
class QelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        KeyReset();
        QelSetShell({});
        // A missing text file ends SetUp here, before any box or log is set up.
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        dir_ = std::filesystem::temp_directory_path() /
               ("qel-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        ErrLogRemove(dir_.string());
        // The responder holds this fixture's address, so TearDown must remove it before the object
        // goes. The answer is read at each box, so a test can change it between calls.
        MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            boxes.push_back(request);
            return answer;
        });
    }

    void TearDown() override
    {
        MsgBoxSetResponder({});
        QelSetShell({});
        ErrReset();
        KeyReset();
        std::filesystem::remove_all(dir_);
    }

    /// The log's lines without their date-time stamps, which are checked apart.
    std::vector<std::string> LogEntries() const
    {
        // Reads the file anew on each call and so sees what has been logged up to then; a log that
        // cannot be opened gives no lines.
        std::vector<std::string> lines;
        std::ifstream in(ErrLogPath());
        for (std::string line; std::getline(in, line);)
            if (!IsStamp(line))
                lines.push_back(line);
        return lines;
    }

    int LogStamps() const
    {
        int stamps = 0;
        std::ifstream in(ErrLogPath());
        for (std::string line; std::getline(in, line);)
            stamps += IsStamp(line) ? 1 : 0;
        return stamps;
    }

    static bool IsStamp(const std::string& line)
    {
        // MM/DD/YYYY HH:MM:SS
        if (line.size() != 19)
            return false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A 9 stands for any digit, and other characters must match exactly: slashes at 2 and
            // 5, a blank at 10, colons at 13 and 16. Ranges are not checked, so 99/99/9999
            // 99:99:99 passes too.
            const char expected = i == 2 || i == 5 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '9';
            // The cast is needed because isdigit is undefined for negative values, which bytes
            // from 0x80 up can have as plain char.
            if (expected == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != expected)
                return false;
        }
        return true;
    }

    std::filesystem::path dir_;
    std::vector<MsgBoxRequest> boxes;
    MsgBoxAnswer answer = MsgBoxAnswer::Ok;
};
