// make-geofile end to end: the counties made into a geographic file set and a linked table that the
// map database opens as one pair and that GDAL reads; a feature over the point limit fails the run
// by name.
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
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
#include "workspace/start.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <shapefil.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Runs a command; its exit status and what it wrote to standard output and error.
int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MakeGeofile : public testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("make-geofile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Make(const std::string& shp, const std::string& out, const std::string& args, int& status)
    {
        std::string output;
        status = RunCommand(
            std::string(MAKE_GEOFILE) + " '" + shp + "' '" + (dir_ / out).string() + "' " + args, output);
        return output;
    }

    fs::path dir_;
};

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
    ASSERT_EQ(BfGoto(*db->geo, h, 0), 0);
    std::string key, name;
    BfGetColumnText(*db->geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Id)), key);
    BfGetColumnText(*db->geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name)), name);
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
        const int r = DbGetValue(*db, f, unemp, bytes, 0);
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        blank += r == -2 ? 1 : 0;
        above += r == 0 && value > 10 ? 1 : 0;
    }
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
    for (int i = kGeoMaxUnits; i >= 0; --i) {
        x.push_back(std::cos(2 * std::numbers::pi * i / kGeoMaxUnits));
        y.push_back(std::sin(2 * std::numbers::pi * i / kGeoMaxUnits));
    }
    SHPObject* o =
        SHPCreateSimpleObject(SHPT_POLYGON, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(d, 0, 0, "X1");
    DBFWriteStringAttribute(d, 0, 1, "Huge Lake");
    SHPClose(h);
    DBFClose(d);

    int status = -1;
    const std::string output = Make(shp, "out.zgx", "--id ID --name NAME", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("Huge Lake"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir_ / "out.zgx"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dbf"));

    // An output beside the input with its name would overwrite the input's table: refused.
    const auto before = fs::file_size(dir_ / "big.dbf");
    Make(shp, "big.zgx", "--id ID --name NAME", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(fs::file_size(dir_ / "big.dbf"), before);

    EXPECT_EQ(Make(shp, "big.zgx", "--name NAME", status).find("usage"), 0u);
    EXPECT_EQ(status, 2);
}

} // namespace
