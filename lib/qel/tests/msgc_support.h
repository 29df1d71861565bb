// Runs the message compiler on sources written for a test.
#pragma once

#include "testsupport/command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

/// What msgc reported and its exit code.
using MsgcRun = TestCommandRun;

// Owns its directory and deletes it when destroyed, so paths from Write, TextFile and HeaderDir
// are good only while the object lives.
class MsgcFixtureDir
{
public:
    // The process id keeps parallel runs apart. Two live objects with the same name would share a
    // directory, and the second would empty it.
    explicit MsgcFixtureDir(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("msgc-" + std::to_string(getpid()) + "-" + name))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~MsgcFixtureDir() { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& fileName, const std::string& contents) const
    {
        std::filesystem::path path = dir_ / fileName;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // msgc runs; binary mode keeps CRLF as written.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::filesystem::path TextFile() const { return dir_ / "MERO.LTX"; }
    std::filesystem::path HeaderDir() const { return dir_ / "include"; }

    MsgcRun Run(const std::vector<std::filesystem::path>& sources) const
    {
        // Single quotes let paths contain blanks, but not a single quote.
        std::string command =
            std::string(TAVOR_MSGC) + " '" + TextFile().string() + "' '" + HeaderDir().string() + "'";
        for (const auto& source : sources)
            command += " '" + source.string() + "'";
        return TestRunCommand(command);
    }

private:
    std::filesystem::path dir_;
};
