// The record, property, query and file calls through their exports, over a real map database with
// a script session: the rules of each call that a script relies on and the faults they must not
// have.
#include "cmd/exports.h"
#include "cmd/hosterror.h"
#include "cmd/layerref.h"
#include "cmd/session.h"
#include "db/fields.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/db.h"
#include "qel/message.h"
#include "session_fixture.h"
#include "shell/lifecycle.h"
#include "sys/undo.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAll = -8;

class ScriptCallsTest : public ScriptSessionFixture
{
protected:
    /// A short path: the calls take paths of at most 79 characters.
    std::string ShortPath(const std::string& name) const
    {
        const std::string path = Path(name);
        EXPECT_LE(path.size(), 79u) << path;
        return path;
    }

    int32_t NewLayer(const std::string& file, int32_t type)
    {
        int32_t f = KVONEWGEOFILE(ShortPath(file).c_str(), "", "");
        EXPECT_EQ(HostLastError(), 0) << HostLastErrorText();
        const int32_t layer = KVONEWGEOLAYER(&f, &type, "Things", "Test things");
        EXPECT_EQ(HostLastError(), 0) << HostLastErrorText();
        return layer;
    }

    int32_t AddPoint(int32_t layer, double x, double y)
    {
        const int32_t link = 1;
        const int32_t f = KVOADDROW(&layer, "", &link);
        std::vector<double> coords{1, 1, x, y};
        TavorArray a = ArrayOf(coords);
        EXPECT_EQ(KVOPUTCOORDS(&f, &kAll, &a), 0) << HostLastErrorText();
        return f;
    }

    /// A table of two columns, the second read-only.
    int32_t NewTable()
    {
        const TbsHandle tbs = TbsCreate();
        for (const char* name : {"NAME", "CODE"}) {
            const TbsFieldId id = TbsAppendField(tbs);
            TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
            TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(9));
            TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(12));
        }
        const FileHandle table = DbCreateFile(*db_, ShortPath("names.dbf"), nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        EXPECT_TRUE(table.Valid());
        const LayerId layer = LyrFileLayer(*db_, table.value);
        const std::uint8_t on = 1;
        EXPECT_EQ(DbSetFieldProp(*db_, layer, DbFindField(*db_, layer, "CODE"),
                                 static_cast<int>(ColumnProperty::ReadOnly), std::span(&on, 1)),
                  0);
        return layer.value;
    }
};

} // namespace

TEST_F(ScriptCallsTest, LayerPropertiesByNumber)
{
    int32_t layer = NewTable();
    const auto query = [&](int32_t property) { return KVOQUERYLAYERINT(&layer, &property); };
    const auto set = [&](int32_t property, int32_t value) {
        return KVOSETLAYERINT(&layer, &property, &value);
    };
    // Visibility reads 1 and writing 0 hides the layer.
    EXPECT_EQ(query(7), 1);
    EXPECT_EQ(set(7, 0), 0);
    EXPECT_EQ(query(7), 0);
    EXPECT_EQ(LyrGetState(*db_, LayerId{static_cast<int16_t>(layer)}, LayerState::kVisible), 0);
    // Zoom ends as reciprocals: a stored 0.5 reads 2, a written 4 stores 0.25; no limit reads 0.
    EXPECT_EQ(query(3), 0);
    ASSERT_EQ(LyrSetZoomRange(*db_, LayerId{static_cast<int16_t>(layer)}, kZoomDraw, 0.5, 0), 0);
    EXPECT_EQ(query(3), 2);
    EXPECT_EQ(set(3, 4), 0);
    double lower = 0;
    double upper = 0;
    LyrGetZoomRange(*db_, LayerId{static_cast<int16_t>(layer)}, kZoomDraw, lower, upper);
    EXPECT_DOUBLE_EQ(lower, 0.25);
    EXPECT_EQ(query(3), 4);
    // Label members go through the whole label block.
    EXPECT_EQ(KVOSETLAYERSTRING(&layer, std::array<int32_t, 1>{21}.data(), "NAME"), 0);
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), TAVOR_TEXT_SIZE};
    EXPECT_EQ(KVOQUERYLAYERSTRING(&layer, std::array<int32_t, 1>{21}.data(), &text), 0);
    EXPECT_STREQ(buffer.data(), "NAME");
    EXPECT_EQ(set(30, 125), 0);
    EXPECT_EQ(query(30), 125);
    // Properties without a writer, of the other kind or beyond 34 fail with 21507.
    for (const int32_t property : {0, 4, 5})
        EXPECT_EQ(set(property, 1), -1) << property;
    EXPECT_EQ(HostLastError(), 21507);
    EXPECT_EQ(query(35), 0);
    EXPECT_EQ(HostLastError(), 21507);
    EXPECT_EQ(query(4), 0);
    EXPECT_EQ(HostLastError(), 21507);
    // Column properties 0 and 13 do not exist.
    for (const int32_t number : {0, 13}) {
        const int32_t value = 1;
        EXPECT_EQ(KVOSETCOLUMNINT(&layer, "NAME", &number, &value), -1);
        EXPECT_EQ(HostLastError(), 21507);
    }
}

TEST_F(ScriptCallsTest, LayerListMembership)
{
    int32_t layer = NewTable();
    const int32_t list2 = static_cast<int32_t>(LayerRef::Of(2, 0).value);
    const int32_t on = 1;
    const int32_t off = 0;
    int32_t member = -1;
    EXPECT_EQ(KVOSETLAYERLIST(&list2, &layer, &on), 0);
    EXPECT_EQ(KVOQUERYLAYERLIST(&list2, &layer, &member), 0);
    EXPECT_EQ(member, 1);
    // A second append changes nothing and fails.
    EXPECT_EQ(KVOSETLAYERLIST(&list2, &layer, &on), -1);
    EXPECT_EQ(session_->lists[1].count, 1);
    // The layer is now reachable as item 1 of list 2.
    int32_t item = static_cast<int32_t>(LayerRef::Of(2, 1).value);
    const int32_t typeProperty = 8;
    EXPECT_EQ(KVOQUERYLAYERINT(&item, &typeProperty), static_cast<int32_t>(LayerType::Notype));
    EXPECT_EQ(KVOSETLAYERLIST(&list2, &layer, &off), 0);
    EXPECT_EQ(KVOQUERYLAYERLIST(&list2, &layer, &member), 0);
    EXPECT_EQ(member, 0);
    // Item 2 of a list of none does not name a layer.
    item = static_cast<int32_t>(LayerRef::Of(2, 2).value);
    EXPECT_EQ(KVOQUERYLAYERINT(&item, &typeProperty), 0);
    EXPECT_EQ(HostLastError(), 21524);
}

TEST_F(ScriptCallsTest, RecordValuesReadOnly)
{
    int32_t layer = NewTable();
    const int32_t both = 3;
    const int32_t row = KVOADDROW(&layer, "", &both);
    ASSERT_EQ(HostLastError(), 0) << HostLastErrorText();
    EXPECT_EQ(KVOPUTSTRING(&row, "NAME", "Harbour"), 0);
    std::array<char, TAVOR_TEXT_SIZE> buffer{};
    TavorText text{buffer.data(), TAVOR_TEXT_SIZE};
    EXPECT_EQ(KVOGETSTRING(&row, "NAME", &text), 0);
    EXPECT_STREQ(buffer.data(), "Harbour");
    // A read-only column refuses the put and keeps its value.
    EXPECT_EQ(KVOPUTSTRING(&row, "CODE", "X1"), -1);
    EXPECT_EQ(HostLastError(), 21000 + 201);
    EXPECT_EQ(KVOGETSTRING(&row, "CODE", &text), 0);
    EXPECT_STREQ(buffer.data(), "");
    // An unknown column is 21606.
    EXPECT_EQ(KVOGETINT(&row, "NOSUCH"), 0);
    EXPECT_EQ(HostLastError(), 21606);
    EXPECT_EQ(HostLastErrorText().rfind("(GetInt) ", 0), 0u);
    // Delete and recall.
    EXPECT_EQ(KVODELETEROW(&row, &both), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, FeatureHandle{row}), 1);
    EXPECT_EQ(KVOUNDELETEROW(&row, &both), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, FeatureHandle{row}), 0);
}

TEST_F(ScriptCallsTest, AnEditDiscardsTheUndoSlot)
{
    int32_t layer = NewTable();
    const int32_t both = 3;
    const int32_t row = KVOADDROW(&layer, "", &both);
    bool discarded = false;
    UndoEntry entry;
    entry.kind = UndoKind::FieldEdit;
    entry.handler = [&](UndoEntry&) {
        discarded = true;
        return std::int16_t{0};
    };
    ASSERT_EQ(UndoPush(std::move(entry)), 0);
    EXPECT_EQ(KVOPUTSTRING(&row, "NAME", "Quay"), 0);
    EXPECT_TRUE(discarded);
    EXPECT_EQ(UndoGetKind(UndoGetOp()), UndoKind::None);
}

TEST_F(ScriptCallsTest, CombineCountAndWalkQueries)
{
    const int32_t layer = NewLayer("pts.zgx", 2);
    std::vector<int32_t> features;
    for (int i = 0; i < 4; ++i)
        features.push_back(AddPoint(layer, i, i));
    std::vector<int32_t> layers{layer};
    TavorArray array = ArrayOf(layers);
    const int32_t c4 = 4;
    const int32_t c5 = 5;
    const int32_t zeroOptions = 0;
    // Operator 1 puts every record of the layers into the target; '+' is no operator.
    const int32_t fill = 1;
    EXPECT_EQ(KVOCOMBINEQUERY(&kAll, &array, &c4, &c4, &fill), 0);
    EXPECT_EQ(KVOCOUNTQUERY(&kAll, &array, &c4, &zeroOptions), 4);
    const int32_t plus = '+';
    EXPECT_EQ(KVOCOMBINEQUERY(&kAll, &array, &c5, &c4, &plus), -1);
    EXPECT_EQ(HostLastError(), 21507);
    // Class 2 may be read but not written.
    const int32_t c2 = 2;
    const int32_t copy = '=';
    EXPECT_EQ(KVOCOMBINEQUERY(&kAll, &array, &c2, &c4, &copy), -1);
    // A class of one record: the walk finds it, then ends with 21000.
    const int32_t value0 = 0;
    for (std::size_t i = 1; i < features.size(); ++i)
        EXPECT_EQ(KVOUPDATEQUERY(&features[i], &c4, &value0), 0);
    const int32_t value2 = 2;
    EXPECT_EQ(KVOUPDATEQUERY(&features[1], &c4, &value2), -1);
    EXPECT_EQ(KVOINQUERY(&features[1], &c4), 0);
    const int32_t slot = 1;
    EXPECT_EQ(KVOFINDFIRST(&slot, &kAll, &array, &c4), features[0]);
    EXPECT_EQ(HostLastError(), 0);
    EXPECT_EQ(KVOFINDNEXT(&slot), 0);
    EXPECT_EQ(HostLastError(), 21000);
    // The walk is over: a further step is refused as a search not started.
    EXPECT_EQ(KVOFINDNEXT(&slot), 0);
    EXPECT_EQ(HostLastError(), 21407);
    // '@' takes the source's records out of the target.
    EXPECT_EQ(KVOCOMBINEQUERY(&kAll, &array, &c5, &c4, &fill), 0);
    const int32_t andNot = '@';
    EXPECT_EQ(KVOCOMBINEQUERY(&kAll, &array, &c5, &c4, &andNot), 0);
    EXPECT_EQ(KVOCOUNTQUERY(&kAll, &array, &c5, &zeroOptions), 3);
    // The extent of class 5 spans the points 1 to 3.
    std::vector<double> extent(4, 0.0);
    TavorArray extentArray = ArrayOf(extent);
    EXPECT_EQ(KVOGETQUERYEXTENT(&kAll, &array, &c5, &extentArray), 0);
    EXPECT_EQ(extent, (std::vector<double>{1, 1, 3, 3}));
}

TEST_F(ScriptCallsTest, FileCallsCheckKindsAndTypes)
{
    std::vector<int32_t> layers(4, -1);
    TavorArray array = ArrayOf(layers);
    const int32_t flags = 0;
    EXPECT_EQ(KVOOPENFILE(ShortPath("old.zpr").c_str(), &flags, &array), 0);
    EXPECT_EQ(HostLastError(), 21527);
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskAllFiles), 0);
    int32_t file = KVONEWGEOFILE(ShortPath("kinds.zgx").c_str(), "kinds", "");
    ASSERT_EQ(HostLastError(), 0) << HostLastErrorText();
    const int32_t point = 2;
    const int32_t dpoint = 3;
    const int32_t layer = KVONEWGEOLAYER(&file, &point, "Wells", "Water wells");
    EXPECT_EQ(LyrGetType(*db_, LayerId{static_cast<int16_t>(layer)}), static_cast<int>(LayerType::Point));
    EXPECT_EQ(LyrDescriptionCopy(*db_, LayerId{static_cast<int16_t>(layer)}), "Water wells");
    EXPECT_EQ(KVONEWGEOLAYER(&file, &dpoint, "Dpoints", ""), 0);
    EXPECT_EQ(HostLastError(), 21524);
    // Merging a geographic file into a table names the file.
    const int32_t table = LyrGetFileNo(*db_, LayerId{static_cast<int16_t>(NewTable())});
    std::vector<const char*> names{"kinds.zgx"};
    TavorArray namesArray = ArrayOf(names);
    const int32_t zero = 0;
    EXPECT_EQ(KVOMERGETABLEFILE(&table, &kAll, &namesArray, &zero, &zero), -1);
    EXPECT_EQ(HostLastError(), 21527);
    EXPECT_NE(HostLastErrorText().find("kinds.zgx"), std::string::npos) << HostLastErrorText();
    // Closing a file that is not open succeeds.
    const int32_t notOpen = 99;
    EXPECT_EQ(KVOCLOSEFILE(&notOpen, &zero), 0);
    EXPECT_EQ(HostLastError(), 0);
}

TEST_F(ScriptCallsTest, QueryByValueThroughAnIndex)
{
    const int32_t layer = NewLayer("named.zgx", 2);
    std::vector<int32_t> features;
    for (const char* name : {"Ash", "Birch", "Cedar", "Birch"}) {
        features.push_back(AddPoint(layer, static_cast<double>(features.size()), 0));
        EXPECT_EQ(KVOPUTSTRING(&features.back(), "_NAME", name), 0) << HostLastErrorText();
    }
    std::vector<int32_t> layers{layer};
    TavorArray array = ArrayOf(layers);
    const int32_t c4 = 4;
    const int32_t replace = 0;
    const int32_t keep = '&';
    const int32_t zero = 0;
    EXPECT_EQ(KVOQUERYBYVALUE(&kAll, &array, "Name", "Birch", &c4, &replace, ""), 0) << HostLastErrorText();
    EXPECT_EQ(KVOCOUNTQUERY(&kAll, &array, &c4, &zero), 2);
    EXPECT_EQ(KVOINQUERY(&features[1], &c4), 1);
    EXPECT_EQ(KVOINQUERY(&features[3], &c4), 1);
    // '&' keeps, of the class, only what the value finds: of Ash and Birch (record 1) Birch stays.
    const int32_t value0 = 0;
    const int32_t value1 = 1;
    EXPECT_EQ(KVOUPDATEQUERY(&features[3], &c4, &value0), 0);
    EXPECT_EQ(KVOUPDATEQUERY(&features[0], &c4, &value1), 0);
    EXPECT_EQ(KVOQUERYBYVALUE(&kAll, &array, "Name", "Birch", &c4, &keep, ""), 0) << HostLastErrorText();
    EXPECT_EQ(KVOCOUNTQUERY(&kAll, &array, &c4, &zero), 1);
    EXPECT_EQ(KVOINQUERY(&features[1], &c4), 1);
    // Without an index a filter chooses; an index the file lacks is refused.
    EXPECT_EQ(KVOQUERYBYVALUE(&kAll, &array, "", "", &c4, &replace, "_NAME = 'Cedar'"), 0)
        << HostLastErrorText();
    EXPECT_EQ(KVOCOUNTQUERY(&kAll, &array, &c4, &zero), 1);
    EXPECT_EQ(KVOINQUERY(&features[2], &c4), 1);
    EXPECT_EQ(KVOQUERYBYVALUE(&kAll, &array, "NOSUCH", "x", &c4, &replace, ""), -1);
    EXPECT_EQ(HostLastError(), 21507);
}

TEST_F(ScriptCallsTest, NarrowPointColumns)
{
    struct Case
    {
        int xWidth, yWidth;
        MessageNumber reason;
        const char* column;
    };
    // An X column needs 11 characters, a Y column 10.
    const Case cases[] = {
        {10, 12, kMsgPointXColumnNarrow, "LON"}, {11, 9, kMsgPointYColumnNarrow, "LAT"}, {11, 10, {}, ""}};
    int n = 0;
    for (const Case& c : cases) {
        const TbsHandle tbs = TbsCreate();
        for (const auto& [name, width] : {std::pair{"LON", c.xWidth}, std::pair{"LAT", c.yWidth}}) {
            const TbsFieldId id = TbsAppendField(tbs);
            TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
            TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(5));
            TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(width));
            TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(6));
        }
        const std::string name = "n" + std::to_string(n++) + ".dbf";
        const FileHandle file = DbCreateFile(*db_, ShortPath(name.c_str()), nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        ASSERT_TRUE(file.Valid());
        int32_t layer = LyrFileLayer(*db_, file.value).value;
        const int32_t result = KVOMAKEPOINTTABLE(&layer, "LON", "LAT", "LL");
        SCOPED_TRACE(testing::Message() << c.xWidth << " x " << c.yWidth);
        if (c.reason.value == 0) {
            EXPECT_EQ(result, 0) << HostLastErrorText();
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_NE(HostLastErrorText().find(MsgFormat(c.reason, c.column)), std::string::npos)
            << HostLastErrorText();
    }
}

TEST_F(ScriptCallsTest, PointTablesAndLinks)
{
    // A table with coordinate columns becomes a point table of Dpoint type.
    const TbsHandle tbs = TbsCreate();
    for (const auto& [name, type] : {std::pair{"ID", 9}, std::pair{"LON", 5}, std::pair{"LAT", 5}}) {
        const TbsFieldId id = TbsAppendField(tbs);
        TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
        TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(type));
        TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(12));
        TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(type == 5 ? 6 : 0));
    }
    const FileHandle file = DbCreateFile(*db_, ShortPath("sites.dbf"), nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    ASSERT_TRUE(file.Valid());
    int32_t layer = LyrFileLayer(*db_, file.value).value;
    EXPECT_EQ(KVOMAKEPOINTTABLE(&layer, "LON", "NOSUCH", ""), -1);
    EXPECT_EQ(HostLastError(), 21000 + 105);
    EXPECT_EQ(KVOMAKEPOINTTABLE(&layer, "LON", "LAT", "LL"), 0) << HostLastErrorText();
    EXPECT_EQ(DbGetFileKind(*db_, file, kKindPointApart), FileKind::PointTable);
    const int32_t typeProperty = 8;
    EXPECT_EQ(KVOQUERYLAYERINT(&layer, &typeProperty), static_cast<int32_t>(LayerType::Dpoint));
    // A point table is no plain table: it cannot be linked.
    const int32_t geo = NewLayer("linked.zgx", 0);
    EXPECT_EQ(KVOLINKTABLE(&geo, &layer), -1);
    EXPECT_EQ(HostLastError(), 21524);
    // Nothing is linked, so nothing can be unlinked: the call fails instead of answering success.
    EXPECT_EQ(KVOUNLINKTABLE(&geo), -1);
    EXPECT_EQ(HostLastError(), 21524);
}
