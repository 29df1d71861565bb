// The table-structure code over the map database: a structure loads from a real table with each
// column's properties and source, table values come from the file's attributes, a column property
// written through the structure reaches the table, and coordinate columns are checked as at commit.
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/tbsaccess.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "testsupport/mapdb.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TbsAccess : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
        file_ = DbOpenFile(*db_, (dir_ / "counties.dbf").string(), 1);
        ASSERT_TRUE(file_.Valid());
        ASSERT_EQ(DbCommitFile(*db_, file_), DbResult::Ok);
        structure_ = TbsCreate();
    }
    void TearDown() override
    {
        TbsDestroy(structure_);
        DbCloseFiles(*db_);
        MapDbTest::TearDown();
    }

    TbsValue Prop(TbsFieldId f, TbsCode code)
    {
        TbsValue v;
        TbsGetProperty(structure_, f, code, v);
        return v;
    }

    FileHandle file_;
    TbsHandle structure_;
};

TEST_F(TbsAccess, AStructureLoadsFromATableAndWritesItsColumnsBack)
{
    DbTbsAccess access(*db_);
    const LayerId layer = LyrFileLayer(*db_, file_.value);
    const int columns = DbCountFields(*db_, layer, kFieldMaskAll);
    ASSERT_GT(columns, 3);
    ASSERT_EQ(TbsLoadFromLayer(access, structure_, file_.value, kTbsLoadAppend), columns);
    const TbsFieldId fips = TbsFindField(structure_, "FIPS");
    ASSERT_TRUE(fips);
    EXPECT_EQ(Prop(fips, TbsCode::ValueType).number, 9);
    EXPECT_EQ(Prop(fips, TbsCode::Width).number, 5);
    EXPECT_EQ(Prop(fips, TbsCode::SourceColumn).number, DbFindField(*db_, layer, "FIPS").value);
    EXPECT_EQ(Prop({}, TbsCode::KeyColumn).text, "FIPS") << "the table values come with the first load";
    EXPECT_EQ(TbsValidate(&access, structure_, kTbsQuiet), TbsInvalid::Valid);

    // A description set in the structure reaches the column.
    TbsSetProperty(structure_, fips, TbsCode::FirstText, TbsValue::Text("County code"));
    TbsApplyChangedColumnProps(access, structure_, layer.value);
    std::array<std::uint8_t, 65> text{};
    ASSERT_GT(DbGetFieldProp(*db_, layer, DbFindField(*db_, layer, "FIPS"), 20, text), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "County code");

    // Coordinates: LL with decimals in wide numeric columns is sound, a character X is not.
    EXPECT_EQ(access.CheckCoordColumns(5, 14, 6, 5, 14, 6, "LL"), 0);
    EXPECT_EQ(access.CheckCoordColumns(9, 14, 6, 5, 14, 6, "LL"), 1);
    EXPECT_EQ(access.CheckCoordColumns(5, 14, 6, 5, 14, 6, ""), 5);
}

} // namespace
