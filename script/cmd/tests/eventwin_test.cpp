// The event window's callback slots over a real frame: the range of events forwarded, the slot of
// id 0, the freed slot taken again, the window state of events sent while the frame goes, and the
// window's end freeing the slots.
#include "cmd/eventwin.h"
#include "cmd/exports.h"
#include "cmd/hosterror.h"
#include "cmd/session.h"
#include "geometry/coordsys.h"
#include "geometry/coordsys_def.h"
#include "geometry/measures.h"
#include "platform/window.h"
#include "shell/lifecycle.h"
#include "sys/events.h"
#include "sys/units.h"
#include "testsupport/mapdb.h"

#include <vector>

namespace {

// The callback receives no pointer to the test, so it records into statics. They outlive each
// test, which is why SetUp clears them.
std::vector<std::pair<int32_t, int16_t>>& Heard()
{
    static std::vector<std::pair<int32_t, int16_t>> heard;
    return heard;
}

// Runs parallel to Heard(): entry i of both lists comes from the same call.
std::vector<int16_t>& StatesHeard()
{
    static std::vector<int16_t> states;
    return states;
}

uint8_t Listen(int32_t id, int16_t event, int16_t windowState, intptr_t, intptr_t)
{
    Heard().emplace_back(id, event);
    StatesHeard().push_back(windowState);
    return 1;
}

// Builds a frame, a session and the event window in that order, so each test starts with free
// callback slots and empty logs.
class EventWindowTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{}, false});
        ASSERT_TRUE(frame_);
        session_ = ScmdSessionCreate(*db_, context_);
        ASSERT_NE(session_, nullptr);
        ASSERT_TRUE(ScmdCreateScriptWindow());
        // Cleared last, so that nothing heard during the setup counts in a test.
        Heard().clear();
        StatesHeard().clear();
    }
    void TearDown() override
    {
        ScmdSessionDestroy(session_);
        // A test that destroys the frame itself must empty frame_, or the frame would be destroyed
        // a second time here.
        if (frame_)
            WindowDestroy(frame_);
        EvtEnd();
        MapDbTest::TearDown();
    }

    WindowHandle frame_;
    AppContext context_;
    ScriptSession* session_ = nullptr;
};

// One event in the range reaches two slots, which makes two entries, id 5 before id 6 as
// registered. The other three events must add none.
TEST_F(EventWindowTest, EventsOfTheScriptRangeReachTheSlotsInOrder)
{
    ASSERT_EQ(SREGISTERCALLBACK(5, Listen), 1);
    ASSERT_EQ(SREGISTERCALLBACK(6, Listen), 1);
    EXPECT_EQ(ScmdCreateScriptWindow(), ScmdScriptWindow()) << "one event window";
    EvtSend({}, AppEvent::FeatureSelected, 7, 1);
    EvtSend({}, AppEvent::Closing); // 2269: outside the range
    EvtSend({}, static_cast<AppEvent>(3529));
    EvtSend({}, static_cast<AppEvent>(3612));
    const std::vector<std::pair<int32_t, int16_t>> expected{{5, 20}, {6, 20}};
    EXPECT_EQ(Heard(), expected);
}

// A free slot is one whose id is 0, so registering id 0 succeeds without using anything up, and
// unregistering it succeeds only while a free slot exists. Two real ids fill the table.
TEST_F(EventWindowTest, ACallbackOfIdZeroIsNeverCalledAndTakesNoSlot)
{
    ASSERT_EQ(SREGISTERCALLBACK(0, Listen), 1);
    EvtSend({}, AppEvent::RecordWritten, 1);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(SUNREGISTERCALLBACK(0), 1) << "it is cleared again";
    ASSERT_EQ(SREGISTERCALLBACK(0, Listen), 1);
    ASSERT_EQ(SREGISTERCALLBACK(8, Listen), 1);
    ASSERT_EQ(SREGISTERCALLBACK(9, Listen), 1) << "id 0 held no slot";
    EXPECT_EQ(SREGISTERCALLBACK(10, Listen), 0) << "both slots are taken";
    EXPECT_EQ(SUNREGISTERCALLBACK(0), 0) << "no free slot left";
    EvtSend({}, AppEvent::RecordWritten, 1);
    const std::vector<std::pair<int32_t, int16_t>> expected{{8, 22}, {9, 22}};
    EXPECT_EQ(Heard(), expected);
    EXPECT_EQ(SUNREGISTERCALLBACK(8), 1);
    // Ids 8 and 9 held both slots, so id 10 can only have taken the one that 8 gave up.
    EXPECT_EQ(SREGISTERCALLBACK(10, Listen), 1) << "the freed slot";
}

TEST_F(EventWindowTest, EventsSentWhileTheFrameGoesCarryState7)
{
    ASSERT_EQ(SREGISTERCALLBACK(5, Listen), 1);
    EvtSend({}, AppEvent::RecordWritten, 1);
    // The frame's end closes what is open, and the closes are announced before its children go.
    EventInstallFilter(frame_, [](EventRecord& event) {
        if (event.Is(FrameworkEvent::Destroy) && event.phase == EventPhase::Before)
            EvtSend({}, AppEvent::RecordDeleted, 1);
        return FilterResult::Continue;
    });
    WindowDestroy(frame_);
    // Tells TearDown that the frame is already gone.
    frame_ = {};
    const std::vector<std::pair<int32_t, int16_t>> expected{{5, 22}, {5, 21}};
    EXPECT_EQ(Heard(), expected);
    // State 6 belongs to the event sent while the frame stood, state 7 to the one sent from within
    // its destruction.
    EXPECT_EQ(StatesHeard(), (std::vector<int16_t>{6, 7}));
    EXPECT_FALSE(ScmdScriptWindow());
}

TEST_F(EventWindowTest, TheWindowsEndFreesTheSlots)
{
    ASSERT_EQ(SREGISTERCALLBACK(5, Listen), 1);
    // Destroys the event window alone while the frame stays, so the freed slots are due to this
    // window's own end.
    WindowDestroy(ScmdScriptWindow());
    EXPECT_FALSE(ScmdScriptWindow());
    EXPECT_EQ(ScmdFindCallbackSlot(5), nullptr);
    EXPECT_EQ(SREGISTERCALLBACK(6, Listen), 0) << "no window, no slots";
    // Shows that an event sent after the window's end no longer reaches the callback that was
    // registered.
    EvtSend({}, AppEvent::FeatureSelected, 7, 1);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(EventWindowTest, RegisteringAddsToTheMaskOrReplacesIt)
{
    const int32_t target = 42;
    const int32_t first = 0x1;
    const int32_t second = 0x4;
    const int32_t replace = 0;
    const int32_t add = 1;
    ASSERT_EQ(KVOSREGISTEREVENT(&target, &first, &replace), 0);
    ASSERT_EQ(KVOSREGISTEREVENT(&target, &second, &add), 0);
    std::uint32_t mask = 0;
    ASSERT_EQ(ScmdGetEventField(kEventFieldMask, mask), 0);
    // Adding combines the bits, 0x1 | 0x4 = 0x5; the replacing call below leaves only 0x4.
    EXPECT_EQ(mask, 0x5u);
    ASSERT_EQ(KVOSREGISTEREVENT(&target, &second, &replace), 0);
    ScmdGetEventField(kEventFieldMask, mask);
    EXPECT_EQ(mask, 0x4u);
    std::uint32_t stored = 0;
    ScmdGetEventField(kEventFieldTarget, stored);
    EXPECT_EQ(stored, 42u);
    std::uint32_t window = 0;
    ScmdGetEventField(kEventFieldWindow, window);
    EXPECT_EQ(window, ScmdScriptWindow().value);
    // The first unreadable argument among mode, target and mask is the one reported.
    EXPECT_EQ(KVOSREGISTEREVENT(nullptr, nullptr, nullptr), -1);
    // All three arguments are null, yet the mode, third in the call, is named: it is read before
    // the target and the mask.
    EXPECT_NE(HostLastErrorText().find("argument 3"), std::string::npos);
}

TEST_F(EventWindowTest, APointAtDistanceZeroIsThePointItself)
{
    CoordSysDef ll; // a map in degrees
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
    // The calls under test take no projection, so the map's own is set to degrees for them.
    MapProjection() = GeoProjection();
    const TavorPoint at{-100000000, 40000000};
    const double none = 0;
    const double north = 0;
    // Starts at zero, far from the expected point, so a call that succeeds without writing its
    // result fails the checks below.
    TavorPoint out{};
    ASSERT_EQ(KVOPOINTRELATIVE(&at, &none, &north, &out), 0) << HostLastErrorText();
    EXPECT_NEAR(out.x, at.x, 2);
    EXPECT_NEAR(out.y, at.y, 2);
    const double hundred = 100;
    ASSERT_EQ(KVOPOINTRELATIVE(&at, &hundred, &north, &out), 0);
    // A bearing of 0 points north, so y must grow. The distance measured back is only required to
    // be positive, not to equal 100.
    EXPECT_GT(out.y, at.y) << "north of it";
    double distance = 0;
    ASSERT_EQ(KVOMAPDISTANCE(&at, &out, &distance), 0);
    EXPECT_GT(distance, 0);
}

TEST_F(EventWindowTest, AMapDistanceIsInTheDistanceUnitAndNeedsPointsOnTheEarth)
{
    CoordSysDef ll;
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
    MapProjection() = GeoProjection();
    // The distance unit is set to 1000 metres so that the result differs from the miles
    // CrdDistance returns.
    UnitSetUnit(kUnitDistance, 1000.0, "Kilometers", "%.2f");
    const TavorPoint a{-100000000, 40000000};
    const TavorPoint b{-99000000, 41000000};
    double distance = 0;
    ASSERT_EQ(KVOMAPDISTANCE(&a, &b, &distance), 0) << HostLastErrorText();
    // One mile is 1.609344 km, so 100 miles must read as 160.9344.
    EXPECT_NEAR(distance, CrdDistance({a.x, a.y}, {b.x, b.y}) * 1.609344, 1e-9);
    const TavorPoint nowhere{-100000000, -1067000000};
    // A value no distance can have, so the check below can tell that the failed call left the
    // output alone.
    distance = -1;
    EXPECT_EQ(KVOMAPDISTANCE(&a, &nowhere, &distance), -1);
    EXPECT_EQ(distance, -1) << "nothing is written";
    EXPECT_EQ(HostLastError(), 20000 + 511);
    // Units are shared state beyond this test; without the reset, later tests would measure in
    // kilometres.
    UnitReset();
}

} // namespace
