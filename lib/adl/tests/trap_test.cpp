// Trap frames, error texts, the untrapped path, the string pool and the counted allocator.
#include "adl/error.h"
#include "adl/pool.h"
#include "fixture.h"
#include "platform/msgbox.h"
#include "qel/shell.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

using Traps = AdlTest;

// The inner frame accepts only kAdlErrType, so the other code unwinds through it to the outer
// frame. That also leaves the outer lambda, which is why ADD_FAILURE is reached only if the inner
// frame wrongly takes the error.
TEST_F(Traps, AFilteredFrameLetsOtherCodesPassOutward)
{
    std::optional<AdlError> inner;
    const std::optional<AdlError> outer = AdlTrap([&] {
        inner = AdlTrap([] { AdlRaise(kAdlErrUnavailable, "not here"); }, kAdlErrType);
        ADD_FAILURE() << "the inner frame took a code it filters out";
    });
    EXPECT_FALSE(inner);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Code(), kAdlErrUnavailable);
    EXPECT_EQ(outer->Message(), "not here");
    // The matching case: the same filter takes the code it names.
    const std::optional<AdlError> taken = AdlTrap([] { AdlRaiseCode(kAdlErrType); }, kAdlErrType);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Code(), kAdlErrType);
    // Both the frame that was passed over and the frames that took an error must be gone by now.
    EXPECT_EQ(AdlTrapDepth(), 0u);
}

TEST_F(Traps, AFrameThatTookAnErrorPassesTheNextOneOutward)
{
    const std::optional<AdlError> outer = AdlTrap([] {
        // Declared outside the try block, so it is still alive while the handler runs.
        AdlTrapFrame frame;
        try {
            AdlRaiseCode(kAdlErrType);
        } catch (const AdlError& error) {
            // Owns is asked first because the frame must have taken the first error before the
            // second is raised. A frame that stayed in charge would claim the second error too,
            // and it would not arrive at the outer AdlTrap.
            ASSERT_TRUE(frame.Owns(error));
            AdlRaiseCode(kAdlErrNotDate); // raised while the frame is still the innermost
        }
    });
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Code(), kAdlErrNotDate);
}

TEST_F(Traps, MessagesAreCutAndTextsComeFromTheirTables)
{
    // A hundred characters are more than a message may hold, so exactly kAdlMessageMax of them
    // remain.
    const std::optional<AdlError> error = AdlTrap([] { AdlRaise(kAdlErrInternal, std::string(100, 'x')); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message().size(), kAdlMessageMax);
    // Small codes are errno values and take their text from the C library.
    EXPECT_EQ(AdlErrorText(2), std::strerror(2));
    EXPECT_EQ(AdlErrorText(kAdlErrTextTooLong), "A text would be longer than 255 characters.");
    // A code without a table entry still gets a text, with the code in hexadecimal.
    EXPECT_EQ(AdlErrorText(0x5A5A), "Unknown exception: 5A5A");
    EXPECT_TRUE(AdlIsKnownCode(0x301B));
    EXPECT_TRUE(AdlIsKnownCode(kAdlErrPattern));
    EXPECT_FALSE(AdlIsKnownCode(0x4011));
    // Every text of the table fits the 63 characters of the error-text buffer.
    for (AdlCode code = 0x1000; code < 0x5000; ++code)
        if (AdlIsKnownCode(code)) {
            EXPECT_LE(AdlErrorText(code).size(), 63u) << std::hex << code;
            EXPECT_FALSE(AdlErrorText(code).empty()) << std::hex << code;
        }
}

TEST_F(Traps, TheEnginesCodesShareTheTableAndErrnoStaysInTheRunTimeRange)
{
    for (AdlCode code :
         {kAdlErrShortRead,     kAdlErrNumberTooWide,  kAdlErrNoWorkArea,      kAdlErrNoField,
          kAdlErrWrongType,     kAdlErrBadTypeLetter,  kAdlErrBadHeader,       kAdlErrPathInvalid,
          kAdlErrBadMode,       kAdlErrBeforeFirst,    kAdlErrNoFreeSlot,      kAdlErrSlotTaken,
          kAdlErrNoIndex,       kAdlErrBadIndex,       kAdlErrBadOrder,        kAdlErrNotInOrder,
          kAdlErrOldKeyKept,    kAdlErrKeyExprTooLong, kAdlErrNotATable,       kAdlErrBadKeyLength,
          kAdlErrBadColumnType, kAdlErrBadColumnName,  kAdlErrDuplicateColumn, kAdlErrBadWidth,
          kAdlErrBadDecimals,   kAdlErrNoSwapDir})
        EXPECT_TRUE(AdlIsKnownCode(code)) << std::hex << code;
    struct ErrnoCase
    {
        int number;
        AdlCode code;
    };
    // ENOENT is kept as the code, while 0, which is no error at all, and EDQUOT both come out as
    // EIO.
    for (const ErrnoCase c : {ErrnoCase{ENOENT, ENOENT}, ErrnoCase{0, EIO}, ErrnoCase{EDQUOT, EIO}}) {
        const std::optional<AdlError> error = AdlTrap([&] {
            // Set directly before the raise, so that no other call can change errno in between.
            errno = c.number;
            AdlRaiseErrno("x");
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), c.code) << c.number;
    }
}

TEST_F(Traps, AnUntrappedErrorShowsItsBoxAndEndsTheProgram)
{
    // Thrown in place of ending the process. It is a type of its own, so a handler for AdlError
    // does not catch it.
    struct Ended
    {
        int code;
    };
    // The box's responder and the shell's exit, put back however the test ends.
    struct Restore
    {
        Restore(MsgBoxResponder oldResponder, QelShell oldShell)
            : responder(std::move(oldResponder)), shell(std::move(oldShell))
        {
        }
        // A copy would put the old responder and shell back a second time, when it is destroyed.
        Restore(const Restore&) = delete;
        Restore& operator=(const Restore&) = delete;
        MsgBoxResponder responder;
        QelShell shell;
        ~Restore()
        {
            QelSetShell(shell);
            MsgBoxSetResponder(responder);
        }
    };
    MsgBoxRequest shown;
    QelShell shell;
    // The exit function must not return to AdlRaise; throwing unwinds to the catch below and
    // carries the exit code along.
    shell.exit = [](int code) { throw Ended{code}; };
    // Both setters return the previous setting, which goes straight into the guard. The guard is
    // declared after shown, so the responder that refers to shown is taken out before shown is
    // destroyed.
    const Restore restore(MsgBoxSetResponder([&](const MsgBoxRequest& request) {
                              shown = request;
                              return MsgBoxAnswer::Ok;
                          }),
                          QelSetShell(shell));
    try {
        AdlRaise(kAdlErrNotDate, "12/xx");
        ADD_FAILURE() << "AdlRaise returned";
    } catch (const Ended& ended) {
        EXPECT_EQ(ended.code, 1);
    }
    EXPECT_EQ(shown.caption, "Untrapped Database Error");
    EXPECT_EQ(shown.text, "Error: " + AdlErrorText(kAdlErrNotDate) + "\nMessage: 12/xx");
    EXPECT_EQ(shown.style & MsgBoxStyle::IconMask, MsgBoxStyle::IconStop);
}

// AdlEvaluate reports failure through its error argument instead of raising, so each frame it
// pushes must be popped on the failing path as well. EVAL('1/') holds its faulty expression inside
// a string, so the outer text itself is well formed.
TEST_F(Traps, EvaluationErrorsNeverLeaveAFramePushed)
{
    for (const char* text : {"1+", "SQRT(-1)", "EVAL('1/')", "TYPE(1)", "NOSUCH"}) {
        AdlCode error = 0;
        std::string message;
        AdlEvaluate(text, nullptr, nullptr, error, &message);
        EXPECT_NE(error, 0) << text;
        EXPECT_EQ(AdlTrapDepth(), 0u) << text;
    }
}

using Pool = AdlTest;

TEST_F(Pool, OnlyTheLastAllocationIsGivenBack)
{
    AdlPoolReset();
    char* p = AdlPoolAlloc(10);
    AdlPoolGiveBack(p);
    // The same address again shows that the ten bytes were really returned.
    EXPECT_EQ(AdlPoolAlloc(10), p);
    char* q = AdlPoolAlloc(4);
    AdlPoolGiveBack(p); // not the last: nothing happens
    // Had p been taken back, this block would start at p or overlap q; instead it follows q's four
    // bytes.
    EXPECT_EQ(AdlPoolAlloc(4), q + 4);
    AdlPoolGiveBack(q); // the pool forgot its last allocation
    // The block at q + 4 was the latest one, so giving back q changes nothing and the next free
    // byte is 4 + 4 = 8 past q.
    EXPECT_EQ(AdlPoolAlloc(1), q + 8);
}

TEST_F(Pool, ServesRequestsLargerThanABlockAndTextsEndWithANul)
{
    AdlPoolReset();
    char* big = AdlPoolAlloc(100000);
    // Writing every byte shows that the whole request is usable, not just its first block.
    std::memset(big, 'x', 100000);
    AdlValue v;
    AdlMakeText(v, "abc");
    EXPECT_EQ(v.Chars(), "abc");
    EXPECT_EQ(std::strcmp(AdlTextZ(v), "abc"), 0);
    // In v these two characters are followed by 'c', so the NUL after "ab" cannot come from v's
    // own text: AdlTextZ has to supply it.
    const AdlValue part = AdlValue::Text(v.Chars().substr(0, 2));
    EXPECT_EQ(std::strcmp(AdlTextZ(part), "ab"), 0);
    // Three bytes hold two characters and the NUL, so the size passed to AdlCopyN includes the
    // terminator.
    char copy[3];
    AdlCopyN(copy, "abcdef", sizeof copy);
    EXPECT_STREQ(copy, "ab");
}

TEST_F(Pool, CountedBlocksAreTrackedAndAWrongFreeRaises)
{
    constexpr int kCategory = 3;
    // Later counts are compared with this snapshot, because other code may already hold blocks of
    // the category.
    const XfreeStats before = XfreeCategoryStats(kCategory);
    void* block = XfreeAlloc(100, kCategory);
    EXPECT_EQ(XfreeCategoryStats(kCategory).count, before.count + 1);
    EXPECT_EQ(XfreeCategoryStats(kCategory).total, before.total + 100);
    XfreeFree(block);
    EXPECT_EQ(XfreeCategoryStats(kCategory).count, before.count);
    // The second free of the same block must raise an error that a frame can take, not damage the
    // heap.
    const std::optional<AdlError> twice = AdlTrap([&] { XfreeFree(block); });
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->Code(), kAdlErrInternal);
    // rfind with position 0 matches only at the start, so this tests the prefix.
    EXPECT_EQ(twice->Message().rfind("Source file ", 0), 0u);
}

} // namespace
