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

TEST(KeySuffix, AResumedSearchMakesTheKeysOfAFullOne)
{
    // One taken key made free again and again while the keys in use grow, by the keys made and by
    // others taken in between: resumed and full searches agree through cuts, the restart at 0 and
    // the failure once no key is left.
    struct Case
    {
        const char* key;
        int width;
        std::set<std::string> others; // taken before the run
        bool runsOut;                 // the width leaves room for fewer keys than are asked for
    };
    const Case cases[] = {
        {"ROAD", 10, {"ROAD-1", "ROAD-4"}, false},
        {"-9", 2, {"15", "-3"}, true},     // "10" to "99" lose the base, then "-0" again
        {"AB-7", 3, {"A10", "AB8"}, true}, // cut from the start, later to the digits alone
        {"K", 1, {"3"}, true},             // one digit only
        {"LONGKEY", 6, {"LONGK0", "LONG11"}, false},
    };
    for (const Case& c : cases) {
        std::set<std::string> taken = c.others;
        taken.insert(c.key);
        KeyResume resume;
        constexpr int kRounds = 1200; // past the last key of every narrow case
        bool ranOut = false;
        for (int made = 0; made < kRounds; ++made) {
            std::string full = c.key;
            std::string resumed = c.key;
            const std::optional<std::string> expected = RecKeySuffix(full, '-', c.width, NotIn(taken));
            ASSERT_EQ(RecKeySuffix(resumed, '-', c.width, NotIn(taken), &resume), expected) << c.key << made;
            ASSERT_EQ(resumed, full);
            ErrReset();
            ranOut = !expected;
            if (ranOut)
                break;
            taken.insert(*expected);
            // Another record takes a key now and then; the search must step over it too.
            if (made % 7 == 3)
                taken.insert(std::string(c.key).substr(0, 1) + std::to_string(made * 3));
        }
        EXPECT_EQ(ranOut, c.runsOut) << c.key;
    }
}

TEST(GeneratedKeys, UserNameAndCount)
{
    EXPECT_EQ(RecGenerateKey("KIM", 120, 10, NotIn({})), "KIM120");
    EXPECT_EQ(RecGenerateKey("KIM", 120, 10, NotIn({"KIM120", "KIM121"})), "KIM122");
    EXPECT_EQ(RecGenerateKey("KIMBERLEY", 120, 8, NotIn({})), "KIMBE120");
}

} // namespace
