/*
 * Tests table structures, first as plain objects in memory and then against real tables. The first
 * half stores properties, moves fields, compares and validates structures with no table involved.
 * The second half loads a structure from an open table through a small TbsDatabase implementation,
 * edits it and applies it again. Depending on what was edited, applying writes column texts,
 * stores a table setting or rebuilds the table. Error codes stay pending until ErrReset, so tests
 * that provoke one clear it before it can be mistaken for a later one.
 */
#include "dbf/restructure.h"
#include "dbf/structure.h"
#include "dbf/tbsdatabase.h"
#include "fixture.h"
#include "qel/message.h"

#include <map>
#include <messages/dbf.h>

namespace {

/// A structure that is destroyed with its scope.
struct Structure
{
    TbsHandle h = TbsCreate();
    ~Structure() { TbsDestroy(h); }
    operator TbsHandle() const { return h; }
};

// The type is the structure's own numeric code, for instance 9 for characters and 6 for numbers;
// kTypes further down pairs the codes with the DBF letters. Setting does not validate, so a width
// of 300 is stored as given and only TbsValidate objects to it.
TbsFieldId AddField(TbsHandle s, const std::string& name, int type, int width, int decimals = 0)
{
    const TbsFieldId f = TbsAppendField(s);
    TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text(name));
    TbsSetProperty(s, f, TbsCode::ValueType, TbsValue::Number(type));
    TbsSetProperty(s, f, TbsCode::Width, TbsValue::Number(width));
    TbsSetProperty(s, f, TbsCode::Decimals, TbsValue::Number(decimals));
    return f;
}

void SetNumber(TbsHandle s, TbsFieldId f, TbsCode code, std::int32_t n)
{
    TbsSetProperty(s, f, code, TbsValue::Number(n));
}

/// A valid structure: a character key column ID of width 10 and a layer name.
void MakeValid(TbsHandle s)
{
    AddField(s, "ID", 9, 10);
    // An empty field id addresses the table as a whole instead of one of its columns.
    TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text("Places"));
}

TEST(TableStructures, NamesAndFlagsAreStoredAsTheirCodesSay)
{
    Structure s;
    const TbsFieldId f = TbsAppendField(s);
    // Marks are cleared before a step so that what is found afterwards was raised by that step
    // alone.
    TbsSetMarks(s, {});
    TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text("name"));
    EXPECT_EQ(TbsGetText(s, f, TbsCode::Name), "NAME");
    EXPECT_TRUE(TbsGetMarks(s).layout);
    TbsSetMarks(s, {});
    // Folded to upper case this equals the stored NAME, so nothing has changed and no mark is
    // raised.
    TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text("Name"));
    EXPECT_EQ(TbsGetMarks(s), TbsMarks{});
    // A flag keeps only whether the number was zero: 5 is read back as 1.
    SetNumber(s, f, TbsCode::Flag12, 5);
    EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Flag12), 1);
    EXPECT_TRUE(TbsGetMarks(s).attributes);
    SetNumber(s, f, TbsCode::Flag12, 0);
    EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Flag12), 0);
    SetNumber(s, f, TbsCode::Nibble16, 9);
    EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Nibble16), 9);
    // The neighbouring value must stay 0 when Nibble16 is set.
    EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Nibble15), 0);
    // The text is cut to nine characters, the space included.
    TbsSetProperty(s, {}, TbsCode::CoordSys, TbsValue::Text("LONG COORDINATE NAME"));
    EXPECT_EQ(TbsGetText(s, {}, TbsCode::CoordSys), "LONG COOR");
    EXPECT_TRUE(TbsGetMarks(s).tableValues);
}

TEST(TableStructures, PositionsMoveWithoutChangingTheFieldOrder)
{
    Structure s;
    std::vector<TbsFieldId> f;
    for (int i = 0; i < 4; ++i) {
        f.push_back(TbsAppendField(s));
        SetNumber(s, f.back(), TbsCode::Position, i + 1);
    }
    // An appended field has position 0 until it is given one. It is the fifth field, so index 4
    // removes it again.
    EXPECT_EQ(TbsGetNumber(s, TbsAppendField(s), TbsCode::Position), 0);
    TbsDeleteField(s, TbsFieldAt(s, 4));
    // The new field takes position 3 from f[2], which moves to 4. Deleting it afterwards closes
    // the gap, so the four fields are back at 1 to 4.
    const TbsFieldId before = TbsInsertField(s, f[2], kTbsBefore);
    EXPECT_EQ(TbsGetNumber(s, before, TbsCode::Position), 3);
    EXPECT_EQ(TbsGetNumber(s, f[2], TbsCode::Position), 4);
    TbsDeleteField(s, before);
    TbsSetMarks(s, {});
    // Only the position numbers move: f[3] gets 1 and f[0], f[1], f[2] become 2, 3, 4, while index
    // 0 still gives f[0].
    ASSERT_EQ(TbsMoveField(s, f[3], {}, kTbsFirst), 1);
    EXPECT_EQ(TbsFieldAt(s, 0), f[0]);
    EXPECT_EQ(TbsGetNumber(s, f[3], TbsCode::Position), 1);
    EXPECT_EQ(TbsGetNumber(s, f[0], TbsCode::Position), 2);
    EXPECT_TRUE(TbsGetMarks(s).attributes);
    EXPECT_TRUE(TbsFieldChanged(s, f[3]));
    // f[0] was not moved itself, but its position went from 1 to 2, and that counts as a change.
    EXPECT_TRUE(TbsFieldChanged(s, f[0]));
    TbsDeleteField(s, f[0]); // at position 2 of 4
    std::vector<std::int32_t> positions;
    for (int i = 0; i < TbsFieldCount(s); ++i)
        positions.push_back(TbsGetNumber(s, TbsFieldAt(s, i), TbsCode::Position));
    // Listed in field order f[1], f[2], f[3]: those behind the deleted position 2 drop from 3 and
    // 4 to 2 and 3, and f[3] keeps 1.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_FALSE(TbsInsertField(s, {}, 2));
}

TEST(TableStructures, CompareTellsRebuildColumnPropertiesAndTableSettingsApart)
{
    Structure a;
    MakeValid(a);
    struct Case
    {
        TbsCode code;
        TbsValue value;
        std::uint32_t expected;
    };
    const Case cases[] = {{TbsCode::FirstText, TbsValue::Text("about"), 2},
                          {TbsCode::Width, TbsValue::Number(12), 3},
                          {TbsCode::LinkKind, TbsValue::Number(2), 4},
                          {TbsCode::TargetColumn, TbsValue::Number(7), 0}};
    // Each case edits one property of a fresh clone, so the result has a single cause. A changed
    // width gives 3, a changed text 2, and a different TargetColumn counts as no difference.
    for (const Case& c : cases) {
        const TbsHandle b = TbsClone(a);
        TbsSetProperty(b, TbsFieldAt(b, 0), c.code, c.value);
        // Starts at a value that no case expects, so the 0 for TargetColumn must have been written
        // by the comparison.
        std::uint32_t out = 99;
        EXPECT_EQ(TbsCompare(a, b, out), 0);
        EXPECT_EQ(out, c.expected) << static_cast<int>(c.code);
        TbsDestroy(b);
    }
    std::uint32_t out = 0;
    EXPECT_EQ(TbsCompare(a, TbsHandle{999999}, out), -1);
    EXPECT_EQ(ErrCodeFull().value, 41374);
    ErrReset();
}

TEST(TableStructures, The256thFieldIsRefused)
{
    Structure s;
    for (int i = 0; i < kTbsMaxFields; ++i)
        ASSERT_TRUE(TbsAppendField(s));
    EXPECT_FALSE(TbsAppendField(s));
    EXPECT_EQ(ErrCodeFull().value, 37274);
    EXPECT_EQ(TbsFieldCount(s), 255);
    ErrReset();
}

TEST(TableStructures, ValidationFindsTheFirstProblemOrCorrectsIt)
{
    struct Case
    {
        const char* name;
        int type, width, decimals, flags;
        TbsInvalid expected;
        int widthAfter, decimalsAfter;
    };
    // For numbers the decimals may reach the width less two: at width 10, 8 passes and 9 is
    // refused, or lowered to 8 with kTbsCorrect. Correction also raises width 0 to 1 with no
    // decimals, cuts text from 300 to 255 and sets type 7 to width 8. Without the flag the
    // structure keeps its bad values. The ID row clashes with the key column from MakeValid, and
    // "lower" passes because names are stored in upper case.
    const Case cases[] = {
        {"VALUE", 6, 10, 8, 0, TbsInvalid::Valid, 10, 8},
        {"VALUE", 6, 10, 9, 0, TbsInvalid::BadDecimals, 10, 9},
        {"VALUE", 6, 10, 9, kTbsCorrect, TbsInvalid::Valid, 10, 8},
        {"VALUE", 6, 20, 0, 0, TbsInvalid::Valid, 20, 0},
        {"VALUE", 6, 24, 15, 0, TbsInvalid::BadWidth, 24, 15},
        {"VALUE", 6, 0, 3, kTbsCorrect, TbsInvalid::Valid, 1, 0},
        {"TEXT", 9, 255, 0, 0, TbsInvalid::Valid, 255, 0},
        {"TEXT", 9, 300, 0, 0, TbsInvalid::BadWidth, 300, 0},
        {"TEXT", 9, 300, 0, kTbsCorrect, TbsInvalid::Valid, 255, 0},
        {"BORN", 7, 6, 0, kTbsCorrect, TbsInvalid::Valid, 8, 0},
        {"1ST", 9, 5, 0, 0, TbsInvalid::BadName, 5, 0},
        {"lower", 9, 5, 0, 0, TbsInvalid::Valid, 5, 0},
        {"ID", 9, 5, 0, 0, TbsInvalid::Duplicate, 5, 0},
        {"ODD", 8, 5, 0, 0, TbsInvalid::BadType, 5, 0},
    };
    for (const Case& c : cases) {
        Structure s;
        MakeValid(s);
        const TbsFieldId f = AddField(s, c.name, c.type, c.width, c.decimals);
        EXPECT_EQ(TbsValidate(nullptr, s, c.flags | kTbsQuiet), c.expected) << c.name << " " << c.width;
        EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Width), c.widthAfter) << c.name;
        EXPECT_EQ(TbsGetNumber(s, f, TbsCode::Decimals), c.decimalsAfter) << c.name;
    }
}

TEST(TableStructures, TheKeyColumnAndTheTableAsAWholeAreChecked)
{
    // Every edit starts from a new valid structure, so the problem reported is the one that the
    // edit brought in.
    const auto check = [](auto edit) {
        Structure s;
        MakeValid(s);
        edit(static_cast<TbsHandle>(s));
        return TbsValidate(nullptr, s, kTbsQuiet);
    };
    EXPECT_EQ(check([](TbsHandle) {}), TbsInvalid::Valid);
    EXPECT_EQ(check([](TbsHandle s) { SetNumber(s, TbsFieldAt(s, 0), TbsCode::Width, 101); }),
              TbsInvalid::KeyTooWide);
    EXPECT_EQ(check([](TbsHandle s) { SetNumber(s, TbsFieldAt(s, 0), TbsCode::ValueType, 6); }),
              TbsInvalid::BadKey);
    EXPECT_EQ(check([](TbsHandle s) { TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("")); }),
              TbsInvalid::BadKey);
    EXPECT_EQ(check([](TbsHandle s) {
                  // Each column is acceptable alone and the names differ, so only the sum can
                  // fail: 16 times 255 plus 10 for ID is 4090.
                  for (int i = 0; i < 16; ++i)
                      AddField(s, "T" + std::to_string(i), 9, 255);
              }),
              TbsInvalid::TooWide);
    EXPECT_EQ(check([](TbsHandle s) { TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text(" ")); }),
              TbsInvalid::BadLayerName);
    Structure empty;
    EXPECT_EQ(TbsValidate(nullptr, empty, kTbsQuiet), TbsInvalid::NoField);
    Structure blank;
    TbsAppendField(blank);
    EXPECT_EQ(TbsValidate(nullptr, blank, kTbsReportPending), TbsInvalid::BadName);
    EXPECT_EQ(ErrCodeFull().value, 29203);
    // With no name to quote, the message identifies the field by its number, counted from one.
    EXPECT_NE(ErrGetInfo().detailText.find("#1"), std::string::npos) << ErrGetInfo().detailText;
    ErrReset();
    // A key column left unnamed is asked for; a named one that is not characters is quoted.
    const auto reported = [](const std::string& key) {
        Structure s;
        MakeValid(s);
        TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text(key));
        if (!key.empty())
            SetNumber(s, TbsFieldAt(s, 0), TbsCode::ValueType, 6);
        EXPECT_EQ(TbsValidate(nullptr, s, kTbsReportPending), TbsInvalid::BadKey);
        // Copied out before ErrReset, which drops the pending error together with its text.
        std::string text = ErrGetInfo().detailText;
        ErrReset();
        return text;
    };
    EXPECT_EQ(reported(""), MsgText(kMsgTbsNoKey));
    EXPECT_NE(reported("ID").find("The key column ID "), std::string::npos) << reported("ID");
}

/// The map database's view of the open tables, as the structure code reaches it: a layer is the
/// table of its file id, column properties are the table layer's descriptors.
class TablesAsDatabase : public TbsDatabase
{
public:
    // Walks the columns by id: a negative after starts at column 0, otherwise the low byte plus
    // one is next. In layer 3, after 0x301 comes 0x302. The answer is -1 past the last column or
    // when the layer has no open table.
    std::int32_t NextField(std::int32_t layer, std::int32_t after, int) override
    {
        const TableSlot* slot = DbfTableSlot(Table(layer));
        const int next = after < 0 ? 0 : (after & 0xFF) + 1;
        return slot == nullptr || next >= slot->columnCount ? -1 : Table(layer).value + next;
    }
    // Fails only for an unknown field. A property without a case here still succeeds and leaves an
    // empty value.
    bool GetFieldProp(std::int32_t, std::int32_t field, int property, TbsValue& out) override
    {
        const ExtFieldDesc* d = DbfFieldInfo({static_cast<std::uint16_t>(field)});
        if (d == nullptr)
            return false;
        constexpr int kTypes[] = {9, 7, 5, 6, 1, 11};
        out = {};
        switch (property) {
        case TbsProp::kName:
            out.text = d->name;
            break;
        case TbsProp::kValueType:
            // The letter's place in the string picks the code: N is at index 3, which gives 6. The
            // column type has to be one of these six letters.
            out.number = kTypes[std::string("CDFNLM").find(d->type)];
            break;
        case TbsProp::kWidth:
            out.number = d->width;
            break;
        case TbsProp::kDecimals:
            out.number = d->decimals;
            break;
        case TbsProp::kFirstText:
            out.text = d->firstText;
            break;
        case TbsProp::kSecondText:
            out.text = d->secondText;
            break;
        case TbsProp::kPosition:
            out.number = d->position;
            break;
        case TbsProp::kSmall:
            out.number = d->property8;
            break;
        default:
            break;
        }
        return true;
    }
    bool SetFieldProp(std::int32_t, std::int32_t field, int property, const TbsValue& value) override
    {
        const FieldId id{static_cast<std::uint16_t>(field)};
        // The whole descriptor is copied and written back, so whatever is not changed here keeps
        // its value. The field must exist, since the pointer is followed unchecked.
        ExtFieldDesc d = *DbfFieldInfo(id);
        if (property == TbsProp::kFirstText)
            d.firstText = value.text;
        if (property == TbsProp::kSecondText)
            d.secondText = value.text;
        return DbfSetFieldInfo(id, d) == 1;
    }
    bool GetFileProp(std::int32_t file, int attribute, TbsValue& out) override
    {
        // Each file reports the same fixed kind. Other attributes come from the map, where asking
        // for one that was never set adds an empty value.
        out = attribute == TbsAttr::kKind ? TbsValue::Number(2) : attributes[{file, attribute}];
        return true;
    }
    void SetFileProp(std::int32_t file, int attribute, const TbsValue& value) override
    {
        attributes[{file, attribute}] = value;
    }
    bool FileWritable(std::int32_t file) override
    {
        return DbfTableSlot(Table(file))->Has(TableFlag::kWritable);
    }
    void CommitFile(std::int32_t) override { ++commits; }
    void Notify(int kind, std::int32_t) override { notified.push_back(kind); }
    std::int32_t FindLayer(const std::string&) override { return -1; }
    // File, layer and table part share one number here, which is why NextField can turn a layer
    // straight into a table.
    std::int32_t FileLayer(std::int32_t file) override { return file; }
    std::int32_t LayerFile(std::int32_t layer) override { return layer; }
    std::int32_t TablePart(std::int32_t layer) override { return layer; }
    bool FileIsGeographic(std::int32_t) override { return false; }
    int CheckCoordColumns(int, int, int, int, int, int, const std::string&) override { return 0; }
    bool RestructureFile(std::int32_t file, TbsHandle structure) override
    {
        // Runs the real rebuild; a failed one comes back as an empty handle and so as false.
        return static_cast<bool>(DbfRestructureTable(Table(file), structure));
    }

    std::map<std::pair<std::int32_t, int>, TbsValue> attributes;
    std::vector<int> notified;
    int commits = 0;

private:
    // A table handle has the file id in its high byte and zero in the low byte, where a field id
    // carries the column: file 3 is 0x300 and its second column 0x301.
    static TableHandle Table(std::int32_t file) { return {static_cast<std::uint16_t>(file << 8)}; }
};

class StructuresOfTables : public DbfTest
{
protected:
    TablesAsDatabase db;
};

TEST_F(StructuresOfTables, LoadingAgainFollowsThePolicy)
{
    MakeTable("t.dbf", {{"A", 1}});
    Structure s;
    EXPECT_EQ(TbsLoadFromLayer(db, s, kFile, kTbsLoadAppend), 2);
    EXPECT_EQ(TbsGetNumber(s, TbsFieldAt(s, 1), TbsCode::SourceColumn),
              Field(TableHandle{kFile << 8}, 1).value);
    EXPECT_EQ(TbsGetNumber(s, TbsFieldAt(s, 1), TbsCode::Position), 2);
    // Loading raises no marks, so a structure fresh from its table counts as unedited.
    EXPECT_EQ(TbsGetMarks(s), TbsMarks{});
    EXPECT_EQ(TbsLoadFromLayer(db, s, kFile, kTbsLoadSkip), 0);
    // Spoils the width so that the refresh has something to restore: it returns 0 because no field
    // is added, yet the width is 10 again.
    SetNumber(s, TbsFieldAt(s, 1), TbsCode::Width, 3);
    EXPECT_EQ(TbsLoadFromLayer(db, s, kFile, kTbsLoadRefresh), 0);
    EXPECT_EQ(TbsGetNumber(s, TbsFieldAt(s, 1), TbsCode::Width), 10);
    EXPECT_EQ(TbsLoadFromLayer(db, s, kFile, kTbsLoadRefuse), 0);
    EXPECT_EQ(ErrCodeFull().value, 29180);
    EXPECT_EQ(TbsFieldCount(s), 2);
    EXPECT_EQ(TbsLoadFromLayer(db, s, kFile, kTbsLoadRename), 2);
    // The renaming load added two fields at indexes 2 and 3, and the second VALUE got an
    // underscore in front to keep the names distinct.
    EXPECT_EQ(TbsGetText(s, TbsFieldAt(s, 3), TbsCode::Name), "_VALUE");
}

TEST_F(StructuresOfTables, ApplyingWritesPropertiesSettingsOrRebuildsTheTable)
{
    TableHandle table = MakeTable("t.dbf", {{"A", 1.5}, {"B", 2}});
    Structure s;
    TbsLoadFromLayer(db, s, kFile, kTbsLoadAppend);
    // A column text needs no rebuild: it reaches the table through SetFieldProp, and one
    // notification follows.
    TbsSetProperty(s, TbsFieldAt(s, 0), TbsCode::FirstText, TbsValue::Text("The name"));
    EXPECT_EQ(TbsApplyToLayer(db, s, kFile), 1);
    EXPECT_EQ(DbfFieldInfo(Field(table, 0))->firstText, "The name");
    EXPECT_EQ(db.notified, std::vector<int>{256});

    TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text("Places"));
    EXPECT_EQ(TbsApplyToLayer(db, s, kFile), 1);
    EXPECT_EQ((db.attributes[{kFile, TbsAttr::kLayerName}].text), "Places");
    EXPECT_EQ(db.commits, 1);

    // A new width changes the record layout, so this goes through RestructureFile. The value must
    // survive, right-aligned in 12 characters with its four decimals.
    SetNumber(s, TbsFieldAt(s, 1), TbsCode::Width, 12);
    EXPECT_EQ(TbsApplyToLayer(db, s, kFile), 1);
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->width, 12);
    bool out = false;
    DbfGoto(table, 0, out);
    EXPECT_EQ(Text(table, 1), "      1.5000");

    // A rebuild that fails is no change.
    DbfCloseTable(table);
    std::uint16_t count = 0;
    // Opened read-only this time, so the rebuild is refused and the column stays at 12 instead of
    // 14.
    table = DbfOpenTable(kFile, Path("t.dbf"), false, count);
    SetNumber(s, TbsFieldAt(s, 1), TbsCode::Width, 14);
    // Clears earlier errors, so the code checked below belongs to this attempt.
    ErrReset();
    EXPECT_EQ(TbsApplyToLayer(db, s, kFile), 0);
    EXPECT_EQ(ErrCodeFull().value, 12505);
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->width, 12);
}

TEST_F(StructuresOfTables, WidestColumnsThatValidationAcceptsCanBeCreated)
{
    Structure s;
    MakeValid(s);
    AddField(s, "TEXT", 9, 255);
    // Has the most decimals allowed at this width: 20 less two is 18.
    AddField(s, "VALUE", 6, 20, 18);
    ASSERT_EQ(TbsValidate(nullptr, s, kTbsQuiet), TbsInvalid::Valid);
    // The same columns as descriptors, in the same order, so what validation accepts is also what
    // creation is asked for.
    const std::vector<ExtFieldDesc> columns = {Column("ID", 'C', 10), Column("TEXT", 'C', 255),
                                               Column("VALUE", 'N', 20, 18)};
    const TableHandle table = DbfCreateTable(kFile, Path("wide.dbf"), columns, false);
    ASSERT_TRUE(table) << ErrCodeText();
    // The field length in a DBF header is one byte, and 255 is the largest value it can hold.
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->width, 255);
}

} // namespace
