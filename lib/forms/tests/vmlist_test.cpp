/*
 * Reads and writes item lists as token text, guided by a description made of a ten-byte header and
 * a row of field pairs. The helpers build headers, pairs and items byte by byte, so the expected
 * items do not come from the reader being tested. A list is held as a VmAddress in a variable that
 * the reader replaces. Faulty text just gives false, while a description that does not fit also
 * raises a message box. The last test does the same through block handlers and a file.
 */
#include "fixture.h"
#include "forms/vmlist.h"
#include "sys/vmitems.h"
#include "tok/file.h"
#include "tok/header.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// Bytes 2 and 3 take the items per entry, low byte first, so Header(2) starts 0, 0, 2, 0. Bytes 0
// and 1 are the item count, which starts at 0.
std::array<std::byte, 10> Header(std::uint16_t perEntry)
{
    std::array<std::byte, 10> header{};
    header[2] = static_cast<std::byte>(perEntry & 0xFF);
    header[3] = static_cast<std::byte>(perEntry >> 8);
    return header;
}

// The bytes are pairs of type and size. In these tests 14:4 is a 32-bit number, 1:0 a
// zero-terminated text and 1:8 a text of width 8; 253:0 ends an item and 253:255 the whole
// description.
std::vector<std::byte> Fields(std::initializer_list<int> pairs)
{
    std::vector<std::byte> bytes;
    for (int b : pairs)
        bytes.push_back(static_cast<std::byte>(b));
    return bytes;
}

std::string Number32(std::int32_t n)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

// Neither vmlistbegin nor vmlistadd names a list, and the address comes only from vmlistend, so
// lists have to be built one after another.
VmAddress MakeList(std::span<const std::byte> header, const std::vector<std::string>& items)
{
    EXPECT_TRUE(vmlistbegin(std::string_view(reinterpret_cast<const char*>(header.data()), header.size())));
    for (const std::string& item : items)
        EXPECT_TRUE(vmlistadd(item));
    VmAddress list = 0;
    vmlistend(list);
    return list;
}

// Low byte first. The unsigned casts keep a byte above 127 from spreading its sign into the
// result.
std::uint16_t ItemCount(VmAddress list)
{
    const std::string head = vmlisthead(list);
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(head[0]) | static_cast<std::uint8_t>(head[1])
                                                                               << 8);
}

class VmList : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        StartWithSystemForms();
    }

    // The place must hold 0 or a live list on entry, since the reader frees the old list it finds
    // there.
    bool Read(const std::string& text, VmAddress& place, const VmListDescription& description)
    {
        TokStream in(text);
        return WksReadVmList(in, place, description);
    }

    std::string Write(VmAddress place, const VmListDescription& description, bool expected = true)
    {
        std::string text;
        TokStream out(&text);
        EXPECT_EQ(WksWriteVmList(out, place, description), expected);
        return text;
    }
};

} // namespace

// One item an entry makes three lines for three items. Only the text with a blank is quoted.
TEST_F(VmList, EntriesWriteOneALineAndReadBack)
{
    const auto header = Header(1);
    const auto fields = Fields({14, 4, 1, 0, 253, 255});
    const VmListDescription description{header, fields};
    const std::vector<std::string> items{Number32(1) + std::string("one\0", 4),
                                         Number32(2) + std::string("two\0", 4),
                                         Number32(-3) + std::string("big three\0", 10)};
    const VmAddress list = MakeList(header, items);
    const std::string text = Write(list, description);
    EXPECT_EQ(text, " { 1, one\n  2, two\n  -3, \"big three\" }\n");

    VmAddress back = 0;
    ASSERT_TRUE(Read(text, back, description));
    ASSERT_EQ(ItemCount(back), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vmlistitem(back, i), items[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Write(back, description), text);
}

TEST_F(VmList, EntriesOfSeveralItemsKeepNumbersExactly)
{
    const auto header = Header(2);
    // The first item is a double, a 16-bit number and a byte, 8 + 2 + 1 = 11 bytes. The second is
    // a text of width 8 and three bytes (99:3) that take no value from the text and read as zeros.
    const auto fields = Fields({4, 8, 11, 2, 0, 1, 253, 0, 1, 8, 99, 3, 253, 255});
    const VmListDescription description{header, fields};
    // Two entries of two items, so four items. No comma stands before 1e300: the description tells
    // where an entry ends.
    const std::string text = "{ 0.1, -7, 255, \"exactly eight or more\" 1e300, 2, 3, x }";
    VmAddress list = 0;
    ASSERT_TRUE(Read(text, list, description));
    ASSERT_EQ(ItemCount(list), 4);
    const std::string first = vmlistitem(list, 0);
    ASSERT_EQ(first.size(), 11u);
    double d = 0;
    std::memcpy(&d, first.data(), 8);
    EXPECT_EQ(d, 0.1);
    // The 16-bit value is 0xFFF9, with its low byte first.
    EXPECT_EQ(static_cast<std::uint8_t>(first[8]), 0xF9); // -7 in 16 bits
    EXPECT_EQ(static_cast<std::uint8_t>(first[10]), 255);
    EXPECT_EQ(vmlistitem(list, 1), std::string("exactly ") + std::string(3, '\0'))
        << "a text of width 8 keeps 8";
    const std::string written = Write(list, description);
    EXPECT_EQ(written, " { 0.1, -7, 255, \"exactly \"\n  1e+300, 2, 3, x }\n");
}

TEST_F(VmList, ShortAndEmptyListsAndTheirEnds)
{
    const auto header = Header(1);
    const auto fields = Fields({14, 4, 1, 0, 253, 255});
    const VmListDescription description{header, fields};
    VmAddress list = 0;
    ASSERT_TRUE(Read("{ }", list, description));
    // An empty block still makes a list, so the address is not 0 although the count is.
    EXPECT_NE(list, 0u);
    EXPECT_EQ(ItemCount(list), 0);
    EXPECT_EQ(Write(list, description), " {  }\n");

    // A list that ends inside an entry keeps the item begun; the old list at the place is freed.
    ASSERT_TRUE(Read("{ 5, five 6 }", list, description));
    ASSERT_EQ(ItemCount(list), 2);
    // The second entry breaks off after its number, so its item is just those 4 bytes, without
    // even an empty text.
    EXPECT_EQ(vmlistitem(list, 1), Number32(6));
    // The opening brace is missing. The place is set to 0, so no address of a freed list stays in
    // it.
    EXPECT_FALSE(Read("5, five }", list, description));
    EXPECT_EQ(list, 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(VmList, DescriptorsThatDoNotFitAreProgrammingErrors)
{
    const auto header = Header(1);
    // Describes two items where the header allows one an entry.
    const auto twoItems = Fields({14, 4, 253, 0, 14, 4, 253, 255});
    VmAddress list = 0;
    EXPECT_FALSE(Read("{ 1 2 }", list, {header, twoItems}));
    EXPECT_EQ(list, 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Fatal VMHeap TokenRead Programming Error!");

    const auto wide = Fields({99, 200, 1, 100, 253, 255}); // 300 bytes of fields in one item
    EXPECT_FALSE(Read("{ 1 2 }", list, {header, wide}));
    EXPECT_EQ(boxes.size(), 2u);
    const auto unended = Fields({14, 4});
    EXPECT_FALSE(Read("{ 1 }", list, {header, unended}));

    const VmAddress one = MakeList(header, {Number32(1)});
    Write(one, {header, twoItems}, false);
    // The three reads and the write gave one box each, so index 3 is the writer's.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3], "Fatal VMHeap TokenWrite Programming Error!");
}

TEST_F(VmList, BlockHandlersReadAndWriteWholeFiles)
{
    const auto header = Header(1);
    const auto fields = Fields({1, 0, 253, 255});
    const VmListDescription description{header, fields};
    VmAddress list = MakeList(header, {std::string("north\0", 6), std::string("south\0", 6)});
    TokBlkTable table;
    TokBlockSpec spec;
    spec.name = "Places";
    spec.reader = TOKBLK_RVMHEAP;
    spec.writer = TOKBLK_WVMHEAP;
    // The table gets the address of the variable, not of the list, so the reader can store a new
    // list there. The variable and the description must outlive the table's use.
    spec.data = &list;
    spec.a = reinterpret_cast<TokParam>(&description);
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    ASSERT_EQ(TokBlkAdd(table, spec), 0);
    const std::string path = WriteFile("places.tok", "");
    ASSERT_TRUE(TokFileWrite(path, TokKindMask(TokKind::Settings), table, nullptr, kTokAllBlocks));
    vmfree(list);
    // Without this the reader would free the same list a second time.
    list = 0;
    ASSERT_TRUE(TokFileRead(path, TokKindMask(TokKind::Settings), table, nullptr, true, kTokAllBlocks));
    ASSERT_EQ(ItemCount(list), 2);
    EXPECT_EQ(vmlistitem(list, 1), std::string("south\0", 6));
}
