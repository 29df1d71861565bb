/*
 * Covers the resource log, which collects release operations and runs them newest first when it is
 * destroyed, together with the task's argument list and the byte search. Releases are observed
 * through a shared list that the callbacks append to, so each test that uses it empties it first.
 * WarningCounter stands in for the user at message boxes and turns the warnings about misuse into
 * numbers that can be compared.
 */
#include "platform/msgbox.h"
#include "qel/error.h"
#include "sys/memfind.h"
#include "sys/rlog.h"
#include "sys/task.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The callbacks are plain functions with nowhere to keep state, so the list they write to has to
// be reachable from anywhere.
std::vector<RlogValue>& Released()
{
    static std::vector<RlogValue> released;
    return released;
}

void Record(RlogValue value)
{
    Released().push_back(value);
}

void RecordCall()
{
    // A call without a value has nothing to record; 999 marks its place in the order.
    Released().push_back(999);
}

/// Counts the internal warnings (the boxes of error 32769) while it lives.
class WarningCounter
{
public:
    WarningCounter()
    {
        ErrReset();
        // The responder holds a pointer to this object, so the destructor must take it out again
        // before the object is gone.
        MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            // The tag is nine characters long, so the line number begins at offset 9 behind it.
            // Boxes without the tag are answered but not counted.
            if (const auto at = request.text.find("rlogetrp:"); at != std::string::npos) {
                ++warnings;
                lines.push_back(std::stoi(request.text.substr(at + 9)));
            }
            return MsgBoxAnswer::Ok;
        });
    }
    ~WarningCounter()
    {
        MsgBoxSetResponder({});
        ErrReset();
    }
    int warnings = 0;
    std::vector<int> lines; // the line each warning names
};

} // namespace

TEST(ResourceLog, ReleasesNewestFirstWithEachOperation)
{
    Released().clear();
    // The release for an operation is shared by all logs, which is why the test removes it again
    // at the end.
    RlogSetRelease(RlogOp::MemFree, Record);
    ResourceLog* log = RlogCreate(3000, 3000, 0);
    ASSERT_NE(log, nullptr);
    RlogPush(log, RlogOp::CallWithValue, 1, Record);
    RlogPushCall(log, RecordCall);
    RlogPushOne(log, RlogOp::MemFree, 3);
    RlogPushOne(log, RlogOp::DestroyWindow, 4); // no release installed: nothing happens
    EXPECT_EQ(RlogCount(log), 4);
    RlogDestroy(log);
    // Value 4 was pushed last but has no release, so the list starts with 3.
    EXPECT_EQ(Released(), (std::vector<RlogValue>{3, 999, 1}));
    RlogSetRelease(RlogOp::MemFree, nullptr);
}

TEST(ResourceLog, MisuseWarnsAndIsIgnored)
{
    WarningCounter counter;
    Released().clear();
    // A capacity of zero is valid and gives a log that refuses its first entry with a warning.
    ResourceLog* empty = RlogCreate(0, 0, 0);
    ASSERT_NE(empty, nullptr);
    RlogPush(empty, RlogOp::CallWithValue, 1, Record);
    EXPECT_EQ(RlogCount(empty), 0);
    EXPECT_EQ(counter.warnings, 1);
    RlogDestroy(empty);

    // Room for two entries and no growth: the third push warns and is dropped, while the first two
    // stay.
    ResourceLog* full = RlogCreate(2, -1, 0);
    for (RlogValue v = 1; v <= 3; ++v)
        RlogPush(full, RlogOp::CallWithValue, v, Record);
    EXPECT_EQ(counter.warnings, 2);
    RlogDestroy(full);
    EXPECT_EQ(Released(), (std::vector<RlogValue>{2, 1})) << "a full log releases all it holds";

    RlogPushOne(nullptr, RlogOp::CloseFile, 0);
    RlogDestroy(nullptr);
    EXPECT_EQ(counter.warnings, 4);
    EXPECT_EQ(counter.lines, (std::vector<int>{1349, 1349, 1346, 892}))
        << "full, full, null push, null destroy";

    // A negative capacity selects a default instead of failing, and a hundred entries go in
    // without a new warning.
    ResourceLog* defaulted = RlogCreate(-5, 0, 0);
    for (RlogValue v = 0; v < 100; ++v)
        RlogPush(defaulted, RlogOp::CallWithValue, v, Record);
    EXPECT_EQ(RlogCount(defaulted), 100);
    EXPECT_EQ(counter.warnings, 4);
    RlogDestroy(defaulted);
}

TEST(ResourceLog, ClosesStreamsAndDescriptors)
{
    int streamPipe[2], filePipe[2];
    ASSERT_EQ(pipe(streamPipe), 0);
    ASSERT_EQ(pipe(filePipe), 0);
    std::FILE* stream = fdopen(streamPipe[1], "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("buffered", stream); // reaches the pipe only when the stream is closed
    ResourceLog* log = RlogCreate(2, 0, 0);
    RlogPushOne(log, RlogOp::CloseStream, reinterpret_cast<RlogValue>(stream));
    RlogPushOne(log, RlogOp::CloseFile, static_cast<RlogValue>(filePipe[1]));
    RlogDestroy(log);
    char buffer[16] = {};
    EXPECT_EQ(read(streamPipe[0], buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer), "buffered");
    // A read returns 0 only when no write end is open any more. Had the log left one open, this
    // would block instead of failing.
    EXPECT_EQ(read(streamPipe[0], buffer, sizeof buffer), 0) << "end of file: the stream is closed";
    EXPECT_EQ(read(filePipe[0], buffer, sizeof buffer), 0) << "end of file: the descriptor is closed";
    close(streamPipe[0]);
    close(filePipe[0]);
}

TEST(Task, ArgumentListIsBuiltOnce)
{
    SysTaskReset();
    // A call without arguments does not count as the first one, so the list can still be built
    // afterwards.
    EXPECT_FALSE(SysRegisterApp(0, nullptr).built);
    const char* first[] = {"tavor", "-k{cr}", "my map.prj"};
    const SysArgumentList& list = SysRegisterApp(3, first);
    EXPECT_TRUE(list.built);
    EXPECT_EQ(list.joined, "tavor -k{cr} my map.prj");
    // Once built the list is fixed: later arguments are ignored until the reset.
    const char* second[] = {"other"};
    EXPECT_EQ(SysRegisterApp(1, second).arguments,
              (std::vector<std::string>{"tavor", "-k{cr}", "my map.prj"}));
    SysTaskReset();
}

TEST(MemFindByte, FindsWithinTheCountOnly)
{
    const std::array<std::uint8_t, 4> bytes{5, 7, 9, 11};
    EXPECT_EQ(MemFindByte(std::span(bytes).first(0), 5), -1);
    EXPECT_EQ(MemFindByte(std::span(bytes).first(3), 9), 2);
    EXPECT_EQ(MemFindByte(std::span(bytes).first(3), 11), -1) << "just behind the count";
    EXPECT_EQ(MemFindByte(bytes, 7), 1);
}
