// A clean start for every geometry test: the system text file, no pending error, the kit on the
// built dictionaries and the map in latitude / longitude.
#pragma once

#include "geometry/coordsys.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class GeometryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        CoordSysDef ll;
        ASSERT_EQ(CrdParseName("LL", ll), 0);
        ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
        MapProjection() = GeoProjection();
    }

    void TearDown() override { ErrReset(); }

    /// Makes a dictionary system the map's own.
    static void UseMapSystem(const std::string& name)
    {
        CoordSysDef def;
        ASSERT_EQ(CrdParseName(name, def), 0) << name;
        ASSERT_EQ(CrdSetupProjection(def, MapProjection()), 0) << name;
    }
};

/// Runs a command with the given standard input and returns its output lines.
inline std::vector<std::string> RunTool(const std::string& command, const std::string& input)
{
    char path[] = "/tmp/geometry-test-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    std::fputs(input.c_str(), file);
    std::fclose(file);
    std::vector<std::string> lines;
    FILE* pipe = popen((command + " < " + path).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        lines.emplace_back(buffer);
    if (pipe != nullptr) {
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    std::remove(path);
    return lines;
}
