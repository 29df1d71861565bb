/*
 * Tests the evaluation of expressions from C++ and its use by the unit formatter, table reads and
 * index orders. Plain evaluations return a kind and fill a DbfValue, while the raising form
 * reports failure through AdlTrap. Several tests change state shared by the whole process, such as
 * the unit services, the unit table or the host, and put it back at their end. The last test
 * supplies its own map, whose field read starts a second evaluation while the first is still
 * running.
 */
#include "adl/eval.h"
#include "dbf/expr.h"
#include "fixture.h"
#include "sys/units.h"

namespace {

class Bridge : public DbfTest
{
};

// The kinds are 1 for a number, 4 for a day, 8 for a logical and 16 for text. Without
// kDbfEvalKeepKinds, dates and logicals come back as numbers of kind 1.
TEST_F(Bridge, ResultsComeBackAsPlainValuesByMode)
{
    struct Case
    {
        const char* expression;
        std::uint16_t mode;
        int kind;
        double number; // the number, day or logical read back
    };
    const Case cases[] = {
        {"1 + 2", 0, 1, 3},
        {"CTOD('12/31/1993')", 0, 1, 728358},
        {"CTOD('12/31/1993')", kDbfEvalKeepKinds, 4, 728358},
        {"CTOD('')", 0, 1, 1.0e36},
        {"CTOD('')", kDbfEvalKeepKinds, 4, -1},
        {"1 < 2", kDbfEvalKeepKinds, 8, 1},
        {"1 > 2", kDbfEvalKeepKinds, 8, 0},
        {"1 < 2", 0, 1, 1},
    };
    for (const Case& c : cases) {
        DbfValue out;
        // An assertion that ends the test, because the kind decides which member of the result is
        // read next.
        ASSERT_EQ(DbfEvalExpr({}, c.expression, c.mode, out), c.kind) << c.expression;
        const double got = c.kind == 4 ? out.day : c.kind == 8 ? out.logical : out.number;
        EXPECT_EQ(got, c.number) << c.expression << " mode " << c.mode;
    }
    DbfValue text;
    EXPECT_EQ(DbfEvalExpr({}, "'a' + 'b'", 0, text), 16);
    EXPECT_EQ(text.text, "ab");
    EXPECT_EQ(DbfEvalExpr({}, "   ", 0, text), 16);
    EXPECT_EQ(text.text, "");
}

// DbfEvalExpr keeps its failure apart, to be fetched with DbfLastExprError, and leaves ErrCode at
// 0; DbfEvalExprReport also sets ErrCode. The trap depth of 0 shows that both failures unwound
// their traps.
TEST_F(Bridge, AFailedEvaluationKeepsItsErrorAndLeavesUnitsOff)
{
    DbfValue out;
    EXPECT_EQ(DbfEvalExpr({}, "1 +", 0, out), kDbfEvalFailed);
    std::string text, message;
    const std::uint16_t code = DbfLastExprError(&text, &message);
    EXPECT_NE(code, 0);
    EXPECT_EQ(text, AdlErrorText(code));
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_EQ(DbfEvalExprReport({}, "1 +", 0, out), kDbfEvalFailed);
    EXPECT_NE(ErrCode(), 0);
    EXPECT_EQ(AdlTrapDepth(), 0u);
}

TEST_F(Bridge, PicturesWithHashesFormatThroughTransformForTheDisplayUnits)
{
    EXPECT_EQ(DbfFormatPicture(1234.5, "#,###.##"), "1,234.50");
    EXPECT_EQ(DbfFormatPicture(1234, "#'###"), "1'234") << "a picture holding one kind of quote";
    EXPECT_EQ(DbfFormatPicture(1, "'#\""), std::nullopt) << "no literal can hold both quotes";

    UnitServices services;
    // From here UnitFormatValue reaches DbfFormatPicture through the installed service, so the
    // last expectation covers both together.
    services.formatPicture = DbfFormatPicture;
    UnitInstallServices(services);
    UnitSetUnit(1, 1.0, "m", "##,###.#");
    EXPECT_EQ(UnitFormatValue(12345.67, 1), "12,345.6"); // TRANSFORM drops the next decimal
    // Services and units outlive the test, so both are reset for the tests that follow.
    UnitInstallServices({});
    UnitReset();
}

TEST_F(Bridge, AnEngineModeEvaluationReadsTheCurrentRecord)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1.5}, {"B", -2.25}, {"C", 1e6}});
    AdlWorkArea* area = DbfTableWorkArea(table);
    ASSERT_NE(area, nullptr);
    std::vector<double> values;
    // DbfEvalRaising has no failure result to return, so each call runs inside a trap.
    const auto failure = AdlTrap([&] {
        for (std::int32_t r = DbfPosition(table, 0, 0); r >= 0; r = DbfPosition(table, 1, 1))
            values.push_back(DbfEvalRaising("VALUE * 2", nullptr, area)->number);
    });
    EXPECT_FALSE(failure);
    EXPECT_EQ(values, (std::vector<double>{3.0, -4.5, 2e6}));
    DbfPutFieldText(Field(table, 1), "  1.5e2");
    EXPECT_FALSE(AdlTrap([&] { EXPECT_EQ(DbfEvalRaising("VALUE", nullptr, area)->number, 150.0); }));
    const auto raised = AdlTrap([&] { DbfEvalRaising("NOSUCH + 1", nullptr, area); });
    // Must hold before the next line reads the error through it.
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->Code(), kAdlErrNoField);
}

TEST_F(Bridge, IndexKeysMayBeExpressions)
{
    // The records are numbered from 0 in this order, so the one appended later is record 3.
    const TableHandle table = MakeTable("t.dbf", {{"b", 3}, {"A", 1}, {"c", 2}});
    const OrderHandle order = DbfCreateOrderWorker(Path("upper"), "UPPER(NAME)", table);
    ASSERT_TRUE(order) << ErrCodeText();
    DbfSelectOrder(table, order);
    std::string names;
    for (std::int32_t r = DbfPosition(table, 0, 0); r >= 0; r = DbfPosition(table, 1, 1))
        names += Text(table, 0).substr(0, 1);
    EXPECT_EQ(names, "Abc");
    DbfAppendBlank(table);
    // The stored name is lower case, so the seek for A0 can find it only through the key made by
    // UPPER, and only if the write also updated the order.
    DbfPutFieldText(Field(table, 0), "a0");
    bool out = false;
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("A0"), out), 3);
    EXPECT_FALSE(out);
}

/// A map whose one field, F, is read by evaluating another expression for record 99, as a field
/// formatted through a picture is: an evaluation inside an evaluation.
class NestingMap : public AdlMapAccess
{
public:
    std::int32_t LayerOf(FeatureHandle) override { return 0; }
    std::uint32_t FieldStamp() override { return 1; }
    std::optional<AdlFieldInfo> FindField(std::int32_t, std::string_view name) override
    {
        if (name != "F")
            return std::nullopt;
        return AdlFieldInfo{1, 20, static_cast<std::uint8_t>(ValueKind::Text), 0};
    }
    bool ReadField(FeatureHandle, const AdlFieldInfo&, ValueKind, AdlFieldRead& out) override
    {
        DbfValue inner;
        innerKind = DbfEvalExpr(FeatureHandle{99}, "REPLICATE('z', 3)", 0, inner);
        // Taken straight after the inner evaluation, while the outer one is still running; the
        // test expects 1 here and 0 once the outer one has ended.
        unitsAfterInner = UnitConvState();
        // Copied to a member because the inner value is gone when this method returns, while the
        // outer evaluation still has to use the text.
        text_ = inner.text;
        out.status = AdlReadStatus::Present;
        out.text = text_;
        return true;
    }
    std::int32_t RecordNumber(FeatureHandle record) override { return record.value; }
    bool TestFlag(FeatureHandle, AdlRecordFlag) override { return false; }
    AdlStreetRead ReadStreetParts(FeatureHandle, bool, AdlStreetParts&) override
    {
        return AdlStreetRead::Failed;
    }

    int innerKind = 0;
    int unitsAfterInner = 0;

private:
    std::string text_;
};

// An evaluation reached from inside another keeps the outer one's texts, record and unit
// conversion: the outer result is whole, and RECNO() after the inner one is still the outer record.
TEST_F(Bridge, AnEvaluationInsideAnotherLeavesTheOuterOneWhole)
{
    NestingMap map;
    AdlHost host;
    host.map = &map;
    // The host holds a pointer to the local map, so the previous host must be put back before the
    // map is destroyed.
    const AdlHost previous = AdlSetHost(host);
    DbfValue out;
    // F is read before RECNO(), so a record left behind by the inner evaluation would show as 99
    // instead of 7.
    EXPECT_EQ(DbfEvalExpr(FeatureHandle{7}, "REPLICATE('a', 40) + TRIM(F) + STR(RECNO(), 2)", 0, out), 16);
    EXPECT_EQ(out.text, std::string(40, 'a') + "zzz" + " 7");
    EXPECT_EQ(map.innerKind, 16);
    EXPECT_EQ(map.unitsAfterInner, 1) << "the outer evaluation still converts units";
    EXPECT_EQ(UnitConvState(), 0);
    EXPECT_EQ(AdlCurrentRecord().value, 7);
    AdlSetHost(previous);
}

} // namespace
