// The Open Table settings over real tables: a table with longitude and latitude columns becomes a
// point layer at its rows' places; settings that cannot place or link the table are refused.
#include "adl/workarea.h"
#include "bfnew/gfformat.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/tablepoint.h"
#include "dbf/navigate.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "testsupport/mapdb.h"
#include "windows/opentable.h"

#include <cstdio>
#include <cstring>

namespace {

class OpenTableTest : public MapDbTest
{
protected:
    /// A table of three cities with their longitudes and latitudes.
    FileHandle Cities()
    {
        const std::string path = Path("cities.dbf");
        const FieldDescriptor columns[] = {
            {"NAME", 'C', 16, 0, 0}, {"LON", 'N', 12, 6, 0}, {"LAT", 'N', 12, 6, 0}, {"POP", 'N', 9, 0, 0}};
        WaCreateTable(path, columns);
        FILE* file = std::fopen(path.c_str(), "r+b");
        std::fseek(file, 0, SEEK_END);
        const char* rows[] = {" Denver           -104.990250   39.739235   715522",
                              " Boston            -71.058884   42.360081   675647",
                              " Miami             -80.191788   25.761681   442241"};
        for (const char* row : rows)
            std::fwrite(row, 1, std::strlen(row), file);
        const unsigned char count[4] = {3, 0, 0, 0};
        std::fseek(file, 4, SEEK_SET);
        std::fwrite(count, 1, 4, file);
        std::fclose(file);
        return DbOpenFile(*db_, path, 1);
    }

    static OpenTableState Points(std::int16_t x, std::int16_t y, const char* system = "LL")
    {
        OpenTableState state;
        state.role = 2;
        state.xColumn = x;
        state.yColumn = y;
        std::strcpy(state.coordSys, system);
        std::strcpy(state.layerName, "Cities");
        return state;
    }
};

TEST_F(OpenTableTest, ATableWithLongitudeAndLatitudeOpensAsPoints)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(LyrGetType(*db_, LyrFileLayer(*db_, file.value)), static_cast<int>(LayerType::Notype));
    ASSERT_TRUE(OtabApply(*db_, file, Points(1, 2)));
    const LayerId layer = LyrFileLayer(*db_, file.value);
    EXPECT_EQ(LyrGetType(*db_, layer), static_cast<int>(LayerType::Dpoint));
    // Each row's point is its longitude and latitude, in millionths of a degree.
    const MapPoint expected[] = {{-104990250, 39739235}, {-71058884, 42360081}, {-80191788, 25761681}};
    for (std::int32_t row = 0; row < 3; ++row) {
        bool out = false;
        ASSERT_EQ(
            DbfGoto(TableHandle{static_cast<std::uint16_t>(DbFileSlotGet(*db_, file)->engine)}, row, out),
            row);
        const TablePoint at = RecReadTablePoint(*DbFileSlotGet(*db_, file));
        EXPECT_EQ(at.result, 1) << row;
        EXPECT_EQ(at.point, expected[row]) << row;
    }
}

TEST_F(OpenTableTest, SettingsThatCannotPlaceOrLinkTheTableAreRefused)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    struct Case
    {
        OpenTableState state;
        int problem;
    };
    OpenTableState linkedWithoutKey;
    linkedWithoutKey.role = 1;
    OpenTableState plainWithoutName;
    Case cases[] = {
        {Points(1, 2), 0},       {Points(-1, 2), 154},    {Points(1, -1), 153},
        {Points(1, 2, ""), 155}, {Points(1, 1), 158},     {Points(0, 2), 154},
        {Points(1, 0), 153},     {linkedWithoutKey, 150}, {plainWithoutName, 152},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtabValidate(*db_, file, c.state), c.problem) << c.state.xColumn << " " << c.state.yColumn;
    EXPECT_FALSE(OtabApply(*db_, file, Points(1, 1)));
}

} // namespace
