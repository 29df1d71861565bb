/*
 * Ties a scratch directory to an object's lifetime and moves whole files as raw bytes.
 * TestSnapshot reads through TestReadFile, so two snapshots are equal when names and bytes are.
 * TestRestoreHomes relies on TAVOR_TEST_HOMES, which the test main sets.
 */
#include "testsupport/tempdir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

TestTempDir::TestTempDir(const std::string& prefix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // GoogleTest has no current test outside a running one, as in a suite's shared set-up.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "setup";
    std::replace(name.begin(), name.end(), '/', ' '); // parameterised names hold slashes: one folder
    static int made = 0;                              // several directories in one test each get their own
    path_ = std::filesystem::temp_directory_path() /
            (prefix + " " + std::to_string(::getpid()) + "." + std::to_string(++made) + " " + name);
    // An earlier process with the same id may have left a directory of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TestTempDir::~TestTempDir()
{
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TestWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write error that appears only then is still seen by the
    // check.
    out.close();
    EXPECT_TRUE(out.good()) << "could not write " << path;
}

std::map<std::string, std::string> TestSnapshot(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = TestReadFile(entry.path().string());
    return files;
}

void TestRestoreHomes()
{
    const char* homes = std::getenv("TAVOR_TEST_HOMES");
    if (!homes) {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        return;
    }
    setenv("XDG_CONFIG_HOME", (std::string(homes) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(homes) + "/data").c_str(), 1);
}
