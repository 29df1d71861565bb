// The layer store: locks, creation and deletion, numbering, templates and feature handles.
#include "lyr_fixture.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"

namespace {

// Locks of one layer nest, whether read or write, and each guard gives back its own count when its
// scope ends. Only the write lock marks the layer and its file slot as changed.
TEST_F(LayerTest, LockGuardCountsAndAWriteLockMarksLayerAndFile)
{
    FileSlot& slot = OpenFile(3, "ROADS", FileKind::Table);
    const LayerId id = Make(slot, "ROADS", LayerType::Notype);
    // Making the layer may have left these marks set, so they are cleared to let the later checks
    // speak for the write lock alone.
    Rec(id).dirty = 0;
    slot.dirty = false;
    {
        LayerLock read(*db, id);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->lockCount, 1);
        EXPECT_EQ(Rec(id).dirty, 0);
        {
            LayerLock write(*db, id, Access::Write);
            EXPECT_EQ(write->lockCount, 2);
        }
        EXPECT_EQ(read->lockCount, 1);
    }
    EXPECT_EQ(Rec(id).lockCount, 0);
    // Checked only after both guards are gone, so the test leaves open whether taking or releasing
    // the write lock sets the mark.
    EXPECT_EQ(Rec(id).dirty, 1);
    EXPECT_TRUE(slot.dirty);

    ErrReset();
    // An id within range but without a layer fails with an error, whereas 256, outside the range,
    // fails silently.
    LayerLock none(*db, LayerId{7});
    EXPECT_FALSE(none);
    EXPECT_EQ(ErrCodeFull().value, 12702);
    ErrReset();
    EXPECT_FALSE(LayerLock(*db, LayerId{256}));
    EXPECT_EQ(ErrCodeFull().value, 0);
}

// A refused delete must leave everything as it was: the layer, its column settings, the slot's
// layer and the lock count. A delete that goes through also clears the current layer, the slot's
// layer and the name.
TEST_F(LayerTest, DeletingALockedLayerIsRefusedAndKeepsItsSettings)
{
    FileSlot& slot = OpenFile(2, "STATES", FileKind::Geographic);
    const LayerId id = Make(slot, "states", LayerType::Region);
    Rec(id).columnSettings = std::vector<std::uint8_t>{1, 2, 3};
    {
        LayerLock held(*db, id);
        EXPECT_EQ(LyrDelete(*db, id), -1);
        EXPECT_EQ(LyrIsValid(*db, id), 1);
        EXPECT_EQ(Rec(id).columnSettings, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(slot.layer, id);
        EXPECT_EQ(Rec(id).lockCount, 1);
    }
    // The current layer's own lock does not count as someone else's.
    ASSERT_EQ(LyrSetCurrent(*db, id), 1);
    EXPECT_EQ(LyrDelete(*db, id), 0);
    EXPECT_EQ(LyrPeek(*db, id), nullptr);
    EXPECT_EQ(LyrCurrentId(*db).value, -1);
    EXPECT_EQ(slot.layer.value, -1);
    EXPECT_EQ(LyrFindByFullName(*db, "STATES:states").value, -1);
}

// The line template is changed before any layer is made, so a new line layer must carry the blue,
// 7 wide style. Ids are given from 0 upwards, across files.
TEST_F(LayerTest, NewLayersTakeTheLowestFreeIdsAndTheirTemplatesSettings)
{
    LineAttr blue;
    blue.colour = ClrExplicit(0, 0, 255);
    blue.width = 7;
    ASSERT_EQ(LyrSetLineAttr(*db, kTemplateLine, kStyleAll, blue), 0);

    FileSlot& geo = OpenFile(1, "HWY", FileKind::Geographic, false);
    FileSlot& points = OpenFile(4, "SITES", FileKind::Table, true, FileSubkind::PointTable);
    const LayerId a = Make(geo, "interstates", LayerType::Line);
    const LayerId b = Make(geo, "ramps", LayerType::Line);
    const LayerId c = Make(points, "SITES", LayerType::Dpoint);
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(c.value, 2);
    EXPECT_EQ(Rec(a).settings.line, blue);
    EXPECT_EQ(Rec(a).settings.name, "HWY:interstates");
    EXPECT_EQ(Rec(a).settings.visible, kVisibleShown);
    EXPECT_EQ(LyrIsReadOnly(*db, a), 1); // the file is not writable
    EXPECT_EQ(Rec(a).currentIndex, (1 << 8) + 1);
    EXPECT_EQ(Rec(c).settings.type, LayerType::Dpoint);
    EXPECT_EQ(Rec(c).engineLayer, c.value);
    EXPECT_EQ(LyrIsReadOnly(*db, c), 0);

    // A full name in use is refused and takes no id.
    ErrReset();
    // The file name is put in front before comparing, and case is ignored, so HWY:INTERSTATES
    // collides with HWY:interstates. Id 3 is still free afterwards.
    EXPECT_EQ(LyrCreate(*db, "INTERSTATES", 0, LayerType::Line, geo).value, -1);
    EXPECT_EQ(ErrCodeFull().value, 8716);
    EXPECT_EQ(LyrFreeId(*db).value, 3);

    // Texts are cut to 15 characters.
    const LayerId d = Make(geo, "a-very-long-layer-name", LayerType::Line);
    // The limit covers the layer's own text, not the file name in front: "a-very-long-lay" is
    // exactly 15 characters.
    EXPECT_EQ(Rec(d).settings.name, "HWY:a-very-long-lay");

    // The four templates are valid layers from the start, at the top of the id range.
    for (std::int16_t t = 252; t <= 255; ++t)
        EXPECT_EQ(LyrIsValid(*db, LayerId{t}), 1);
    EXPECT_EQ(LyrIsValid(*db, LayerId{-1}), 0);
    EXPECT_EQ(LyrIsValid(*db, LayerId{256}), 0);
}

// Ids 0 to 250 are for ordinary layers and 252 to 255 for the templates. Id 251 stays empty even
// when everything else is taken.
TEST_F(LayerTest, At251LayersNoIdIsLeftAnd251IsNeverHandedOut)
{
    FileSlot& table = OpenFile(5, "T", FileKind::Table);
    for (int i = 0; i < 251; ++i)
        ASSERT_EQ(LyrCreate(*db, "L" + std::to_string(i), 0, LayerType::Notype, table).value, i);
    ErrReset();
    EXPECT_EQ(LyrCreate(*db, "one-more", 0, LayerType::Notype, table).value, -1);
    EXPECT_EQ(ErrCodeFull().value, 37275);
    EXPECT_EQ(LyrCountFreeIds(*db), 0);
    EXPECT_EQ(LyrPeek(*db, LayerId{251}), nullptr);

    // With 17 as the only gap, it is the next id given. The file is not kept, so LyrDeleteOfFile
    // then removes the other 250 layers and all 251 ids are free.
    EXPECT_EQ(LyrDelete(*db, LayerId{17}), 0);
    EXPECT_EQ(LyrFreeId(*db).value, 17);
    LyrDeleteOfFile(*db, table);
    EXPECT_EQ(LyrCountFreeIds(*db), 251);
}

TEST_F(LayerTest, AKeptSlotsLayersSurviveTheCloseAndAreReboundByName)
{
    FileSlot& geo = OpenFile(6, "PARKS", FileKind::Geographic);
    const LayerId a = Make(geo, "parks", LayerType::Region);
    const LayerId b = Make(geo, "trails", LayerType::Line);
    geo.Set(kSlotKept, true);
    // A zero engine makes the slot count as closed, and the kept flag is what saves its layers
    // from LyrDeleteOfFile.
    geo.engine = 0;
    LyrDeleteOfFile(*db, geo);
    EXPECT_EQ(LyrIsValid(*db, a), 1);

    geo.engine = 6;
    // The layers are created again in the other order and with new engine numbers. Each still gets
    // its old id back, because the match is by name, and the count stays at 2.
    EXPECT_EQ(LyrCreate(*db, "trails", 9, LayerType::Line, geo), b);
    EXPECT_EQ(LyrCreate(*db, "parks", 8, LayerType::Region, geo), a);
    EXPECT_TRUE(Rec(b).flags & kLayerRebound);
    EXPECT_EQ(Rec(b).engineLayer, 9);
    EXPECT_EQ(LyrCountByMask(*db, LayerMask::kAll), 2);
}

// A handle holds the record number in its low 23 bits and a prefix above them. Up to 8388607, or
// 2^23 - 1, the prefix is the layer id itself. From 8388608 on, it names an overflow entry that
// holds the layer and the high bits.
TEST_F(LayerTest, HandlesPackLayerAndRecordAndShareOverflowEntries)
{
    FileSlot& table = OpenFile(1, "BIG", FileKind::Table);
    const LayerId l5 = LyrCreate(*db, "x", 0, LayerType::Notype, table);
    const LayerId other = LyrCreate(*db, "y", 0, LayerType::Notype, table);
    struct Case
    {
        LayerId layer;
        std::int32_t record;
    };
    const Case cases[] = {{l5, 1000},    {l5, 0},          {other, 8388607}, {l5, 8388608},
                          {l5, 8388609}, {other, 8388608}, {l5, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        const FeatureHandle h = LyrPackHandle(*db, c.layer, RecordNumber{c.record});
        ASSERT_TRUE(h.Valid()) << c.record;
        EXPECT_EQ(LyrHandleLayer(*db, h), c.layer) << c.record;
        EXPECT_EQ(LyrHandleRecord(*db, h).value, c.record) << c.record;
    }
    EXPECT_EQ(LyrPackHandle(*db, l5, RecordNumber{1000}).value, (l5.value << 23) | 1000);
    // Same high bits reuse one entry; another layer takes its own; each entry is an id taken.
    const auto e1 = LyrPackHandle(*db, l5, RecordNumber{8388608}).value >> 23;
    EXPECT_EQ(LyrPackHandle(*db, l5, RecordNumber{8388609}).value >> 23, e1);
    EXPECT_NE(LyrPackHandle(*db, other, RecordNumber{8388608}).value >> 23, e1);
    // Two layers and three entries are taken: l5 with high part 1, other with high part 1, and l5
    // with high part 255 for 0x7FFFFFFF.
    EXPECT_EQ(LyrCountFreeIds(*db), 251 - 2 - 3);

    // A negative record number passes through packing unchanged, and unpacking a negative handle
    // gives -1 for both parts.
    EXPECT_EQ(LyrPackHandle(*db, l5, RecordNumber{-5}).value, -5);
    EXPECT_EQ(LyrHandleLayer(*db, FeatureHandle{-7}).value, -1);
    EXPECT_EQ(LyrHandleRecord(*db, FeatureHandle{-7}).value, -1);

    // Deleting the layer frees its overflow entries.
    ASSERT_EQ(LyrDelete(*db, l5), 0);
    // What remains in use is the other layer and its one entry, so 249 ids are free.
    EXPECT_EQ(LyrCountFreeIds(*db), 251 - 1 - 1);
}

// The layer takes one id and each high part from 1 to 250 takes an entry, which uses up all 251.
// The next high part fails with the same error as creating one layer too many.
TEST_F(LayerTest, PackingFailsWhenNoEntryIsLeft)
{
    FileSlot& table = OpenFile(1, "BIG", FileKind::Table);
    const LayerId id = LyrCreate(*db, "x", 0, LayerType::Notype, table);
    for (std::int32_t i = 1; i <= 250; ++i)
        ASSERT_TRUE(LyrPackHandle(*db, id, RecordNumber{i << 23}).Valid()) << i;
    ErrReset();
    EXPECT_FALSE(LyrPackHandle(*db, id, RecordNumber{251 << 23}).Valid());
    EXPECT_EQ(ErrCodeFull().value, 37275);
}

} // namespace
