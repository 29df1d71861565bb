/*
 * Takes a 64-byte record through token text and back with WksWriteFormBlock and WksReadFormBlock,
 * as laid out by the forms in kEverySource. The tests place values at the offsets given in that
 * source, so the two have to be changed together. The fixture installs a small style library and
 * starts the forms from the source before a test body runs. Message boxes are collected in boxes,
 * which tells a reported error from a silent one. The last test goes through a block table and a
 * file instead.
 */
#include "fixture.h"
#include "forms/vmlist.h"
#include "platform/colour.h"
#include "sys/stylelib.h"
#include "sys/vmitems.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/scanner.h"

#include <array>
#include <cstring>

namespace {

// One item of every kind that a form-state block stores.
const char* const kEverySource = R"(
form every 64
  item Title text text 0 12
  item Colour named int32 12 4
  item Side named int16 16 2
  item Fill fill int16 18 2
  item Line line byte 20 1
  item Code coded int16 22 2 choices=16
  item Count number int16 24 2 min=1 max=10
  item Ratio number double 28 8 min=-1 max=1
  item Weight number float 36 4
  item Flags number uint16 40 2
  item Small number byte 42 1
  item Big number int32 44 4
  item Bytes bytelist byte 48 8
  item Points list int32 56 4 header=0,1,0,0,0 entry=14:4,1:0
  item - number int16 60 2
end
form three 4
  item Alpha number int16 0 2
  item Beta number int16 2 2
  item Bad 19 int16 0 2
end
)";

using Record = std::array<std::byte, 64>;

// T decides how many bytes are written, so callers name it where a literal would be an int:
// Put<std::int16_t>(record, 16, -1) touches bytes 16 and 17 only. The offset plus the size must
// stay within the 64 bytes.
template <typename T> void Put(Record& r, std::size_t at, T value)
{
    std::memcpy(r.data() + at, &value, sizeof value);
}

template <typename T> T Get(const Record& r, std::size_t at)
{
    T value;
    std::memcpy(&value, r.data() + at, sizeof value);
    return value;
}

StyleLibrary Styles()
{
    StyleLibrary library;
    auto add = [](StyleList& list, const std::vector<std::string>& names) {
        list.items.assign(static_cast<std::size_t>(list.itemsPerEntry * list.builtinCount), "builtin");
        for (const std::string& name : names) {
            list.items.push_back(name);
            list.items.resize(list.items.size() + static_cast<std::size_t>(list.itemsPerEntry - 1));
        }
    };
    add(library.fills, {"Solid", "Hatched", "Dotted"});
    add(library.lines, {"Thin", "Dashed"});
    return library;
}

class FormState : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        StyleSetLibrary(Styles());
        StartWithSource(kEverySource);
    }
    void TearDown() override
    {
        // The library is set by a global call and outlives the fixture, so it is emptied to keep
        // these styles out of later tests.
        StyleSetLibrary({});
        FormsTest::TearDown();
    }

    std::string Write(const Record& record, const char* form = "every")
    {
        std::string text;
        TokStream out(&text);
        EXPECT_EQ(WksWriteFormBlock(out, record.data(), form), TokResult::Ok);
        return text;
    }

    // Returns the result instead of expecting Ok, because some texts are meant to fail. The caller
    // owns the record and can preset values to see which ones survive.
    TokResult Read(const std::string& text, Record& record, const char* form = "every")
    {
        TokStream in(text);
        return WksReadFormBlock(in, record.data(), form);
    }
};

// Follows the Points line of the form: the header is the five 16-bit values 0, 1, 0, 0, 0, and an
// item is a 4-byte number (14:4) with a zero-terminated text (1:0) after it. The Harbour item is
// thus 4 + 7 + 1 = 12 bytes.
VmAddress MakePoints()
{
    const std::array<std::byte, 10> header{std::byte{0}, std::byte{0}, std::byte{1}};
    vmlistbegin(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    for (const auto& [n, name] : {std::pair{7, "Harbour"}, std::pair{-2, "Old mill"}}) {
        std::string item(4, '\0');
        std::memcpy(item.data(), &n, 4);
        item += name;
        item.push_back('\0');
        vmlistadd(item);
    }
    VmAddress list = 0;
    vmlistend(list);
    return list;
}

} // namespace

TEST_F(FormState, EveryKindOfValueWritesAndReadsBack)
{
    // Starting from zeros gives Title its terminator and keeps the gaps between items, such as
    // byte 21, equal in the comparison below.
    Record record{};
    std::memcpy(record.data(), "Town plan", 9);
    Put(record, 12, ClrExplicit(10, 20, 30).value);
    Put<std::int16_t>(record, 16, -1);
    Put<std::int16_t>(record, 18, 2);
    Put<std::uint8_t>(record, 20, 1);
    Put<std::int16_t>(record, 22, 9);
    Put<std::int16_t>(record, 24, 7);
    Put(record, 28, -0.125);
    Put(record, 36, 2.5f);
    Put<std::uint16_t>(record, 40, 65535);
    Put<std::uint8_t>(record, 42, 200);
    Put<std::int32_t>(record, 44, -100000);
    // The first byte is the count, and four values follow. The text holds a value one higher, so 0
    // becomes 0x01, 10 becomes 0x0b and 253 becomes 0xfe, while 255 stays 0xff.
    const std::array<std::uint8_t, 5> bytes{4, 0, 255, 10, 254 - 1};
    std::memcpy(record.data() + 48, bytes.data(), bytes.size());
    Put(record, 56, MakePoints());
    Put<std::int16_t>(record, 60, 1234); // an item without a name: never stored

    const std::string text = Write(record);
    EXPECT_EQ(text, " { \n"
                    "   Title  { \"Town plan\" }\n"
                    "   Colour  { \"RGB(10,20,30)\" }\n"
                    "   Side  { -1 }\n"
                    "   Fill  { Dotted }\n"
                    "   Line  { Dashed }\n"
                    "   Code  { Blue }\n"
                    "   Count  { 7 }\n"
                    "   Ratio  { -0.125 }\n"
                    "   Weight  { 2.5 }\n"
                    "   Flags  { 65535 }\n"
                    "   Small  { 200 }\n"
                    "   Big  { -100000 }\n"
                    "   Bytes  { " +
                        TokQuote("\x01\xff\x0b\xfe") +
                        " }\n"
                        "   Points  { 7, Harbour\n"
                        "  -2, \"Old mill\" }\n"
                        " }\n");

    Record back{};
    ASSERT_EQ(Read(text, back), TokResult::Ok);
    // Four bytes from offset 16 cover both Side and Fill, but only half of the double at 28, hence
    // its own check below. Offset 56 is left out because a list gets a new address when read, and
    // 60 because the unnamed item is not stored.
    for (std::size_t at : {0, 12, 16, 18, 20, 22, 24, 28, 36, 40, 42, 44, 48})
        EXPECT_EQ(std::memcmp(back.data() + at, record.data() + at, 4), 0) << "offset " << at;
    EXPECT_EQ(Get<double>(back, 28), -0.125);
    EXPECT_EQ(Get<std::int16_t>(back, 60), 0);
    const VmAddress points = Get<VmAddress>(back, 56);
    ASSERT_NE(points, 0u);
    EXPECT_NE(points, Get<VmAddress>(record, 56));
    // substr(4) steps over the number in front of the text; the nine bytes include the terminating
    // zero.
    EXPECT_EQ(vmlistitem(points, 1).substr(4), std::string("Old mill\0", 9));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormState, ValuesAreReadByTheirMeaning)
{
    struct Case
    {
        const char* text;
        std::size_t at;
        std::int32_t expected;
    };
    // After x a number is hexadecimal, so x1F is 16 + 15 = 31; after an apostrophe it is a
    // character code, so 'A is 65. An unknown name still gives Ok and stores a fallback: -1 for
    // Side, 0 for Fill and Code.
    const Case cases[] = {
        {"{ Count { 25 } }", 24, 10},      // clamped to the maximum
        {"{ count -3 }", 24, 1},           // and the minimum; keys ignore case, braces optional
        {"{ Side { Yes } }", 16, 1},       // a named value
        {"{ Side { 7 } }", 16, 7},         // a number in its place
        {"{ Side { sideways } }", 16, -1}, // no such name
        {"{ Fill { hatched } }", 18, 1},   {"{ Fill { Gone } }", 18, 0}, // a fill the library no longer has
        {"{ Code { blue } }", 22, 9},      {"{ Code { Mauve } }", 22, 0},
        {"{ Small { x1F } }", 42, 31},     {"{ Big { 'A } }", 44, 65},
    };
    for (const Case& c : cases) {
        Record record{};
        // Fill and Code start away from 0, so the 0 expected for Gone and Mauve proves that the
        // reader stored it.
        Put<std::int16_t>(record, 18, 2);
        Put<std::int16_t>(record, 22, 5);
        ASSERT_EQ(Read(c.text, record), TokResult::Ok) << c.text;
        const std::int32_t value = c.at == 44   ? Get<std::int32_t>(record, c.at)
                                   : c.at == 42 ? Get<std::uint8_t>(record, c.at)
                                                : Get<std::int16_t>(record, c.at);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    Record record{};
    // Ratio is clamped to its maximum of 1. Title has 12 bytes, room for eleven characters and the
    // terminator.
    ASSERT_EQ(Read("{ Ratio { 5 } Title { \"a long title here\" } }", record), TokResult::Ok);
    EXPECT_EQ(Get<double>(record, 28), 1.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "a long titl")
        << "cut to the buffer";
    EXPECT_TRUE(boxes.empty());
}

// Nowhere is skipped together with its nested braces, so Count after it is still found. Side has
// no value, which is reported, yet the block as a whole gives Ok.
TEST_F(FormState, UnknownKeysAreSkippedAndBadValuesReported)
{
    Record record{};
    Put<std::int16_t>(record, 16, 3);
    ASSERT_EQ(Read("{ Nowhere { 1 { 2 } 3 } Side { } Count { 4 } }", record), TokResult::Ok);
    EXPECT_EQ(Get<std::int16_t>(record, 24), 4);
    EXPECT_EQ(Get<std::int16_t>(record, 16), 3) << "a failed value keeps what it held";
    ASSERT_EQ(boxes.size(), 1u) << "only the bad value is reported";
    EXPECT_NE(boxes[0].find("Side"), std::string::npos);
}

// A damaged block gives an error, never a read beyond what it holds.
TEST_F(FormState, DamagedBlocksFail)
{
    // Besides texts that stop early, these are a block without outer braces, one without items and
    // a Count with a second value. Only the braces around an item's value may be left out.
    for (const char* text : {"", "Count { 4 }", "{ }", "{ Count { 4 }", "{ Count", "{ Points { 1 \"a\" 2",
                             "{ Count { 4 5 } }", "{ Nowhere { 1 "}) {
        Record record{};
        EXPECT_EQ(Read(text, record), TokResult::Failed) << text;
    }
    Record record{};
    EXPECT_EQ(Read("{ Count { 4 } }", record, "nosuchform"), TokResult::Failed);
    EXPECT_FALSE(boxes.empty()) << "a missing form is shown at once";
}

// Type 19 of Bad has no text form. Writing reports it, leaves the item out and still gives Ok;
// reading a block that names Bad gives Ok too and goes on to Alpha.
TEST_F(FormState, ValuesWithoutATextFormAreLeftOut)
{
    Record record{};
    Put<std::int16_t>(record, 0, 5);
    Put<std::int16_t>(record, 2, 6);
    EXPECT_EQ(Write(record, "three"), " { \n   Alpha  { 5 }\n   Beta  { 6 }\n }\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Attempting to save undefined data type.");
    EXPECT_EQ(Read("{ Bad { 1 } Alpha { 9 } }", record, "three"), TokResult::Ok);
    EXPECT_EQ(Get<std::int16_t>(record, 0), 9);
}

// Form blocks added to a table without handlers get the form handlers, and their pooled data the
// form's record size, once the module has started.
TEST_F(FormState, BlockTablesUseTheFormServices)
{
    TokBlkTable table;
    TokBlockSpec spec;
    spec.name = "Every";
    // The form name travels in a, and the data size of 64 checked below is the one declared for
    // that form.
    spec.a = reinterpret_cast<TokParam>("every");
    spec.mask = kTokAllBlocks;
    spec.flags = TokBlockFlag::kMenuForm;
    ASSERT_EQ(TokBlkAdd(table, spec), 0);
    {
        // The inner scope ends the lock before the table is written to the file.
        TokBlockDataLock lock(table, 0);
        ASSERT_TRUE(lock);
        EXPECT_EQ(TokBlkEntry(table, 0)->dataSize, 64);
        Record record{};
        Put<std::int16_t>(record, 24, 3);
        std::memcpy(record.data(), "Pooled", 6);
        std::memcpy(lock.data(), record.data(), record.size());
    }
    const std::string path = WriteFile("every.tok", "");
    ASSERT_TRUE(TokFileWrite(path, TokKindMask(TokKind::Settings), table, nullptr, kTokAllBlocks));

    Record back{};
    // Case is ignored in the names: the block was added as Every, and the form is declared as
    // every.
    ASSERT_TRUE(WksReadFormFile(path, TokKindMask(TokKind::Settings), "every", "EVERY", back.data()));
    EXPECT_EQ(Get<std::int16_t>(back, 24), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data())), "Pooled");
    EXPECT_FALSE(WksReadFormFile(path, TokKindMask(TokKind::Settings), "Other", "every", back.data()));
    EXPECT_FALSE(WksReadFormFile(path, TokKindMask(TokKind::Settings), "Every", "every", nullptr));
}
