// The compound-index engine against an ordered set of its own entries, against Perl XBase's
// index_dump as an independent reader, and against truncated and mutated files.
#include "platform/cdx.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Entry = std::pair<std::string, std::uint32_t>;

// Gives a key the fixed length of its tag, as CurrentKey returns it: "BALL" becomes 64 characters
// in a NAME tag. A key longer than the length is cut.
std::string Pad(std::string key, std::size_t length)
{
    key.resize(length, ' ');
    return key;
}

/// A fresh directory per test, removed afterwards.
class CdxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep test programs that run at the same time apart.
        // Whatever an earlier run left under the same name is cleared before the directory is
        // made.
        dir_ = fs::temp_directory_path() / ("cdx_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Errors reach the tests through this hook as well as through return values; errors_ keeps
        // their numbers in the order reported, so back() is the latest.
        engine_.SetErrorHook(
            [this](int number, std::string_view, std::string_view) { errors_.push_back(number); });
        table_.alias = "T";
        // The last number is the field's offset in the record: 0, then 64, then 64 + 16 = 80. With
        // the 4 bytes of SHORT the record length is 84, and the three values must be changed
        // together.
        table_.fields = {{"NAME", 'C', 64, 0, 0}, {"ID", 'C', 16, 0, 64}, {"SHORT", 'C', 4, 0, 80}};
        table_.recordLength = 84;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The key expression is just a field name, so the key is as long as that field. A nonzero
    // uniqueError is the error number reported when a second record brings the same key; 0 allows
    // repeats.
    CdxTag* AddTag(CdxIndex* index, const std::string& name, const std::string& field, bool unique = false)
    {
        CdxTagDef def;
        def.name = name;
        def.expression = field;
        def.uniqueError = unique ? static_cast<int>(CdxErr::Unique) : 0;
        return engine_.TagAdd(index, def, EmptyFeed());
    }

    // Answers the first Next with -1, the end mark, so the tag starts out empty and gets its keys
    // through KeyAdd.
    static CdxKeyFeed EmptyFeed()
    {
        return [](CdxFeedRequest request, std::span<std::byte>, CdxTag*, std::span<char>) -> std::int32_t {
            return request == CdxFeedRequest::Size ? 1 : (request == CdxFeedRequest::Next ? -1 : 0);
        };
    }

    /// A feed that hands out entries (for every tag alike).
    static CdxKeyFeed ListFeed(const std::vector<Entry>& entries)
    {
        // The position sits behind a shared pointer because copying a std::function copies its
        // captures: all copies must advance the same counter. The entries are captured by
        // reference, so the caller's vector has to outlive the use of the feed.
        auto next = std::make_shared<std::size_t>(0);
        return [&entries, next](CdxFeedRequest request, std::span<std::byte>, CdxTag*,
                                std::span<char> key) -> std::int32_t {
            switch (request) {
            case CdxFeedRequest::Size:
                return 4;
            // Starting over here lets one feed serve several builds.
            case CdxFeedRequest::Begin:
                *next = 0;
                return 0;
            case CdxFeedRequest::Next: {
                if (*next == entries.size())
                    return -1;
                const Entry& e = entries[(*next)++];
                // Copies only the key's own characters, which must fit the buffer; the tests
                // expect the rest of the key to read back as blanks.
                std::copy(e.first.begin(), e.first.end(), key.begin());
                // The return value is signed and -1 means the end. Records with bit 30 set stay
                // positive, but one with bit 31 set would turn negative, so lists for this feed
                // stay below that.
                return static_cast<std::int32_t>(e.second);
            }
            case CdxFeedRequest::End:
                return 0;
            }
            return 0;
        };
    }

    /// Every entry of a tag, walked forwards; also checks that walking backwards gives the same.
    std::vector<Entry> Walk(CdxTag* tag)
    {
        std::vector<Entry> out;
        // Skip returns the number of steps made, so any result but 1 ends the walk, be it the end
        // of the tag or an error. An empty tag fails at Top and gives an empty list.
        for (bool on = engine_.Top(tag); on; on = engine_.Skip(tag, 1) == 1)
            out.emplace_back(engine_.CurrentKey(tag), static_cast<std::uint32_t>(engine_.CurrentRecord(tag)));
        std::vector<Entry> back;
        for (bool on = engine_.Bottom(tag); on; on = engine_.Skip(tag, -1) == 1)
            back.emplace_back(engine_.CurrentKey(tag),
                              static_cast<std::uint32_t>(engine_.CurrentRecord(tag)));
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(out, back);
        return out;
    }

    fs::path dir_;
    CdxEngine engine_;
    CdxTableDesc table_;
    std::vector<int> errors_;
};

TEST_F(CdxTest, PrefixSeekLandsOnFirstMatchAndKeepsRecordOrder)
{
    CdxIndex* index = engine_.Create(table_, Path("names.cdx"));
    ASSERT_NE(index, nullptr);
    CdxTag* tag = AddTag(index, "name", "NAME");
    ASSERT_NE(tag, nullptr);
    // The keys are added unsorted, and one of them twice with different records, so the order
    // found below must come from the index.
    const std::vector<Entry> keys = {
        {"BAT", 4}, {"BALL", 2}, {"BAKER", 1}, {"BALLARD", 3}, {"BALL", 1u << 30}};
    for (const auto& [key, record] : keys)
        ASSERT_EQ(engine_.KeyAdd(tag, key, record), 0);

    // "BAL" is a prefix of three entries, both BALL and BALLARD. The seek must stop at the first,
    // BALL with the lower record 2.
    EXPECT_EQ(engine_.Seek(tag, "BAL"), CdxSeek::Found);
    EXPECT_EQ(engine_.CurrentKey(tag), Pad("BALL", 64));
    EXPECT_EQ(engine_.CurrentRecord(tag), 2);
    ASSERT_EQ(engine_.Skip(tag, 1), 1);
    EXPECT_EQ(engine_.CurrentRecord(tag), 1 << 30) << "equal keys follow record order";
    // No key starts with "BALM". It sorts behind BALLARD, since M follows L, and before BAT, so
    // the seek stops at BAT and says After.
    EXPECT_EQ(engine_.Seek(tag, "BALM"), CdxSeek::After);
    EXPECT_EQ(engine_.CurrentKey(tag), Pad("BAT", 64));
    // Behind the last key there is no current entry, and the record reads -1.
    EXPECT_EQ(engine_.Seek(tag, "C"), CdxSeek::End);
    EXPECT_EQ(engine_.CurrentRecord(tag), -1);
    EXPECT_EQ(engine_.TagByName(index, "NAME"), tag) << "tag names are found in any case";
    EXPECT_EQ(engine_.Info(tag).name, "NAME");
    ASSERT_EQ(engine_.Close(index), 0);

    CdxIndex* again = engine_.Open(table_, Path("names.cdx"));
    ASSERT_NE(again, nullptr);
    CdxTag* reopened = engine_.TagByName(again, "Name");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Walk(reopened).size(), 5u);
    EXPECT_TRUE(errors_.empty());
}

// Collects what the command writes to its standard output. The exit status is dropped and a failed
// popen gives an empty string, so a tool that can't run shows up as a mismatch with the expected
// listing.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// For i = 10 this gives "STREET 3 NO 3": 10 % 7 is 3, and 10 / 3 is 3 with the remainder dropped.
// Consecutive values change street each time, so keys come out unsorted.
std::string KeyText(std::uint32_t i)
{
    // Keys share long prefixes, so leaves compress, and some repeat, so record order matters.
    return "STREET " + std::to_string(i % 7) + " NO " + std::to_string(i / 3);
}

TEST_F(CdxTest, ManyLevelIndexIsReadBackByAnIndependentReader)
{
    constexpr std::uint32_t kKeys = 20000; // 64-byte keys: six to an interior node, so four levels
    std::vector<Entry> fed;
    // Every fifth record also gets bit 30, which i + 1 never reaches, to test large record
    // numbers: i = 5 gives 6 + 1073741824 = 1073741830.
    for (std::uint32_t i = 0; i < kKeys; ++i)
        fed.emplace_back(KeyText(i), (i + 1) | (i % 5 == 0 ? 1u << 30 : 0));
    CdxIndex* index = engine_.Create(table_, Path("streets.cdx"));
    ASSERT_NE(index, nullptr);
    // BULK is built in one go from the feed, SINGLE below by one KeyAdd per entry. Both ways must
    // lead to the same entries in the same order.
    CdxTag* built = engine_.TagAdd(index, CdxTagDef{"BULK", "NAME", "", 0, false}, ListFeed(fed));
    ASSERT_NE(built, nullptr);
    CdxTag* single = AddTag(index, "SINGLE", "NAME");
    ASSERT_NE(single, nullptr);
    // Holds one lock over all 20000 additions instead of having each KeyAdd take its own.
    ASSERT_EQ(engine_.Lock(index), 0);
    for (const auto& [key, record] : fed)
        ASSERT_EQ(engine_.KeyAdd(single, key, record), 0);
    ASSERT_EQ(engine_.Unlock(index), 0);
    ASSERT_EQ(engine_.Close(index), 0);

    std::vector<Entry> expected;
    for (const auto& [key, record] : fed)
        expected.emplace_back(Pad(key, 64), record);
    // Pairs compare by key first and then by record, which is the order the index has to keep.
    std::sort(expected.begin(), expected.end());

    index = engine_.Open(table_, Path("streets.cdx"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(Walk(engine_.TagByName(index, "BULK")), expected);
    EXPECT_EQ(Walk(engine_.TagByName(index, "SINGLE")), expected);
    EXPECT_GT(engine_.FileSize(index), 200 * 512);
    ASSERT_EQ(engine_.Close(index), 0);

    std::ostringstream listing;
    // The dump is expected without the padding, so trailing blanks are cut off. The first line
    // reads "STREET 0 NO 0 1073741825", from i = 0 with record 1 and bit 30.
    for (const auto& [key, record] : expected)
        listing << key.substr(0, key.find_last_not_of(' ') + 1) << ' ' << record << '\n';
    for (const char* tag : {"BULK", "SINGLE"})
        EXPECT_EQ(RunCommand("index_dump -type=char '" + Path("streets.cdx") + "' " + tag), listing.str())
            << tag;
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CdxTest, RandomChangesMatchAnOrderedSet)
{
    // The fixed seed makes every run repeat the same changes, so a failure can be reproduced.
    std::mt19937 random(20240607);
    std::set<Entry> model;
    std::uint32_t nextRecord = 1;
    CdxIndex* index = engine_.Create(table_, Path("random.cdx"));
    ASSERT_NE(index, nullptr);
    CdxTag* tag = AddTag(index, "ID", "ID");
    ASSERT_NE(tag, nullptr);
    // Keys have one to six letters out of A, B and C, which makes only 1092 different ones.
    // Thousands of entries therefore share keys, and order and removal depend on the record too.
    auto randomKey = [&]() {
        std::string key(1 + random() % 6, 'A');
        for (char& c : key)
            c = static_cast<char>('A' + random() % 3);
        return key;
    };
    for (int round = 0; round < 30000; ++round) {
        // Of ten values, six add, three remove and one seeks, so the tag grows on the whole. With
        // an empty model only adding is possible, as there is nothing to pick for a removal.
        int op = static_cast<int>(random() % 10);
        if (op < 6 || model.empty()) {
            // The counter makes each entry unique; the random bits 30 and 31 spread the records
            // over the full unsigned 32-bit range.
            std::uint32_t record =
                nextRecord++ | (random() % 4 == 0 ? 1u << 30 : 0) | (random() % 8 == 0 ? 1u << 31 : 0);
            std::string key = randomKey();
            ASSERT_EQ(engine_.KeyAdd(tag, key, record), 0);
            model.emplace(Pad(key, 16), record);
        } else if (op < 9) {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            ASSERT_EQ(engine_.KeyRemove(tag, it->first, it->second), 0);
            model.erase(it);
        } else {
            std::string text = randomKey();
            CdxSeek seek = engine_.Seek(tag, text);
            // Finds what a prefix seek should find: the first entry whose leading characters, as
            // many as the text has, are not below the text. "AB" thus matches a key "ABA" and
            // gives Found; a larger beginning gives After.
            auto it = std::find_if(model.begin(), model.end(), [&](const Entry& e) {
                return e.first.compare(0, text.size(), text) >= 0;
            });
            if (it == model.end()) {
                ASSERT_EQ(seek, CdxSeek::End);
            } else {
                ASSERT_EQ(seek,
                          it->first.compare(0, text.size(), text) == 0 ? CdxSeek::Found : CdxSeek::After);
                ASSERT_EQ(engine_.CurrentKey(tag), it->first);
                ASSERT_EQ(engine_.CurrentRecord(tag), it->second);
            }
        }
        // True in rounds 6999, 13999, 20999 and 27999. The file is closed and reopened to check
        // what was really stored, and the tag must be looked up again because the old pointer
        // belonged to the closed index.
        if (round % 7000 == 6999) {
            ASSERT_EQ(engine_.Close(index), 0);
            index = engine_.Open(table_, Path("random.cdx"));
            ASSERT_NE(index, nullptr);
            tag = engine_.TagByName(index, "ID");
            ASSERT_NE(tag, nullptr);
            ASSERT_EQ(Walk(tag), std::vector<Entry>(model.begin(), model.end()));
        }
    }
    EXPECT_EQ(engine_.KeyRemove(tag, "NOT THERE", 1), -1);
    // The list holds this one error and no other, so none of the 30000 rounds reported anything.
    EXPECT_EQ(errors_, std::vector<int>{static_cast<int>(CdxErr::EntryMissing)});
    // Removing everything leaves an empty tag that still works.
    for (const auto& [key, record] : model)
        ASSERT_EQ(engine_.KeyRemove(tag, key, record), 0);
    EXPECT_FALSE(engine_.Top(tag));
    EXPECT_EQ(engine_.KeyAdd(tag, "AGAIN", 7), 0);
    EXPECT_TRUE(engine_.Top(tag));
}

TEST_F(CdxTest, UniqueTagsFeedErrorsAndReusedPages)
{
    CdxIndex* index = engine_.Create(table_, Path("tags.cdx"));
    ASSERT_NE(index, nullptr);
    CdxTag* unique = AddTag(index, "U", "SHORT", true);
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(engine_.KeyAdd(unique, "AB", 1), 0);
    EXPECT_EQ(engine_.KeyAdd(unique, "AB", 1), 0) << "an entry present stays";
    // Same key but another record: this breaks the uniqueness, whereas the repeated pair above was
    // accepted without adding anything.
    EXPECT_EQ(engine_.KeyAdd(unique, "AB", 2), -1);
    EXPECT_EQ(errors_.back(), static_cast<int>(CdxErr::Unique));

    // Fails at the first Next. The value is negative like the end mark -1, but carries an error
    // number in its upper 16 bits, so the build must be given up and not finished as an empty tag.
    auto failing = [](CdxFeedRequest request, std::span<std::byte>, CdxTag*,
                      std::span<char>) -> std::int32_t {
        return request == CdxFeedRequest::Next ? static_cast<std::int32_t>(0xFFBAFFFEu) : 0;
    };
    EXPECT_EQ(engine_.TagAdd(index, CdxTagDef{"BAD", "NAME", "", 0, false}, failing), nullptr);
    EXPECT_EQ(errors_.back(), static_cast<int>(CdxErr::Read)) << "the error travels in the high half";
    // A build that failed must leave no tag behind.
    EXPECT_EQ(engine_.TagByName(index, "BAD"), nullptr);
    EXPECT_EQ(engine_.TagAdd(index, CdxTagDef{"X", "NOFIELD", "", 0, false}, EmptyFeed()), nullptr);
    EXPECT_EQ(errors_.back(), static_cast<int>(CdxErr::FieldName));

    std::vector<Entry> many;
    for (std::uint32_t i = 0; i < 3000; ++i)
        many.emplace_back(KeyText(i), i + 1);
    CdxTag* big = engine_.TagAdd(index, CdxTagDef{"BIG", "NAME", "", 0, false}, ListFeed(many));
    ASSERT_NE(big, nullptr);
    // The size with BIG in place is the measure: building the same tag again after its removal may
    // add at most 1024 bytes, two 512-byte pages.
    std::int64_t grown = engine_.FileSize(index);
    ASSERT_EQ(engine_.TagRemove(big), 0);
    big = engine_.TagAdd(index, CdxTagDef{"BIG", "NAME", "", 0, false}, ListFeed(many));
    ASSERT_NE(big, nullptr);
    EXPECT_LE(engine_.FileSize(index), grown + 1024) << "freed pages are used again";
    // nullptr starts the walk and also ends it. BIG comes before U although it was added later,
    // and the refused BAD and X don't appear.
    EXPECT_EQ(engine_.TagNext(index, nullptr), big);
    EXPECT_EQ(engine_.TagNext(index, big), unique);
    EXPECT_EQ(engine_.TagNext(index, unique), nullptr);
    EXPECT_EQ(engine_.Close(index), 0);
}

TEST_F(CdxTest, LocksAreSharedBetweenOpenFiles)
{
    CdxIndex* writer = engine_.Create(table_, Path("shared.cdx"));
    ASSERT_NE(writer, nullptr);
    CdxTag* tag = AddTag(writer, "ID", "ID");
    ASSERT_NE(tag, nullptr);

    // A second engine with its own error hook plays the other program that has the same file open.
    CdxEngine other;
    std::vector<int> otherErrors;
    other.SetErrorHook(
        [&](int number, std::string_view, std::string_view) { otherErrors.push_back(number); });
    CdxIndex* reader = other.Open(table_, Path("shared.cdx"));
    ASSERT_NE(reader, nullptr);
    CdxTag* seen = other.TagByName(reader, "ID");
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(other.Top(seen));
    ASSERT_EQ(engine_.KeyAdd(tag, "FIRST", 1), 0);
    ASSERT_TRUE(other.Top(seen)) << "a change by another opener shows at the next lock";
    EXPECT_EQ(other.CurrentRecord(seen), 1);
    ASSERT_NE(AddTag(writer, "LATER", "SHORT"), nullptr);
    // The list of tags is refreshed as well: the reader finds a tag added after it opened the
    // file.
    EXPECT_NE(other.TagByName(reader, "LATER"), nullptr);

    ASSERT_EQ(engine_.Lock(writer), 0);
    // A lock held by another opener has a result of its own, and once it is released the same call
    // succeeds.
    EXPECT_EQ(other.Lock(reader), kCdxLockedByOther);
    EXPECT_EQ(engine_.Unlock(writer), 0);
    EXPECT_EQ(other.Lock(reader), 0);
    EXPECT_EQ(other.Unlock(reader), 0);
    EXPECT_EQ(other.Close(reader), 0);

    // The access mode applies to the Open that follows, so the reader was closed first and is
    // opened anew.
    other.SetAccess(CdxAccess::Exclusive);
    reader = other.Open(table_, Path("shared.cdx"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(engine_.KeyAdd(tag, "SECOND", 2), -1) << "an exclusive opener keeps others out";
    EXPECT_EQ(errors_.back(), static_cast<int>(CdxErr::Lock));
    EXPECT_EQ(other.Close(reader), 0);
    EXPECT_EQ(engine_.Close(writer), 0);
}

/// Builds a file with two tags of a few levels and gives its bytes.
std::vector<char> BuildSample(CdxEngine& engine, const CdxTableDesc& table, const std::string& path)
{
    // Ends at the first Next, so both tags start empty and are filled entry by entry below.
    auto none = [](CdxFeedRequest request, std::span<std::byte>, CdxTag*, std::span<char>) {
        return request == CdxFeedRequest::Next ? -1 : 0;
    };
    CdxIndex* index = engine.Create(table, path);
    CdxTag* names = engine.TagAdd(index, CdxTagDef{"NAME", "NAME", "", 0, false}, none);
    CdxTag* ids = engine.TagAdd(index, CdxTagDef{"ID", "ID", "", 0, false}, none);
    for (std::uint32_t i = 0; i < 1500; ++i) {
        engine.KeyAdd(names, KeyText(i), i + 1);
        // 37 and 1500 have no common factor, so each number from 0 to 1499 comes up exactly once
        // but out of order: i = 41 gives 1517 % 1500 = 17.
        engine.KeyAdd(ids, std::to_string(i * 37 % 1500), i + 1);
    }
    // The index must be closed before its bytes are read back, so that the copy is complete.
    engine.Close(index);
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

/// Opens a file and uses every tag; true when a step reported an error or the walks disagree.
bool UseFile(CdxEngine& engine, const CdxTableDesc& table, const std::string& path, const int& errors)
{
    // The caller's error hook raises this counter while the engine works. It is passed by
    // reference so that the growth since this point can be seen here.
    int before = errors;
    engine.SetAccess(CdxAccess::Exclusive); // no lock per operation: the walks stay quick
    CdxIndex* index = engine.Open(table, path);
    if (!index)
        return errors > before;
    bool differ = false;
    for (CdxTag* tag = engine.TagNext(index, nullptr); tag; tag = engine.TagNext(index, tag)) {
        // Counted up on the way forwards and down on the way back, so it ends at 0 only if both
        // walks meet equally many entries; 5 forwards and 4 backwards leave 1.
        std::int64_t count = 0;
        for (bool on = engine.Top(tag); on; on = engine.Skip(tag, 1) == 1)
            ++count;
        for (bool on = engine.Bottom(tag); on; on = engine.Skip(tag, -1) == 1)
            --count;
        engine.Seek(tag, "STREET 3");
        // The results of these calls are ignored on purpose of the count: a failure shows through
        // the error hook. They send the engine through its changing paths on a possibly damaged
        // file too.
        engine.KeyAdd(tag, "NEW KEY", 99999);
        engine.KeyRemove(tag, "NEW KEY", 99999);
        differ = differ || count != 0;
    }
    // Closing comes before the final comparison, so errors reported while closing count as well.
    engine.Close(index);
    return differ || errors > before;
}

// Replaces the file with the first size bytes, which may not be more than the vector holds; a
// smaller size makes a truncated copy.
void WriteBytes(const std::string& path, const std::vector<char>& bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(size));
}

TEST_F(CdxTest, TruncatedFilesGiveErrors)
{
    const std::string path = Path("cut.cdx");
    std::vector<char> bytes = BuildSample(engine_, table_, path);
    ASSERT_GT(bytes.size(), 20u * 512);
    int errors = 0;
    engine_.SetErrorHook([&](int, std::string_view, std::string_view) { ++errors; });
    // Starts with an empty file and cuts every 100 bytes up to 2100, then every 509. As 509 is 3
    // less than a 512-byte page, each further cut falls 3 bytes earlier within its page, so
    // different places get hit.
    for (std::size_t size = 0; size < bytes.size(); size += size < 2048 ? 100 : 509) {
        WriteBytes(path, bytes, size);
        EXPECT_TRUE(UseFile(engine_, table_, path, errors)) << "cut at " << size;
    }
}

TEST_F(CdxTest, MutatedFilesGiveErrorsNotCrashes)
{
    const std::string path = Path("mutated.cdx");
    std::vector<char> bytes = BuildSample(engine_, table_, path);
    int errors = 0;
    engine_.SetErrorHook([&](int, std::string_view, std::string_view) { ++errors; });
    std::mt19937 random(7);
    int refused = 0;
    constexpr int kRuns = 400;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts from the intact bytes, so exactly one bit differs from the good file.
        std::vector<char> changed = bytes;
        // Headers and node heads hold the counts and offsets; half of the changes go there.
        std::size_t at =
            run % 2 ? random() % changed.size() : (random() % (changed.size() / 512)) * 512 + random() % 24;
        // Even runs pick a 512-byte page and one of its first 24 bytes, for example page 3 and
        // byte 10 for offset 1546; odd runs pick any byte. XOR with a single bit is sure to change
        // it.
        changed[at] = static_cast<char>(changed[at] ^ (1 << (random() % 8)));
        WriteBytes(path, changed, changed.size());
        refused += UseFile(engine_, table_, path, errors) ? 1 : 0;
    }
    // Not every flipped bit can be noticed, since a changed letter may still leave a readable
    // index. Over 100 of the 400 runs must report something, and all of them have to get through
    // without a crash.
    EXPECT_GT(refused, kRuns / 4);
}

} // namespace
