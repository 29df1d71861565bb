// The script session's services over a real map database: layer references and their checks, the
// table structure, nesting and the state word, the conversions, the argument cells and the
// request body's treatment of modes and errors.
#include "cmd/args.h"
#include "cmd/hosterror.h"
#include "cmd/layerref.h"
#include "cmd/session.h"
#include "qel/error.h"
#include "qel/key.h"
#include "session_fixture.h"
#include "shell/lifecycle.h"

#include <array>
#include <string>

namespace {

using ScriptSessionTest = ScriptSessionFixture;

TEST_F(ScriptSessionTest, OneSessionAtATimeAndOnlyItsOwnAddressEndsIt)
{
    EXPECT_EQ(ScmdSessionCreate(*db_, context_), nullptr);
    ScriptSession other;
    EXPECT_EQ(ScmdSessionDestroy(&other), -1);
    EXPECT_EQ(ScmdSession(), session_);
}

TEST_F(ScriptSessionTest, NestingCountsWholeCallsAndFlagsLeaveTheDepthAlone)
{
    EXPECT_EQ(ScmdTestState(ScriptState::kInCall), 0);
    ScmdNestCall(+1);
    ScmdNestCall(+1); // two calls: bit 0 of the count is clear, yet a call is in progress
    EXPECT_EQ(ScmdTestState(ScriptState::kInCall), 1);
    const std::uint32_t before = ScmdSetState(1, ScriptState::kDialogCommand);
    EXPECT_EQ(ScmdTestState(ScriptState::kDialogCommand), 1);
    ScmdSetState(0, before);
    EXPECT_EQ(ScmdTestState(ScriptState::kDialogCommand), 0);
    EXPECT_EQ(ScmdCallDepth(), 2);
    EXPECT_EQ(ScmdNestCall(2), -1);
    ScmdNestCall(-1);
    ScmdNestCall(-1);
    EXPECT_EQ(ScmdNestCall(-1), -1);
    EXPECT_EQ(ScmdTestState(ScriptState::kInCall), 0);
}

TEST_F(ScriptSessionTest, ReferencesNameAListAndAnItemWithinItsBounds)
{
    ScriptLayerList two;
    two.Append(LayerId{0});
    two.Append(LayerId{1});
    ASSERT_EQ(ScmdListStore(two, LayerRef::Of(2, 0)), 0);
    ScriptLayerList out;
    EXPECT_EQ(ScmdLayerRefResolve(LayerRef::Of(2, 0), LayerRefCheck::kAsIs, &out), 0);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(ScmdLayerRefResolve(LayerRef::Of(2, 2), LayerRefCheck::kAsIs, &out), 0);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.Item(1), LayerId{1});
    EXPECT_EQ(ScmdLayerRefResolve(LayerRef::Of(2, 3), LayerRefCheck::kAsIs, &out), -1);
    EXPECT_EQ(
        ScmdLayerRefResolve(LayerRef::Of(2, 0), LayerRefCheck::kAsIs | LayerRefCheck::kExactlyOne, &out), -1);
    // A list byte beyond the eight lists, and bits between list and item, name nothing.
    EXPECT_EQ(ScmdLayerRefResolve(LayerRef::Of(9, 0), LayerRefCheck::kAsIs, &out), -1);
    EXPECT_EQ(ScmdLayerRefResolve(LayerRef{0x02001001}, LayerRefCheck::kAsIs, &out), -1);
    EXPECT_EQ(ScmdListStore(two, LayerRef::Of(9, 0)), -1);
}

TEST_F(ScriptSessionTest, OneTableStructureAtATime)
{
    std::string name = "new.dbf";
    TbsHandle first;
    ASSERT_EQ(ScmdTableStruct(TableStructCode::CreateNew, 0, &first, &name), 1);
    TbsHandle second;
    EXPECT_EQ(ScmdTableStruct(TableStructCode::CreateNew, 0, &second, &name), -1);
    EXPECT_EQ(session_->structure, first);
    EXPECT_EQ(session_->newTableName, "new.dbf");
}

TEST(ScriptConversions, DegreesAndTextsKeepTheirBounds)
{
    const double degrees[] = {-122.5, 45.0000009, 33.000001};
    std::int32_t map[3] = {};
    ASSERT_TRUE(ScmdDoublesToMap(map, degrees, 3, true));
    EXPECT_EQ(map[0], -122500000);
    EXPECT_EQ(map[1], 45000000);
    EXPECT_EQ(map[2], 33000001);
    double back[3] = {};
    ScmdMapToDoubles(back, map, 3, true);
    std::int32_t again[3] = {};
    ASSERT_TRUE(ScmdDoublesToMap(again, back, 3, true));
    EXPECT_EQ(again[2], map[2]);
    const double huge[] = {1e12};
    EXPECT_FALSE(ScmdDoublesToMap(map, huge, 1, false));

    char out[11] = {};
    EXPECT_EQ(ScmdCheckText("0123456789", 1, 10, out), -1);
    EXPECT_EQ(ScmdCheckText("0123456789", 1, 11, out), 0);
    EXPECT_STREQ(out, "0123456789");
    EXPECT_EQ(ScmdCheckText(nullptr, 0, 11, out), -1);
}

int ReadShort(int)
{
    std::int16_t value = 0;
    if (ScmdArgShort(0, value) != 0)
        return -1;
    return value;
}

int LeaveAWarning(int)
{
    ErrSet(ErrorCode{0x5000 | 104});
    return 0;
}

TEST_F(ScriptSessionTest, RequestsReadSixteenBitsAndPutTheModesBack)
{
    const std::int32_t wide = 40000;
    const std::int32_t tooWide = 70000;
    const std::array<ScriptArg, 1> ok{ArgCell(&wide)};
    const std::array<ScriptArg, 1> bad{ArgCell(&tooWide)};
    const ErrSilence silence = ErrIsSilent();
    const std::uint16_t keys = KeyMode();
    EXPECT_EQ(KvoDispatch(ReadShort, 0, ok), -25536);
    EXPECT_EQ(KvoDispatch(ReadShort, 0, bad), -1);
    EXPECT_EQ(HostLastError(), 22303);
    // After the failing request the silent level and the key mode are what they were, and nothing
    // is pending.
    EXPECT_EQ(ErrIsSilent(), silence);
    EXPECT_EQ(KeyMode(), keys);
    EXPECT_FALSE(ErrCodeFull().IsError());
    EXPECT_EQ(KvoDispatch(ReadShort, 0, ok), -25536);
    EXPECT_EQ(HostLastError(), 0);
    // A warning left by a successful request is shown, and the request still succeeds.
    EXPECT_EQ(KvoDispatch(LeaveAWarning, 0, {}), 0);
    EXPECT_FALSE(ErrCodeFull().IsError());
}

} // namespace
