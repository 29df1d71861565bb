// The fixture of the selection tests: a map database over copies of the sample layers with their
// linked tables, the map in latitude / longitude and its element placed on a page, a frame window
// with a registered listener that logs the internal events, message boxes answered and logged, and
// an empty undo slot.
#pragma once

#include "db/files.h"
#include "db/partner.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "platform/event.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "select/undo.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "testsupport/mapdb.h"
#include "workspace/start.h"

#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

class SelTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        WksStart();
        CoordSysDef ll;
        ASSERT_EQ(CrdParseName("LL", ll), 0);
        ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
        MapProjection() = GeoProjection();
        GrafStart();
        // The map of the forty-eight states on a page 10 inches wide.
        SGrafSetViewport(kElemMap, {0, 0, 10000, 5000});
        SGrafSetWorldWindow(kElemMap, {-125000000, 24000000, -66000000, 50000000});
        UndoReset();
        WindowClass plain;
        plain.title = "selection tests";
        frame_ = WindowCreate({}, plain);
        listener_ = WindowCreate(frame_, plain);
        filter_ = EventInstallFilter(listener_, [this](EventRecord& e) {
            if (e.phase == EventPhase::Before && e.code.value >= 3500 && e.code.value < 3700)
                events.push_back({e.code.value, e.p1, e.p2});
            return FilterResult::Continue;
        });
        EvtRegister(listener_);
        previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& r) {
            boxes.push_back(r.text);
            return MsgBoxAnswer::Ok;
        });
    }

    void TearDown() override
    {
        UndoDiscard();
        MsgBoxSetResponder(previous_);
        EventRemoveFilter(filter_);
        WindowDestroy(frame_);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EvtEnd();
        GrafStop();
        WksStop();
        MapDbTest::TearDown();
    }

    /// Opens a copy of a sample with its linked table; the geographic layer.
    LayerId OpenLinked(const std::string& sample, std::string as = {})
    {
        if (as.empty())
            as = sample;
        CopySample(sample, {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".tat", ".NDB"}, as, ".zgx");
        const FileHandle geo = DbOpenFile(*db_, Path(as + ".zgx"), 1);
        EXPECT_TRUE(geo.Valid()) << PendingText();
        const FileHandle table = DbOpenFile(*db_, Path(as + ".dbf"), 1);
        EXPECT_TRUE(table.Valid()) << PendingText();
        EXPECT_FALSE(DbFailed(DbCommitFile(*db_, table)));
        const LayerId layer = LyrFileLayer(*db_, geo.value);
        if (as == sample) { // a copy under another name lacks the settings file that links it
            EXPECT_TRUE(LyrGetLinked(*db_, layer).Valid());
        }
        return layer;
    }

    std::vector<FeatureHandle> Records(LayerId layer)
    {
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {layer};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    /// The records of the layers that are selected.
    std::vector<FeatureHandle> Selected(LayerId layer)
    {
        std::vector<FeatureHandle> out;
        for (FeatureHandle h : Records(layer))
            if (FlgTestRecord(*db_, h, SelectionFlag, SelectionFlag) == 1)
                out.push_back(h);
        return out;
    }

    bool IsSelected(FeatureHandle h) { return FlgTestRecord(*db_, h, SelectionFlag, SelectionFlag) == 1; }

    /// A one-layer list with its row marked (an active-layer list).
    DlgListHandle ActiveList(std::initializer_list<LayerId> layers)
    {
        const DlgListHandle list = LyrListCreate(*db_, *layers.begin(), 0);
        for (auto l = layers.begin() + 1; l != layers.end(); ++l)
            LyrListAddRow(*db_, list, *l);
        for (int row = 0; row < static_cast<int>(layers.size()); ++row)
            DlgListRowState(list, row, DlgRowOp::Select);
        return list;
    }

    /// The event codes logged, in order.
    std::vector<std::uint16_t> Codes() const
    {
        std::vector<std::uint16_t> out;
        for (const auto& e : events)
            out.push_back(e.code);
        return out;
    }

    /// Whether the event was logged.
    bool Sent(AppEvent event) const
    {
        const std::uint16_t code = static_cast<std::uint16_t>(event);
        return std::any_of(events.begin(), events.end(), [code](const auto& e) { return e.code == code; });
    }

    struct Logged
    {
        std::uint16_t code;
        std::intptr_t p1;
        std::intptr_t p2;
    };
    std::vector<Logged> events;
    std::vector<std::string> boxes;

private:
    WindowHandle frame_, listener_;
    FilterHandle filter_;
    MsgBoxResponder previous_;
};

inline constexpr std::uint16_t Code(AppEvent e)
{
    return static_cast<std::uint16_t>(e);
}
