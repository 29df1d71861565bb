// Select by value and by layer over the sample counties, checked against counts that GDAL's
// ogrinfo gives on the source shapefile.
#include "db/access.h"
#include "db/fields.h"
#include "db/fileslot.h"
#include "db/indexes.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "qel/message.h"
#include "select/lists.h"
#include "select/query.h"
#include "selfixture.h"

#include <cstring>

namespace {

// The array size N is deduced from the field passed, so each field of the record is checked
// against its own length. ASSERT_LT leaves only this helper: on a text that is too long the field
// keeps its old content and the calling test runs on, already failed.
template <std::size_t N> void Put(char (&into)[N], std::string_view text)
{
    // Strictly less, because the terminator needs a place too: the longest text that fits has N -
    // 1 characters.
    ASSERT_LT(text.size(), N);
    std::memcpy(into, text.data(), text.size());
    into[text.size()] = '\0';
}

// The record in state lives through a whole test, so a second Run() sees the mode and every field
// not written again since the first. The usual order is Prepare(), Put() into the fields, Run(),
// then a look at the selection.
class QueryTest : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        counties = OpenLinked("us_counties");
    }

    void TearDown() override
    {
        // The lists must go while the database is still there, so before the base TearDown. Tests
        // that never call Prepare() leave the handles null, hence the check.
        for (DlgListHandle l : {state.layers, state.fields, state.columns})
            if (l)
                DlgListFree(l);
        SelTest::TearDown();
    }

    /// Prepares the record on the counties alone, as the dialog does at its opening.
    void Prepare()
    {
        // A list of one marked row stands for the layers chosen before. It is freed at the end
        // here and TearDown frees state.layers, so this relies on QryPrepareState putting a list
        // of its own into the record.
        const DlgListHandle previous = LyrListCreate(*db_, counties, 0);
        DlgListRowState(previous, 0, DlgRowOp::Select);
        state.layers = previous;
        ASSERT_TRUE(QryPrepareState(*db_, state));
        DlgListFree(previous);
    }

    /// Builds and runs the record's query; the status of the run, or -1 when building failed.
    int Run()
    {
        // When building fails, SelByValueRun is never reached and lastExpression still holds the
        // text of an earlier run.
        BuiltQuery query;
        if (QryBuildExpression(*db_, state, query) != 0)
            return -1;
        lastExpression = query.expression;
        return SelByValueRun(*db_, state, query);
    }

    // Counted by walking the records and testing each one's bit, so it does not depend on the flag
    // counters.
    int SelectedCount() { return static_cast<int>(Selected(counties).size()); }

    LayerId counties;
    SelValueState state;
    std::string lastExpression;
};

TEST_F(QueryTest, TextLiteralsUseTheDelimiterTheValueLacks)
{
    // Double quotes are the first choice, and single quotes serve a value that holds double ones.
    // With both kinds inside, the value is cut at each double quote and joined with +: Bob's
    // "Diner" gives four pieces, and no empty piece follows the closing quote.
    const std::pair<const char*, const char*> cases[] = {
        {"Washington", "\"Washington\""},
        {"O'Brien", "\"O'Brien\""},
        {"The \"Big\" One", "'The \"Big\" One'"},
        {"Bob's \"Diner\"", "\"Bob's \" + '\"' + \"Diner\" + '\"'"},
        {"", "\"\""},
    };
    for (const auto& [value, literal] : cases)
        EXPECT_EQ(QryTextLiteral(value), literal) << value;
}

TEST_F(QueryTest, ValueLiteralsFollowTheColumnType)
{
    constexpr std::int32_t kText = 9, kDouble = 5, kLogical = 1, kDate = 7;
    EXPECT_EQ(QryValueLiteral("\"Main\"", kText), "\"Main\""); // one whole literal: kept
    EXPECT_EQ(QryValueLiteral("\"Main", kText), "'\"Main'");   // not well-formed: a text of its own
    // The number is read and written anew, so the blanks and the trailing zero go: " 10.50 "
    // becomes 10.5. Text after the number makes the whole value refused, as the next case shows.
    EXPECT_EQ(QryValueLiteral(" 10.50 ", kDouble), "10.5");
    EXPECT_FALSE(QryValueLiteral("10 .or. .T.", kDouble));
    EXPECT_FALSE(QryValueLiteral("ten", kDouble));
    EXPECT_EQ(QryValueLiteral("t", kLogical), ".T.");
    EXPECT_FALSE(QryValueLiteral("maybe", kLogical));
    EXPECT_EQ(QryValueLiteral("01/02/2003", kDate), "CTOD( \"01/02/2003\" )");
}

TEST_F(QueryTest, ExpressionSelectsTheCountiesOverTenPercent)
{
    Prepare();
    state.query = static_cast<std::int16_t>(QueryType::Expression);
    Put(state.expression, "UNEMP > 10");
    EXPECT_EQ(Run(), 0) << PendingText();
    EXPECT_EQ(SelectedCount(), 981);
    // Comparing the whole log shows that the change is announced once and that no other event in
    // the fixture's range, 3500 to 3699, was sent.
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>{Code(AppEvent::SelectionOfListChanged)});
}

TEST_F(QueryTest, FieldEqualsValueAndTheModes)
{
    Prepare();
    state.query = static_cast<std::int16_t>(QueryType::FieldValue);
    Put(state.field, "NAME");
    Put(state.value, "Washington");
    ASSERT_EQ(Run(), 0) << PendingText();
    // The value reaches the expression as a quoted literal because NAME is a text column; a
    // numeric column gets the bare number.
    EXPECT_EQ(lastExpression, "( NAME = \"Washington\" )");
    EXPECT_EQ(SelectedCount(), 31);

    // Within the 31, those over 10 percent; then remove them again and add them back.
    state.query = static_cast<std::int16_t>(QueryType::Expression);
    Put(state.expression, "UNEMP > 10");
    // Within can only narrow the 31, so the result must lie between 1 and 30; 31 would mean that
    // the expression had no effect.
    state.mode = static_cast<std::int16_t>(QueryMode::Within);
    ASSERT_EQ(Run(), 0);
    const int within = SelectedCount();
    EXPECT_GT(within, 0);
    EXPECT_LT(within, 31);
    // The counties left by Within all satisfy UNEMP > 10, so adding the matches of that same
    // expression gives 981 again, without counting them twice.
    state.mode = static_cast<std::int16_t>(QueryMode::Add);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(SelectedCount(), 981);
}

TEST_F(QueryTest, RemovingTheLastSelectedRecordLeavesNoneSelected)
{
    Prepare();
    state.query = static_cast<std::int16_t>(QueryType::Expression);
    Put(state.expression, "NAME = \"Autauga\"");
    ASSERT_EQ(Run(), 0) << PendingText();
    ASSERT_EQ(SelectedCount(), 1);
    // The expression stays as it was, so the run matches just the one selected county. A selection
    // emptied by Remove is a success and brings no message, unlike a query that matches nothing.
    state.mode = static_cast<std::int16_t>(QueryMode::Remove);
    boxes.clear();
    EXPECT_EQ(Run(), 0) << PendingText();
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_TRUE(boxes.empty());
    // Removing what is not selected matched nothing: said so, and nothing changes.
    FlgChangeRecord(*db_, Records(counties)[1000], 0, SelectionFlag); // not in Alabama
    // The one selected record is now another county, so the expression for Autauga finds nothing
    // to remove.
    EXPECT_EQ(Run(), kSelStatusReported);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), MsgText(kMsgQryNothingSelected));
    EXPECT_EQ(SelectedCount(), 1);
}

TEST_F(QueryTest, ANameHoldingQuotesSelectsExactlyItsRecord)
{
    const std::vector<FeatureHandle> all = Records(counties);
    const FieldId name = DbFindField(*db_, counties, "NAME");
    const std::string odd = "Bob's \"Big\" County";
    // The size passed includes the terminator. The name is stored before Prepare() and must hold
    // both kinds of quote, so that the literal has to be built from pieces.
    ASSERT_EQ(DbPutValue(*db_, all[7], name,
                         std::span(reinterpret_cast<const std::uint8_t*>(odd.c_str()), odd.size() + 1), 9),
              0)
        << PendingText();
    Prepare();
    Put(state.field, "NAME");
    Put(state.value, odd);
    ASSERT_EQ(Run(), 0) << PendingText();
    // The whole list is compared, not its length, so a literal that matched some other single
    // county would fail too.
    EXPECT_EQ(Selected(counties), std::vector<FeatureHandle>{all[7]});
}

TEST_F(QueryTest, RefusalsChangeNothing)
{
    Prepare();
    // One selected record to begin with: a refused query that cleared or replaced the selection
    // would change the count checked at the end.
    FlgChangeRecord(*db_, Records(counties)[0], 0, SelectionFlag);
    state.query = static_cast<std::int16_t>(QueryType::Range);
    Put(state.rangeField, "UNEMP");
    // As text "12" sorts before "5", so the refusal also shows that the bounds are compared as
    // numbers.
    Put(state.low, "12");
    Put(state.high, "5");
    EXPECT_EQ(Run(), -1); // the low end above the high end
    Put(state.low, "1 .or. .T.");
    EXPECT_EQ(Run(), -1); // not a number of the numeric column
    Put(state.low, "");
    Put(state.high, "");
    EXPECT_EQ(Run(), -1); // nothing typed
    EXPECT_EQ(SelectedCount(), 1);
}

TEST_F(QueryTest, RangeBoundsAndAnEmptyResultRestoresTheSelection)
{
    Prepare();
    state.query = static_cast<std::int16_t>(QueryType::Range);
    Put(state.rangeField, "UNEMP");
    // With the low end left empty the range is open below, and the expression holds one comparison
    // only.
    Put(state.high, "3");
    ASSERT_EQ(Run(), 0) << PendingText();
    EXPECT_EQ(lastExpression, "( UNEMP <= 3 )");
    const auto before = Selected(counties);
    ASSERT_FALSE(before.empty());

    // No county reaches 1000, and the high end is emptied so that the bounds are not refused as
    // reversed: the query builds, runs and matches nothing.
    Put(state.low, "1000");
    Put(state.high, "");
    boxes.clear();
    events.clear();
    EXPECT_EQ(Run(), kSelStatusReported);
    EXPECT_EQ(Selected(counties), before);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), MsgText(kMsgQryNothingSelected));
    // Rolled back: nothing is announced, and undo still takes back the first run.
    EXPECT_FALSE(Sent(AppEvent::SelectionOfListChanged));
    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::SelectionChange);
    // Nothing was selected before the first run, so undoing it must leave an empty selection.
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_TRUE(Selected(counties).empty());
}

TEST_F(QueryTest, SelectByLayerInvertsAndClears)
{
    const auto all = Records(counties);
    // Every second record from the first is selected, so the odd places are left for Invert and
    // their number is size / 2 rounded down: of 5 records, 0, 2 and 4 are selected and 1 and 3
    // follow.
    for (std::size_t i = 0; i < all.size(); i += 2)
        FlgChangeRecord(*db_, all[i], 0, SelectionFlag);
    SelLayerState layer;
    layer.layers = ActiveList({counties});
    layer.action = static_cast<std::int16_t>(SelLayerAction::Invert);
    ASSERT_EQ(SelByLayerRun(*db_, layer), 0);
    EXPECT_EQ(Selected(counties).size(), all.size() / 2);
    EXPECT_FALSE(IsSelected(all[0]));
    EXPECT_TRUE(IsSelected(all[1]));
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>{Code(AppEvent::SelectionOfListChanged)});
    layer.action = static_cast<std::int16_t>(SelLayerAction::Clear);
    ASSERT_EQ(SelByLayerRun(*db_, layer), 0);
    EXPECT_TRUE(Selected(counties).empty());
    // This list is not part of state, so TearDown does not free it.
    DlgListFree(layer.layers);
}

TEST_F(QueryTest, CombiningOverAListChangesOnlyItsLayersAndTheirRows)
{
    // Script set 5 holds two counties and two states; AND with the selection over the counties'
    // list keeps the selected county, and leaves the states and their bits alone. The counties'
    // rows in the linked table follow, as the bit is synchronised.
    const LayerId states = OpenLinked("us_states");
    const auto county = Records(counties);
    const auto region = Records(states);
    for (const FeatureHandle h : {county[0], county[1], region[0], region[1]})
        FlgChangeRecord(*db_, h, 0, ScriptFlag5);
    FlgChangeRecord(*db_, county[1], 0, SelectionFlag);
    const DlgListHandle list = LyrListCreate(*db_, counties, 0);
    ASSERT_EQ(FlgCombineLayers(*db_, list, ScriptFlag5, kCombineAnd, SelectionFlag, 0), 0);
    // The third argument picks the bits and the fourth gives their expected values: 0 asks whether
    // the bit is clear, ScriptFlag5 whether it is set. The first county was not selected, so AND
    // clears its bit.
    EXPECT_EQ(FlgTestRecord(*db_, county[0], ScriptFlag5, 0), 1);
    EXPECT_EQ(FlgTestRecord(*db_, county[1], ScriptFlag5, ScriptFlag5), 1);
    EXPECT_EQ(FlgTestRecord(*db_, DbLinkedRecord(*db_, county[0]), ScriptFlag5, 0), 1);
    EXPECT_EQ(FlgTestRecord(*db_, DbLinkedRecord(*db_, county[1]), ScriptFlag5, ScriptFlag5), 1);
    EXPECT_EQ(FlgCountLayer(*db_, states, ScriptFlag5, ScriptFlag5), 2);
    // An op outside 1 to 6 changes nothing.
    EXPECT_NE(FlgCombineLayers(*db_, list, ScriptFlag5, 7, SelectionFlag, 0), 0);
    EXPECT_EQ(FlgCountLayer(*db_, counties, ScriptFlag5, ScriptFlag5), 1);
    // Counting one bit without a list is answered from the counters, stopped at 1 or 2.
    EXPECT_EQ(FlgCountRecords(*db_, {}, ScriptFlag5, ScriptFlag5, kCountStopFirst), 1);
    // One county and two states still carry the bit, so a full count would be at least 3; the
    // answer 2 shows the stop.
    EXPECT_EQ(FlgCountRecords(*db_, {}, ScriptFlag5, ScriptFlag5, kCountStopSecond), 2);
    DlgListFree(list);
}

TEST_F(QueryTest, FieldListMarksAnIndexedColumnOnce)
{
    const DlgListHandle list = FieldListWithIndexes(*db_, counties, kIndexRequestOrders, kQueryColumnMask, 0);
    ASSERT_TRUE(list);
    const std::string mark = MsgText(kMsgSelIndexMark);
    int fips = 0;
    for (int row = 0; row < DlgListCounts(list)->rows; ++row) {
        ListRowValue v;
        ASSERT_EQ(ListRowRead(list, row, v), 0);
        const bool offered = DlgListRowState(list, row, DlgRowOp::IsEnabled) == 1;
        // An enabled row with a nonzero value must have a nonzero low byte in its tag, which keeps
        // the record order from being offered as a search key.
        if (offered && v.value != 0) {
            EXPECT_NE(v.tag & 0xFF, 0u) << v.text << ": a record order is no key to search";
        }
        if (v.name == "FIPS" && offered) {
            ++fips;
            EXPECT_EQ(v.text, "FIPS" + mark); // the key column is also the key order
        }
    }
    // FIPS is both a column and an order; listed separately it would be counted twice.
    EXPECT_EQ(fips, 1);
    DlgListFree(list);
}

} // namespace

namespace {

TEST_F(QueryTest, AnOrderOfTheLinkedTableFindsItsFeatures)
{
    const LayerId table = LyrGetLinked(*db_, counties);
    const LayerRecord* t = LyrPeek(*db_, table);
    ASSERT_NE(t, nullptr);
    // The order must exist before Prepare(), which fills the field list searched below. It is
    // added to the linked table's file, not to the geographic one.
    ASSERT_GE(DbAddIndex(*db_, t->file->Handle(), "STATE").value, 0) << PendingText();
    Prepare();
    const std::string text = "STATE" + MsgText(kMsgSelIndexMark); // the column is an order now
    const int row = DlgListFind(state.fields, DlgFind::ByText, {0, text});
    ASSERT_GE(row, 0);
    ListRowValue chosen;
    ASSERT_EQ(ListRowRead(state.fields, row, chosen), 0);
    // The row's text goes in with its index mark, as chosen from the list, so the builder has to
    // recognise the marked form.
    Put(state.field, chosen.text);
    Put(state.value, "Colorado");
    ASSERT_EQ(Run(), 0) << PendingText();
    // The count is of the counties layer: rows found through the table's order must lead back to
    // their features.
    EXPECT_EQ(SelectedCount(), 64);
}

} // namespace
