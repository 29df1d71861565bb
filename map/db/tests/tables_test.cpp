// Tables in the map database against the real table layer and layer manager: a table opens as a
// layer with its key found, a table made from a structure gets its key index and reads back in
// GDAL, a table links to a geographic layer by key (or stays plain when the layer is unknown), the
// linked columns read and write through the features, and twins share their key, their fields and
// their selection.
#include "bfnew/gixtree.h"
#include "db/access.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/partner.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/boxes.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <messages/records.h>
#include <set>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Tables : public MapDbTest
{
protected:
    void SetUp() override { MapDbTest::SetUp(); }
    void TearDown() override
    {
        if (structure_)
            TbsDestroy(structure_);
        MapDbTest::TearDown();
    }

    /// A structure with the fields and the key column.
    TbsHandle Structure(std::initializer_list<TestColumn> fields, const char* key)
    {
        structure_ = TbsCreate();
        for (const TestColumn& f : fields)
            TestAddColumn(structure_, f);
        TbsSetProperty(structure_, {}, TbsCode::KeyColumn, TbsValue::Text(key));
        return structure_;
    }

    /// Appends a row with the texts in the table's first columns.
    void AddRow(FileHandle file, std::initializer_list<const char*> texts)
    {
        const TableHandle table{static_cast<std::uint16_t>(db_->files.slots[file.value].engine)};
        ASSERT_GE(DbfAppendBlank(table), 0);
        int column = 0;
        for (const char* text : texts)
            ASSERT_EQ(DbfPutFieldText(FieldOf(table, column++), text), 1);
    }

    std::string Attr(FileHandle file, FileAttribute a)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, file, a, p, 64), 0);
        return p.text;
    }

    std::int32_t Number(FileHandle file, FileAttribute a)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, file, a, p, 4), 0);
        return p.number;
    }

    TbsHandle structure_;
};

/// What ogrinfo says of a table, or empty when GDAL is not installed.
std::string OgrInfo(const std::string& path)
{
    std::string out;
    FILE* pipe = ::popen(("ogrinfo -ro -al '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    return out;
}

TEST_F(Tables, ATableOpensAsALayerWithItsFirstCharacterColumnAsKey)
{
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
    const FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 0);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(DbGetFileKind(*db_, file), FileKind::Table);
    const LayerId layer = LyrFileLayer(*db_, file.value);
    ASSERT_TRUE(layer.Valid());
    EXPECT_EQ(LyrGetType(*db_, layer), static_cast<int>(LayerType::Notype));
    EXPECT_EQ(Number(file, FileAttribute::Records), 3107);
    // No column "ID": the first character column is the key.
    EXPECT_EQ(Attr(file, FileAttribute::KeyName), "FIPS");
    EXPECT_EQ(db_->files.slots[file.value].desc.subkind, FileSubkind::PlainTable);

    const TableHandle table{static_cast<std::uint16_t>(db_->files.slots[file.value].engine)};
    bool out = false;
    ASSERT_EQ(DbfGoto(table, 0, out), 0);
    DbfValue name;
    ASSERT_EQ(DbfGetValue(DbfFieldByName(table, "NAME"), name), 1);
    EXPECT_FALSE(name.text.empty());

    // A second open of the same name and extension is refused; closing removes the layer.
    EXPECT_FALSE(DbOpenFile(*db_, Path("counties.dbf"), 0).Valid());
    EXPECT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    EXPECT_EQ(LyrPeek(*db_, layer), nullptr);
}

TEST_F(Tables, ATableMadeFromAStructureHasItsKeyIndexAndReadsInGdal)
{
    const TbsHandle tbs = Structure({{"ID", 9, 10, 0}, {"NAME", 9, 20, 0}, {"POP", 6, 10, 0}}, "ID");
    const std::string description = "Towns";
    const FileHandle file = DbCreateFile(*db_, Path("towns.dbf"), &description, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    EXPECT_TRUE(LyrFileLayer(*db_, file.value).Valid());
    EXPECT_TRUE(fs::exists(dir_ / "towns.ndx"));
    const FileSlot& slot = db_->files.slots[file.value];
    EXPECT_TRUE(slot.indexes[kIdxSlotKey].Has(kIdxPresent));
    EXPECT_EQ(slot.keyColumn, FieldId::Of(file.value, 0));
    // The structure learns its columns' ids.
    TbsValue target;
    ASSERT_EQ(TbsGetProperty(tbs, TbsFieldAt(tbs, 2), TbsCode::TargetColumn, target), 1);
    EXPECT_EQ(target.number, FieldId::Of(file.value, 2).value);

    AddRow(file, {"A", "Alpha", "1200"});
    AddRow(file, {"B", "Beta", "35"});
    EXPECT_FALSE(DbFailed(DbCloseFile(*db_, file)));

    FileInfo closed;
    ASSERT_EQ(DbGetFileInfo(*db_, Path("towns.dbf"), closed), DbResult::Ok);
    EXPECT_EQ(closed.kind, FileKind::Table);
    EXPECT_EQ(closed.records, 2);
    EXPECT_EQ(closed.deleted, -1);
    EXPECT_EQ(closed.subkind, FileSubkind::PlainTable);
    EXPECT_GT(closed.size, 0);

    const std::string info = OgrInfo(Path("towns.dbf"));
    if (info.empty())
        GTEST_SKIP() << "ogrinfo is not installed";
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    for (const char* line : {"ID: String (10.0)", "NAME: String (20.0)", "POP: Integer", "ID (String) = A",
                             "NAME (String) = Beta", "POP (Integer64) = 1200"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

TEST_F(Tables, ATablesOrdersAreFoundByTheirKeysWithoutAnyBox)
{
    const TbsHandle tbs = Structure({{"ID", 9, 10, 0}, {"NAME", 9, 20, 0}}, "ID");
    const FileHandle file = DbCreateFile(*db_, Path("towns.dbf"), nullptr, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    const IndexId upper = DbAddIndex(*db_, file, "UPPER(NAME)");
    ASSERT_TRUE(upper.value >= 0) << PendingText();
    TestBoxCatcher boxes;
    EXPECT_EQ(DbFindIndexByName(*db_, file, " upper(name) "), upper);
    EXPECT_EQ(DbFindIndexByName(*db_, file, "ID"), IndexId::Of(file, kIdxSlotKey));
    EXPECT_EQ(DbFindIndexByName(*db_, file, "NAME").value, -1);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front();
    EXPECT_FALSE(ErrCodeFull().IsError()) << PendingText();
}

TEST_F(Tables, AKeyThatCannotBeCheckedIsNotWrittenAndSaysWhy)
{
    const TbsHandle tbs = Structure({{"ID", 9, 10, 0}, {"NAME", 9, 20, 0}}, "ID");
    FileHandle file = DbCreateFile(*db_, Path("towns.dbf"), nullptr, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {"A", "Alpha"});
    AddRow(file, {"B", "Beta"});
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    ASSERT_TRUE(fs::remove(dir_ / "towns.ndx"));
    file = DbOpenFile(*db_, Path("towns.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    const FeatureHandle row = LyrPackHandle(*db_, LyrFileLayer(*db_, file.value), RecordNumber{0});
    const std::string key = "C";
    EXPECT_EQ(DbPutValue(*db_, row, FieldId::Of(file.value, 0),
                         std::span(reinterpret_cast<const std::uint8_t*>(key.c_str()), key.size() + 1), 0),
              -1);
    EXPECT_EQ(ErrGetInfo().mainText, MsgText(kMsgKeyNotChecked));
}

TEST_F(Tables, SavingATableUnderAnotherNameKeepsItsLayer)
{
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
    const FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    const LayerId layer = LyrFileLayer(*db_, file.value);
    ASSERT_FALSE(DbFailed(DbSaveFileAs(*db_, file, Path("copy.dbf"), nullptr, 1)));
    EXPECT_TRUE(fs::exists(dir_ / "copy.dbf"));
    EXPECT_EQ(LyrFileLayer(*db_, file.value), layer);
    ASSERT_NE(LyrPeek(*db_, layer), nullptr);
    EXPECT_EQ(LyrPeek(*db_, layer)->settings.name.rfind("COPY", 0), 0u)
        << LyrPeek(*db_, layer)->settings.name;
    EXPECT_EQ(Number(file, FileAttribute::Records), 3107);
}

TEST_F(Tables, ABadStructureLeavesTheOldTableAlone)
{
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "old.dbf");
    const auto before = fs::file_size(dir_ / "old.dbf");
    // A point table without a coordinate system while no geographic file is open.
    const TbsHandle tbs = Structure({{"ID", 9, 10, 0}, {"X", 5, 12, 6}, {"Y", 5, 12, 6}}, "ID");
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(3));
    EXPECT_FALSE(DbCreateFile(*db_, Path("old.dbf"), nullptr, nullptr, tbs).Valid());
    EXPECT_FALSE(DbCreateFile(*db_, Path("old.dbf"), nullptr, nullptr, TbsHandle{}).Valid());
    ASSERT_TRUE(fs::exists(dir_ / "old.dbf"));
    EXPECT_EQ(fs::file_size(dir_ / "old.dbf"), before);
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskAllFiles), 0);
}

TEST_F(Tables, ATableWithASoundSpatialIndexOpensAsAPointTable)
{
    const TbsHandle tbs = Structure({{"ID", 9, 10, 0}, {"LAT", 5, 12, 6}, {"LON", 5, 13, 6}}, "ID");
    FileHandle file = DbCreateFile(*db_, Path("sites.dbf"), nullptr, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));

    // An index file that the spatial-index engine refuses: a plain table.
    {
        std::FILE* junk = std::fopen(Path("sites.zpi").c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("not an index", junk);
        std::fclose(junk);
    }
    file = DbOpenFile(*db_, Path("sites.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(db_->files.slots[file.value].desc.subkind, FileSubkind::PlainTable);
    EXPECT_EQ(LyrGetType(*db_, LyrFileLayer(*db_, file.value)), static_cast<int>(LayerType::Notype));
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));

    // A sound index that stores the table's system: a point table with its columns found.
    fs::remove(dir_ / "sites.zpi");
    const int gix = GixCreate(*db_->spatial, Path("sites.zpi"), 1);
    ASSERT_GE(gix, 0);
    CoordSysDef ll;
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    const auto bytes = CoordSysEncode(ll);
    ASSERT_GE(GixWriteAuxBlock(*db_->spatial, gix, bytes), 0);
    ASSERT_EQ(GixClose(*db_->spatial, gix), 0);
    file = DbOpenFile(*db_, Path("sites.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    const FileSlot& slot = db_->files.slots[file.value];
    EXPECT_EQ(slot.desc.subkind, FileSubkind::PointTable);
    EXPECT_EQ(LyrGetType(*db_, LyrFileLayer(*db_, file.value)), static_cast<int>(LayerType::Dpoint));
    EXPECT_TRUE(slot.indexes[kIdxSlotSpatial].Has(kIdxPresent));
    EXPECT_FALSE(slot.indexes[kIdxSlotSpatial].Has(kIdxMissing));
    EXPECT_EQ(slot.yColumn, FieldId::Of(file.value, 1));
    EXPECT_EQ(slot.xColumn, FieldId::Of(file.value, 2));
    // A point table is a kind of its own to the masks, and to the kind asked with the flag.
    for (const auto& [mask, count] :
         {std::pair{kMaskPointTables, 1}, std::pair{kMaskPlainTables, 0}, std::pair{kMaskAllTables, 1},
          std::pair{kMaskGeoAndPointTables, 1}, std::pair{kMaskGeoFiles, 0}})
        EXPECT_EQ(DbCountFilesByMask(*db_, mask), count) << mask.bits;
    EXPECT_EQ(DbGetFileKind(*db_, file, 1), FileKind::PointTable);
    EXPECT_EQ(DbGetFileKind(*db_, file), FileKind::Table);
    EXPECT_FALSE(DbFailed(DbCloseFile(*db_, file)));
}

class Linking : public Tables
{
protected:
    void SetUp() override
    {
        Tables::SetUp();
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        geoFile_ = DbOpenFile(*db_, Path("counties.zgx"), 1);
        ASSERT_TRUE(geoFile_.Valid());
        geo_ = LyrFileLayer(*db_, geoFile_.value);
        ASSERT_TRUE(geo_.Valid());
        geoName_ = LyrPeek(*db_, geo_)->settings.name;
    }

    /// Creates a table that names the layer as the one it belongs to.
    FileHandle LinkedTable(const std::string& layerName)
    {
        const TbsHandle tbs = Structure({{"ID", 9, 5, 0}, {"RATE", 5, 8, 2}}, "ID");
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(layerName));
        return DbCreateFile(*db_, Path("rates.dbf"), nullptr, nullptr, tbs);
    }

    /// A linked table with a row for each of the first n features, which it returns.
    std::vector<FeatureHandle> LinkedRows(std::size_t n, FileHandle& file)
    {
        std::vector<FeatureHandle> features = Features(n);
        EXPECT_EQ(features.size(), n);
        file = LinkedTable(geoName_);
        EXPECT_TRUE(file.Valid());
        for (std::size_t i = 0; i < features.size() && file.Valid(); ++i)
            AddRow(file, {Key(features[i]).c_str(), "1.00"});
        return features;
    }

    /// The first features of the geographic layer.
    std::vector<FeatureHandle> Features(std::size_t n)
    {
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {geo_};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
             h.Valid() && all.size() < n; h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    std::string Key(FeatureHandle h)
    {
        std::array<std::uint8_t, 32> buffer{};
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{0}, buffer, 0), 0);
        return reinterpret_cast<const char*>(buffer.data());
    }

    FileHandle geoFile_;
    LayerId geo_;
    std::string geoName_;
};

TEST_F(Linking, ATableLinksToTheGeographicLayerItNames)
{
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    const LayerId table = LyrFileLayer(*db_, file.value);
    ASSERT_TRUE(table.Valid());
    EXPECT_EQ(LyrIsLinked(*db_, table), 1);
    EXPECT_EQ(LyrGetLinked(*db_, table), geo_);
    EXPECT_EQ(LyrGetLinked(*db_, geo_), table);
    EXPECT_EQ(LyrGeoPart(*db_, table), geo_);
    EXPECT_EQ(LyrTablePart(*db_, geo_), table);
    EXPECT_EQ(LyrPeek(*db_, table)->hidden, 1);
    const FileSlot& slot = db_->files.slots[file.value];
    EXPECT_EQ(slot.role, FileSubkind::LinkedTable);
    EXPECT_EQ(slot.desc.linkLayerName, geoName_);

    // Closing the table unlinks the geographic layer.
    EXPECT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    EXPECT_EQ(LyrIsLinked(*db_, geo_), 0);
}

TEST_F(Linking, ATableNamingAnUnknownLayerStaysPlain)
{
    const FileHandle file = LinkedTable("NOSUCH:Region");
    ASSERT_TRUE(file.Valid());
    const LayerId table = LyrFileLayer(*db_, file.value);
    EXPECT_EQ(LyrIsLinked(*db_, table), 0);
    EXPECT_EQ(LyrIsLinked(*db_, geo_), 0);
    const FileSlot& slot = db_->files.slots[file.value];
    EXPECT_EQ(slot.role, FileSubkind::PlainTable);
    EXPECT_TRUE(slot.desc.linkLayerName.empty());
}

TEST_F(Linking, ATableWhoseKeyIsNoColumnStaysPlainAndAKeyFoundByNameLinks)
{
    for (const char* key : {"NOPE", "RATE"}) {
        SCOPED_TRACE(key);
        const TbsHandle tbs = Structure({{"ID", 9, 5, 0}, {"RATE", 9, 8, 0}}, key);
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(geoName_));
        const FileHandle file = DbCreateFile(*db_, Path(std::string(key) + ".dbf"), nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        ASSERT_TRUE(file.Valid());
        const LayerId table = LyrFileLayer(*db_, file.value);
        const bool linked = std::string(key) == "RATE";
        EXPECT_EQ(LyrIsLinked(*db_, table), linked ? 1 : 0);
        EXPECT_EQ(db_->files.slots[file.value].role,
                  linked ? FileSubkind::LinkedTable : FileSubkind::PlainTable);
        EXPECT_EQ(db_->files.slots[file.value].desc.key.field.Valid(), linked);
        ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);
    }
    // The same through the file's attributes, as the Open Table dialog sets them.
    const TbsHandle tbs = Structure({{"ID", 9, 5, 0}, {"RATE", 9, 8, 0}}, "ID");
    const FileHandle file = DbCreateFile(*db_, Path("plain.dbf"), nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    ASSERT_TRUE(file.Valid());
    for (const char* key : {"NOPE", "RATE"}) {
        SCOPED_TRACE(key);
        ASSERT_GE(DbSetFileProp(*db_, file, FileAttribute::KeyName, std::string_view(key)), 0);
        ASSERT_GE(DbSetFileProp(*db_, file, FileAttribute::LinkLayerName, std::string_view(geoName_)), 0);
        ASSERT_GE(DbSetFileProp(*db_, file, FileAttribute::Subkind, std::int32_t{2}), 0);
        EXPECT_EQ(DbCommitFile(*db_, file), DbResult::Ok);
        const bool linked = std::string(key) == "RATE";
        EXPECT_EQ(LyrIsLinked(*db_, LyrFileLayer(*db_, file.value)), linked ? 1 : 0);
    }
}

TEST_F(Linking, LinkedColumnsReadBlankWithoutARowAndWritingMakesTheRow)
{
    const auto features = Features(3);
    ASSERT_EQ(features.size(), 3u);
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {Key(features[1]).c_str(), "2.50"});
    AddRow(file, {Key(features[0]).c_str(), "7.25"});
    const FieldId rate = FieldId::Of(file.value, 1);

    const double expected[] = {7.25, 2.5};
    for (int i = 0; i < 2; ++i) {
        std::array<std::uint8_t, 8> buffer{};
        ASSERT_EQ(DbGetValue(*db_, features[i], rate, buffer, 0), 0) << i;
        double value = 0;
        std::memcpy(&value, buffer.data(), sizeof value);
        EXPECT_DOUBLE_EQ(value, expected[i]);
    }
    std::array<std::uint8_t, 16> text{};
    ASSERT_EQ(DbGetValue(*db_, features[1], FieldId::Of(file.value, 0), text, 0), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(text.data()), Key(features[1]));
    // The third feature has no row: its linked columns read blank.
    std::array<std::uint8_t, 8> blank{};
    EXPECT_EQ(DbGetValue(*db_, features[2], rate, blank, 0), -2);
    EXPECT_EQ(DbGetValue(*db_, features[2], FieldId::Of(file.value, 0), text, 0), -2);
    // The feature's own columns still read as before.
    EXPECT_EQ(Key(features[2]).size(), 5u);

    // Writing a linked column of the third feature gives it a row with its key.
    const double written = 4.5;
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &written, sizeof written);
    ASSERT_EQ(DbPutValue(*db_, features[2], rate, bytes, 0), 0);
    EXPECT_EQ(Number(file, FileAttribute::Records), 3);
    std::array<std::uint8_t, 8> back{};
    ASSERT_EQ(DbGetValue(*db_, features[2], rate, back, 0), 0);
    double value = 0;
    std::memcpy(&value, back.data(), sizeof value);
    EXPECT_DOUBLE_EQ(value, written);
    ASSERT_EQ(DbGetValue(*db_, features[2], FieldId::Of(file.value, 0), text, 0), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(text.data()), Key(features[2]));
    // A value of the wrong size writes nothing.
    EXPECT_EQ(DbPutValue(*db_, features[2], rate, std::span(bytes).first(4), 0), -1);
}

} // namespace

namespace {

/// The texts of a record's field, read through the map database.
std::string Text(MapDatabase& db, FeatureHandle h, FieldId field)
{
    std::array<std::uint8_t, 64> buffer{};
    if (DbGetValue(db, h, field, buffer, 0) < 0)
        return "<failed>";
    return reinterpret_cast<const char*>(buffer.data());
}

std::vector<FeatureHandle> Rows(MapDatabase& db, LayerId layer)
{
    std::vector<FeatureHandle> rows;
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it);
    for (; h.Valid(); h = DbNextRecord(db, it))
        rows.push_back(h);
    EXPECT_EQ(h.value, kWalkEnd);
    return rows;
}

TEST_F(Linking, TwinsShareTheirKeyFieldsAndSelectionAndTheTableReadsInGdal)
{
    const auto features = Features(3);
    ASSERT_EQ(features.size(), 3u);
    const std::string a = Key(features[0]), b = Key(features[1]), c = Key(features[2]);
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {a.c_str(), "1.00"});
    AddRow(file, {b.c_str(), "2.00"});
    const LayerId table = LyrFileLayer(*db_, file.value);
    const FieldId id = FieldId::Of(file.value, 0);
    const FieldId rate = FieldId::Of(file.value, 1);

    // The geographic layer lists its built-in columns, then the table's; names find either.
    EXPECT_EQ(DbCountFields(*db_, geo_, kFieldMaskAll), kDbGeoColumnCount + 2);
    EXPECT_EQ(DbCountFields(*db_, geo_, kFieldMaskAll, PartRequest::kOwn), kDbGeoColumnCount);
    EXPECT_EQ(DbFindField(*db_, geo_, "RATE"), rate);
    EXPECT_EQ(DbFindField(*db_, table, "RATE"), rate);
    EXPECT_EQ(DbGetFieldType(*db_, geo_, rate), DbGetFieldType(*db_, table, rate));
    EXPECT_EQ(DbGetFieldType(*db_, geo_, rate), static_cast<std::int32_t>(ValueType::Double));
    std::array<std::uint8_t, 11> name{};
    ASSERT_GT(DbGetFieldProp(*db_, geo_, rate, static_cast<int>(ColumnProperty::Name), name), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "RATE");

    // The table layer walks its own rows; each row and feature finds its twin.
    auto rows = Rows(*db_, table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(*db_, rows[1], FieldId{0}), b);
    EXPECT_EQ(DbLinkedRecord(*db_, features[1]), rows[1]);
    EXPECT_EQ(DbLinkedRecord(*db_, rows[0]), features[0]);
    EXPECT_EQ(DbLinkedRecord(*db_, features[2]), kNoTwin);
    // A row reads the built-in columns of its feature.
    EXPECT_EQ(Text(*db_, rows[0], FieldId::Of(geoFile_.value, 0)), a);

    // C reads blank; writing one of its linked columns makes its row.
    std::array<std::uint8_t, 8> blank{};
    EXPECT_EQ(DbGetValue(*db_, features[2], rate, blank, 0), -2);
    const double three = 3;
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &three, sizeof three);
    ASSERT_EQ(DbPutValue(*db_, features[2], rate, bytes, 0), 0);
    rows = Rows(*db_, table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Text(*db_, rows[2], id), c);

    // Renaming A through its feature renames its row; renaming it back through the row renames
    // the feature. A key that another record holds is refused on both sides.
    const std::string renamed = "ZZ" + a.substr(2);
    const auto put = [&](FeatureHandle h, FieldId field, const std::string& key) {
        return DbPutValue(*db_, h, field,
                          std::span(reinterpret_cast<const std::uint8_t*>(key.c_str()), key.size() + 1), 0);
    };
    ASSERT_EQ(put(features[0], FieldId{0}, renamed), 0);
    EXPECT_EQ(Text(*db_, features[0], FieldId{0}), renamed);
    EXPECT_EQ(Text(*db_, rows[0], id), renamed);
    EXPECT_EQ(DbLinkedRecord(*db_, rows[0]), features[0]);
    EXPECT_EQ(put(features[0], FieldId{0}, b), -1);
    EXPECT_EQ(ErrCodeFull(), kErrKeyTaken);
    ErrReset();
    EXPECT_EQ(put(rows[0], id, c), -1);
    EXPECT_EQ(Text(*db_, features[0], FieldId{0}), renamed);
    EXPECT_EQ(Text(*db_, rows[0], id), renamed);
    ErrReset();

    // The selection follows the twin; the highlight does not.
    FlgChangeRecord(*db_, features[1], 0, SelectionFlag | HighlightFlag);
    EXPECT_EQ(FlgTestRecord(*db_, rows[1], SelectionFlag, SelectionFlag), 1);
    EXPECT_EQ(FlgTestRecord(*db_, rows[1], HighlightFlag, HighlightFlag), 0);

    const std::string path = Path("rates.dbf");
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    const std::string info = OgrInfo(path);
    if (info.empty())
        GTEST_SKIP() << "ogrinfo is not installed";
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    for (const std::string& key : {renamed, b, c})
        EXPECT_NE(info.find("ID (String) = " + key), std::string::npos) << key << "\n" << info;
}

} // namespace

namespace {

TEST_F(Linking, TwinsOfManyRowsInOnePassAreTheTwinsFoundOneByOne)
{
    const auto features = Features(600);
    ASSERT_EQ(features.size(), 600u);
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    // Rows in another order than the features, with a key no feature has, a blank key, a key held
    // by two rows, and a prefix of real keys.
    for (std::size_t i = features.size(); i-- > 0;) {
        std::string key = Key(features[i]);
        if (i == 10)
            key = "XXXXX";
        if (i == 20)
            key = "";
        if (i == 30)
            key = Key(features[31]);
        if (i == 40)
            key = key.substr(0, 2);
        AddRow(file, {key.c_str(), "1.00"});
    }
    const LayerId table = LyrFileLayer(*db_, file.value);
    const std::vector<FeatureHandle> rows = Rows(*db_, table);
    ASSERT_EQ(rows.size(), features.size());

    std::vector<FeatureHandle> batch;
    ASSERT_TRUE(DbLinkedRecords(*db_, rows, batch));
    ASSERT_EQ(batch.size(), rows.size());
    int missing = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(batch[i], DbLinkedRecord(*db_, rows[i])) << "row " << i;
        missing += batch[i] == kNoTwin ? 1 : 0;
    }
    EXPECT_EQ(missing, 3); // XXXXX, the blank and the prefix
    EXPECT_EQ(batch[rows.size() - 1 - 30], batch[rows.size() - 1 - 31]);

    // Too few rows for a pass, or rows of the geographic side: the single lookups answer.
    EXPECT_FALSE(DbLinkedRecords(*db_, std::span(rows).first(10), batch));
    EXPECT_FALSE(DbLinkedRecords(*db_, features, batch));

    // Selecting every row at once selects exactly the features that have rows.
    ASSERT_EQ(FlgChangeRecords(*db_, rows, 0, SelectionFlag), 0);
    EXPECT_EQ(FlgCountLayer(*db_, table, SelectionFlag, SelectionFlag), 600);
    EXPECT_EQ(FlgCountLayer(*db_, geo_, SelectionFlag, SelectionFlag), 600 - 3 - 1); // 30's twin is 31's
    EXPECT_EQ(FlgTestRecord(*db_, features[10], SelectionFlag, SelectionFlag), 0);
    EXPECT_EQ(FlgTestRecord(*db_, features[31], SelectionFlag, SelectionFlag), 1);
}

TEST_F(Linking, FlagWalksOverListsCombinesCountsAndTheLinkSyncsTheTable)
{
    const auto features = Features(3);
    ASSERT_EQ(features.size(), 3u);
    // Selected before the link: linking gives the row the feature's selection.
    FlgChangeRecord(*db_, features[0], 0, SelectionFlag);
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {Key(features[0]).c_str(), "1.00"});
    AddRow(file, {Key(features[1]).c_str(), "2.00"});
    AddRow(file, {Key(features[2]).c_str(), "3.00"});
    const LayerId table = LyrFileLayer(*db_, file.value);
    FlgSetRecordCount(*db_, db_->files.slots[file.value].flagArray, 3);
    ASSERT_EQ(FlgSyncLayer(*db_, geo_), 0);
    const auto rows = Rows(*db_, table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(FlgTestRecord(*db_, rows[0], SelectionFlag, SelectionFlag), 1);
    EXPECT_EQ(FlgTestRecord(*db_, rows[1], SelectionFlag, SelectionFlag), 0);

    // Counting: from the counters without a list, by a walk over a list, and stopping early.
    const DlgListHandle geoList = LyrListCreate(*db_, geo_, 0);
    const DlgListHandle tableList = LyrListCreate(*db_, table, 0);
    EXPECT_EQ(FlgCountRecords(*db_, {}, SelectionFlag, SelectionFlag, 0), 2); // feature and row
    EXPECT_EQ(FlgCountRecords(*db_, geoList, SelectionFlag, SelectionFlag, 0), 1);
    EXPECT_EQ(FlgCountRecords(*db_, {}, ScriptFlag4, ScriptFlag4, kCountStopFirst), 0);

    // A bulk change over the geographic layer reaches every row through the twins.
    ASSERT_EQ(FlgChangeAll(*db_, geoList, 0, ScriptFlag4, 0), 0);
    EXPECT_EQ(FlgCountLayer(*db_, table, ScriptFlag4, ScriptFlag4), 3);
    EXPECT_EQ(FlgCountRecords(*db_, tableList, ScriptFlag4, ScriptFlag4, kCountStopSecond), 2);

    // Combining on the table's list: the rows' selection := script set and not selection; the
    // features follow as twins, other layers keep theirs.
    ASSERT_EQ(FlgCombineLayers(*db_, tableList, SelectionFlag, kCombineAndNot, ScriptFlag4, 0), 0);
    EXPECT_EQ(FlgCountLayer(*db_, table, SelectionFlag, SelectionFlag), 0);
    EXPECT_EQ(FlgTestRecord(*db_, features[0], SelectionFlag, 0), 1);
    ASSERT_EQ(FlgCombineLayers(*db_, tableList, SelectionFlag, kCombineCopy, ScriptFlag4, 0), 0);
    EXPECT_EQ(FlgCountLayer(*db_, geo_, SelectionFlag, SelectionFlag), 3);
    EXPECT_EQ(FlgCombineLayers(*db_, tableList, SelectionFlag, 7, ScriptFlag4, 0), -1);
    EXPECT_EQ(FlgCountLayer(*db_, table, SelectionFlag, SelectionFlag), 3);

    // In the key order of the table, from the table or from its geographic twin layer.
    const IndexId keyOrder = IndexId::Of(file, kIdxSlotKey);
    FlgChangeRecord(*db_, rows[1], SelectionFlag, 0);
    EXPECT_EQ(FlgCountInOrder(*db_, FlgLayerAndOrder(table, keyOrder), SelectionFlag, SelectionFlag, 1, 0),
              2);
    EXPECT_EQ(FlgCountInOrder(*db_, FlgLayerAndOrder(geo_, keyOrder), SelectionFlag, SelectionFlag, 1, 0), 2);
    EXPECT_EQ(FlgCountInOrder(*db_, FlgLayerAndOrder(table, keyOrder), SelectionFlag, SelectionFlag, 1,
                              kCountStopFirst),
              1);
    ASSERT_EQ(FlgChangeInOrder(*db_, FlgLayerAndOrder(table, keyOrder), SelectionFlag, SelectionFlag), 0);
    EXPECT_EQ(FlgCountLayer(*db_, table, SelectionFlag, SelectionFlag), 3);
    ASSERT_EQ(FlgChangeInOrder(*db_, FlgLayerAndOrder(table, keyOrder), SelectionFlag | ScriptFlag4, 0), 0);
    EXPECT_EQ(FlgCountLayer(*db_, geo_, SelectionFlag, SelectionFlag), 0);
    EXPECT_EQ(FlgCountInOrder(*db_, FlgLayerAndOrder(table, IndexId::Of(file, 11)), SelectionFlag, 0, 1, 0),
              -1);
    DlgListFree(geoList);
    DlgListFree(tableList);
}

TEST_F(Linking, ScansInAnOrderPassDeletedRecordsBy)
{
    const auto features = Features(3);
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {Key(features[0]).c_str(), "1.00"});
    AddRow(file, {Key(features[1]).c_str(), "2.00"});
    AddRow(file, {Key(features[2]).c_str(), "3.00"});
    const LayerId table = LyrFileLayer(*db_, file.value);
    FlgSetRecordCount(*db_, db_->files.slots[file.value].flagArray, 3);
    std::int32_t total = 0;
    ASSERT_EQ(LyrCountRecords(*db_, geo_, total, nullptr), 0);
    ASSERT_EQ(DbDeleteRecord(*db_, features[1], kPartOwn | kPartLinked), 0);
    // The geographic layer in its record order and in its name index, the table in its key order:
    // each holds every live record and no deleted one.
    const IndexId nameOrder = IndexId::Of(geoFile_, 2);
    const IndexId keyOrder = IndexId::Of(file, kIdxSlotKey);
    for (const auto& [layer, index, live] :
         {std::tuple{geo_, IndexId{0}, total - 1}, std::tuple{geo_, nameOrder, total - 1},
          std::tuple{table, keyOrder, 2}}) {
        SCOPED_TRACE(index.value);
        EXPECT_EQ(FlgCountInOrder(*db_, FlgLayerAndOrder(layer, index), 0, 0, kFlagTestEqual, 0), live);
        ASSERT_EQ(FlgChangeInOrder(*db_, FlgLayerAndOrder(layer, index), 0, SelectionFlag), 0);
        EXPECT_EQ(FlgTestRecord(*db_, features[1], SelectionFlag, 0), 1); // the deleted one stays out
        FlgChangeAll(*db_, SelectionFlag, 0);
    }
}

} // namespace

namespace {

/// A key text as a value to write.
std::span<const std::uint8_t> KeyBytes(const std::string& key)
{
    return {reinterpret_cast<const std::uint8_t*>(key.c_str()), key.size() + 1};
}

TEST_F(Tables, ColumnRolesNamedOrGivenByFieldIdFindTheirColumnAndTheKeyMovesAtCommit)
{
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
    const FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    const TableHandle table{static_cast<std::uint16_t>(db_->files.slots[file.value].engine)};
    const FieldId name = DbfFieldByName(table, "NAME");
    const FieldId fips = DbfFieldByName(table, "FIPS");
    ASSERT_TRUE(name.Valid());

    struct Case
    {
        FileAttribute attribute;
        FilePropValue value;
        std::string name;
        FieldId field;
    };
    const Case cases[] = {
        {FileAttribute::KeyName, std::string_view("nosuch"), "NOSUCH", FieldId{}},
        {FileAttribute::KeyField, fips.value, "FIPS", fips},
        {FileAttribute::KeyField, std::int32_t{-1}, "", FieldId{}},
        {FileAttribute::XName, std::string_view("fips"), "FIPS", fips},
        {FileAttribute::KeyName, std::string_view("name"), "NAME", name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(DbSetFileProp(*db_, file, c.attribute, c.value), 0);
        const bool key = c.attribute == FileAttribute::KeyName || c.attribute == FileAttribute::KeyField;
        EXPECT_EQ(Attr(file, key ? FileAttribute::KeyName : FileAttribute::XName), c.name);
        EXPECT_EQ(Number(file, key ? FileAttribute::KeyField : FileAttribute::XField), c.field.value);
    }
    // The key chosen last is the key once committed, its index made on it.
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);
    EXPECT_EQ(db_->files.slots[file.value].keyColumn, name);
    const IndexSlot& index = db_->files.slots[file.value].indexes[kIdxSlotKey];
    ASSERT_TRUE(index.Has(kIdxPresent));
    const OrderInfo* order = DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(index.handle)});
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->keyExpression, "NAME");

    // A table with a layer has the extent of its layer.
    MapRect extent;
    ASSERT_EQ(LyrGetExtent(*db_, LyrFileLayer(*db_, file.value), extent), 0);
    FileProp p;
    ASSERT_EQ(DbGetFileProp(*db_, file, FileAttribute::Extent, p, 16), 0);
    ASSERT_EQ(p.bytes.size(), 16u);
    std::int32_t read[4];
    std::memcpy(read, p.bytes.data(), sizeof read);
    EXPECT_EQ(read[0], extent.xmin);
    EXPECT_EQ(read[1], extent.ymin);
    EXPECT_EQ(read[2], extent.xmax);
    EXPECT_EQ(read[3], extent.ymax);
    EXPECT_EQ(DbGetFileProp(*db_, file, FileAttribute::Extent, p, 15), -1);
}

TEST_F(Tables, AKeyIndexOnAnotherColumnIsMadeAnewForTheKeyTheTableTakes)
{
    // A table copied with its key index on NAME but without its settings: it is keyed on its
    // first character column, and the commit makes the key index on that column.
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
    FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    ASSERT_EQ(DbSetFileProp(*db_, file, FileAttribute::KeyName, std::string_view("NAME")), 0);
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    for (const char* settings : {".tat", ".zgl"})
        fs::remove(dir_ / (std::string("counties") + settings));
    file = DbOpenFile(*db_, Path("counties.dbf"), 1);
    ASSERT_TRUE(file.Valid());
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);
    const FileSlot& slot = db_->files.slots[file.value];
    const OrderInfo* order =
        DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(slot.indexes[kIdxSlotKey].handle)});
    ASSERT_NE(order, nullptr);
    const ExtFieldDesc* key = DbfFieldInfo(slot.keyColumn);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(order->keyExpression, key->name);
}

TEST_F(Tables, ANumberTooWideForItsColumnIsWrittenAsAnOverflowAndSaysSo)
{
    const TbsHandle tbs = Structure({{"ID", 9, 5, 0}, {"COUNT", 6, 3, 0}}, "ID");
    const FileHandle file = DbCreateFile(*db_, Path("counts.dbf"), nullptr, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {"A"});
    const FeatureHandle row = LyrPackHandle(*db_, LyrFileLayer(*db_, file.value), RecordNumber{0});
    const FieldId count = FieldId::Of(file.value, 1);
    const auto put = [&](double value, bool status) {
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), &value, sizeof value);
        return status ? DbPutValueStatus(*db_, row, count, bytes, 0) : DbPutValue(*db_, row, count, bytes, 0);
    };
    EXPECT_EQ(put(110, true), 0);
    EXPECT_EQ(put(1100, true), kValuePartlyBlank);
    EXPECT_EQ(put(1100, false), 0); // the plain write reports only failures
    std::string text;
    ASSERT_EQ(DbfGetFieldText(count, text), 1);
    EXPECT_EQ(text, "***");
}

TEST_F(Linking, ALinkedTableRefusesABlankLayerName)
{
    const FileHandle file = LinkedTable(geoName_);
    ASSERT_TRUE(file.Valid());
    ErrReset();
    EXPECT_EQ(DbSetFileProp(*db_, file, FileAttribute::LinkLayerName, std::string_view("  ")), -1);
    EXPECT_EQ(ErrCodeFull(), kErrLayerRefused);
    EXPECT_EQ(Attr(file, FileAttribute::LinkLayerName), geoName_);
    ErrReset();
}

TEST_F(Linking, KeysWiderThanTheNarrowerTwinAreMadeAndWrittenAsBothTwinsHoldThem)
{
    // The features' keys hold 16 characters, the table's 5.
    FileHandle file;
    const auto features = LinkedRows(2, file);
    ASSERT_TRUE(file.Valid());
    const FieldId id = FieldId::Of(file.value, 0);
    const auto put = [&](FeatureHandle h, const std::string& key) {
        return DbPutValue(*db_, h, FieldId{0}, KeyBytes(key), 0);
    };
    const auto heldByBoth = [&](FeatureHandle h, const std::string& key) {
        EXPECT_EQ(Text(*db_, h, FieldId{0}), key);
        EXPECT_EQ(Text(*db_, h, id), key);
        EXPECT_EQ(DbLinkedRecord(*db_, DbLinkedRecord(*db_, h)), h);
    };

    ASSERT_EQ(put(features[0], "North Carolina"), 0);
    heldByBoth(features[0], "North");
    // Another key that both would hold as the same text is taken.
    ErrReset();
    EXPECT_EQ(put(features[1], "North Dakota"), -1);
    EXPECT_EQ(ErrCodeFull(), kErrKeyTaken);
    ErrReset();

    // A free key is made as the twins will hold it.
    std::string key = "North Dakota";
    EXPECT_EQ(DbMakeUniqueKey(*db_, geo_, key, 32), 0);
    EXPECT_EQ(key.size(), 5u);
    EXPECT_NE(key, "North");
    ASSERT_EQ(put(features[1], key), 0);
    heldByBoth(features[1], key);
    std::string free = "South Carolina";
    EXPECT_EQ(DbMakeUniqueKey(*db_, geo_, free, 32), 1);
    EXPECT_EQ(free, "South");

    // An added record gets the key as both hold it, and a second one of that key is refused.
    const FeatureHandle added = DbAddRecord(*db_, geo_, "South Dakota", kPartOwn | kPartLinked);
    ASSERT_TRUE(added.Valid());
    heldByBoth(added, "South");
    EXPECT_FALSE(DbAddRecord(*db_, geo_, "South Carolina", kPartOwn | kPartLinked).Valid());

    // Records named as a combine names them (added with a made key, then keyed by a free key made
    // from a name) stay whole pairs with keys of their own.
    const char* names[] = {"North Carolina", "North Dakota",  "New York",   "New Jersey",
                           "New Mexico",     "New Hampshire", "Washington", "Wisconsin"};
    std::set<std::string> keys{"North", Text(*db_, features[1], FieldId{0}), "South"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const FeatureHandle record = DbAddRecord(*db_, geo_, "", kPartOwn | kPartLinked);
        ASSERT_TRUE(record.Valid());
        std::string made = name;
        ASSERT_GE(DbMakeUniqueKey(*db_, geo_, made, 32), 0);
        ASSERT_EQ(put(record, made), 0);
        heldByBoth(record, made);
        EXPECT_TRUE(keys.insert(made).second) << made;
    }
    EXPECT_EQ(Number(file, FileAttribute::Records), 3 + static_cast<std::int32_t>(std::size(names)));
}

} // namespace

namespace {

/// The RATE of a feature as DbGetValue reads it through the link, with its result.
std::pair<int, double> LinkedRate(MapDatabase& db, FeatureHandle feature, FileHandle table)
{
    std::array<std::uint8_t, 8> buffer{};
    const int result = DbGetValue(db, feature, FieldId::Of(table.value, 1), buffer, 0);
    double value = 0;
    std::memcpy(&value, buffer.data(), sizeof value);
    return {result, value};
}

TEST_F(Linking, ADeletedRowIsNoLongerTheTwinOfItsFeature)
{
    // Deleted through the row itself, or through the feature's linked part; read at once (the pair
    // was in step) and after another feature moved the parts.
    for (const bool throughRow : {true, false}) {
        SCOPED_TRACE(throughRow ? "the row" : "the feature");
        FileHandle file;
        const auto features = LinkedRows(2, file);
        ASSERT_TRUE(file.Valid());
        ASSERT_EQ(LinkedRate(*db_, features[0], file), (std::pair{0, 1.0}));
        const FeatureHandle row = DbLinkedRecord(*db_, features[0]);
        ASSERT_TRUE(row.Valid());
        ASSERT_EQ(DbDeleteRecord(*db_, throughRow ? row : features[0], throughRow ? kPartOwn : kPartLinked),
                  0);
        EXPECT_EQ(DbIsRecordDeleted(*db_, features[0]), 0) << "the feature itself stays";
        EXPECT_EQ(LinkedRate(*db_, features[0], file).first, -2);
        EXPECT_EQ(DbLinkedRecord(*db_, features[0]).value, -1);
        EXPECT_EQ(LinkedRate(*db_, features[1], file), (std::pair{0, 1.0}));
        EXPECT_EQ(LinkedRate(*db_, features[0], file).first, -2);

        if (throughRow) {
            // Recalled, the row is the feature's twin again with its value.
            ASSERT_EQ(DbUndeleteRecord(*db_, row, kPartOwn), 0);
            EXPECT_EQ(LinkedRate(*db_, features[0], file), (std::pair{0, 1.0}));
            ASSERT_EQ(DbDeleteRecord(*db_, row, kPartOwn), 0);
        }
        // Writing a linked column gives the feature a row again: the deleted one, recalled blank.
        const double written = 3.5;
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), &written, sizeof written);
        ASSERT_EQ(DbPutValue(*db_, features[0], FieldId::Of(file.value, 1), bytes, 0), 0);
        EXPECT_EQ(LinkedRate(*db_, features[0], file), (std::pair{0, written}));
        EXPECT_EQ(Number(file, FileAttribute::Records), 2);
        EXPECT_EQ(DbIsRecordDeleted(*db_, row), 0);
        // Twins deleted together stay each other's: the deleted feature reads what it had.
        ASSERT_EQ(DbDeleteRecord(*db_, features[1], kPartOwn | kPartLinked), 0);
        EXPECT_EQ(LinkedRate(*db_, features[1], file), (std::pair{0, 1.0}));
        ASSERT_EQ(DbCloseFile(*db_, file, kCloseDelete), DbResult::Ok);
    }
}

} // namespace

namespace {

TEST_F(Linking, ThePairsFieldsAreListedTypedAndMappedOverBothFiles)
{
    FileHandle file;
    LinkedRows(1, file);
    ASSERT_TRUE(file.Valid());
    const FieldId id = FieldId::Of(file.value, 0);
    const FieldId rate = FieldId::Of(file.value, 1);
    const FieldId geoKey = FieldId::Of(geoFile_.value, 0);
    const FieldId geoX = FieldId::Of(geoFile_.value, 20);

    // The geographic file's columns first, then the table's.
    std::vector<FieldId> all;
    for (FieldId f = DbNextField(*db_, geo_, {}, kFieldMaskAll); f.Valid();
         f = DbNextField(*db_, geo_, f, kFieldMaskAll))
        all.push_back(f);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), geoKey);
    EXPECT_EQ(all[all.size() - 2], id);
    EXPECT_EQ(all.back(), rate);
    EXPECT_EQ(DbCountFields(*db_, geo_, kFieldMaskAll), static_cast<int>(all.size()));
    for (FieldId f = DbNextField(*db_, geo_, {}, kFieldMaskText); f.Valid();
         f = DbNextField(*db_, geo_, f, kFieldMaskText))
        EXPECT_NE(f, rate) << "a number is no text field";
    EXPECT_EQ(DbCountFields(*db_, geo_, kFieldMaskAll, kPartOwn) + 2, static_cast<int>(all.size()));

    struct Case
    {
        FieldId field;
        std::int32_t type;
        std::int32_t property;
        std::uint8_t readOnly;
    };
    for (const Case& c : {Case{rate, 5, -1, 0}, Case{id, 9, 0, 0}, Case{geoKey, 9, 0, 0},
                          Case{geoX, 14, 20, 1}, Case{FieldId::Of(geoFile_.value, 15), 4, 15, 1}}) {
        SCOPED_TRACE(c.field.value);
        EXPECT_EQ(DbGetFieldType(*db_, geo_, c.field), c.type);
        std::int32_t property = -9;
        EXPECT_EQ(DbMapFieldId(*db_, c.field, property), 0);
        EXPECT_EQ(property, c.property);
        std::array<std::uint8_t, 1> readOnly{};
        EXPECT_EQ(DbGetFieldProp(*db_, geo_, c.field, static_cast<int>(ColumnProperty::ReadOnly), readOnly),
                  1);
        EXPECT_EQ(readOnly[0], c.readOnly);
    }
    EXPECT_EQ(DbFindField(*db_, geo_, "RATE"), rate);
    EXPECT_EQ(DbFindField(*db_, geo_, "_ID"), geoKey);
    EXPECT_FALSE(DbFindField(*db_, geo_, "NOPE").Valid());
    for (const auto& [field, in] : {std::pair{FieldId{52}, 1}, std::pair{FieldId{53}, 0}, std::pair{rate, 1},
                                    std::pair{FieldId::Of(file.value, 2), 0}})
        EXPECT_EQ(DbFieldIdInRange(*db_, field), in) << field.value;
}

} // namespace

namespace {

/// The key expressions of a table's key index (first) and of its extra orders, in slot order.
std::vector<std::string> Orders(const FileSlot& slot)
{
    std::vector<std::string> keys;
    for (int n : {kIdxSlotKey, 6, 7, 8, 9, 10, 11, 12}) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        const OrderInfo* order =
            ix.Has(kIdxPresent) ? DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}) : nullptr;
        keys.push_back(order ? order->keyExpression : n == kIdxSlotKey ? "-" : "");
        if (n > kIdxSlotKey && keys.back().empty())
            keys.pop_back();
    }
    return keys;
}

TEST_F(Tables, ANewKeyTakesItsColumnsOrderAndKeepsTheOldKeyAsAnOrder)
{
    const TbsHandle tbs = Structure({{"ID", 9, 5, 0}, {"NAME", 9, 20, 0}, {"CODE", 9, 4, 0}}, "ID");
    const FileHandle file = DbCreateFile(*db_, Path("places.dbf"), nullptr, nullptr, tbs);
    ASSERT_TRUE(file.Valid());
    AddRow(file, {"A1", "Alpha", "X"});
    AddRow(file, {"B2", "Beta", "Y"});
    FileSlot& slot = db_->files.slots[file.value];
    ASSERT_EQ(IdxCreateIndex(*db_, slot, FieldId::Of(file.value, 1)), 6); // an order on NAME
    using Keys = std::vector<std::string>;
    ASSERT_EQ(Orders(slot), (Keys{"ID", "NAME"}));

    // NAME's own order becomes the key index; the ID key index an order in its place.
    ASSERT_EQ(DbSetFileProp(*db_, file, FileAttribute::KeyName, std::string_view("NAME")), 0);
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(Orders(slot), (Keys{"NAME", "ID"}));
    // Without an order of its own the key index is built; the old one goes on as an order.
    ASSERT_EQ(DbSetFileProp(*db_, file, FileAttribute::KeyName, std::string_view("CODE")), 0);
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(Orders(slot), (Keys{"CODE", "ID", "NAME"}));
    // They all come back with the table (which keys itself on ID again here, with no settings file
    // beside it), and each one orders its rows.
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, file)));
    const FileHandle again = DbOpenFile(*db_, Path("places.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    ASSERT_EQ(DbCommitFile(*db_, again), DbResult::Ok);
    Keys reopened = Orders(db_->files.slots[again.value]);
    EXPECT_EQ(reopened.front(), "ID");
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, (Keys{"CODE", "ID", "NAME"}));
    const LayerId layer = LyrFileLayer(*db_, again.value);
    for (int n : {kIdxSlotKey, 6, 7}) {
        const FeatureHandle last =
            DbSeekRecord(*db_, layer, kNoFeature, 0, 2, IndexId::Of(again, n), kNoRecordSet);
        EXPECT_EQ(LyrHandleRecord(*db_, last).value, 1) << n;
    }
}

} // namespace
