// Runs the message compiler on sources written for a test.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

struct MsgcRun
{
    int status = -1;
    std::string output; // what msgc reported
};

class MsgcFixtureDir
{
public:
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
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::filesystem::path TextFile() const { return dir_ / "MERO.LTX"; }
    std::filesystem::path HeaderDir() const { return dir_ / "include"; }

    MsgcRun Run(const std::vector<std::filesystem::path>& sources) const
    {
        std::string command =
            std::string(TAVOR_MSGC) + " '" + TextFile().string() + "' '" + HeaderDir().string() + "'";
        for (const auto& source : sources)
            command += " '" + source.string() + "'";
        command += " 2>&1";
        MsgcRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    std::filesystem::path dir_;
};
