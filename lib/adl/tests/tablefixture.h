// What the table engine's tests share: a fresh directory per test (its name has blanks and mixed
// case, as users' paths do), tables made from a column list, and the raw bytes of a file.
#pragma once

#include "adl/colvalue.h"
#include "adl/error.h"
#include "adl/workarea.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

class TableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "Tavor Tables XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (!std::getenv("TAVOR_KEEP_TEST_FILES"))
            std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::vector<char> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void WriteBytes(const std::string& path, const std::vector<char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    /// The code that running work raises, or 0 when it raises nothing.
    template <typename Work> static int CodeOf(Work&& work)
    {
        const std::optional<AdlError> error = AdlTrap(std::forward<Work>(work));
        return error ? error->Code() : 0;
    }

    static AdlValue Text(std::string_view text) { return AdlValue::Text(text); }

    static AdlValue Number(double number) { return AdlValue::Number(number); }

    std::filesystem::path dir_;
};
