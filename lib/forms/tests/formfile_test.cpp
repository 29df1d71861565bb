/*
 * Tests form files from source text to lookup. A source is parsed and encoded, the bytes are
 * written to a temporary file and mapped, and FormFind then loads forms by name. Faults are
 * expected at different stages: the parser reports bad syntax with its line, the encoder refuses
 * forms that cannot be stored, opening rejects a bad header or directory, and FormFind rejects
 * damage inside a form. The error state is shared, so tests that provoke several lookup errors
 * reset it before each one.
 */
#include "fixture.h"
#include "forms/formlayout.h"
#include "sys/stylelib.h"

#include <cstring>

namespace {

// Low byte first: 34 12 in the file is 0x1234. The casts to unsigned keep a byte of 0x80 or more
// from spreading its sign into the other half. Both bytes must lie inside the string.
std::uint16_t Word(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Stores the low 16 bits only, in the order that Word reads.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The items fill bytes 0 to 14 of the 16-byte record without overlapping. The two counts of 99 are
// deliberately wrong, so a test can tell whether they were replaced on loading.
const char* const kSmallSource = R"(
form small 16
  item Count number int16 0 2 min=1 max=10
  item Name text text 2 10
  item Fill fill int16 12 2 choices=99
  item Sym symbol byte 14 1 choices=99
end
)";

} // namespace

TEST_F(FormsTest, TheBuildsFormFileHoldsTheProgramsForms)
{
    StartWithSystemForms();
    const auto units = FormFind("unitdef");
    ASSERT_TRUE(units);
    // Ten lists at 4 bytes for each address; the key-macro form below has two and so 8 bytes.
    EXPECT_EQ(units->recordSize, 40);
    ASSERT_EQ(units->items.size(), 10u);
    EXPECT_EQ(units->items[0].name, "Scales0");
    EXPECT_EQ(units->items[9].name, "Wording");
    EXPECT_EQ(units->items[9].type, FormType::kVmList);
    EXPECT_EQ(units->ListDescription(units->items[9]).size(), kVmListHeaderSize + 12u);

    // Any case finds a form; a name longer than the directory's nine characters by its first nine.
    for (const char* name : {"KeyMacroForm", "KEYMACROFORM", "keymacrof"}) {
        const auto form = FormFind(name);
        ASSERT_TRUE(form) << name;
        EXPECT_EQ(form->recordSize, 8) << name;
    }
    EXPECT_EQ(ErrCode(), 0);
}

TEST_F(FormsTest, UnknownFormsRecordTheirName)
{
    StartWithSystemForms();
    // The empty name is looked up like the others and must be recorded as the detail text too.
    for (const char* name : {"zzzzzzzz", "aaa", ""}) {
        ErrReset();
        EXPECT_FALSE(FormFind(name)) << name;
        EXPECT_EQ(ErrCode(), kErrFormNotFound) << name;
        EXPECT_EQ(ErrGetInfo().detailText, name);
    }
}

TEST_F(FormsTest, StylePickersCountTheStylesOfThisRun)
{
    StyleLibrary library;
    // The table holds kFillItems values for each style, built-in styles first counted in. Only
    // those beyond the built-ins are choices, hence 3 here and 2 for the symbols.
    library.fills.items.resize(static_cast<std::size_t>(kFillItems * (kFillBuiltins + 3)));
    library.symbols.items.resize(static_cast<std::size_t>(kSymbolItems * (kSymbolBuiltins + 2)));
    StyleSetLibrary(library);
    StartWithSource(kSmallSource);
    const auto form = FormFind("SMALL");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->items[2].choices, 3) << "3 user fills, not the 99 of the file";
    EXPECT_EQ(form->items[3].choices, 2);
    EXPECT_EQ(form->items[0].choices, 0);
    // The style library outlives the forms module, so it is emptied for the tests that follow.
    StyleSetLibrary({});
}

// Every place and count of the file is checked: a damaged file or form is refused, never read
// outside.
TEST_F(FormsTest, DamagedFormFilesAreRefused)
{
    std::string error;
    const auto good = FormEncodeFile(FormParseSource(kSmallSource, "test", error), error);
    ASSERT_TRUE(good) << error;
    // The directory's place is read from the good file, while the single form follows the header
    // directly. All offsets in the table below build on these two.
    const std::size_t directory = Word(*good, kFormFileDirectoryAt);
    const std::size_t form = kFormFileHeaderSize;
    const std::size_t item0 = form + kFormHeadSize;

    struct Damage
    {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        // True for damage in the header or directory, which opening detects; false for damage
        // inside a form, which shows only when the form is loaded.
        bool openFails;
    };
    // Some values miss by little: Count is 2 bytes wide, so at 15 it would end at 17 in a record
    // of 16, and a name placed at the form's length starts just past its last byte.
    const Damage damages[] = {
        {"more entries than the file holds", kFormFileCountAt, 200, true},
        {"directory beyond the end", kFormFileDirectoryAt, 0xFFF0, true},
        {"directory inside the header", kFormFileDirectoryAt, 4, true},
        {"form beyond the directory", directory + kFormEntryLengthAt, 0x7000, true},
        {"form offset in the header", directory + kFormEntryOffsetAt, 2, true},
        {"more items than the form holds", form + kFormItemCountAt, 500, false},
        {"item array beyond the form", form + kFormItemsAt, 0x4000, false},
        {"name beyond the form", item0 + kItemNameAt, Word(*good, directory + kFormEntryLengthAt), false},
        {"value outside the record", item0 + kItemValueAt, 15, false},
        {"limits beyond the form", item0 + kItemExtraAt, 0xFFF0, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bytes = *good;
        PutWord(bytes, d.at, d.value);
        // The bytes above the word are cleared too, so that the directory's place is exactly the
        // value in the table.
        if (d.at == kFormFileDirectoryAt)
            PutWord(bytes, d.at + 2, 0);
        const FormFileResult opened = StartWith(WriteFile("DAMAGED.MNU", bytes));
        EXPECT_EQ(opened != FormFileResult::Ok, d.openFails);
        ErrReset();
        EXPECT_FALSE(FormFind("small"));
        // When opening fails there is no form to find; when it succeeds the form is found but
        // refused as damaged.
        EXPECT_EQ(ErrCode(), opened == FormFileResult::Ok ? kErrFormDamaged : kErrFormNotFound);
        // StartWith sets up virtual memory anew on each turn, so the previous one is closed first.
        // TearDown closes the last.
        vmswapclose();
    }

    // A file shorter than its header.
    EXPECT_EQ(StartWith(WriteFile("SHORT.MNU", good->substr(0, 6))), FormFileResult::BadHeader);
    vmswapclose();
    EXPECT_EQ(StartWith(WriteFile("NONE.MNU", "")), FormFileResult::BadHeader);
}

TEST_F(FormsTest, SourceFaultsNameTheirLine)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"form a 4\n item X number int16 0 2\n", "test:3: the last form has no 'end'"},
        {"form a 4\n item X number int16 0 2 min=1\nend\n", "test:2: give both limits or neither"},
        {"form a 4\n item X sideways int16 0 2\nend\n", "test:2: unknown item type 'sideways'"},
        {"form a 4\n item X list int32 0 4\nend\n", "test:2: a list item needs header= and entry="},
        {"item X number int16 0 2\n", "test:1: an item outside a form"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(FormParseSource(c.source, "test", error).empty());
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Bytes 2 to 5 do not fit a record of 4. The parser accepts this and only the encoder checks
    // it.
    const auto outside = FormParseSource("form a 4\n item X number int32 2 4\nend\n", "test", error);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(FormEncodeFile(outside, error));
    EXPECT_EQ(error, "form a: the value of X lies outside the record");
    // The names differ only after their ninth character and in case, so both become LONGFORMN in
    // the directory.
    const auto twice =
        FormParseSource("form LongFormName1 2\nend\nform longformname2 2\nend\n", "test", error);
    EXPECT_FALSE(FormEncodeFile(twice, error));
    EXPECT_EQ(error, "two forms are named LONGFORMN in the directory");
}
