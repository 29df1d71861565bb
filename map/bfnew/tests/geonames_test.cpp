// The name index of geographic file sets through the engine: kept through create, open, edit,
// delete and close, searched by every key type, found missing when deleted, damaged or older than
// the main file, restored by the rebuild, and a failed index write that loses no feature.
#include "bfnew/phonetic.h"
#include "geofile_fixture.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Drives the engine's calls on file sets on disk and compares hits, record numbers, status values
// and header bytes with fixed expectations. Several tests build a set with MakeSet, which closes
// it, and then open it again, so their searches begin from what was written out. Hits collects raw
// search results; Found turns them into names by making each hit's record current, so an edit
// after Found needs its own BfGoto. Numbers follow the order of adding: kNames gives BAKER 0, BALL
// 1, BALLARD 2, BAT 3.
const std::vector<std::string> kNames = {"BAKER", "BALL", "BALLARD", "BAT"};

class GeoNames : public GeoFile
{
protected:
    // Writes to the current feature, so call it after AddFeature or BfGoto. A failed ASSERT here
    // returns from Put only; the calling test goes on.
    void Put(GeoFileHandle h, std::string_view column, const std::string& text)
    {
        const std::optional<GeoFieldId> field = BfColumnByName(*engine_, h, column);
        ASSERT_TRUE(field.has_value()) << column;
        ASSERT_EQ(BfPutColumnText(*engine_, *field, text), 0) << column;
    }
    std::string Name(GeoFileHandle h) { return GetText(h, GeoColumn::Name); }

    /// A set "names.zgx" with one Line sub-layer holding a feature of each name, in order.
    LayerId MakeSet(const std::vector<std::string>& names)
    {
        const GeoFileHandle h = Create("names.zgx");
        const LayerId layer = BfAddSubLayer(*engine_, h, "Streets", LayerType::Line);
        EXPECT_TRUE(layer.Valid());
        // The record number of each feature equals its name's index, and the tests use it to
        // address features, for example record 1 for BALL.
        for (std::size_t i = 0; i < names.size(); ++i) {
            AddFeature(h, layer, Polyline(3, static_cast<int>(i)));
            PutText(h, GeoColumn::Name, names[i]);
        }
        // The returned layer is used with handles opened after this close.
        EXPECT_EQ(BfCloseFileSet(*engine_, h), 0);
        return layer;
    }

    /// A search's hits.
    std::vector<std::int32_t> Hits(GeoFileHandle h, std::string_view key, int type, LayerId layer,
                                   bool pattern = true)
    {
        std::vector<std::int32_t> hits;
        FeatureSearch search;
        // A hit on a second name carries bit 30, which still leaves the value non-negative: record
        // 2 comes as 1073741826. Only a negative result ends the loop.
        for (std::int32_t r = BfFindFirst(*engine_, h, key, type, layer, false, pattern, search); r >= 0;
             r = BfFindNext(*engine_, search))
            hits.push_back(r);
        return hits;
    }
    /// The names of a search's hits.
    std::vector<std::string> Found(GeoFileHandle h, std::string_view key, int type, LayerId layer)
    {
        std::vector<std::string> names;
        // Hits finishes the whole search before the first BfGoto, so moving the current feature
        // cannot disturb a search still running.
        for (const std::int32_t r : Hits(h, key, type, layer)) {
            // Bit 30 marks the kind of hit and is no part of the record number, so it is masked
            // off before the jump.
            EXPECT_EQ(BfGoto(*engine_, h, r & ~kGeoSecondNameBit), r & ~kGeoSecondNameBit);
            names.push_back(Name(h));
        }
        return names;
    }
    std::string NamePath() const { return Path("names.NDB"); }
};

// What BAL* finds in kNames, in key order: records 1 and 2.
const std::vector<std::string> kBal = {"BALL", "BALLARD"};

TEST_F(GeoNames, BalStarFindsTwoAlsoAfterTheIndexIsDeletedAndRebuilt)
{
    const LayerId layer = MakeSet(kNames);
    GeoFileHandle h = Open("names.zgx");
    EXPECT_EQ(BfIndexStatus(*engine_, h), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), kBal);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    // The assertion also proves that the closed set had left an index file under this name.
    ASSERT_TRUE(fs::remove(NamePath()));
    h = Open("names.zgx");
    ASSERT_EQ(h.value, 1 << 8) << ErrCodeFull().value;
    EXPECT_FALSE(ErrCodeFull().IsError()) << "a missing name index is no error" << ErrCodeFull().value;
    // Status 2 stands for the name index, and the same value tells BfRebuildIndexes below which
    // index to build. A search meanwhile finds nothing.
    EXPECT_EQ(BfIndexStatus(*engine_, h), 2);
    EXPECT_TRUE(Found(h, "BAL*", kGeoKeyName, layer).empty());
    ASSERT_EQ(BfRebuildIndexes(*engine_, h, 2), 0) << ErrCodeFull().value;
    EXPECT_EQ(BfIndexStatus(*engine_, h), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), kBal);
    // A search begun before another rebuild ends with it instead of reading the old index.
    FeatureSearch search;
    // The first hit is record 1, BALL. Had the search survived the rebuild, the next would be
    // record 2, BALLARD, instead of -1.
    ASSERT_EQ(BfFindFirst(*engine_, h, "BAL*", kGeoKeyName, layer, false, true, search), 1);
    ASSERT_EQ(BfRebuildIndexes(*engine_, h, 2), 0);
    EXPECT_EQ(BfFindNext(*engine_, search), -1);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    // Opening again shows that the rebuilt index reached the disk.
    h = Open("names.zgx", GeoOpenMode::ReadOnly);
    EXPECT_EQ(BfIndexStatus(*engine_, h), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), kBal);
    // Without a star the key must match as a whole, so BALLARD is not found even though pattern
    // matching is on.
    EXPECT_EQ(Found(h, "BALL", kGeoKeyName, layer), std::vector<std::string>{"BALL"});
}

TEST_F(GeoNames, EditsDeletionsAndNewSubLayersKeepTheIndexCurrent)
{
    const LayerId layer = MakeSet(kNames);
    GeoFileHandle h = Open("names.zgx");
    ASSERT_EQ(BfGoto(*engine_, h, 1), 1);
    PutText(h, GeoColumn::Name, "BOLT"); // BALL is renamed
    // Record 3 was BAT, so this edit brings a name into the BAL range while the one before took
    // one out. No flush comes between the edits and the search, and BALDWIN (3) sorts before
    // BALLARD (2).
    ASSERT_EQ(BfGoto(*engine_, h, 3), 3);
    PutText(h, GeoColumn::Name, "BALDWIN");
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), (std::vector<std::string>{"BALDWIN", "BALLARD"}));

    const GeoFieldId deleted = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Deleted));
    const std::array<std::uint8_t, 1> on{1}, off{0};
    ASSERT_EQ(BfGoto(*engine_, h, 2), 2);
    ASSERT_EQ(BfPutColumnValue(*engine_, deleted, on), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), std::vector<std::string>{"BALDWIN"});
    // Found left record 3 current, so record 2 has to be chosen again before its flag is cleared.
    ASSERT_EQ(BfGoto(*engine_, h, 2), 2);
    ASSERT_EQ(BfPutColumnValue(*engine_, deleted, off), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), (std::vector<std::string>{"BALDWIN", "BALLARD"}));

    // A sub-layer added later gets its tags; its keys stay apart from the first layer's.
    const LayerId parks = BfAddSubLayer(*engine_, h, "Parks", LayerType::Region);
    ASSERT_TRUE(parks.Valid());
    // BALBOA would sort before BALDWIN, so it would show up first in the Streets results if the
    // two layers shared keys.
    AddFeature(h, parks, Polyline(3, 9));
    PutText(h, GeoColumn::Name, "BALBOA");
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, parks), std::vector<std::string>{"BALBOA"});
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    // 4657 is 0x1231, in which the not-current bit, 8, is clear. The last test expects the same
    // field with that bit set.
    EXPECT_EQ(U16(ReadAll(Path("names.zgx")), 114), 4657);

    h = Open("names.zgx", GeoOpenMode::ReadOnly);
    EXPECT_EQ(BfIndexStatus(*engine_, h), 0);
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), (std::vector<std::string>{"BALDWIN", "BALLARD"}));
    EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, parks), std::vector<std::string>{"BALBOA"});
}

TEST_F(GeoNames, CopiesIntoANewSubLayerAreIndexed)
{
    MakeSet(kNames);
    const GeoFileHandle from = Open("names.zgx", GeoOpenMode::ReadOnly);
    const GeoFileHandle to = BfCreateFileSet(*engine_, 2, Path("copy.zgx"));
    // The handle holds the set number shifted left by 8 bits: set 2 gives 512.
    ASSERT_EQ(to.value, 2 << 8) << ErrCodeFull().value;
    // Records 1 and 2 are BALL and BALLARD. No target layer is named, so the first copy must make
    // one and the second must find it again.
    for (const std::int32_t r : {1, 2})
        ASSERT_GE(BfCopyFeatureAppend(*engine_, from, to, r, nullptr, LayerId{}, nullptr), 0)
            << ErrCodeFull().value;
    ASSERT_EQ(BfSubLayerCount(*engine_, to), 1) << "the sub-layer is made once";
    EXPECT_EQ(Found(to, "BAL*", kGeoKeyName, LayerId{0}), kBal);
    ASSERT_EQ(BfCloseFileSet(*engine_, to), 0);
    EXPECT_EQ(U16(ReadAll(Path("copy.zgx")), 114), 4657) << "the index stayed current";
}

TEST_F(GeoNames, EveryKeyTypeFindsItsFeatures)
{
    GeoFileHandle h = Create("names.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Streets", LayerType::Line);
    struct Feature
    {
        std::string id, name, name2, code1, code2;
    };
    // Two features share a name: equal keys come in record order.
    const std::vector<Feature> features = {
        {"A1", "KNIGHT", "", "ST", ""},
        {"A2", "NIGHT", "MILL", "AVE", "RD"},
        {"B7", "MILLER", "KNIGHT", "ST", "LN"},
        {"C3", "NIGHT", "", "ST", ""},
    };
    for (std::size_t i = 0; i < features.size(); ++i) {
        AddFeature(h, layer, Polyline(3, static_cast<int>(i) * 50));
        PutText(h, GeoColumn::Id, features[i].id);
        PutText(h, GeoColumn::Name, features[i].name);
        if (!features[i].name2.empty())
            PutText(h, GeoColumn::Name2, features[i].name2);
        Put(h, "_CODE1", features[i].code1);
        if (!features[i].code2.empty())
            Put(h, "_CODE2", features[i].code2);
        Put(h, "_RANGE1", "100");
        Put(h, "_RANGE2", "200");
        Put(h, "_RANGE3", "101");
        Put(h, "_RANGE4", "199");
    }
    ASSERT_EQ(BfFlushFileSet(*engine_, h), 0);

    // Builds a query key with the same number ranges the features got. A given number replaces
    // both ends of the first range: 150 makes it 150-150 and leaves 101-199 as it is.
    const auto phonetic = [](const std::string& name, const std::string& code, std::int32_t at = -1) {
        std::int32_t ranges[4] = {100, 200, 101, 199};
        if (at >= 0)
            ranges[0] = ranges[1] = at;
        std::string second = code;
        PhoneticKey key;
        PhkBuild(name, ranges, second, key);
        return std::string(key.data());
    };
    constexpr std::int32_t kBit30 = kGeoSecondNameBit;
    // Hits are listed as raw results in key order, bit 30 included. NIGHT gives 1 and 3, the two
    // features of that first name. The last two rows differ only in the pattern flag: number 100
    // is refused by the literal query and ignored by the pattern one.
    const struct
    {
        int type;
        std::string key;
        bool pattern;
        std::vector<std::int32_t> hits;
    } cases[] = {
        {kGeoKeyId, "A*", true, {0, 1}},
        {kGeoKeyId, "B7", false, {2}},
        {kGeoKeyName, "NIGHT", false, {1, 3}},
        {kGeoKeyName, "*ER", true, {2}},
        {kGeoKeyName2, "MILL", false, {1}},
        // The sound of KNIGHT with ST: the names of 0 and 3, the second name of 2 (bit 30, so
        // after 3 among equal keys).
        {kGeoKeyPhonetic, phonetic("KNIGHT", "ST"), true, {0, 3, 2 | kBit30}},
        {kGeoKeyPhonetic2, phonetic("KNIGHT", "ST"), true, {0, 3, 2 | kBit30}},
        // The second code's keys exist only where the codes differ.
        {kGeoKeyPhoneticAlt, phonetic("NIGHT", "RD"), true, {1}},
        {kGeoKeyPhonetic2Alt, phonetic("KNIGHT", "LN"), true, {2 | kBit30}},
        // A literal phonetic query tests its first number against both ranges: 150 lies in both,
        // 100 not in 101-199.
        {kGeoKeyPhonetic, phonetic("NIGHT", "AVE", 150), false, {1}},
        {kGeoKeyPhonetic, phonetic("NIGHT", "AVE", 100), false, {}},
        {kGeoKeyPhonetic, phonetic("NIGHT", "AVE", 100), true, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hits(h, c.key, c.type, layer, c.pattern), c.hits) << c.type << " " << c.key;

    // A phonetic hit of a second name makes its record current without bit 30.
    FeatureSearch search;
    ASSERT_EQ(
        BfFindFirst(*engine_, h, phonetic("KNIGHT", "LN"), kGeoKeyPhonetic2Alt, layer, true, true, search),
        2 | kBit30);
    EXPECT_EQ(Name(h), "MILLER");

    // Key types 0 and 5 through the same searches.
    std::vector<std::int32_t> all;
    for (std::int32_t r = BfFindFirst(*engine_, h, nullptr, kGeoKeyPosition, layer, false, search); r >= 0;
         r = BfFindNext(*engine_, search))
        all.push_back(r);
    EXPECT_EQ(all, (std::vector<std::int32_t>{0, 1, 2, 3}));
    const MapRect near{0, 0, 20, 1000};
    EXPECT_EQ(BfFindFirst(*engine_, h, &near, kGeoKeyRectangle, layer, false, search), 0);
}

TEST_F(GeoNames, FindByKeyCountsInTheOrderOfTheKeys)
{
    // Names in key order: BAKER 2, BALL 0, BALL 4, BALLARD 3, BAT 1.
    const LayerId layer = MakeSet({"BALL", "BAT", "BAKER", "BALLARD", "BALL"});
    const GeoFileHandle h = Open("names.zgx", GeoOpenMode::ReadOnly);
    // Mode 0 counts from the first key, 1 from the current one, 2 from the last. From record 4,
    // count -2 passes BALL 0 and ends at BAKER 2.
    const struct
    {
        int mode;
        std::int32_t count;
        std::int32_t record;
    } steps[] = {
        {0, 0, 2}, {1, 1, 0}, {1, 1, 4}, {1, 1, 3}, {2, 0, 1}, {2, -1, 3}, {0, 2, 4}, {1, -2, 2},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyName, layer, s.count, s.mode), s.record)
            << s.mode << " " << s.count;
        // The jump makes the found record current, as the relative steps start from there. Equal
        // keys must stay distinct: one step on from BALL 0 is BALL 4.
        EXPECT_EQ(BfGoto(*engine_, h, s.record), s.record);
    }
    // From a feature made current otherwise: the index is put on its own key first.
    ASSERT_EQ(BfGoto(*engine_, h, 1), 1);
    EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyName, layer, -1, 1), 3);
    ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
    EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyName, layer, 1, 1), 4);
    EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyId, layer, 0, 0), 0) << "all ID keys are empty: record order";
    EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyPosition, layer, -1, 2), 3);
    // A rectangle index has no key order to count in, so the call fails with an error code instead
    // of giving a record.
    EXPECT_EQ(BfFindByKey(*engine_, h, kGeoKeyRectangle, layer, 0, 0), -2);
    EXPECT_EQ(ErrCodeFull().value, 12508);
}

TEST_F(GeoNames, AStaleOrDamagedIndexCountsAsMissingUntilTheRebuild)
{
    using namespace std::chrono_literals;
    const LayerId layer = MakeSet(kNames);
    const std::vector<std::uint8_t> good = ReadAll(NamePath());
    // Declared before the cases because their lambdas capture it by reference; each pass sets it
    // before the damage is done.
    fs::file_time_type mainTime;
    const struct
    {
        const char* what;
        std::function<void()> damage;
        int status; // with the index left open: -1 when it may open or not
    } cases[] = {
        {"newer", [&] { fs::last_write_time(NamePath(), mainTime + 60s); }, 0},
        {"older by 3 s", [&] { fs::last_write_time(NamePath(), mainTime - 3s); }, 0},
        {"older by 10 s", [&] { fs::last_write_time(NamePath(), mainTime - 10s); }, 2},
        {"truncated", [&] { fs::resize_file(NamePath(), good.size() / 2); }, 2},
        {"empty", [&] { fs::resize_file(NamePath(), 0); }, 2},
        {"mutated",
         [&] {
             std::vector<std::uint8_t> bytes = good;
             // Changes every 37th byte, starting with the first. Each chosen byte really differs
             // afterwards, as b * 31 + 7 - b is odd and so never 0 modulo 256.
             for (std::size_t i = 0; i < bytes.size(); i += 37)
                 bytes[i] = static_cast<std::uint8_t>(bytes[i] * 31 + 7);
             WriteAll(NamePath(), bytes);
             // A time newer than the main file's keeps age from being the reason for refusal, so
             // the damaged content itself is put to the test.
             fs::last_write_time(NamePath(), mainTime + 1s);
         },
         -1},
    };
    for (const auto& c : cases) {
        // Read anew in each pass, because the pass before may have written the main file. The good
        // index is then restored, so no damage carries over.
        mainTime = fs::last_write_time(Path("names.zgx"));
        WriteAll(NamePath(), good);
        fs::last_write_time(NamePath(), mainTime + 1s);
        c.damage();
        GeoFileHandle h = Open("names.zgx");
        ASSERT_EQ(h.value, 1 << 8) << c.what << " " << ErrCodeFull().value;
        if (c.status >= 0) {
            EXPECT_EQ(BfIndexStatus(*engine_, h), c.status) << c.what;
            const std::vector<std::string> expected = c.status == 0 ? kBal : std::vector<std::string>{};
            EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), expected) << c.what;
        } else {
            Found(h, "BAL*", kGeoKeyName, layer); // whatever a damaged index gives, it gives safely
        }
        // Drops any error the damaged index left, so a code printed below comes from the rebuild.
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        ASSERT_GE(BfRebuildIndexes(*engine_, h, 2), 0) << c.what << " " << ErrCodeFull().value;
        EXPECT_EQ(BfIndexStatus(*engine_, h), 0) << c.what;
        EXPECT_EQ(Found(h, "BAL*", kGeoKeyName, layer), kBal) << c.what;
        ASSERT_EQ(BfCloseFileSet(*engine_, h), 0) << c.what;
        h = Open("names.zgx", GeoOpenMode::ReadOnly);
        EXPECT_EQ(BfIndexStatus(*engine_, h), 0) << c.what << ": the rebuilt index is current";
        ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    }
}

TEST_F(GeoNames, AFailedIndexWriteLeavesEveryFeatureReadable)
{
    GeoFileHandle h = Create("names.zgx");
    // Many tags make the name index the largest file, so that a size limit at its length lets
    // the data files grow while the index cannot.
    std::vector<LayerId> layers;
    for (int i = 0; i < 24; ++i)
        layers.push_back(BfAddSubLayer(*engine_, h, "L" + std::to_string(i), LayerType::Line));
    ASSERT_EQ(BfFlushFileSet(*engine_, h), 0);
    const auto limit = static_cast<rlim_t>(fs::file_size(NamePath()));
    ASSERT_GT(limit, fs::file_size(Path("names.zgx")) + 8192) << "the index must be the largest file";

    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error the engine can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    // Names without a common prefix fill the index's pages fastest.
    const auto nameOf = [](int i) {
        std::string name;
        // The name depends on i alone, so the checks below can make it again instead of storing
        // it. Unsigned arithmetic wraps by definition, and letters come from the higher bits
        // because the low bits of such a generator repeat quickly.
        auto x = static_cast<std::uint32_t>(i) * 2654435761u + 12345u;
        for (int k = 0; k < 60; ++k, x = x * 1103515245u + 12345u)
            name += static_cast<char>('A' + (x >> 16) % 26);
        return name;
    };
    int count = 0;
    bool failed = false;
    // The count still goes up after the failing pass, so it includes the feature whose index write
    // failed: a failure in the tenth pass leaves 10, and records 0 to 9 are checked.
    for (; count < 60 && !failed; ++count) {
        AddFeature(h, layers[0], Polyline(3, count));
        PutText(h, GeoColumn::Name, nameOf(count));
        // The result is not tested, since a failure is what the loop waits for; the header bit
        // read next decides.
        BfFlushFileSet(*engine_, h);
        failed = (U16(ReadAll(Path("names.zgx")), 114) & 8) != 0; // the kind's not-current bit
    }
    // Restored before the assertion, which would otherwise return with the limit still in force
    // for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed) << "no index write failed within " << count << " features";
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    BfCloseFileSet(*engine_, h);
    // 4665 is 4657 + 8, the usual value with the not-current bit set.
    EXPECT_EQ(U16(ReadAll(Path("names.zgx")), 114), 4665) << "the indexes are marked not current";

    h = Open("names.zgx");
    ASSERT_EQ(h.value, 1 << 8) << ErrCodeFull().value;
    // The single header bit speaks for both indexes, so the status is 3, and the rebuild below is
    // asked for both with 0x3.
    EXPECT_EQ(BfIndexStatus(*engine_, h), 3);
    for (int r = 0; r < count; ++r) {
        ASSERT_EQ(BfGoto(*engine_, h, r), r);
        EXPECT_EQ(Name(h), nameOf(r));
        ShapeList shape;
        ASSERT_EQ(BfGetShape(*engine_, h, shape), 0) << r;
        EXPECT_EQ(shape.cells, Polyline(3, r).cells);
    }
    ASSERT_EQ(BfRebuildIndexes(*engine_, h, 0x3), 0) << ErrCodeFull().value;
    // A literal search for each full name must give exactly its own record, the one of the failed
    // write included.
    for (int r = 0; r < count; ++r)
        EXPECT_EQ(Hits(h, nameOf(r), kGeoKeyName, layers[0], false), std::vector<std::int32_t>{r});
}

} // namespace
