// Field reads and writes of geographic layers over the sample counties: keys and names, computed
// columns, outlines, conversion to text, buffers too small, read-only files and taken keys.
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "sys/syserror.h"
#include "testsupport/mapdb.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr FieldId kKey{0};
constexpr FieldId kName{2};
constexpr FieldId kArea{15};
constexpr FieldId kCoords{30};
constexpr FieldId kParts{34};

class Access : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        for (const char* ext : {".zgx", ".zgr", ".zgi"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
    }
    void TearDown() override
    {
        if (file_.Valid())
            DbCloseFile(*db_, file_, kCloseNoWrite);
        MapDbTest::TearDown();
    }

    /// Opens the copy and answers its features in order.
    std::vector<FeatureHandle> Open(std::uint8_t access)
    {
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), access);
        EXPECT_TRUE(file_.Valid());
        layer_ = LyrFileLayer(*db_, file_.value);
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {layer_};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    std::string Text(FeatureHandle h, FieldId f, int* result = nullptr)
    {
        std::array<std::uint8_t, 64> buffer{};
        const int r = DbGetValue(*db_, h, f, buffer, 0);
        if (result)
            *result = r;
        return reinterpret_cast<const char*>(buffer.data());
    }

    std::vector<std::uint8_t> Bytes(const std::string& s)
    {
        std::vector<std::uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }

    FileHandle file_;
    LayerId layer_;
};

TEST_F(Access, KeysNamesAndComputedColumnsOfEveryCounty)
{
    const auto all = Open(0);
    ASSERT_EQ(all.size(), 3107u);
    int blankNames = 0;
    bool donaAna = false;
    for (FeatureHandle h : all) {
        int r = 1;
        EXPECT_EQ(Text(h, kKey, &r).size(), 5u);
        EXPECT_EQ(r, 0);
        const std::string name = Text(h, kName, &r);
        blankNames += r == -2 ? 1 : 0;
        donaAna = donaAna || name == "Do\xF1"
                                     "a Ana";
    }
    EXPECT_EQ(blankNames, 0);
    EXPECT_TRUE(donaAna);

    // Generic ids and the file's own column ids read the same field.
    const FieldId own = FieldId::Of(file_.value, 2);
    EXPECT_EQ(Text(all[9], own), Text(all[9], kName));
    std::array<std::uint8_t, 2> parts{};
    ASSERT_EQ(DbGetValue(*db_, all[0], kParts, parts, 0), 0);
    std::int16_t n = 0;
    std::memcpy(&n, parts.data(), 2);
    EXPECT_GE(n, 1);

    // The outline arrives as its cells; a buffer one cell short fails and stays untouched.
    std::vector<std::uint8_t> cells(32768);
    ASSERT_EQ(DbGetValue(*db_, all[0], kCoords, cells, 0), 0);
    std::int32_t first = 0;
    std::memcpy(&first, cells.data(), 4);
    EXPECT_EQ(first, n);
    ShapeList shape;
    ASSERT_GE(BfGetShape(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, file_)->engine}, shape), 0);
    std::vector<std::uint8_t> tooSmall(shape.cells.size() * 8 - 8, 0xAB);
    EXPECT_EQ(DbGetValue(*db_, all[0], kCoords, tooSmall, 0), -1);
    for (std::uint8_t b : tooSmall)
        ASSERT_EQ(b, 0xAB);
    std::array<std::uint8_t, 3> shortText{0xAB, 0xAB, 0xAB};
    EXPECT_EQ(DbGetValue(*db_, all[0], kKey, shortText, 0), -1);
    EXPECT_EQ(shortText[0], 0xAB);

    // The area reads as a float, and as its text.
    std::array<std::uint8_t, 4> area{};
    ASSERT_EQ(DbGetValue(*db_, all[0], kArea, area, 0), 0);
    float a = 0;
    std::memcpy(&a, area.data(), 4);
    EXPECT_GT(a, 0);
    std::array<std::uint8_t, 32> text{};
    ASSERT_EQ(DbGetValue(*db_, all[0], kArea, text, static_cast<int>(ValueType::Text)), 0);
    EXPECT_NEAR(std::stod(reinterpret_cast<const char*>(text.data())), a, a * 1e-5);
    // A raw write and a field the layer does not have fail.
    EXPECT_EQ(DbPutValue(*db_, all[0], kName, Bytes("X"), static_cast<int>(ValueType::Raw)), -1);
    EXPECT_EQ(DbGetValue(*db_, all[0], FieldId{51}, area, 0), -1);
}

TEST_F(Access, WritesNamesAndKeysWithTheirChecks)
{
    const auto all = Open(1);
    ASSERT_EQ(DbPutValue(*db_, all[3], kName, Bytes("Renamed"), 0), 0);
    EXPECT_EQ(Text(all[3], kName), "Renamed");
    EXPECT_NE(Text(all[4], kName), "Renamed");

    // A key that another county holds is refused and nothing changes.
    const std::string other = Text(all[10], kKey);
    const std::string mine = Text(all[3], kKey);
    ErrReset();
    EXPECT_EQ(DbPutValue(*db_, all[3], kKey, Bytes(other), 0), -1);
    EXPECT_EQ(ErrCodeFull(), kErrKeyTaken);
    ErrReset();
    EXPECT_EQ(Text(all[3], kKey), mine);
    // A free key is taken; the record's own key is free for itself.
    EXPECT_EQ(DbPutValue(*db_, all[3], kKey, Bytes("ZZ999"), 0), 0);
    EXPECT_EQ(Text(all[3], kKey), "ZZ999");
    EXPECT_EQ(DbPutValue(*db_, all[3], kKey, Bytes("ZZ999"), 0), 0);
    // With key checks off a second record may take the same key.
    DbSetOption(*db_, static_cast<int>(DbOption::CheckKeys), 0);
    EXPECT_EQ(DbPutValue(*db_, all[4], kKey, Bytes("ZZ999"), 0), 0);
    DbSetOption(*db_, static_cast<int>(DbOption::CheckKeys), 1);
}

TEST_F(Access, AReadOnlyFileRefusesWrites)
{
    const auto all = Open(0);
    const std::string before = Text(all[0], kName);
    ErrReset();
    EXPECT_EQ(DbPutValue(*db_, all[0], kName, Bytes("Nope"), 0), -1);
    EXPECT_EQ(ErrCodeFull(), kErrReadOnly);
    ErrReset();
    EXPECT_EQ(Text(all[0], kName), before);
}

TEST_F(Access, TheBuiltInColumnsOfAGeographicLayer)
{
    Open(0);
    EXPECT_EQ(DbCountFields(*db_, layer_, kFieldMaskAll), 51);
    // The text columns: the key, the name columns and the free texts.
    EXPECT_EQ(DbCountFields(*db_, layer_, kFieldMaskText), 16);
    const FieldId name = DbFindField(*db_, layer_, "_name");
    ASSERT_EQ(name, FieldId::Of(file_.value, 2));
    EXPECT_FALSE(DbFindField(*db_, layer_, "NAME").Valid()); // not a built-in column's name
    std::array<std::uint8_t, 80> out{};
    ASSERT_EQ(DbGetFieldProp(*db_, layer_, name, static_cast<int>(ColumnProperty::Name), out), 11);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), "_NAME");
    ASSERT_EQ(DbGetFieldProp(*db_, layer_, name, static_cast<int>(ColumnProperty::TypeLetter), out), 1);
    EXPECT_EQ(out[0], 'V');
    ASSERT_GT(DbGetFieldProp(*db_, layer_, name, static_cast<int>(ColumnProperty::FirstText), out), 1);
    EXPECT_EQ(DbGetFieldType(*db_, layer_, FieldId{15}), static_cast<int>(ValueType::Float));
    EXPECT_EQ(DbGetFieldType(*db_, layer_, FieldId::Of(file_.value, 30)),
              static_cast<int>(ValueType::CoordList));
    // An open read-only file makes every column read-only.
    ASSERT_EQ(DbGetFieldProp(*db_, layer_, name, static_cast<int>(ColumnProperty::ReadOnly), out), 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(DbFieldIdInRange(*db_, FieldId{52}), 1);
    EXPECT_EQ(DbFieldIdInRange(*db_, FieldId{53}), 0);
    EXPECT_EQ(DbFieldIdInRange(*db_, FieldId{0x10000}), 0);
    std::int32_t property = 0;
    ASSERT_EQ(DbMapFieldId(*db_, FieldId::Of(file_.value, 21), property), 0);
    EXPECT_EQ(property, 21);
}

} // namespace
