// The map database as the expression language's host: expressions over the sample counties and
// their linked table read built-in and table columns, record sets filter by them, the lookups
// follow a table that is replaced, a kept expression follows its database, and the record
// functions see flags and record numbers.
#include "adl/context.h"
#include "adl/eval.h"
#include "db/database.h"
#include "db/expr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/walk.h"
#include "dbf/expr.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "sys/units.h"
#include "testsupport/mapdb.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kCounties = 3107;
constexpr std::uint16_t kAreaUnitCode = 6; // the display unit of areas

class ExprHost : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        OpenCounties();
    }
    void TearDown() override
    {
        DbRecordSetFree(*db_, set_);
        MapDbTest::TearDown();
    }

    /// Opens the counties and lists their features.
    void OpenCounties()
    {
        features_.clear();
        geoFile_ = DbOpenFile(*db_, Path("counties.zgx"), 0);
        ASSERT_TRUE(geoFile_.Valid()) << ErrCodeFull().value;
        geo_ = LyrFileLayer(*db_, geoFile_.value);
        ASSERT_TRUE(geo_.Valid());
        RecordIterator it;
        const LayerId layers[] = {geo_};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            features_.push_back(h);
        ASSERT_EQ(features_.size(), static_cast<std::size_t>(kCounties));
    }

    /// Opens the counties' own table and links it to the counties by FIPS.
    void LinkCountiesTable()
    {
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties.dbf"), dir_ / "counties.dbf");
        const FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 1);
        ASSERT_TRUE(file.Valid()) << ErrCodeFull().value;
        ASSERT_EQ(IdxSetKeyColumn(*db_, db_->files.slots[static_cast<std::size_t>(file.value)], "FIPS"), 0);
        ASSERT_EQ(LyrLinkTable(*db_, LyrFileLayer(*db_, file.value), geo_), 0);
        ErrReset();
    }

    /// A table of the columns given (ID first) that links itself to the counties.
    FileHandle LinkedTable(const std::string& name, std::initializer_list<const char*> numbers)
    {
        const TbsHandle tbs = TbsCreate();
        const auto add = [&](const char* column, int type, int width, int decimals) {
            const TbsFieldId id = TbsAppendField(tbs);
            TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(column));
            TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(type));
            TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(width));
            TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(decimals));
        };
        add("ID", 9, 5, 0);
        for (const char* column : numbers)
            add(column, 5, 8, 2);
        TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrPeek(*db_, geo_)->settings.name));
        const FileHandle file = DbCreateFile(*db_, Path(name), nullptr, nullptr, tbs);
        TbsDestroy(tbs);
        EXPECT_EQ(LyrIsLinked(*db_, geo_), 1);
        return file;
    }

    /// Appends a row of texts to a table.
    void AddRow(FileHandle file, std::initializer_list<std::string> texts)
    {
        const TableHandle table{
            static_cast<std::uint16_t>(db_->files.slots[static_cast<std::size_t>(file.value)].engine)};
        ASSERT_GE(DbfAppendBlank(table), 0);
        int column = 0;
        for (const std::string& text : texts)
            ASSERT_EQ(DbfPutFieldText(FieldOf(table, column++), text), 1);
    }

    /// The value of an expression for a record as a short text: N<number>, L<byte>, C<text>, or E.
    std::string Eval(FeatureHandle h, std::string_view expression, int flags = 0)
    {
        std::string value;
        switch (
            DbEvalRecord(*db_, h, expression, flags | kExprQuiet | kExprIntegerForms, value, kExprValueMax)) {
        case ExprType::Number: {
            double x = 0;
            std::memcpy(&x, value.data(), sizeof x);
            return "N" + std::to_string(x);
        }
        case ExprType::Logical:
            return "L" + std::to_string(static_cast<int>(static_cast<std::uint8_t>(value[0])));
        case ExprType::Character:
            return "C" + value;
        case ExprType::Error:
            return "E";
        default:
            return "?";
        }
    }

    /// The records of the layer (the counties by default) for which the expression holds.
    int CountWhere(const char* expression, LayerId layer = {})
    {
        DbRecordSetFree(*db_, set_);
        set_ = DbRecordSetCreate(*db_);
        EXPECT_EQ(DbRecordSetExpr(*db_, set_, expression, 0), 0);
        const LayerId walked = layer.Valid() ? layer : geo_;
        DlgListHandle list =
            LyrListFromBytes(*db_, std::vector<std::uint8_t>{static_cast<std::uint8_t>(walked.value)});
        int count = 0;
        EXPECT_EQ(DbForEachRecord(*db_, nullptr, IndexId{0}, 0, list, set_,
                                  [&](MapDatabase&, FeatureHandle) {
                                      ++count;
                                      return 0;
                                  }),
                  0);
        DlgListFree(list);
        return count;
    }

    FileHandle geoFile_;
    LayerId geo_;
    std::vector<FeatureHandle> features_;
    RecordSetHandle set_;
};

TEST_F(ExprHost, ALinkedTableColumnFiltersTheCounties)
{
    LinkCountiesTable();
    EXPECT_EQ(CountWhere("UNEMP > 10"), 981);
    EXPECT_EQ(CountWhere("UNEMP <= 10"), kCounties - 981 - 1);
    // The one county without a rate reads it as the missing number.
    int blank = 0;
    for (FeatureHandle h : features_)
        blank += Eval(h, "UNEMP") == "N" + std::to_string(1.0e36) ? 1 : 0;
    EXPECT_EQ(blank, 1);
}

TEST_F(ExprHost, AFilterAcceptsByTheKindOfItsValue)
{
    LinkCountiesTable();
    // A number passes when it is present and not 0; a text when it is not empty.
    const std::pair<const char*, int> cases[] = {
        {"UNEMP", kCounties - 1}, {"UNEMP - UNEMP", 0},         {"0", 0},
        {"1", kCounties},         {"NAME", kCounties},          {"SPACE(3)", kCounties},
        {"TRIM(SPACE(3))", 0},    {"STATE = 'California'", 58},
    };
    for (const auto& [expression, count] : cases)
        EXPECT_EQ(CountWhere(expression), count) << expression;
}

TEST_F(ExprHost, APlainTableIsFilteredByItsOwnColumns)
{
    fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties.dbf"), dir_ / "counties.dbf");
    const FileHandle file = DbOpenFile(*db_, Path("counties.dbf"), 0);
    ASSERT_TRUE(file.Valid());
    const LayerId table = LyrFileLayer(*db_, file.value);
    EXPECT_EQ(CountWhere("UNEMP > 10", table), 981);
    EXPECT_EQ(CountWhere("STATE = 'California'", table), 58);
    // A table has no built-in columns.
    EXPECT_EQ(CountWhere("_NAME = 'Kern'", table), 0);
}

TEST_F(ExprHost, BuiltInAndTableColumnsReadAndTheModeRefusesEither)
{
    LinkCountiesTable();
    // The file's name column was made from the table's NAME: both agree on every county.
    EXPECT_EQ(CountWhere("TRIM(_NAME) == TRIM(NAME)"), kCounties);
    const FeatureHandle h = features_[0];
    EXPECT_EQ(Eval(h, "LEN(NAME)"), "N32.000000"); // a table text keeps its column's width
    EXPECT_EQ(Eval(h, "NOSUCH"), "E");
    EXPECT_EQ(Eval(h, "_NOSUCH"), "E");
    EXPECT_NE(Eval(h, "_NAME", kAdlModeRefuseTable), "E");
    EXPECT_EQ(Eval(h, "_NAME", kAdlModeRefuseBuiltIn), "E");
    EXPECT_NE(Eval(h, "NAME", kAdlModeRefuseBuiltIn), "E");
    EXPECT_EQ(Eval(h, "NAME", kAdlModeRefuseTable), "E");
    // Built-in columns of the engine's binary kinds read as numbers, the layer as its name.
    EXPECT_EQ(Eval(h, "TRIM(_LAYER)"), "C" + LyrPeek(*db_, geo_)->settings.name);
    EXPECT_EQ(Eval(h, "_AREA > 0"), "L1");
    EXPECT_EQ(Eval(h, "_XMIN < _XMAX .AND. _XMIN < 0"), "L1");
    // A check reads nothing: every field is missing.
    EXPECT_EQ(Eval(h, "UNEMP", kAdlModeCheckOnly), "N" + std::to_string(1.0e36));
}

TEST_F(ExprHost, AreasReadInTheDisplayUnitAndAFailureIsKeptForTheChecks)
{
    const FeatureHandle h = features_[0];
    const auto areaTimes = [&](double factor) {
        const std::string v = Eval(h, "_AREA * " + std::to_string(factor));
        EXPECT_EQ(v.front(), 'N');
        return std::stod(v.substr(1));
    };
    const double area = areaTimes(1000);
    ASSERT_GT(area, 0);
    UnitSetUnit(kAreaUnitCode, 4.0, "quarters", "");
    EXPECT_NEAR(areaTimes(4000), area, area * 1e-3 + 1e-5) << "in the unit the table window shows";
    UnitReset();

    // The expression checks of the dialogs show the error of their own evaluation.
    EXPECT_EQ(Eval(h, "1 +"), "E");
    std::string text, message;
    EXPECT_NE(DbfLastExprError(&text, &message), 0);
    EXPECT_FALSE(text.empty());
}

TEST_F(ExprHost, AReplacedTableIsLookedUpAgain)
{
    const FeatureHandle h = features_[0];
    std::string key = Eval(h, "_ID");
    ASSERT_EQ(key.front(), 'C');
    key.erase(0, 1);
    key.erase(key.find_last_not_of(' ') + 1);

    const FileHandle first = LinkedTable("first.dbf", {"RATE"});
    ASSERT_TRUE(first.Valid());
    AddRow(first, {key, "2.50"});
    EXPECT_EQ(Eval(h, "RATE"), "N2.500000");
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, first)));
    EXPECT_EQ(Eval(h, "RATE"), "E");

    // The next table takes the freed slot and puts another column where RATE was.
    const FileHandle second = LinkedTable("second.dbf", {"X", "RATE"});
    ASSERT_TRUE(second.Valid());
    AddRow(second, {key, "7.00", "9.25"});
    EXPECT_EQ(Eval(h, "RATE"), "N9.250000");
    EXPECT_EQ(Eval(h, "X"), "N7.000000");
}

TEST_F(ExprHost, AKeptExpressionFollowsItsDatabase)
{
    // A kept expression reads RATE through the look-up it made on one database; a database made
    // in its place (at the same address, as like as not) goes through the same steps to a table
    // with another column where RATE was.
    DbRecordExpr kept("RATE");
    const auto read = [&](FeatureHandle h) {
        std::string value;
        EXPECT_EQ(kept.Eval(*db_, h, kExprQuiet, value, kExprValueMax), ExprType::Number);
        double x = 0;
        std::memcpy(&x, value.data(), sizeof x);
        return x;
    };
    const auto keyOf = [&](FeatureHandle h) {
        std::string key = Eval(h, "_ID").substr(1);
        key.erase(key.find_last_not_of(' ') + 1);
        return key;
    };
    const FileHandle first = LinkedTable("rates.dbf", {"RATE", "X"});
    ASSERT_TRUE(first.Valid());
    AddRow(first, {keyOf(features_[0]), "2.50", "7.00"});
    EXPECT_EQ(read(features_[0]), 2.5);

    DbCloseFiles(*db_);
    DbDestroyDatabase(nullptr, std::move(db_));
    fs::remove(Path("rates.dbf"));
    fs::remove(Path("rates.ndx"));
    db_ = DbCreateDatabase(nullptr);
    ASSERT_TRUE(db_);
    OpenCounties();
    const FileHandle second = LinkedTable("rates.dbf", {"X", "RATE"});
    ASSERT_TRUE(second.Valid());
    AddRow(second, {keyOf(features_[0]), "7.00", "9.25"});
    EXPECT_EQ(read(features_[0]), 9.25);
}

TEST_F(ExprHost, RecordFunctionsSeeFlagsAndNumbers)
{
    const FeatureHandle chosen = features_[5];
    ASSERT_EQ(FlgChangeRecord(*db_, chosen, 0, SelectionFlag), 0);
    EXPECT_EQ(Eval(chosen, "SELECTED()"), "L1");
    EXPECT_EQ(Eval(features_[6], "SELECTED()"), "L0");
    EXPECT_EQ(Eval(chosen, "VISIBLE()"), "L0");
    ASSERT_EQ(FlgChangeRecord(*db_, chosen, 0, DrawnFlag), 0);
    EXPECT_EQ(Eval(chosen, "VISIBLE()"), "L1");
    EXPECT_EQ(Eval(chosen, "RECNO()"),
              "N" + std::to_string(static_cast<double>(LyrHandleRecord(*db_, chosen).value)));
    // The counties have no street names: the parts read empty.
    EXPECT_EQ(Eval(chosen, "STRTNAME()").substr(0, 1), "C");
}

TEST_F(ExprHost, DestroyingTheDatabaseLeavesNoMapBehind)
{
    EXPECT_NE(Eval(features_[0], "_NAME"), "E");
    DbCloseFiles(*db_);
    DbDestroyDatabase(nullptr, std::move(db_));
    AdlCode error = 0;
    AdlSetRecord(features_[0], 0);
    AdlEvaluate("_NAME", nullptr, nullptr, error);
    EXPECT_NE(error, 0);
    db_ = DbCreateDatabase(nullptr);
    ASSERT_TRUE(db_);
}

} // namespace
