// Define Columns over real tables: the cells' checks, and a table created from a structure, given
// rows, restructured and then read by GDAL's ogrinfo, an independent reader of the file.
#include "db/access.h"
#include "db/files.h"
#include "db/recedit.h"
#include "dbf/structure.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "testsupport/mapdb.h"
#include "windows/defcols.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

class DefineColumnsTest : public MapDbTest
{
protected:
    /// The output of ogrinfo on a file.
    static std::string OgrInfo(const std::string& path)
    {
        const std::string command = "ogrinfo -ro -al '" + path + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string out;
        std::array<char, 512> buffer{};
        while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
            out += buffer.data();
        return out;
    }

    void Put(FeatureHandle record, FieldId field, const std::string& text)
    {
        ASSERT_EQ(DbPutValue(*db_, record, field,
                             std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1),
                             9),
                  0)
            << text;
    }
};

TEST_F(DefineColumnsTest, CellsTakeOnlyWhatTheirColumnCanHold)
{
    const TbsHandle s = DcolNewTableStructure();
    const TbsFieldId f = TbsAppendField(s);
    struct Case
    {
        int column;
        const char* text;
        bool taken;
        const char* shown; // the cell afterwards
    };
    const Case cases[] = {
        {0, "total", true, "TOTAL"},
        {0, "1st", false, "TOTAL"},
        {1, "num", true, "Numeric"},
        {2, "21", false, "10"},
        {2, "0", false, "10"},
        {2, "20", true, "20"},
        {3, "4", true, "4"},
        {2, "3", true, "3"},
        {3, "", false, "2"}, // decimals cut to 2
        {8, "weigh", true, "Weighted average"},
        {9, "POP", true, "POP"},
        {8, "sum", true, "Sum"},
        {9, "", false, ""},
        {1, "Logical", true, "Logical"},
        {2, "1", true, "1"},
        {1, "Text", false, "Logical"},
        {1, "char", true, "Character"},
        {2, "255", true, "255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DcolSetCell(s, f, c.column, c.text), c.taken) << c.column << " " << c.text;
        EXPECT_EQ(DcolCellText(s, f, c.column), c.shown) << c.column << " " << c.text;
    }
    TbsAppendField(s);
    TbsAppendField(s);
    DcolTrimBlankRows(s);
    EXPECT_EQ(TbsFieldCount(s), 2);
    TbsDestroy(s);
}

TEST_F(DefineColumnsTest, ACreatedTableWithRowsAndANewColumnIsReadByGdal)
{
    const TbsHandle s = DcolNewTableStructure();
    const TbsFieldId name = TbsAppendField(s);
    ASSERT_TRUE(DcolSetCell(s, name, 0, "NAME"));
    ASSERT_TRUE(DcolSetCell(s, name, 2, "20"));
    const TbsFieldId value = TbsAppendField(s);
    ASSERT_TRUE(DcolSetCell(s, value, 0, "VALUE"));
    ASSERT_TRUE(DcolSetCell(s, value, 1, "Numeric"));
    ASSERT_TRUE(DcolSetCell(s, value, 2, "8"));
    ASSERT_TRUE(DcolSetCell(s, value, 3, "2"));
    const std::string path = Path("made here.dbf");
    const LayerId layer = NtabCreateTable(*db_, path, "A table made by the test", s);
    TbsDestroy(s);
    ASSERT_TRUE(layer.Valid()) << PendingText();

    const FileHandle file{LyrGetFileNo(*db_, layer)};
    const char* rows[][3] = {{"A1",
                              "Do\xF1"
                              "a Ana",
                              "12.50"},
                             {"A2", "Denver", "7.25"}};
    for (const auto& row : rows) {
        const FeatureHandle record = DbAddRecord(*db_, layer, {}, kPartOwn);
        ASSERT_TRUE(record.Valid());
        for (int c = 0; c < 3; ++c)
            Put(record, FieldId::Of(file.value, c), row[c]);
    }
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);

    // Restructure: one column more.
    const TbsHandle again = DcolLoadLayer(*db_, layer);
    ASSERT_TRUE(again);
    const TbsFieldId pop = TbsAppendField(again);
    ASSERT_TRUE(DcolSetCell(again, pop, 0, "POP"));
    ASSERT_TRUE(DcolSetCell(again, pop, 1, "Numeric"));
    EXPECT_TRUE(DcolApplyToLayer(*db_, layer, again)) << PendingText() << ErrCodeFull().value;
    TbsDestroy(again);
    DbCloseFiles(*db_);

    const std::string info = OgrInfo(path);
    EXPECT_NE(info.find("ID: String (16.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME: String (20.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("VALUE: Real (8.2)"), std::string::npos) << info;
    EXPECT_NE(info.find("POP: Integer64 (10.0)"), std::string::npos) << info; // no decimals
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = Do\xF1"
                        "a Ana"),
              std::string::npos)
        << info; // the file's own bytes
    EXPECT_NE(info.find("VALUE (Real) = 12.50"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = Denver"), std::string::npos) << info;
    EXPECT_NE(info.find("ID (String) = A2"), std::string::npos) << info;
}

} // namespace
