// A directory of a test's own under the system's temporary directory, named after the test and the
// process so that parallel runs never meet, and removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>

class TestTempDir
{
public:
    /// Creates "<prefix> <pid> <test name>" afresh. Give a prefix with a blank to check that paths
    /// with blanks work.
    explicit TestTempDir(const std::string& prefix = "tavor test");
    ~TestTempDir();
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::filesystem::path& Dir() const { return path_; }
    std::string Path() const { return path_.string(); }
    /// The path of a file or directory inside.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

/// The whole content of a file as bytes; empty when it cannot be read.
std::string TestReadFile(const std::string& path);

/// Writes bytes to a file, replacing it; fails the test when that does not work.
void TestWriteFile(const std::string& path, const std::string& bytes);

/// Every regular file of a directory (not below it) by name, with its bytes: for checking that an
/// operation left a set of files exactly as it was.
std::map<std::string, std::string> TestSnapshot(const std::filesystem::path& dir);

/// Points XDG_CONFIG_HOME and XDG_DATA_HOME back at the test program's own directories (the test
/// main makes them), for a test that pointed them elsewhere.
void TestRestoreHomes();
