// A linked column read through a feature, again and again as a map draws it, after every kind of
// change of the linked table: each read must give what the feature's row holds now. The judge is the
// row itself, read as a row of its own table (never through a feature), found afresh by key.
#include "db/access.h"
#include "db/expr.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/recedit.h"
#include "dbf/structure.h"
#include "fileops/rewrite.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "select/calccol.h"
#include "selfixture.h"
#include "windows/defcols.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

class LinkedValues : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        CopySample("us_counties", {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".tat", ".NDB"},
                   "us_counties", ".zgx");
        geo_ = DbOpenFile(*db_, Path("us_counties.zgx"), 1);
        table_ = DbOpenFile(*db_, Path("us_counties.dbf"), 1);
        ASSERT_TRUE(geo_.Valid() && table_.Valid()) << PendingText();
        ASSERT_FALSE(DbFailed(DbCommitFile(*db_, table_)));
        counties_ = LyrFileLayer(*db_, geo_.value);
        rates_ = LyrFileLayer(*db_, table_.value);
        ASSERT_EQ(LyrGetLinked(*db_, counties_), rates_);
        feature_ = Records(counties_).at(7);
        Unemp();
        ASSERT_TRUE(Drawn().has_value());
    }

    FieldId Unemp()
    {
        unemp_ = DbFindField(*db_, counties_, "UNEMP");
        return unemp_;
    }

    /// The rate as the theme reads it: the field's expression, kept from draw to draw, evaluated for
    /// the feature; none when the value is no number.
    std::optional<double> Drawn() { return Drawn(feature_); }
    std::optional<double> Drawn(FeatureHandle h)
    {
        std::string bytes;
        if (theme_.Eval(*db_, h, kExprQuiet, bytes, 256) != ExprType::Number ||
            bytes.size() != sizeof(double))
            return std::nullopt;
        double v = 0;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }

    /// A column's own-form bytes and status read through the feature, or on its row.
    std::pair<std::vector<std::uint8_t>, DbStatus> Read(FeatureHandle h, FieldId field)
    {
        std::array<std::uint8_t, 256> bytes{};
        if (DbGetValue(*db_, h, field, bytes, 0) == -1)
            return {{}, DbStatus::Error};
        const DbStatus status = DbGetStatus(*db_);
        return {std::vector(bytes.begin(), bytes.end()), status};
    }

    /// The feature's row, found by its key without any kept value.
    FeatureHandle Row() { return DbLinkedRecord(*db_, feature_); }

    /// Reads the feature's rate twice (the second may be a kept one) and its row's: all agree.
    void ExpectCurrent(const char* after)
    {
        SCOPED_TRACE(after);
        const auto first = Read(feature_, unemp_);
        const auto second = Read(feature_, unemp_);
        EXPECT_EQ(first, second);
        const FeatureHandle row = Row();
        if (row.Valid())
            EXPECT_EQ(second, Read(row, unemp_));
        else
            EXPECT_EQ(second.second, DbStatus::Blank);
    }

    void PutOnRow(FeatureHandle row, double rate)
    {
        std::array<std::uint8_t, sizeof rate> bytes{};
        std::memcpy(bytes.data(), &rate, sizeof rate);
        ASSERT_EQ(DbPutValue(*db_, row, unemp_, bytes, 0), 0) << PendingText();
    }

    DbRecordExpr theme_{"UNEMP"};
    FileHandle geo_, table_;
    LayerId counties_, rates_;
    FeatureHandle feature_;
    FieldId unemp_;
};

TEST_F(LinkedValues, EveryChangeOfTheTableIsReadThroughTheFeature)
{
    ExpectCurrent("the first reads");

    PutOnRow(Row(), 11.5);
    EXPECT_EQ(Drawn(), 11.5);
    ExpectCurrent("a cell edit");

    CalcColJob job;
    job.target = counties_;
    job.column = unemp_;
    std::strcpy(job.expression, "UNEMP + 1");
    ASSERT_EQ(CalcColRunJob(*db_, job), 0) << PendingText();
    EXPECT_EQ(Drawn(), 12.5);
    ExpectCurrent("Calculate Column");

    ASSERT_EQ(DbBeginBatch(*db_, table_, 10, 8), DbResult::Ok);
    PutOnRow(Row(), 20);
    EXPECT_EQ(Drawn(), 20);
    ASSERT_EQ(DbEndBatch(*db_, table_, 0), DbResult::Ok);
    EXPECT_EQ(Drawn(), 20);
    ExpectCurrent("a batch");

    ASSERT_EQ(DbDeleteRecord(*db_, Row(), kPartOwn), 0) << PendingText();
    ExpectCurrent("a delete");

    std::string key(16, '\0');
    {
        std::array<std::uint8_t, 32> bytes{};
        ASSERT_EQ(DbGetValue(*db_, feature_, FieldId{0}, bytes, 0), 0);
        key = reinterpret_cast<const char*>(bytes.data());
    }
    const FeatureHandle added = DbAddRecord(*db_, rates_, key, kPartOwn);
    ASSERT_TRUE(added.Valid()) << PendingText();
    PutOnRow(added, 3.5);
    EXPECT_EQ(Drawn(), 3.5);
    ExpectCurrent("an append");

    // A column put before all others: every column after it moves, so the old column id now
    // names the column that stood before UNEMP.
    const FieldId before = unemp_;
    {
        const TbsHandle s = DcolLoadLayer(*db_, counties_);
        ASSERT_TRUE(s);
        const TbsFieldId f = TbsInsertField(s, TbsFieldAt(s, 0), kTbsFirst);
        ASSERT_TRUE(DcolSetCell(s, f, 0, "FIRST"));
        ASSERT_TRUE(DcolSetCell(s, f, 1, "Numeric"));
        ASSERT_TRUE(DcolApplyToLayer(*db_, counties_, s)) << PendingText();
        TbsDestroy(s);
    }
    ASSERT_NE(Unemp(), before);
    EXPECT_EQ(Drawn(), 3.5);
    ExpectCurrent("a restructure");
    unemp_ = before;
    ExpectCurrent("a restructure, the old column id");
    Unemp();

    // Closed, and a copy of the sample as it came opened and linked in its place.
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, table_)));
    EXPECT_FALSE(Drawn().has_value());
    CopySample("us_counties", {".dbf", ".ndx"}, "rates", ".dbf");
    table_ = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(table_.Valid()) << PendingText();
    rates_ = LyrFileLayer(*db_, table_.value);
    ASSERT_EQ(LyrLinkTable(*db_, counties_, rates_), 0) << PendingText();
    Unemp();
    const std::optional<double> sample = Drawn();
    ASSERT_TRUE(sample.has_value());
    EXPECT_NE(*sample, 3.5);
    ExpectCurrent("another table opened and linked");
}

TEST_F(LinkedValues, AFeatureMovedToAnotherRecordReadsItsOwnRow)
{
    // Values taken through a feature are noted under its record. A rewrite that drops a deleted
    // feature moves every later one a record down: the record read before now holds the next
    // feature, with another key, and reads that feature's row.
    const std::vector<FeatureHandle> before = Records(counties_);
    const auto rateOf = [&](FeatureHandle h) {
        const FeatureHandle row = DbLinkedRecord(*db_, h);
        return row.Valid() ? Drawn(row) : std::nullopt;
    };
    std::vector<std::optional<double>> rates;
    for (std::size_t i = 0; i < 12; ++i) {
        rates.push_back(Drawn(before.at(i)));
        ASSERT_EQ(rates.back(), rateOf(before.at(i)));
    }
    ASSERT_NE(rates.at(5), rates.at(6));
    ASSERT_EQ(DbDeleteRecord(*db_, before.at(2), kPartOwn), 0) << PendingText();
    ASSERT_EQ(SdbRewriteFile(*db_, geo_, nullptr, nullptr, kNoRecordSet, kRewriteNoCancelPoll, {}),
              DbResult::Ok)
        << PendingText();
    const std::vector<FeatureHandle> after = Records(counties_);
    ASSERT_EQ(after.size() + 1, before.size());
    for (std::size_t i = 2; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Drawn(after.at(i)), rates.at(i + 1));
        EXPECT_EQ(Drawn(after.at(i)), rateOf(after.at(i)));
    }
}

TEST_F(LinkedValues, AFieldExpressionKeptForADrawReadsAsEvaluatedEachTime)
{
    // Plain names of the linked table's number and text columns (read directly), and what is left
    // to the language: a built-in column, an expression, a name in lower case, an unknown name.
    std::vector<DbRecordExpr> kept;
    for (const char* text : {"UNEMP", "unemp", "NAME", "FIPS", "_AREA", "UNEMP * 2", " UNEMP", "NOSUCH"})
        kept.emplace_back(text);
    // A few features without a row and with a blank rate among the others.
    const std::vector<FeatureHandle> features = Records(counties_);
    ASSERT_EQ(DbDeleteRecord(*db_, DbLinkedRecord(*db_, features.at(3)), kPartOwn), 0) << PendingText();
    PutOnRow(DbLinkedRecord(*db_, features.at(5)), 1.0e36);
    for (int round = 0; round < 2; ++round)
        for (DbRecordExpr& expression : kept)
            for (const FeatureHandle h : features) {
                SCOPED_TRACE(expression.Text());
                std::string evaluated = "untouched", read = "untouched";
                for (const std::size_t size : {std::size_t{256}, std::size_t{3}}) {
                    const ExprType want =
                        DbEvalRecord(*db_, h, expression.Text(), kExprQuiet, evaluated, size);
                    ASSERT_EQ(expression.Eval(*db_, h, kExprQuiet, read, size), want) << h.value;
                    ASSERT_EQ(read, evaluated) << h.value;
                }
            }
}

} // namespace
