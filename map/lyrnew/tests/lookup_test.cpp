// Links, mask walks, name lookups, layer lists and the properties that go through them.
#include "bfnew/gfengine.h"
#include "lyr_fixture.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"

namespace {

// The four layers get ids 0 to 3 in the order they are made, and some tests below compare against
// these numbers directly, so the order of the Make calls matters. CENSUS is the one file that is
// not writable.
class LookupTest : public LayerTest
{
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        FileSlot& a = OpenFile(1, "COUNTY", FileKind::Geographic);
        FileSlot& b = OpenFile(2, "CITY", FileKind::Geographic);
        FileSlot& t = OpenFile(3, "CENSUS", FileKind::Table, false);
        FileSlot& p = OpenFile(4, "WELLS", FileKind::Table, true, FileSubkind::PointTable);
        countyRoads = Make(a, "Roads", LayerType::Line);
        cityRoads = Make(b, "Roads", LayerType::Line);
        census = Make(t, "CENSUS", LayerType::Notype);
        wells = Make(p, "WELLS", LayerType::Dpoint);
    }

    LayerId countyRoads, cityRoads, census, wells;
};

// Linking works with the table named first, and each side then reports the other. Four layers
// count as three in a walk, because the table is hidden behind its geographic layer.
TEST_F(LookupTest, ALinkedPairWalksOnceAsItsGeographicLayer)
{
    ASSERT_EQ(LyrLink(*db, census, countyRoads), 0);
    EXPECT_EQ(LyrGetLinked(*db, census), countyRoads);
    EXPECT_EQ(LyrGetLinked(*db, countyRoads), census);
    EXPECT_EQ(LyrCountByMask(*db, LayerMask::kAll), 3);
    EXPECT_EQ(LyrNextByMask(*db, LayerMask::kAll, countyRoads).value, cityRoads.value);
    // With line layers masked out, the pair's geographic side no longer qualifies. kWalkHidden
    // then lets the walk return the table that it would otherwise pass over.
    EXPECT_EQ(LyrNextByMask(*db, LayerMask::kAll & ~LayerMask::kLine, kNoLayer, kWalkHidden), census);
    // The read-only table makes the pair read-only; the table's file learns whom it joins.
    EXPECT_EQ(LyrIsReadOnly(*db, countyRoads), 1);
    EXPECT_EQ(db->files.slots[3].desc.linkLayerName, "COUNTY:Roads");
    EXPECT_EQ(db->files.slots[3].role, FileSubkind::LinkedTable);
    // The hidden table is found by its text through its geographic layer.
    EXPECT_EQ(LyrLookup(*db, nullptr, std::string_view("census"), kNoLayer), census);

    EXPECT_EQ(LyrLink(*db, wells, cityRoads), -1);  // a point table is never linked
    EXPECT_EQ(LyrLink(*db, census, cityRoads), -1); // already linked
    EXPECT_EQ(LyrUnlink(*db, countyRoads), 0);
    // A second unlink finds no partner and returns -3, apart from the general failure -1.
    EXPECT_EQ(LyrUnlink(*db, countyRoads), -3);
    EXPECT_EQ(db->files.slots[3].role, FileSubkind::PlainTable);
    // The layer was read-only only through its table, so writing is possible again once the link
    // is gone.
    EXPECT_EQ(LyrIsReadOnly(*db, countyRoads), 0);
    EXPECT_EQ(LyrCountByMask(*db, LayerMask::kAll), 4);
}

// The last argument gives the direction: true turns the text into an id, false turns the id into
// the full name. Names are matched without regard to case, and a value that fits no layer returns
// 0.
TEST_F(LookupTest, GeographicValuesConvertBetweenLayerNamesAndIds)
{
    // The calls below dereference this pointer, so the test has to stop here if it is null.
    ASSERT_TRUE(db->geo);
    DbfValue v;
    v.text = "county:roads";
    ASSERT_EQ(BfConvertColumnValue(*db->geo, 16, 251, v, true), 1);
    EXPECT_EQ(v.int16, countyRoads.value);
    v.int16 = cityRoads.value;
    ASSERT_EQ(BfConvertColumnValue(*db->geo, 16, 251, v, false), 1);
    EXPECT_EQ(v.text, "CITY:Roads");
    v.text = "TOWN:Roads";
    EXPECT_EQ(BfConvertColumnValue(*db->geo, 16, 251, v, true), 0) << "an unknown name";
    v.int16 = 250;
    EXPECT_EQ(BfConvertColumnValue(*db->geo, 16, 251, v, false), 0) << "an unused id";
}

// Both files have a layer called Roads. The full name or a given slot settles which is meant,
// while a bare text finds them one after the other, each search starting behind the layer passed
// last.
TEST_F(LookupTest, SameNamedLayersOfTwoFilesAreToldApartByFile)
{
    EXPECT_EQ(LyrFindByName(*db, "county:roads", kNameFull), countyRoads);
    EXPECT_EQ(LyrFindByName(*db, "CITY:ROADS", kNameFull), cityRoads);
    EXPECT_EQ(LyrLookup(*db, &db->files.slots[2], std::string_view("Roads"), kNoLayer), cityRoads);
    // When a slot is given, it decides the file, and the wrong file name "x" in the text does no
    // harm.
    EXPECT_EQ(LyrLookup(*db, &db->files.slots[1], std::string_view("x:Roads"), kNoLayer), countyRoads);
    // A bare text walks: the first, then the next after it.
    EXPECT_EQ(LyrLookup(*db, nullptr, std::string_view("roads"), kNoLayer), countyRoads);
    EXPECT_EQ(LyrLookup(*db, nullptr, std::string_view("roads"), countyRoads), cityRoads);
    // Without a text, the slot alone leads to its layer.
    EXPECT_EQ(LyrLookup(*db, &db->files.slots[4], std::nullopt, kNoLayer), wells);
    // A miss in the name index is -2, whereas the other lookups here report -1.
    EXPECT_EQ(LyrFindInNameIndex(*db, "COUNTY:Rivers").value, -2);
    EXPECT_EQ(LyrFindByName(*db, "DEFAULT:Region", kNameFull), kTemplateRegion);

    EXPECT_EQ(LyrFindNamed(*db, "#Datapoint"), wells);
    EXPECT_EQ(LyrFindNamed(*db, "").value, -1);
    EXPECT_EQ(LyrFindNamed(*db, "COUNTY:Nothing").value, -1);

    // A rename follows into the index; a taken name is refused.
    ASSERT_EQ(LyrSetName(*db, census, kNameFull, "Tracts"), 0);
    EXPECT_EQ(LyrFindByFullName(*db, "CENSUS:Tracts"), census);
    EXPECT_EQ(db->files.slots[3].desc.layerNameText, "Tracts");
    // This is the name the layer already has, and even that counts as taken.
    EXPECT_EQ(LyrSetName(*db, census, kNameFull, "CENSUS:Tracts"), -2);
}

TEST_F(LookupTest, KindMasksSelectByFileKindTypeAndVisibility)
{
    struct Case
    {
        std::uint16_t mask;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {0xA82, {3}},      // point tables
        {0xA12, {2}},      // plain tables
        {0xAE1, {0, 1}},   // geographic layers
        {0x1000 | 2, {2}}, // one id
    };
    for (const Case& c : cases)
        EXPECT_EQ(LyrCollectByKind(*db, c.mask), c.expected) << c.mask;
    // 0x8E1 is 0xAE1 without the bit 0x200. Once cityRoads is hidden, this mask finds only layer 0
    // of the two geographic layers.
    ASSERT_EQ(LyrSetState(*db, cityRoads, LayerState::kVisible, 0, PartRequest::kOwn), 0);
    EXPECT_EQ(LyrCollectByKind(*db, 0x8E1), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(LyrCountByMask(*db, LayerMask::kAll & ~LayerMask::kHidden), 3);
}

TEST_F(LookupTest, LayerListsCarryIdsNamesAndStates)
{
    // A search that finds nothing still yields a list, with zero rows, and not a null handle.
    EXPECT_EQ(DlgListCounts(LyrListCreate(*db, kNoLayer,
                                          LayerMask::kNotype | LayerMask::kNotLinked | LayerMask::kVisible))
                  ->rows,
              0);
    const DlgListHandle list = LyrListCreate(*db, kNoLayer, LayerMask::kAll);
    ASSERT_TRUE(list);
    EXPECT_EQ(LyrListToBytes(*db, list), (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(LyrListItemText(*db, list, 1), "CITY:Roads");
    // Each row carries two tags: the layer id in tag 0 and the draw position in tag 1.
    EXPECT_EQ(DlgListGetTag(list, 1, 0), 1u);
    EXPECT_EQ(DlgListGetTag(list, 1, 1), 65535u) << "no draw position put yet";
    DlgListRowState(list, 0, DlgRowOp::Disable);
    DlgListRowState(list, 2, DlgRowOp::Select);
    // Searching starts behind the given row, so -1 means from the top. Row 0 is disabled and
    // passed over, which gives 1, and with kListSelectedOnly the answer is row 2.
    EXPECT_EQ(LyrListNextItem(*db, list, -1, 0), 1);
    EXPECT_EQ(LyrListNextItem(*db, list, -1, kListSelectedOnly), 2);
    // The layer is in the list, but its row is disabled, so it is reported as -2 unless disabled
    // rows are asked for.
    EXPECT_EQ(LyrListFindLayer(*db, list, countyRoads, 0), -2);
    EXPECT_EQ(LyrListFindLayer(*db, list, countyRoads, kListTakeDisabled), 0);

    // Without kListTakeDisabled the disabled row could not be expected in the copy. With it, the
    // rows keep their places and their states.
    const DlgListHandle copy = LyrListCopy(*db, list, kListTakeDisabled);
    EXPECT_EQ(DlgListRowState(copy, 0, DlgRowOp::IsEnabled), 0);
    EXPECT_EQ(DlgListRowState(copy, 2, DlgRowOp::IsSelected), 1);

    // Leaving out the table gives layers 0, 1 and 3. After countyRoads goes to the top of the draw
    // order, the sorted list has to begin with 0.
    const DlgListHandle drawn = LyrListCreate(*db, kNoLayer, LayerMask::kAll & ~LayerMask::kNotype);
    LyrMoveInOrder(*db, countyRoads, static_cast<int>(OrderMove::ToTop), 0);
    LyrListSort(*db, drawn, kSortByDrawOrder, 0);
    EXPECT_EQ(LyrListToBytes(*db, drawn), (std::vector<std::uint8_t>{0, 3, 1}));
    DlgListFree(drawn);
    LyrListSort(*db, list, kSortByName, 0);
    EXPECT_EQ(LyrListItemText(*db, list, 0), "CENSUS:CENSUS");
    DlgListFree(list);
    DlgListFree(copy);
}

TEST_F(LookupTest, StatesNamesZoomsAndStylesThroughTheGettersAndSetters)
{
    // Clearing read-only over a pair with a read-only table is refused and changes neither.
    ASSERT_EQ(LyrLink(*db, countyRoads, census), 0);
    ErrReset();
    // The bits to clear come before the bits to set. The request covers both layers of the pair,
    // and the table's file cannot be written, so the whole change is turned down.
    EXPECT_EQ(
        LyrSetState(*db, countyRoads, LayerState::kReadOnly, 0, PartRequest::kOwn | PartRequest::kLinked),
        -1);
    EXPECT_EQ(ErrCodeFull().value, 28889);
    EXPECT_EQ(LyrGetState(*db, countyRoads, LayerState::kReadOnly), LayerState::kReadOnly);
    EXPECT_EQ(LyrSetState(*db, countyRoads, 0, LayerState::kLabelsOn,
                          PartRequest::kGeoPart | PartRequest::kTablePart),
              0);
    EXPECT_EQ(LyrGetState(*db, census, LayerState::kLabelsOn), LayerState::kLabelsOn);

    Rec(cityRoads).settings.visible = 1; // as a settings file leaves it
    EXPECT_EQ(LyrGetState(*db, cityRoads, LayerState::kVisible), LayerState::kVisible);

    double lo = 0, hi = 0;
    struct Zoom
    {
        double lower, upper;
        int result;
        double storedLower, storedUpper;
    };
    // The cases build on each other. An upper limit of 0 is stored as given, 5000 and 1000 are put
    // in ascending order, and a negative limit is refused, so the third case still reads 1000 and
    // 5000.
    for (const Zoom& z :
         {Zoom{1000, 0, 0, 1000, 0}, Zoom{5000, 1000, 0, 1000, 5000}, Zoom{-1, 10, -1, 1000, 5000}}) {
        EXPECT_EQ(LyrSetZoomRange(*db, cityRoads, kZoomDraw, z.lower, z.upper), z.result);
        LyrGetZoomRange(*db, cityRoads, kZoomDraw, lo, hi);
        EXPECT_EQ(lo, z.storedLower);
        EXPECT_EQ(hi, z.storedUpper);
    }

    // Six characters hold "Roads" and its closing zero exactly. "CITY:Roads" would need eleven and
    // is refused with -2.
    char buffer[6];
    EXPECT_EQ(LyrGetName(*db, cityRoads, kNameFull, 0, buffer), 0);
    EXPECT_STREQ(buffer, "Roads");
    EXPECT_EQ(LyrGetName(*db, cityRoads, kNameFull, kNameWithFile, buffer), -2);
    EXPECT_EQ(LyrGetNameText(*db, cityRoads, kNameFull, kNameWithFile), "CITY:Roads");

    FillAttr fill;
    fill.foreground = ClrExplicit(1, 2, 3);
    fill.background = ClrExplicit(9, 9, 9);
    fill.pattern = 4;
    ASSERT_EQ(LyrSetFillAttr(*db, cityRoads, 0xF, fill), 0);
    // Both marks are cleared so that the checks at the end prove the next setter sets them again.
    Rec(cityRoads).dirty = 0;
    db->files.slots[2].dirty = false;
    FillAttr red;
    red.foreground = ClrExplicit(255, 0, 0);
    // The mask picks the foreground alone, so the defaults in the other members of red must not
    // reach the layer.
    ASSERT_EQ(LyrSetFillAttr(*db, cityRoads, kStyleMember1, red), 0);
    EXPECT_EQ(Rec(cityRoads).settings.fill.foreground, red.foreground);
    EXPECT_EQ(Rec(cityRoads).settings.fill.background, fill.background);
    EXPECT_EQ(Rec(cityRoads).settings.fill.pattern, 4);
    EXPECT_EQ(Rec(cityRoads).dirty, 1);
    EXPECT_TRUE(db->files.slots[2].dirty);
}

// LyrSetCurrent returns 1 when it moves to another layer, 0 when it only switches to the linked
// partner, and -1 when refused. The current layer holds one lock, which moves along with it.
TEST_F(LookupTest, TheCurrentLayerSwitchesWithinItsPairAndStaysWhileBusy)
{
    ASSERT_EQ(LyrLink(*db, countyRoads, census), 0);
    ASSERT_EQ(LyrSetCurrent(*db, countyRoads), 1);
    EXPECT_EQ(LyrCurrentTable(*db), &Rec(census));
    EXPECT_EQ(LyrSetCurrent(*db, census), 0);
    EXPECT_EQ(LyrCurrentId(*db), census);
    EXPECT_EQ(Rec(census).lockCount, 1);
    {
        DbBusyScope busy(*db);
        // Inside the busy scope both changing and clearing are refused, and the current layer
        // stays as it was.
        EXPECT_EQ(LyrSetCurrent(*db, wells), -1);
        EXPECT_EQ(LyrClearCurrent(*db), -1);
    }
    EXPECT_EQ(LyrCurrentId(*db), census);
    // A point table is its own geographic part, though it has no geographic part as a pair.
    ASSERT_EQ(LyrSetCurrent(*db, wells), 1);
    EXPECT_EQ(LyrCurrentGeo(*db), &Rec(wells));
    EXPECT_EQ(LyrGeoPart(*db, wells).value, -2);
    // The lock has passed from census to wells, so the old layer could be deleted again.
    EXPECT_EQ(Rec(wells).lockCount, 1);
    EXPECT_EQ(Rec(census).lockCount, 0);
    EXPECT_EQ(LyrClearCurrent(*db), 0);
    EXPECT_EQ(Rec(wells).lockCount, 0);
}

} // namespace
