/*
 * Tests writing, reading, updating and appending token files on a real directory. A Settings
 * object is bound to a block table, the table is passed to a file operation, and the result is
 * checked through a second Settings or through the raw bytes of the file. The fixture gives each
 * test an empty directory and a cleared error state, while a global environment supplies the
 * message texts and answers message boxes. Custom readers and writers provoke failures, early
 * stops and nested reads. Tests of failed writes also check that the old file is intact and that
 * nothing else is left beside it.
 */
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kKind = TokKindMask(TokKind::Workspace);

/// The texts of the boxes shown, answered at once.
std::vector<std::string> boxes;

/// The messages of the real system text file, and boxes answered by the test.
class Messages : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        // Without an automatic answer a failing read could wait for a user. The texts are kept so
        // that a test can check what the box said.
        MsgBoxSetResponder([](const MsgBoxRequest& request) {
            boxes.push_back(request.text);
            return MsgBoxAnswer::Ok;
        });
    }
    void TearDown() override
    {
        MsgBoxSetResponder({});
        MsgFileClose();
    }
};
// Initialising this constant registers the environment before the tests run. The pointer is not
// deleted here because GoogleTest owns it.
const testing::Environment* const kMessages = testing::AddGlobalTestEnvironment(new Messages);

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps line ends and null bytes as they are, which the byte-for-byte comparisons
    // rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next call opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

/// What a file round-trips: a double, a long text with quotes and a path with blanks and dots.
struct Settings
{
    double value[1] = {0.0};
    TokStringLists texts;
    std::int32_t counts[3] = {0, 0, 0};
};

// The entries point into s, so s must outlive the table and stay where it is. The masks are
// separate bits that let a caller choose blocks: 1 is Value, 2 is Texts, 4 is Counts, and 6 takes
// the last two. For Value and Counts, a equals the array length and must change with it.
TokBlkTable SettingsTable(Settings& s)
{
    TokBlkTable table;
    TokBlkAdd(table, {.name = "Value",
                      .reader = TOKBLK_RDOUBLE,
                      .writer = TOKBLK_WDOUBLE,
                      .data = s.value,
                      .a = 1,
                      .mask = 1,
                      .flags = 1});
    TokBlkAdd(table, {.name = "Texts",
                      .reader = TOKBLK_RSTR,
                      .writer = TOKBLK_WSTR,
                      .data = &s.texts,
                      .a = 4,
                      .mask = 2,
                      .flags = 1});
    TokBlkAdd(table, {.name = "Counts",
                      .reader = TOKBLK_RLONG_,
                      .writer = TOKBLK_WLONG_,
                      .data = s.counts,
                      .a = 3,
                      .mask = 4,
                      .flags = 1});
    return table;
}

Settings Sample()
{
    Settings s;
    s.value[0] = 1.23456789012345e-05;
    std::string label = "say \"hi\" ";
    // The start of the label is 9 characters long, so 246 letters are added to make 255.
    label += std::string(255 - label.size(), 'L');
    s.texts = {{label, "My Maps/a.b.dbf"}};
    s.counts[0] = 1;
    s.counts[1] = -2;
    s.counts[2] = 3;
    return s;
}

class TokFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("tokfile-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ErrSet(ErrorCode{0});
        boxes.clear();
    }
    void TearDown() override
    {
        // A test may take away the write permission and end before giving it back; remove_all
        // could not empty the directory then.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
        ErrSet(ErrorCode{0});
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // The order of the names is unspecified, so compare the whole list only when one file is
    // expected, as the callers do. An extra name would reveal a leftover temporary file.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

void ExpectSameSettings(const Settings& a, const Settings& b)
{
    // The comparison is exact on purpose: the digits written to the file must give back the very
    // same double.
    EXPECT_EQ(a.value[0], b.value[0]);
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(std::vector<std::int32_t>(a.counts, a.counts + 3),
              std::vector<std::int32_t>(b.counts, b.counts + 3));
}

TEST_F(TokFile, RoundTripsValuesInAnyLocale)
{
    // The German locale uses a comma as decimal sign. Number formatting that follows the locale
    // would write 1,23 and the search for the text with a point would fail.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            GTEST_FAIL() << "locale " << locale << " is not installed (scripts/setup.sh generates it)";
        Settings written = Sample();
        TokBlkTable out = SettingsTable(written);
        ASSERT_TRUE(TokFileWrite(Path("a.map"), kKind, out, nullptr, kTokAllBlocks));
        Settings read;
        TokBlkTable in = SettingsTable(read);
        ASSERT_TRUE(TokFileRead(Path("a.map"), kKind, in, nullptr, true, kTokAllBlocks));
        ExpectSameSettings(read, written);
        EXPECT_NE(ReadFile(Path("a.map")).find("1.23456789012345e-05"), std::string::npos) << locale;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Files(), std::vector<std::string>{"a.map"});
}

TEST_F(TokFile, UpdateRewritesOnlyItsBlock)
{
    // The brace inside the quotes must not count as an opening one, and the nested pair must not
    // end Other early. Either mistake would make the update miss Counts or replace the wrong
    // range.
    const std::string before = "TokVfy { 2 1 }\n"
                               "/ kept comment\n"
                               "Other { \"x { y\" { nested } } / inside\n"
                               "Counts = { 7, 8, 9 }\n"
                               "\n/ between\n"
                               "Texts { a b }\n";
    WriteFile(Path("u.map"), before);
    Settings s;
    s.counts[0] = 4;
    s.counts[1] = 5;
    s.counts[2] = 6;
    TokBlkTable table = SettingsTable(s);
    // Mask 4 selects Counts alone, so Value and Texts are not written although the table holds
    // them. The old equals sign goes with the replaced block, while the blank line and the comment
    // after it stay.
    ASSERT_TRUE(TokFileUpdate(Path("u.map"), kKind, table, nullptr, 4));
    const std::string after = ReadFile(Path("u.map"));
    const std::string expected = "TokVfy { 2 1 }\n"
                                 "/ kept comment\n"
                                 "Other { \"x { y\" { nested } } / inside\n"
                                 "Counts  { 4, 5, 6 }\n"
                                 "\n/ between\n"
                                 "Texts { a b }\n";
    EXPECT_EQ(after, expected);

    // A block the file lacks is appended after everything it holds.
    s.value[0] = 2.5;
    ASSERT_TRUE(TokFileUpdate(Path("u.map"), kKind, table, nullptr, 1));
    EXPECT_EQ(ReadFile(Path("u.map")), expected + "Value  { 2.5 }\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"u.map"});
}

TEST_F(TokFile, UpdateOfAMissingFileWritesIt)
{
    Settings s = Sample();
    TokBlkTable table = SettingsTable(s);
    ASSERT_TRUE(TokFileUpdate(Path("new.map"), kKind, table, nullptr, kTokAllBlocks));
    Settings read;
    TokBlkTable in = SettingsTable(read);
    ASSERT_TRUE(TokFileRead(Path("new.map"), kKind, in, nullptr, true, kTokAllBlocks));
    ExpectSameSettings(read, s);
}

TokResult FailingWriter(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Failed;
}

TEST_F(TokFile, FailuresKeepTheOldFileByteForByte)
{
    Settings s = Sample();
    TokBlkTable good = SettingsTable(s);
    ASSERT_TRUE(TokFileWrite(Path("keep.map"), kKind, good, nullptr, kTokAllBlocks));
    const std::string old = ReadFile(Path("keep.map"));

    TokBlkTable failingFirst;
    // The failing entry comes first and a working one follows, so a later success must not hide
    // the earlier failure.
    TokBlkAdd(failingFirst, {.name = "Broken", .writer = FailingWriter, .mask = 1, .flags = 1});
    TokBlkAdd(failingFirst,
              {.name = "Value", .writer = TOKBLK_WDOUBLE, .data = s.value, .a = 1, .mask = 1, .flags = 1});
    EXPECT_FALSE(TokFileWrite(Path("keep.map"), kKind, failingFirst, nullptr, kTokAllBlocks));
    EXPECT_FALSE(TokFileAppend(Path("keep.map"), kKind, failingFirst, nullptr, kTokAllBlocks));

    TokBlkTable failingUpdate;
    // The file already holds a Texts block, so this failure strikes while an existing block is
    // being replaced.
    TokBlkAdd(failingUpdate, {.name = "Texts", .writer = FailingWriter, .mask = 1, .flags = 1});
    EXPECT_FALSE(TokFileUpdate(Path("keep.map"), kKind, failingUpdate, nullptr, kTokAllBlocks));

    // Pooled data of unknown size does not lock: the write fails instead of leaving the block out.
    TokBlkTable unlockable = SettingsTable(s);
    TokBlkAdd(unlockable, {.name = "Pooled", .writer = TOKBLK_WDOUBLE, .a = 1, .mask = 1});
    EXPECT_FALSE(TokFileWrite(Path("keep.map"), kKind, unlockable, nullptr, kTokAllBlocks));
    EXPECT_FALSE(TokFileUpdate(Path("keep.map"), kKind, unlockable, nullptr, kTokAllBlocks));

    EXPECT_EQ(ReadFile(Path("keep.map")), old);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.map"});
}

/// Lowers the file-size limit so that writes past it fail as on a full disk (EFBIG).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write call returns an error instead.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler. In the other order a write in between
        // could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(TokFile, FailedWritesKeepTheOldFile)
{
    Settings s = Sample();
    TokBlkTable table = SettingsTable(s);
    ASSERT_TRUE(TokFileWrite(Path("full.map"), kKind, table, nullptr, kTokAllBlocks));
    const std::string old = ReadFile(Path("full.map"));

    // A small file fails when it is flushed at the close, a large one in the middle.
    TokStringLists big = {{std::string(100000, 'b')}};
    TokBlkTable large = SettingsTable(s);
    TokBlkAdd(large, {.name = "Big", .writer = TOKBLK_WSTR, .data = &big, .a = 1, .mask = 8, .flags = 1});
    {
        // The label alone has 255 characters, so even the small table exceeds 64 bytes. The limit
        // covers every file the process writes, hence the narrow scope.
        const FileSizeLimit limit(64);
        EXPECT_FALSE(TokFileWrite(Path("full.map"), kKind, table, nullptr, kTokAllBlocks));
        EXPECT_FALSE(TokFileWrite(Path("full.map"), kKind, large, nullptr, kTokAllBlocks));
        // Mask 8 selects Big, which the file lacks, so this fails on the path that adds a block to
        // the existing contents.
        EXPECT_FALSE(TokFileUpdate(Path("full.map"), kKind, large, nullptr, 8));
        EXPECT_FALSE(TokFileAppend(Path("full.map"), kKind, table, nullptr, kTokAllBlocks));
    }
    EXPECT_EQ(ErrCodeFull(), (ErrorCode{16596}));
    EXPECT_EQ(ReadFile(Path("full.map")), old);
    EXPECT_EQ(Files(), std::vector<std::string>{"full.map"});

    if (::geteuid() != 0) { // root writes into any directory
        // The file itself stays writable; only its directory is locked. The operations must fail
        // then, not fall back to overwriting the file in place.
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(TokFileWrite(Path("full.map"), kKind, table, nullptr, kTokAllBlocks));
        EXPECT_FALSE(TokFileUpdate(Path("full.map"), kKind, table, nullptr, kTokAllBlocks));
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(ReadFile(Path("full.map")), old);
    }
}

TEST_F(TokFile, DamagedFilesFailWithoutHarm)
{
    Settings s = Sample();
    TokBlkTable table = SettingsTable(s);
    ASSERT_TRUE(TokFileWrite(Path("good.map"), kKind, table, nullptr, kTokAllBlocks));
    const std::string good = ReadFile(Path("good.map"));

    struct Damage
    {
        const char* what;
        std::string bytes;
        // The result expected from TokFileRead for these bytes.
        bool reads;
    };
    // The header line is 15 characters long, so substr(15) drops it and a header without its
    // closing brace takes its place. The binary case passes the length 6 because its first byte is
    // null, which would otherwise end the string at once. Half of the good file ends within the
    // long label, inside Texts. Stray closing braces and oversized numbers do not make a read
    // fail, but a block that never closes does.
    const Damage cases[] = {
        {"truncated in a block", good.substr(0, good.size() / 2), false},
        {"header only", "TokVfy { 2 1 }\n", true},
        {"empty", "", false},
        {"garbled header", "TokVfy { 2 1 \n" + good.substr(15), false},
        {"binary header", std::string("\x00\xff{}\"\\", 6) + good, false},
        {"unbalanced open", "TokVfy { 2 1 }\nValue { 1\nTexts { a\n", false},
        {"unbalanced close", "TokVfy { 2 1 }\n} } Counts { 1 2 3 }\n", true},
        {"huge numbers",
         "TokVfy { 2 1 }\nCounts { 99999999999999999999 -99999999999999999999 x7fffffffffff }\n", true},
        {"huge list", "TokVfy { 2 1 }\nValue { " + std::string(200000, '9') + " 1 2 3 }\n", true},
        {"cut inside a string", "TokVfy { 2 1 }\nTexts { \"never closed", false},
        {"trailing backslash", "TokVfy { 2 1 }\nTexts { a\\", false},
    };
    for (const Damage& d : cases) {
        WriteFile(Path("bad.map"), d.bytes);
        Settings read;
        TokBlkTable in = SettingsTable(read);
        EXPECT_EQ(TokFileRead(Path("bad.map"), kKind, in, nullptr, false, kTokAllBlocks), d.reads) << d.what;
        // Clears the error a failed read may have left, so that the update starts from a clean
        // state.
        ErrSet(ErrorCode{0});
        const bool updated = TokFileUpdate(Path("bad.map"), kKind, in, nullptr, 4);
        // Whether the update succeeds is left open for each case; the rule is that a failed one
        // must not change a byte.
        if (!updated) {
            EXPECT_EQ(ReadFile(Path("bad.map")), d.bytes) << d.what;
        }
        ErrSet(ErrorCode{0});
    }
    Settings read;
    TokBlkTable in = SettingsTable(read);
    WriteFile(Path("bad.map"),
              "TokVfy { 2 1 }\nCounts { 99999999999999999999 -99999999999999999999 x7fffffffffff }\n");
    ASSERT_TRUE(TokFileRead(Path("bad.map"), kKind, in, nullptr, false, kTokAllBlocks));
    // Decimal numbers beyond 32 bits stop at the nearest limit. The hexadecimal one is not
    // clamped: the low 32 bits of x7fffffffffff are all ones, which read as -1.
    EXPECT_EQ(read.counts[0], 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // negated from a literal.
    EXPECT_EQ(read.counts[1], -2147483647 - 1);
    EXPECT_EQ(read.counts[2], -1);

    WriteFile(Path("bad.map"), "TokVfy { 2 1 }\nTexts { a\n");
    // Drops the boxes of the damage cases, so the last one must come from this read.
    boxes.clear();
    EXPECT_FALSE(TokFileRead(Path("bad.map"), kKind, in, nullptr, false, kTokAllBlocks));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("\"Texts\""), std::string::npos) << boxes.back();
}

TokResult StoppingReader(TokStream& in, void*, TokParam, TokParam, int, void*)
{
    // Moves past the block before stopping, so the stop comes from the result and not from an
    // unread block.
    TokSkipBlock(in);
    return TokResult::Stop;
}

// Needs a vector of int as data and notes the instance number before skipping, so even a block
// that fails to close is recorded. The Absent entries have no vector and must therefore match
// nothing in the file.
TokResult CountingReader(TokStream& in, void* data, TokParam, TokParam, int instance, void*)
{
    static_cast<std::vector<int>*>(data)->push_back(instance);
    return TokSkipBlock(in) ? TokResult::Ok : TokResult::Failed;
}

TEST_F(TokFile, ReadsStopWhereTheySay)
{
    WriteFile(Path("r.map"), "TokVfy { 2 1 }\n"
                             "Many { } Once { } Once { } Many { { } }\n"
                             "Stop { } Many { }\n");
    std::vector<int> many, once;
    TokBlkTable table;
    // Two entries the file lacks, so that the read does not end for having read enough blocks.
    TokBlkAdd(table, {.name = "AbsentA", .reader = CountingReader, .mask = 8, .flags = 1});
    TokBlkAdd(table, {.name = "AbsentB", .reader = CountingReader, .mask = 8, .flags = 1});
    // The table says many and ONCE where the file says Many and Once, so names match regardless of
    // case. With maxInstances 5 both early Many blocks arrive, as 0 and 1; ONCE sets no maximum
    // and gets only its first block.
    TokBlkAdd(
        table,
        {.name = "many", .reader = CountingReader, .data = &many, .maxInstances = 5, .mask = 1, .flags = 1});
    TokBlkAdd(table, {.name = "ONCE", .reader = CountingReader, .data = &once, .mask = 2, .flags = 1});
    TokBlkAdd(table, {.name = "Stop", .reader = StoppingReader, .mask = 4, .flags = 1});
    // Stop ends the read with false. The Many after it is not delivered, so many holds two numbers
    // and not three.
    EXPECT_FALSE(TokFileRead(Path("r.map"), kKind, table, nullptr, false, kTokAllBlocks));
    EXPECT_EQ(many, (std::vector<int>{0, 1}));
    EXPECT_EQ(once, (std::vector<int>{0}));

    // With the mask of one block the read ends right after it: the damaged tail is never read.
    WriteFile(Path("r.map"), "TokVfy { 2 1 }\nOnce { } Stop { } Many { { {\n");
    once.clear();
    many.clear();
    EXPECT_TRUE(TokFileRead(Path("r.map"), kKind, table, nullptr, true, 2));
    EXPECT_EQ(once, (std::vector<int>{0}));
    EXPECT_TRUE(many.empty());

    // Nothing found that was asked for: the full mask fails, a partial one succeeds.
    WriteFile(Path("r.map"), "TokVfy { 2 1 }\nElse { }\n");
    EXPECT_FALSE(TokFileRead(Path("r.map"), kKind, table, nullptr, true, kTokAllBlocks));
    EXPECT_TRUE(TokFileRead(Path("r.map"), kKind, table, nullptr, true, 2));
    EXPECT_FALSE(TokFileRead(Path("missing.map"), kKind, table, nullptr, false, kTokAllBlocks));
}

TEST_F(TokFile, AppendedPartsReadAsOneFile)
{
    Settings first = Sample();
    TokBlkTable table = SettingsTable(first);
    ASSERT_TRUE(TokFileWrite(Path("a.map"), kKind, table, nullptr, 1));
    ASSERT_TRUE(TokFileAppend(Path("a.map"), kKind, table, nullptr, 6));
    // The search starts at 1 to pass over the header at position 0. A second hit shows that the
    // append wrote its own header, which the read below must get past.
    EXPECT_EQ(ReadFile(Path("a.map")).find("TokVfy", 1) != std::string::npos, true);
    Settings read;
    TokBlkTable in = SettingsTable(read);
    ASSERT_TRUE(TokFileRead(Path("a.map"), kKind, in, nullptr, true, kTokAllBlocks));
    ExpectSameSettings(read, first);
}

/// A reader that reads a companion file while its own file is being read.
TokResult CompanionReader(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    std::vector<std::string> names;
    // The check for an empty list protects names[0] below.
    if (!TokReadStrings(in, names, 1) || names.empty())
        return TokResult::Failed;
    // The name is taken relative to the directory of the file being read, not to the working
    // directory.
    const fs::path companion = fs::path(in.Path()).parent_path() / names[0];
    Settings& nested = *static_cast<Settings*>(data);
    TokBlkTable table = SettingsTable(nested);
    return TokFileRead(companion.string(), kKind, table, nullptr, true, kTokAllBlocks) ? TokResult::Ok
                                                                                       : TokResult::Failed;
}

TEST_F(TokFile, OperationsNest)
{
    Settings companion = Sample();
    TokBlkTable companionTable = SettingsTable(companion);
    ASSERT_TRUE(TokFileWrite(Path("companion.lyr"), kKind, companionTable, nullptr, kTokAllBlocks));
    // Link stands before Counts, so the outer read has to go on correctly after the nested one.
    // The 6 checked at the end proves it, as the companion has 3 in that place.
    WriteFile(Path("main.map"), "TokVfy { 2 1 }\nLink { companion.lyr }\nCounts { 4 5 6 }\n");
    Settings nested, outer;
    TokBlkTable table = SettingsTable(outer);
    TokBlkAdd(table, {.name = "Link", .reader = CompanionReader, .data = &nested, .mask = 8, .flags = 1});
    ASSERT_TRUE(TokFileRead(Path("main.map"), kKind, table, nullptr, true, kTokAllBlocks));
    ExpectSameSettings(nested, companion);
    EXPECT_EQ(outer.counts[2], 6);
}

} // namespace
