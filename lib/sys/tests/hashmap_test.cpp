/*
 * The hash map is checked for replacing and removing keys, for chains of colliding keys, for
 * growth of its entry pool, and against std::map over a long random run. A short test of the
 * 16-bit helpers follows.
 */
#include "sys/bits.h"
#include "sys/hashmap.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

TEST(HashMap, MissingReplacedAndRemovedKeysReadZero)
{
    HashMap map(113);
    EXPECT_EQ(HashGet(map, 42), 0u);
    // Zero doubles as "not there": putting 0 removes a key, so a stored zero cannot be told from a
    // missing key.
    HashPut(map, 42, 7);
    HashPut(map, 42, 9);
    EXPECT_EQ(HashGet(map, 42), 9u);
    HashPut(map, 42, 0);
    EXPECT_EQ(HashGet(map, 42), 0u);
    HashPut(map, 43, 0); // removing an absent key does nothing
    EXPECT_EQ(HashGet(map, 43), 0u);
}

TEST(HashMap, KeysDifferingInHighBitsShareABucketButStayApart)
{
    HashMap map(2);
    // The low 16 bits are equal in all three keys, so only a comparison of the full key keeps them
    // apart.
    const std::uint32_t a = 0x00010002, b = 0x00020002, c = 0x00030002;
    HashPut(map, a, 1);
    HashPut(map, b, 2);
    HashPut(map, c, 3);
    HashPut(map, b, 0); // unlink from the middle of a chain
    EXPECT_EQ(HashGet(map, a), 1u);
    EXPECT_EQ(HashGet(map, b), 0u);
    EXPECT_EQ(HashGet(map, c), 3u);
}

TEST(HashMap, PoolGrowsByHalfWhenItsLastEntryIsTaken)
{
    HashMap map(10);
    // Nine puts leave one of the ten entries free. The tenth takes it and the pool grows by 10 / 2
    // to 15.
    for (std::uint32_t key = 1; key <= 9; ++key)
        HashPut(map, key, key);
    EXPECT_EQ(map.PoolCapacity(), 10u);
    HashPut(map, 10, 10);
    EXPECT_EQ(map.PoolCapacity(), 15u);
    HashPut(map, 11, 11);
    // Growth must not break existing chains, so the older keys are read back too.
    for (std::uint32_t key = 1; key <= 11; ++key)
        EXPECT_EQ(HashGet(map, key), key);
}

TEST(HashMap, AgreesWithStdMapUnderRandomEdits)
{
    HashMap map(113);
    std::map<std::uint32_t, std::uint32_t> judge;
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // The factor copies the number into both halves, 3 becoming 0x00030003, so the keys vary
        // in the high bits as well.
        const std::uint32_t key = random() % 500 * 0x10001u;
        const std::uint32_t value = random() % 4; // a quarter of the puts remove
        HashPut(map, key, value);
        if (value == 0)
            judge.erase(key);
        else
            judge[key] = value;
    }
    for (std::uint32_t k = 0; k < 500; ++k) {
        const auto it = judge.find(k * 0x10001u);
        EXPECT_EQ(HashGet(map, k * 0x10001u), it == judge.end() ? 0u : it->second);
    }
}

TEST(Bits, LowestHighestAndCount)
{
    std::uint16_t word = 0x0006;
    // 0x0006 has bits 0x0002 and 0x0004 set; the lower one is returned and cleared in the word
    // itself.
    EXPECT_EQ(BitTakeLowest(word), 0x0002);
    EXPECT_EQ(word, 0x0004);
    std::uint16_t zero = 0;
    EXPECT_EQ(BitTakeLowest(zero), 0);
    EXPECT_EQ(BitHighest(0x8001), 0x8000);
    EXPECT_EQ(BitHighest(0), 0);
    EXPECT_EQ(BitCount(0xFFFF), 16);
}
