// Table-structure requests through their exports: one structure at a time, the checks of column
// names, positions and property values, and a created table that GDAL's ogrinfo reads.
#include "cmd/exports.h"
#include "cmd/hosterror.h"
#include "cmd/session.h"
#include "session_fixture.h"
#include "shell/lifecycle.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Drives the table-structure calls from first definition to finished file. The fixture supplies a
// live script session, because the exports work on the session's one structure; the test opens it,
// adds, lists, changes and removes columns, accepts the result as a dbf file and cancels the
// structure. Expected failures sit between the successes, so later steps also show that a refused
// call left the structure as it was. Finally ogrinfo reads the file, a check that doesn't depend
// on the program's own reader.
class TableStructRequestsTest : public ScriptSessionFixture
{
protected:
    // Gives the name of the column that follows the named one. An empty result means the list has
    // ended, so a failed call needs the distinct text "(failed)".
    std::string Next(const char* after)
    {
        const int32_t mask = 126;
        const int32_t anyType = 126;
        std::array<char, TAVOR_TEXT_SIZE> bytes{};
        TavorText name{bytes.data(), TAVOR_TEXT_SIZE};
        if (KVOKVOENUMCOLUMNS(&ref_, after, &mask, &anyType, &name) != 0)
            return "(failed)";
        return bytes.data();
    }

    // The top byte names list 1 and the low bits give item 0, which stands for the list as a
    // whole.
    const int32_t ref_ = 0x01000000;
};

TEST_F(TableStructRequestsTest, DefinesATableColumnByColumnThatGdalReads)
{
    const std::string path = Path("made by script.dbf");
    ASSERT_EQ(KVOKVONEWTABLE(&ref_, path.c_str()), 0);
    EXPECT_EQ(KVOKVONEWTABLE(&ref_, "other.dbf"), -1) << "one structure at a time";

    // Position 3 puts the new column behind the one named in argument 3, so adding NAME, POP and
    // then CODE after NAME gives the order NAME, CODE, POP.
    const int32_t first = 0;
    const int32_t last = 1;
    const int32_t after = 3;
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "NAME", "", &first), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "POP", "", &last), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "CODE", "NAME", &after), 0);
    EXPECT_EQ(KVOKVOADDCOLUMN(&ref_, "POP", "", &last), -1);
    EXPECT_EQ(HostLastError(), 22299);
    EXPECT_NE(HostLastErrorText().find("argument 2"), std::string::npos);
    EXPECT_EQ(KVOKVOADDCOLUMN(&ref_, "AREA", "NOPE", &after), -1);
    EXPECT_NE(HostLastErrorText().find("argument 3"), std::string::npos);

    // Columns in order; the name must exist, and after the last comes the empty text.
    EXPECT_EQ(Next("NAME"), "CODE");
    EXPECT_EQ(Next("CODE"), "POP");
    EXPECT_EQ(Next("POP"), "");
    EXPECT_EQ(Next(""), "(failed)");

    // Width 2 to 20; the property's kind decides how the value is read.
    const int32_t width = 3;
    const int32_t wide = 21;
    const int32_t twenty = 20;
    const int32_t numeric = 5;
    const int32_t type = 2;
    // 21 is one past the upper bound and is refused as argument 4, the value; the accepted 20
    // reappears below in ogrinfo's "String (20.0)".
    EXPECT_EQ(KVOKVOSETCOLUMNINT(&ref_, "NAME", &width, &wide), -1);
    EXPECT_NE(HostLastErrorText().find("argument 4"), std::string::npos);
    EXPECT_EQ(KVOKVOSETCOLUMNINT(&ref_, "NAME", &width, &twenty), 0);
    EXPECT_EQ(KVOKVOSETCOLUMNINT(&ref_, "POP", &type, &numeric), 0);
    const int32_t nameProperty = 1;
    EXPECT_EQ(KVOKVOSETCOLUMNINT(&ref_, "POP", &nameProperty, &twenty), -1) << "a text property";
    EXPECT_EQ(KVOKVOREMOVECOLUMN(&ref_, "CODE"), 0);
    EXPECT_EQ(KVOKVOREMOVECOLUMN(&ref_, "CODE"), -1);

    int32_t file = -1;
    ASSERT_EQ(KVOKVOACCEPTTABLESTRUCT(&ref_, &file), 0) << HostLastErrorText();
    EXPECT_GT(file, 0);
    // Accepting writes the table but leaves the structure open, so the first cancel succeeds and
    // only the second finds nothing to end.
    ASSERT_EQ(KVOKVOCANCELTABLESTRUCT(&ref_), 0);
    EXPECT_EQ(KVOKVOCANCELTABLESTRUCT(&ref_), -1);
    EXPECT_EQ(KVOKVOREMOVECOLUMN(&ref_, "POP"), -1) << "no structure any more";

    // The independent judge.
    const std::string command = "ogrinfo -ro -al -so '" + path + "' 2>&1";
    // The path holds spaces, so the shell needs the quotes around it; 2>&1 brings ogrinfo's error
    // messages into the text that a failed check prints.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        output += chunk.data();
    ::pclose(pipe);
    EXPECT_NE(output.find("NAME: String (20.0)"), std::string::npos) << output;
    EXPECT_NE(output.find("POP:"), std::string::npos) << output;
    EXPECT_EQ(output.find("CODE:"), std::string::npos) << output;
}

} // namespace
