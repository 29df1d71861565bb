// Damaged files, cancelled builds, keys whose length varies and failed reads: each gives an error
// (or the sound result), never a crash, a corrupted index or a lock left behind.
#include "adl/keyeval.h"
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "lecodec.h"
#include "tablefixture.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace {

/// TRIM(column): a key whose length varies, as the expression language would evaluate it.
class TrimKey : public KeyExpression
{
public:
    explicit TrimKey(int column) : column_(column) {}
    void Evaluate(WorkArea& area, KeyValue& out) override
    {
        out.kind = ValueKind::Text;
        out.text = WaGetField(area, column_).Chars();
        out.text.erase(out.text.find_last_not_of(' ') + 1);
    }

private:
    int column_;
};

class Faults : public TableTest
{
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        EngSetKeyCompiler([](WorkArea& area, std::string_view text) -> std::unique_ptr<KeyExpression> {
            if (text.substr(0, 5) != "TRIM(" || text.back() != ')')
                AdlRaise(0x4001, text);
            return std::make_unique<TrimKey>(WaFieldByName(&area, text.substr(5, text.size() - 6)));
        });
    }
    void TearDown() override
    {
        EngSetKeyCompiler({});
        TableTest::TearDown();
    }

    /// A table of n records NAME = "N<i>" and an order on NAME.
    std::string MakeIndexed(int n)
    {
        std::string path = Path("Damage.dbf");
        const FieldDescriptor columns[] = {{"NAME", 'C', 10, 0, 0}};
        WaCreateTable(path, columns);
        auto area = WaOpenTable(path, 0, false);
        for (int i = 1; i <= n; ++i) {
            WaAppendBlank(*area);
            WaPutField(*area, 0, Text("N" + std::to_string(i)));
        }
        NdxBuild(*area, Path("name.ndx"), "NAME", kAnySlot, nullptr);
        WaCloseTable(std::move(area));
        return path;
    }

    static bool Unlocked(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDWR);
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    /// Opens the table and the order and walks it; the code raised, or 0.
    int WalkCode(const std::string& table)
    {
        return CodeOf([&] {
            auto area = WaOpenTable(table, 0, true);
            NdxOpenOrder(*area, Path("name.ndx"), kAnySlot);
            for (WaSkip(*area, 1, GoMode::Absolute); WaState(*area) != PositionState::EndOfFile;
                 WaSkip(*area, 1, GoMode::Relative)) {
            }
            WaSkip(*area, 0, GoMode::FromLast);
            NdxSeek(*area, IndexKey::Text("N5"));
            WaCloseTable(std::move(area));
        });
    }
};

TEST_F(Faults, DamagedTableHeadersAreRefused)
{
    struct Case
    {
        std::size_t offset;
        std::uint8_t value;
        AdlCode code;
    };
    const Case cases[] = {
        {0, 0x05, kAdlErrNotATable},  // version
        {8, 0x60, kAdlErrBadHeader},  // header length without its end byte
        {10, 0x30, kAdlErrBadHeader}, // record length against the widths
        {4, 0xFF, kAdlErrBadHeader},  // record count beyond the file
        {48, 0xFF, kAdlErrBadHeader}, // a column's width
    };
    const std::string table = MakeIndexed(40);
    const std::vector<char> good = Bytes(table);
    for (const Case& c : cases) {
        std::vector<char> bad = good;
        bad[c.offset] = static_cast<char>(c.value);
        WriteBytes(table, bad);
        EXPECT_EQ(CodeOf([&] { WaOpenTable(table, 0, false); }), c.code) << c.offset;
        EXPECT_TRUE(Unlocked(table));
    }
}

TEST_F(Faults, DamagedIndexesAreRefused)
{
    const std::string table = MakeIndexed(300); // K = 28: a root over leaves
    const std::string index = Path("name.ndx");
    const std::vector<char> good = Bytes(index);
    const std::uint32_t root = LeGet32(reinterpret_cast<const std::uint8_t*>(good.data()));
    struct Case
    {
        std::size_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0, 9999},                // root beyond the block count
        {4, 9999},                // block count beyond the file
        {12, 0},                  // key length
        {14, 200},                // keys per block
        {root * 512, 200},        // a node's key count
        {root * 512 + 4, 0},      // a child link that makes the root a leaf with bad records
        {root * 512 + 4, root},   // a child link to the node itself
        {root * 512 + 4, 0xFFFF}, // a child link beyond the file
        {1 * 512 + 8, 0xFFFFFF},  // a leaf's record beyond the table
    };
    EXPECT_EQ(WalkCode(table), 0);
    for (const Case& c : cases) {
        std::vector<char> bad = good;
        LePut32(reinterpret_cast<std::uint8_t*>(bad.data() + c.offset), c.value);
        WriteBytes(index, bad);
        EXPECT_EQ(WalkCode(table), kAdlErrBadIndex) << c.offset;
        EXPECT_TRUE(Unlocked(table));
        EXPECT_TRUE(Unlocked(index));
    }
}

TEST_F(Faults, AFailedReadIsRaisedAgainOnRetry)
{
    const std::string table = MakeIndexed(300);
    auto area = WaOpenTable(table, 0, true);
    NdxOpenOrder(*area, Path("name.ndx"), 1);
    ::truncate(Path("name.ndx").c_str(), 512); // the nodes are gone under the open order
    EXPECT_EQ(CodeOf([&] { WaSkip(*area, 1, GoMode::Absolute); }), kAdlErrShortRead);
    EXPECT_EQ(CodeOf([&] { WaSkip(*area, 1, GoMode::Absolute); }), kAdlErrShortRead);
}

TEST_F(Faults, KeysOfVaryingLengthArePaddedOrCutToTheKeyLength)
{
    const std::string path = Path("Trim.dbf");
    const FieldDescriptor columns[] = {{"NAME", 'C', 12, 0, 0}};
    WaCreateTable(path, columns);
    auto area = WaOpenTable(path, 0, false);
    for (const char* name : {"MIDDLE", "A", "VERYLONGNAME", "BB"}) {
        WaAppendBlank(*area);
        WaPutField(*area, 0, Text(name));
    }
    WaGo(*area, 1, GoMode::Absolute); // the key length comes from "MIDDLE": 6
    ASSERT_EQ(NdxBuild(*area, Path("trim.ndx"), "TRIM(NAME)", kAnySlot, nullptr), 1);
    WaAppendBlank(*area);
    WaPutField(*area, 0, Text("ZZZZZZZZZ")); // longer than the key: cut
    NdxReindexAll(*area, nullptr);
    EXPECT_EQ(NdxOrderInfo(*area, 1)->keyLength, 6); // the reindex keeps the length
    std::vector<std::string> keys;
    for (WaSkip(*area, 1, GoMode::Absolute); WaState(*area) != PositionState::EndOfFile;
         WaSkip(*area, 1, GoMode::Relative))
        keys.push_back(NdxCurrentKey(*area)->key);
    EXPECT_EQ(keys, (std::vector<std::string>{"A     ", "BB    ", "MIDDLE", "VERYLO", "ZZZZZZ"}));
    WaCloseTable(std::move(area));
}

// A Cancel stops the build and leaves no index behind: part way through, and also at the last
// report (100 percent), which comes before the new file takes the index's name.
TEST_F(Faults, ACancelledBuildLeavesNoFile)
{
    struct Case
    {
        int records;
        std::function<bool(int calls, double percent)> goOn;
    };
    const Case cases[] = {
        {1000, [](int calls, double) { return calls < 3; }},
        {10, [](int, double percent) { return percent < 100; }},
    };
    for (const Case& c : cases) {
        const std::string table = MakeIndexed(c.records);
        auto area = WaOpenTable(table, 0, false);
        int calls = 0;
        double last = 0;
        const BuildProgress progress = [&](std::string_view, double percent) {
            last = percent;
            return c.goOn(++calls, percent);
        };
        EXPECT_EQ(CodeOf([&] { NdxBuild(*area, Path("Cancelled.ndx"), "NAME", kAnySlot, progress); }),
                  kAdlErrCancelled)
            << c.records;
        EXPECT_FALSE(std::filesystem::exists(Path("Cancelled.ndx"))) << c.records << " at " << last;
        EXPECT_FALSE(NdxOrderInfo(*area, 1));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_))
            ++files;
        EXPECT_EQ(files, 2u); // the table and the order made before
        WaCloseTable(std::move(area));
    }
}

TEST_F(Faults, BuildsThatDoNotFitTheSortMemoryMergeRuns)
{
    const std::string table = MakeIndexed(5000);
    const std::vector<char> inMemory = Bytes(Path("name.ndx"));
    NdxSetSortMemory(20000); // about 700 keys a run
    auto area = WaOpenTable(table, 0, false);
    NdxReindexAll(*area, nullptr);
    WaCloseTable(std::move(area));
    NdxSetSortMemory(std::size_t{256} << 20);
    EXPECT_EQ(Bytes(Path("name.ndx")), inMemory);
}

} // namespace
