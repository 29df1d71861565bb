// make-geofile end to end: the counties made into a geographic file set and a linked table that the
// map database opens as one pair and that GDAL reads; public files (tests/data) whose features link
// to rows equal to GDAL's reading of the source, and whose areas and lengths agree with
// SpatiaLite's geodesic measures; bad ids, projected files and a feature over the point limit
// refused before anything is written.
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/expr.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/units.h"
#include "workspace/start.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <optional>
#include <shapefil.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// TAVOR_SOURCE_DIR must be a string literal, since it is joined to the next one at compile time.
// The trailing slash lets the tests append a file name directly.
const std::string kData = TAVOR_SOURCE_DIR "/tools/geofile/tests/data/";

/// Runs a command; its exit status and what it wrote to standard output and error.
int RunCommand(const std::string& command, std::string& output)
{
    // Cleared before anything can fail, so a caller that reuses its string never sees the text of
    // an earlier run.
    output.clear();
    // popen gives only standard output, so standard error is merged into it and messages are found
    // whichever stream they went to. The command passes through the shell, which is why callers
    // put paths in single quotes.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer{};
    // fread returns 0 at the end of the output, which ends the loop. Appending by length keeps a
    // last, partly filled buffer exact.
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // pclose waits for the command and gives a wait status, not an exit code. A command ended by a
    // signal yields -1, as does a pipe that could not be opened, so neither can pass for the 0, 1
    // or 2 that the tests expect.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The features that ogrinfo prints for a query or a whole layer, each a map of field to text
/// (nulls left out).
std::vector<std::map<std::string, std::string>> OgrFeatures(const std::string& arguments)
{
    std::string out;
    // A failed ogrinfo gives an empty list, which the callers notice because they assert the
    // number of features before using one.
    if (RunCommand("ogrinfo -ro -q " + arguments, out) != 0)
        return {};
    std::vector<std::map<std::string, std::string>> features;
    std::size_t at = 0;
    while (at < out.size()) {
        // The last line may have no newline: find then gives npos, the minimum turns it into the
        // size of the text, and the step past it ends the loop.
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        // Each such line starts a new map. The line itself then fails the test for two leading
        // blanks below and adds no field.
        if (line.starts_with("OGRFeature("))
            features.emplace_back();
        // For "  NAME (String) = Ashe" the first " (" is at 6, so the name is the 4 characters
        // from 2, and the value starts 4 past the ") = ". Taking the first match of each leaves a
        // value that itself contains these marks whole.
        const std::size_t paren = line.find(" ("), equals = line.find(") = ");
        // The check for an empty list comes first because features.back() below needs an element.
        // Leaving nulls out means that a loop over a map meets only real values, and that at()
        // throws for a null column.
        if (features.empty() || !line.starts_with("  ") || paren == std::string::npos ||
            equals == std::string::npos || line.compare(equals + 4, std::string::npos, "(null)") == 0)
            continue;
        features.back()[line.substr(2, paren - 2)] = line.substr(equals + 4);
    }
    return features;
}

std::optional<double> NumberOf(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    double value = 0;
    // One past the last character that is not a blank. The early return above guarantees that
    // there is one, so the search cannot give npos here.
    const char* end = text.data() + text.find_last_not_of(' ') + 1;
    const auto [stop, failure] = std::from_chars(text.data() + first, end, value);
    return failure == std::errc() && stop == end ? std::optional<double>(value) : std::nullopt;
}

/// Whether a value read through the map database equals the judge's text: as numbers when both
/// are numbers (to the source's 15 digits), else as texts without their trailing blanks.
bool SameValue(std::string ours, const std::string& judge)
{
    const auto a = NumberOf(ours), b = NumberOf(judge);
    // The tolerance is absolute up to 1 and relative above it: 1e-9 for 0.5, but 0.002 for
    // 2,000,000. Since "1825" and "1825.000" are equal here, a caller that cares how a number is
    // written must check that separately.
    if (a && b)
        return std::fabs(*a - *b) <= 1e-9 * std::max(1.0, std::fabs(*b));
    // For a text of blanks alone the search gives npos, and adding 1 wraps it to 0, so the whole
    // text is erased. Only our side is trimmed; the judge's text is compared as it stands.
    ours.erase(ours.find_last_not_of(' ') + 1);
    return ours == judge;
}

/// The files a directory holds.
std::vector<std::string> FilesIn(const fs::path& dir)
{
    // The order of directory entries is unspecified, so the result suits a test for emptiness or
    // membership, not one of order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// Gives each test an empty scratch directory and, on request, an open map database. The helpers
// share state and need an order of calls: OpenDatabase sets db_, OpenPair then sets layer_, and
// only after both can Text look up a column.
class MakeGeofile : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory. Removing it first clears what an interrupted run with the same id may have
        // left.
        dir_ = fs::temp_directory_path() / ("make-geofile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // The database is closed before its files are deleted. db_ is null in a test that never
        // called OpenDatabase, and then there is nothing to stop.
        if (db_)
            CloseDatabase();
        fs::remove_all(dir_);
    }

    // Starts the message file, the coordinate kit and the workspace before creating the database;
    // CloseDatabase takes the database, workspace and message file down in reverse. The function
    // returns void because the ASSERT macros need that.
    void OpenDatabase()
    {
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        WksStart();
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
    }

    void CloseDatabase()
    {
        // The files are closed while the database still exists, and only then is its ownership
        // handed over to be destroyed.
        DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksStop();
        MsgFileClose();
    }

    /// Opens a made pair, the geographic file and then its table linked to it; the features.
    std::vector<FeatureHandle> OpenPair(const std::string& stem)
    {
        // EXPECT is used in this function because ASSERT cannot appear in one that returns a
        // value. A failure therefore returns an empty list, and the caller's assertion on the
        // number of features stops the test.
        const FileHandle file = DbOpenFile(*db_, (dir_ / (stem + ".zgx")).string(), 0);
        EXPECT_TRUE(file.Valid()) << ErrCodeFull().value;
        const FileHandle table = DbOpenFile(*db_, (dir_ / (stem + ".dbf")).string(), 0);
        EXPECT_TRUE(table.Valid()) << ErrCodeFull().value;
        // The commit runs only when both handles are valid, as the conditions are evaluated from
        // left to right.
        if (!file.Valid() || !table.Valid() || DbFailed(DbCommitFile(*db_, table)))
            return {};
        // Remembers the geographic file's layer, not the table's, so that later lookups by Text go
        // through the feature to its linked row. Opening another pair replaces it.
        layer_ = LyrFileLayer(*db_, file.value);
        EXPECT_EQ(LyrGetLinked(*db_, layer_), LyrFileLayer(*db_, table.value));
        std::vector<FeatureHandle> features;
        RecordIterator it;
        // The walk is limited to this one layer, so pairs opened earlier in the same database add
        // no features. Callers match the result by position with the source's records, so its
        // order matters as well as its length.
        const LayerId layers[] = {layer_};
        for (FeatureHandle f = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); f.Valid();
             f = DbNextRecord(*db_, it))
            features.push_back(f);
        return features;
    }

    /// A column of a feature's layer or of its linked row, as text; "?" when it cannot be read.
    std::string Text(FeatureHandle f, const std::string& column)
    {
        const FieldId field = DbFindField(*db_, layer_, column);
        // The buffer starts as zeros and is read as a text up to its first zero byte.
        std::array<std::uint8_t, 256> bytes{};
        if (!field.Valid() ||
            DbGetValue(*db_, f, field, bytes, static_cast<std::int32_t>(ValueType::Text)) == -1)
            return "?";
        return reinterpret_cast<const char*>(bytes.data());
    }

    /// The value of an expression for a feature; NaN when it is not a number.
    double Number(FeatureHandle f, const std::string& expression)
    {
        std::string value;
        // NaN makes any EXPECT_NEAR on the result fail, so an expression that cannot be evaluated
        // is not mistaken for a measure of 0.
        if (DbEvalRecord(*db_, f, expression, kExprQuiet, value, kExprValueMax) != ExprType::Number)
            return std::nan("");
        double x = 0;
        // A numeric result arrives as the raw bytes of a double inside the string; copying them
        // out avoids reading a double through a character pointer.
        std::memcpy(&x, value.data(), sizeof x);
        return x;
    }

    // Runs the tool with its output placed in the scratch directory, returning the printed text
    // and setting `status` to the exit code. `args` is left unquoted so that the shell splits it
    // into separate options.
    std::string Make(const std::string& shp, const std::string& out, const std::string& args, int& status)
    {
        std::string output;
        status = RunCommand(
            std::string(MAKE_GEOFILE) + " '" + shp + "' '" + (dir_ / out).string() + "' " + args, output);
        return output;
    }

    fs::path dir_;
    std::unique_ptr<MapDatabase> db_;
    LayerId layer_;
};

// Works on a database of its own rather than db_, so TearDown does not close it and the test does
// that itself before GDAL reads the table.
TEST_F(MakeGeofile, CountiesOpenInTheMapDatabaseAndTheirTableInGdal)
{
    int status = -1;
    const std::string output =
        Make(TAVOR_SOURCE_DIR "/samples/us_counties.shp", "counties.zgx", "--id FIPS --name NAME", status);
    ASSERT_EQ(status, 0) << output;

    ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
    ErrSetSilent(ErrSilence::Silent);
    CrdKitStart(TAVOR_SYSTEM_DIR);
    WksStart();
    auto db = DbCreateDatabase(nullptr);
    ASSERT_TRUE(db);
    const FileHandle file = DbOpenFile(*db, (dir_ / "counties.zgx").string(), 0);
    ASSERT_TRUE(file.Valid()) << ErrCodeFull().value;
    FileProp prop;
    ASSERT_EQ(DbGetFileProp(*db, file, FileAttribute::Records, prop, 4), 0);
    EXPECT_EQ(prop.number, 3107);
    ASSERT_EQ(DbGetFileProp(*db, file, FileAttribute::CoordSysName, prop, 10), 0);
    EXPECT_EQ(prop.text, "LL");
    // The first county keeps its key, name and outline.
    FileSlot* slot = DbFileSlotGet(*db, file);
    ASSERT_NE(slot, nullptr);
    const GeoFileHandle h{slot->engine};
    // The reads below name no record, so they depend on this move to record 0.
    ASSERT_EQ(BfGoto(*db->geo, h, 0), 0);
    std::string key, name;
    BfGetColumnText(*db->geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Id)), key);
    BfGetColumnText(*db->geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name)), name);
    // A county's FIPS code has five digits, some starting with 0 ("01001"); a key that had passed
    // through a number would lose that zero and be shorter.
    EXPECT_EQ(key.size(), 5u);
    EXPECT_FALSE(name.empty());
    ShapeList shape;
    ASSERT_GE(BfGetShape(*db->geo, h, shape), 0);
    EXPECT_GT(ShapePartCount(shape), 0);

    // The table opens linked to the counties' layer: every county reads its UNEMP through its
    // feature, 981 above 10 and one blank.
    const FileHandle linked = DbOpenFile(*db, (dir_ / "counties.dbf").string(), 0);
    ASSERT_TRUE(linked.Valid()) << ErrCodeFull().value;
    ASSERT_FALSE(DbFailed(DbCommitFile(*db, linked)));
    const LayerId layer = LyrFileLayer(*db, file.value);
    EXPECT_EQ(LyrGetLinked(*db, layer), LyrFileLayer(*db, linked.value));
    EXPECT_EQ(LyrGetType(*db, layer), static_cast<int>(LayerType::Region));
    const FieldId unemp = DbFindField(*db, layer, "UNEMP");
    ASSERT_TRUE(unemp.Valid());
    int features = 0, above = 0, blank = 0;
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle f = DbWalkByIndex(*db, IndexId{0}, layers, kNoRecordSet, it);
    for (; f.Valid(); f = DbNextRecord(*db, it)) {
        ++features;
        std::array<std::uint8_t, 8> bytes{};
        // Format 0 delivers the value as the 8 bytes of a double, unlike the text format that the
        // fixture's Text asks for. The result -2 is counted as a blank, and the value is compared
        // only when the result is 0.
        const int r = DbGetValue(*db, f, unemp, bytes, 0);
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        blank += r == -2 ? 1 : 0;
        above += r == 0 && value > 10 ? 1 : 0;
    }
    // The loop stops at any invalid handle, so this confirms that it reached the end of the walk
    // rather than stopping early.
    EXPECT_EQ(f.value, kWalkEnd);
    EXPECT_EQ(features, 3107);
    EXPECT_EQ(above, 981);
    EXPECT_EQ(blank, 1);
    EXPECT_EQ(DbCloseFile(*db, linked), DbResult::Ok);
    EXPECT_EQ(DbCloseFile(*db, file), DbResult::Ok);
    DbDestroyDatabase(nullptr, std::move(db));
    WksStop();
    MsgFileClose();

    std::string out;
    const std::string table = (dir_ / "counties.dbf").string();
    ASSERT_EQ(
        RunCommand("ogrinfo -ro -q -sql \"SELECT COUNT(*) FROM counties WHERE UNEMP > 10\" '" + table + "'",
                   out),
        0);
    EXPECT_NE(out.find("= 981"), std::string::npos) << out;
    ASSERT_EQ(
        RunCommand("ogrinfo -ro -q -sql \"SELECT NAME FROM counties WHERE UNEMP IS NULL\" '" + table + "'",
                   out),
        0);
    EXPECT_NE(out.find("Oglala Lakota"), std::string::npos) << out;
    // Searching again from one past the first match finds nothing only if a single feature was
    // printed, so the blank county is the only null.
    EXPECT_EQ(out.find("OGRFeature(counties):", out.find("OGRFeature(counties):") + 1), std::string::npos)
        << out;
}

TEST_F(MakeGeofile, AFeatureOverThePointLimitFailsTheRunByName)
{
    const std::string shp = (dir_ / "big.shp").string();
    SHPHandle h = SHPCreate(shp.c_str(), SHPT_POLYGON);
    DBFHandle d = DBFCreate(shp.c_str());
    ASSERT_TRUE(h && d);
    DBFAddField(d, "ID", FTString, 4, 0);
    DBFAddField(d, "NAME", FTString, 16, 0);
    std::vector<double> x, y;
    // Both ends of the count lie at angle 0, which closes the ring, and counting down makes it
    // clockwise, as a shapefile's outer ring is. The loop gives kGeoMaxUnits + 1 points: with a
    // limit of 4096 that is 4097 points and 1 part, the 4098 in the expected message.
    for (int i = kGeoMaxUnits; i >= 0; --i) {
        x.push_back(std::cos(2 * std::numbers::pi * i / kGeoMaxUnits));
        y.push_back(std::sin(2 * std::numbers::pi * i / kGeoMaxUnits));
    }
    SHPObject* o =
        SHPCreateSimpleObject(SHPT_POLYGON, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    // The index -1 appends the shape, here as record 0, so the attributes must go to row 0. The
    // tool's message counts from 1 and calls it feature 1.
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(d, 0, 0, "X1");
    DBFWriteStringAttribute(d, 0, 1, "Huge Lake");
    // Closing completes the headers and the index on disk, so both handles must be closed before
    // the tool reads the files.
    SHPClose(h);
    DBFClose(d);

    int status = -1;
    const std::string output = Make(shp, "out.zgx", "--id ID --name NAME", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("feature 1 (Huge Lake) has 4098 points and parts"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir_ / "out.zgx"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dbf"));

    // An output beside the input with its name would overwrite the input's table: refused.
    const auto before = fs::file_size(dir_ / "big.dbf");
    Make(shp, "big.zgx", "--id ID --name NAME", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(fs::file_size(dir_ / "big.dbf"), before);

    // Without --id the command line itself is wrong: the usage text comes first in the output, and
    // the status is 2, apart from the 1 of a refused input.
    EXPECT_EQ(Make(shp, "big.zgx", "--name NAME", status).find("usage"), 0u);
    EXPECT_EQ(status, 2);
}

TEST_F(MakeGeofile, EachKindOfBadIdAndAProjectedFileAreRefusedBeforeAnythingIsWritten)
{
    // The projected tracts once more without their .prj: their coordinates give them away.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(kData + "ny_tracts" + ext, dir_ / (std::string("bare_tracts") + ext));
    const std::string bare = (dir_ / "bare_tracts.shp").string();
    // The scratch directory already holds the copied tracts, so the outputs get an empty one of
    // their own, where any file at all is a failure.
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    struct Case
    {
        std::string input, arguments;
        std::vector<std::string> said;
    };
    // One case for each reason: ids missing, too long or repeated, then a projected system known
    // from the .prj and one known only from the coordinates. The long and repeated ids also check
    // that three examples are listed before "..." while the count covers all of them, such as 5
    // ids over the 16 characters.
    const Case cases[] = {
        {kData + "world_some.shp",
         "--id iso_a2",
         {"the column iso_a2 cannot be the id", "2 features have no id: records 6, 7",
          "present, unique and at most 16 characters", "--id"}},
        {kData + "world_some.shp",
         "--id name_long",
         {"5 ids are longer than 16 characters",
          "\"Dominican Republic\" (18), \"Equatorial Guinea\" (17), \"Brunei Darussalam\" (17), ..."}},
        {kData + "world_some.shp",
         "--id continent",
         {"4 ids are repeated", "\"North America\" in records 1, 9, \"Africa\" in records 2, 3, 7, "
                                "\"Europe\" in records 4, 8, ..."}},
        {kData + "ny_tracts.shp",
         "--id AREAKEY",
         {"its .prj names a projected system", "not longitude and latitude in degrees",
          "ogr2ogr -t_srs EPSG:4326"}},
        {bare, "--id AREAKEY", {"feature 1 (36007000100)", "not longitude and latitude in degrees"}},
    };
    for (const Case& c : cases) {
        std::string output;
        const int status = RunCommand(std::string(MAKE_GEOFILE) + " '" + c.input + "' '" +
                                          (out / "out.zgx").string() + "' " + c.arguments,
                                      output);
        EXPECT_EQ(status, 1) << c.arguments;
        for (const std::string& text : c.said)
            EXPECT_NE(output.find(text), std::string::npos)
                << c.arguments << " should say " << text << ": " << output;
        EXPECT_TRUE(FilesIn(out).empty()) << c.arguments;
    }
}

TEST_F(MakeGeofile, ANumericIdLinksEveryFeatureToItsOwnRowWithTheSourcesValues)
{
    struct Case
    {
        std::string input, arguments, id;
        std::size_t count;
    };
    // GDAL reads the sources; every feature's row holds what GDAL read in the source's same record.
    const Case cases[] = {
        {kData + "nc_counties.shp", "--id CNTY_ID --name NAME", "CNTY_ID", 12},
        {kData + "cycle_hire.csv", "--id id --name name --lat Y --lon X", "id", 20},
    };
    // One database serves both cases, and the first pair stays open while the second is read;
    // TearDown closes them.
    OpenDatabase();
    for (const Case& c : cases) {
        // The stem does double duty: it names the output pair and is also the layer name that
        // ogrinfo expects for the source.
        const std::string stem = fs::path(c.input).stem().string();
        int status = -1;
        const std::string output = Make(c.input, stem + ".zgx", c.arguments, status);
        ASSERT_EQ(status, 0) << output;
        const auto judged = OgrFeatures("'" + c.input + "' " + stem);
        ASSERT_EQ(judged.size(), c.count);
        const std::vector<FeatureHandle> features = OpenPair(stem);
        ASSERT_EQ(features.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            // The feature's key is the number's text, and its row is its own.
            EXPECT_TRUE(SameValue(Text(features[i], "_ID"), judged[i].at(c.id))) << Text(features[i], "_ID");
            // SameValue would accept "1825.000" for 1825, so the absence of a decimal point is
            // checked on its own.
            EXPECT_EQ(Text(features[i], "_ID").find('.'), std::string::npos) << Text(features[i], "_ID");
            // Nulls are missing from the judge's map, so this compares only the columns that have
            // a value in the source.
            for (const auto& [column, value] : judged[i])
                EXPECT_TRUE(SameValue(Text(features[i], column), value))
                    << stem << " record " << i + 1 << " " << column << ": " << Text(features[i], column)
                    << " against " << value;
        }
    }
    // The counties' table keeps its source's code page, so GDAL reads it as the source.
    std::ifstream table(dir_ / "nc_counties.dbf", std::ios::binary);
    // Byte 29 of a dBASE header is the language byte.
    table.seekg(29);
    EXPECT_EQ(table.get(), 0x57);
}

TEST_F(MakeGeofile, TheTableDeclaresItsTextsCodePageSoThatGdalReadsItAsTheSource)
{
    // A Windows-1252 name with a character that Latin-1 lacks (the en dash, 0x96), and a UTF-8
    // table (its .cpg) whose names all have Windows-1252 codes and become them.
    struct Case
    {
        const char* codePage;
        const char* name;
    };
    // A hex escape runs on while hex digits follow, so these literals work because "S" and "t" are
    // not hex digits; a name with a letter from a to f there would need splitting. The bytes c3 b4
    // are one character in UTF-8, which Windows-1252 writes as the single byte f4.
    const Case cases[] = {{"LDID/87", "Amundsen\x96Scott"}, {"UTF-8", "C\xc3\xb4te d'Ivoire"}};
    int n = 0;
    for (const Case& c : cases) {
        // The number keeps the two cases' files apart, and the "made" prefix below keeps the
        // output's table from having the name of the input's.
        const std::string stem = "pole" + std::to_string(++n);
        const std::string shp = (dir_ / (stem + ".shp")).string();
        SHPHandle h = SHPCreate(shp.c_str(), SHPT_POINT);
        // Shapelib records "LDID/87" in the table's language byte (87 is 0x57) and "UTF-8" in a
        // .cpg file beside it, so the two cases cover both places where a code page can be
        // declared.
        DBFHandle d = DBFCreateEx(shp.c_str(), c.codePage);
        ASSERT_TRUE(h && d);
        DBFAddField(d, "ID", FTString, 4, 0);
        DBFAddField(d, "NAME", FTString, 24, 0);
        const double x = 139.27, y = -89.99;
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
        DBFWriteStringAttribute(d, 0, 0, "P1");
        DBFWriteStringAttribute(d, 0, 1, c.name);
        SHPClose(h);
        DBFClose(d);
        int status = -1;
        const std::string output = Make(shp, "made" + stem + ".zgx", "--id ID --name NAME", status);
        ASSERT_EQ(status, 0) << output;
        std::ifstream table(dir_ / ("made" + stem + ".dbf"), std::ios::binary);
        table.seekg(29);
        EXPECT_EQ(table.get(), 0x57) << c.codePage;
        const auto made = OgrFeatures("'" + (dir_ / ("made" + stem + ".dbf")).string() + "' made" + stem);
        const auto source = OgrFeatures("'" + (dir_ / (stem + ".dbf")).string() + "' " + stem);
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(source.size(), 1u);
        // GDAL turns both tables' texts into UTF-8 by the code page each declares, so equality
        // needs the right bytes and the right declaration together.
        EXPECT_EQ(made[0].at("NAME"), source[0].at("NAME")) << c.codePage;
    }
}

TEST_F(MakeGeofile, LatitudeLongitudeCountiesMeasureAsTheGeodesicJudgeInEveryUnit)
{
    int status = -1;
    const std::string output = Make(kData + "nc_counties.shp", "nc.zgx", "--id FIPS --name NAME", status);
    ASSERT_EQ(status, 0) << output;
    // SpatiaLite's areas and perimeters on the ellipsoid, in square metres and metres.
    const auto judged = OgrFeatures("-dialect SQLite -sql \"SELECT ST_Area(geometry, 1) AS a, "
                                    "ST_Perimeter(geometry, 1) AS p FROM nc_counties\" '" +
                                    kData + "nc_counties.shp'");
    ASSERT_EQ(judged.size(), 12u);
    OpenDatabase();
    const std::vector<FeatureHandle> features = OpenPair("nc");
    ASSERT_EQ(features.size(), 12u);
    // The units that the preferences offer, by their definitions in square metres and metres.
    struct Unit
    {
        const char* name;
        double area, length;
    };
    // Area and length are set independently, so a row may pair unrelated units. Each figure is the
    // size of one unit: a square mile is 1609.344 squared, about 2,589,988 square metres.
    const Unit units[] = {{"km", 1e6, 1000},
                          {"m", 1, 1},
                          {"ha and mi", 1e4, 1609.344},
                          {"sq mi and ft", 1609.344 * 1609.344, 0.3048},
                          {"acres and nmi", 4046.8564224, 1852}};
    constexpr std::uint16_t kLengthCode = 1, kAreaCode = 6;
    for (const Unit& unit : units) {
        // These calls name no database, so the units apply to whatever is evaluated afterwards and
        // last until they are set again or reset.
        UnitSetUnit(kAreaCode, unit.area, unit.name, "%.3f");
        UnitSetUnit(kLengthCode, unit.length, unit.name, "%.3f");
        for (std::size_t i = 0; i < features.size(); ++i) {
            // The judge's figure is divided by the unit's size: 1,137,400,000 square metres in
            // hectares is 113,740. The same 1% tolerance then holds in every unit because it
            // scales with the expected value.
            const double area = *NumberOf(judged[i].at("a")) / unit.area;
            const double perimeter = *NumberOf(judged[i].at("p")) / unit.length;
            EXPECT_NEAR(Number(features[i], "_AREA"), area, area * 0.01)
                << Text(features[i], "_NAME") << " " << unit.name;
            EXPECT_NEAR(Number(features[i], "_PERIM"), perimeter, perimeter * 0.01)
                << Text(features[i], "_NAME") << " " << unit.name;
        }
    }
    // Ashe county, whose planar measure in degrees once read 114,283.66 square kilometres.
    UnitSetUnit(kAreaCode, 1e6, "km2", "%.3f");
    EXPECT_EQ(Text(features[0], "_NAME"), "Ashe");
    // The tolerance of 11.4 is again 1%, here against a fixed figure, so this check does not
    // depend on the judge's output.
    EXPECT_NEAR(Number(features[0], "_AREA"), 1137.4, 11.4);
    // Drops the units set above so that they do not carry over into a later test in the same
    // process.
    UnitReset();
}

} // namespace
