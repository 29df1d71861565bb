// Record requests over a copy of the sample cities (short test names: the calls take paths of at
// most 79 characters): positioning, column values by name, column
// lists and the order of selected records by distance.
#include "cmd/exports.h"
#include "cmd/hosterror.h"
#include "cmd/session.h"
#include "db/access.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/indexes.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "session_fixture.h"
#include "shell/lifecycle.h"
#include "sys/units.h"
#include "testsupport/tempdir.h"
#include "windows/import.h"
#include "windows/opentable.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordReq : public ScriptSessionFixture
{
protected:
    void SetUp() override
    {
        ScriptSessionFixture::SetUp();
        const std::string path =
            CopySample("us_cities", {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".tat", ".NDB"},
                       "us_cities", ".zgx");
        std::vector<int32_t> layers(4, -1);
        TavorArray array = ArrayOf(layers);
        const int32_t flags = 0;
        ASSERT_GT(KVOOPENFILE(path.c_str(), &flags, &array), 0) << HostLastErrorText();
        layer_ = layers[0];
        const int32_t list1 = 0x01000000;
        const int32_t on = 1;
        ASSERT_EQ(KVOSETLAYERLIST(&list1, &layer_, &on), 0) << HostLastErrorText();
    }

    int32_t First()
    {
        const int32_t count = 0;
        const int32_t mode = 0;
        int32_t feature = -1;
        EXPECT_EQ(KVOSSEEKFILE(&ref_, &count, &mode, &feature), 0) << HostLastErrorText();
        return feature;
    }

    int32_t layer_ = -1;
    const int32_t ref_ = 0x01000001; // list 1, item 1
};

TEST_F(RecordReq, Values)
{
    // A table made through the structure requests, its CODE column then made read-only.
    const std::string path = Path("t.dbf");
    const int32_t first = 0;
    const int32_t last = 1;
    const int32_t typeProperty = 2;
    const int32_t numeric = 6;
    ASSERT_EQ(KVOKVONEWTABLE(&ref_, path.c_str()), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "NAME", "", &first), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "POP", "", &last), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "CODE", "", &last), 0);
    ASSERT_EQ(KVOKVOSETCOLUMNINT(&ref_, "POP", &typeProperty, &numeric), 0);
    int32_t file = -1;
    ASSERT_EQ(KVOKVOACCEPTTABLESTRUCT(&ref_, &file), 0) << HostLastErrorText();
    ASSERT_EQ(KVOKVOCANCELTABLESTRUCT(&ref_), 0);
    const LayerId table = LyrFileLayer(*db_, file);
    const std::uint8_t on = 1;
    ASSERT_EQ(DbSetFieldProp(*db_, table, DbFindField(*db_, table, "CODE"),
                             static_cast<int>(ColumnProperty::ReadOnly), std::span(&on, 1)),
              0);
    const int32_t layer = table.value;
    const int32_t tableRow = 2;
    const int32_t feature = KVOADDROW(&layer, "", &tableRow);
    ASSERT_EQ(HostLastError(), 0) << HostLastErrorText();

    std::array<char, TAVOR_TEXT_SIZE> text{};
    TavorText buffer{text.data(), TAVOR_TEXT_SIZE};
    ASSERT_EQ(KVOSPUTSTRING(&feature, "NAME", "Harbour"), 0) << HostLastError() << HostLastErrorText();
    ASSERT_EQ(KVOSGETSTRING(&feature, "NAME", &buffer), 0);
    EXPECT_EQ(std::string(text.data()), "Harbour");
    const int32_t population = 123456;
    ASSERT_EQ(KVOSPUTINT(&feature, "POP", &population), 0) << HostLastError() << HostLastErrorText();
    int32_t back = 0;
    ASSERT_EQ(KVOSGETINT(&feature, "POP", &back), 0);
    EXPECT_EQ(back, population);
    double real = 0;
    ASSERT_EQ(KVOSGETREAL(&feature, "POP", &real), 0);
    EXPECT_EQ(real, 123456.0);
    // A read-only column is a bad second argument and keeps its value.
    EXPECT_EQ(KVOSPUTSTRING(&feature, "CODE", "X1"), -1);
    EXPECT_NE(HostLastErrorText().find("argument 2"), std::string::npos);
    ASSERT_EQ(KVOSGETSTRING(&feature, "CODE", &buffer), 0);
    EXPECT_EQ(std::string(text.data()), "");

    // The record's expression, as text.
    ASSERT_EQ(KVOSEXPREVAL(&feature, "POP + 1", &buffer), 0) << HostLastErrorText();
    EXPECT_EQ(std::string(text.data()), "123457");
    EXPECT_EQ(KVOSEXPREVAL(&feature, "POP +", &buffer), -1);
}

TEST_F(RecordReq, Seek)
{
    const int32_t feature = First();
    ASSERT_GE(feature, 0);
    // The last record, and a skip back from it.
    const int32_t zero = 0;
    const int32_t last = 2;
    int32_t lastFeature = -1;
    ASSERT_EQ(KVOSSEEKFILE(&ref_, &zero, &last, &lastFeature), 0);
    EXPECT_GT(lastFeature, feature);
    const int32_t back1 = -1;
    const int32_t skip = 1;
    int32_t previous = lastFeature;
    ASSERT_EQ(KVOSSEEKFILE(&ref_, &back1, &skip, &previous), 0);
    EXPECT_LT(previous, lastFeature);
    const int32_t badMode = 3;
    EXPECT_EQ(KVOSSEEKFILE(&ref_, &zero, &badMode, &previous), -1);
}

TEST_F(RecordReq, SortedSeek) // in the layer's sort order, and no further than its ends
{
    // A table of three names in the order c, a, b, sorted by name as the sort orders dialog does.
    const std::string path = Path("s.dbf");
    const int32_t first = 0;
    ASSERT_EQ(KVOKVONEWTABLE(&ref_, path.c_str()), 0);
    ASSERT_EQ(KVOKVOADDCOLUMN(&ref_, "NAME", "", &first), 0);
    int32_t file = -1;
    ASSERT_EQ(KVOKVOACCEPTTABLESTRUCT(&ref_, &file), 0) << HostLastErrorText();
    ASSERT_EQ(KVOKVOCANCELTABLESTRUCT(&ref_), 0);
    const LayerId table = LyrFileLayer(*db_, file);
    const int32_t layer = table.value;
    const int32_t tableRow = 2;
    for (const char* name : {"c", "a", "b"}) {
        const int32_t row = KVOADDROW(&layer, "", &tableRow);
        ASSERT_EQ(HostLastError(), 0) << HostLastErrorText();
        ASSERT_EQ(KVOSPUTSTRING(&row, "NAME", name), 0) << HostLastErrorText();
    }
    const IndexId byName = DbAddIndex(*db_, FileHandle{static_cast<std::int16_t>(file)}, "NAME");
    ASSERT_GE(byName.value, 0);
    ASSERT_GE(LyrSetIndex(*db_, table, static_cast<std::uint16_t>(byName.value)), 0);
    const int32_t list2 = 0x02000000;
    const int32_t on = 1;
    ASSERT_EQ(KVOSETLAYERLIST(&list2, &layer, &on), 0) << HostLastErrorText();
    const int32_t ref = 0x02000001;
    std::array<char, TAVOR_TEXT_SIZE> text{};
    TavorText buffer{text.data(), TAVOR_TEXT_SIZE};
    const auto name = [&](int32_t record) {
        EXPECT_EQ(KVOSGETSTRING(&record, "NAME", &buffer), 0) << HostLastErrorText();
        return std::string(text.data());
    };
    const int32_t zero = 0, one = 1, skip = 1;
    int32_t at = -1;
    ASSERT_EQ(KVOSSEEKFILE(&ref, &zero, &first, &at), 0) << HostLastErrorText();
    std::string names = name(at);
    // Skipping until the request fails ends at the last record, which the script keeps.
    int steps = 0;
    while (KVOSSEEKFILE(&ref, &one, &skip, &at) == 0 && ++steps < 10)
        names += name(at);
    EXPECT_NE(HostLastErrorText().find("argument 2"), std::string::npos) << HostLastErrorText();
    EXPECT_EQ(names, "abc");
    EXPECT_EQ(name(at), "c");
}

TEST_F(RecordReq, Columns)
{
    std::array<char, TAVOR_TEXT_SIZE> text{};
    TavorText buffer{text.data(), TAVOR_TEXT_SIZE};
    const int32_t all = 0xFF1F;
    const int32_t type = 0;
    std::vector<std::string> names;
    std::string previous;
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(KVOSENUMCOLUMNS(&ref_, previous.c_str(), &all, &type, &buffer), 0) << HostLastErrorText();
        previous = text.data();
        if (previous.empty())
            break;
        names.push_back(previous);
    }
    EXPECT_TRUE(previous.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "_NAME"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "_NUMA"), names.end());
    EXPECT_EQ(KVOSENUMCOLUMNS(&ref_, "NOPE", &all, &type, &buffer), -1);
}

TEST_F(RecordReq, NearestFirst)
{
    // Select five records: the first five of the layer.
    std::vector<int32_t> picked;
    int32_t feature = First();
    const int32_t one = 1;
    const int32_t skip = 1;
    for (int i = 0; i < 5 && feature >= 0; ++i) {
        picked.push_back(feature);
        const int32_t selection = 1;
        ASSERT_EQ(KVOUPDATEQUERY(&feature, &selection, &one), 0) << HostLastErrorText();
        ASSERT_EQ(KVOSSEEKFILE(&ref_, &one, &skip, &feature), 0);
    }
    ASSERT_EQ(picked.size(), 5u);
    const int32_t list = 0x01000000;
    const int32_t unused = 0;
    const TavorPoint from{-100000000, 40000000};
    const int32_t maximum = 3;
    int32_t count = -1;
    std::vector<int32_t> records(3, 0);
    std::vector<double> distances(3, -1);
    TavorArray recordArray = ArrayOf(records);
    TavorArray distanceArray = ArrayOf(distances);
    ASSERT_EQ(KVOSSORTDISTANCE(&list, &unused, &from, &maximum, &count, &recordArray, &distanceArray), 0)
        << HostLastErrorText();
    EXPECT_EQ(count, 3);
    EXPECT_LE(distances[0], distances[1]);
    EXPECT_LE(distances[1], distances[2]);
    for (const int32_t r : records)
        EXPECT_NE(std::find(picked.begin(), picked.end(), r - 1), picked.end()) << "handles come plus one";

    // The distances are in the current distance unit, as KVOMAPDISTANCE gives them.
    UnitSetUnit(kUnitDistance, 1000, "km", "%.3f");
    ASSERT_EQ(KVOSSORTDISTANCE(&list, &unused, &from, &maximum, &count, &recordArray, &distanceArray), 0)
        << HostLastErrorText();
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_EQ(DbGetValue(*db_, FeatureHandle{records[0] - 1}, FieldId{19}, bytes, 13), 0);
    TavorPoint nearest{};
    std::memcpy(&nearest, bytes.data(), sizeof nearest);
    double expected = 0;
    ASSERT_EQ(KVOMAPDISTANCE(&from, &nearest, &expected), 0) << HostLastErrorText();
    EXPECT_DOUBLE_EQ(distances[0], expected);
    UnitReset();
}

} // namespace

namespace {

// A table shown as points through the Open Table settings opens again as points through the script
// call, with the layers it names.
TEST_F(ScriptSessionFixture, PointsOpen)
{
    WksStart(); // the companions' settings are read and written as the program does
    WksInstallLayerSettings(*db_);
    const std::string path = Path("pts.dbf");
    TestWriteFile(Path("pts.csv"),
                  "NAME,LON,LAT\nDenver,-104.990250,39.739235\nBoston,-71.058884,42.360081\n");
    ImpSource source;
    source.kind = FdlgKind::CommaText;
    source.path = Path("pts.csv");
    source.askRange = false;
    ASSERT_EQ(ImpImportDataFile(*db_, source, {path, "Points"}), 0);
    {
        const FileHandle file = DbOpenFile(*db_, path, 1);
        ASSERT_TRUE(file.Valid());
        OpenTableState state;
        state.role = kOtabPoints;
        state.keyColumn = 0;
        state.xColumn = 1;
        state.yColumn = 2;
        std::strcpy(state.coordSys, "LL");
        std::strcpy(state.layerName, "Pts");
        ASSERT_TRUE(OtabApply(*db_, file, state));
        ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);
        ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);
    }
    std::vector<int32_t> layers(4, -1);
    TavorArray array = ArrayOf(layers);
    const int32_t flags = 0;
    const int32_t opened = KVOOPENFILE(path.c_str(), &flags, &array);
    EXPECT_GT(opened, 0) << HostLastErrorText();
    EXPECT_GE(layers[0], 0);

    // Beside a map in another system, the table's commit would re-project its points: a script
    // may open it only to read.
    const int32_t unused = 0;
    ASSERT_EQ(KVOCLOSEFILE(&opened, &unused), 0);
    const FileHandle other =
        DbOpenFile(*db_, CopySample("us_states", {".zgx", ".zgr", ".zgi", ".zgl"}, "st", ".zgx"), 0);
    ASSERT_TRUE(other.Valid());
    const std::string system = MapProjection().def.name;
    MapProjection().def.name = "MERC"; // the map's system, as far as the commit's question goes
    ErrReset();
    EXPECT_LE(KVOOPENFILE(path.c_str(), &flags, &array), 0);
    EXPECT_EQ(HostLastError(), 21217) << HostLastErrorText(); // 49369: the file cannot be written
    const int32_t readOnly = 1;
    EXPECT_GT(KVOOPENFILE(path.c_str(), &readOnly, &array), 0) << HostLastErrorText();
    MapProjection().def.name = system;
    DbCloseFiles(*db_);
    WksStop();
}

} // namespace
