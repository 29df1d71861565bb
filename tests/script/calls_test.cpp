// The record, property, query and file calls as a script client sees them: libtavor.so is loaded
// with dlopen, started with SDLLINIT for a script client on the off-screen platform, and driven
// only through its exported C interface.
#include "cmd/tavorscript.h"
#include "testsupport/command.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The library, loaded and started once for the whole program: a library starts once per load.
struct Library
{
    // Null until Environment::SetUp has loaded the library, so a CALL made while static objects
    // are being initialised has no library to look in. Nothing here calls dlclose, so the library
    // stays mapped until the process exits.
    void* handle = nullptr;
    // One folder for the whole run, named after the process id. The tests share it, so a new test
    // needs file names of its own: two tests that both made "points.zgx" would work on the same
    // file.
    fs::path dir;

    // F is the function type that the header declares, passed in by CALL through decltype. dlsym
    // knows only the name, so the cast gives the symbol its signature, and the compiler checks
    // each call's arguments against the header.
    template <typename F> F* Get(const char* name) const
    {
        // A missing export fails the test that calls it instead of calling through null.
        auto* f = reinterpret_cast<F*>(dlsym(handle, name));
        if (f == nullptr)
            throw std::runtime_error(std::string("libtavor.so does not export ") + name);
        return f;
    }
};

Library& Lib()
{
    // Built at the first call, so it is ready whatever the order of static initialisation. The
    // environment, the helpers and the tests reach the same handle and folder through it.
    static Library lib;
    return lib;
}

// Turns a call into a lookup by name and a call through the pointer found: CALL(KVOFINDNEXT,
// &slot) looks up "KVOFINDNEXT" and passes &slot. The name stands only inside decltype and as a
// string, so the test program needs no link to the library. Numbers mostly go by address, which is
// why the tests give even a 0 or a 1 a named variable.
#define CALL(name, ...) (*Lib().Get<decltype(name)>(#name))(__VA_ARGS__)

// GoogleTest runs SetUp once before the first test and TearDown once after the last. Whatever
// state the library keeps therefore passes from test to test: open files, query classes, session
// lists, settings. That is why the tests close what they open.
class Environment : public ::testing::Environment
{
public:
    // The order matters: first the folder, then the environment variables, then the load and the
    // start, so that the library finds its homes and its system directory from the first moment it
    // runs. A failed ASSERT returns from this function, so SDLLINIT is not tried on a library that
    // did not load.
    void SetUp() override
    {
        Library& lib = Lib();
        // Paths of the calls are at most 79 characters: a short folder of its own.
        lib.dir = fs::path("/tmp") / ("tvs-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left a folder behind.
        fs::remove_all(lib.dir);
        fs::create_directories(lib.dir / "home");
        // The last argument, 1, overwrites a value already set, so the run neither reads nor
        // changes the settings of the user who starts it. The fresh home also gives the empty list
        // of recent files that the menu test relies on.
        setenv("HOME", (lib.dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (lib.dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (lib.dir / "data").c_str(), 1);
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        // RTLD_NOW resolves every undefined symbol at once, so a missing dependency fails here
        // with dlerror's text and not in the middle of a test. RTLD_LOCAL keeps the library's
        // symbols out of the global scope; they are reached through the handle.
        lib.handle = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        // Static, so that the string and the pointer array outlive this function should the
        // library keep argv after the start. As in main, a null ends the array and the count
        // passed, 1, leaves it out.
        static char program[] = "calls_test";
        static char* argv[] = {program, nullptr};
        ASSERT_NE(CALL(SDLLINIT, 0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 1, argv), nullptr);
    }
    void TearDown() override
    {
        // The library is ended before its folder goes, so that it can still reach its files and
        // homes while it shuts down.
        CALL(SDLLTERM);
        fs::remove_all(Lib().dir);
    }
};

// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// The error number of the latest call, 0 after a success. Read it before the next CALL, which sets
// its own. Reading does not clear it: the error cases below ask for the number and then for the
// text several times.
int32_t LastError()
{
    return CALL(TavorLastError);
}

// The zero-filled buffer makes the result an empty string if nothing is written, and the return
// copies the text out before the local buffer goes. GoogleTest evaluates a streamed message only
// when its assertion fails, so `<< LastErrorText()` makes no library call in a passing test.
std::string LastErrorText()
{
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    CALL(TavorLastErrorText, &text);
    return buffer.data();
}

// Returns a new string, so Path(name).c_str() is good only inside the expression that makes it.
// That is enough for a CALL argument; a pointer kept longer, as in an array of file names, needs a
// string variable behind it.
std::string Path(const std::string& name)
{
    return (Lib().dir / name).string();
}

/// A one-dimensional host array over a vector.
template <typename T> TavorArray ArrayOf(std::vector<T>& v)
{
    // The array borrows the vector's storage and copies nothing. The vector must outlive it and
    // must not grow while it is in use, but an element changed later is seen through it.
    TavorArray a{};
    a.data = v.data();
    // The library compares this with the size it expects: a vector of int32_t gives 4 where
    // coordinates need 8, and the call is refused with 21507.
    a.elementSize = static_cast<int32_t>(sizeof(T));
    a.dimensions = 1;
    // The lowest and the highest index, both included: six elements give {0, 5}, and an empty
    // vector gives {0, -1}.
    a.bounds[0] = {0, static_cast<int32_t>(v.size()) - 1};
    return a;
}

// Passed as the count beside an array, it means as many elements as the array holds. Another
// negative count, such as -3, is refused, and so is a count above the array's size.
constexpr int32_t kAll = -8;
// Given to the row calls for a record of a geographic layer. Rows of a plain table take 2 instead,
// and 4 is refused.
constexpr int32_t kLinkGeo = 1;
// These three layer types are what KVONEWGEOLAYER takes and what layer property 8 gives back. Type
// 3 is refused with 21524.
constexpr int32_t kLine = 1;
constexpr int32_t kRegion = 0;
constexpr int32_t kPoint = 2;

// The helpers check with EXPECT because GoogleTest's ASSERT macros can only be used in functions
// that return void. After a failure the test goes on with whatever handle came back. The caller
// closes the file.
int32_t NewGeoFile(const std::string& name)
{
    const int32_t file = CALL(KVONEWGEOFILE, Path(name).c_str(), "made by a script", "");
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    return file;
}

int32_t NewLayer(int32_t file, int32_t type, const char* name)
{
    const int32_t layer = CALL(KVONEWGEOLAYER, &file, &type, name, "");
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    return layer;
}

/// Adds a feature with its coordinates in script form and a name.
int32_t AddFeature(int32_t layer, const char* key, std::vector<double> coords, const char* name)
{
    const int32_t link = kLinkGeo;
    // The row is made first, with its key alone; its number then addresses it in the calls that
    // put in the coordinates and the name.
    const int32_t feature = CALL(KVOADDROW, &layer, key, &link);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    // Script form is the number of parts, then for each part its number of points and their x, y
    // pairs: {1, 2, 0, 0, 1, 1} is one part with the points (0, 0) and (1, 1). The vector is a
    // parameter by value because ArrayOf needs one it may hand out for writing.
    TavorArray array = ArrayOf(coords);
    EXPECT_EQ(CALL(KVOPUTCOORDS, &feature, &kAll, &array), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOPUTSTRING, &feature, "_NAME", name), 0) << LastErrorText();
    return feature;
}

std::vector<double> Coords(int32_t feature)
{
    // Room for 64 numbers; the longest shape read back this way, the park with two rings, has 19.
    // A feature that needs more leaves the array as it was, so keep the shapes small or enlarge
    // this.
    std::vector<double> coords(64, -1.0);
    TavorArray array = ArrayOf(coords);
    const int32_t size = CALL(KVOGETCOORDS, &feature, &array);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    // Cut to the count the call returned, so that comparing with the written vector checks the
    // length as well as the values.
    coords.resize(static_cast<std::size_t>(size));
    return coords;
}

// Gives the value just as the library wrote it. RequestText, further down, also cuts trailing
// blanks.
std::string Text(int32_t feature, const char* column)
{
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    EXPECT_EQ(CALL(KVOGETSTRING, &feature, column, &text), 0) << LastErrorText();
    return buffer.data();
}

/// Every record of the layers in query class 0, through a search slot.
std::vector<int32_t> Walk(std::vector<int32_t> layers)
{
    // The library keeps the position of a walk in its slot, so a second walk on slot 0 must not
    // start before this one has ended. The loop stops at any error and drops the value returned
    // with it. 21000 is the regular end, so the check after the loop tells a finished walk from a
    // failed one.
    std::vector<int32_t> found;
    const int32_t slot = 0;
    const int32_t all = 0;
    TavorArray array = ArrayOf(layers);
    for (int32_t f = CALL(KVOFINDFIRST, &slot, &kAll, &array, &all); LastError() == 0;
         f = CALL(KVOFINDNEXT, &slot))
        found.push_back(f);
    EXPECT_EQ(LastError(), 21000) << "the end of a walk";
    return found;
}

} // namespace

TEST(ScriptCalls, TwoLayersOfRowsAndMultiPartCoordinatesSurviveAReopen)
{
    int32_t file = NewGeoFile("roads.zgx");
    const int32_t roads = NewLayer(file, kLine, "Roads");
    const int32_t parks = NewLayer(file, kRegion, "Parks");
    ASSERT_NE(roads, parks);
    // The first line has two parts of 2 and 3 points, 1 + (1 + 4) + (1 + 6) = 13 numbers; the
    // second has one part of 3 points, 8 numbers. They are compared with ==, so a reopened file
    // must give back exactly these doubles, down to the sixth decimal.
    const std::vector<std::vector<double>> lines{
        {2, 2, -122.419416, 37.774929, -122.4, 37.8, 3, 1.000001, 2.5, 1.25, 2.75, 1.5, 3.000001},
        {1, 3, 10.123456, -20.654321, 10.2, -20.7, 10.3, -20.8},
    };
    // Two rings of four points, each repeating its first point as its last: (0, 0), (0, 1), (1,
    // 1), (0, 0) and a smaller one within the same triangle.
    const std::vector<double> park{2, 4,    0,    0,    0,   1,   1,   1,    0,   0,
                                   4, 0.25, 0.25, 0.25, 0.5, 0.5, 0.5, 0.25, 0.25};
    AddFeature(roads, "R1", lines[0], "Main street");
    AddFeature(roads, "R2", lines[1], "Harbour road");
    AddFeature(parks, "P1", park, "Town park");
    const int32_t none = 0;
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);

    // Filled with -1 so that entries the call does not use can be told from layers: with two
    // layers in the file two of the four stay -1, and the loop below skips them.
    std::vector<int32_t> layers(4, -1);
    TavorArray layerArray = ArrayOf(layers);
    const int32_t writable = 0;
    const int32_t reopened = CALL(KVOOPENFILE, Path("roads.zgx").c_str(), &writable, &layerArray);
    ASSERT_EQ(LastError(), 0) << LastErrorText();
    EXPECT_GT(reopened, 0);
    // Two layers come back; tell them by their type.
    int32_t roadLayer = -1;
    int32_t parkLayer = -1;
    for (int32_t layer : layers) {
        if (layer < 0)
            continue;
        const int32_t typeProperty = 8;
        const int32_t type = CALL(KVOQUERYLAYERINT, &layer, &typeProperty);
        (type == kLine ? roadLayer : parkLayer) = layer;
    }
    ASSERT_GE(roadLayer, 0);
    ASSERT_GE(parkLayer, 0);
    // The indexes used below rest on the walk giving the records in the order they were added, R1
    // before R2.
    const std::vector<int32_t> roadFeatures = Walk({roadLayer});
    ASSERT_EQ(roadFeatures.size(), 2u);
    EXPECT_EQ(Coords(roadFeatures[0]), lines[0]);
    EXPECT_EQ(Coords(roadFeatures[1]), lines[1]);
    EXPECT_EQ(Text(roadFeatures[0], "_NAME"), "Main street");
    EXPECT_EQ(Text(roadFeatures[1], "_ID"), "R2");
    const std::vector<int32_t> parkFeatures = Walk({parkLayer});
    ASSERT_EQ(parkFeatures.size(), 1u);
    EXPECT_EQ(Coords(parkFeatures[0]), park);
    EXPECT_EQ(Text(parkFeatures[0], "_NAME"), "Town park");
    // The layer property of the record count agrees.
    const int32_t recordsProperty = 0;
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &roadLayer, &recordsProperty), 2);
    int32_t close = reopened;
    EXPECT_EQ(CALL(KVOCLOSEFILE, &close, &none), 0);
}

// Three lists are matched by index: ogrinfo's areas of the source, the walk over the counties, and
// the rows of nc.dbf. This holds only while conversion and walk keep the source's record order, so
// a change of order in either would show up here as wrong areas.
TEST(ScriptCalls, PublicCountiesMadeByMakeGeofileMeasureOnTheGroundAndKeepTheirAreasAcrossAReopen)
{
    // North Carolina counties in longitude and latitude (tools/geofile/tests/data), made into a
    // pair whose numeric id links each county to its row.
    const std::string source = TAVOR_SOURCE_DIR "/tools/geofile/tests/data/nc_counties.shp";
    const TestCommandRun made = TestRunCommand(std::string(MAKE_GEOFILE) + " '" + source + "' '" +
                                               Path("nc.zgx") + "' --id CNTY_ID --name NAME");
    ASSERT_EQ(made.status, 0) << made.output;
    // SpatiaLite's geodesic areas of the source's counties, in square kilometres, in record order.
    const TestCommandRun judge =
        TestRunCommand("ogrinfo -ro -q -dialect SQLite -sql \"SELECT ST_Area(geometry, 1) / 1e6 "
                       "AS km2 FROM nc_counties\" '" +
                           source + "'",
                       false);
    std::vector<double> judged;
    // The marker "km2 (Real) = " is 13 characters long, so the number starts at at + 13; std::stod
    // stops at the end of the line. Searching on from at + 1 finds the next record's marker.
    for (std::size_t at = judge.output.find("km2 (Real) = "); at != std::string::npos;
         at = judge.output.find("km2 (Real) = ", at + 1))
        judged.push_back(std::stod(judge.output.substr(at + 13)));
    // ASSERT, since judged is indexed up to 11 below.
    ASSERT_EQ(judged.size(), 12u) << judge.output;

    // The preferences' first units of areas and distances: square kilometres and kilometres.
    const int32_t noLayer = 0, first = 0, none = 0;
    // The areas evaluated below come out in the preferences' unit, so without this they could not
    // be compared with ogrinfo's square kilometres. The 0 in the layer argument goes with settings
    // that belong to no layer. Nothing here sets the two units back afterwards.
    ASSERT_EQ(CALL(KVOSPUTDLGLONG, &noLayer, "Settings.UnitArea", &first), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOSPUTDLGLONG, &noLayer, "Settings.UnitDistance", &first), 0) << LastErrorText();
    const auto open = [](const std::string& name) {
        std::vector<int32_t> layers(4, -1);
        TavorArray array = ArrayOf(layers);
        const int32_t writable = 0;
        const int32_t file = CALL(KVOOPENFILE, Path(name).c_str(), &writable, &array);
        EXPECT_EQ(LastError(), 0) << LastErrorText();
        return std::pair{file, layers[0]};
    };
    // The expression call answers in text, in the unit chosen above, and the text is turned back
    // into a number.
    const auto area = [](int32_t feature) {
        std::array<char, TAVOR_TEXT_SIZE> buffer{};
        TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
        EXPECT_EQ(CALL(KVOSEXPREVAL, &feature, "_AREA", &text), 0) << LastErrorText();
        return std::stod(buffer.data());
    };
    // Both files have to be open: _AREA is measured from the shape in nc.zgx, while AREA and NAME
    // are columns of nc.dbf, reached from the county's own feature number through the id that
    // links them.
    auto [map, counties] = open("nc.zgx");
    auto [table, rows] = open("nc.dbf");
    std::vector<int32_t> features = Walk({counties});
    ASSERT_EQ(features.size(), 12u);
    // Each county's row takes its area in place of the source's value in square degrees.
    for (std::size_t i = 0; i < features.size(); ++i) {
        // The two areas come from different methods, so one percent is allowed: for a county of
        // 1000 square kilometres the answer may lie 10 off.
        EXPECT_NEAR(area(features[i]), judged[i], judged[i] * 0.01) << Text(features[i], "NAME");
        const double value = area(features[i]);
        EXPECT_EQ(CALL(KVOPUTREAL, &features[i], "AREA", &value), 0) << LastErrorText();
    }
    // Closed so that the values written above are in the files before the table is opened again
    // and ogrinfo reads it.
    EXPECT_EQ(CALL(KVOCLOSEFILE, &table, &none), 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &map, &none), 0);

    // Reopened, every county reads the area it was given through its own row, and GDAL reads the
    // same values from the table.
    std::tie(map, counties) = open("nc.zgx");
    std::tie(table, rows) = open("nc.dbf");
    // Walked afresh, because the feature numbers of the first walk belonged to files that are now
    // closed.
    features = Walk({counties});
    ASSERT_EQ(features.size(), 12u);
    const TestCommandRun disk =
        TestRunCommand("ogrinfo -ro -q -sql \"SELECT AREA FROM nc\" '" + Path("nc.dbf") + "'", false);
    std::vector<double> onDisk;
    // As with the source's areas, but this marker, "AREA (Real) = ", has 14 characters.
    for (std::size_t at = disk.output.find("AREA (Real) = "); at != std::string::npos;
         at = disk.output.find("AREA (Real) = ", at + 1))
        onDisk.push_back(std::stod(disk.output.substr(at + 14)));
    ASSERT_EQ(onDisk.size(), 12u) << disk.output;
    for (std::size_t i = 0; i < features.size(); ++i) {
        const double kept = CALL(KVOGETREAL, &features[i], "AREA");
        // The wide tolerance judges the measurement. The narrow one on the next line asks whether
        // the library and GDAL read the same stored number.
        EXPECT_NEAR(kept, judged[i], judged[i] * 0.01) << Text(features[i], "NAME");
        EXPECT_NEAR(onDisk[i], kept, 1e-6) << Text(features[i], "NAME");
    }
    EXPECT_EQ(CALL(KVOCLOSEFILE, &table, &none), 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &map, &none), 0);
}

TEST(ScriptCalls, AQueryCombinedByAndKeepsTheIntersection)
{
    int32_t file = NewGeoFile("points.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Points");
    std::vector<int32_t> features;
    // Point i lies at (i, 0), so the x range of a rectangle tells directly which points it holds.
    for (int i = 1; i <= 10; ++i)
        features.push_back(AddFeature(layer, ("P" + std::to_string(i)).c_str(), {1, 1, double(i), 0.0},
                                      ("point " + std::to_string(i)).c_str()));
    std::vector<int32_t> layers{layer};
    TavorArray layerArray = ArrayOf(layers);
    const int32_t queryClass = 4;
    // op says how the records found meet those already in class 4: 0 replaces them, '&' keeps
    // those in both, '|' adds. It is a character code in an int32_t. The three calls below build
    // on one another, so their order matters.
    const auto byLocation = [&](double from, double to, int32_t op) {
        // The rectangle is least x, least y, greatest x, greatest y. Its edges lie halfway between
        // points, so it does not matter whether an edge counts as inside.
        std::vector<double> rect{from, -0.5, to, 0.5};
        TavorArray rectArray = ArrayOf(rect);
        EXPECT_EQ(CALL(KVOQUERYBYLOCATION, &kAll, &layerArray, &rectArray, &queryClass, &op, ""), 0)
            << LastErrorText();
    };
    const int32_t options = 0;
    byLocation(0.5, 6.5, 0);
    EXPECT_EQ(CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options), 6);
    // The rectangle holds points 4 to 10 and the class holds 1 to 6, so 4, 5 and 6 stay.
    byLocation(3.5, 10.5, '&');
    EXPECT_EQ(CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options), 3);
    // The count alone could be right with the wrong points in the class, so each point is asked
    // for.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(CALL(KVOINQUERY, &features[static_cast<std::size_t>(i - 1)], &queryClass), i >= 4 && i <= 6)
            << "point " << i;
    // '|' adds: the points 1 and 2 join.
    byLocation(0.5, 2.5, '|');
    EXPECT_EQ(CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options), 5);
    int32_t none = 0;
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);
}

TEST(ScriptCalls, NullShortAndOutOfRangeArgumentsGiveHostErrors)
{
    int32_t file = NewGeoFile("bad.zgx");
    const int32_t layer = NewLayer(file, kLine, "Lines");
    int32_t feature = AddFeature(layer, "L1", {1, 2, 0, 0, 1, 1}, "a line");
    std::vector<double> four(4, 0.0);
    // Announces two parts but holds only one, of a single point at (0, 0): the array ends where
    // the second part's count should be.
    std::vector<double> malformed{2, 1, 0, 0};
    // The same number of elements as `four`, but of 4 bytes each, so only the element size is
    // wrong.
    std::vector<int32_t> wrongElements(4, 0);
    TavorArray fourArray = ArrayOf(four);
    TavorArray malformedArray = ArrayOf(malformed);
    TavorArray wrongArray = ArrayOf(wrongElements);
    TavorArray longArray = ArrayOf(wrongElements);
    // Good data and a good element size; only the number of dimensions is spoiled.
    TavorArray noDimensions = ArrayOf(four);
    noDimensions.dimensions = 0;
    const int32_t count99 = 99;
    const int32_t countNegative = -3;
    const int32_t property35 = 35;
    const int32_t property4 = 4;
    const int32_t slot2 = 2;
    const int32_t slot7 = 7;
    const int32_t class1 = 1;
    const int32_t value2 = 2;
    const int32_t link4 = 4;
    const int32_t type3 = 3;
    const int32_t badFeature = 0x7FFFFF;
    // Three characters cannot hold the name "a line". The zeros show after the loop that the
    // refused call wrote nothing, not even a shortened text.
    std::array<char, 3> tiny{};
    TavorText tinyText{tiny.data(), static_cast<int32_t>(tiny.size())};
    // One bad call with the error number it must give and the text its message must start with,
    // which names the call. The calls are lambdas that capture the locals above by reference, so
    // the table is usable only inside this test.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        int32_t error;
        const char* prefix;
        // The empty default is found in any string, so the check on the detail passes by itself
        // for cases that give none.
        const char* detail = "";
    };
    const std::vector<Case> cases{
        {"a null feature", [&] { CALL(KVOGETINT, nullptr, "_ID"); }, 21507, "(GetInt) "},
        {"an unknown column", [&] { CALL(KVOGETINT, &feature, "NOSUCH"); }, 21606, "(GetInt) "},
        {"a feature that is none", [&] { CALL(KVOGETREAL, &badFeature, "_ID"); }, 21606, "(GetReal) "},
        {"a null column", [&] { CALL(KVOPUTINT, &feature, nullptr, &value2); }, 21606, "(PutInt) "},
        {"a count above the array", [&] { CALL(KVOPUTCOORDS, &feature, &count99, &fourArray); }, 21507,
         "(PutCoords) "},
        {"a negative count", [&] { CALL(KVOPUTCOORDS, &feature, &countNegative, &fourArray); }, 21507,
         "(PutCoords) "},
        {"a null count", [&] { CALL(KVOPUTCOORDS, &feature, nullptr, &fourArray); }, 21507, "(PutCoords) "},
        {"a null array", [&] { CALL(KVOPUTCOORDS, &feature, &kAll, nullptr); }, 21507, "(PutCoords) "},
        {"a wrong element size", [&] { CALL(KVOPUTCOORDS, &feature, &kAll, &wrongArray); }, 21507,
         "(PutCoords) "},
        {"an array without dimensions", [&] { CALL(KVOGETEXTENT, &feature, &noDimensions); }, 21507,
         "(GetExtent) "},
        {"a malformed coordinate array", [&] { CALL(KVOPUTCOORDS, &feature, &kAll, &malformedArray); }, 21507,
         "(PutCoords) ", "malformed coord array"},
        {"a text buffer too short", [&] { CALL(KVOGETSTRING, &feature, "_NAME", &tinyText); }, 21507,
         "(GetString) "},
        {"a null text buffer", [&] { CALL(KVOGETSTRING, &feature, "_NAME", nullptr); }, 21507,
         "(GetString) "},
        {"property 35", [&] { CALL(KVOQUERYLAYERINT, &layer, &property35); }, 21507, "(QueryLayerInt) "},
        {"a text property read as a number", [&] { CALL(KVOQUERYLAYERINT, &layer, &property4); }, 21507,
         "(QueryLayerInt) "},
        {"a property without a writer", [&] { CALL(KVOSETLAYERINT, &layer, &property4, &value2); }, 21507,
         "(SetLayerInt) "},
        {"a search never started", [&] { CALL(KVOFINDNEXT, &slot2); }, 21407, "(FindNext) ",
         "slot 2 holds no walk"},
        {"a search slot outside 0 to 2", [&] { CALL(KVOFINDNEXT, &slot7); }, 21407, "(FindNext) "},
        {"a query value of 2", [&] { CALL(KVOUPDATEQUERY, &feature, &class1, &value2); }, 21507,
         "(UpdateQuery) "},
        {"link option 4", [&] { CALL(KVOADDROW, &layer, "X", &link4); }, 21507, "(AddRow) ", "link option"},
        {"a project opened as a file", [&] { CALL(KVOOPENFILE, Path("x.zpr").c_str(), &value2, &longArray); },
         21527, "(OpenFile) "},
        {"layer type 3", [&] { CALL(KVONEWGEOLAYER, &file, &type3, "Dpoints", ""); }, 21524,
         "(NewGeoLayer) "},
        {"a null path", [&] { CALL(KVONEWGEOFILE, nullptr, "", ""); }, 21103, "(NewGeoFile) "},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(LastError(), c.error) << c.what << ": " << LastErrorText();
        // rfind with position 0 looks at the start of the text only, so this asks whether the
        // message begins with the prefix.
        EXPECT_EQ(LastErrorText().rfind(c.prefix, 0), 0u) << c.what << ": " << LastErrorText();
        EXPECT_NE(LastErrorText().find(c.detail), std::string::npos) << c.what << ": " << LastErrorText();
        // The next call starts clean.
        const int32_t recordsProperty = 0;
        // A good call must give its answer with error 0 right after a bad one. The count of 1 also
        // shows that no refused call, such as the row with link option 4, added a record.
        EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &recordsProperty), 1) << c.what;
        EXPECT_EQ(LastError(), 0) << c.what;
    }
    // Nothing was written by the failed calls: the buffer and the feature are as they were.
    EXPECT_EQ(tiny, (std::array<char, 3>{}));
    EXPECT_EQ(Coords(feature), (std::vector<double>{1, 2, 0, 0, 1, 1}));
    // An array too small for the coordinates is left alone, and the call says how many it needs.
    std::vector<double> small(5, -1.0);
    TavorArray smallArray = ArrayOf(small);
    // The line {1, 2, 0, 0, 1, 1} needs six numbers and the array holds five. Unlike a text buffer
    // that is too short, this is no error: the return value tells the script what size to ask
    // again with.
    EXPECT_EQ(CALL(KVOGETCOORDS, &feature, &smallArray), 6);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(small, std::vector<double>(5, -1.0));
    int32_t none = 0;
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);
}

namespace {

/// What a shell command prints.
std::string Output(const std::string& command)
{
    // The exit status is dropped, so a command that fails shows up only as text the caller misses
    // in its report.
    return TestRunCommand(command).output;
}

} // namespace

TEST(ScriptCalls, ATableDefinedAndFilledByAScriptIsReadByGdal)
{
    // The structure through the table-structure requests, the rows through the record calls.
    const int32_t structure = 0x01000000;
    const std::string path = Path("towns.dbf");
    ASSERT_EQ(CALL(KVOKVONEWTABLE, &structure, path.c_str()), 0) << LastErrorText();
    const int32_t first = 0;
    const int32_t last = 1;
    // The first text column is the table's key.
    ASSERT_EQ(CALL(KVOKVOADDCOLUMN, &structure, "ID", "", &first), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOKVOADDCOLUMN, &structure, "NAME", "", &last), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOKVOADDCOLUMN, &structure, "POP", "", &last), 0) << LastErrorText();
    const int32_t widthProperty = 3;
    const int32_t typeProperty = 2;
    const int32_t width = 20;
    const int32_t numeric = 5;
    ASSERT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, "NAME", &widthProperty, &width), 0) << LastErrorText();
    // Columns start as text: ID and NAME are given no type, and ogrinfo reports them as String.
    // POP needs its type set to take numbers.
    ASSERT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, "POP", &typeProperty, &numeric), 0) << LastErrorText();
    int32_t file = -1;
    // Accepting creates the table and gives its file handle. The cancel after it ends the editing
    // of the structure; while one is open, another cannot be opened.
    ASSERT_EQ(CALL(KVOKVOACCEPTTABLESTRUCT, &structure, &file), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOKVOCANCELTABLESTRUCT, &structure), 0);
    const int32_t none = 0;
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);

    // Defined by the script, the table opens again (one that was never defined is refused).
    std::vector<int32_t> layers(2, -1);
    TavorArray layerArray = ArrayOf(layers);
    int32_t reopened = CALL(KVOOPENFILE, path.c_str(), &none, &layerArray);
    ASSERT_EQ(LastError(), 0) << LastErrorText();
    ASSERT_GE(layers[0], 0);
    EXPECT_EQ(layers[1], -1);
    const int32_t tablePart = 2;
    const std::vector<std::pair<const char*, double>> towns{{"Coimbra", 106582}, {"Braga", 193333}};
    for (const auto& [name, population] : towns) {
        // The second argument becomes the row's key and lands in the ID column, which is why the
        // report is expected to show ID = Braga as well as NAME = Braga.
        const int32_t row = CALL(KVOADDROW, &layers[0], name, &tablePart);
        ASSERT_EQ(LastError(), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOPUTSTRING, &row, "NAME", name), 0) << LastErrorText();
        EXPECT_EQ(Text(row, "NAME"), name);
        EXPECT_EQ(CALL(KVOPUTREAL, &row, "POP", &population), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOGETREAL, &row, "POP"), population);
    }
    ASSERT_EQ(CALL(KVOCLOSEFILE, &reopened, &none), 0);

    // Run after the file is closed, so that GDAL reads the finished table.
    const std::string report = Output("ogrinfo -ro -al '" + path + "'");
    EXPECT_NE(report.find("Feature Count: 2"), std::string::npos) << report;
    EXPECT_NE(report.find("NAME (String) = Coimbra"), std::string::npos) << report;
    EXPECT_NE(report.find("NAME (String) = Braga"), std::string::npos) << report;
    EXPECT_NE(report.find("ID (String) = Braga"), std::string::npos) << report;
    // Only the value is looked for, without the type name that ogrinfo prints before it, so the
    // check does not hang on how GDAL classes the number.
    EXPECT_NE(report.find("= 193333"), std::string::npos) << report;
}

TEST(ScriptCalls, FilesAreSavedMergedAndKeptInMapFiles)
{
    int32_t file = NewGeoFile("wells.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Wells");
    AddFeature(layer, "W1", {1, 1, 5.5, 40.25}, "north well");
    AddFeature(layer, "W2", {1, 1, 5.75, 40.5}, "south well");
    const int32_t all = 0;
    const int32_t none = 0;
    // A copy of every record, the original staying open.
    ASSERT_EQ(CALL(KVOSAVEFILE, &file, Path("copy.zgx").c_str(), &all, &none), 0) << LastErrorText();
    EXPECT_TRUE(fs::exists(Path("copy.zgx")));
    // Merged back, the copy's records are appended under new keys.
    std::vector<const char*> names{"unused", nullptr};
    const std::string copy = Path("copy.zgx");
    names[0] = copy.c_str();
    TavorArray namesArray = ArrayOf(names);
    const int32_t one = 1;
    // The copy has the same keys, W1 and W2, as the open file. With this option its two records
    // are added beside them, which gives 2 + 2 = 4.
    const int32_t append = 0x100;
    ASSERT_EQ(CALL(KVOMERGEGEOFILE, &file, &one, &namesArray, &append), 0) << LastErrorText();
    const int32_t recordsProperty = 0;
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &recordsProperty), 4);
    // A source of another kind is refused by name before anything is merged.
    names[0] = "table.dbf";
    EXPECT_EQ(CALL(KVOMERGEGEOFILE, &file, &one, &namesArray, &append), -1);
    EXPECT_EQ(LastError(), 21527);
    EXPECT_NE(LastErrorText().find("table.dbf"), std::string::npos) << LastErrorText();
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &recordsProperty), 4);

    // A map file keeps the open file; reading it back opens it again.
    const std::string map = Path("wells.map");
    const int32_t everything = -1;
    ASSERT_EQ(CALL(KVOSAVEMAPFILE, map.c_str(), "wells", &everything), 0) << LastErrorText();
    EXPECT_TRUE(fs::exists(map));
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);
    ASSERT_EQ(CALL(KVOLOADMAPFILE, map.c_str(), &everything), 0) << LastErrorText();
    const int32_t fullName = 5;
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    int32_t found = -1;
    // Loading may give the layer another number, so numbers 0 to 31 are tried and the full name
    // decides: the file's name in capitals, a colon and the layer's name. The buffer is looked at
    // only when the call succeeded, since a number without a layer leaves an old text in it.
    for (int32_t id = 0; id < 32 && found < 0; ++id)
        if (CALL(KVOQUERYLAYERSTRING, &id, &fullName, &text) == 0 &&
            std::string(buffer.data()) == "WELLS:Wells")
            found = id;
    EXPECT_GE(found, 0) << "the map file's layer";
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &found, &recordsProperty), 4);
    // A new map file starts an empty project of that name.
    ASSERT_EQ(CALL(KVONEWMAPFILE, "fresh.map", "nothing yet"), 0) << LastErrorText();
    // 0 is also the right answer for a layer without records, so it is the error number that shows
    // the layer is gone.
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &found, &recordsProperty), 0);
    EXPECT_EQ(LastError(), 21524) << "the map file's layer is gone";
}

TEST(ScriptCalls, MenuItemsAnswerTheirStateAndText)
{
    const int32_t print = 1108;
    const int32_t status = CALL(KVOMENUITEMSTATUS, &print);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    // Bit 8 of the status is set for a command that is present in the menu.
    EXPECT_NE(status & 8, 0) << "a command below the recent files is present";
    const int32_t outside = 1000;
    // A status of 0 is a possible answer too; the error is what marks 1000 as no menu command.
    EXPECT_EQ(CALL(KVOMENUITEMSTATUS, &outside), 0);
    EXPECT_EQ(LastError(), 21507);
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    const int32_t position = 0;
    EXPECT_EQ(CALL(KVOMENUITEMTEXT, &outside, &position, &text), -1);
    EXPECT_EQ(LastError(), 21507);
    EXPECT_EQ(buffer[0], '\0');

    // No file was opened in this home: the recently-used entries are there but not present.
    const int32_t recent = 1221;
    EXPECT_EQ(CALL(KVOMENUITEMSTATUS, &recent) & 8, 0);
    EXPECT_EQ(LastError(), 0) << LastErrorText();

    // Undo's text is made as the menu opens: the mnemonic goes where the script puts it.
    const int32_t undo = 1113;
    // Bit 4 marks a command whose text is made as the menu opens. It is checked first because the
    // text call refuses a command without it, as Open shows at the end.
    ASSERT_NE(CALL(KVOMENUITEMSTATUS, &undo) & 4, 0);
    ASSERT_EQ(CALL(KVOMENUITEMTEXT, &undo, &position, &text), 0) << LastErrorText();
    const std::string first(buffer.data());
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], '&');
    EXPECT_EQ(first.find('&', 1), std::string::npos);
    const int32_t second = 1;
    ASSERT_EQ(CALL(KVOMENUITEMTEXT, &undo, &second, &text), 0) << LastErrorText();
    // The position counts the characters before the mnemonic mark. If the first answer were
    // "&Undo", position 1 would have to give "U&ndo", put together here from "U", "&" and "ndo".
    EXPECT_EQ(std::string(buffer.data()), first.substr(1, 1) + "&" + first.substr(2));
    // The first answer's length counts the mark, so it is one more than the text's own length: for
    // "&Undo" the position would be 5 in a text of four characters, past its end.
    const auto beyond = static_cast<int32_t>(first.size());
    EXPECT_EQ(CALL(KVOMENUITEMTEXT, &undo, &beyond, &text), -1);
    EXPECT_EQ(LastError(), 21507);
    // Open's text never changes: it has none to give.
    const int32_t open = 1101;
    EXPECT_EQ(CALL(KVOMENUITEMTEXT, &open, &position, &text), -1);
    EXPECT_EQ(LastError(), 21507);
}

namespace {

/// The 87 calls of the two families (the 44 of the first, the 43 requests of the second), as the
/// host declares them.
constexpr std::array<const char*, 87> kAllCalls{
    "KVOMENUITEMSTATUS",
    "KVOMENUITEMTEXT",
    "KVOGETINT",
    "KVOGETREAL",
    "KVOGETSTRING",
    "KVOPUTINT",
    "KVOPUTREAL",
    "KVOPUTSTRING",
    "KVOADDROW",
    "KVODELETEROW",
    "KVOUNDELETEROW",
    "KVOGETCOORDS",
    "KVOPUTCOORDS",
    "KVOGETEXTENT",
    "KVOQUERYLAYERINT",
    "KVOQUERYLAYERSTRING",
    "KVOSETLAYERINT",
    "KVOSETLAYERSTRING",
    "KVOQUERYLAYERLIST",
    "KVOSETLAYERLIST",
    "KVOSETCOLUMNINT",
    "KVOSETCOLUMNSTRING",
    "KVOGETQUERYEXTENT",
    "KVOCOUNTQUERY",
    "KVOINQUERY",
    "KVOUPDATEQUERY",
    "KVOCOMBINEQUERY",
    "KVOFINDFIRST",
    "KVOFINDNEXT",
    "KVOQUERYBYLOCATION",
    "KVOQUERYBYVALUE",
    "KVOMERGEGEOFILE",
    "KVOMERGETABLEFILE",
    "KVOOPENFILE",
    "KVOSAVEFILE",
    "KVOSAVEMAPFILE",
    "KVOLOADMAPFILE",
    "KVONEWGEOFILE",
    "KVOCLOSEFILE",
    "KVONEWMAPFILE",
    "KVOLINKTABLE",
    "KVOUNLINKTABLE",
    "KVOMAKEPOINTTABLE",
    "KVONEWGEOLAYER",
    "KVOSEXECMENUA",
    "KVOSEXECMENUB",
    "KVOSINVALIDATEFRAME",
    "KVOSINVALIDATERECT",
    "KVOSQUERYEVENT",
    "KVOSREGISTEREVENT",
    "KVOSEXECTOOL",
    "KVOLIGHTFEATURE",
    "KVOLIGHTSELECTED",
    "KVOMAPDISTANCE",
    "KVOPOINTRELATIVE",
    "KVOSLAYRFOO",
    "KVOSEXPREVAL",
    "KVOSGETSTRING",
    "KVOSPUTSTRING",
    "KVOSGETINT",
    "KVOSPUTINT",
    "KVOSGETREAL",
    "KVOSPUTREAL",
    "KVOSSEEKFILE",
    "KVOSSORTDISTANCE",
    "KVOSENUMCOLUMNS",
    "KVOSSETMBR",
    "KVOSGETMBR",
    "KVOSEXECDLG",
    "KVOSPUTDLGLYRLIST",
    "KVOSPUTDLGLONG",
    "KVOSPUTDLGREAL",
    "KVOSPUTDLGSTRING",
    "KVOSGETDLGLYRLIST",
    "KVOSGETDLGLONG",
    "KVOSGETDLGREAL",
    "KVOSGETDLGSTRING",
    "KVOKVOADDCOLUMN",
    "KVOKVOREMOVECOLUMN",
    "KVOKVOOPENTABLESTRUCT",
    "KVOKVOACCEPTTABLESTRUCT",
    "KVOKVOENUMCOLUMNS",
    "KVOKVONEWTABLE",
    "KVOKVOCANCELTABLESTRUCT",
    "KVOKVOCOPYTABLESTRUCT",
    "KVOKVOSETCOLUMNSTRING",
    "KVOKVOSETCOLUMNINT",
};

// The calls read numbers through pointers, so these constants are objects whose address can be
// passed. kNone serves wherever 0 means no option, in closing and saving, and opens a file for
// writing.
constexpr int32_t kNone = 0;
constexpr int32_t kFirst = 0;
constexpr int32_t kLast = 1;
constexpr int32_t kTablePart = 2;
constexpr int32_t kTypeProperty = 2;
constexpr int32_t kKeyProperty = 26;
constexpr int32_t kNumberType = 5;
constexpr int32_t kRecordsProperty = 0;

/// A reference of one layer: the layer becomes item 1 of the session list, which holds it alone.
int32_t OneLayer(int32_t list, int32_t layer)
{
    // A reference holds the list in its top byte and the item below it: list 2 as a whole is
    // 0x02000000, and its item 1 is 0x02000001.
    const int32_t whole = list << 24;
    const int32_t on = 1;
    int32_t member = 0;
    // Asked before adding, so that calling this twice for the same layer and list, as the
    // restructuring test does, leaves the list as it is. Item 1 is this layer only while the list
    // holds no other, so give each layer its own list number.
    CALL(KVOQUERYLAYERLIST, &whole, &layer, &member);
    if (member == 0)
        CALL(KVOSETLAYERLIST, &whole, &layer, &on);
    return whole | 1;
}

/// A table of the script's own: a key column ID and the named number columns, filled with one
/// row a key; its layer (`file` receives its file).
int32_t NewTable(const std::string& name, const std::vector<const char*>& numbers,
                 const std::vector<std::string>& keys, int32_t& file)
{
    // The steps depend on each other: the structure is begun, given its columns, accepted and
    // cancelled, then the new file is closed and opened again. Accepting gives a file but no layer
    // number; the opening gives both.
    const int32_t structure = 0x01000000;
    const std::string path = Path(name);
    EXPECT_EQ(CALL(KVOKVONEWTABLE, &structure, path.c_str()), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOKVOADDCOLUMN, &structure, "ID", "", &kFirst), 0) << LastErrorText();
    // Wide enough for coordinates in degrees, with six decimals.
    const int32_t widthProperty = 3;
    const int32_t decimalsProperty = 4;
    // Twelve characters with six decimals hold a value such as -122.419416, which takes eleven.
    const int32_t width = 12;
    const int32_t decimals = 6;
    for (const char* column : numbers) {
        EXPECT_EQ(CALL(KVOKVOADDCOLUMN, &structure, column, "", &kLast), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, column, &kTypeProperty, &kNumberType), 0);
        EXPECT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, column, &widthProperty, &width), 0);
        EXPECT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, column, &decimalsProperty, &decimals), 0);
    }
    EXPECT_EQ(CALL(KVOKVOSETCOLUMNSTRING, &structure, "ID", &kKeyProperty, "ID"), 0) << LastErrorText();
    int32_t created = -1;
    EXPECT_EQ(CALL(KVOKVOACCEPTTABLESTRUCT, &structure, &created), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOKVOCANCELTABLESTRUCT, &structure), 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &created, &kNone), 0);
    // A table opens as one layer, so one entry is enough.
    std::vector<int32_t> layers(1, -1);
    TavorArray array = ArrayOf(layers);
    file = CALL(KVOOPENFILE, path.c_str(), &kNone, &array);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    // The rows get their keys only; the number columns wait for the tests to fill them.
    for (const std::string& key : keys)
        CALL(KVOADDROW, &layers[0], key.c_str(), &kTablePart);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    return layers[0];
}

std::string RequestText(const std::function<int32_t(TavorText*)>& call)
{
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    EXPECT_EQ(call(&text), 0) << LastErrorText();
    std::string value = buffer.data();
    // Cuts the trailing blanks: "ID   " becomes "ID". For a text of blanks alone find_last_not_of
    // gives npos, npos + 1 wraps to 0 and the whole text is erased, so the callers that stop at an
    // empty answer stop there too.
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

} // namespace

// Only looks the names up and calls nothing. EXPECT lets the loop go on, so one run lists every
// missing export.
TEST(ScriptCalls, EveryCallIsExported)
{
    for (const char* name : kAllCalls)
        EXPECT_NE(dlsym(Lib().handle, name), nullptr) << name;
}

TEST(ScriptCalls, RecordsAreDeletedRecalledSoughtAndWrittenByColumnName)
{
    int32_t file = NewGeoFile("spots.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Spots");
    const std::vector<int32_t> spots{AddFeature(layer, "P1", {1, 1, 1, 1}, "alpha"),
                                     AddFeature(layer, "P2", {1, 1, 2, 2}, "beta"),
                                     AddFeature(layer, "P3", {1, 1, 3, 3}, "gamma")};
    // A deleted record leaves the count at once; recalled, it is back.
    EXPECT_EQ(CALL(KVODELETEROW, &spots[1], &kLinkGeo), 0) << LastErrorText();
    // The deleted record is still addressed by its old feature number, which the recall below
    // needs.
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), 2);
    EXPECT_EQ(CALL(KVOUNDELETEROW, &spots[1], &kLinkGeo), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), 3);

    // Seeking: the first, one on from it, the last.
    const int32_t spotsRef = OneLayer(2, layer);
    // The feature goes both ways: the seek starts from it and writes its result there. Mode 0 goes
    // to the first record, mode 1 moves count records on from the given one, and mode 2 goes to
    // the last, so seek(1, 1, spots[0]) gives spots[1].
    const auto seek = [&](int32_t count, int32_t mode, int32_t from) {
        int32_t feature = from;
        EXPECT_EQ(CALL(KVOSSEEKFILE, &spotsRef, &count, &mode, &feature), 0) << LastErrorText();
        return feature;
    };
    EXPECT_EQ(seek(0, 0, -1), spots[0]);
    EXPECT_EQ(seek(1, 1, spots[0]), spots[1]);
    EXPECT_EQ(seek(0, 2, -1), spots[2]);

    // The columns of a table, in order, through the request that lists them.
    int32_t tableFile = -1;
    const int32_t table = NewTable("spotvalues.dbf", {"COUNT", "SHARE"}, {"P1", "P2"}, tableFile);
    const int32_t tableRef = OneLayer(3, table);
    const int32_t anyClass = 0xFFFF;
    const int32_t anyType = 126;
    std::vector<std::string> columns;
    // Each answer is the question for the next column: an empty name asks for the first, and an
    // empty answer ends the list. RequestText works in a buffer of its own, so the name being
    // asked about is intact until the call is over.
    for (std::string previous;;) {
        previous = RequestText([&](TavorText* name) {
            return CALL(KVOSENUMCOLUMNS, &tableRef, previous.c_str(), &anyClass, &anyType, name);
        });
        if (previous.empty())
            break;
        columns.push_back(previous);
        // Ends the loop if the request kept answering with the same name.
        ASSERT_LT(columns.size(), 10u);
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"ID", "COUNT", "SHARE"}));

    // Columns by name through the requests, each read back as written. A table's rows are
    // sought (the query walks take geographic layers only).
    int32_t firstRow = -1;
    const int32_t zero = 0;
    const int32_t firstMode = 0;
    const int32_t lastMode = 2;
    EXPECT_EQ(CALL(KVOSSEEKFILE, &tableRef, &zero, &firstMode, &firstRow), 0) << LastErrorText();
    int32_t lastRow = -1;
    EXPECT_EQ(CALL(KVOSSEEKFILE, &tableRef, &zero, &lastMode, &lastRow), 0) << LastErrorText();
    ASSERT_NE(firstRow, lastRow);
    const std::vector<int32_t> rows{firstRow, lastRow};
    const int32_t seven = 7;
    const double half = 250;
    EXPECT_EQ(CALL(KVOSPUTINT, &rows[0], "COUNT", &seven), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOSPUTREAL, &rows[0], "SHARE", &half), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOSPUTSTRING, &rows[1], "COUNT", "12"), 0) << LastErrorText();
    int32_t count = 0;
    double share = 0;
    EXPECT_EQ(CALL(KVOSGETINT, &rows[0], "COUNT", &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(CALL(KVOSGETREAL, &rows[0], "SHARE", &share), 0);
    EXPECT_EQ(share, 250);
    // The first family reads the same numbers.
    EXPECT_EQ(CALL(KVOGETINT, &rows[0], "COUNT"), 7);
    EXPECT_EQ(CALL(KVOGETREAL, &rows[0], "SHARE"), 250);
    EXPECT_EQ(RequestText([&](TavorText* t) { return CALL(KVOSGETSTRING, &rows[1], "COUNT", t); }), "12");

    // A column made read-only refuses both families' writes; a text property changes nothing.
    const int32_t readOnlyProperty = 5;
    const int32_t on = 1;
    EXPECT_EQ(CALL(KVOSETCOLUMNINT, &table, "COUNT", &readOnlyProperty, &on), 0) << LastErrorText();
    // The two families refuse the same write with different numbers: the requests give 22299, the
    // first family 21201. The value 7 read afterwards shows that neither wrote.
    EXPECT_EQ(CALL(KVOSPUTINT, &rows[0], "COUNT", &on), -1);
    EXPECT_EQ(LastError(), 22299);
    EXPECT_EQ(CALL(KVOPUTINT, &rows[0], "COUNT", &on), -1);
    EXPECT_EQ(LastError(), 21201) << LastErrorText();
    EXPECT_EQ(CALL(KVOGETINT, &rows[0], "COUNT"), 7);
    const int32_t nameProperty = 9;
    EXPECT_EQ(CALL(KVOSETCOLUMNSTRING, &table, "COUNT", &nameProperty, "RENAMED"), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOGETINT, &rows[0], "COUNT"), 7);

    EXPECT_EQ(CALL(KVOCLOSEFILE, &tableFile, &kNone), 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, BuiltInColumnsAreNumbersTextColumnsTakeNumbersAndASeekStopsAtTheEnd)
{
    int32_t file = NewGeoFile("squares.zgx");
    const int32_t layer = NewLayer(file, kRegion, "Squares");
    // A square of one degree a side, from (10, 40) to (11, 41).
    const int32_t square = AddFeature(layer, "S1", {1, 5, 10, 40, 11, 40, 11, 41, 10, 41, 10, 40}, "one");
    ASSERT_EQ(LastError(), 0) << LastErrorText();
    // The built-in columns read as the expression language reads them.
    for (const char* column : {"_AREA", "_CENTX", "_CENTY"}) {
        const double value = CALL(KVOGETREAL, &square, column);
        EXPECT_EQ(LastError(), 0) << column << ": " << LastErrorText();
        const std::string evaluated =
            RequestText([&](TavorText* t) { return CALL(KVOSEXPREVAL, &square, column, t); });
        // The expression's answer has been through text, so a small difference is allowed: for a
        // centre near 10.5 about 0.00001. An empty answer is read as "nan", which no tolerance
        // accepts, so it fails the check instead of making std::stod throw.
        EXPECT_NEAR(value, std::stod(evaluated.empty() ? "nan" : evaluated), std::abs(value) * 1e-6 + 1e-9)
            << column;
        double second = -1;
        EXPECT_EQ(CALL(KVOSGETREAL, &square, column, &second), 0) << column << ": " << LastErrorText();
        EXPECT_EQ(second, value) << column;
    }
    EXPECT_GT(CALL(KVOGETREAL, &square, "_AREA"), 0);

    // A number written into a text column is written as its text, by either family.
    const int32_t fortyTwo = 42;
    EXPECT_EQ(CALL(KVOSPUTINT, &square, "_NAME", &fortyTwo), 0) << LastErrorText();
    EXPECT_EQ(Text(square, "_NAME"), "42");
    const int32_t seven = 7;
    EXPECT_EQ(CALL(KVOPUTINT, &square, "_NAME", &seven), 0) << LastErrorText();
    EXPECT_EQ(Text(square, "_NAME"), "7");
    const double half = 2.5;
    EXPECT_EQ(CALL(KVOSPUTREAL, &square, "_NAME", &half), 0) << LastErrorText();
    EXPECT_EQ(Text(square, "_NAME"), "2.5");

    // Skipping past the last record fails and leaves the script's feature as it was, so that a
    // loop that skips until a failure ends.
    const int32_t second = AddFeature(layer, "S2", {1, 5, 20, 40, 21, 40, 21, 41, 20, 41, 20, 40}, "two");
    const int32_t ref = OneLayer(2, layer);
    const int32_t one = 1;
    const int32_t skip = 1;
    int32_t at = -1;
    const int32_t first = 0;
    const int32_t none = 0;
    ASSERT_EQ(CALL(KVOSSEEKFILE, &ref, &none, &first, &at), 0) << LastErrorText();
    int visited = 1;
    // With two records the first seek counts 1, the skip to S2 makes 2, and the next skip fails
    // and ends the loop. The bound of 10 only guards against a seek that never fails. No library
    // call follows the failed one before its error is checked.
    while (CALL(KVOSSEEKFILE, &ref, &one, &skip, &at) == 0 && visited < 10)
        ++visited;
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(at, second) << "the last record stays the script's";
    EXPECT_EQ(LastError(), 22299) << LastErrorText();
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, QueriesByValueAreCombinedAndHaveAnExtent)
{
    int32_t file = NewGeoFile("marks.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Marks");
    AddFeature(layer, "M1", {1, 1, 1.5, 1.25}, "alpha");
    const int32_t beta = AddFeature(layer, "M2", {1, 1, 2.5, 2.25}, "beta");
    AddFeature(layer, "M3", {1, 1, 3.5, 3.25}, "gamma");
    std::vector<int32_t> layers{layer};
    TavorArray layerArray = ArrayOf(layers);
    const int32_t four = 4;
    const int32_t five = 5;
    const int32_t options = 0;
    const int32_t replace = 0;
    const auto countOf = [&](int32_t queryClass) {
        return CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options);
    };
    // By the name index, then kept to those of a second value: none is both.
    EXPECT_EQ(CALL(KVOQUERYBYVALUE, &kAll, &layerArray, "Name", "beta", &four, &replace, ""), 0)
        << LastErrorText();
    EXPECT_EQ(countOf(4), 1);
    EXPECT_EQ(CALL(KVOINQUERY, &beta, &four), 1);
    // Class 4 holds beta alone and the new search finds gamma alone, so keeping what is in both
    // leaves nothing.
    const int32_t keep = '&';
    EXPECT_EQ(CALL(KVOQUERYBYVALUE, &kAll, &layerArray, "Name", "gamma", &four, &keep, ""), 0);
    EXPECT_EQ(countOf(4), 0);

    // Combined: fill, copy, not, clear.
    const struct
    {
        // The steps run in order and each uses what the one before left: 1 fills class 4 with the
        // three records, '=' copies them to class 5, '~' turns class 5 into its opposite, none of
        // three, and 0 empties class 4.
        int32_t target, source, op, expected;
    } steps[] = {{4, 4, 1, 3}, {5, 4, '=', 3}, {5, 5, '~', 0}, {4, 4, 0, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(CALL(KVOCOMBINEQUERY, &kAll, &layerArray, &step.target, &step.source, &step.op), 0)
            << "operator " << step.op << ": " << LastErrorText();
        EXPECT_EQ(countOf(step.target), step.expected) << "operator " << step.op;
    }

    // The rectangle of every record, and of one.
    std::vector<double> extent(4, 0.0);
    TavorArray extentArray = ArrayOf(extent);
    const int32_t all = 0;
    EXPECT_EQ(CALL(KVOGETQUERYEXTENT, &kAll, &layerArray, &all, &extentArray), 0) << LastErrorText();
    // Halves and quarters are exact in binary, so the rectangle can be compared with == and needs
    // no tolerance. It is least x, least y, greatest x, greatest y.
    EXPECT_EQ(extent, (std::vector<double>{1.5, 1.25, 3.5, 3.25}));
    const int32_t in = 1;
    // The '~' step left class 5 empty, so beta becomes its only member and the rectangle shrinks
    // to beta's point.
    EXPECT_EQ(CALL(KVOUPDATEQUERY, &beta, &five, &in), 0);
    EXPECT_EQ(CALL(KVOGETQUERYEXTENT, &kAll, &layerArray, &five, &extentArray), 0) << LastErrorText();
    EXPECT_EQ(extent, (std::vector<double>{2.5, 2.25, 2.5, 2.25}));
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, ExpressionsReachTheMapScaleThatStartUpInstalls)
{
    int32_t file = NewGeoFile("scale.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Spots");
    const int32_t spot = AddFeature(layer, "S1", {1, 1, 1.5, 1.25}, "spot");
    // Without the display's part of the language's host, MAPSCALE gives the missing number.
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    ASSERT_EQ(CALL(KVOSEXPREVAL, &spot, "IIF(MAPSCALE(1) < 1.0E30, 'scaled', 'missing')", &text), 0)
        << LastErrorText();
    EXPECT_STREQ(buffer.data(), "scaled");
    ASSERT_EQ(CALL(KVOSEXPREVAL, &spot, "STR(MAPINSET(), 1)", &text), 0) << LastErrorText();
    EXPECT_STREQ(buffer.data(), "0") << "nothing is being drawn";
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, LayerListsAndTextPropertiesAreSetAndAsked)
{
    int32_t file = NewGeoFile("labels.zgx");
    const int32_t layer = NewLayer(file, kRegion, "Labelled");
    const int32_t labelProperty = 21;
    EXPECT_EQ(CALL(KVOSETLAYERSTRING, &layer, &labelProperty, "_NAME"), 0) << LastErrorText();
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    EXPECT_EQ(CALL(KVOQUERYLAYERSTRING, &layer, &labelProperty, &text), 0) << LastErrorText();
    EXPECT_STREQ(buffer.data(), "_NAME");
    const int32_t fullName = 5;
    EXPECT_EQ(CALL(KVOSETLAYERSTRING, &layer, &fullName, "x"), -1) << "a property without a writer";
    EXPECT_EQ(LastError(), 21507);

    // Membership of session list 6: on, asked, off, asked; a second "off" changes nothing.
    const int32_t list = 6 << 24;
    const int32_t on = 1;
    const int32_t off = 0;
    int32_t member = -1;
    EXPECT_EQ(CALL(KVOQUERYLAYERLIST, &list, &layer, &member), 0) << LastErrorText();
    EXPECT_EQ(member, 0);
    EXPECT_EQ(CALL(KVOSETLAYERLIST, &list, &layer, &on), 0);
    EXPECT_EQ(CALL(KVOQUERYLAYERLIST, &list, &layer, &member), 0);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(CALL(KVOSETLAYERLIST, &list, &layer, &off), 0);
    EXPECT_EQ(CALL(KVOSETLAYERLIST, &list, &layer, &off), -1);
    EXPECT_EQ(CALL(KVOQUERYLAYERLIST, &list, &layer, &member), 0);
    EXPECT_EQ(member, 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, TablesAreRestructuredMergedAndMadePointTables)
{
    int32_t sitesFile = -1;
    const int32_t sites = NewTable("sites.dbf", {"X", "Y"}, {"S1", "S2"}, sitesFile);
    int32_t moreFile = -1;
    const int32_t more = NewTable("moresites.dbf", {"X", "Y", "DEPTH"}, {"S3"}, moreFile);

    // A structure opened from a table lists its columns; another table's are appended; one goes.
    const int32_t structure = OneLayer(4, sites);
    const int32_t moreRef = OneLayer(5, more);
    ASSERT_EQ(CALL(KVOKVOOPENTABLESTRUCT, &structure), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOKVOOPENTABLESTRUCT, &structure), -1) << "one structure at a time";
    const int32_t anyClass = 2 | 4 | 8 | 64; // the key, Y, X and other columns
    const int32_t anyType = 126;
    // Gives the name of the column after the one named, and an empty string after the last.
    const auto next = [&](const char* column) {
        return RequestText([&](TavorText* name) {
            return CALL(KVOKVOENUMCOLUMNS, &structure, column, &anyClass, &anyType, name);
        });
    };
    EXPECT_EQ(next("ID"), "X");
    EXPECT_EQ(next("Y"), "");
    const int32_t append = 1;
    const int32_t flags = 2;
    EXPECT_EQ(CALL(KVOKVOCOPYTABLESTRUCT, &structure, &moreRef, &append, &flags, nullptr), 0)
        << LastErrorText();
    // The other table has an X and a Y as well, so the check is only that something now follows Y,
    // whatever name it was given.
    EXPECT_NE(next("Y"), "");
    EXPECT_EQ(CALL(KVOKVOREMOVECOLUMN, &structure, "X"), 0) << LastErrorText();
    EXPECT_EQ(next("ID"), "Y");
    EXPECT_EQ(CALL(KVOKVOREMOVECOLUMN, &structure, "X"), -1) << "a column that is gone";
    // The edits were made on the structure alone. Cancelled without being accepted, they leave the
    // table as it was: X is still there when the rows are filled below.
    EXPECT_EQ(CALL(KVOKVOCANCELTABLESTRUCT, &structure), 0);

    // The other table's rows are merged into the first, which gains its DEPTH column.
    EXPECT_EQ(CALL(KVOCLOSEFILE, &moreFile, &kNone), 0);
    const std::string source = Path("moresites.dbf");
    std::vector<const char*> names{source.c_str()};
    TavorArray namesArray = ArrayOf(names);
    const int32_t one = 1;
    const int32_t newColumns = 1;
    const int32_t mergeOption = 0x100; // appended under new keys
    ASSERT_EQ(CALL(KVOMERGETABLEFILE, &sitesFile, &one, &namesArray, &newColumns, &mergeOption), 0)
        << LastErrorText();
    // The two rows of the table, S1 and S2, and S3 from the other.
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &sites, &kRecordsProperty), 3);

    // X and Y make it a table of points; only a plain table with both columns is made one.
    const std::vector<int32_t> rows = [&] {
        std::vector<int32_t> found;
        const int32_t sitesRef = OneLayer(4, sites);
        // The first round goes to the first record with mode 0 and step 0; the later rounds move
        // one on from the row just found. Three rounds are right for the two own rows and the
        // merged one.
        for (int32_t row = -1, mode = 0, step = 0; found.size() < 3; mode = 1, step = 1) {
            EXPECT_EQ(CALL(KVOSSEEKFILE, &sitesRef, &step, &mode, &row), 0) << LastErrorText();
            found.push_back(row);
        }
        return found;
    }();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The rows get x = 10.25, 11.25 and 12.25 with the same y, so the third row's rectangle
        // below must be the point (12.25, 45.5).
        const double x = 10.25 + static_cast<double>(i);
        const double y = 45.5;
        EXPECT_EQ(CALL(KVOPUTREAL, &rows[i], "X", &x), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOPUTREAL, &rows[i], "Y", &y), 0) << LastErrorText();
    }
    // Tried before the good call, which also shows that a refused attempt does not stop the table
    // from being made one of points afterwards.
    EXPECT_EQ(CALL(KVOMAKEPOINTTABLE, &sites, "X", "NOSUCH", "LL"), -1);
    EXPECT_EQ(LastError(), 21105) << LastErrorText();
    EXPECT_NE(LastErrorText().find("NOSUCH"), std::string::npos) << LastErrorText();
    EXPECT_EQ(CALL(KVOMAKEPOINTTABLE, &sites, "X", "Y", "LL"), 0) << LastErrorText();
    std::vector<double> extent(4, 0.0);
    TavorArray extentArray = ArrayOf(extent);
    EXPECT_EQ(CALL(KVOGETEXTENT, &rows[2], &extentArray), 0) << LastErrorText();
    EXPECT_EQ(extent, (std::vector<double>{12.25, 45.5, 12.25, 45.5}));
    int32_t geoFile = NewGeoFile("notatable.zgx");
    const int32_t geo = NewLayer(geoFile, kPoint, "Points");
    EXPECT_EQ(CALL(KVOMAKEPOINTTABLE, &geo, "X", "Y", "LL"), -1);
    EXPECT_EQ(LastError(), 21524) << LastErrorText();
    EXPECT_EQ(CALL(KVOCLOSEFILE, &geoFile, &kNone), 0);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &sitesFile, &kNone), 0);
}

/// The bytes of a file.
std::string Bytes(const std::string& path)
{
    std::error_code error;
    std::string bytes(static_cast<std::size_t>(fs::file_size(path, error)), '\0');
    // Binary mode and the full size make the string an exact image of the file, so that == shows
    // whether a single byte has changed.
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

/// A copy of the states sample in the test's folder; its path.
std::string CopyStates(const std::string& name)
{
    // The sample is four files that belong together. Copying them keeps the tests from writing in
    // the system directory, and their names there stay as they are but for the new stem.
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_states" + ext, Path(name + ext),
                      fs::copy_options::overwrite_existing);
    return Path(name + ".zgx");
}

/// Opens a file through the script interface: its handle, and its first layer in `layer`.
int32_t OpenThroughScript(const std::string& path, int32_t flags, int32_t& layer)
{
    // Eight entries, of which only the first is handed on; it is -1 if the file gave no layer. The
    // flags are 0 to open for writing and 1 for reading only.
    std::vector<int32_t> layers(8, -1);
    TavorArray array = ArrayOf(layers);
    const int32_t file = CALL(KVOOPENFILE, path.c_str(), &flags, &array);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    layer = layers[0];
    return file;
}

/// The records of the layer that a search of its whole extent finds through its spatial index, as
/// drawing finds them.
int32_t FoundByLocation(int32_t layer, int32_t queryClass = 4)
{
    // Replaces whatever was in queryClass, a side effect that one test uses to select every
    // record. Fewer records found than the layer counts means that the spatial index has missed
    // some.
    std::vector<int32_t> layers{layer};
    TavorArray layerArray = ArrayOf(layers);
    // The extent of every record, which the records' rectangles all meet.
    std::vector<double> plane(4, 0.0);
    TavorArray rect = ArrayOf(plane);
    const int32_t every = 0;
    EXPECT_EQ(CALL(KVOGETQUERYEXTENT, &kAll, &layerArray, &every, &rect), 0) << LastErrorText();
    const int32_t replace = 0;
    const int32_t options = 0;
    EXPECT_EQ(CALL(KVOQUERYBYLOCATION, &kAll, &layerArray, &rect, &queryClass, &replace, ""), 0)
        << LastErrorText();
    return CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options);
}

TEST(ScriptCalls, SavingThreeSelectedStatesAndGoingOnLeavesTheMapOnTheNewFileOfThree)
{
    const std::string original = CopyStates("allstates");
    const std::string before = Bytes(original);
    int32_t layer = -1;
    int32_t file = OpenThroughScript(original, 0, layer);
    const int32_t states = CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty);
    // With three states or fewer, a file of three could not be told from the whole.
    ASSERT_GT(states, 3);
    const int32_t queryClass = 1;
    const int32_t in = 1;
    const std::vector<int32_t> all = Walk({layer});
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(CALL(KVOUPDATEQUERY, &all[i], &queryClass, &in), 0) << LastErrorText();
    const std::string three = Path("three.zgx");
    // With this option the open file and layer go on in the file just written, so the same numbers
    // now show three records.
    const int32_t goOn = 0x10;
    ASSERT_EQ(CALL(KVOSAVEFILE, &file, three.c_str(), &queryClass, &goOn), 0) << LastErrorText();

    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), 3) << "the layer shows the new file";
    EXPECT_EQ(FoundByLocation(layer), 3);
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0) << LastErrorText();
    // Compared after the close, when nothing is left to be written to either file.
    EXPECT_EQ(Bytes(original), before) << "the old file is as it was";
    file = OpenThroughScript(three, 1, layer);
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), 3);
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
    file = OpenThroughScript(original, 1, layer);
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), states);
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, ASeparateCopyOfAGeographicFileOpensReadOnlyAndFindsEveryFeature)
{
    int32_t layer = -1;
    int32_t file = OpenThroughScript(CopyStates("states"), 0, layer);
    const int32_t states = CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty);
    // Saved by a query class, the copy is written record by record.
    const int32_t selection = 1;
    // Does two things: it checks the search, and it leaves every record in class 1, the class the
    // save below goes by.
    ASSERT_EQ(FoundByLocation(layer, selection), states);
    const std::string copy = Path("statecopy.zgx");
    ASSERT_EQ(CALL(KVOSAVEFILE, &file, copy.c_str(), &selection, &kNone), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
    const int32_t readOnly = 1;
    file = OpenThroughScript(copy, readOnly, layer);
    ASSERT_GE(file, 0);
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &kRecordsProperty), states);
    EXPECT_EQ(FoundByLocation(layer), states);
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, DialogSettingsTakeRealsAndLayerLists)
{
    int32_t file = NewGeoFile("chosen.zgx");
    const int32_t first = NewLayer(file, kPoint, "First");
    const int32_t second = NewLayer(file, kRegion, "Second");
    const int32_t noLayer = 0;
    // The buffer dialog's source, a one-layer control, through layer references: the second layer
    // (item 2 of list 7) goes in, and comes back as list 8's only layer.
    const int32_t from = 7 << 24;
    const int32_t to = 8 << 24;
    const int32_t on = 1;
    CALL(KVOSETLAYERLIST, &from, &first, &on);
    CALL(KVOSETLAYERLIST, &from, &second, &on);
    // 0x07000002, the second item of list 7: `second`, because it was added after `first`.
    const int32_t secondItem = from | 2;
    EXPECT_EQ(CALL(KVOSPUTDLGLYRLIST, &noLayer, "CrBuffer.Source", &secondItem), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOSPUTDLGLYRLIST, &noLayer, "CrBuffer.Source", &from), -1) << "two layers for one";
    // Still gives the second layer, so the refused call with two layers has not disturbed the
    // value put in before it.
    EXPECT_EQ(CALL(KVOSGETDLGLYRLIST, &noLayer, "CrBuffer.Source", &to), 0) << LastErrorText();
    int32_t member = 0;
    EXPECT_EQ(CALL(KVOQUERYLAYERLIST, &to, &second, &member), 0);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(CALL(KVOQUERYLAYERLIST, &to, &first, &member), 0);
    EXPECT_EQ(member, 0);
    int32_t source = -1;
    EXPECT_EQ(CALL(KVOSGETDLGLONG, &noLayer, "CrBuffer.Source", &source), 0);
    EXPECT_EQ(source, second);
    // A real: the aggregation's distance.
    const double distance = 2.75;
    double back = 0;
    EXPECT_EQ(CALL(KVOSPUTDLGREAL, &noLayer, "AggByLoc.Distance", &distance), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOSGETDLGREAL, &noLayer, "AggByLoc.Distance", &back), 0) << LastErrorText();
    EXPECT_EQ(back, distance);
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

TEST(ScriptCalls, IgnoredRequestsMapPointsAndTheEventRecord)
{
    // Kept for old scripts: they read nothing and succeed.
    EXPECT_EQ(CALL(KVOSINVALIDATEFRAME, nullptr), 0);
    EXPECT_EQ(CALL(KVOSINVALIDATERECT, nullptr, nullptr), 0);
    EXPECT_EQ(CALL(KVOLIGHTFEATURE, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LastError(), 0);
    // The event record has no writer: its words are 0.
    intptr_t record = 0;
    // Started at -1, so that a 0 afterwards must have been written by the call.
    int32_t words[3] = {-1, -1, -1};
    EXPECT_EQ(CALL(KVOSQUERYEVENT, &record, &words[0], &words[1], &words[2]), 0);
    EXPECT_NE(record, 0);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(CALL(KVOSQUERYEVENT, nullptr, &words[0], &words[1], &words[2]), -1);

    // A point 0 away is the point; one 100 away is that far.
    const TavorPoint denver{-104990000, 39740000};
    const double zero = 0;
    const double hundred = 100;
    const double east = 90;
    TavorPoint there{};
    EXPECT_EQ(CALL(KVOPOINTRELATIVE, &denver, &zero, &east, &there), 0) << LastErrorText();
    EXPECT_NEAR(there.x, denver.x, 2);
    EXPECT_NEAR(there.y, denver.y, 2);
    EXPECT_EQ(CALL(KVOPOINTRELATIVE, &denver, &hundred, &east, &there), 0) << LastErrorText();
    // The distance comes back in the distance unit of the preferences: kilometres.
    double distance = 0;
    EXPECT_EQ(CALL(KVOMAPDISTANCE, &denver, &there, &distance), 0);
    // The distance goes in as miles and comes back as kilometres: 100 × 1.609344 = 160.9344, with
    // about half a percent allowed.
    EXPECT_NEAR(distance, 100 * 1.609344, 0.8);

    // Zoom to Selection through the request that runs enabled commands only: with nothing
    // selected nothing zooms (and the request succeeds all the same); with a selection it zooms.
    int32_t file = NewGeoFile("zoom.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Zoom");
    AddFeature(layer, "Z1", {1, 1, 1, 1}, "one");
    const int32_t far = AddFeature(layer, "Z2", {1, 1, 40, 30}, "two");
    const int32_t mapFrame = 0;
    const auto mapExtent = [&] {
        std::vector<double> extent(4, 0.0);
        TavorArray array = ArrayOf(extent);
        EXPECT_EQ(CALL(KVOSGETMBR, &mapFrame, &array), 0) << LastErrorText();
        return extent;
    };
    std::vector<double> whole{-5, -5, 50, 40};
    TavorArray wholeArray = ArrayOf(whole);
    EXPECT_EQ(CALL(KVOSSETMBR, &mapFrame, &wholeArray), 0) << LastErrorText();
    // Read back instead of taken from `whole`, so the comparisons hold even if the map fits the
    // rectangle to the shape of its frame.
    const std::vector<double> before = mapExtent();
    const int32_t zoomToSelection = 1138;
    EXPECT_EQ(CALL(KVOSEXECMENUB, &zoomToSelection), 0) << LastErrorText();
    EXPECT_EQ(mapExtent(), before);
    const int32_t selection = 1;
    const int32_t in = 1;
    EXPECT_EQ(CALL(KVOUPDATEQUERY, &far, &selection, &in), 0);
    EXPECT_EQ(CALL(KVOSEXECMENUB, &zoomToSelection), 0) << LastErrorText();
    const std::vector<double> after = mapExtent();
    EXPECT_NE(after, before);
    // The least and greatest x stand at 0 and 2, the least and greatest y at 1 and 3; the selected
    // point (40, 30) has to lie between them.
    EXPECT_TRUE(after[0] <= 40 && 40 <= after[2] && after[1] <= 30 && 30 <= after[3])
        << after[0] << " " << after[1] << " " << after[2] << " " << after[3];
    EXPECT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0);
}

namespace {

/// The layers' full names from the bottom of the draw order up, as layer property 6 gives them.
std::vector<std::string> DrawOrder(const std::vector<int32_t>& layers)
{
    const int32_t position = 6;
    const int32_t fullName = 5;
    // Each name goes to the place its layer gives, so `layers` must be the open layers, complete:
    // with one left out, a position could reach past the end.
    std::vector<std::string> order(layers.size());
    for (int32_t layer : layers) {
        const int32_t at = CALL(KVOQUERYLAYERINT, &layer, &position);
        std::array<char, TAVOR_TEXT_SIZE> buffer{};
        TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
        EXPECT_EQ(CALL(KVOQUERYLAYERSTRING, &layer, &fullName, &text), 0) << LastErrorText();
        if (at < 0 || at >= static_cast<int32_t>(order.size()))
            return {"position " + std::to_string(at) + " of " + buffer.data()};
        order[static_cast<std::size_t>(at)] = buffer.data();
    }
    return order;
}

} // namespace

TEST(ScriptCalls, TheDrawOrderIsMovedAndKeptThroughAMapFile)
{
    std::vector<int32_t> files;
    std::vector<int32_t> layers;
    for (const char* name : {"bottom", "middle", "top"}) {
        files.push_back(NewGeoFile(std::string(name) + ".zgx"));
        layers.push_back(NewLayer(files.back(), kRegion, name));
    }
    using Names = std::vector<std::string>;
    // New layers come in on top, so at first the order is the order of making.
    ASSERT_EQ(DrawOrder(layers), (Names{"BOTTOM:bottom", "MIDDLE:middle", "TOP:top"}));
    // Writing the position moves the layer down by the value.
    const int32_t position = 6;
    const int32_t two = 2;
    // The top layer stands at position 2; moved down by two it comes to 0, and the other two each
    // move up one.
    ASSERT_EQ(CALL(KVOSETLAYERINT, &layers[2], &position, &two), 0) << LastErrorText();
    const Names moved{"TOP:top", "BOTTOM:bottom", "MIDDLE:middle"};
    ASSERT_EQ(DrawOrder(layers), moved);

    const std::string map = Path("order.map");
    const int32_t everything = -1;
    ASSERT_EQ(CALL(KVOSAVEMAPFILE, map.c_str(), "order", &everything), 0) << LastErrorText();
    for (int32_t& file : files)
        ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &kNone), 0) << LastErrorText();
    ASSERT_EQ(CALL(KVOLOADMAPFILE, map.c_str(), &everything), 0) << LastErrorText();
    // The layers come back, perhaps under other numbers, in the order they were saved in.
    std::vector<int32_t> reopened;
    const int32_t fullName = 5;
    // Takes every layer that is open, so a file left open by another test would show up in the
    // order below.
    for (int32_t id = 0; id < 32; ++id) {
        std::array<char, TAVOR_TEXT_SIZE> buffer{};
        TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
        if (CALL(KVOQUERYLAYERSTRING, &id, &fullName, &text) == 0)
            reopened.push_back(id);
    }
    EXPECT_EQ(DrawOrder(reopened), moved);
    // The files opened by the map file have no handles in this test; starting an empty project
    // makes their layers go.
    ASSERT_EQ(CALL(KVONEWMAPFILE, "empty.map", ""), 0) << LastErrorText();
}
