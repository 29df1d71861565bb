// Geographic file sets end to end: round trips of features, the raw bytes of a small set, the
// spatial index against brute force, damaged files and failed writes.
#include "geofile_fixture.h"
#include "geometry/coordsys.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/resource.h>

namespace {

// Checks geographic file sets from the outside: tests write features through the engine, close the
// set, and then reopen it or look at its bytes. Damage tests save good files as byte vectors,
// change a few bytes, write them back and expect a given error code or an orderly read. Search
// tests compare the indexes with a plain scan of the same features. Puts and gets act on the
// current record, which BfAppendFeature and BfGoto set, so the order of these calls matters
// throughout.
TEST_F(GeoFile, LongestShapeAndAccentedNameRoundTripTheLimitIsRefusedWithTheOldShapeKept)
{
    GeoFileHandle h = Create("roads.zgx");
    const LayerId streets = BfAddSubLayer(*engine_, h, "Streets", LayerType::Line);
    ASSERT_TRUE(streets.Valid());
    // With the leading count cell this shape has exactly kGeoMaxUnits cells, the most that is
    // accepted. The refused shape below has one point more and so one cell too many.
    const ShapeList longest = Polyline(kGeoMaxUnits - 1, 3);
    const std::int32_t r = AddFeature(h, streets, longest);
    // The accented letter is the single byte 0xE9, which has to come back unchanged.
    PutText(h, GeoColumn::Name, "Caf\xE9");
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    h = Open("roads.zgx");
    ASSERT_EQ(BfGoto(*engine_, h, r), r);
    EXPECT_EQ(GetText(h, GeoColumn::Name), "Caf\xE9");
    ShapeList back;
    ASSERT_EQ(BfGetShape(*engine_, h, back), 0);
    EXPECT_EQ(back.cells, longest.cells);

    const ShapeList tooLong = Polyline(kGeoMaxUnits, 5);
    EXPECT_LT(BfPutShape(*engine_, h, &tooLong), 0);
    // The set is closed and opened again so that the comparison sees what the files hold after the
    // refused put, and not only what the engine has in memory.
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    h = Open("roads.zgx");
    ASSERT_EQ(BfGoto(*engine_, h, r), r);
    ASSERT_EQ(BfGetShape(*engine_, h, back), 0);
    EXPECT_EQ(back.cells, longest.cells);
}

TEST_F(GeoFile, SmallSetDecodesFromItsRawBytes)
{
    GeoFileHandle h = Create("parcels.zgx");
    const LayerId parcels = BfAddSubLayer(*engine_, h, "Parcels", LayerType::Region);
    // One part of five points, a closed ring that ends where it began. Its six cells of 8 bytes
    // make the 48 bytes of coordinates that are checked below.
    const ShapeList square{{{1, 5}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}};
    AddFeature(h, parcels, square);
    PutText(h, GeoColumn::Name, "A");
    PutText(h, GeoColumn::Id, "7");
    // The number 7 as four bytes, low byte first, for the column after NumberA. The same four
    // bytes turn up behind tag 9 in the info block.
    std::array<std::uint8_t, 4> b7{7, 0, 0, 0};
    ASSERT_EQ(BfPutColumnValue(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::NumberA) + 1), b7), 0);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    const auto main = ReadAll(Path("parcels.zgx"));
    const auto rec = ReadAll(Path("parcels.zgr"));
    const auto gix = ReadAll(Path("parcels.zgi"));
    EXPECT_EQ(U16(main, 114), 4657);
    EXPECT_EQ(U16(rec, 114), 4658);
    EXPECT_EQ(std::string(main.begin() + 2, main.begin() + 11), "TAVOR*GIS");
    // The header starts right behind the two-byte number at 114. Other tests patch fields at the
    // same distances from 116, so a change of the layout touches them too.
    const std::size_t h0 = 116;
    EXPECT_EQ(U16(main, h0), 100);
    // The size of one record; together with the 256-byte head it explains the record file's length
    // of 256 + 73 = 329 bytes.
    EXPECT_EQ(U16(main, h0 + 4), 73);
    EXPECT_EQ(U16(main, h0 + 6), 27);
    EXPECT_EQ(U16(main, h0 + 44), 1);           // sub-layers
    EXPECT_EQ(U32(main, h0 + 62), 1u);          // records
    // The stored end of the heap equals the file's length. The damage test adds or removes bytes
    // at the end of the main file and expects the open to notice.
    EXPECT_EQ(U32(main, h0 + 70), main.size()); // end of heap
    EXPECT_EQ(rec.size(), 256u + 73u);
    // The directory: the type digit, then the name.
    const std::uint32_t dir = U32(main, h0 + 80);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&main[dir])), "0Parcels");
    // The directory block has the size of 256 entries of 27 bytes, 6912 in all, although only one
    // sub-layer is in use.
    EXPECT_EQ(U16(main, h0 + 84), 27 * 256);
    // The fixed record: info block "A", tag 9 with number B, NUL; coordinates as 8-byte cells.
    const std::size_t f = 256;
    // A block is referred to by a four-byte offset into the main file and a two-byte length. The
    // info reference fills bytes 0 to 5 of the record, and the coordinate reference bytes 6 to 11.
    const std::uint32_t info = U32(rec, f);
    ASSERT_EQ(U16(rec, f + 4), 7);
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + info, main.begin() + info + 7),
              (std::vector<std::uint8_t>{'A', 9, 7, 0, 0, 0, 0}));
    const std::uint32_t coords = U32(rec, f + 6);
    ASSERT_EQ(U16(rec, f + 10), 6 * 8);
    EXPECT_EQ(U32(main, coords), 1u);
    EXPECT_EQ(U32(main, coords + 4), 5u);
    // Skips the count cell of 8 bytes and two points of 8 bytes each, and so lands on the x of the
    // third point, (10, 10).
    EXPECT_EQ(U32(main, coords + 8 + 16), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[f + 12])), "7");
    // The extent starts at byte 45 as xmin, ymin, xmax and ymax of four bytes each, which puts
    // xmax 8 bytes further on.
    EXPECT_EQ(U32(rec, f + 45 + 8), 10u); // extent xmax
    EXPECT_EQ(rec[f + 62], 0);            // sub-layer
    // The area in square metres on the sphere: the square's side of 10 millionths of a degree at
    // the equator is 1.1114 m.
    float area = 0;
    // Copied byte by byte because offset 37 of a record is not aligned for a float.
    std::memcpy(&area, &rec[f + 37], 4);
    EXPECT_NEAR(area, 1.2351f, 1e-4f);
    // The index: 1096 bytes of head, then the sentinel and the one node, splitting on x.
    EXPECT_EQ(U16(gix, 56), 1417);
    EXPECT_EQ(U16(gix, 58), 2307);
    // Two entries of 44 bytes follow the head: the sentinel at 1096 and the node at 1140. The
    // sentinel's own record field is 0xFFFFFFFF, and its last four bytes hold 1140, the way to the
    // node.
    ASSERT_EQ(gix.size(), 1096u + 2 * 44);
    EXPECT_EQ(U32(gix, 68), 1096u);
    EXPECT_EQ(U32(gix, 1096), 0xFFFFFFFFu);
    EXPECT_EQ(U32(gix, 1096 + 40), 1096u + 44);
    EXPECT_EQ(U32(gix, 1140), 0u); // record 0, axis x
}

// The expected state of the file, kept beside it. The position in both vectors is the record
// number, so entries have to be pushed in the order in which features are appended.
struct Model
{
    std::vector<MapRect> rects;
    std::vector<bool> deleted;
};

// The bounds are inclusive: rectangles that only touch the query count as found. Features marked
// deleted are left out, which matches the searches that pass false for the deleted ones.
std::set<std::int32_t> BruteForce(const Model& m, const MapRect& q)
{
    std::set<std::int32_t> found;
    for (std::size_t i = 0; i < m.rects.size(); ++i) {
        const MapRect& r = m.rects[i];
        if (!m.deleted[i] && r.xmax >= q.xmin && r.xmin <= q.xmax && r.ymax >= q.ymin && r.ymin <= q.ymax)
            found.insert(static_cast<std::int32_t>(i));
    }
    return found;
}

TEST_F(GeoFile, SpatialSearchEqualsBruteForceAfterRebuildEditsAndReopen)
{
    GeoFileHandle h = Create("grid.zgx");
    const LayerId lines = BfAddSubLayer(*engine_, h, "Grid", LayerType::Line);
    // The index is not kept up during the 50000 appends; the one rebuild after the loop makes it
    // from the finished records. The edits that follow then test the upkeep of a rebuilt index.
    ASSERT_EQ(BfSetIndexUpdate(*engine_, h, false), 0);
    Model m;
    // The fixed seed gives the same rectangles, edits and queries in each run, so a failing query
    // number can be run again.
    std::mt19937 rng(42);
    constexpr int kCount = 50000;
    for (int i = 0; i < kCount; ++i) {
        MapRect r;
        if (i % 3 == 0) { // a grid of ties: few distinct corners
            // There are 40 by 40 corners for 16667 rectangles, so about ten share each corner. For
            // i = 123, gx and gy are both 1 and i % 7 is 4, which gives (1000, 1000) to (1900,
            // 1500).
            const int gx = (i / 3) % 40, gy = (i / 120) % 40;
            r = {gx * 1000, gy * 1000, gx * 1000 + 500 + (i % 7) * 100, gy * 1000 + 500};
        } else if (i % 3 == 1) { // nested rectangles sharing their lower-left corner
            // k runs from 0 to 49, so the rectangles grow from one unit wide to an upper right
            // corner of (29801, 27351). Adding 1 keeps the smallest from shrinking to a point.
            const int k = (i / 3) % 50;
            r = {20000, 20000, 20001 + k * 200, 20001 + k * 150};
        } else {
            const int x = static_cast<int>(rng() % 60000), y = static_cast<int>(rng() % 60000);
            r = {x, y, x + static_cast<int>(rng() % 900) + 1, y + static_cast<int>(rng() % 900) + 1};
        }
        AddFeature(h, lines, Segment(r));
        m.rects.push_back(r);
        m.deleted.push_back(false);
    }
    ASSERT_GE(BfRebuildIndexes(*engine_, h, 1), 0) << ErrCodeFull().value;
    const GeoFieldId deletedColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Deleted));
    const std::array<std::uint8_t, 1> on{1}, off{0};
    for (int i = 0; i < 3000; ++i) {
        // The same record can be drawn more than once, and then the last edit counts in the file
        // as well as in the model.
        const auto r = static_cast<std::int32_t>(rng() % kCount);
        ASSERT_EQ(BfGoto(*engine_, h, r), r);
        switch (i % 3) {
        case 0:
            ASSERT_EQ(BfPutColumnValue(*engine_, deletedColumn, on), 0);
            m.deleted[r] = true;
            break;
        case 1: {
            const int x = static_cast<int>(rng() % 60000), y = static_cast<int>(rng() % 60000);
            // The move may hit a deleted record. Its mark is left alone in the model, so the
            // feature has to stay hidden and appear at the new place once the mark is cleared.
            m.rects[r] = {x, y, x + 300, y + 200};
            const ShapeList moved = Segment(m.rects[r]);
            ASSERT_EQ(BfPutShape(*engine_, h, &moved), 0);
            break;
        }
        default:
            // Many of these records were not deleted at all. Clearing a mark that is not set must
            // not enter the feature in the index a second time; the duplicate check in the search
            // loop would show it.
            ASSERT_EQ(BfPutColumnValue(*engine_, deletedColumn, off), 0);
            m.deleted[r] = false;
        }
    }
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    h = Open("grid.zgx", GeoOpenMode::ReadOnly);
    // Bit 0 clear means that the edits have not left the index marked as out of date, so the
    // searches below run on an index that claims to be current.
    ASSERT_EQ(BfIndexStatus(*engine_, h) & 1, 0);
    for (int q = 0; q < 1000; ++q) {
        MapRect query;
        if (q % 10 == 0) {
            // A query of no width or height. It is found only if equal bounds count as overlap,
            // and it meets thousands of nested rectangles at once.
            query = {20000, 20000, 20000, 20000}; // the shared corner
        } else {
            // Starting points run from -1000 to 60999, so some queries reach beyond the lower
            // edges of the data, into negative coordinates.
            const int x = static_cast<int>(rng() % 62000) - 1000, y = static_cast<int>(rng() % 62000) - 1000;
            query = {x, y, x + static_cast<int>(rng() % 3000), y + static_cast<int>(rng() % 3000)};
        }
        std::set<std::int32_t> found;
        FeatureSearch search;
        // A negative result ends the loop whether the search is finished or has failed, so the
        // state is checked afterwards to tell the two apart.
        for (std::int32_t r = BfFindFirst(*engine_, h, &query, 5, lines, false, search); r >= 0;
             r = BfFindNext(*engine_, search))
            EXPECT_TRUE(found.insert(r).second) << "record " << r << " found twice";
        ASSERT_EQ(search.spatial.state, kGixSearchEnd);
        ASSERT_EQ(found, BruteForce(m, query)) << "query " << q;
    }
}

TEST_F(GeoFile, DamagedFilesAreRefusedOrReadWithoutFault)
{
    GeoFileHandle h = Create("damage.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    // Shapes of 3 to 7 points and names of different lengths give the 60 records blocks of varying
    // size.
    for (int i = 0; i < 60; ++i) {
        AddFeature(h, layer, Polyline(3 + i % 5, i));
        PutText(h, GeoColumn::Name, "Road " + std::to_string(i));
    }
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    const std::vector<std::uint8_t> main = ReadAll(Path("damage.zgx"));
    const std::vector<std::uint8_t> rec = ReadAll(Path("damage.zgr"));
    const std::vector<std::uint8_t> gix = ReadAll(Path("damage.zgi"));

    // The damage function changes copies of the main and the record file in place. The number is
    // the low part of the expected error code, to which the check adds 0x4000.
    struct Case
    {
        std::string what;
        std::function<void(std::vector<std::uint8_t>&, std::vector<std::uint8_t>&)> damage;
        std::uint16_t number;
    };
    // Numbers are patched low byte first: 62001 is 0xF231, so 0x31 goes to 114 and 0xF2 to 115.
    // For record size 0 the record file is also cut to its 256-byte head, the length that 60
    // records of no bytes would give, so the file length alone does not reveal the damage. The
    // slot case sets the top byte of the directory's offset, which moves it far beyond the file.
    const std::vector<Case> cases{
        {"main one byte long", [](auto& mf, auto&) { mf.push_back(0); }, 115},
        {"main cut short", [](auto& mf, auto&) { mf.resize(mf.size() - 5); }, 115},
        {"left open", [](auto& mf, auto&) { mf[114] = 62001 & 0xFF, mf[115] = 62001 >> 8; }, 607},
        {"left open, stale", [](auto& mf, auto&) { mf[114] = 62009 & 0xFF, mf[115] = 62009 >> 8; }, 607},
        {"class too big",
         [](auto& mf, auto&) { mf[114] = 4659 & 0xFF, mf[115] = 4659 >> 8, mf[116 + 78] = 7; }, 608},
        {"sub-layer count", [](auto& mf, auto&) { mf[116 + 44] = 0xFF, mf[116 + 45] = 0x7F; }, 602},
        {"record size 0", [](auto& mf, auto& rf) { mf[116 + 4] = 0, mf[116 + 5] = 0, rf.resize(256); }, 602},
        {"slot past the heap", [](auto& mf, auto&) { mf[116 + 80 + 3] = 0x7F; }, 602},
        {"record kind", [](auto&, auto& rf) { rf[114] = 1; }, 602},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so damage does not add up from one case to the
        // next.
        auto mf = main, rf = rec;
        c.damage(mf, rf);
        WriteAll(Path("damage.zgx"), mf);
        WriteAll(Path("damage.zgr"), rf);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        // A refused open gives no handle, so there is nothing to close before the next case
        // overwrites the files.
        EXPECT_EQ(Open("damage.zgx").value, -2) << c.what;
        EXPECT_EQ(ErrCodeFull().value, 0x4000 | c.number) << c.what;
    }

    // Random bytes anywhere: every open either fails or reads each feature without a fault.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        auto mf = main, rf = rec, gf = gix;
        // The rounds take the main, the record and the index file in turn, 100 rounds each, and
        // change one to four bytes.
        std::vector<std::uint8_t>& target = round % 3 == 0 ? mf : round % 3 == 1 ? rf : gf;
        for (int k = 0; k < 1 + round % 4; ++k)
            target[rng() % target.size()] = static_cast<std::uint8_t>(rng());
        WriteAll(Path("damage.zgx"), mf);
        WriteAll(Path("damage.zgr"), rf);
        WriteAll(Path("damage.zgi"), gf);
        // The index gets the main file's modification time, so the order in which the three files
        // were just written does not show in their times.
        fs::last_write_time(Path("damage.zgi"), fs::last_write_time(Path("damage.zgx")));
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        h = Open("damage.zgx", GeoOpenMode::ReadOnly);
        if (h.value < 0)
            continue;
        // The results of the reads are not compared, since any error is a fair answer to random
        // damage. The walk stops at the first record that BfGoto does not reach.
        for (std::int32_t r = 0; BfGoto(*engine_, h, r) == r; ++r) {
            ShapeList shape;
            BfGetShape(*engine_, h, shape);
            std::string name;
            BfGetColumnText(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name)), name);
        }
        const MapRect all{kCoordMin, kCoordMin, kCoordMax, kCoordMax};
        FeatureSearch search;
        int n = 0;
        // The set has 60 features; the limit of 1000 ends a walk that a damaged index would
        // otherwise keep going.
        for (std::int32_t r = BfFindFirst(*engine_, h, &all, 5, layer, true, search); r >= 0 && n < 1000;
             r = BfFindNext(*engine_, search))
            ++n;
        EXPECT_LE(n, 1000);
        BfCloseFileSet(*engine_, h);
    }
}

TEST_F(GeoFile, AFeatureWithAnImpossibleCoordinateBlockIsDamagedNotAnInternalError)
{
    GeoFileHandle h = Create("coords.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    AddFeature(h, layer, Polyline(4, 1));
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    const std::vector<std::uint8_t> main = ReadAll(Path("coords.zgx"));
    std::vector<std::uint8_t> rec = ReadAll(Path("coords.zgr"));
    // The first record's coordinate reference: its offset in the main file and its length.
    const std::size_t ref = kGeoHeadSize + (492 - 486);
    const std::uint32_t at = U32(rec, ref);
    ASSERT_EQ(U16(rec, ref + 4), 5 * 8); // the part-count cell and four points
    // The patch below overwrites the four bytes at this offset, so they have to lie inside the
    // file.
    ASSERT_LT(at + 4, main.size());

    const auto vertices = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Vertices));
    std::array<std::uint8_t, 4> value{};
    {
        std::vector<std::uint8_t> mf = main;
        // The part count becomes 0x7FFFFFFF in a block that has room for only five cells.
        mf[at] = 0xFF, mf[at + 1] = 0xFF, mf[at + 2] = 0xFF, mf[at + 3] = 0x7F; // parts: more than units
        WriteAll(Path("coords.zgx"), mf);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        h = Open("coords.zgx", GeoOpenMode::ReadOnly);
        // The open has to succeed: this damage lies in the block of one feature and is reported
        // only when that feature is read.
        ASSERT_GE(h.value, 0);
        ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
        EXPECT_EQ(BfGetColumnValue(*engine_, vertices, value), -2);
        EXPECT_EQ(ErrCodeFull().value, 0x4000 | 602);
        BfCloseFileSet(*engine_, h);
    }
    {
        // The good main file is put back first, so that the second half tests the record file's
        // damage alone.
        WriteAll(Path("coords.zgx"), main);
        std::vector<std::uint8_t> rf = rec;
        // 40000 is 0x9C40, stored as 0x40 and then 0x9C. Only the length changes; the offset still
        // points to the real block.
        rf[ref + 4] = 40000 & 0xFF, rf[ref + 5] = 40000 >> 8; // longer than any shape's block
        WriteAll(Path("coords.zgr"), rf);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        h = Open("coords.zgx", GeoOpenMode::ReadOnly);
        ASSERT_GE(h.value, 0);
        ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
        ShapeList shape;
        EXPECT_EQ(BfGetShape(*engine_, h, shape), -2);
        EXPECT_EQ(ErrCodeFull().value, 0x4000 | 602);
        BfCloseFileSet(*engine_, h);
    }
}

TEST_F(GeoFile, AnInfoTailLongerThanTheTailBufferIsDamagedNotCut)
{
    GeoFileHandle h = Create("tail.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    AddFeature(h, layer, Polyline(4, 1));
    // The two texts together make the info block longer than kGeoDefaultCoordBuffer, which is
    // asserted below. Without that length the altered byte would not produce a tail too long for
    // the buffer.
    PutText(h, GeoColumn::Name, std::string(60, 'n'));
    PutText(h, GeoColumn::Text1, std::string(40, 't'));
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    std::vector<std::uint8_t> main = ReadAll(Path("tail.zgx"));
    const std::vector<std::uint8_t> rec = ReadAll(Path("tail.zgr"));
    // The first record's info reference; its block starts with the name.
    const std::size_t ref = kGeoHeadSize + (486 - 486);
    const std::uint32_t at = U32(rec, ref);
    ASSERT_GT(U16(rec, ref + 4), kGeoDefaultCoordBuffer);
    ASSERT_EQ(main[at], 'n');
    // Text put through the engine has bytes 1 to 31 turned into blanks, so a byte of 24 in the
    // block is not taken as part of the name. Placed first, it leaves no name and makes everything
    // after it tail.
    main[at] = 24; // the tail starts here: the rest of the block, longer than the buffer
    WriteAll(Path("tail.zgx"), main);

    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    h = Open("tail.zgx", GeoOpenMode::ReadOnly);
    ASSERT_GE(h.value, 0);
    ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
    std::string name;
    // The read has to report the damage. A result of 0 with a shortened or empty name would hide
    // it from the caller.
    EXPECT_LT(BfGetColumnText(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name)), name), 0);
    EXPECT_EQ(ErrCodeFull().value, 0x4000 | 602);
    BfCloseFileSet(*engine_, h);
}

TEST_F(GeoFile, AShapeStoredThroughADamagedReferenceFailsAsDamageAndWritesNothing)
{
    GeoFileHandle h = Create("heapref.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    AddFeature(h, layer, Polyline(4, 1));
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    const std::vector<std::uint8_t> main = ReadAll(Path("heapref.zgx"));
    const std::vector<std::uint8_t> rec = ReadAll(Path("heapref.zgr"));
    const std::size_t ref = kGeoHeadSize + (492 - 486); // the first record's coordinate reference
    // Offset 100 lies in front of the header at 116. The other offset leaves 8 bytes to the end of
    // the file, too few for the 32 bytes of the new shape.
    const struct
    {
        const char* what;
        std::uint32_t offset;
    } cases[] = {{"into the head", 100},
                 {"past the heap's end", static_cast<std::uint32_t>(main.size()) - 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> rf = rec;
        for (int i = 0; i < 4; ++i)
            rf[ref + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.offset >> (8 * i));
        // The main file is written afresh for each case, because the engine opens it for writing
        // and may have changed it in the case before.
        WriteAll(Path("heapref.zgx"), main);
        WriteAll(Path("heapref.zgr"), rf);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        h = Open("heapref.zgx");
        ASSERT_GE(h.value, 0);
        ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
        // Three points make 4 cells or 32 bytes, and the old block has 40. A longer shape could be
        // given a new block and would then not depend on the damaged offset.
        const ShapeList shorter = Polyline(3, 2); // fits the old block, so it would be written in place
        EXPECT_EQ(BfPutShape(*engine_, h, &shorter), -2);
        EXPECT_EQ(ErrCodeFull().value, 0x4000 | 602);
        BfCloseFileSet(*engine_, h);
        const std::vector<std::uint8_t> after = ReadAll(Path("heapref.zgx"));
        // The length is asserted first because the comparisons below read as many bytes from the
        // new file as the old one has.
        ASSERT_GE(after.size(), main.size());
        EXPECT_TRUE(std::equal(main.begin(), main.begin() + kGeoHeaderOffset, after.begin())); // banner
        // The bytes between the banner and the end of the head are not compared; everything from
        // kGeoHeadSize on, where the blocks lie, has to be unchanged.
        EXPECT_TRUE(std::equal(main.begin() + kGeoHeadSize, main.end(), after.begin() + kGeoHeadSize));
    }
}

TEST_F(GeoFile, FailedWriteLeavesTheOtherFeaturesReadable)
{
    GeoFileHandle h = Create("full.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    for (int i = 0; i < 20; ++i)
        AddFeature(h, layer, Polyline(10, i));
    // The flush brings the file to its real length on disk, from which the size limit is worked
    // out.
    ASSERT_EQ(BfFlushFileSet(*engine_, h), 0);
    const auto size = static_cast<rlim_t>(fs::file_size(Path("full.zgx")));
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that the engine can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    limited.rlim_cur = size + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    ASSERT_EQ(BfGoto(*engine_, h, 3), 3);
    // 2001 cells take 16008 bytes, against 88 in the old block and 100 bytes of growth that the
    // limit allows.
    const ShapeList big = Polyline(2000, 9); // must move to the end of the heap
    EXPECT_LT(BfPutShape(*engine_, h, &big), 0);
    // The limit is lifted before the close, which still has to write to the files.
    setrlimit(RLIMIT_FSIZE, &old);
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    h = Open("full.zgx", GeoOpenMode::ReadOnly);
    ASSERT_EQ(h.value, 1 << 8) << ErrCodeFull().value;
    for (std::int32_t r = 0; r < 20; ++r) {
        // The shape of record 3 is left open, as its write failed. The other nineteen must have
        // kept all their points.
        if (r == 3)
            continue;
        ASSERT_EQ(BfGoto(*engine_, h, r), r);
        ShapeList shape;
        ASSERT_EQ(BfGetShape(*engine_, h, shape), 0) << r;
        EXPECT_EQ(shape.cells, Polyline(10, r).cells);
    }
}

TEST_F(GeoFile, IndexesNotCurrentStayMarkedUntilARebuild)
{
    GeoFileHandle h = Create("stale.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    AddFeature(h, layer, Polyline(4, 1));
    // From here on new features no longer reach the index, so the second one makes it out of date.
    ASSERT_EQ(BfSetIndexUpdate(*engine_, h, false), 0);
    AddFeature(h, layer, Polyline(4, 2)); // not in the index
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    // A set closed with an index out of date carries 4665 at offset 114, where a current one
    // carries 4657. The mark is therefore in the file itself and outlasts the handle.
    EXPECT_EQ(U16(ReadAll(Path("stale.zgx")), 114), 4665);

    GeoFileAttr attr;
    // The attributes are read by path while the set is closed, and they count the record that the
    // index does not know.
    ASSERT_EQ(BfReadFileAttr(Path("stale.zgx"), attr), 0);
    EXPECT_EQ(attr.records, 2u);

    h = Open("stale.zgx");
    // Bit 0 is the sign of an index that is out of date; after the rebuild the same bit has to be
    // 0.
    EXPECT_EQ(BfIndexStatus(*engine_, h) & 1, 1);
    AddFeature(h, layer, Polyline(4, 3)); // a good edit keeps the mark
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    EXPECT_EQ(U16(ReadAll(Path("stale.zgx")), 114), 4665);

    h = Open("stale.zgx");
    ASSERT_GE(BfRebuildIndexes(*engine_, h, 1), 0);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    EXPECT_EQ(U16(ReadAll(Path("stale.zgx")), 114), 4657);
    h = Open("stale.zgx", GeoOpenMode::ReadOnly);
    EXPECT_EQ(BfIndexStatus(*engine_, h) & 1, 0);
    FeatureSearch search;
    const MapRect all{kCoordMin, kCoordMin, kCoordMax, kCoordMax};
    int n = 0;
    for (std::int32_t r = BfFindFirst(*engine_, h, &all, 5, layer, false, search); r >= 0;
         r = BfFindNext(*engine_, search))
        ++n;
    // The rebuild works from the records, so it also finds the feature added while updating was
    // off.
    EXPECT_EQ(n, 3);
}

TEST_F(GeoFile, AnIdLongerThanTheStoredKeyIsRefusedNotCut)
{
    GeoFileHandle h = Create("ids.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    AddFeature(h, layer, Polyline(3, 1));
    const GeoFieldId id = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Id));
    const std::string sixteen = "ABCDEFGHIJKLMNOP";
    // Twenty characters go in, but the last four are blanks and do not count towards the limit of
    // sixteen.
    PutText(h, GeoColumn::Id, sixteen + "    "); // a key padded to a wider table column
    EXPECT_EQ(GetText(h, GeoColumn::Id), sixteen);
    ErrReset();
    // Seventeen characters that are not blank are too many. A silently shortened ID could become
    // equal to the ID of another feature, so the put fails as a whole.
    EXPECT_EQ(BfPutColumnText(*engine_, id, "ABCDEFGHIJKLMNOPQ"), -2);
    EXPECT_EQ(ErrCodeFull(), kErrValueRefused);
    ErrReset();
    EXPECT_EQ(GetText(h, GeoColumn::Id), sixteen) << "the key it had stays";
    // Other texts are still cut to their stored length.
    PutText(h, GeoColumn::Name, std::string(100, 'n'));
    // A name of 100 characters is accepted and comes back with its first 64.
    EXPECT_EQ(GetText(h, GeoColumn::Name).size(), 64u);
}

TEST_F(GeoFile, RecordsKeepWhatWasWritten)
{
    GeoFileHandle h = Create("keep.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    // A second name's parts with an empty second name stay in the second block.
    AddFeature(h, layer, Polyline(3, 1));
    PutText(h, GeoColumn::Name, "Main");
    ASSERT_EQ(BfPutColumnText(*engine_, GeoFieldId::Of(h, 8), "N"), 0);
    // Bytes 1 to 31 are stored as blanks.
    AddFeature(h, layer, Polyline(3, 2));
    // The literal is split because B is a hexadecimal digit: written in one piece, the escape
    // would take it in and no longer stand for byte 5.
    PutText(h, GeoColumn::Name,
            std::string("A\x05"
                        "B"));
    // A multi-part shape whose first part has one point is no point.
    const ShapeList parts{{{2, 1}, {5, 5}, {0, 3}, {1, 1}, {2, 2}, {3, 1}}};
    AddFeature(h, layer, parts);
    // An append without a put still makes a record.
    BfAppendFeature(*engine_, h);
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);

    h = Open("keep.zgx");
    std::int32_t total = 0, deleted = 0;
    BfRecordCounts(*engine_, h, LayerId{}, total, deleted);
    // Three filled records and the bare append make four. An empty LayerId asks for the whole
    // file, not for one layer.
    EXPECT_EQ(total, 4);
    ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
    EXPECT_EQ(GetText(h, GeoColumn::Name), "Main");
    std::string part;
    ASSERT_EQ(BfGetColumnText(*engine_, GeoFieldId::Of(h, 8), part), 0);
    EXPECT_EQ(part, "N");
    ASSERT_EQ(BfGetColumnText(*engine_, GeoFieldId::Of(h, 4), part), 0);
    EXPECT_EQ(part, "");
    ASSERT_EQ(BfGoto(*engine_, h, 1), 1);
    EXPECT_EQ(GetText(h, GeoColumn::Name), "A B");
    ASSERT_EQ(BfGoto(*engine_, h, 2), 2);
    ShapeList back;
    ASSERT_EQ(BfGetShape(*engine_, h, back), 0);
    EXPECT_EQ(back.cells, parts.cells);

    // A caller's centroid and area survive the shape write.
    ASSERT_EQ(BfGoto(*engine_, h, 0), 0);
    std::array<std::uint8_t, 8> centroid{};
    // Eight bytes hold x and then y, low byte first, so this sets the centroid to (77, 0).
    centroid[0] = 77;
    ASSERT_EQ(BfPutColumnValue(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Centroid)), centroid),
              0);
    // The points of this shape run from x = 9 to x = 37, so a centroid worked out from them could
    // not have an x of 77.
    const ShapeList other = Polyline(5, 9);
    ASSERT_EQ(BfPutShape(*engine_, h, &other), 0);
    std::string cx;
    ASSERT_EQ(BfGetColumnText(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::CentroidX)), cx), 0);
    EXPECT_EQ(cx, "77");
}

TEST_F(GeoFile, AreasAndPerimetersAreSquareMetresAndMetresOnTheGroundInEveryKindOfMap)
{
    // A square of one degree from 96 to 97 degrees west and 40 to 41 north, on a sphere of the
    // measures' radius: the band between the parallels times the share of the meridians.
    constexpr double kRadius = 3956.665 * 1609.344;
    constexpr double kRadians = 3.141592653589793 / 180;
    // A band between two parallels covers the squared radius times the angle in longitude times
    // the difference of the sines, here about 9392 square kilometres.
    const double area = kRadius * kRadius * kRadians * (std::sin(41 * kRadians) - std::sin(40 * kRadians));
    // The two sides along meridians are one degree of the full radius each; the two along
    // parallels shrink with the cosine of their latitude.
    const double perimeter =
        kRadius * kRadians * (2 + std::cos(40 * kRadians) + std::cos(41 * kRadians)); // about 389 km
    CrdKitStart(TAVOR_SYSTEM_DIR);
    CoordSysDef ll;
    // Longitude and latitude need their own projection set up first, since CrdGeoToMap below turns
    // degrees into the coordinates of the current map.
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
    // Latitude / longitude and the world projections measure on the sphere; an equal-area conic in
    // its plane of metres, which the ellipsoid makes 0.3 % larger here.
    for (const char* system : {"LL", "ROBINSON", "MERCATOR", "USALBERS"}) {
        CoordSysDef def;
        ASSERT_EQ(CrdParseName(system, def), 0) << system;
        // MapProjection is shared state. It has to be set before the corners are converted and
        // stay the same until area and perimeter have been read.
        ASSERT_EQ(CrdSetupProjection(def, MapProjection()), 0) << system;
        std::vector<MapPoint> ring;
        for (const auto& [lon, lat] : {std::pair{-97, 40}, {-97, 41}, {-96, 41}, {-96, 40}}) {
            MapPoint p;
            // Degrees go in as millionths, so 97 degrees west is -97000000. The corners are given
            // once each, without repeating the first.
            ASSERT_EQ(CrdGeoToMap(MapProjection(), {lon * 1000000, lat * 1000000}, p), 1) << system;
            ring.push_back(p);
        }
        const GeoFileHandle h = Create(std::string(system) + ".zgx");
        const LayerId layer = BfAddSubLayer(*engine_, h, "Squares", LayerType::Region);
        AddFeature(h, layer, ShapeFromParts(std::vector<std::vector<MapPoint>>{ring}));
        // The tolerance is half a percent, which leaves room for the 0.3 % by which the conic
        // differs from the sphere.
        EXPECT_NEAR(std::stod(GetText(h, GeoColumn::Area)), area, area * 0.005) << system;
        EXPECT_NEAR(std::stod(GetText(h, GeoColumn::Perimeter)), perimeter, perimeter * 0.005) << system;
        ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    }
    // The last system would otherwise stay in force for later tests in the same process.
    MapProjection() = GeoProjection();
}

TEST(GeoDirectory, EqualNamesBecomeDistinctAndDigitsStopAtAFreeEntry)
{
    SubLayerDirectory dir;
    // Two entries with the same name, a free entry, a name that begins with a digit and a name of
    // 16 characters. Only the equal names may come back changed; the digit must not be mistaken
    // for a type and lost.
    dir[0] = {"N", 1, 0, 0};
    dir[1] = {"N", 1, 0, 0};
    dir[2] = {"", 0, 0, 0};
    dir[3] = {"2x", 2, 0, 0};
    dir[4] = {"ABCDEFGHIJKLMNOP", 0, 0, 0};
    const auto bytes = GeoEncodeDirectory(dir, 5);
    EXPECT_EQ(bytes[0], '1');
    // Entries are 27 bytes wide, so entry 3 starts at byte 81.
    EXPECT_EQ(bytes[3 * 27], '2');
    SubLayerDirectory back;
    GeoDecodeDirectory(bytes, 5, back);
    EXPECT_EQ(back[0].name, "LN");
    EXPECT_EQ(back[1].name, "LN2");
    EXPECT_EQ(back[3].name, "2x");
    EXPECT_EQ(back[4].name, "ABCDEFGHIJKLMNOP");
}

} // namespace

namespace {

TEST_F(GeoFile, ColumnSettingsSaveAndLoadTheirTwentyColumns)
{
    std::vector<GeoColumnDesc>& columns = engine_->columns;
    // Without a block the load leaves the built-in settings, which the next checks read.
    ASSERT_EQ(BfLoadColumnSettings(*engine_, nullptr), 0);
    EXPECT_EQ(columns[0].displayWidth, 16); // the ID: flag bit 1
    EXPECT_EQ(columns[0].flags & 0x07, 0x02);
    EXPECT_EQ(columns[1].flags & 0x04, 0x04) << "the layer is hidden";
    EXPECT_EQ(columns[11].displayOrder, 16); // the first number
    EXPECT_EQ(columns[11].displayByte, 2);

    std::vector<std::uint8_t> block;
    // The result tells whether the block was changed: 1 for the new block, 0 when the same
    // settings are saved again, and 1 once more after the name's column has been altered.
    ASSERT_EQ(BfSaveColumnSettings(*engine_, block), 1) << "a new block";
    ASSERT_EQ(block.size(), kGeoSettingsColumns * kGeoSettingsEntry);
    const std::vector<std::uint8_t> centroidX = {static_cast<std::uint8_t>(GeoColumn::CentroidX), 14, 8, 0,
                                                 0x0A};
    // An entry is five bytes: the column's number, its width, its order, one more byte and the
    // flags. Here entry 16 belongs to CentroidX.
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 16 * 5, block.begin() + 17 * 5), centroidX);
    EXPECT_EQ(BfSaveColumnSettings(*engine_, block), 0) << "nothing changed";

    std::vector<std::uint8_t> edited = block;
    edited[2 * 5 + 1] = 30; // the name: wider, moved, hidden
    edited[2 * 5 + 2] = 5;
    // The flags in the block use other bits than the column in memory: 0x08 here becomes 0x04
    // there.
    edited[2 * 5 + 4] = 0x08;
    // An entry for an unknown column must be skipped without making the load fail or disturbing
    // the entries around it.
    edited[3 * 5] = 200; // names no column
    ASSERT_EQ(BfLoadColumnSettings(*engine_, &edited), 0);
    EXPECT_EQ(columns[2].displayWidth, 30);
    EXPECT_EQ(columns[2].displayOrder, 5);
    EXPECT_EQ(columns[2].flags & 0x07, 0x04);
    // This block still holds the settings saved before the edit, so the save finds a difference
    // and writes the new width into it.
    EXPECT_EQ(BfSaveColumnSettings(*engine_, block), 1);
    EXPECT_EQ(block[2 * 5 + 1], 30);

    // Six bytes are one whole entry, which gives column 0 a width of 9, and the first byte of
    // another. That byte names column 2, whose width has to stay at the 30 loaded before.
    const std::vector<std::uint8_t> shortBlock = {0, 9, 1, 0, 0, 2};
    ASSERT_EQ(BfLoadColumnSettings(*engine_, &shortBlock), 0);
    EXPECT_EQ(columns[0].displayWidth, 9);
    EXPECT_EQ(columns[2].displayWidth, 30) << "a partial entry is passed over";
}

} // namespace

namespace {

TEST_F(GeoFile, ValuesConvertAsTheTableLayerConvertsThem)
{
    DbfValue v;
    v.int32 = 7;
    // With true the value goes from the first type to the second, here from a 32-bit integer to a
    // float. With false it goes from the second back to the first.
    ASSERT_EQ(BfConvertColumnValue(*engine_, 252, 254, v, true), 1);
    EXPECT_EQ(v.float32, 7.0f);
    v.int16 = 12;
    ASSERT_EQ(BfConvertColumnValue(*engine_, 252, 255, v, false), 1) << "backward: from 255 into 252";
    EXPECT_EQ(v.int32, 12);
    // Names of layers need the map's layers, which this engine runs without.
    v.text = "COUNTY:Roads";
    // A result of 0 says that no conversion took place.
    EXPECT_EQ(BfConvertColumnValue(*engine_, 16, 251, v, true), 0);
}

} // namespace

TEST_F(GeoFile, AWalkOverAnUnreadableRecordFailsInsteadOfEnding)
{
    // Enough records that the cut lies beyond the blocks that the walk has read so far.
    constexpr int kFeatures = 3000;
    constexpr int kKept = 2000;
    GeoFileHandle h = Create("cut.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    for (int i = 0; i < kFeatures; ++i)
        AddFeature(h, layer, Polyline(2, i));
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    h = Open("cut.zgx", GeoOpenMode::ReadOnly);
    ASSERT_EQ(h.value, 1 << 8) << ErrCodeFull().value;
    FeatureSearch search;
    // Without a rectangle the search goes through the records by position, so the first one found
    // is record 0.
    ASSERT_EQ(BfFindFirst(*engine_, h, nullptr, kGeoKeyPosition, layer, true, search), 0);
    // The record file loses its later records behind the engine's back.
    fs::resize_file(Path("cut.zgr"), kKept * kGeoRecordSize);
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    std::int32_t found = 0;
    // Starts at 1 for the record that BfFindFirst has already found, so a complete walk would come
    // to 3000.
    int walked = 1;
    while ((found = BfFindNext(*engine_, search)) >= 0)
        ++walked;
    // The loop stops at any negative result; -2 is what tells a failed read from the ordinary end
    // of the walk.
    EXPECT_EQ(found, -2);
    EXPECT_LT(walked, kFeatures);
    EXPECT_NE(ErrCode(), 0) << "the read failure stays pending";
}

TEST_F(GeoFile, RecordCountsFollowADeletedMarkAtOnce)
{
    GeoFileHandle h = Create("counts.zgx");
    const LayerId layer = BfAddSubLayer(*engine_, h, "Roads", LayerType::Line);
    for (int i = 1; i <= 3; ++i)
        AddFeature(h, layer, Polyline(3, i));
    const GeoFieldId deletedColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Deleted));
    const std::array<std::uint8_t, 1> on{1}, off{0};
    const auto deletedCount = [&](LayerId which) {
        // The deleted count starts at -1, so a call that leaves it unset cannot pass for a count
        // of 0. The total has to stay 3 because a marked record still exists.
        std::int32_t total = 0, deleted = -1;
        EXPECT_EQ(BfRecordCounts(*engine_, h, which, total, deleted), 0);
        EXPECT_EQ(total, 3);
        return deleted;
    };
    // The mark waits in the cursor's record; the counts of the file and of its layer see it.
    ASSERT_EQ(BfGoto(*engine_, h, 1), 1);
    ASSERT_EQ(BfPutColumnValue(*engine_, deletedColumn, on), 0);
    EXPECT_EQ(deletedCount(LayerId{}), 1);
    EXPECT_EQ(deletedCount(layer), 1);
    ASSERT_EQ(BfPutColumnValue(*engine_, deletedColumn, off), 0);
    EXPECT_EQ(deletedCount(layer), 0);
}

namespace {

/// What a walk of every record of a set reads: the keys and the extent of each live feature.
struct Walked
{
    std::int32_t record;
    LayerId layer;
    std::string id;
    std::string name;
    MapRect extent;
};

/// The counties' indexes rebuilt, written and read again answer what a walk of the records says:
/// every ID and name found literally, every key once and in order by position, and rectangles.
TEST_F(GeoFile, TheIndexesOfTheRealCountiesAgreeWithAWalkOfTheirRecords)
{
    // The rebuild writes to the set, so the test works on a copy and leaves the sample files as
    // they are.
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB", ".zgl"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      Path(std::string("c") + ext));
    GeoFileHandle h = Open("c.zgx");
    ASSERT_GT(h.value, 0) << ErrCodeFull().value;
    ASSERT_EQ(BfRebuildIndexes(*engine_, h, 3), 0) << ErrCodeFull().value;
    ASSERT_EQ(BfCloseFileSet(*engine_, h), 0);
    h = Open("c.zgx", GeoOpenMode::ReadOnly);
    // The whole status has to be 0 here, where the other tests look at bit 0 alone.
    ASSERT_EQ(BfIndexStatus(*engine_, h), 0);
    std::vector<Walked> live;
    std::int32_t total = 0, deleted = 0;
    ASSERT_EQ(BfRecordCounts(*engine_, h, LayerId{}, total, deleted), 0);
    // The walk below takes in each record without looking at its deleted mark, so it equals the
    // live features only if none is deleted.
    ASSERT_EQ(deleted, 0);
    for (std::int32_t r = 0; BfGoto(*engine_, h, r) == r; ++r) {
        Walked w{
            r, BfRecordLayer(*engine_, h, r), GetText(h, GeoColumn::Id), GetText(h, GeoColumn::Name), {}};
        std::array<std::uint8_t, 16> extent{};
        ASSERT_EQ(BfGetColumnValue(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Extent)), extent),
                  16);
        // The 16 bytes are copied over the whole structure, which relies on MapRect being four
        // 32-bit numbers in the order of the column.
        std::memcpy(&w.extent, extent.data(), sizeof w.extent);
        live.push_back(w);
    }
    // The walk ended with a BfGoto beyond the last record; the reset keeps an error from that out
    // of the checks that follow.
    ErrReset();
    ASSERT_EQ(static_cast<std::int32_t>(live.size()), total);
    // All searches are limited to the first record's layer, while the expected sets take in each
    // record. The two agree only as long as the counties lie in a single layer.
    const LayerId layer = live.front().layer;
    for (const auto& [type, key] : std::initializer_list<std::pair<int, std::string Walked::*>>{
             {kGeoKeyId, &Walked::id}, {kGeoKeyName, &Walked::name}}) {
        std::map<std::string, std::set<std::int32_t>> expected;
        for (const Walked& w : live) {
            std::string k = w.*key;
            // Blanks at the end are not part of a key, so the expected keys are trimmed before
            // they are grouped.
            while (!k.empty() && k.back() == ' ')
                k.pop_back();
            // Counties in different states can share a name, so one key may lead to several
            // records.
            expected[k].insert(w.record);
        }
        int checked = 0;
        for (const auto& [k, records] : expected) {
            if (k.empty() || k.find_first_of("*?[]{}^$\\") != std::string::npos)
                continue;
            std::set<std::int32_t> found;
            FeatureSearch search;
            for (std::int32_t r = BfFindFirstLiteral(*engine_, h, k, type, layer, false, search); r >= 0;
                 r = BfFindNext(*engine_, search))
                found.insert(r & ~kGeoSecondNameBit);
            EXPECT_EQ(found, records) << "key type " << type << " '" << k << "'";
            ++checked;
        }
        // Guards against a comparison that passes because nearly all keys were skipped or none
        // were read.
        EXPECT_GT(checked, 1000);
        // By position: every key of the type once, in order.
        std::vector<std::string> inOrder;
        for (std::int32_t n = 0;; ++n) {
            const std::int32_t r = BfFindByKey(*engine_, h, type, layer, n, 0);
            if (r < 0)
                break;
            // The text is read from the current record, so this relies on BfFindByKey having moved
            // to the record that it returns.
            inOrder.push_back(GetText(h, type == kGeoKeyId ? GeoColumn::Id : GeoColumn::Name));
        }
        ErrReset();
        // As many keys as live features: a missing key or one listed twice shows here, and the
        // next check covers the order.
        EXPECT_EQ(inOrder.size(), live.size()) << "key type " << type;
        EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end())) << "key type " << type;
    }
    std::mt19937 rng(7);
    MapRect all = live.front().extent;
    for (const Walked& w : live)
        all = {std::min(all.xmin, w.extent.xmin), std::min(all.ymin, w.extent.ymin),
               std::max(all.xmax, w.extent.xmax), std::max(all.ymax, w.extent.ymax)};
    for (int q = 0; q < 300; ++q) {
        const auto pick = [&](std::int32_t lo, std::int32_t hi) {
            // Gives lo up to hi - 1 and needs hi above lo, since a remainder by zero is undefined.
            // The extent of the counties therefore has to be at least 10 units each way.
            return lo + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(hi - lo));
        };
        const std::int32_t x = pick(all.xmin, all.xmax), y = pick(all.ymin, all.ymax);
        // The corner lies within the common extent and the sides stay below a tenth of it, so a
        // query covers a small part of the map and can reach past its upper edges.
        const MapRect query{x, y, x + pick(0, (all.xmax - all.xmin) / 10),
                            y + pick(0, (all.ymax - all.ymin) / 10)};
        std::set<std::int32_t> expected, found;
        for (const Walked& w : live)
            if (w.extent.xmax >= query.xmin && w.extent.xmin <= query.xmax && w.extent.ymax >= query.ymin &&
                w.extent.ymin <= query.ymax)
                expected.insert(w.record);
        FeatureSearch search;
        for (std::int32_t r = BfFindFirst(*engine_, h, &query, kGeoKeyRectangle, layer, false, search);
             r >= 0; r = BfFindNext(*engine_, search))
            found.insert(r);
        ASSERT_EQ(found, expected) << "query " << q;
    }
    EXPECT_EQ(BfCloseFileSet(*engine_, h), 0);
}

} // namespace
