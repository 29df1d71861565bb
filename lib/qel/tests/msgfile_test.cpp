/*
 * Opens compiled text files and checks lookups, the refusal of damaged files and the formatting of
 * texts. Most tests compile their own source with msgc, open the result and look numbers up; the
 * damage tests then change bytes at known offsets. One open text file serves the whole program, so
 * TearDown reopens the system file whatever a test left open. Failed lookups give an empty text
 * and set the pending error, which tests clear before checking a second failure.
 */
#include "msgc_support.h"
#include "qel/error.h"
#include "qel/message.h"

#include <gtest/gtest.h>
#include <messages/qel.h>
#include <sstream>

namespace {

std::string SystemTextFile()
{
    return std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX";
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MessageFile : public testing::Test
{
protected:
    void SetUp() override { ErrReset(); }
    void TearDown() override
    {
        ErrReset();
        // Later tests in the same program rely on the system texts. This also runs before dir_ is
        // destroyed, so the test's own file is no longer the open one when it is deleted.
        ASSERT_EQ(MsgFileOpen(SystemTextFile()), MsgFileResult::Ok);
    }

    /// Compiles a source into a text file of this test.
    std::string Compile(const std::string& source)
    {
        // Call it once per test: the directory is named after the test, and replacing dir_
        // destroys the previous owner of that same directory.
        dir_ =
            std::make_unique<MsgcFixtureDir>(testing::UnitTest::GetInstance()->current_test_info()->name());
        const MsgcRun run = dir_->Run({dir_->Write("t.msg", source)});
        EXPECT_EQ(run.status, 0) << run.output;
        return dir_->TextFile().string();
    }

    std::unique_ptr<MsgcFixtureDir> dir_;
};

} // namespace

TEST_F(MessageFile, TheBuiltFileHoldsTheErrorPathTexts)
{
    ASSERT_EQ(MsgFileOpen(SystemTextFile()), MsgFileResult::Ok);
    EXPECT_EQ(MsgText(kMsgErrHeadingError), "Error:");
    EXPECT_EQ(MsgText(kMsgErrArgLong), "%ld");
    EXPECT_EQ(MsgText(kMsgErrText999).substr(0, 4), "999 ");
}

TEST_F(MessageFile, LookupsAreIndependentCopies)
{
    const std::string path =
        Compile("256 A " + std::string(255, 'a') + "\n257 B " + std::string(200, 'b') + "\n");
    ASSERT_EQ(MsgFileOpen(path), MsgFileResult::Ok);
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) // well past what a 2048-byte ring would hold
        texts.push_back(MsgText(MessageNumber{static_cast<std::uint16_t>(256 + i % 2)}));
    // Compared only after all 40 lookups, about 9100 bytes of text, so that a reused buffer would
    // show up as a changed early entry.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(texts[i], i % 2 == 0 ? std::string(255, 'a') : std::string(200, 'b'));
}

TEST_F(MessageFile, MissingGroupGivesEmptyTextAndError407)
{
    // The file has groups 1 and 3 only; 512 belongs to group 2, which does not exist.
    ASSERT_EQ(MsgFileOpen(Compile("256 A a\n768 C c\n")), MsgFileResult::Ok);
    EXPECT_EQ(MsgText(MessageNumber{512}), "");
    EXPECT_EQ(ErrCodeFull(), kErrNoMessage);
    EXPECT_EQ(ErrGetInfo().detailText, "512");
    // Cleared so that the next check sees a new error and not the one above.
    ErrSet(ErrorCode{0});
    // Cut to 16 bits this number would be 256 and find "a"; it must be refused instead.
    EXPECT_EQ(MsgLookup(0x10000 + 256), "") << "no group above 65535";
    EXPECT_EQ(ErrCodeFull(), kErrNoMessage);
}

TEST_F(MessageFile, IndexesBeyondAGroupReadOnOrEnd)
{
    ASSERT_EQ(MsgFileOpen(Compile("256 A a\n257 B b\n512 C c\n")), MsgFileResult::Ok);
    // Group 1 starts at item 0, so 258 leads to item 0 + 2, which is the first of group 2. 513
    // leads to item 2 + 1 = 3, past the three items. Neither sets an error.
    EXPECT_EQ(MsgText(MessageNumber{258}), "c") << "the next group's first text";
    EXPECT_EQ(MsgText(MessageNumber{513}), "") << "beyond the item index";
    EXPECT_EQ(ErrCode(), 0);
}

TEST_F(MessageFile, DamagedFilesAreRefusedAndTheOldTextsStay)
{
    ASSERT_EQ(MsgFileOpen(Compile("256 A alpha\n257 B beta\n")), MsgFileResult::Ok);
    const std::string good = Read(dir_->TextFile());
    auto variant = [&](const std::string& bytes) { return dir_->Write("variant.ltx", bytes).string(); };
    std::string wrongCount = good;
    // Byte 10 is the low byte of the item count, which becomes 127 instead of 2.
    wrongCount[10] = '\x7F'; // more items than the file holds
    std::string wrongOffset = good;
    // 14 header bytes, one group record and one item record lead to byte 20; 0x40 there means 64
    // units of 4, or 256 bytes into the pool.
    wrongOffset[14 + 3 + 3] = '\x40'; // second item's offset far behind the pool
    const struct
    {
        std::string bytes;
        MsgFileResult result;
    } cases[] = {
        {"", MsgFileResult::BadSignature},
        {"TXE", MsgFileResult::BadSignature},
        {"TEXT" + good.substr(4), MsgFileResult::BadSignature},
        {good.substr(0, 10), MsgFileResult::Damaged},
        {good.substr(0, good.size() - 4), MsgFileResult::Damaged},
        {wrongCount, MsgFileResult::Damaged},
        {wrongOffset, MsgFileResult::Damaged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MsgFileOpen(variant(c.bytes)), c.result) << c.bytes.size();
        // Checked after each refusal: a failed open must not disturb the texts already loaded.
        EXPECT_EQ(MsgText(MessageNumber{257}), "beta");
    }
    EXPECT_EQ(MsgFileOpen((dir_->TextFile().parent_path() / "none.ltx").string()), MsgFileResult::CannotOpen);
}

TEST_F(MessageFile, UnsortedGroupsAreDamage)
{
    std::string bytes = Read(Compile("256 A a\n512 B b\n"));
    // Group records are 3 bytes long and begin with the key, so only the keys change places,
    // giving 2 before 1.
    std::swap(bytes[14], bytes[17]); // swap the two group keys
    EXPECT_EQ(MsgFileOpen(dir_->Write("swapped.ltx", bytes).string()), MsgFileResult::Damaged);
}

TEST_F(MessageFile, WithoutAFileEveryLookupIsError407)
{
    MsgFileClose();
    EXPECT_EQ(MsgText(kMsgErrHeadingError), "");
    EXPECT_EQ(ErrCodeFull(), kErrNoMessage);
    // Removes the error of the failed lookup, so that the next one set is the one examined.
    ErrSet(ErrorCode{0});
    ErrSet(ErrorCode{41364}, std::string("kept"), ErrArgKind::Text);
    EXPECT_EQ(ErrGetInfo().detailText, "kept") << "a missing format still shows the argument";
}

TEST(MsgFormat, PrintfTextsAreCheckedAgainstTheirArguments)
{
    EXPECT_EQ(MsgFormat("%ld items", std::int32_t{-3}), "-3 items");
    // The argument counts as 32 bits even where long has 64, which would give sixteen f's.
    EXPECT_EQ(MsgFormat("%lx", std::int32_t{-1}), "ffffffff") << "%ld means 32 bits";
    EXPECT_EQ(MsgFormat("%5.1f%%", 12.345), " 12.3%");
    EXPECT_EQ(MsgFormat("%s at %s:%d.", std::string("a"), std::string("b.cpp"), 7), "a at b.cpp:7.");
    EXPECT_EQ(MsgFormat("%d and %d", 1), "%d and %d") << "too few arguments: unformatted";
    EXPECT_EQ(MsgFormat("%d", std::string("text")), "%d") << "a mismatch: unformatted";
    // An inserted text is not scanned again, so its %d stays as it is.
    EXPECT_EQ(MsgFormat("100%% %s", std::string("%d")), "100% %d");
}
