// Making free keys: suffixes behind the separator, generated keys, the width and its limits.
#include "db/keys.h"
#include "qel/error.h"

#include <gtest/gtest.h>
#include <set>

namespace {

KeyIsFree NotIn(const std::set<std::string>& taken)
{
    return [&taken](const std::string& key) { return taken.count(key) == 0; };
}

TEST(KeySuffix, CountsUpBehindTheSeparator)
{
    const std::set<std::string> taken{"ROAD", "ROAD-0", "ROAD-1", "ROAD-7"};
    std::string key = "ROAD";
    EXPECT_EQ(RecKeySuffix(key, '-', 10, NotIn(taken)), "ROAD-2");
    EXPECT_EQ(key, "ROAD-");

    // A number behind the last separator is where the count starts.
    key = "A-B-7";
    EXPECT_EQ(RecKeySuffix(key, '-', 10, NotIn({"A-B-7", "A-B-8"})), "A-B-9");
    EXPECT_EQ(key, "A-B-");
}

TEST(KeySuffix, TheBaseGivesWayToTheDigits)
{
    // Width 6: "LONGKEY" cut to leave room for the separator's digits.
    std::string key = "LONGKEY";
    EXPECT_EQ(RecKeySuffix(key, '-', 6, NotIn({"LONGK0"})), "LONGK1");
    key = "ABCDE-9";
    EXPECT_EQ(RecKeySuffix(key, '-', 6, NotIn({"ABCDE9"})), "ABCD10");
}

TEST(KeySuffix, RestartsOnceThenFails)
{
    // Width 1: the base is cut away entirely, so only one digit fits. Ten candidates, then one
    // restart at 0, then failure.
    std::set<std::string> taken;
    for (char c = '0'; c <= '9'; ++c)
        taken.insert(std::string(1, c));
    std::string key = "K";
    ErrReset();
    EXPECT_EQ(RecKeySuffix(key, '-', 1, NotIn(taken)), std::nullopt);
    EXPECT_EQ(ErrCodeFull().value, kErrKeyNoRoom);
    ErrReset();

    // The restart brings a counter back to a single digit that fits.
    KeyCounter counter{1234, false};
    EXPECT_EQ(RecFormatKey("AB", counter, 3), "AB0");
    EXPECT_EQ(counter.value, 0);
    EXPECT_TRUE(counter.restarted);
    counter.value = 12;
    EXPECT_EQ(RecFormatKey("AB", counter, 3), "A12");
    counter.value = 1234;
    EXPECT_EQ(RecFormatKey("AB", counter, 3), std::nullopt);
    EXPECT_EQ(ErrCodeFull().value, kErrKeyNoRoom);
    ErrReset();
}

TEST(GeneratedKeys, UserNameAndCount)
{
    EXPECT_EQ(RecGenerateKey("KIM", 120, 10, NotIn({})), "KIM120");
    EXPECT_EQ(RecGenerateKey("KIM", 120, 10, NotIn({"KIM120", "KIM121"})), "KIM122");
    EXPECT_EQ(RecGenerateKey("KIMBERLEY", 120, 8, NotIn({})), "KIMBE120");
}

} // namespace
