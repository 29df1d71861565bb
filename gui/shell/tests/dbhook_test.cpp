/*
 * Feeds the shell's database hook with notifications, real ones from opened sample files and
 * hand-made ones sent through SSDBNOTIFYCALLBACK, and checks which event codes arrive at a frame
 * window. The fixture's EventLog notes codes as they pass the frame's filter; Take() settles the
 * queue, returns the internal codes and empties the log, so an expectation covers only what
 * happened since the Take before it. Outside a batch a notification becomes its event at once.
 * Between BatchBegin and the outermost BatchEnd, links and created layers are held and replayed
 * together at the end.
 */
#include "db/db.h"
#include "geometry/coordsys.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"
#include "shell/dbhook.h"
#include "sys/events.h"

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "fixture.h"

#include <algorithm>

namespace {

// All of these lie between 2000 and 3999, the range EventLog::Internal keeps; a code outside it
// would never show up in Take().
constexpr std::uint16_t kBegins = 3593, kLayerSet = 3590, kAdded = 3591, kRemoved = 3592, kOver = 3596,
                        kLayerData = 3599, kColumns = 3556, kColumnOrder = 3600;

/// A map database over the real engines with the sample files open and the hook installed; a
/// frame whose filter records what reaches it.
class DbHookTest : public testing::Test
{
protected:
    // The frame must exist before the log, which installs its filter on it, and the database
    // before the hook. The log is made last, so events sent during the set-up are not in it.
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{}, false});
        ASSERT_TRUE(frame_);
        db_ = DbCreateDatabase(nullptr);
        ASSERT_TRUE(db_);
        ASSERT_EQ(AppInstallDbHook(*db_), 0);
        log_ = std::make_unique<EventLog>(frame_);
    }
    // The filter is removed while the frame still exists. Closing the files and removing the hook
    // both need *db_, so they come before the database is given away; Settle then delivers what is
    // still queued.
    void TearDown() override
    {
        log_.reset();
        DbCloseFiles(*db_);
        AppRemoveDbHook(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WindowDestroy(frame_);
        Settle();
        ErrReset();
    }

    // A failed ASSERT here leaves only this helper, not the test that called it, so the test goes
    // on without the file.
    void Open(const std::string& sample)
    {
        ASSERT_GE(DbOpenFile(*db_, std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample, 0).value, 1)
            << sample;
    }

    /// The first layer of the type.
    LayerId LayerOfType(LayerType type)
    {
        for (LayerId id = LyrNextByMask(*db_, LayerMask::kAll, kNoLayer); id.Valid();
             id = LyrNextByMask(*db_, LayerMask::kAll, id))
            if (LyrGetType(*db_, id) == static_cast<int>(type))
                return id;
        return kNoLayer;
    }

    // Calls the hook's callback directly, without a change in the database. It returns 0 for a
    // kind it knows, even if no event follows, and -1 for one it does not.
    std::int32_t Notify(NotifyKind kind, std::intptr_t p1 = 0, std::intptr_t p2 = 0)
    {
        return SSDBNOTIFYCALLBACK(*db_, kind, p1, p2, 0);
    }

    // A list travels as its bare handle value in the first parameter; a receiver builds the
    // DlgListHandle again from event.p1.
    std::intptr_t ListParam(DlgListHandle list) { return static_cast<std::intptr_t>(list.value); }

    /// What reached the frame since the last call, queued events delivered first.
    std::vector<std::uint16_t> Take()
    {
        Settle();
        std::vector<std::uint16_t> seen = log_->Internal();
        log_->codes.clear();
        return seen;
    }

    WindowHandle frame_;
    std::unique_ptr<MapDatabase> db_;
    std::unique_ptr<EventLog> log_;
};

using Codes = std::vector<std::uint16_t>;

} // namespace

TEST_F(DbHookTest, OpeningAFileReachesTheWindowsAsEvents)
{
    // The real notifications of an opening are used here, so only the presence of the two codes is
    // checked, not their number or order.
    Open("us_states.zgx");
    const Codes seen = Take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), kAdded), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), kLayerSet), seen.end());
    EXPECT_FALSE(AppIsNotifyBatchOpen());
}

TEST_F(DbHookTest, OutsideABatchEveryKindIsSentAtOnce)
{
    Open("us_states.zgx");
    const LayerId states = LayerOfType(LayerType::Region);
    ASSERT_TRUE(states.Valid());
    // Drops the events of the opening, so that the exact comparison below starts from an empty
    // log.
    Take();
    const DlgListHandle list = LyrListCreate(*db_, states, 0);
    EXPECT_EQ(Notify(NotifyKind::LinksChanged), 0);
    EXPECT_EQ(Notify(NotifyKind::TableRole), 0);
    EXPECT_EQ(Notify(NotifyKind::LayerLink, states.value), 0);
    EXPECT_EQ(Notify(NotifyKind::LayerLink, 200), 0); // no such layer: nothing
    EXPECT_EQ(Notify(NotifyKind::FileLayers, ListParam(list), -1), 0);
    EXPECT_EQ(Notify(NotifyKind::LayerCreated, ListParam(list)), 0);
    EXPECT_EQ(Notify(NotifyKind::LayerDeleting, ListParam(list)), 0);
    EXPECT_EQ(Notify(NotifyKind::StructureApplied, states.value), 0);
    // Eight notifications give seven codes: LinksChanged and TableRole send kLayerSet each,
    // without merging, and the link of layer 200 sends nothing.
    EXPECT_EQ(Take(), (Codes{kLayerSet, kLayerSet, kLayerData, kColumns, kAdded, kRemoved, kColumnOrder}));
    // An unknown kind sends no event. The second value has 4 as its low word, so the kind must be
    // judged whole and not cut to 16 bits.
    EXPECT_EQ(Notify(static_cast<NotifyKind>(512)), -1);
    EXPECT_EQ(Notify(static_cast<NotifyKind>(0x10004)), -1); // a kind with a high word
    EXPECT_TRUE(Take().empty());
    DlgListFree(list);
}

TEST_F(DbHookTest, ABatchHoldsWhatChangedAndReplaysItOnceAtItsEnd)
{
    Open("us_states.zgx");
    Open("us_counties.zgx");
    Open("us_rivers.zgx");
    Take();
    std::vector<LayerId> regions;
    for (LayerId id = LyrNextByMask(*db_, LayerMask::kAll, kNoLayer); id.Valid();
         id = LyrNextByMask(*db_, LayerMask::kAll, id))
        if (LyrGetType(*db_, id) == static_cast<int>(LayerType::Region))
            regions.push_back(id);
    ASSERT_GE(regions.size(), 2u);
    const LayerId line = LayerOfType(LayerType::Line);
    ASSERT_TRUE(line.Valid());

    std::vector<std::intptr_t> layerData;
    // EventLog keeps only codes; this filter also keeps the layer that kLayerData carries in p1.
    const FilterHandle watch = EventInstallFilter(frame_, [&layerData](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.code.value == kLayerData)
            layerData.push_back(event.p1);
        return FilterResult::Continue;
    });
    Notify(NotifyKind::BatchBegin);
    Notify(NotifyKind::BatchBegin); // nested
    EXPECT_TRUE(AppIsNotifyBatchOpen());
    Notify(NotifyKind::LayerLink, regions[0].value);
    Notify(NotifyKind::LayerLink, regions[1].value); // the later layer of a class wins
    Notify(NotifyKind::LayerLink, line.value);       // lines share the class of regions
    Notify(NotifyKind::StructureApplied, 1);         // lost inside a batch
    Notify(NotifyKind::LinksChanged);
    Notify(NotifyKind::BatchEnd);
    // The second begin sent no further kBegins, and the first end only closes the inner level.
    EXPECT_EQ(Take(), (Codes{kBegins})); // begins once; nothing replayed yet
    Notify(NotifyKind::BatchEnd);
    EXPECT_FALSE(AppIsNotifyBatchOpen());
    // Three LayerLink calls have become one kLayerData, and StructureApplied has left no
    // kColumnOrder.
    EXPECT_EQ(Take(), (Codes{kLayerData, kLayerSet, kOver}));
    // The held layer went from regions[0] to regions[1] to the line, so only the line's id is
    // replayed.
    EXPECT_EQ(layerData, (std::vector<std::intptr_t>{line.value}));
    EventRemoveFilter(watch);
}

TEST_F(DbHookTest, LayersAddedAndRemovedInOneBatchAreNeverReported)
{
    Open("us_states.zgx");
    Open("us_rivers.zgx");
    Take();
    const LayerId added = LayerOfType(LayerType::Region), before = LayerOfType(LayerType::Line);
    const DlgListHandle addedList = LyrListCreate(*db_, added, 0),
                        beforeList = LyrListCreate(*db_, before, 0);
    // Counted after both lists were made, so an equal count later means that the lists the batch
    // made itself are gone.
    const int lists = DlgListLiveCount();

    Notify(NotifyKind::BatchBegin);
    Notify(NotifyKind::LayerCreated, ListParam(addedList));
    // Deleting a layer created in the same batch cancels the held creation: neither kAdded nor
    // kRemoved is sent, now or at the end.
    Notify(NotifyKind::LayerDeleting, ListParam(addedList));
    EXPECT_EQ(Take(), (Codes{kBegins}));
    Notify(NotifyKind::LayerDeleting, ListParam(beforeList)); // a layer from before: reported at once
    EXPECT_EQ(Take(), (Codes{kRemoved}));
    Notify(NotifyKind::BatchEnd);
    EXPECT_EQ(Take(), (Codes{kLayerSet, kOver}));
    EXPECT_EQ(DlgListLiveCount(), lists); // what the batch made is freed

    Notify(NotifyKind::BatchBegin);
    Notify(NotifyKind::LayerCreated, ListParam(addedList));
    Notify(NotifyKind::LayerCreated, ListParam(addedList)); // once in the list
    Notify(NotifyKind::LayerCreated, ListParam(beforeList));
    DlgListHandle replayed;
    const FilterHandle watch = EventInstallFilter(frame_, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.code.value == kAdded) {
            replayed = DlgListHandle{static_cast<std::uint32_t>(event.p1)};
            // Three creations of two different layers give two rows. The rows are counted while
            // the event is delivered, since the batch's list is freed by the time BatchEnd has
            // been dealt with.
            EXPECT_EQ(DlgListCounts(replayed)->rows, 2);
        }
        return FilterResult::Continue;
    });
    Notify(NotifyKind::BatchEnd);
    EXPECT_EQ(Take(), (Codes{kBegins, kLayerSet, kAdded, kOver}));
    EXPECT_TRUE(replayed);
    EXPECT_EQ(DlgListLiveCount(), lists);
    EventRemoveFilter(watch);
    DlgListFree(addedList);
    DlgListFree(beforeList);
}

TEST_F(DbHookTest, AnEndWithoutABeginStillReplays)
{
    // The end sends its events though nothing was held, and the nesting depth does not go below
    // zero: no batch counts as open afterwards.
    Notify(NotifyKind::BatchEnd);
    EXPECT_EQ(Take(), (Codes{kLayerSet, kOver}));
    EXPECT_FALSE(AppIsNotifyBatchOpen());
}
