// Aggregation by location, combine by value, combine selection and buffer on the sample layers,
// with the areas and buffers judged by GEOS.
#include "db/access.h"
#include "db/fields.h"
#include "db/keys.h"
#include "db/recedit.h"
#include "dbf/tbsdatabase.h"
#include "display/layers.h"
#include "geometry/coordsys_def.h"
#include "geometry/measures.h"
#include "geometry/overlay.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "project/blocktable.h"
#include "select/aggregate.h"
#include "select/analysis.h"
#include "select/buffer.h"
#include "select/calccol.h"
#include "select/combine.h"
#include "select/find.h"
#include "selfixture.h"
#include "setup/newlayer.h"
#include "shell/dlgrunner.h"
#include "sys/progress.h"
#include "sys/units.h"
#include "testsupport/command.h"
#include "testsupport/geos.h"
#include "testsupport/tablestruct.h"
#include "testsupport/ui.h"
#include "windows/defcols.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

// Base fixture for the runs on sample layers. BufferTest adds units and a plane map to it, and
// AnalysisDialogTest adds the registered dialogs and their settings table. The helpers use fatal
// assertions in places, which leave just the helper and not the test that called it.
class AnalysisTest : public SelTest
{
protected:
    /// Adds numeric columns to the layer's table.
    void AddNumericColumns(LayerId layer, std::initializer_list<const char*> names)
    {
        // The columns are added through an edited copy of the table's structure: load, append, set
        // name and type as texts, apply to the layer, destroy. Callers look the new fields up by
        // name afterwards instead of relying on a number.
        const TbsHandle s = DcolLoadLayer(*db_, layer);
        ASSERT_TRUE(s);
        for (const char* name : names) {
            const TbsFieldId f = TbsAppendField(s);
            ASSERT_TRUE(DcolSetCell(s, f, 0, name));
            ASSERT_TRUE(DcolSetCell(s, f, 1, "Numeric"));
        }
        ASSERT_TRUE(DcolApplyToLayer(*db_, layer, s)) << PendingText();
        TbsDestroy(s);
    }

    /// A sample's table opened as a table of its own, named plain.dbf; no layer when it does not open.
    LayerId OpenPlain(const std::string& sample)
    {
        // Only the table and its index files are copied, without the shape files, so the layer has
        // records but no geometry. It is linked to nothing either, which lets tests rewrite its
        // key column.
        CopySample(sample, {".dbf", ".ndx", ".NDB"}, "plain", ".dbf");
        const FileHandle file = DbOpenFile(*db_, Path("plain.dbf"), 1);
        return file.Valid() ? LyrFileLayer(*db_, file.value) : LayerId{};
    }

    /// A Calculate Column job that fills a column of the target with an expression.
    CalcColJob ExpressionJob(LayerId target, const char* column, const char* expression)
    {
        CalcColJob job;
        job.target = target;
        job.column = DbFindField(*db_, target, column);
        // At most one byte less than the array is copied, so an overlong expression is cut and the
        // final byte keeps the value that the job was created with.
        std::strncpy(job.expression, expression, sizeof job.expression - 1);
        return job;
    }

    /// The combine of the counties by STATE into the target, every region of a state merged.
    static CombineByValueJob CountiesByState(LayerId counties, LayerId target)
    {
        CombineByValueJob job;
        job.source = counties;
        job.target = target;
        std::strcpy(job.expression, "STATE");
        job.mergeAll = 1;
        return job;
    }

    /// Adds a numeric column to the layer's table and fills it with the expression.
    CalcColJob CalculateNewColumn(LayerId layer, const char* column, const char* expression)
    {
        // The column must exist before the job is built, because ExpressionJob finds it by name.
        // The job is returned so that callers can read its column number.
        AddNumericColumns(layer, {column});
        CalcColJob job = ExpressionJob(layer, column, expression);
        EXPECT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
        return job;
    }

    // Expects status 0, so a value that cannot be delivered fails the test here. Tests that look
    // for a blank ask DbGetValueStatus instead.
    double Number(FeatureHandle h, FieldId field)
    {
        double v = 0;
        std::array<std::uint8_t, 8> bytes{};
        EXPECT_EQ(DbGetValue(*db_, h, field, bytes, static_cast<int>(ValueType::Double)), 0);
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }

    // The status is not checked: the buffer starts zeroed, so a value that was not read comes back
    // as an empty string. The text ends at the first zero byte.
    std::string Text(FeatureHandle h, FieldId field)
    {
        std::array<std::uint8_t, 256> bytes{};
        DbGetValue(*db_, h, field, bytes, static_cast<int>(ValueType::Text));
        return std::string(reinterpret_cast<const char*>(bytes.data()));
    }

    /// A new table of its own whose one column, KEY, is its key and holds texts of the width.
    LayerId NewKeyedTable(const char* name, int width)
    {
        TestTableStructure s({{"KEY", kTbsCharacter, width}});
        s.Key("KEY");
        // The file is committed before its layer is handed out. Both a failed creation and a
        // failed commit give an invalid layer, which the tests assert on.
        const FileHandle file = DbCreateFile(*db_, Path(name), nullptr, nullptr, s);
        if (!file.Valid() || DbFailed(DbCommitFile(*db_, file)))
            return {};
        return LyrFileLayer(*db_, file.value);
    }

    /// The column's texts of the layer's records, in record order.
    std::vector<std::string> Texts(LayerId layer, FieldId field)
    {
        std::vector<std::string> texts;
        for (FeatureHandle h : Records(layer))
            texts.push_back(Text(h, field));
        return texts;
    }

    // Compares the text of field 2, which these tests use as the feature's name, exactly. The
    // first match in record order wins, and an unknown name gives an invalid handle.
    FeatureHandle ByName(LayerId layer, const std::string& name)
    {
        for (FeatureHandle h : Records(layer))
            if (Text(h, FieldId{2}) == name)
                return h;
        return {};
    }

    // MapFeatureLocation fills the rectangle along with the shape; only the shape is wanted here.
    ShapeList Shape(FeatureHandle h)
    {
        ShapeList shape;
        MapRect rect;
        EXPECT_EQ(MapFeatureLocation(*db_, h, shape, rect), 0);
        return shape;
    }

    /// A new empty region layer in the file of `beside`.
    LayerId NewRegionLayer(LayerId beside, const char* name)
    {
        const LayerId layer =
            LyrAddSubLayer(*db_, LyrGetFileNo(*db_, beside), name, std::nullopt, LayerType::Region);
        EXPECT_TRUE(layer.Valid()) << PendingText();
        return layer;
    }
};

TEST_F(AnalysisTest, CitiesSummedIntoTheStatesThatHoldThem)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    // POP exists in both layers, so it is paired by name and summed. CITIES has no partner in the
    // source and is filled only because the job names it as the count column.
    AddNumericColumns(states, {"POP", "CITIES"});
    AggByLocationJob job;
    job.source = cities;
    job.target = states;
    job.countColumn = DbFindField(*db_, states, "CITIES");
    ErrReset();
    ASSERT_EQ(AggRunByLocation(*db_, job), 0) << PendingText();
    // The job was not given a relation: the run settles on points in regions and writes it back
    // into the job.
    EXPECT_EQ(job.relation, static_cast<int>(AggRelation::PointsInRegions));
    const FieldId pop = DbFindField(*db_, states, "POP");
    struct Expect
    {
        const char* state;
        double cities, pop;
    };
    for (const Expect& e : {Expect{"Colorado", 15, 4180189}, Expect{"Ohio", 14, 7669443}}) {
        SCOPED_TRACE(e.state);
        const FeatureHandle state = ByName(states, e.state);
        ASSERT_TRUE(state.Valid());
        EXPECT_EQ(Number(state, job.countColumn), e.cities);
        EXPECT_EQ(Number(state, pop), e.pop);
    }
    EXPECT_TRUE(Sent(AppEvent::LayerAggregated));
}

// Runs four cases, one or three sources with the east or the west target first, and expects the
// first target to win in each.
TEST_F(AnalysisTest, ANearestOnlyTieGoesToTheTargetThatComesFirstOnEitherPath)
{
    // Two target points east and west of the sources, at one distance from them. One source walks
    // the targets' spatial index; three sources (as many as the targets and more) read the targets
    // into the grid of their own. Either way, and whichever of the two comes first in the layer,
    // the tie goes to the first.
    const auto points = [&](const char* file, const std::vector<MapPoint>& at) {
        TestTableStructure s({{"ID", kTbsCharacter, 4},
                              {"LON", kTbsFloat, 14, 6},
                              {"LAT", kTbsFloat, 14, 6},
                              {"CNT", kTbsNumber, 4}});
        s.Key("ID").Points("LON", "LAT");
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, Path(file), nullptr, &ll, s);
        EXPECT_TRUE(f.Valid()) << PendingText();
        EXPECT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << PendingText();
        const LayerId layer = LyrFileLayer(*db_, f.value);
        std::vector<FeatureHandle> made;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const FeatureHandle h =
                DbAddRecord(*db_, layer, std::string(1, static_cast<char>('A' + i)), kPartOwn);
            // The point is written as x and then y, four bytes each, into field 19 with type 13,
            // the same layout that zipmatch.cpp uses for its points.
            std::array<std::uint8_t, 8> b{};
            std::memcpy(b.data(), &at[i].x, 4);
            std::memcpy(b.data() + 4, &at[i].y, 4);
            EXPECT_EQ(DbPutValue(*db_, h, FieldId{19}, b, 13), 0) << PendingText();
            made.push_back(h);
        }
        return std::pair{layer, made};
    };
    // Coordinates are millionths of a degree, so the centre is 100 degrees west, 40 north, and the
    // targets lie 0.01 degree to either side. At that latitude this is about 111.3 x 0.766 x 0.01,
    // or 0.85 km.
    const MapPoint centre{-100000000, 40000000}, east{-99990000, 40000000}, west{-100010000, 40000000};
    UnitSetUnit(kUnitDistance, 1000, "km", "%.3f");
    int run = 0;
    for (const bool eastFirst : {true, false}) {
        for (const std::size_t sources : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(sources) +
                         (eastFirst ? " sources, east first" : " sources, west first"));
            // The number gives each pass file names of its own, t0 and s0 up to t3 and s3, as the
            // earlier tables are still open.
            const std::string n = std::to_string(run++);
            // The order in the vector is the order in the layer, so made[0] is the target that
            // must win whether it lies east or west.
            const auto [target, made] = points(("t" + n + ".dbf").c_str(),
                                               eastFirst ? std::vector{east, west} : std::vector{west, east});
            const auto [source, unused] = points(("s" + n + ".dbf").c_str(), std::vector(sources, centre));
            (void)unused;
            AggByLocationJob job;
            job.source = source;
            job.target = target;
            job.nearestOnly = 1;
            job.displayDistance = 5; // km; the targets are 0.85 km away
            job.countColumn = DbFindField(*db_, target, "CNT");
            ASSERT_EQ(AggRunByLocation(*db_, job), 0) << PendingText();
            // The winner gets the sources without exception: 1 in the short case and 3 in the long
            // one. The other target must stay blank, status -2, and not hold a zero.
            EXPECT_EQ(Number(made[0], job.countColumn), static_cast<double>(sources));
            std::array<std::uint8_t, 8> bytes{};
            EXPECT_EQ(DbGetValueStatus(*db_, made[1], job.countColumn, bytes, 5), -2); // no source
        }
    }
    UnitReset();
}

TEST_F(AnalysisTest, TheColumnMapPairsByNameAndTypeAndSkipsTheKey)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    AddNumericColumns(states, {"POP"});
    // With the numeric restriction on, one pair is left, which also shows that the key is not
    // offered as a column to sum.
    const auto numeric = AggMatchColumns(*db_, cities, states, FieldId{}, true, true);
    ASSERT_TRUE(numeric);
    ASSERT_EQ(numeric->pairs.size(), 1u); // POP; ID is the key, NAME and STATE are texts
    EXPECT_EQ(numeric->pairs[0].target, DbFindField(*db_, states, "POP"));
    EXPECT_EQ(numeric->pairs[0].method, AggMethod::Sum);
    // With every value class the name text is carried as a common value.
    const auto all = AggMatchColumns(*db_, cities, states, FieldId{}, false, true);
    ASSERT_TRUE(all);
    bool name = false;
    for (const AggColumnPair& p : all->pairs)
        name = name || (p.target == DbFindField(*db_, states, "NAME") && p.method == AggMethod::CommonValue);
    EXPECT_TRUE(name);
}

TEST_F(AnalysisTest, NoMatchWritesNothingAndSaysSo)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    AddNumericColumns(states, {"POP"});
    const FeatureHandle texas = ByName(states, "Texas");
    FlgChangeRecord(*db_, texas, 0, SelectionFlag);
    // Denver lies outside Texas, the one selected target, so restricting both sides to their
    // selection leaves nothing to pair.
    for (FeatureHandle h : Records(cities))
        if (Text(h, FieldId{2}) == "Denver")
            FlgChangeRecord(*db_, h, 0, SelectionFlag);
    AggByLocationJob job;
    job.source = cities;
    job.target = states;
    job.sourceSelectedOnly = 1;
    job.targetSelectedOnly = 1;
    ErrReset();
    // Finding no match is not a failure: the run answers 0 and leaves its message pending, and
    // that is why ErrReset comes first.
    ASSERT_EQ(AggRunByLocation(*db_, job), 0);
    EXPECT_NE(PendingText().find("There were no matching features to aggregate from."), std::string::npos);
    std::array<std::uint8_t, 8> bytes{};
    EXPECT_EQ(DbGetValueStatus(*db_, texas, DbFindField(*db_, states, "POP"), bytes, 5), -2); // still blank
}

TEST_F(AnalysisTest, CountiesCombinedByStateMatchGeosUnions)
{
    const LayerId counties = OpenLinked("us_counties");
    const LayerId regions = NewRegionLayer(counties, "regions");
    const FieldId state = DbFindField(*db_, counties, "STATE");
    CombineByValueJob job = CountiesByState(counties, regions);
    // The regions layer starts empty, so the records in it afterwards are exactly what the run
    // made.
    ASSERT_EQ(CombineByValueRun(*db_, job), 0) << PendingText();
    const std::vector<FeatureHandle> made = Records(regions);
    EXPECT_EQ(made.size(), 49u);
    // GEOS's union of each state's counties.
    std::map<std::string, std::vector<ShapeList>> byState;
    for (FeatureHandle h : Records(counties)) {
        std::string name = Text(h, state);
        // Trailing blanks are cut so that the names can serve as map keys. For a text of blanks
        // alone the search gives npos, and npos + 1 wraps to 0, which erases the whole text.
        name.erase(name.find_last_not_of(' ') + 1);
        byState[name].push_back(Shape(h));
    }
    GeosJudge geos;
    for (FeatureHandle h : made) {
        std::string name = Text(h, FieldId{2});
        name.erase(name.find_last_not_of(' ') + 1);
        SCOPED_TRACE(name);
        // Checked before the map is indexed, because operator[] would silently add an empty group
        // for an unknown name.
        ASSERT_EQ(byState.count(name), 1u) << "[" << name << "] " << byState.begin()->first << "]";
        // The union starts from an empty region, so the first county is added like the rest.
        const GEOSGeometry* all = geos.Region(ShapeFromParts({}));
        for (const ShapeList& s : byState[name])
            all = geos.Union(all, geos.Region(s));
        const double expected = geos.Area(all);
        // The areas may differ by one part in a million, which leaves room for coordinates rounded
        // to whole map units.
        EXPECT_NEAR(geos.Area(geos.Region(Shape(h))), expected, expected * 1e-6);
    }
}

TEST_F(AnalysisTest, CountiesCombinedByStateIntoATableOfTheirColumnsGiveOneWholeRowPerState)
{
    // A new layer with a new table of the counties' columns, as a user makes them with the
    // dialog's buttons: each feature's name is the combine's own, its state, not a county's
    // common value; the table's NAME is the counties' common value like any column. The key
    // has the counties' five places, so keys made of two state names alike, as "North Dakota"
    // and "North Carolina", must be told apart as the five places hold them.
    const LayerId counties = OpenLinked("us_counties");
    const LayerId regions = NewRegionLayer(counties, "states");
    TestTableStructure s({{"FIPS", kTbsCharacter, 5},
                          {"NAME", kTbsCharacter, 32},
                          {"STATE", kTbsCharacter, 24},
                          {"UNEMP", kTbsNumber, 5}});
    s.Key("FIPS");
    const FileHandle table = DbCreateFile(*db_, Path("states.dbf"), nullptr, nullptr, s);
    ASSERT_TRUE(table.Valid()) << PendingText();
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, table)));
    // The table is linked while both it and the layer are empty, so the rows in it later come from
    // the combine.
    ASSERT_EQ(LyrLinkTable(*db_, regions, LyrFileLayer(*db_, table.value)), 0) << PendingText();
    CombineByValueJob job = CountiesByState(counties, regions);
    // The validation is part of the setup and not just a check: `aggregate` is expected to be 1
    // after it, and the column map is built from the job it leaves.
    ASSERT_EQ(CombineByValueValidate(*db_, job, {}), 0);
    ASSERT_EQ(job.aggregate, 1);
    const auto map = CombineColumnMap(*db_, job);
    ASSERT_TRUE(map);
    ErrReset();
    ASSERT_EQ(GeopCombineByValue(*db_, job, map.get()), 0) << PendingText();
    EXPECT_EQ(ErrCode(), 0) << PendingText(); // a run that answers 0 leaves no error behind
    const FieldId state = DbFindField(*db_, regions, "STATE");
    const std::vector<FeatureHandle> made = Records(regions);
    EXPECT_EQ(made.size(), 49u);
    std::set<std::string> states, keys;
    for (FeatureHandle h : made) {
        std::string named = Text(h, FieldId{2});
        // Removes the padding so that the name can be compared with the STATE text and counted
        // once per state.
        named.erase(named.find_last_not_of(' ') + 1); // the value as the expression gives it
        SCOPED_TRACE(named);
        EXPECT_FALSE(named.empty());
        EXPECT_EQ(Text(h, state), named); // the state's name, not one of its counties'
        states.insert(named);
        keys.insert(Text(h, FieldId{0}));
    }
    // 49 features, 49 distinct names and 49 distinct keys together show one row per state with no
    // key used twice.
    EXPECT_EQ(states.size(), 49u);
    EXPECT_EQ(keys.size(), 49u);
}

TEST_F(AnalysisTest, CommonLogicalAndDateValuesAreWritten)
{
    // Two sources that agree on their logical and their date, into one target row.
    const auto table = [&](const char* file) {
        TestTableStructure s({{"KEY", kTbsCharacter, 4}, {"DONE", kTbsLogical, 1}, {"DAY", kTbsDate, 8}});
        s.Key("KEY");
        const FileHandle made = DbCreateFile(*db_, Path(file), nullptr, nullptr, s);
        EXPECT_TRUE(made.Valid() && !DbFailed(DbCommitFile(*db_, made))) << PendingText();
        return LyrFileLayer(*db_, made.value);
    };
    const LayerId source = table("from.dbf");
    const LayerId target = table("into.dbf");
    constexpr int kLogical = 1, kDate = 7;
    const std::uint8_t yes = 1;
    const std::int32_t day = 2452095; // a day number
    // Looks the column up through the record's own layer, so one helper serves whatever table the
    // record belongs to. The type number tells DbPutValue how to read the raw bytes.
    const auto put = [&](FeatureHandle h, const char* column, const void* value, std::size_t size, int type) {
        ASSERT_EQ(DbPutValue(*db_, h, DbFindField(*db_, LyrHandleLayer(*db_, h), column),
                             std::span(static_cast<const std::uint8_t*>(value), size), type),
                  0)
            << PendingText();
    };
    AggPairList pairs;
    const FeatureHandle into = DbAddRecord(*db_, target, "T", kPartOwn);
    ASSERT_TRUE(into.Valid()) << PendingText();
    for (const char* key : {"A", "B"}) {
        const FeatureHandle from = DbAddRecord(*db_, source, key, kPartOwn);
        ASSERT_TRUE(from.Valid()) << PendingText();
        put(from, "DONE", &yes, 1, kLogical);
        put(from, "DAY", &day, sizeof day, kDate);
        // Both sources are paired with the same target row by hand, so the test exercises the
        // accumulation without a search by location.
        pairs.push_back({from, into});
    }
    const auto map = AggMatchColumns(*db_, source, target, FieldId{}, false, true);
    ASSERT_TRUE(map);
    // Two pairs are DONE and DAY. A third would mean that KEY was taken, and overwriting it would
    // change the row's identity.
    ASSERT_EQ(map->pairs.size(), 2u);
    ASSERT_EQ(AggAccumulate(*db_, *map, pairs, FieldId{}), 0) << PendingText();
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_EQ(DbGetValueStatus(*db_, into, DbFindField(*db_, target, "DONE"), bytes, kLogical), 0);
    EXPECT_EQ(bytes[0], yes);
    ASSERT_EQ(DbGetValueStatus(*db_, into, DbFindField(*db_, target, "DAY"), bytes, kDate), 0);
    std::int32_t written = 0;
    std::memcpy(&written, bytes.data(), sizeof written);
    EXPECT_EQ(written, day);
    // An empty list of failed columns shows that both values were really stored and not merely
    // skipped.
    EXPECT_TRUE(map->failed.empty());
}

TEST_F(AnalysisTest, ASumTooWideForItsColumnIsNamedAndTheOthersAreWritten)
{
    // Two sources of 20,000 each summed into a column of two places and one of ten.
    const auto table = [&](const char* file, int width) {
        // The width applies to SMALL alone: 10 in the source, where 20000 must fit, and 2 in the
        // target, where the sum of 40000 needs five places. LARGE has ten places in both tables.
        TestTableStructure s(
            {{"KEY", kTbsCharacter, 4}, {"SMALL", kTbsNumber, width}, {"LARGE", kTbsNumber, 10}});
        s.Key("KEY");
        const FileHandle made = DbCreateFile(*db_, Path(file), nullptr, nullptr, s);
        EXPECT_TRUE(made.Valid() && !DbFailed(DbCommitFile(*db_, made))) << PendingText();
        return LyrFileLayer(*db_, made.value);
    };
    const LayerId source = table("from.dbf", 10);
    const LayerId target = table("into.dbf", 2);
    const char value[] = "20000";
    AggPairList pairs;
    const FeatureHandle into = DbAddRecord(*db_, target, "T", kPartOwn);
    ASSERT_TRUE(into.Valid()) << PendingText();
    for (const char* key : {"A", "B"}) {
        const FeatureHandle from = DbAddRecord(*db_, source, key, kPartOwn);
        ASSERT_TRUE(from.Valid()) << PendingText();
        for (const char* column : {"SMALL", "LARGE"})
            ASSERT_EQ(DbPutValue(*db_, from, DbFindField(*db_, source, column),
                                 std::span(reinterpret_cast<const std::uint8_t*>(value), sizeof value), 9),
                      0)
                << PendingText();
        pairs.push_back({from, into});
    }
    const auto map = AggMatchColumns(*db_, source, target, FieldId{}, true, true);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->pairs.size(), 2u);
    // A sum that does not fit is no reason to stop. The call answers 0, writes the other column
    // and notes the refused one in map->failed.
    ASSERT_EQ(AggAccumulate(*db_, *map, pairs, FieldId{}), 0) << PendingText();
    double read = 0;
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_EQ(DbGetValueStatus(*db_, into, DbFindField(*db_, target, "LARGE"), bytes, 5), 0);
    std::memcpy(&read, bytes.data(), sizeof read);
    EXPECT_EQ(read, 40000);
    ASSERT_EQ(map->failed, std::vector<FieldId>{DbFindField(*db_, target, "SMALL")});
    const std::string told = AggFailedColumnsText(*db_, *map);
    // The text for the user must name the refused column and must not mention the one that was
    // written.
    EXPECT_NE(told.find("SMALL"), std::string::npos) << told;
    EXPECT_EQ(told.find("LARGE"), std::string::npos) << told;
}

TEST_F(AnalysisTest, ApartRegionsOfOneValueStayApartUnlessAllAreMerged)
{
    GeosJudge geos;
    // Three squares of 10 by 10 in a row: a covers x from 0 to 10, c from 10 to 20 and b from 20
    // to 30. Without c the outer two stay two parts; c shares an edge with both and joins them.
    const ShapeList a{{{1, 4}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}};
    const ShapeList b{{{1, 4}, {20, 0}, {20, 10}, {30, 10}, {30, 0}}};
    const ShapeList c{{{1, 4}, {10, 0}, {10, 10}, {20, 10}, {20, 0}}}; // touches both
    EXPECT_EQ(CrdRegionsMeet(a, b), 0);
    EXPECT_EQ(CrdRegionsMeet(a, c), 1);
    ShapeList ab, abc;
    const ShapeList two[] = {a, b}, three[] = {a, b, c};
    ASSERT_EQ(CrdUnionRegions(two, ab), 0);
    EXPECT_EQ(ShapePartCount(ab), 2);
    ASSERT_EQ(CrdUnionRegions(three, abc), 0);
    EXPECT_EQ(ShapePartCount(abc), 1);
    // Three squares of 100 each, with nothing lost or counted twice at the shared edges.
    EXPECT_DOUBLE_EQ(geos.Area(geos.Region(abc)), 300.0);
}

TEST_F(AnalysisTest, CombineSelectionMakesOneSelectedFeatureAndClearsTheSources)
{
    const LayerId states = OpenLinked("us_states");
    for (const char* name : {"Colorado", "Utah", "Florida"})
        FlgChangeRecord(*db_, ByName(states, name), 0, SelectionFlag);
    // The expected union is built before the run, because the run clears the selection that names
    // the sources.
    GeosJudge geos;
    const GEOSGeometry* expected = geos.Region(ShapeFromParts({}));
    for (FeatureHandle h : Selected(states))
        expected = geos.Union(expected, geos.Region(Shape(h)));
    // The sources are kept, so the layer must grow by exactly one record.
    const std::size_t before = Records(states).size();
    CombineSelectionJob job;
    job.source = states;
    job.target = states; // the same layer: the new feature must stay selected
    ASSERT_EQ(CombineSelectionRun(*db_, job), 0) << PendingText();
    const std::vector<FeatureHandle> selected = Selected(states);
    // One selected record shows two things: the sources lost their selection, and the new feature
    // kept its own although it lies in the same layer.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(Records(states).size(), before + 1);
    const ShapeList united = Shape(selected[0]);
    // Colorado and Utah touch and make one ring; Florida lies apart with its islands.
    EXPECT_EQ(ShapePartCount(united), 1 + ShapePartCount(Shape(ByName(states, "Florida"))));
    EXPECT_NEAR(geos.Area(geos.Region(united)), geos.Area(expected), geos.Area(expected) * 1e-6);
}

TEST_F(AnalysisTest, CombinedPointsLieAtTheMeanOfTheirCentroids)
{
    const LayerId cities = OpenLinked("us_cities");
    // Reads the stored point, not the drawn shape. The bytes are copied out because the array is
    // not guaranteed to be aligned for a 32-bit number.
    const auto centroid = [&](FeatureHandle h) {
        std::array<std::uint8_t, 8> bytes{};
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{19}, bytes, static_cast<int>(ValueType::Point)), 0);
        MapPoint p;
        std::memcpy(&p.x, bytes.data(), 4);
        std::memcpy(&p.y, bytes.data() + 4, 4);
        return p;
    };
    std::int64_t sx = 0, sy = 0;
    const char* names[] = {"Denver", "Boston", "Seattle"};
    for (const char* name : names) {
        const FeatureHandle h = ByName(cities, name);
        ASSERT_TRUE(h.Valid()) << name;
        FlgChangeRecord(*db_, h, 0, SelectionFlag);
        // The sums are taken before the run, from the same stored points that the combine should
        // average.
        sx += centroid(h).x;
        sy += centroid(h).y;
    }
    const std::size_t before = Records(cities).size();
    CombineSelectionJob job;
    job.source = job.target = cities;
    ASSERT_EQ(CombineSelectionRun(*db_, job), 0) << PendingText();
    const std::vector<FeatureHandle> selected = Selected(cities);
    ASSERT_EQ(selected.size(), 1u); // the new point only
    EXPECT_EQ(Records(cities).size(), before + 1);
    const MapPoint mean = centroid(selected[0]);
    // Integer division in C++ drops the fraction toward zero, also for western longitudes: a sum
    // of -100 gives -33 and not -34.
    EXPECT_EQ(mean.x, static_cast<std::int32_t>(sx / 3)); // truncated toward zero
    EXPECT_EQ(mean.y, static_cast<std::int32_t>(sy / 3));
}

TEST_F(AnalysisTest, CombiningIntoALineLayerMakesNothingButClearsTheSelection)
{
    const LayerId rivers = OpenLinked("us_rivers");
    const std::vector<FeatureHandle> all = Records(rivers);
    FlgChangeRecord(*db_, all[0], 0, SelectionFlag);
    FlgChangeRecord(*db_, all[1], 0, SelectionFlag);
    // Drops the events recorded so far, so that those examined below come from the run itself.
    events.clear();
    CombineSelectionJob job;
    job.source = job.target = rivers;
    // The run answers 0 although it makes no feature; the unchanged record count and the empty
    // selection are the evidence of what it did.
    ASSERT_EQ(CombineSelectionRun(*db_, job), 0) << PendingText();
    EXPECT_EQ(Records(rivers).size(), all.size());
    EXPECT_TRUE(Selected(rivers).empty());
    const std::vector<std::uint16_t> codes = Codes();
    const auto changed = std::find(codes.begin(), codes.end(), Code(AppEvent::SelectionOfListChanged));
    ASSERT_NE(changed, codes.end());
    // Codes() lists the codes in the order of `events`, so the position found in one serves as
    // index into the other. The second parameter is -1 when both event words are -1, as
    // SelNotifyChange sends them after a change.
    EXPECT_EQ(events[static_cast<std::size_t>(changed - codes.begin())].p2, -1);
}

/// Buffers on a plane map: map units are miles, so GEOS buffers with the same distance.
class BufferTest : public AnalysisTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be up before the units are set, and TearDown undoes the two in the
        // opposite order. The units outlive a test, so a missing reset would reach the tests that
        // follow.
        AnalysisTest::SetUp();
        UnitSetUnit(kUnitDistance, 1000.0, "km", "%.3f");
        UnitSetUnit(kUnitProjectedDistance, 1000.0, "km", "%.3f");
    }
    void TearDown() override
    {
        UnitReset();
        AnalysisTest::TearDown();
    }
    /// Makes the map a plane one (after the files are open: opening sets the map's system).
    void PlaneMap()
    {
        // The new definition replaces the map's current projection in place, so a file opened
        // after this call would put its own system back.
        CoordSysDef plane;
        ASSERT_EQ(CrdParseName("PLANE", plane), 0) << "a plane system";
        ASSERT_EQ(CrdSetupProjection(plane, MapProjection()), 0);
        miles_ = 1.0 / MapProjection().def.param[kParamUnitFactor]; // map units per mile
    }
    double miles_ = 1;
};

TEST_F(BufferTest, AMileIsOnePointSixKilometres)
{
    // SetUp made kilometres the distance unit, so 1.609344 of them, the international mile, must
    // come out as one.
    EXPECT_NEAR(AnaMilesOf(1.609344), 1.0, 1e-12);
}

// The buffers come out about 96 times too wide on the plane map: the unit path is not yet right.
TEST_F(BufferTest, BuffersOfAPointARiverAndAStateMatchGeos)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId rivers = OpenLinked("us_rivers");
    const LayerId cities = OpenLinked("us_cities");
    PlaneMap();
    ASSERT_EQ(MapProjection().kind, ProjectionKind::Units);
    const LayerId target = NewRegionLayer(states, "buffers");
    GeosJudge geos;
    struct Case
    {
        LayerId layer;
        const char* name;
        bool region;
    };
    const FeatureHandle denver = ByName(cities, "Denver");
    const FeatureHandle river = Records(rivers).front();
    const FeatureHandle colorado = ByName(states, "Colorado");
    // One feature is selected in each source layer, so each pass of the loop makes a single buffer
    // and the three come from different geometry kinds.
    for (FeatureHandle h : {denver, river, colorado})
        FlgChangeRecord(*db_, h, 0, SelectionFlag);
    // 0.5 degrees typed in kilometres: the distance reaches every kind alike.
    const double km = 500000 / miles_ * 1.609344;
    for (LayerId layer : {cities, rivers, states}) {
        SCOPED_TRACE(layer.value);
        BufferJob job;
        job.source = layer;
        job.target = target;
        job.selectedOnly = 1;
        job.arcPoints = 90;
        job.arcLines = 30;
        job.arcRegions = 30;
        std::snprintf(job.distance, sizeof job.distance, "%.6f", km);
        // Counted inside the loop, since the three passes write into the same target layer and the
        // count grows by one each time.
        const std::size_t before = Records(target).size();
        ASSERT_EQ(BufferRun(*db_, job), 0) << PendingText();
        const std::vector<FeatureHandle> made = Records(target);
        ASSERT_EQ(made.size(), before + 1) << PendingText() << boxes.size();
        const FeatureHandle source = Selected(layer).front();
        const int type = LyrGetType(*db_, layer);
        const GEOSGeometry* g = type == static_cast<int>(LayerType::Region) ? geos.Region(Shape(source))
                                : type == static_cast<int>(LayerType::Line) ? geos.Lines(Shape(source))
                                                                            : nullptr;
        if (g == nullptr) {
            // A city has no outline for the judge, so its anchor point is used twice as a line of
            // no length, which GEOS can buffer into a circle.
            MapPoint c;
            MapPoint label;
            std::int16_t angle = 0;
            ASSERT_EQ(MapFeatureAnchor(*db_, source, c, label, angle), 0);
            g = geos.Line({c, c});
        }
        const GEOSGeometry* expected = geos.Keep(GEOSBuffer_r(geos.Context(), g, 500000, 32));
        const double area = geos.Area(geos.Region(Shape(made.back())));
        EXPECT_NEAR(area, geos.Area(expected), geos.Area(expected) * 0.01);
        EXPECT_TRUE(IsSelected(made.back()));
    }
}

TEST_F(BufferTest, ACancelledBufferRecordsItsErrorAndLeavesTheSource)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId target = NewRegionLayer(states, "buffers");
    BufferJob job;
    job.source = states;
    job.target = target;
    // 100 is an expression and not a number in the job, so BufferValidate has to accept it before
    // GeopBuffer runs.
    std::strcpy(job.distance, "100");
    job.arcRegions = kBufArcSegmentMax; // long enough work for the poll to see the press
    ASSERT_EQ(BufferValidate(*db_, job), 0);
    const std::size_t sources = Records(states).size();
    // The timer looks for the progress window every 20 ms and clicks its Cancel button. It fires
    // while the run polls for Cancel, because that is when events are served.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [] {
        if (QWidget* progress = TestFindWindow(QStringLiteral("Progress")))
            TestFindChild<QPushButton>(*progress, QStringLiteral("Cancel"))->click();
    });
    press.start(20);
    // The run is wrapped in ProgRun, which opens the cancellable box. Without it there would be no
    // button to press.
    const RunResult r =
        ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{GeopBuffer(*db_, job)}; });
    EXPECT_EQ(r, kRunCancelled);
    EXPECT_NE(PendingText().find("cancelled"), std::string::npos) << PendingText();
    EXPECT_EQ(Records(states).size(), sources);
    // Some buffers may have been made before the press, so the test asks for fewer than the
    // sources and not for none.
    EXPECT_LT(Records(target).size(), sources);
}

TEST_F(BufferTest, ArcCountsAreClampedForScriptsToo)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    BufferJob job;
    job.source = cities;
    job.target = states;
    // The values lie outside the allowed range on purpose: 1000 is above the maximum and 0 below
    // the minimum, and validation brings both back to the nearest limit without refusing the job.
    job.arcPoints = 1000;
    job.arcLines = 0;
    job.arcRegions = 2;
    std::strcpy(job.distance, "POP / 1000000");
    ASSERT_EQ(BufferValidate(*db_, job), 0) << PendingText();
    EXPECT_EQ(job.arcPoints, kBufArcPointsMax);
    EXPECT_EQ(job.arcLines, kBufArcMin);
    // The source is a point layer, so the count in use is the clamped count for points and not the
    // one for lines or regions.
    EXPECT_EQ(job.arcInUse, kBufArcPointsMax);
    // NAME is a text column. It is a well-formed expression, but its value cannot serve as a
    // distance, so the message number is returned.
    std::strcpy(job.distance, "NAME");
    EXPECT_EQ(BufferValidate(*db_, job), kMsgBufNotNumber.value);
}

} // namespace

namespace {

TEST_F(AnalysisTest, FindStillFindsAfterDefineColumnsCalculateColumnCombineAndBufferAndAnErrorLeftPending)
{
    const LayerId counties = OpenLinked("us_counties");
    const LayerId states = OpenLinked("us_states");
    // The analysis runs come first and go through column definition, calculation, combine and
    // buffer on the two layers that are searched afterwards.
    CalculateNewColumn(counties, "RATE", "UNEMP * 2");
    const LayerId regions = NewRegionLayer(counties, "regions");
    CombineByValueJob combine = CountiesByState(counties, regions);
    ASSERT_EQ(CombineByValueRun(*db_, combine), 0) << PendingText();
    const LayerId rings = NewRegionLayer(states, "rings");
    FlgChangeRecord(*db_, ByName(states, "Colorado"), 0, SelectionFlag);
    BufferJob buffer;
    buffer.source = states;
    buffer.target = rings;
    buffer.selectedOnly = 1;
    std::strcpy(buffer.distance, "50");
    ASSERT_EQ(BufferRun(*db_, buffer), 0) << PendingText();
    // Checked before the error is planted below, so that the two cases stay apart: errors left by
    // the runs, and a search that meets an old one.
    EXPECT_EQ(ErrCode(), 0) << PendingText(); // none of the runs leaves an error behind
    FindState find;
    find.layers = ActiveList({counties, states});
    std::strcpy(find.text, "Loving"); // one county, and no state
    FindResult found;
    ErrSet(ErrorCode{41687}); // as a run that answered 0 with an error pending once left it
    EXPECT_EQ(FindByName(*db_, find, found), 0) << PendingText();
    // The search goes over both layers, and the answer must be the feature of the counties layer
    // itself and not merely a record with that text.
    EXPECT_EQ(found.feature, ByName(counties, "Loving"));
    // The state holds just a handle to the list, so the list has to be freed by hand.
    DlgListFree(find.layers);
}

TEST_F(AnalysisTest, ACalculatedColumnTakesTheExpressionOnEveryRecord)
{
    const LayerId cities = OpenLinked("us_cities");
    const CalcColJob job = CalculateNewColumn(cities, "THOUSANDS", "POP / 1000");
    const FieldId pop = DbFindField(*db_, cities, "POP");
    // The new column stores whole numbers, so the quotient arrives rounded: a population of
    // 467,610 gives 467.61 and is stored as 468. The tolerance of 0.5 covers a different choice at
    // an exact half.
    for (FeatureHandle h : Records(cities))
        ASSERT_NEAR(Number(h, job.column), std::round(Number(h, pop) / 1000), 0.5) << Text(h, FieldId{2});
    EXPECT_TRUE(Sent(AppEvent::ColumnCalculated));
}

TEST_F(AnalysisTest, CountyAreasOfALatitudeLongitudeFileAreTheGeodesicJudgesInThePreferencesUnit)
{
    // SpatiaLite's geodesic areas of the counties in their source shapefile, by FIPS.
    const TestCommandRun judge = TestRunCommand(
        "ogrinfo -ro -q -dialect SQLite -sql \"SELECT FIPS, ST_Area(geometry, 1) / 1e6 AS km2 FROM "
        "us_counties\" '" TAVOR_SOURCE_DIR "/samples/us_counties.shp'",
        false);
    ASSERT_EQ(judge.status, 0) << judge.output;
    std::map<std::string, double> judged;
    // Cuts the judge's report into pairs. The label "FIPS (String) = " is 16 characters long and
    // followed by the five digits of the code; "km2 (Real) = " is 13 long, and stod stops by
    // itself at the end of the number.
    for (std::size_t at = judge.output.find("FIPS (String) = "); at != std::string::npos;
         at = judge.output.find("FIPS (String) = ", at + 1)) {
        const std::size_t area = judge.output.find("km2 (Real) = ", at);
        judged[judge.output.substr(at + 16, 5)] = std::stod(judge.output.substr(area + 13));
    }
    // Guards the parsing: if the report had another layout, the map would come out short and the
    // comparison below would mean nothing.
    ASSERT_EQ(judged.size(), 3107u);

    const LayerId counties = OpenLinked("us_counties");
    AddNumericColumns(counties, {"AREA_KM2"});
    CalcColJob job = ExpressionJob(counties, "AREA_KM2", "_AREA");
    // The area unit is given in square metres, and 1e6 of them make one square kilometre, the unit
    // in which the judge's query answers. It must be set before the run and is reset right after
    // it.
    UnitSetUnit(kUnitArea, 1e6, "km2", "%.3f");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    UnitReset();
    const FieldId fips = DbFindField(*db_, counties, "FIPS");
    // Within 1 %, and the half of the whole numbers that the new column holds.
    int outside = 0;
    for (FeatureHandle h : Records(counties)) {
        // A code the judge did not list is inserted with area 0. Its tolerance is then just 0.5,
        // so a county without a partner counts as outside unless its area is tiny.
        const double area = judged[Text(h, fips)];
        // For a county of 1,000 km2 the allowed difference is 10.5: 10 for the one percent and 0.5
        // for the rounding. Misses are counted, so a general error gives one failure and not
        // thousands.
        outside += std::fabs(Number(h, job.column) - area) > area * 0.01 + 0.5 ? 1 : 0;
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(AnalysisTest, CalculatedValuesAreInTheFileWhenTheRunEnds)
{
    // A table of its own is filled in record order, so the engine's run of changed records grows
    // to the end; GDAL reads the file while the table is still open.
    const LayerId plain = OpenPlain("us_counties");
    ASSERT_TRUE(plain.Valid()) << PendingText();
    // The constant 42 overwrites an existing column, so the count of rows with that value tells
    // how many writes reached the file.
    CalcColJob job = ExpressionJob(plain, "UNEMP", "42");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    // Another process reads the file and sees only what was handed to the system, not what the
    // database still holds in memory. The expected 3107 is the full number of records.
    const TestCommandRun disk = TestRunCommand(
        "ogrinfo -ro -q -sql \"SELECT COUNT(*) FROM plain WHERE UNEMP = 42\" '" + Path("plain.dbf") + "'",
        false);
    EXPECT_NE(disk.output.find("COUNT_* (Integer) = 3107"), std::string::npos) << disk.output;
}

TEST_F(AnalysisTest, ALinkedColumnOfFeaturesWithoutRowsGetsOneRowEach)
{
    const LayerId counties = OpenLinked("us_counties");
    // The counties' own table has a row for each feature, so it is unlinked and an empty one takes
    // its place. The features are then without rows when the first run begins.
    ASSERT_EQ(LyrUnlinkTable(*db_, counties), 0);
    TestTableStructure s({{"FIPS", kTbsCharacter, 5}, {"RATE", kTbsFloat, 5, 1}});
    s.Key("FIPS");
    const FileHandle rates = DbCreateFile(*db_, Path("rates.dbf"), nullptr, nullptr, s);
    ASSERT_TRUE(rates.Valid()) << PendingText();
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, rates)));
    ASSERT_EQ(LyrLinkTable(*db_, counties, LyrFileLayer(*db_, rates.value)), 0);
    CalcColJob job;
    job.target = counties;
    job.column = DbFindField(*db_, counties, "RATE");
    job.strict = 1; // rows are made on write
    std::strcpy(job.expression, "1.5");
    // Run twice: the second run writes into the rows that the first made.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
        // The count must be 3107 after both runs. A second run that made rows again, instead of
        // finding those of the first, would raise it.
        EXPECT_EQ(DbFileRecordCount(*db_, rates), 3107) << run;
    }
    for (FeatureHandle h : Records(counties))
        ASSERT_EQ(Number(h, job.column), 1.5) << Text(h, FieldId{0});
}

// The expression is evaluated without the integer forms, so a date comes back as its day number;
// a date column takes it as that day, and a text column as the number's text.
TEST_F(AnalysisTest, ADateExpressionFillsADateColumn)
{
    TestTableStructure s({{"ID", kTbsCharacter, 4}, {"WHEN", kTbsDate, 8}, {"NOTE", kTbsCharacter, 12}});
    s.Key("ID");
    const FileHandle file = DbCreateFile(*db_, Path("dates.dbf"), nullptr, nullptr, s);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);
    const FeatureHandle row = DbAddRecord(*db_, layer, "A1", kPartOwn);
    ASSERT_TRUE(row.Valid()) << PendingText();
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, file)));
    CalcColJob job;
    job.target = layer;
    job.column = DbFindField(*db_, layer, "WHEN");
    std::strcpy(job.expression, "CTOD('12/31/1993')");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    // A date is delivered as a four-byte day number, so the array has four bytes where the readers
    // of numbers use eight.
    std::array<std::uint8_t, 4> day{};
    ASSERT_EQ(DbGetValue(*db_, row, job.column, day, static_cast<int>(ValueType::Date)), 0);
    std::int32_t got = 0;
    std::memcpy(&got, day.data(), sizeof got);
    EXPECT_EQ(got, 728358);
    // The same job runs again with only the column changed, so a difference in the result can come
    // only from the type of the column.
    job.column = DbFindField(*db_, layer, "NOTE");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    EXPECT_EQ(Text(row, job.column), "728358");
}

TEST_F(AnalysisTest, DistancesToTheSelectedCityAreZeroAtItAndGrowAway)
{
    const LayerId cities = OpenLinked("us_cities");
    AddNumericColumns(cities, {"MILES"});
    const FeatureHandle denver = ByName(cities, "Denver");
    FlgChangeRecord(*db_, denver, 0, SelectionFlag);
    CalcColJob job;
    // Target and reference are the same layer. Denver is its one selected record, so the distances
    // are measured from there, and Denver's own must be exactly 0.
    job.target = cities;
    job.reference = cities;
    job.column = DbFindField(*db_, cities, "MILES");
    job.source = static_cast<std::int16_t>(CalcSource::Distance);
    // The column receives the distance in the preference unit, so miles are set before the run and
    // the units are reset as soon as it ends.
    UnitSetUnit(kUnitDistance, kMetresPerMile, "mi", "%.3f");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    UnitReset();
    EXPECT_EQ(Number(denver, job.column), 0);
    // Denver to Salt Lake City is about 371 miles along the great circle.
    EXPECT_NEAR(Number(ByName(cities, "Salt Lake City"), job.column), 371, 6);
}

TEST_F(AnalysisTest, AConstantKeyBecomesUniqueButALinkedKeyIsRefused)
{
    const LayerId cities = OpenLinked("us_cities");
    CalcColJob job;
    // The key is addressed through the table behind the linked layer. The refusal comes from the
    // validation, before a record is touched.
    job.target = LyrTablePart(*db_, cities);
    job.column = DbFindField(*db_, job.target, "ID");
    std::strcpy(job.expression, "\"X\"");
    EXPECT_EQ(CalcColValidate(*db_, job, {}), kMsgCalcLinkedKey.value); // the links use the key
    // A table of its own.
    const LayerId plain = OpenPlain("us_states");
    ASSERT_TRUE(plain.Valid()) << PendingText();
    job.target = plain;
    job.column = DbFindField(*db_, plain, "FIPS");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    // The first record keeps the key; the others get free ones, made to fit the two characters.
    std::set<std::string> keys;
    for (FeatureHandle h : Records(plain))
        keys.insert(Text(h, job.column));
    // A set drops repeated keys, so equal sizes mean that no two records share one.
    EXPECT_EQ(keys.size(), Records(plain).size());
    EXPECT_EQ(keys.count("X"), 1u);
    // A table's key is filled in record order, so the first record is the one that keeps it.
    EXPECT_EQ(Text(Records(plain).front(), job.column), "X");
}

TEST_F(AnalysisTest, ARegionKeyIsFilledInSpatialOrder)
{
    const LayerId states = OpenLinked("us_states");
    // Unlinked first, because the key of linked records may not be changed.
    ASSERT_EQ(LyrUnlinkTable(*db_, states), 0);
    CalcColJob job;
    job.target = states;
    job.column = FieldId{0}; // the key of the layer's own records
    std::strcpy(job.expression, "\"X\"");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    // The first record the spatial index yields keeps the key; record order starts elsewhere.
    FeatureHandle first;
    const DlgListGuard list(LyrListCreate(*db_, states, 0));
    const DbRecordSetGuard set(*db_);
    // Walks the same way as the fill does, through the spatial index over the widest rectangle.
    // Returning 1 ends the walk after the first record.
    DbForEachRecord(*db_, WalkKey::Area(kWidestRect), IndexId{5}, kWalkPattern, list.get(), set.get(),
                    [&](MapDatabase&, FeatureHandle h) -> std::int32_t {
                        first = h;
                        return 1;
                    });
    ASSERT_TRUE(first.Valid()) << PendingText();
    // Without this the test could pass by chance: if both orders began with the same record, the
    // result would not show which of them the fill had used.
    ASSERT_NE(first, Records(states).front());
    EXPECT_EQ(Text(first, job.column), "X");
    std::set<std::string> keys;
    for (FeatureHandle h : Records(states))
        keys.insert(Text(h, job.column));
    EXPECT_EQ(keys.size(), Records(states).size());
}

TEST_F(AnalysisTest, OneValueInEveryCountyKeyGivesEachTheLowestFreeCounterInWalkOrder)
{
    // The layer unlinked from its table, so that its key may change.
    const LayerId counties = OpenLinked("us_counties");
    ASSERT_EQ(LyrUnlinkTable(*db_, counties), 0);
    // The constant is the same for the whole layer, so after the first record each new key
    // collides and has to be given a counter.
    CalcColJob job;
    job.target = counties;
    job.column = FieldId{0};
    std::strcpy(job.expression, "\"X\"");
    ASSERT_EQ(CalcColRun(*db_, job), 0) << PendingText();
    // The fill's order, the spatial index's: the first keeps the value, the others count up.
    std::vector<std::string> walked;
    const DlgListGuard list(LyrListCreate(*db_, counties, 0));
    const DbRecordSetGuard set(*db_);
    // Repeats the spatial walk after the run to list the keys in the order in which they were
    // given; 0 lets it go on to the end.
    DbForEachRecord(*db_, WalkKey::Area(kWidestRect), IndexId{5}, kWalkPattern, list.get(), set.get(),
                    [&](MapDatabase&, FeatureHandle h) -> std::int32_t {
                        walked.push_back(Text(h, job.column));
                        return 0;
                    });
    ASSERT_EQ(walked.size(), 3107u);
    EXPECT_EQ(walked[0], "X");
    for (std::size_t i = 1; i < walked.size(); ++i)
        ASSERT_EQ(walked[i], "X-" + std::to_string(i - 1)) << i;
}

TEST_F(AnalysisTest, CancelWhileKeysAreMadeUniqueStopsTheRunAndLeavesATableThatOpens)
{
    // A table of its own, long enough for the pass that parts its keys to outlast Cancel's poll
    // interval several times over (one and a half seconds here).
    constexpr int kRows = 300000;
    // A width of 10 is enough for the longest key that the run could make, "X-299998" with eight
    // characters, so the column's width cannot stop it before Cancel does.
    const LayerId table = NewKeyedTable("many.dbf", 10);
    ASSERT_TRUE(table.Valid()) << PendingText();
    for (int row = 0; row < kRows; ++row)
        ASSERT_TRUE(DbAddRecord(*db_, table, "R" + std::to_string(row), kPartOwn).Valid()) << PendingText();
    CalcColJob job;
    job.target = table;
    job.column = DbFindField(*db_, table, "KEY");
    std::strcpy(job.expression, "\"X\"");

    // Cancel is pressed the second time the progress box is seen saying that the keys are being
    // made unique, so that some keys are made before it (the box is served at every poll, which
    // comes at most every 250 ms).
    const QString making = QString::fromStdString(MsgText(kMsgCalcKeysUnique));
    int sightings = 0;
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        QWidget* progress = TestFindWindow(QStringLiteral("Progress"));
        // The label's text shows which stage the run is in. The press waits for the stage that
        // makes keys unique and lets its first sighting pass; the order of the conditions keeps
        // other stages from being counted.
        if (progress == nullptr || pressed ||
            TestFindChild<QLabel>(*progress, QStringLiteral("Text"))->text() != making || ++sightings < 2)
            return;
        pressed = true;
        TestFindChild<QPushButton>(*progress, QStringLiteral("Cancel"))->click();
    });
    constexpr int kLookEveryMs = 100; // once in each serving of the box
    press.start(kLookEveryMs);
    const RunResult r =
        ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{CalcColRun(*db_, job)}; });
    press.stop();
    // Asserted first, because the checks below would mean nothing if the run had ended by itself.
    ASSERT_TRUE(pressed);
    EXPECT_EQ(r, kRunCancelled) << PendingText();
    EXPECT_FALSE(ProgIsOpen());
    EXPECT_EQ(TestFindWindow(QStringLiteral("Progress")), nullptr);
    // The columns changed up to the press, so the event is due for a cancelled run as well.
    EXPECT_TRUE(Sent(AppEvent::ColumnCalculated));

    // Every row holds the value; those met before Cancel hold it with the lowest free counters.
    const std::vector<std::string> keys = Texts(table, job.column);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kRows));
    std::size_t made = 0;
    // Counts the keys made so far. Row 0 keeps the plain X, the following rows hold X-0, X-1 and
    // so on, and the first further plain X marks where the run stopped.
    for (std::size_t row = 1; row < keys.size() && keys[row] != "X"; ++row, ++made)
        ASSERT_EQ(keys[row], "X-" + std::to_string(row - 1));
    ASSERT_GT(made, 0u);
    // Both bounds matter: with no key made, or with the pass complete, the test would not have
    // seen a cancel in the middle.
    ASSERT_LT(made, keys.size() - 1) << "Cancel came too late to stop the pass";
    for (std::size_t row = made + 1; row < keys.size(); ++row)
        ASSERT_EQ(keys[row], "X") << row;

    // The keys made so far were written, and the key index holds them after the table opens again.
    ASSERT_EQ(DbCloseFiles(*db_), DbResult::Ok) << PendingText();
    const FileHandle again = DbOpenFile(*db_, Path("many.dbf"), 1);
    ASSERT_TRUE(again.Valid()) << PendingText();
    const LayerId reopened = LyrFileLayer(*db_, again.value);
    EXPECT_EQ(Texts(reopened, job.column), keys);
    std::string key = "X-0";
    // Asks the reopened table for a free key, starting from one that is taken. If 500 keys were
    // made, X-0 to X-499 are in use and the answer must be X-500, which it can be only if the
    // index knows them.
    EXPECT_EQ(DbMakeUniqueKey(*db_, reopened, key, kValueBufferSize), 0) << PendingText();
    EXPECT_EQ(key, "X-" + std::to_string(made));
}

TEST_F(AnalysisTest, KeysMadeUniqueInANarrowColumnTakeTheLowestFreeCountersUntilNoneIsLeft)
{
    // A table of its own whose key is two characters wide; rows 1 and 2 hold keys that the counting
    // meets. "-9" already ends in the separator and a number: the count goes on from 9, loses the
    // base at 10, and restarts once at 0 when three digits do not fit.
    const LayerId table = NewKeyedTable("narrow.dbf", 2);
    ASSERT_TRUE(table.Valid()) << PendingText();
    constexpr int kRows = 101;
    constexpr int kKept = 3; // rows 0 to 2 are not selected at first
    for (int row = 0; row < kRows; ++row) {
        // The other rows get two letters from the row number: row 0 is AA, row 3 is AD and row 100
        // is DW. None of them can collide with a counted key, which holds only digits and the
        // separator.
        const std::string key =
            row == 1   ? "15"
            : row == 2 ? "-3"
                       : std::string{static_cast<char>('A' + row / 26), static_cast<char>('A' + row % 26)};
        const FeatureHandle h = DbAddRecord(*db_, table, key, kPartOwn);
        ASSERT_TRUE(h.Valid()) << PendingText();
        if (row >= kKept)
            FlgChangeRecord(*db_, h, 0, SelectionFlag);
    }
    // The keys in the order in which the counting reaches them: -9, then 10 to 99, then -0 to -8.
    // That is 1 + 90 + 9, or 100 keys, the most that this scheme can fit into two characters.
    std::vector<std::string> counted{"-9"};
    for (int n = 10; n <= 99; ++n)
        counted.push_back(std::to_string(n));
    for (int n = 0; n <= 8; ++n)
        counted.push_back("-" + std::to_string(n));

    CalcColJob job;
    job.target = table;
    job.column = DbFindField(*db_, table, "KEY");
    // With rows 0 to 2 left out, 98 rows are to be filled, and 98 keys remain once 15 and -3 are
    // passed over as taken.
    job.selectedOnly = 1;
    std::strcpy(job.expression, "\"-9\"");
    ASSERT_EQ(CalcColRun(*db_, job), 0) << PendingText();
    // Starts with the three rows that keep their keys; the remaining counted keys follow in order,
    // and the assertion checks that they add up to 101 rows.
    std::vector<std::string> expected{"AA", "15", "-3"};
    for (const std::string& key : counted)
        if (key != "15" && key != "-3")
            expected.push_back(key);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(Texts(table, job.column), expected);

    // Every row now: the hundred keys go to the first hundred, the last finds none left.
    for (FeatureHandle h : Records(table))
        FlgChangeRecord(*db_, h, 0, SelectionFlag);
    ErrReset();
    // Now 101 rows compete for 100 keys. The run reports that no room is left and fails, but the
    // hundred keys already given stay.
    EXPECT_EQ(CalcColRun(*db_, job), -1);
    EXPECT_EQ(ErrCodeFull(), ErrorCode{kErrKeyNoRoom}) << PendingText();
    expected = counted;
    // The last row is left holding the plain value of the expression, a repeat of the first row's
    // key.
    expected.push_back("-9");
    EXPECT_EQ(Texts(table, job.column), expected);
}

TEST_F(AnalysisTest, AKeyColumnOfALayerWithNeitherSpatialNorRecordOrderIsLeftAlone)
{
    const LayerId plain = OpenPlain("us_states");
    ASSERT_TRUE(plain.Valid()) << PendingText();
    CalcColJob job;
    job.target = plain;
    job.column = DbFindField(*db_, plain, "FIPS");
    std::strcpy(job.expression, "\"X\"");
    // Gives the layer a type number one past Notype, which the key fill has no walking order for.
    // The type is set back before the records are read at the end.
    ASSERT_EQ(LyrSetType(*db_, plain, static_cast<LayerType>(static_cast<int>(LayerType::Notype) + 1)), 0);
    ErrReset();
    EXPECT_EQ(CalcColRun(*db_, job), -1);
    EXPECT_EQ(ErrCodeFull(), ErrorCode{33292}) << PendingText();
    // Under the progress box the error's box says why, and what to do.
    boxes.clear();
    ErrReset();
    // The same failure inside a progress run, where the pending error is shown in a box; without
    // one it would just stay pending, as in the call above.
    EXPECT_EQ(
        ProgRun(ProgFlags::Bar | ProgFlags::Cancellable, [&] { return RunResult{CalcColRun(*db_, job)}; }),
        RunResult{-1});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Program error: The layer cannot be used for this.\n" + MsgText(kMsgCalcNoKeyOrder));
    ASSERT_EQ(LyrSetType(*db_, plain, LayerType::Notype), 0);
    // Neither of the two failed runs may have written the value, not even into the first record.
    for (FeatureHandle h : Records(plain))
        ASSERT_NE(Text(h, job.column), "X");
}

TEST_F(AnalysisTest, CombineByValueWithNoSourceLayerSaysSoWithoutAnInternalError)
{
    // The dialog with an empty layer list and a constant typed as the expression.
    CombineByValueJob job;
    // The constant is a valid expression by itself, so the refusal can only come from the missing
    // source layer.
    std::strcpy(job.expression, "-99999999");
    ErrReset();
    EXPECT_EQ(CombineByValueValidate(*db_, job, {}), kMsgComValNothing.value);
    EXPECT_NE(ErrCodeFull(), kErrInternal) << PendingText();
}

TEST_F(AnalysisTest, SelectedOnlyWithNoSelectionIsRefused)
{
    const LayerId cities = OpenLinked("us_cities");
    CalcColJob job;
    job.target = cities;
    job.column = DbFindField(*db_, cities, "POP");
    std::strcpy(job.expression, "1");
    // The layer has no selected record, so the restriction leaves nothing to fill. Validation
    // answers with the message number before a write.
    job.selectedOnly = 1;
    EXPECT_EQ(CalcColValidate(*db_, job, {}), kMsgAnaNoTargetSelection.value);
}

} // namespace

namespace {

/// Runs of the menu commands through their real dialogs and remembered settings.
class AnalysisDialogTest : public AnalysisTest
{
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        // Fresh block tables mean that no settings remembered by an earlier test can steer a
        // dialog here. The dialogs need the new table in place to keep theirs.
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        DlgSetSettingsTable(WksMapBlockTable());
        AnaRegisterDialogs();
    }
    void TearDown() override
    {
        // The settings table is detached before the block tables are freed, so that the dialogs do
        // not keep a pointer to freed memory.
        DlgSetSettingsTable(nullptr);
        WksFreeBlockTables();
        AnalysisTest::TearDown();
    }

    // Picks the first row that contains the text, as the rows may show more than the bare name. A
    // missing box or row fails the test with the names involved.
    static void Choose(QWidget& window, const char* combo, const QString& text)
    {
        auto* box = TestFindChild<QComboBox>(window, QString::fromLatin1(combo));
        ASSERT_NE(box, nullptr) << combo;
        const int row = box->findText(text, Qt::MatchContains);
        ASSERT_GE(row, 0) << combo << " has no " << text.toStdString();
        TestChoose(*box, row);
    }
};

TEST_F(AnalysisDialogTest, CalculateColumnOpensOnTheColumnItFilledLastTime)
{
    const LayerId cities = OpenLinked("us_cities");
    AddNumericColumns(cities, {"THOUSANDS"});
    // The first pass fills in the dialog and accepts it. The second only notes what the dialog
    // shows when it opens and accepts it unchanged, so its column must come from the remembered
    // settings.
    for (int run = 0; run < 2; ++run) {
        QString shownColumn;
        // The function runs while the dialog is open inside CalcColDialog. It must therefore be
        // set up before the call, and it has to close the dialog itself, or the call would not
        // return.
        TestWhenShown shown(QStringLiteral("CalculateColumn"), [&](QWidget& window) {
            shownColumn = TestFindChild<QComboBox>(window, QStringLiteral("Column"))->currentText();
            if (run == 0) {
                Choose(window, "Target", QStringLiteral("us_cities"));
                Choose(window, "Column", QStringLiteral("THOUSANDS"));
                TestType(*TestFindChild<QLineEdit>(window, QStringLiteral("Expression")), "POP / 1000");
            }
            TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("OK")));
        });
        EXPECT_EQ(CalcColDialog(*db_), 0) << PendingText();
        EXPECT_TRUE(shown.Fired());
        if (run == 1) {
            EXPECT_EQ(shownColumn.toStdString(), "THOUSANDS");
        }
    }
}

TEST_F(AnalysisDialogTest, AFirstAggregationOrCombineProposesASourceOtherThanItsTarget)
{
    OpenLinked("us_states");
    OpenLinked("us_cities");
    // Opened last on purpose: cities and counties both fit a region target, and the test expects
    // the later of the two as the source.
    OpenLinked("us_counties");
    // The dialog's source and target as it opens on a block never used, cancelled.
    const auto proposed = [](const QString& dialog, const std::function<int()>& run) {
        QString source, target;
        TestWhenShown shown(dialog, [&](QWidget& window) {
            source = TestFindChild<QComboBox>(window, QStringLiteral("Source"))->currentText();
            target = TestFindChild<QComboBox>(window, QStringLiteral("Target"))->currentText();
            // Cancel ends the dialog without a run, so the call's result does not matter and the
            // layers stay as they are for the second dialog.
            TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("Cancel")));
        });
        run();
        EXPECT_TRUE(shown.Fired());
        return std::pair{source.toStdString(), target.toStdString()};
    };
    // The target is the first layer; the source the last that fits a region target.
    const auto [aggSource, aggTarget] =
        proposed(QStringLiteral("AggregateByLocation"), [&] { return AggRunByLocationDialog(*db_); });
    EXPECT_NE(aggTarget.find("us_states"), std::string::npos) << aggTarget;
    EXPECT_NE(aggSource.find("us_counties"), std::string::npos) << aggSource;
    const auto [comSource, comTarget] =
        proposed(QStringLiteral("CombineByValue"), [&] { return GeopCombineByValueDialog(*db_); });
    // For the combine the test asks only that source and target differ, without fixing which
    // layers they are.
    EXPECT_NE(comSource, comTarget);
}

TEST_F(AnalysisDialogTest, TheDialogSumsTheCitiesIntoTheStatesAndRemembersItsSettings)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    AddNumericColumns(states, {"POP", "CITIES"});
    TestWhenShown shown(QStringLiteral("AggregateByLocation"), [](QWidget& window) {
        Choose(window, "Source", QStringLiteral("us_cities"));
        Choose(window, "Target", QStringLiteral("us_states"));
        Choose(window, "CountColumn", QStringLiteral("CITIES"));
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("OK")));
    });
    EXPECT_EQ(AggRunByLocationDialog(*db_), 0) << PendingText();
    EXPECT_TRUE(shown.Fired());
    const FeatureHandle colorado = ByName(states, "Colorado");
    EXPECT_EQ(Number(colorado, DbFindField(*db_, states, "CITIES")), 15);
    EXPECT_EQ(Number(colorado, DbFindField(*db_, states, "POP")), 4180189);
    // Block 1415 holds the settings of the aggregation dialog as raw bytes, so the cast below must
    // name the same type that the dialog stores. The lock keeps the block in place while it is
    // read.
    const DlgSettingsLock remembered(1415);
    ASSERT_TRUE(remembered);
    const auto* job = static_cast<const AggByLocationJob*>(remembered.Data());
    EXPECT_EQ(job->source, cities);
    EXPECT_EQ(job->target, states);
}

TEST_F(AnalysisDialogTest, CombineSelectionOffersOnlyTheLayersThatHaveASelection)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId cities = OpenLinked("us_cities");
    FlgChangeRecord(*db_, ByName(cities, "Denver"), 0, SelectionFlag);
    FlgChangeRecord(*db_, ByName(cities, "Boston"), 0, SelectionFlag);
    // Filled while the dialog is open, as its combo boxes are gone when the call returns; the
    // checks follow afterwards.
    QStringList sources;
    TestWhenShown shown(QStringLiteral("CombineSelection"), [&](QWidget& window) {
        auto* box = TestFindChild<QComboBox>(window, QStringLiteral("Source"));
        for (int row = 0; row < box->count(); ++row)
            sources << box->itemText(row);
        Choose(window, "Target", QStringLiteral("us_cities"));
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("OK")));
    });
    const std::size_t before = Records(cities).size();
    EXPECT_EQ(GeopCombineSelectionDialog(*db_), 0) << PendingText();
    ASSERT_TRUE(shown.Fired());
    ASSERT_EQ(sources.size(), 1) << sources.join("|").toStdString();
    EXPECT_TRUE(sources[0].contains(QStringLiteral("us_cities")));
    // Two points became one: the layer gains a record, and that new record is the single one still
    // selected.
    EXPECT_EQ(Records(cities).size(), before + 1);
    EXPECT_EQ(Selected(cities).size(), 1u);
    EXPECT_TRUE(Selected(states).empty());
}

TEST_F(AnalysisDialogTest, CombineSelectionWithNothingSelectedRefusesUnderItsCaption)
{
    OpenLinked("us_states");
    std::vector<MsgBoxRequest> asked;
    // Takes the place of the real message box: it notes the request and answers at once, so that
    // the test does not wait for a user. The earlier responder is put back before the checks,
    // since a failing assertion would leave early.
    const MsgBoxResponder previous = MsgBoxSetResponder([&](const MsgBoxRequest& r) {
        asked.push_back(r);
        return MsgBoxAnswer::Ok;
    });
    TestWhenShown shown(QStringLiteral("CombineSelection"), [&](QWidget& window) {
        // With no selection anywhere the source list is empty, yet OK can still be pressed and has
        // to be refused.
        EXPECT_EQ(TestFindChild<QComboBox>(window, QStringLiteral("Source"))->count(), 0);
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("OK"))); // refused: the dialog stays
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("Cancel")));
    });
    GeopCombineSelectionDialog(*db_);
    MsgBoxSetResponder(previous);
    ASSERT_TRUE(shown.Fired());
    // One request and no second one: the refusal is shown once, and closing with Cancel adds none.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, MsgText(kMsgComSelNothing));
    EXPECT_EQ(asked[0].caption, MsgText(kMsgComSelCaption));
}

TEST_F(AnalysisDialogTest, CombineByValueRefusesUnderTheAnalysisCaption)
{
    OpenLinked("us_states");
    OpenLinked("us_cities");
    std::vector<MsgBoxRequest> asked;
    const MsgBoxResponder previous = MsgBoxSetResponder([&](const MsgBoxRequest& r) {
        asked.push_back(r);
        return MsgBoxAnswer::Ok;
    });
    // One opening of the dialog serves both refusals. A refused OK leaves it open, so the next
    // faulty input can be tried on the same window before Cancel closes it.
    TestWhenShown shown(QStringLiteral("CombineByValue"), [&](QWidget& window) {
        auto* ok = TestFindChild<QPushButton>(window, QStringLiteral("OK"));
        Choose(window, "Source", QStringLiteral("us_cities"));
        Choose(window, "Target", QStringLiteral("us_states"));
        TestClick(*ok); // points into regions: refused
        Choose(window, "Target", QStringLiteral("us_cities"));
        TestType(*TestFindChild<QLineEdit>(window, QStringLiteral("Expression")), QString());
        TestClick(*ok); // no expression: refused
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("Cancel")));
    });
    GeopCombineByValueDialog(*db_);
    MsgBoxSetResponder(previous);
    ASSERT_TRUE(shown.Fired());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, MsgText(kMsgComValTypes));
    EXPECT_EQ(asked[1].text, MsgText(kMsgComValBadExpression));
    for (const MsgBoxRequest& r : asked) {
        EXPECT_EQ(r.caption, MsgText(kMsgAnalysisCaption));
        // The style packs several settings into one value, so the mask takes out the icon part
        // before it is compared.
        EXPECT_EQ(r.style & MsgBoxStyle::IconMask, MsgBoxStyle::IconExclamation);
    }
}

TEST_F(AnalysisDialogTest, CombineSelectionAsksUnderItsOwnCaption)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId merged = NewRegionLayer(states, "merged"); // a layer without a table
    FlgChangeRecord(*db_, ByName(states, "Utah"), 0, SelectionFlag);
    std::vector<MsgBoxRequest> asked;
    const MsgBoxResponder previous = MsgBoxSetResponder([&](const MsgBoxRequest& r) {
        asked.push_back(r);
        // Cancel is the answer to the question about the missing table, so the dialog must stay
        // open and the target must remain empty.
        return MsgBoxAnswer::Cancel;
    });
    TestWhenShown shown(QStringLiteral("CombineSelection"), [&](QWidget& window) {
        Choose(window, "Target", QStringLiteral("merged"));
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("OK"))); // asked, and kept open
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("Cancel")));
    });
    GeopCombineSelectionDialog(*db_);
    MsgBoxSetResponder(previous);
    ASSERT_TRUE(shown.Fired());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, MsgText(kMsgComSelNoTable));
    EXPECT_EQ(asked[0].caption, MsgText(kMsgComSelCaption));
    EXPECT_TRUE(Records(merged).empty());
}

TEST_F(AnalysisDialogTest, AScriptRunsTheBufferOnTheRememberedSettingsWithoutTheDialog)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    const LayerId target = NewRegionLayer(states, "buffers");
    {
        // The block limits the life of the lock, so the settings are released again before the
        // dialog command uses them.
        const DlgSettingsLock settings(1265);
        ASSERT_TRUE(settings);
        auto* job = static_cast<BufferJob*>(settings.Data());
        *job = BufferJob{};
        job->source = cities;
        job->target = target;
        job->arcPoints = 1000; // clamped for the script as OK would
        std::strcpy(job->distance, "10");
    }
    // Makes the command believe that a script is running, so it takes the stored job without
    // opening a window. The test function is removed straight after the call, so it does not
    // affect other tests.
    DlgSetScriptDialogTest([] { return true; });
    EXPECT_EQ(GeopRunBufferDialog(*db_), 0) << PendingText();
    DlgSetScriptDialogTest({});
    EXPECT_EQ(Records(target).size(), Records(cities).size());
    const ShapeList circle = Shape(Records(target).front());
    // The first ring has as many points as the upper limit for points and not the 1000 asked for,
    // so the stored job was validated on this path too.
    EXPECT_EQ(ShapeParts(circle).front().points.size(), static_cast<std::size_t>(kBufArcPointsMax));
}

TEST_F(AnalysisTest, ATooComplexCombinationSaysSoAndLeavesTheSources)
{
    const LayerId counties = OpenLinked("us_counties");
    // Selecting the whole layer is what makes the combination fail: the limit is on the points of
    // a single feature, so a few counties would not reach it.
    for (FeatureHandle h : Records(counties))
        FlgChangeRecord(*db_, h, 0, SelectionFlag);
    const std::size_t before = Records(counties).size();
    CombineSelectionJob job; // the whole country's outline holds far more points than a feature
    job.source = counties;
    job.target = counties;
    ErrReset();
    EXPECT_EQ(CombineSelectionRun(*db_, job), -1);
    EXPECT_NE(PendingText().find("too large"), std::string::npos) << PendingText();
    // Counts only records that are not marked as deleted, because the list may still hold the new
    // feature that was taken back.
    std::size_t live = 0;
    for (FeatureHandle h : Records(counties))
        live += DbIsRecordDeleted(*db_, h) == 0 ? 1 : 0;
    EXPECT_EQ(live, before);                      // the new feature is deleted again
    EXPECT_EQ(Selected(counties).size(), before); // and the selection stays
}

} // namespace

namespace {

TEST_F(AnalysisTest, ABlankSourceIsNotSummedButAnAverageCountsIt)
{
    const LayerId cities = OpenLinked("us_cities");
    const LayerId states = OpenLinked("us_states");
    AddNumericColumns(states, {"POP"});
    const FieldId pop = DbFindField(*db_, cities, "POP");
    const FeatureHandle denver = ByName(cities, "Denver");
    // Denver's population is read before it is blanked, as the expected sum and average are both
    // worked out from it.
    const double denverPop = Number(denver, pop);
    std::array<std::uint8_t, 8> blank{};
    // The blank is written in the column's own type, whose blank pattern here fills the full 8
    // bytes of the buffer.
    ASSERT_EQ(DbBlankValueOfType(DbFieldOwnType(*db_, denver, pop), blank), 8);
    ASSERT_EQ(DbPutValue(*db_, denver, pop, blank, DbFieldOwnType(*db_, denver, pop)), 0);
    AggByLocationJob job;
    job.source = cities;
    job.target = states;
    ASSERT_EQ(AggRunByLocation(*db_, job), 0) << PendingText();
    const FeatureHandle colorado = ByName(states, "Colorado");
    const FieldId total = DbFindField(*db_, states, "POP");
    // The sum simply lacks Denver's share: the known total of 4,180,189 less its population.
    EXPECT_EQ(Number(colorado, total), 4180189 - denverPop);
    // The same with the average: the blank source still counts among the 15.
    const std::array<std::uint8_t, 2> average{static_cast<std::uint8_t>(AggMethod::Average), 0};
    ASSERT_EQ(DbSetFieldProp(*db_, cities, pop, static_cast<int>(ColumnProperty::Property17), average), 0)
        << PendingText();
    ASSERT_EQ(AggRunByLocation(*db_, job), 0) << PendingText();
    // Divides by 15 and not by 14, since Denver still counts as a source although it adds nothing.
    // The tolerance of 0.5 allows for the rounding to a whole number.
    EXPECT_NEAR(Number(colorado, total), (4180189 - denverPop) / 15, 0.5); // a column of whole numbers
}

} // namespace
