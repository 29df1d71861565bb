// Expressions and their results in map mode: operators, precedence, missing values, errors and
// every function, evaluated against the test map's current record.
#include "fixture.h"

#include <cstring>

namespace {

// Expected results are written as the fixture shows them: N a number, C[...] a text in brackets so
// that blanks count, D a day number, L a logical byte, E an error code in hexadecimal. A question
// mark in place of the value means missing, and a lone hyphen means the text gave no value.
struct Case
{
    const char* text;
    const char* expected;
};

// Evaluates without a work area, which selects map mode. EXPECT_EQ lets the remaining cases run
// after a mismatch.
void ExpectAll(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

using Operators = AdlTest;
using Functions = AdlTest;
using Fields = AdlTest;

// Powers group from the left, so 2^3^2 is 8^2 = 64, and a sign binds tighter than a power, so -2^2
// is (-2)^2 = 4.
TEST_F(Operators, PrecedenceAndAssociativity)
{
    ExpectAll({
        {"2+3*4", "N14"}, {"2*3+4", "N10"},       {"2^3^2", "N64"},
        {"-2^2", "N4"},   {"2**-1", "N0.5"},      {"(2+3)*4", "N20"},
        {"10-4-3", "N3"}, {"12/4/3", "N1"},       {".NOT. 1 = 2", "L1"},
        {"! .T.", "L0"},  {".t. .or. .F.", "L1"}, {".T. .AND. .F.", "L0"},
        {"+'a'", "C[a]"}, {"- -3", "N3"},         {"2^0", "N1"},
        {"1.5E1", "N15"}, {".5+1", "N1.5"},       {"  \t ", "-"},
        {"", "-"},
    });
}

// Equality ignores trailing blanks, while $ takes them as characters, so 'b ' is not found in
// 'ab'. Minus moves the trailing blanks of its left text behind the joined text. A text holds at
// most 255 characters: 200 + 55 fits, and 200 + 56 raises E401C.
TEST_F(Operators, ComparisonsAndTexts)
{
    // Near-equality needs equal binary exponents. 1 is 0.5 * 2^1 while 0.9999999999999999 is just
    // under 1 * 2^0, so plain order decides; 0.9999999999999999 and 0.9999999999999998 share the
    // exponent 0 and count as equal.
    ExpectAll({
        {"'ab' = 'ab   '", "L1"},
        {"'ab' < 'abc'", "L1"},
        {"'ab' == 'AB'", "L0"},
        {"'   ' = ''", "L1"},
        {"5 # 5", "L0"},
        {"5 <> 6", "L1"},
        {"5 != 5", "L0"},
        {"5 !== 6", "L1"},
        {"3 >= 3", "L1"},
        {"3 <= 2", "L0"},
        {"3 > 2", "L1"},
        {"0.1+0.2 = 0.3", "L1"},
        {"1 = 1.0000001", "L0"},
        {"1 = 1.000000000000001", "L1"},    // mantissas within 1e-14
        {"0.75 = 0.750000000000005", "L1"}, // the same, below the plain-order margin
        {"0.75 < 0.7500000000001", "L1"},   // far enough apart for plain order
        {"1 > 0.9999999999999999", "L1"},   // nearly equal, but the exponents differ
        {"0.9999999999999999 = 0.9999999999999998", "L1"},
        {"-0 = 0", "L1"},
        {"-1E300 < 1E-300", "L1"},
        {"'abc' $ 'xxabcx'", "L1"},
        {"'' $ 'x'", "L1"},
        {"'b ' $ 'ab'", "L0"},
        {"'abc  ' - 'de'", "C[abcde  ]"},
        {"'abc' + 'de'", "C[abcde]"},
        {"\"it's\" + 'x'", "C[it'sx]"},
        {"SPACE(200) + SPACE(55) = ''", "L1"},
        {"SPACE(200) + SPACE(56)", "E401C"},
        {"SPACE(200) - SPACE(56)", "E401C"},
    });
}

// Days are whole: 730550 + 1.9 gives 730551. Day 0 is not missing: it equals itself and answers
// false to both < and # against a real date, whereas a missing date makes the comparison itself
// missing.
TEST_F(Operators, DatesAndMissingValues)
{
    ExpectAll({
        {"CTOD('01/03/2000') - CTOD('01/01/2000')", "N2"},
        {"CTOD('01/01/2000') + 1.9", "D730551"},
        {"1.9 + CTOD('01/01/2000')", "D730551"},
        {"CTOD('01/01/2000') - 1", "D730549"},
        {"DATE() + DATE()", "E4004"},
        {"1 - DATE()", "E4004"},
        {"DATE() - DATE()", "N0"},
        {"NTOD(0) = NTOD(0)", "L1"},
        {"NTOD(0) < DATE()", "L0"},
        {"NTOD(0) # DATE()", "L0"},
        {"MISSINGD() + 1", "D?"},
        {"MISSINGD() - DATE()", "N?"},
        {"MISSINGD() = DATE()", "L?"},
        {"1/0", "N?"},
        {"1/0 = 1", "L?"},
        {"MISSINGN() < 3", "L?"},
        {"MISSINGN() * 0", "N?"},
        {"-MISSINGN()", "N?"},
        {"MISSINGN() ^ 0", "N?"},
        {".NOT. MISSINGL()", "L?"},
        {"MISSINGL() .OR. .T.", "L1"},
        {"MISSINGL() .OR. .F.", "L?"},
        {"MISSINGL() .AND. .F.", "L0"},
        {"MISSINGL() .AND. .T.", "L?"},
        // A set class bit is true, also beside a missing logical.
        {"ISDIGIT('1') .OR. MISSINGL()", "L1"},
        {"ISALPHA('a') .AND. .T.", "L1"},
    });
}

// The code tells what stopped the reading. A value after a value is E4006, and an unknown function
// name is E400C. After a complete value, a closing mark with nothing open is E400D and one of the
// wrong kind E401A. An unclosed bracket is E4048, an unclosed parenthesis E4049 and an unclosed
// quote E404A.
TEST_F(Operators, ErrorsOfBadExpressions)
{
    // The number in 1.AND.2 does not swallow the dot, so the text reads as 1 .AND. 2 and fails on
    // the kinds of its values. SUBS is accepted for SUBSTR, but SUB and the longer SUBSTRX are
    // not.
    ExpectAll({
        {"1.AND.2", "E4002"},   {"1 + 'a'", "E4002"},
        {"-'a'", "E4002"},      {".NOT. 1", "E4002"},
        {"'a' * 2", "E4002"},   {".T. < .F.", "E4002"},
        {"1 < 'a'", "E4002"},   {"A->B", "E4005"},
        {"1 2", "E4006"},       {"NAME NAME", "E4006"},
        {"@", "E4007"},         {"1 + \n2", "E4007"},
        {"()", "E4008"},        {")", "E4008"},
        {"1 #", "E4008"},       {"(", "E4008"},
        {"ABS(", "E4008"},      {"1(2)", "E400B"},
        {"(1)(2)", "E400B"},    {"SUB('x')", "E400C"},
        {"DTO(1)", "E400C"},    {"SUBSTRX('x')", "E400C"},
        {"1)", "E400D"},        {"1+2]", "E400D"},
        {"1 .NOT. 2", "E400E"}, {"* 2", "E400F"},
        {"[1]", "E400F"},       {"A[1]", "E4018"},
        {"A[1+2]", "E4018"},    {"A['x']", "E4002"},
        {"3[1]", "E4002"},      {"(1]", "E401A"},
        {"ABS(1]", "E401A"},    {"A[1)", "E401A"},
        {"A[1", "E4048"},       {"(1", "E4049"},
        {"ABS(1", "E4049"},     {"'abc", "E404A"},
        {"ABS()", "E4003"},     {"ABS(1,2)", "E4003"},
        {"STR()", "E4003"},     {"STUFF('a', 1, 1)", "E4003"},
    });
}

// Calls and operators run while the text is read, so the first failing step decides the code. 1/0
// yields a missing number instead of failing, so 1/0 + A->B goes on to the E4005 of the arrow.
TEST_F(Operators, ErrorsComeInTheOrderTheTextIsRead)
{
    ExpectAll({
        // The call before the stray bracket is made before the bracket is read.
        {"SQRT(-1) + )", "E4046"},
        // A name is read when its operator reduces, after a call to its right.
        {"NOSUCH + SQRT(-1)", "E4046"},
        {"NOSUCH + 1", "E12C2"},
        {"(1 + 'a'", "E4002"},
        {"1 + 'a' )", "E4002"},
        {"ABS('a') SQRT(-1)", "E4002"},
        {"SQRT(-1) SQRT(-1)", "E4046"},
        {"SQRT(4) 1", "E4006"},
        {"LOG(0) + SUB(1)", "E4045"},
        {"1 + SUB(1)", "E400C"},
        {"A->B + SQRT(-1)", "E4005"},
        {"SQRT(-1) + A->B", "E4046"},
        {"1/0 + A->B", "E4005"},
    });
}

TEST_F(Operators, StackLimits)
{
    const std::string opens14(14, '('), closes14(14, ')');
    EXPECT_EQ(Eval(opens14 + "1" + closes14), "N1");
    EXPECT_EQ(Eval("(" + opens14 + "1" + closes14 + ")"), "E404C");
    std::string args29 = "ABS(1";
    for (int i = 2; i <= 29; ++i)
        args29 += "," + std::to_string(i);
    EXPECT_EQ(Eval(args29 + ")"), "E4003"); // 29 values fit; the call then has too many
    EXPECT_EQ(Eval(args29 + ",30)"), "E404C");
    // A nested evaluation continues on the same stacks.
    EXPECT_EQ(Eval("EVAL(\"" + opens14.substr(2) + "1" + closes14.substr(2) + "\")"), "N1");
    // EVAL and its parenthesis already take two of the fourteen places, so 12 inner parentheses
    // fit and 13 do not.
    EXPECT_EQ(Eval("EVAL(\"" + opens14.substr(1) + "1" + closes14.substr(1) + "\")"), "E404C");
    // TYPE swallows the same overflow and answers U.
    EXPECT_EQ(Eval("TYPE(\"" + opens14.substr(1) + "1" + closes14.substr(1) + "\")"), "C[U]");
}

// A comma inside extra parentheses still feeds the enclosing call, so MAX((1,2)) gets two
// arguments. A trailing comma adds none, which is why ABS(1,) passes, but a leading one stands
// where a value must start.
TEST_F(Operators, CommasInsideCallsSeparateArgumentsEvenWithinBrackets)
{
    ExpectAll({
        {"MAX((1,2))", "N2"},
        {"ABS(1,)", "N1"},
        {"ABS(,1)", "E400F"},
        {"1, 2", "E4006"},
        {"(1,2)", "E4006"},
    });
}

// The end is the offset of the token that stopped the reading, past the blanks before it: in 1+2
// rest the r is at offset 4. Stopping needs a complete value first, so 1 + , is still an error.
TEST_F(Operators, PartialModeStopsAtTheFirstTokenThatCannotContinue)
{
    struct PartialCase
    {
        const char* text;
        const char* expected;
        std::size_t end;
    };
    for (const PartialCase& c : std::initializer_list<PartialCase>{
             {"NAME, X", "C[AB   ]", 4},
             {"1+2 rest", "N3", 4},
             {"POP > 10 ;", "L1", 9},
             {"'a' @", "C[a]", 4},
             {"1 + ,", "E4008", 0},
         }) {
        AdlCode error = 0;
        std::size_t end = 0;
        // Passing the address of end permits text to follow the expression; the null pointer after
        // it means no work area.
        const AdlValue* v = AdlEvaluate(c.text, &end, nullptr, error);
        EXPECT_EQ(Show(v, error), c.expected) << c.text;
        if (error == 0) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
    EXPECT_EQ(Eval("NAME, X"), "E4006");
}

// Halves round upward, so 2.5 gives 3 and -2.5 gives -2. With 400 decimals the scale would be
// beyond a double, and the value comes back unchanged. MAX passes over a missing argument when the
// other is present, while MOD and ROUND hand the missing on.
TEST_F(Functions, Numbers)
{
    ExpectAll({
        {"ABS(-3)", "N3"},
        {"ABS(MISSINGN())", "N?"},
        {"EXP(0)", "N1"},
        {"INT(-2.7)", "N-2"},
        {"SQRT(16)", "N4"},
        {"SQRT(-1)", "E4046"},
        {"LOG(1)", "N0"},
        {"LOG(0)", "E4045"},
        {"MAX(MISSINGN(), 3)", "N3"},
        {"MAX(3, MISSINGN())", "N3"},
        {"MAX(MISSINGN(), MISSINGN())", "N?"},
        {"MIN(2, 3)", "N2"},
        {"MAX(2, 3)", "N3"},
        {"MOD(7, 3)", "N1"},
        {"MOD(-7, 3)", "N-1"},
        {"MOD(MISSINGN(), 3)", "N?"},
        {"ROUND(2.5, 0)", "N3"},
        {"ROUND(2.4, 0)", "N2"},
        {"ROUND(-2.5, 0)", "N-2"},
        {"ROUND(-2.4, 0)", "N-2"},
        {"ROUND(-2.6, 0)", "N-3"},
        {"ROUND(1, 2) = 1", "L1"},
        {"ROUND(0.5, 3) = 0.5", "L1"},
        {"ROUND(1234.5678, 2)", "N1234.57"},
        {"ROUND(1250, -2)", "N1300"},
        {"ROUND(1.005, 400)", "N1.005"},
        {"ROUND(1.5, MISSINGN())", "N?"},
        {"VAL('  12.5abc')", "N12.5"},
        {"VAL('1e3')", "N1000"},
        {"VAL('abc')", "N0"},
        {"VAL('   ')", "N?"},
        {"VAL('-4.')", "N-4"},
        {"MAPSCALE(0)", "N1"},
        {"MAPSCALE(1)", "N?"},
        {"MAPSCALE(4)", "E1005"},
        {"MAPINSET()", "N0"},
        {"DTON(NTOD(5))", "N5"},
        {"DTON(MISSINGD())", "N?"},
    });
}

// CHR keeps the low byte, 321 - 256 = 65. The IS functions for characters return class bits, 1 for
// upper case, 2 for lower case and 4 for a digit, so a true logical need not be 1. ENCODE takes
// the first character of the list as separator and passes over empty parts, which makes b the
// second part of /a//b/c.
TEST_F(Functions, Texts)
{
    // A negative width makes STR justify left, and a width too small for the number is exceeded
    // instead of starred. The length check must also hold for -2147483648, whose magnitude a
    // signed 32-bit integer cannot hold. REPLICATE of an empty text ignores its count, so -5
    // raises nothing there.
    ExpectAll({
        {"ASC('A')", "N65"},
        {"ASC('')", "N0"},
        {"AT('c', 'abc')", "N3"},
        {"AT('', 'abc')", "N4"},
        {"AT('z', 'abc')", "N0"},
        {"CHR(65)", "C[A]"},
        {"CHR(321)", "C[A]"},
        {"LEN(CHR(MISSINGN()))", "N1"},
        {"LEFT('abc', 2)", "C[ab]"},
        {"LEFT('abc', 5)", "C[abc]"},
        {"LEFT('abc', 0)", "C[]"},
        {"LEFT('abc', MISSINGN())", "C[]"},
        {"RIGHT('abc', 2)", "C[bc]"},
        {"RIGHT('abc', 9)", "C[abc]"},
        {"RIGHT('abc', -1)", "C[]"},
        {"SUBSTR('abcdef', 3)", "C[cdef]"},
        {"SUBSTR('abc', 2, 10)", "C[bc]"},
        {"SUBSTR('abc', 0)", "E4047"},
        {"SUBSTR('abc', 5)", "C[]"},
        {"SUBSTR('abc', 2, -1)", "C[]"},
        {"SUBS('abcdef', 2, 3)", "C[bcd]"},
        {"SUBSTR('abc', 2, MISSINGN())", "C[]"},
        {"STUFF('abcdef', 2, 3, 'XY')", "C[aXYef]"},
        {"STUFF('abc', 0, 0, 'X')", "C[Xabc]"},
        {"STUFF('abc', 9, 1, 'X')", "C[abcX]"},
        {"STUFF(SPACE(200), 1, 0, SPACE(100))", "E401C"},
        {"LEN('ab  ')", "N4"},
        {"LOWER('AbC1')", "C[abc1]"},
        {"UPPER('aBc')", "C[ABC]"},
        {"LTRIM('  ab ')", "C[ab ]"},
        {"RTRIM(' ab  ')", "C[ ab]"},
        {"TRIM(' ab ')", "C[ ab]"},
        {"SPACE(3)", "C[   ]"},
        {"SPACE(-1)", "E401D"},
        {"LEN(SPACE(255))", "N255"},
        {"SPACE(256)", "E401C"},
        {"SPACE(MISSINGN())", "C[]"},
        {"REPLICATE('ab', 3)", "C[ababab]"},
        {"REPLICATE('ab', -1)", "E401D"},
        {"REPLICATE('ab', 128)", "E401C"},
        {"LEN(REPLICATE('a', 255))", "N255"},
        {"REPLICATE('', -5)", "C[]"},
        {"REPLICATE('ab', MISSINGN())", "C[]"},
        {"SPAN('aabc', 'ab')", "N3"},
        {"ISALPHA('a')", "L2"},
        {"ISALPHA('B')", "L1"},
        {"ISALPHA('1')", "L0"},
        {"ISDIGIT('1')", "L4"},
        {"ISDIGIT('')", "L0"},
        {"ISLOWER('a')", "L2"},
        {"ISUPPER('a')", "L0"},
        {"ISUPPER('Q')", "L1"},
        {"ENCODE('/a//b/c', 2)", "C[b]"},
        {"ENCODE('/a/b', 3)", "C[]"},
        {"ENCODE('/a/b', 0)", "C[]"},
        {"ENCODE('/a/b', 32767)", "C[]"},
        {"ENCODE('', 8) + \"\" + ENCODE('', 8)", "C[]"},
        {"DECODE('/a/B/c', 'b')", "N2"},
        {"DECODE('/a/b', 'z')", "N0"},
        {"STR(3.14159, 8, 2)", "C[    3.14]"},
        {"STR(5)", "C[         5]"},
        {"STR(2.5, 5, -1)", "C[  2.5]"},
        {"STR(123456, 3)", "C[123456]"},
        {"STR(5, -3)", "C[5  ]"},
        {"STR(5, MISSINGN())", "C[]"},
        {"STR(MISSINGN(), 4)", "C[    ]"},
        {"LEN(STR(1, 255))", "N255"},
        {"STR(1, 256)", "E401C"},
        {"LEN(STR(1, -255))", "N255"},
        {"STR(1, -256)", "E401C"},
        {"STR(1, -2147483648)", "E401C"},
        {"STR(1E300)", "E401C"},
        {"WILD('MAIN STREET', 'STR')", "L1"},
        {"WILD('MAIN STREET', '^STR')", "L0"},
        {"WILD('MAIN STREET', 'M?IN*T$')", "L1"},
        {"WILD('abc', '{')", "E1005"},
        {"REPLACE('MAIN ST', 'ST', 'STREET')", "C[MAIN STREET]"},
        {"REPLACE('MAIN ST', 'XY', 'Z')", "C[MAIN ST]"},
        {"REPLACE('MAIN ST', '{', 'Z')", "E1005"},
        {"REPLACE(SPACE(200), ' ', SPACE(100))", "E401C"},
    });
}

// TYPE turns a failure of the inner text into U, while EVAL lets the inner error through. IIF has
// both branches evaluated first, so IIF(.T., 1, SQRT(-1)) fails. SIN checks the kind of its
// argument before refusing, so a text gives E4002 and a number E4010.
TEST_F(Functions, Values)
{
    ExpectAll({
        {"TYPE('1+')", "C[U]"},
        {"TYPE('DATE()')", "C[D]"},
        {"TYPE('NAME')", "C[C]"},
        {"TYPE('.T.')", "C[L]"},
        {"TYPE('1')", "C[N]"},
        {"TYPE('NOSUCH')", "C[U]"},
        {"TYPE('')", "C[U]"},
        {"EVAL('1+2')", "N3"},
        {"EVAL('NAME')", "C[AB   ]"},
        {"EVAL(\"EVAL('2*3')\")", "N6"},
        {"EVAL('SQRT(-1)')", "E4046"},
        {"EVAL('')", "E4008"},
        {"IIF(MISSINGL(), 'x', 'y')", "C[]"},
        {"IIF(MISSINGL(), 5, 6)", "N?"},
        {"IIF(.T., 1, 'y')", "N1"},
        {"IIF(.F., 1, 'y')", "C[y]"},
        {"IIF(ISDIGIT('7'), 1, 2)", "N1"},
        {"IIF(.T., 1, SQRT(-1))", "E4046"},
        {"IIF(1, 2, 3)", "E4002"},
        {"ISMISSING(SPACE(4))", "L1"},
        {"ISMISSING(1)", "L0"},
        {"ISMISSING(MISSINGD())", "L1"},
        {"ISMISSING(MISSINGL())", "L1"},
        {"SELECTED()", "L1"},
        {"SELECTED('alias')", "L1"},
        {"VISIBLE()", "L0"},
        {"RECNO()", "N0"},
        {"STRTNAME()", "C[N MAIN ST]"},
        {"STRTNAME2()", "C[]"},
        {"SIN(0)", "E4010"},
        {"SIN('a')", "E4002"},
        {"COL()", "E4010"},
        {"VERSION()", "E4010"},
    });
}

// Day 730550 is 1 January 2000, a Saturday, and weekdays count from Sunday as 1. CTOD lets months
// and days run over: month 13 of 1999 becomes 730550, and 30 February 2000 becomes 1 March, 730550
// + 31 + 29 = 730610.
TEST_F(Functions, Dates)
{
    // Day 0 is a blank date: DTOC gives ten blanks and CDOW gives Unknown, whereas a missing date
    // gives an empty text in both.
    ExpectAll({
        {"DTOS(NTOD(499))", "C[]"},
        {"DTOS(NTOD(730550))", "C[20000101]"},
        {"DTOC(NTOD(730550))", "C[01/01/2000]"},
        {"DTOC(NTOD(730580))", "C[01/31/2000]"},
        {"DTOC(MISSINGD())", "C[]"},
        {"DTOC(NTOD(0))", "C[          ]"},
        {"DOW(NTOD(730550))", "N7"},
        {"DOW(NTOD(0))", "N0"},
        {"DOW(MISSINGD())", "N?"},
        {"CDOW(NTOD(730550))", "C[Saturday]"},
        {"CDOW(NTOD(0))", "C[Unknown]"},
        {"CDOW(MISSINGD())", "C[]"},
        {"CMONTH(NTOD(730550))", "C[January]"},
        {"CMONTH(NTOD(0))", "C[Unknown]"},
        {"CDOW(NTOD(-10))", "C[Monday]"},
        {"DOW(NTOD(-10))", "N2"},
        {"DAY(NTOD(728358))", "N31"},
        {"MONTH(NTOD(728358))", "N12"},
        {"YEAR(NTOD(728358))", "N1993"},
        {"DAY(MISSINGD())", "N?"},
        {"CTOD('12/31/93')", "D728358"},
        {"CTOD('12/31/99')", "D730549"},
        {"CTOD('1/2')", "E4013"},
        {"CTOD('x')", "E4013"},
        {"CTOD(' / / ')", "D?"},
        {"CTOD('')", "D?"},
        {"CTOD('13/1/99')", "D730550"},
        {"CTOD('2/30/2000')", "D730610"},
        {"CTOD('1/1/99999999999')", "E4013"},
        // Parts far beyond 64 bits are no date, and no sum of them overflows on the way.
        {"CTOD('1/99999999999999999999/1')", "E4013"},
        {"CTOD('99999999999999999999/1/99999999999999999999')", "E4013"},
        {"CTOD('99999999999999999999/99999999999999999999/99999999999999999999')", "E4013"},
        {"CTOD('24/-99999999999999999999/1')", "E4013"},
        {"NTOD(MISSINGN())", "D?"},
        {"NTOD(12.9)", "D12"},
        {"LEN(TIME())", "N8"},
        {"SUBSTR(TIME(), 3, 1) + SUBSTR(TIME(), 6, 1)", "C[::]"},
        {"DATE() = CTOD(DTOC(DATE()))", "L1"},
    });
}

TEST_F(Functions, DayFirstDatesFollowThePreference)
{
    // The preference governs DTOC and the empty picture; @D keeps the month first regardless.
    dateFormat = kAdlDateFormatDayFirst;
    ExpectAll({
        {"DTOC(NTOD(730580))", "C[31/01/2000]"},
        {"TRANSFORM(NTOD(730580), '')", "C[31/01/2000]"},
        {"TRANSFORM(NTOD(730580), '@D')", "C[01/31/2000]"},
    });
}

// A number that does not fit stars the digit and comma places and leaves the picture's literal
// tail, as in ***** m. In a text picture a literal takes the place of a character, so abcd under
// !-!! loses its b; @R inserts the literal instead and gives A-BC.
TEST_F(Functions, Transform)
{
    ExpectAll({
        {"TRANSFORM(1234.5, '9,999.99')", "C[1,234.50]"},
        {"TRANSFORM(12.5, '9,999.99')", "C[   12.50]"},
        {"TRANSFORM(123456, '9,999')", "C[*****]"},
        {"TRANSFORM(123456, '9,999 m')", "C[***** m]"},
        {"TRANSFORM(-5, '@( 999')", "C[(  5)]"},
        {"TRANSFORM(-5, '@X 999')", "C[  5 DB]"},
        {"TRANSFORM(5, '@C 999')", "C[  5 CR]"},
        {"TRANSFORM(0, '@Z 999')", "C[   ]"},
        {"TRANSFORM(MISSINGN(), '999')", "C[   ]"},
        {"TRANSFORM(12, '@B 9999')", "C[12  ]"},
        {"TRANSFORM(12.345, '99.99')", "C[12.34]"},
        {"TRANSFORM(1.5, '$$$9')", "C[$$$2]"},
        {"TRANSFORM(-12, '9999')", "C[ -12]"},
        {"TRANSFORM(7, 'abc')", "C[abc]"},
        {"TRANSFORM(12.5, '')", "C[12.5]"},
        {"TRANSFORM(1E31, '999')", "C[1e+31]"},
        {"TRANSFORM('abc', '@!')", "C[ABC]"},
        {"TRANSFORM('abcd', '!-!!')", "C[A-CD]"},
        {"TRANSFORM('abcd', '@R !-!!')", "C[A-BC]"},
        {"TRANSFORM('ab', '@!  XX')", "C[AB]"},
        {"TRANSFORM(.T., 'Y')", "C[Y]"},
        {"TRANSFORM(.F., 'Y')", "C[N]"},
        {"TRANSFORM(.F., 'L')", "C[F]"},
        {"TRANSFORM(.T., 'abc')", "C[abc]"},
        {"TRANSFORM(.T., '')", "C[T]"},
        {"TRANSFORM(NTOD(730580), '@E')", "C[31/01/2000]"},
        {"TRANSFORM(NTOD(730580), '')", "C[01/31/2000]"},
        {"TRANSFORM(1, SPACE(300))", "E401C"},
    });
}

// Texts load padded to the field's width, so LEN(NAME) is 5 and comparing with 'AB' still
// succeeds. A memo is refused here, unlike in engine mode, where it loads.
TEST_F(Fields, LoadThroughTheInstalledMap)
{
    ExpectAll({
        {"NAME", "C[AB   ]"},
        {"name", "C[AB   ]"},
        {"POP", "N1500"},
        {"BORN", "D728358"},
        {"OK", "L1"},
        {"CODE", "N42"},
        {"_X", "N3.5"},
        {"POP > 1000 .AND. NAME = 'AB'", "L1"},
        {"LEN(NAME)", "N5"},
        {"NAME + '|'", "C[AB   |]"},
        {"NOTE", "E4002"},
        {"NOSUCH", "E12C2"},
        {"ODD", "@ODD"},
        {"ODD + 1", "E4002"},
    });
}

TEST_F(Fields, BlankFieldsLoadAsMissing)
{
    // Record 1 is the blank one. Its NAME keeps five blanks and still counts as missing.
    AdlSetRecord(TestMap::Handle(1), 0);
    ExpectAll({
        {"POP", "N?"},
        {"BORN", "D?"},
        {"OK", "L?"},
        {"NAME", "C[     ]"},
        {"ISMISSING(NAME)", "L1"},
        {"POP + 1", "N?"},
        {"SELECTED()", "L0"},
        {"RECNO()", "N1"},
    });
}

TEST_F(Fields, ATextHoldingAStarIsItsTextEvenWhenReadAsOverflow)
{
    // The status says partly blank although a text is there; the text must win and be padded as
    // usual.
    map.records[0].values["NAME"] = PresentText("A*B", AdlReadStatus::PartlyBlank);
    EXPECT_EQ(Eval("NAME"), "C[A*B  ]");
    EXPECT_EQ(Eval("ISMISSING(NAME)"), "L0");
}

TEST_F(Fields, ModeFlagsRefuseKindsOfFieldsOrReadNone)
{
    // Setting the record sets the flags anew, so refusing table fields below lifts the refusal of
    // built-in ones.
    AdlSetRecord(TestMap::Handle(0), kAdlModeRefuseBuiltIn);
    EXPECT_EQ(Eval("_X"), "E12C2");
    EXPECT_EQ(Eval("POP"), "N1500");
    AdlSetRecord(TestMap::Handle(0), kAdlModeRefuseTable);
    EXPECT_EQ(Eval("POP"), "E12C2");
    EXPECT_EQ(Eval("_X"), "N3.5");
    // Checking needs the kinds alone: fields give a missing value of their kind without a read of
    // the map, and kind errors such as NOTE still appear.
    AdlSetRecord(TestMap::Handle(0), kAdlModeCheckOnly);
    const int reads = map.reads;
    ExpectAll({{"POP", "N?"}, {"NAME", "C[     ]"}, {"BORN", "D?"}, {"OK", "L?"}, {"NOTE", "E4002"}});
    EXPECT_EQ(map.reads, reads);
}

TEST_F(Fields, OneTextFollowsRecordAfterRecordAndFieldsAreLookedUpOnce)
{
    map.records.resize(200);
    for (int row = 0; row < 200; ++row)
        map.records[static_cast<std::size_t>(row)].values["POP"] = Present(row);
    int matches = 0;
    const int lookups = map.lookups;
    for (int row = 0; row < 200; ++row) {
        AdlSetRecord(TestMap::Handle(row), 0);
        AdlCode error = 0;
        const AdlValue* v = AdlEvaluate("POP >= 50 .AND. POP < 150", nullptr, nullptr, error);
        ASSERT_EQ(error, 0);
        // The comparison yields 0 or 1, so the sum counts rows 50 to 149, 100 in all.
        matches += v->logical;
    }
    EXPECT_EQ(matches, 100);
    // POP stands twice in the text and is evaluated for 200 records, yet one lookup serves them
    // all.
    EXPECT_EQ(map.lookups - lookups, 1);
    // A changed stamp means the layer's fields may have moved: they are looked up again.
    ++map.stamp;
    // The loop left row 199 as the current record.
    EXPECT_EQ(Eval("POP"), "N199");
    EXPECT_EQ(map.lookups - lookups, 2);
}

TEST_F(Fields, NoMapInstalledMeansNoFieldsAndNoFlags)
{
    // An empty host replaces the installed one. Field names are then unknown, and RECNO falls back
    // to -1, while STRTNAME is refused.
    AdlSetHost(AdlHost{});
    ExpectAll({
        {"POP", "E12C2"},
        {"SELECTED()", "L0"},
        {"RECNO()", "N-1"},
        {"STRTNAME()", "E4010"},
        {"MAPINSET()", "N0"},
    });
}

} // namespace
