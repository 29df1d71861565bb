// A virtual memory of its own for each test: a fresh temporary swap directory, the system text
// file opened, message boxes answered and counted instead of shown.
#pragma once

#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/vmpage.h"
#include "testsupport/boxes.h"
#include "testsupport/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

/// The whole contents of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return {};
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

/// A directory removed with its contents at the end of the scope.
class TempDirectory : public TestTempDir
{
public:
    TempDirectory() : TestTempDir("tavor sys") {}

    /// The names of the files in the directory that end in suffix.
    std::vector<std::string> FilesEndingIn(const std::string& suffix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir())) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        return names;
    }
};

/// Opens the system text file and answers every box with OK, keeping their texts.
class BoxCatcher : public TestBoxCatcher
{
public:
    BoxCatcher()
    {
        MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
        ErrReset();
    }
    ~BoxCatcher() { ErrReset(); }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
};

inline constexpr std::string_view kSwapSuffix = ".$$v";

/// Runs virtual memory with 16 frames of 2048 bytes, swapping into a directory of its own.
class VmTest : public testing::Test
{
protected:
    void SetUp() override { StartVm(2048, 16); }
    void TearDown() override { vmswapclose(); }

    void StartVm(std::uint32_t pageSize, std::uint32_t frames)
    {
        ASSERT_TRUE(vminit(pageSize, frames));
        ASSERT_TRUE(vmswapinit(swapDir.Path(), "tester"));
    }

    TempDirectory swapDir;
    BoxCatcher catcher;
};
