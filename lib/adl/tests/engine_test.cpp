// Engine mode: names are columns of a work area, missing values are ordinary values and the
// map-only functions are refused.
#include "fixture.h"

#include <string>
#include <vector>

namespace {

// A work area held in memory. The position of a column in the vector is the number FindColumn
// hands out and GetField takes back, so changing the vector makes earlier numbers wrong.
class TestWorkArea : public AdlWorkArea
{
public:
    struct Column
    {
        std::string name;
        AdlValue value;
    };

    // Names match exactly, and -1 stands for no such column, which the language reports as E12C2.
    int FindColumn(std::string_view name) override
    {
        ++lookups;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    AdlValue GetField(int column) override
    {
        // The engine's text buffer is reused by the next read, so the language must copy.
        const AdlValue& v = columns[static_cast<std::size_t>(column)].value;
        if (v.kind != ValueKind::Text)
            return v;
        buffer.assign(v.Chars());
        return AdlValue::Text(buffer);
    }

    // BIG holds the number that means missing in map mode; here it must behave as a plain large
    // number.
    std::vector<Column> columns{
        {"CITY", AdlValue::Text("Haifa     ")}, {"TOWN", AdlValue::Text("Acre      ")},
        {"POP", AdlValue::Number(250000)},      {"BIG", AdlValue::Number(kMissingNumber)},
        {"FOUNDED", AdlValue::Date(728358)},    {"NOTES", AdlValue::Memo(12)},
    };
    std::string buffer;
    int lookups = 0;
};

// GoogleTest builds a new fixture for each test, so the lookup count starts again at 0.
class Engine : public AdlTest
{
protected:
    std::string E(const char* text) { return Eval(text, &area); }
    TestWorkArea area;
};

// NAME is a field of the test map and must not be found here. NOTES loads as a memo, but adding to
// it is a type error.
TEST_F(Engine, ReadsColumnsOfTheWorkArea)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"CITY", "C[Haifa     ]"},
             {"TRIM(CITY) + '-' + TRIM(TOWN)", "C[Haifa-Acre]"},
             {"POP / 1000", "N250"},
             {"DTOS(FOUNDED) + CITY", "C[19931231Haifa     ]"},
             {"TYPE('NOTES')", "C[M]"},
             {"NOTES", "M12"},
             {"NOTES + 1", "E4002"},
             {"NOSUCH", "E12C2"},
             {"NAME", "E12C2"},
             {"POP = 250000.0000000001", "L1"}, // numbers compare with the same tolerance as in map mode
             {"POP < 250000.00001", "L1"},
             {"1 > 0.9999999999999999", "L1"},
             {"POP > 'x'", "E4002"},
         })
        EXPECT_EQ(E(c.text), c.expected) << c.text;
}

// 1/0 raises E404D where map mode gives a missing number. BIG + 1 = BIG holds because the 1 is
// lost beside so large a number.
TEST_F(Engine, MissingValuesAreOrdinaryAndMapFunctionsAreRefused)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"1/0", "E404D"},
             {"BIG > POP", "L1"},
             {"BIG + 1 = BIG", "L1"},
             {"VAL('   ')", "N0"},
             {"CTOD('')", "E4013"},
             {"CTOD('12/31/93')", "D728358"},
             {"MISSINGN()", "E4010"},
             {"RECNO()", "E4010"},
             {"WILD('a', '*')", "E4010"},
             {"NTOD(5)", "E4010"},
             {"ISMISSING(1)", "E4010"},
             {"SELECTED()", "E4010"},
             {"DTOC(FOUNDED)", "C[12/31/1993]"},
             {"TRANSFORM(FOUNDED, '')", "C[12/31/1993]"},
             {"SQRT(-1)", "E4046"},
             {"ABS(-POP)", "N250000"},
         })
        EXPECT_EQ(E(c.text), c.expected) << c.text;
}

TEST_F(Engine, ColumnsAreLookedUpOncePerWorkArea)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(E("POP > 1000 .AND. CITY = 'Haifa'"), "L1");
    // Two names, two lookups over 50 evaluations.
    EXPECT_EQ(area.lookups, 2);
    TestWorkArea other; // a new work area: its columns may differ
    // Removing CITY moves POP from position 2 to 1, so a number kept from the first area would
    // read BIG.
    other.columns.erase(other.columns.begin());
    EXPECT_EQ(Eval("POP > 1000 .AND. CITY = 'Haifa'", &other), "E12C2");
}

TEST_F(Engine, ACompiledTextEvaluatesAsItsTextAndRaisesToTheCallersFrame)
{
    for (const char* text : {"POP > 1000 .AND. CITY = 'Haifa'", "CITY + TOWN", "FOUNDED + 1", "POP + CITY",
                             "1 +", "NOSUCH", "TRIM(CITY) + 'x'", "(POP", "", "EVAL('POP * 2')"}) {
        const std::string expected = E(text);
        AdlCompiledExpression compiled(text);
        for (int i = 0; i < 2; ++i) { // the first evaluation compiles, the second reuses
            std::string shown;
            const auto error = AdlTrap([&] { shown = Show(&compiled.Evaluate(&area), 0); });
            // On an error the lambda leaves shown empty, and the code is compared in its place.
            EXPECT_EQ(error ? Show(nullptr, error->Code()) : shown, expected) << text;
            EXPECT_EQ(AdlTrapDepth(), 0u);
        }
    }
    // A frame that filters another code lets the error pass to the one outside it.
    AdlCompiledExpression wrong("POP + CITY");
    // The inner trap takes only divide-by-zero errors, so the type error from adding a text to a
    // number reaches the outer one.
    const auto outer = AdlTrap([&] { AdlTrap([&] { wrong.Evaluate(&area); }, kAdlErrDivideByZero); });
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Code(), kAdlErrType);
}

TEST_F(Engine, MapModeComesBackAfterAnEngineEvaluation)
{
    EXPECT_EQ(E("POP"), "N250000");
    // The same name now comes from the map's record, and dividing by zero is a missing number
    // again.
    EXPECT_EQ(Eval("POP"), "N1500");
    EXPECT_EQ(Eval("1/0"), "N?");
}

} // namespace
