// What the table layer's tests share: the layer started afresh for each test, a fresh directory
// whose name has blanks and mixed case, as users' paths do, and tables made from column lists.
#pragma once

#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "qel/error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

class DbfTest : public testing::Test
{
protected:
    static constexpr std::uint8_t kFile = 3;

    // A fixture that overrides this must call it first, as its own tables need the started layer
    // and the directory.
    void SetUp() override
    {
        ErrReset();
        std::string pattern = (std::filesystem::temp_directory_path() / "Tavor Dbf XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and the string then
        // holds the real directory name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(DbfStartup(128), 0);
    }

    void TearDown() override
    {
        // Tests may leave tables open, so the layer is shut down before the directory is removed.
        DbfShutdown();
        // Setting the variable to anything, even an empty text, keeps the files for inspection.
        if (!std::getenv("TAVOR_KEEP_TEST_FILES"))
            std::filesystem::remove_all(dir_);
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static ExtFieldDesc Column(const std::string& name, char type, int width, int decimals = 0)
    {
        ExtFieldDesc d;
        d.name = name;
        d.type = type;
        // Widths must stay within 0 to 255; 256 would wrap to 0.
        d.width = static_cast<std::uint8_t>(width);
        d.decimals = static_cast<std::uint8_t>(decimals);
        return d;
    }

    /// A table of NAME C(10) and VALUE N(10,4) with the rows given, left open for writing.
    TableHandle MakeTable(const std::string& name, const std::vector<std::pair<std::string, double>>& rows,
                          std::uint8_t file = kFile)
    {
        const std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 10), Column("VALUE", 'N', 10, 4)};
        // The file number identifies the open table, so a test with two tables open at once passes
        // a different one for the second.
        const TableHandle table = DbfCreateTable(file, Path(name), columns, false);
        EXPECT_TRUE(table) << ErrCodeText();
        // Each append makes the new row current and the puts fill it, so the last row is current
        // afterwards. An empty list gives a table without records.
        for (const auto& [text, number] : rows) {
            EXPECT_GE(DbfAppendBlank(table), 0);
            EXPECT_EQ(DbfPutFieldText(Field(table, 0), text), 1);
            DbfValue value;
            value.number = number;
            EXPECT_EQ(DbfPutValue(Field(table, 1), value), 1);
        }
        return table;
    }

    static FieldId Field(TableHandle table, int column) { return FieldOf(table, column); }

    // Gives the text with its padding: "A" in NAME comes back as A and nine blanks.
    static std::string Text(TableHandle table, int column)
    {
        std::string text;
        DbfGetFieldText(Field(table, column), text);
        return text;
    }

    static std::vector<char> Bytes(const std::string& path)
    {
        // Binary mode keeps the bytes exact for comparisons; a file that cannot be opened gives an
        // empty vector.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void WriteBytes(const std::string& path, const std::vector<char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir_;
};
