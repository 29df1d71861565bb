/*
 * Builds lists of short texts in virtual memory and checks their stored bytes, their limits and
 * access by item. A list is made in one sequence: vmlistbegin with a header, vmlistadd for each
 * item, then vmlistend, which gives the address and the item count. The item and header calls then
 * work on that address until vmfree.
 */
#include "sys/vmheap.h"
#include "sys/vmitems.h"
#include "vmfixture.h"

#include <array>

TEST_F(VmTest, ListLayoutPutsTheIndexFirstAndCountsItemsInTheHeader)
{
    ASSERT_TRUE(vmlistbegin(std::string_view("hh", 2)));
    ASSERT_TRUE(vmlistadd("a"));
    ASSERT_TRUE(vmlistadd("bc"));
    ASSERT_TRUE(vmlistadd(""));
    VmAddress list = 0;
    EXPECT_EQ(vmlistend(list), 3u);
    ASSERT_NE(list, 0u);

    std::array<std::uint8_t, 12> index{};
    vmread(index.data(), list, 12);
    // An index entry is three bytes: an offset in two-byte words, low byte first, and a length.
    // The header starts at word 6, which is byte 12, just past four entries. A text of n bytes
    // takes n / 2 + 1 words, so "hh" puts "a" at word 8 and "bc" at word 9 puts the empty item at
    // 11.
    const std::array<std::uint8_t, 12> expected = {6, 0, 2, 8, 0, 1, 9, 0, 2, 11, 0, 0};
    EXPECT_EQ(index, expected);
    std::uint16_t count = 0;
    vmread(&count, list + 12, 2);
    EXPECT_EQ(count, 3);

    EXPECT_EQ(vmlistitem(list, 0), "a");
    EXPECT_EQ(vmlistitem(list, 1), "bc");
    EXPECT_EQ(vmlistitem(list, 2), "");
    EXPECT_EQ(vmlistitem(list, 3), "") << "beyond the list";
    EXPECT_EQ(vmlisthead(list), std::string("\x03\x00", 2));
    EXPECT_EQ(vmlistitem(0, 5), "");

    std::array<char, 5> out{'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(vmlistget(list, 1, out), 2u);
    EXPECT_EQ(std::string(out.data(), 5), "bcxxx") << "only the stored length is copied";

    vmlistput(list, 1, "QR");
    EXPECT_EQ(vmlistitem(list, 1), "QR");
    EXPECT_EQ(vmlistitem(list, 2), "") << "a put stays within its item";
    vmlistsethead(list, "ZZ");
    EXPECT_EQ(vmlisthead(list), "ZZ");
    vmfree(list);
}

TEST_F(VmTest, ListTakesExactlyTheLimitOfEntries)
{
    ASSERT_TRUE(vmlistbegin(std::string_view("\0\0", 2)));
    // Starts at 1 because the header uses up one of the entries.
    for (std::uint32_t i = 1; i < kVmListMaxEntries; ++i)
        ASSERT_TRUE(vmlistadd("x")) << i;
    EXPECT_FALSE(vmlistadd("x"));
    VmAddress list = 0;
    EXPECT_EQ(vmlistend(list), kVmListMaxEntries - 1);
    EXPECT_EQ(vmlistitem(list, static_cast<int>(kVmListMaxEntries) - 2), "x");
    EXPECT_EQ(vmlistitem(list, static_cast<int>(kVmListMaxEntries) - 1), "");
    vmfree(list);
}

TEST_F(VmTest, ListRefusesOversizedItemsAndTooMuchDataAndReadsBeyond64K)
{
    ASSERT_TRUE(vmlistbegin(""));
    EXPECT_FALSE(vmlistadd(std::string(kVmListMaxItem + 1, 'y')));
    const std::string item(kVmListMaxItem, 'z'); // 128 words each
    std::uint32_t added = 0;
    while (vmlistadd(item))
        ++added;
    EXPECT_EQ(added, (kVmListMaxWords - 1) / 128) << "the empty header takes one word";
    VmAddress list = 0;
    EXPECT_EQ(vmlistend(list), added);
    EXPECT_EQ(vmlistitem(list, static_cast<int>(added) - 1), item) << "data beyond 64 KB reads back";
    vmfree(list);
}
