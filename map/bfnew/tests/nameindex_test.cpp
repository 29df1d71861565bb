// The access layer, the name index with its key search and rebuild, phonetic keys and key
// buckets, on real index files; Perl XBase's index_dump reads a name index back.
#include "bfnew/cdxaccess.h"
#include "bfnew/ixtrap.h"
#include "bfnew/nameindex.h"
#include "bfnew/phonetic.h"
#include "qel/error.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own pair of started stores and an empty directory. The process id and test
// name in the path keep tests that run in parallel apart. The access layer starts before the name
// index and is stopped after it.
class NameIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pending error outlives a single test, and several tests compare ErrCodeFull() with
        // an exact value, so both ends of a test clear it.
        ErrReset();
        dir_ = fs::temp_directory_path() / ("ndb_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(CdxStartup(db_), 0);
        ASSERT_EQ(NdbStartup(db_), 0);
    }
    void TearDown() override
    {
        NdbShutdown(db_);
        CdxShutdown(db_);
        fs::remove_all(dir_);
        ErrReset();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static NdbKeyRecord Keys(const std::string& name) { return NdbKeyRecord{"ID-" + name, name, "", ""}; }

    // Collects the record numbers of a search on layer 3 in the order they come. Any negative
    // result ends the loop, so a search that fails part way shows up as a shorter list, not as an
    // error. Types used here are 1 for IDs, 2 for names and 4 for phonetic keys.
    std::vector<std::int32_t> Search(NdbFile* file, std::int16_t type, const std::string& query, bool pattern)
    {
        NameSearch search;
        std::vector<std::int32_t> hits;
        for (std::int32_t r = NdbSearchFirst(db_, file, type, query, 3, pattern, search); r >= 0;
             r = NdbSearchNext(db_, search))
            hits.push_back(r);
        return hits;
    }

    fs::path dir_;
    IndexStores db_;
};

// Kept in ascending order, so that key order and record order agree and the expected hits can be
// read off as positions in this list.
const std::vector<std::string> kNames = {"BAKER", "BALL", "BALLARD", "BAT"};

TEST_F(NameIndexTest, FindFirstAndNextFollowTheModes)
{
    NdbFile* file = NdbCreate(db_, Path("modes"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(NdbAddLayer(db_, file, 3, 7), 0);
    // Records are numbered from 1 in this test, so BALL is 2 and BALLARD is 3; the later tests
    // number them from 0.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        ASSERT_EQ(NdbAddKeys(db_, file, 3, static_cast<std::uint32_t>(i + 1), Keys(kNames[i]), 15), 0)
            << "a missing phonetic tag is skipped";
    CdxTag* tag = file->layers.at(0).tags[1];
    CdxFindState state;
    // BALL and BALLARD share the prefix. BAT is the next key and ends the run.
    EXPECT_EQ(CdxFindFirst(db_, tag, "BAL", kCdxFindPrefix, &state), 2);
    EXPECT_EQ(CdxFindNext(db_, state), 3);
    EXPECT_EQ(CdxFindNext(db_, state), -1);
    EXPECT_EQ(CdxFindNext(db_, state), -1) << "a miss stays a miss";
    EXPECT_EQ(CdxFindFirst(db_, tag, "BALL", 0, &state), 2) << "stored with blanks behind";
    EXPECT_EQ(CdxFindFirst(db_, tag, "BAL", 0, &state), -1);
    EXPECT_EQ(CdxFindFirst(db_, tag, "", kCdxFindAll, &state), 1);
    EXPECT_EQ(CdxFindNext(db_, state), 2);

    // The entry under a search disappears through another path.
    ASSERT_EQ(CdxFindFirst(db_, tag, "BALL", kCdxFindPrefix, &state), 2);
    // The same key goes back in under another record number, so the exact entry the search stood
    // on is gone. The next step must then fail with -2 instead of going on from a similar entry.
    ASSERT_EQ(CdxKeyRemove(db_, tag, "BALL", 2), 0);
    ASSERT_EQ(CdxKeyAdd(db_, tag, "BALL", 2 | (1u << 30)), 0);
    EXPECT_EQ(CdxFindNext(db_, state), -2);
    EXPECT_EQ(db_.cdx->errorCode, 0xE000 | 606);
    EXPECT_EQ(ErrCodeFull().value, 0xE000 | 606);
    // Without this the error just provoked would still be pending, and the check that a missing
    // tag raises nothing would fail.
    ErrReset();
    EXPECT_EQ(CdxTagByName(db_, file->index, "NONE"), nullptr);
    EXPECT_EQ(ErrCodeFull().value, 0) << "a missing tag name raises nothing";
    EXPECT_EQ(CdxProgramNumber(-12345), 950);
    EXPECT_EQ(CdxKeyEqual("BALL", "BALL    "), 0);
    // The sign runs opposite to strcmp: -1 when the first key is the greater, 1 when it is the
    // smaller. Trailing blanks do not count.
    EXPECT_EQ(CdxKeyEqual("BALLS", "BALL"), -1);
    EXPECT_EQ(CdxKeyEqual("BAL", "BALL"), 1);

    ASSERT_EQ(NdbAddLayer(db_, file, 5, 7), 0);
    // Layers are held in the order they were added, so layer 5 is at position 1. An empty tag
    // answers -2, unlike the -1 of a key that is not found.
    EXPECT_EQ(CdxFindFirst(db_, file->layers.at(1).tags[1], "", kCdxFindAll, &state), -2) << "empty tag";
    EXPECT_EQ(NdbAddLayer(db_, file, 3, 7), -1) << "a layer is added once";
    EXPECT_EQ(NdbClose(db_, file), 0);
}

TEST_F(NameIndexTest, WildcardSearchFindsTwoAlsoAfterTheIndexIsRebuilt)
{
    NdbFile* file = NdbCreate(db_, Path("streets.zgx"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(NdbAddLayer(db_, file, 3, 15), 0);
    // Record 0 is a valid record here, which is why search loops test for r >= 0 and not for a
    // non-zero result.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        ASSERT_EQ(NdbAddKeys(db_, file, 3, static_cast<std::uint32_t>(i), Keys(kNames[i]), 7), 0);
    EXPECT_EQ(Search(file, 2, "BAL*", true), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Search(file, 2, "BALL", false), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Search(file, 1, "ID-BALLARD", false), (std::vector<std::int32_t>{2}));
    ASSERT_EQ(NdbClose(db_, file), 0);

    // The index is deleted and rebuilt from key buckets, as a file set's rebuild does.
    fs::remove(Path("streets.zgx"));
    file = NdbCreate(db_, Path("streets.zgx"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(NdbAddLayer(db_, file, 3, 15), 0);
    // Layer 3's ID keys go into bucket 12 (3 * 4 + 0) and its names into bucket 13 (3 * 4 + 1), so
    // 16 buckets reach just far enough for layer 3.
    KeyBucketFile* buckets = KbfCreate(db_, 16);
    ASSERT_NE(buckets, nullptr);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        std::uint32_t record = static_cast<std::uint32_t>(i);
        // A bucket record is the four raw bytes of the record number followed by the key text. The
        // explicit length matters: small numbers contain zero bytes, at which a plain C-string
        // conversion would stop.
        std::string head(reinterpret_cast<const char*>(&record), 4);
        ASSERT_EQ(KbfPut(db_, buckets, 12, head + "ID-" + kNames[i]), 0);
        ASSERT_EQ(KbfPut(db_, buckets, 13, head + kNames[i]), 0);
    }
    ASSERT_EQ(NdbRefillWorker(db_, file, NEXTIXKEY, buckets), 0);
    KbfClose(db_, buckets);
    ASSERT_EQ(NdbClose(db_, file), 0);
    file = NdbOpen(db_, Path("STREETS.ZGX"), 0);
    ASSERT_NE(file, nullptr) << "found in any case";
    EXPECT_EQ(Search(file, 2, "BAL*", true), (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(file->layers.size(), 1u);
    // The layer was made with mask 15, so all its tags must be found again on opening, including
    // those for which no bucket was filled.
    for (CdxTag* tag : file->layers[0].tags)
        EXPECT_NE(tag, nullptr);
    EXPECT_EQ(NdbClose(db_, file), 0);
}

TEST_F(NameIndexTest, InterleavedAndPhoneticSearches)
{
    NdbFile* file = NdbCreate(db_, Path("roads"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(NdbAddLayer(db_, file, 3, 15), 0);
    // Four numbers are two ranges, here 100 to 198 and 101 to 199. The query for 150 falls into
    // the first. In outRange the first range ends at 148, and although 101 to 199 spans 150 as a
    // number, that record must not be returned.
    const std::int32_t inRange[4] = {100, 198, 101, 199};
    const std::int32_t outRange[4] = {100, 148, 101, 199};
    PhoneticKey a{}, b{};
    // Not const, because PhkBuild trims the string it is given.
    std::string second = "ST";
    PhkBuild("Baker", inRange, second, a);
    PhkBuild("Baker", outRange, second, b);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        ASSERT_EQ(NdbAddKeys(db_, file, 3, static_cast<std::uint32_t>(i), Keys(kNames[i]), 7), 0);
    ASSERT_EQ(NdbAddKeys(db_, file, 3, 10, NdbKeyRecord{"", "", "", a.data()}, kNdbPhonetic), 0);
    ASSERT_EQ(NdbAddKeys(db_, file, 3, 11, NdbKeyRecord{"", "", "", b.data()}, kNdbPhonetic), 0);

    const std::int32_t query[4] = {150, 150, 0, 0};
    PhoneticKey q{};
    PhkBuild("BAKER", query, second, q);
    EXPECT_EQ(Search(file, 4, q.data(), false), (std::vector<std::int32_t>{10}));
    // The two keys differ in one number, 148 against 198, so record 11 sorts before record 10
    // although it was added later.
    EXPECT_EQ(Search(file, 4, q.data(), true), (std::vector<std::int32_t>{11, 10}))
        << "no test point: both, in key order";

    // Each NameSearch keeps its own place. Stepping them in turn on one file must give 0, 1, 2, 3
    // for the names and 1, 2, end for the IDs, with neither disturbing the other.
    NameSearch one, two;
    ASSERT_EQ(NdbSearchFirst(db_, file, 2, "BA*", 3, true, one), 0);
    ASSERT_EQ(NdbSearchFirst(db_, file, 1, "ID-BAL*", 3, true, two), 1);
    EXPECT_EQ(NdbSearchNext(db_, one), 1);
    EXPECT_EQ(NdbSearchNext(db_, two), 2);
    EXPECT_EQ(NdbSearchNext(db_, one), 2);
    EXPECT_EQ(NdbSearchNext(db_, two), -1);
    EXPECT_EQ(NdbSearchNext(db_, one), 3);
    EXPECT_EQ(NdbSkip(db_, file, 3, 2, kNdbName | kNdbSkipFromFirst), 2);
    // A seek needs the key and the record number to match together: BALL with record 1 exists and
    // becomes the current entry, while BALL with record 9 fails below.
    EXPECT_EQ(NdbSeekEntry(db_, file, 3, 1, "BALL", kNdbName), 0);
    std::string key;
    EXPECT_EQ(NdbCurrentKey(db_, file, 3, &key, kNdbName), 1);
    // The key comes back padded with blanks to the tag's width, hence the comparison of its first
    // five characters.
    EXPECT_EQ(key.substr(0, 5), "BALL ");
    EXPECT_EQ(NdbSeekEntry(db_, file, 3, 9, "BALL", kNdbName), -1);
    EXPECT_EQ(ErrCodeFull().value, 0xE000 | 606);
    EXPECT_EQ(NdbClose(db_, file), 0);
}

TEST_F(NameIndexTest, LayersComeFromTagNames)
{
    CdxTableDesc* table = db_.ndb->table;
    CdxIndex* index = CdxIndexCreate(db_, *table, Path("tags.ndb"), {}, {}, nullptr, 0);
    ASSERT_NE(index, nullptr);
    // All four tags get the same key expression, so what tells them apart when the file is opened
    // is the name: a letter for the kind and three digits for the layer.
    for (const char* name : {"A003", "B003", "C003", "D003"})
        ASSERT_NE(CdxTagAdd(db_, index, name, "_NAME", "", 0), nullptr);
    ASSERT_EQ(CdxIndexClose(db_, index, 0), 0);
    NdbFile* file = NdbOpen(db_, Path("tags.ndb"), 1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->layers.size(), 1u);
    EXPECT_EQ(file->layers[0].layer, 3);
    ASSERT_EQ(NdbClose(db_, file), 0);

    index = CdxIndexOpen(db_, *table, Path("tags.ndb"), 0);
    // One tag with an unknown letter is enough to have the whole file refused, though the four
    // tags of layer 3 are still intact.
    ASSERT_NE(CdxTagAdd(db_, index, "X003", "_ID", "", 0), nullptr);
    ASSERT_EQ(CdxIndexClose(db_, index, 0), 0);
    EXPECT_EQ(NdbOpen(db_, Path("tags.ndb"), 1), nullptr);
    EXPECT_EQ(db_.ndb->errorCode, 0xE000 | 604);
}

TEST_F(NameIndexTest, ManyLevelNameIndexIsListedByAnIndependentReader)
{
    // The name is given without an extension and the file becomes big.NDB, which the link made
    // below depends on.
    NdbFile* file = NdbCreate(db_, Path("big"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(NdbAddLayer(db_, file, 0, 7), 0);
    std::ostringstream expected;
    constexpr int kFeatures = 6000; // far more 64-byte keys than two levels hold
    for (int i = 0; i < kFeatures; ++i) {
        char name[32];
        // The zero padding makes text order equal to number order, so the expected listing can be
        // written while inserting. Unpadded, "ROAD 10" would sort before "ROAD 9".
        std::snprintf(name, sizeof name, "ROAD %05d", i);
        ASSERT_EQ(NdbAddKeys(db_, file, 0, static_cast<std::uint32_t>(i), Keys(name), kNdbName), 0);
        expected << name << ' ' << i << '\n';
    }
    // Closed before the other program reads the file, so that it finds the finished index on disk.
    ASSERT_EQ(NdbClose(db_, file), 0);
    // The reader picks its format by the file's extension.
    fs::create_symlink(Path("big.NDB"), Path("big.cdx"));
    std::string out;
    FILE* pipe = popen(("index_dump -type=char '" + Path("big.cdx") + "' B000").c_str(), "r");
    // This catches a failure to start the shell. If index_dump itself is not installed, the pipe
    // still opens and the output stays empty, so the test fails at the final comparison.
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    pclose(pipe);
    EXPECT_EQ(out, expected.str());
}

// A name and the four-character sound code expected for it, padded with blanks when shorter.
struct PhoneticCase
{
    const char* name;
    const char* code;
};

TEST(PhoneticKeyTest, SoundCodesValuesAndRanges)
{
    const PhoneticCase cases[] = {
        {"PHILLIPS", "FLBC"}, {"SCHMIDT", "SMD "}, {"MACKAY", "MC  "}, {"Knight", "NCD "}, {"1100", "1100"},
    };
    // The first range is given high end first and must decode as 100 to 200; the second is already
    // in order and stays as it is.
    const std::int32_t ranges[4] = {200, 100, 101, 199};
    for (const PhoneticCase& c : cases) {
        PhoneticKey key{};
        std::string second = "  N ";
        PhkBuild(c.name, ranges, second, key);
        std::string code, secondOut;
        std::int32_t r[4];
        PhkDecode(key.data(), &code, &secondOut, r);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(secondOut, "N");
        EXPECT_EQ(second, "N") << "trimmed in place";
        EXPECT_EQ((std::array<std::int32_t, 4>{r[0], r[1], r[2], r[3]}),
                  (std::array<std::int32_t, 4>{100, 200, 101, 199}));
    }
    PhoneticKey key{};
    std::string second;
    const std::int32_t values[4] = {0, 63, 64, 64};
    PhkBuild("B", values, second, key);
    // Skips the four characters of the sound code and pins the exact bytes of the numbers. Reading
    // them as a C string also shows that none of them is zero, even for the value 0.
    EXPECT_EQ(std::string(key.data() + 4), std::string("\x20\x40\x7F\x80\x41\x40"));
    std::string blankSecond = "X";
    // The key still holds the bytes of "B" from the call before, so this also shows that a blank
    // name clears the whole buffer and that the second string is then ignored.
    PhkBuild("   ", values, blankSecond, key);
    EXPECT_EQ(key, PhoneticKey{}) << "a blank name gives the empty key";
    // Negative numbers order as unsigned ones: -1 counts as the largest value, so the pair -1, 0
    // is swapped and decodes as 0, -1.
    const std::int32_t big[4] = {-1, 0, -2, 0};
    std::string longSecond(40, 'S');
    PhkBuild("NAME", big, longSecond, key);
    EXPECT_EQ(key[kPhoneticKeyLength], '\0') << "a long second string is cut to fit";
    std::int32_t r[4];
    PhkDecode(key.data(), nullptr, nullptr, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], -1);
}

TEST(KeyBucketTest, RecordsRunAcrossBlocksAndReadBackInOrder)
{
    IndexStores db;
    KeyBucketFile* file = KbfCreate(db, 3);
    ASSERT_NE(file, nullptr);
    // Copied because the path is needed after KbfClose, to check that the temporary file is gone.
    std::string path = file->path;
    EXPECT_TRUE(path.ends_with(".$$x"));
    // 495 bytes of records leave 11 bytes of the first block, the length byte and 10 more.
    std::vector<std::string> records = {std::string(250, 'a'), std::string(243, 'b'), std::string(255, 'c'),
                                        "x"};
    // The third record needs 256 bytes with its length byte. Its length and 10 characters fill the
    // first block and the other 245 go into the next. 255 is also the largest size that one length
    // byte can hold.
    for (const std::string& r : records)
        ASSERT_EQ(KbfPut(db, file, 1, r), 0);
    ASSERT_EQ(KbfPut(db, file, 2, "other"), 0);
    // Rewinding turns a bucket from writing to reading. It succeeds for bucket 0 as well, which is
    // empty; the end shows at the first KbfNext.
    ASSERT_EQ(KbfRewind(db, file, 1), 0);
    ASSERT_EQ(KbfRewind(db, file, 0), 0);
    std::string out;
    for (const std::string& r : records) {
        ASSERT_EQ(KbfNext(db, file, 1, out), static_cast<int>(r.size()));
        EXPECT_EQ(out, r);
    }
    EXPECT_EQ(KbfNext(db, file, 1, out), -2);
    EXPECT_EQ(KbfNext(db, file, 0, out), -2) << "a bucket that never received a record";
    // A second rewind, after the reading moved along the chain, starts again at the first record;
    // so does one in the middle of a record's blocks.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(KbfRewind(db, file, 1), 0);
        for (std::size_t i = 0; i < (pass == 0 ? records.size() : 3); ++i) {
            ASSERT_EQ(KbfNext(db, file, 1, out), static_cast<int>(records[i].size())) << pass;
            EXPECT_EQ(out, records[i]);
        }
    }
    // Two rewinds with no read between them must not lose or skip the first record.
    ASSERT_EQ(KbfRewind(db, file, 2), 0);
    ASSERT_EQ(KbfRewind(db, file, 2), 0);
    EXPECT_EQ(KbfNext(db, file, 2, out), 5);
    EXPECT_EQ(out, "other");
    KbfClose(db, file);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
