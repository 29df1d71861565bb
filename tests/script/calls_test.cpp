// The record, property, query and file calls as a script client sees them: libtavor.so is loaded
// with dlopen, started with SDLLINIT for a script client on the off-screen platform, and driven
// only through its exported C interface.
#include "cmd/tavorscript.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The library, loaded and started once for the whole program: a library starts once per load.
struct Library
{
    void* handle = nullptr;
    fs::path dir;

    template <typename F> F* Get(const char* name) const
    {
        auto* f = reinterpret_cast<F*>(dlsym(handle, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
};

Library& Lib()
{
    static Library lib;
    return lib;
}

#define CALL(name, ...) (*Lib().Get<decltype(name)>(#name))(__VA_ARGS__)

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Library& lib = Lib();
        // Paths of the calls are at most 79 characters: a short folder of its own.
        lib.dir = fs::path("/tmp") / ("tvs-" + std::to_string(::getpid()));
        fs::remove_all(lib.dir);
        fs::create_directories(lib.dir / "home");
        setenv("HOME", (lib.dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (lib.dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (lib.dir / "data").c_str(), 1);
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        lib.handle = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        static char program[] = "calls_test";
        static char* argv[] = {program, nullptr};
        ASSERT_NE(CALL(SDLLINIT, 0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 1, argv), nullptr);
    }
    void TearDown() override
    {
        CALL(SDLLTERM);
        fs::remove_all(Lib().dir);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

int32_t LastError()
{
    return CALL(TavorLastError);
}

std::string LastErrorText()
{
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    CALL(TavorLastErrorText, &text);
    return buffer.data();
}

std::string Path(const std::string& name)
{
    return (Lib().dir / name).string();
}

/// A one-dimensional host array over a vector.
template <typename T> TavorArray ArrayOf(std::vector<T>& v)
{
    TavorArray a{};
    a.data = v.data();
    a.elementSize = static_cast<int32_t>(sizeof(T));
    a.dimensions = 1;
    a.bounds[0] = {0, static_cast<int32_t>(v.size()) - 1};
    return a;
}

constexpr int32_t kAll = -8;
constexpr int32_t kLinkGeo = 1;
constexpr int32_t kLine = 1;
constexpr int32_t kRegion = 0;
constexpr int32_t kPoint = 2;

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
    const int32_t feature = CALL(KVOADDROW, &layer, key, &link);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    TavorArray array = ArrayOf(coords);
    EXPECT_EQ(CALL(KVOPUTCOORDS, &feature, &kAll, &array), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOPUTSTRING, &feature, "_NAME", name), 0) << LastErrorText();
    return feature;
}

std::vector<double> Coords(int32_t feature)
{
    std::vector<double> coords(64, -1.0);
    TavorArray array = ArrayOf(coords);
    const int32_t size = CALL(KVOGETCOORDS, &feature, &array);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    coords.resize(static_cast<std::size_t>(size));
    return coords;
}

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
    const std::vector<std::vector<double>> lines{
        {2, 2, -122.419416, 37.774929, -122.4, 37.8, 3, 1.000001, 2.5, 1.25, 2.75, 1.5, 3.000001},
        {1, 3, 10.123456, -20.654321, 10.2, -20.7, 10.3, -20.8},
    };
    const std::vector<double> park{2, 4,    0,    0,    0,   1,   1,   1,    0,   0,
                                   4, 0.25, 0.25, 0.25, 0.5, 0.5, 0.5, 0.25, 0.25};
    AddFeature(roads, "R1", lines[0], "Main street");
    AddFeature(roads, "R2", lines[1], "Harbour road");
    AddFeature(parks, "P1", park, "Town park");
    const int32_t none = 0;
    ASSERT_EQ(CALL(KVOCLOSEFILE, &file, &none), 0);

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

TEST(ScriptCalls, AQueryCombinedByAndKeepsTheIntersection)
{
    int32_t file = NewGeoFile("points.zgx");
    const int32_t layer = NewLayer(file, kPoint, "Points");
    std::vector<int32_t> features;
    for (int i = 1; i <= 10; ++i)
        features.push_back(AddFeature(layer, ("P" + std::to_string(i)).c_str(), {1, 1, double(i), 0.0},
                                      ("point " + std::to_string(i)).c_str()));
    std::vector<int32_t> layers{layer};
    TavorArray layerArray = ArrayOf(layers);
    const int32_t queryClass = 4;
    const auto byLocation = [&](double from, double to, int32_t op) {
        std::vector<double> rect{from, -0.5, to, 0.5};
        TavorArray rectArray = ArrayOf(rect);
        EXPECT_EQ(CALL(KVOQUERYBYLOCATION, &kAll, &layerArray, &rectArray, &queryClass, &op, ""), 0)
            << LastErrorText();
    };
    const int32_t options = 0;
    byLocation(0.5, 6.5, 0);
    EXPECT_EQ(CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options), 6);
    byLocation(3.5, 10.5, '&');
    EXPECT_EQ(CALL(KVOCOUNTQUERY, &kAll, &layerArray, &queryClass, &options), 3);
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
    std::vector<double> malformed{2, 1, 0, 0};
    std::vector<int32_t> wrongElements(4, 0);
    TavorArray fourArray = ArrayOf(four);
    TavorArray malformedArray = ArrayOf(malformed);
    TavorArray wrongArray = ArrayOf(wrongElements);
    TavorArray longArray = ArrayOf(wrongElements);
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
    std::array<char, 3> tiny{};
    TavorText tinyText{tiny.data(), static_cast<int32_t>(tiny.size())};
    struct Case
    {
        const char* what;
        std::function<void()> call;
        int32_t error;
        const char* prefix;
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
        {"a search never started", [&] { CALL(KVOFINDNEXT, &slot2); }, 21407, "(FindNext) "},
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
        EXPECT_EQ(LastErrorText().rfind(c.prefix, 0), 0u) << c.what << ": " << LastErrorText();
        EXPECT_NE(LastErrorText().find(c.detail), std::string::npos) << c.what << ": " << LastErrorText();
        // The next call starts clean.
        const int32_t recordsProperty = 0;
        EXPECT_EQ(CALL(KVOQUERYLAYERINT, &layer, &recordsProperty), 1) << c.what;
        EXPECT_EQ(LastError(), 0) << c.what;
    }
    // Nothing was written by the failed calls: the buffer and the feature are as they were.
    EXPECT_EQ(tiny, (std::array<char, 3>{}));
    EXPECT_EQ(Coords(feature), (std::vector<double>{1, 2, 0, 0, 1, 1}));
    // An array too small for the coordinates is left alone, and the call says how many it needs.
    std::vector<double> small(5, -1.0);
    TavorArray smallArray = ArrayOf(small);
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
    std::string output;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        output += chunk.data();
    ::pclose(pipe);
    return output;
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
    ASSERT_EQ(CALL(KVOKVOSETCOLUMNINT, &structure, "POP", &typeProperty, &numeric), 0) << LastErrorText();
    int32_t file = -1;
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
        const int32_t row = CALL(KVOADDROW, &layers[0], name, &tablePart);
        ASSERT_EQ(LastError(), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOPUTSTRING, &row, "NAME", name), 0) << LastErrorText();
        EXPECT_EQ(Text(row, "NAME"), name);
        EXPECT_EQ(CALL(KVOPUTREAL, &row, "POP", &population), 0) << LastErrorText();
        EXPECT_EQ(CALL(KVOGETREAL, &row, "POP"), population);
    }
    ASSERT_EQ(CALL(KVOCLOSEFILE, &reopened, &none), 0);

    const std::string report = Output("ogrinfo -ro -al '" + path + "'");
    EXPECT_NE(report.find("Feature Count: 2"), std::string::npos) << report;
    EXPECT_NE(report.find("NAME (String) = Coimbra"), std::string::npos) << report;
    EXPECT_NE(report.find("NAME (String) = Braga"), std::string::npos) << report;
    EXPECT_NE(report.find("ID (String) = Braga"), std::string::npos) << report;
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
    for (int32_t id = 0; id < 32 && found < 0; ++id)
        if (CALL(KVOQUERYLAYERSTRING, &id, &fullName, &text) == 0 &&
            std::string(buffer.data()) == "WELLS:Wells")
            found = id;
    EXPECT_GE(found, 0) << "the map file's layer";
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &found, &recordsProperty), 4);
    // A new map file starts an empty project of that name.
    ASSERT_EQ(CALL(KVONEWMAPFILE, "fresh.map", "nothing yet"), 0) << LastErrorText();
    EXPECT_EQ(CALL(KVOQUERYLAYERINT, &found, &recordsProperty), 0);
    EXPECT_EQ(LastError(), 21524) << "the map file's layer is gone";
}

TEST(ScriptCalls, MenuItemsAnswerTheirStateAndText)
{
    const int32_t print = 1108;
    const int32_t status = CALL(KVOMENUITEMSTATUS, &print);
    EXPECT_EQ(LastError(), 0) << LastErrorText();
    EXPECT_NE(status & 8, 0) << "a command below the recent files is present";
    const int32_t outside = 1000;
    EXPECT_EQ(CALL(KVOMENUITEMSTATUS, &outside), 0);
    EXPECT_EQ(LastError(), 21507);
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), static_cast<int32_t>(buffer.size())};
    const int32_t position = 0;
    EXPECT_EQ(CALL(KVOMENUITEMTEXT, &outside, &position, &text), -1);
    EXPECT_EQ(LastError(), 21507);
    EXPECT_EQ(buffer[0], '\0');
}
