// Merging tables, point tables and geographic files through the real map database, table layer,
// geographic engine and progress dialog: the five modes on one small case, deleted source rows,
// keys made unique against the same merge's keys, a point table in another system, and Cancel or
// a failure leaving the target as it was before the source.
#include "bfnew/gfengine.h"
#include "db/fileattr.h"
#include "db/tablepoint.h"
#include "fileops/merge.h"
#include "fileops/reproject.h"
#include "fileops/restructure.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "lyrnew/store.h"
#include "tablefixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, std::optional<double>>;

// Runs SdbMergeFiles on small tables made for each test and compares the target's live rows, as a
// map from key to value, with the expected ones. WriteTable leaves a closed table on disk, Sources
// lists such tables by path, and Read collects the result from the target, which the test opens
// before the merge and which stays open through it. The lists stay in lists_ until TearDown, which
// frees them before the database goes. The point and geographic fixtures build on this one.
class Merging : public TableFixture
{
protected:
    void TearDown() override
    {
        for (DlgListHandle list : lists_)
            DlgListFree(list);
        TableFixture::TearDown();
    }

    // ID is the key and 8 wide; VAL is 10 wide with 2 decimals. The notification test relies on
    // this width when it widens VAL to 12.
    TbsHandle KeyedValues() { return Structure({{"ID", 9, 8, 0}, {"VAL", 6, 10, 2}}, "ID"); }

    /// A closed table of (key, value) rows; a row in `deleted` is marked deleted.
    void WriteTable(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> rows,
                    std::initializer_list<int> deleted = {})
    {
        // Rows are numbered from 0 in the order given, so {3} in deleted marks the fourth row. The
        // table is closed at the end because the merge opens its sources by path.
        const FileHandle f = CreateTable(name, KeyedValues());
        for (const auto& [key, value] : rows)
            AddRow(f, {key, value});
        for (int row : deleted)
            MarkDeleted(f, row);
        ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    }

    DlgListHandle Sources(std::initializer_list<std::string> names)
    {
        // One source to a row with its path in column 0; the merge takes them in this order, which
        // matters when a later one is cancelled.
        const DlgListHandle list = DlgListCreate(static_cast<int>(names.size()), 1, 0);
        int row = 0;
        for (const std::string& name : names)
            DlgListSetCell(list, row++, 0, Path(name), 0);
        lists_.push_back(list);
        return list;
    }

    /// Every live row of a table: key -> value (none for a blank one).
    Values Read(FileHandle f)
    {
        Values values;
        // The rows are visited by number and not looked up by key, so a merged row missing from
        // the key index still shows. A repeated key keeps only its last row in the map, so a test
        // for duplicates has to compare the row count as well.
        for (std::int32_t row = 0; row < Rows(f); ++row) {
            bool out = false;
            EXPECT_EQ(DbfGoto(Table(f), row, out), row);
            if (DbfIsDeleted(Table(f)) == 1)
                continue;
            DbfValue v;
            // Column 1 is VAL. The missing marker becomes an empty optional, which keeps a blank
            // apart from a stored 0.
            EXPECT_EQ(DbfGetValue(FieldOf(Table(f), 1), v), 1);
            values[Cell(f, row, 0)] =
                v.number == kDbfMissingNumber ? std::nullopt : std::optional<double>(v.number);
        }
        return values;
    }

    std::vector<DlgListHandle> lists_;
};

TEST_F(Merging, EachModeGivesItsResult)
{
    const std::optional<double> blank;
    struct Case
    {
        int mode;
        Values expected;
    };
    // The target holds A 2.5 and a blank B, the source A 4, B 7 and C 1. Fill keeps 2.5 and gives
    // B its 7; sum makes 2.5 + 4 = 6.5, but a blank plus 7 stays blank; replace takes 4 and 7;
    // reject leaves both rows as they were; append adds the two under the new keys M_A and M_B. C
    // is new to the target and comes in under each mode.
    const Case cases[] = {
        {kMergeFill, {{"A", 2.5}, {"B", 7.0}, {"C", 1.0}}},
        {kMergeSum, {{"A", 6.5}, {"B", blank}, {"C", 1.0}}},
        {kMergeReplace, {{"A", 4.0}, {"B", 7.0}, {"C", 1.0}}},
        {kMergeReject, {{"A", 2.5}, {"B", blank}, {"C", 1.0}}},
        {kMergeAppend, {{"A", 2.5}, {"B", blank}, {"M_A", 4.0}, {"M_B", 7.0}, {"C", 1.0}}},
    };
    // The source is written once, since the merges only read it, while the target is made anew for
    // each mode.
    WriteTable("source.dbf", {{"A", "4"}, {"B", "7"}, {"C", "1"}, {"D", "9"}}, {3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteTable("target.dbf", {{"A", "2.5"}, {"B", ""}});
        const FileHandle target = DbOpenFile(*db_, Path("target.dbf"), 1);
        ASSERT_TRUE(target.Valid());
        std::vector<std::string> merged;
        ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.dbf"}), target, TbsHandle{}, c.mode,
                                [&](MapDatabase& db, FeatureHandle h) {
                                    merged.push_back(std::to_string(LyrHandleRecord(db, h).value));
                                    // Zero lets the merge go on; a negative result would make it
                                    // fail.
                                    return 0;
                                }),
                  DbResult::Ok)
            << ErrCodeFull().value;
        EXPECT_EQ(Read(target), c.expected) << "the deleted row D stays behind";
        // Reject reports C alone, as A and B are already in the target. The other modes report A,
        // B and C, whether the row was changed or added.
        EXPECT_EQ(merged.size(), c.mode == kMergeReject ? 1u : 3u);
        // The key index knows the merged rows.
        const FileSlot& slot = *DbFileSlotGet(*db_, target);
        ASSERT_TRUE(slot.indexes[kIdxSlotKey].Has(kIdxPresent));
        // One index entry for each live row: 5 after append and 3 after the other modes.
        EXPECT_EQ(DbfOrderKeyCount(OrderHandle{static_cast<std::uint16_t>(slot.indexes[kIdxSlotKey].handle)}),
                  static_cast<std::int32_t>(c.expected.size()));
        ASSERT_EQ(DbCloseFile(*db_, target), DbResult::Ok);
        // The side files of a table share its stem, so a file with another stem would be a
        // leftover of the merge's own work.
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_TRUE(entry.path().stem() == "target" || entry.path().stem() == "source") << entry.path();
        // Removed so that the next mode starts from a newly written target and not from this
        // result.
        DbDeleteFiles(*db_, Path("target.dbf"));
    }
}

TEST_F(Merging, TheHookHearsOfTheFilesLayersOnceAndOfAnInnerRestructureOnlyItsLink)
{
    struct Heard
    {
        NotifyKind kind;
        std::intptr_t first;
        std::intptr_t second;
        std::vector<LayerId> layers;
    };
    std::vector<Heard> heard;
    ASSERT_EQ(DbSetNotifyHook(
                  *db_,
                  [&](MapDatabase& db, NotifyKind kind, std::intptr_t a, std::intptr_t b, std::intptr_t) {
                      Heard h{kind, a, b, {}};
                      // The layers are read out while the hook runs, because afterwards heard
                      // would hold nothing but the number of the list. The search starts at -1,
                      // before the first row, and a negative answer ends it.
                      if (kind == NotifyKind::FileLayers) {
                          const DlgListHandle list{static_cast<std::uint32_t>(a)};
                          for (int row = LyrListNextItem(db, list, -1, 0); row >= 0;
                               row = LyrListNextItem(db, list, row, 0))
                              h.layers.push_back(LyrListItemLayer(db, list, row));
                      }
                      heard.push_back(h);
                      return 0;
                  },
                  0),
              0);
    const auto kinds = [&](NotifyKind kind) {
        return std::count_if(heard.begin(), heard.end(), [kind](const Heard& h) { return h.kind == kind; });
    };
    WriteTable("source.dbf", {{"A", "4"}});
    WriteTable("target.dbf", {{"B", "1"}});
    const FileHandle target = DbOpenFile(*db_, Path("target.dbf"), 1);
    ASSERT_TRUE(target.Valid());
    // Taken before the merge, so the comparisons below also show that rebuilding the target keeps
    // its layer id.
    const LayerId layer = LyrFileLayer(*db_, target.value);

    // A structure that widens VAL rebuilds the target first: of that only the link is heard.
    const TbsHandle wider = Structure({{"ID", 9, 8, 0}, {"VAL", 6, 12, 2}}, "ID");
    TbsSetProperty(wider, {}, TbsCode::LayerName, TbsValue::Text("Table"));
    const TbsHandle present = SdbTableStructure(*db_, target);
    ASSERT_TRUE(present);
    structures_.push_back(present);
    // The source column ties each new column to the one its values come from. Fields are paired by
    // position here, which works because both structures list ID and then VAL.
    for (int i = 0; i < TbsFieldCount(wider); ++i) {
        TbsValue column;
        TbsGetProperty(present, TbsFieldAt(present, i), TbsCode::SourceColumn, column);
        TbsSetProperty(wider, TbsFieldAt(wider, i), TbsCode::SourceColumn, column);
    }
    // Drops what writing and opening the tables reported, so that the positions checked below
    // count from the start of the merge.
    heard.clear();
    ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.dbf"}), target, wider, kMergeAppend, {}), DbResult::Ok)
        << ErrCodeFull().value;
    // The target has no A, so append adds the row under its own key without a prefix.
    EXPECT_EQ(Read(target), (Values{{"A", 4.0}, {"B", 1.0}}));
    EXPECT_EQ(DbfFieldInfo(FieldOf(Table(target), 1))->width, 12);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().kind, NotifyKind::BatchBegin);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, NotifyKind::LayerLink) << "nothing else of the restructure, its batch neither";
    EXPECT_EQ(heard[1].first, layer.value);
    EXPECT_EQ(heard.back().kind, NotifyKind::BatchEnd);
    EXPECT_EQ(kinds(NotifyKind::LayerLink), 1) << "the restructure's own";
    ASSERT_EQ(kinds(NotifyKind::FileLayers), 1);
    const Heard& layers = heard[heard.size() - 2];
    EXPECT_EQ(layers.kind, NotifyKind::FileLayers) << "the last word before the batch ends";
    EXPECT_EQ(layers.second, -1);
    EXPECT_EQ(layers.layers, std::vector<LayerId>{layer});

    // A rewrite tells of the file's layers; a restructure of its layer's link.
    heard.clear();
    ASSERT_EQ(SdbRewriteWithCallback(*db_, target, 0, {}), DbResult::Ok);
    EXPECT_EQ(kinds(NotifyKind::FileLayers), 1);
    EXPECT_EQ(kinds(NotifyKind::LayerLink), 0);
    heard.clear();
    ASSERT_EQ(SdbRestructureFile(*db_, target, wider, 0, {}), DbResult::Ok) << ErrCodeFull().value;
    ASSERT_EQ(kinds(NotifyKind::LayerLink), 1);
    // The count asserted above proves there is such an entry, so find_if cannot return the end and
    // the dereference is valid.
    EXPECT_EQ(std::find_if(heard.begin(), heard.end(),
                           [](const Heard& h) { return h.kind == NotifyKind::LayerLink; })
                  ->first,
              layer.value);
    EXPECT_EQ(kinds(NotifyKind::FileLayers), 0);
    // The hook holds a reference to heard, so it has to go before heard does: closing the files in
    // TearDown could still call it.
    DbSetNotifyHook(*db_, {}, 0);
}

TEST_F(Merging, KeysMadeUniqueSeeThoseAddedByTheSameMerge)
{
    WriteTable("target.dbf", {{"A", "1"}, {"M_A", "2"}});
    // Both A rows meet A and also M_A in the target, so each needs a further name. The two blank
    // keys need distinct names too. The first N goes in unchanged and becomes the obstacle for the
    // second.
    WriteTable("source.dbf", {{"A", "3"}, {"A", "4"}, {"", "5"}, {"", "6"}, {"N", "7"}, {"N", "8"}});
    const FileHandle target = DbOpenFile(*db_, Path("target.dbf"), 1);
    ASSERT_TRUE(target.Valid());
    ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.dbf"}), target, TbsHandle{}, kMergeAppend, {}),
              DbResult::Ok)
        << ErrCodeFull().value;
    const Values values = Read(target);
    // Two target rows and six source rows make 8 records. The map has 8 entries only if no key is
    // repeated, so the two checks together prove the keys distinct.
    EXPECT_EQ(Rows(target), 8) << "every key is distinct";
    EXPECT_EQ(values.size(), 8u);
    EXPECT_EQ(values.at("A"), 1.0);
    EXPECT_EQ(values.at("M_A"), 2.0);
    EXPECT_EQ(values.at("N"), 7.0);
    EXPECT_EQ(values.at("M_N"), 8.0) << "the second N finds the first, added by this merge";
}

TEST_F(Merging, CancelOrAFailureLeavesTheTargetAsBeforeThatSource)
{
    WriteTable("target.dbf", {{"A", "2.5"}, {"B", ""}});
    const FileHandle first = CreateTable("first.dbf", KeyedValues());
    AddRow(first, {"F", "1"});
    ASSERT_EQ(DbCloseFile(*db_, first), DbResult::Ok);
    const FileHandle big = CreateTable("big.dbf", KeyedValues());
    // The keys K0 to K599 are all new to the target, so each row is added and reported, and the
    // merge is still well inside this source when the callbacks below stop it at 300 or 200.
    for (int i = 0; i < 600; ++i)
        AddRow(big, {("K" + std::to_string(i)).c_str(), "1"});
    ASSERT_EQ(DbCloseFile(*db_, big), DbResult::Ok);

    FileHandle target = DbOpenFile(*db_, Path("target.dbf"), 1);
    ASSERT_TRUE(target.Valid());
    // Everything on disk as the open target holds it.
    ASSERT_EQ(DbCloseFile(*db_, target), DbResult::Ok);
    target = DbOpenFile(*db_, Path("target.dbf"), 1);
    // One snapshot serves the first two merges, since both must end exactly where they began.
    const auto before = Snapshot();

    std::int32_t calls = 0;
    EXPECT_EQ(SdbMergeFiles(*db_, Sources({"big.dbf"}), target, TbsHandle{}, kMergeFill,
                            [&](MapDatabase&, FeatureHandle) {
                                // The callback presses the button but still returns 0, so the
                                // merge has to notice the press by its own polling. By then 300
                                // rows have been reported and must be taken back.
                                if (++calls == 300)
                                    PressCancel(calls);
                                return 0;
                            }),
              DbResult::Cancelled);
    // The caller's handle must stay usable although the file behind it went back to its earlier
    // state.
    ASSERT_TRUE(DbIsFileOpen(*db_, target));
    EXPECT_EQ(Rows(target), 2);
    EXPECT_EQ(Snapshot(), before);

    calls = 0;
    // With polling switched off, the stop comes from the callback's -1 at row 200, which counts as
    // a failure and not as a cancel.
    EXPECT_EQ(SdbMergeFiles(*db_, Sources({"big.dbf"}), target, TbsHandle{}, kMergeFill | kMergeNoCancelPoll,
                            [&](MapDatabase&, FeatureHandle) { return ++calls == 200 ? -1 : 0; }),
              DbResult::Failed);
    ASSERT_TRUE(DbIsFileOpen(*db_, target));
    EXPECT_EQ(Snapshot(), before);

    // With two sources the first stays merged when the second is cancelled.
    calls = 0;
    // The count runs across both sources: call 1 is row F of first.dbf, so call 300 falls on the
    // 299th row of big.dbf. Only the rows of big.dbf are undone.
    EXPECT_EQ(SdbMergeFiles(*db_, Sources({"first.dbf", "big.dbf"}), target, TbsHandle{}, kMergeFill,
                            [&](MapDatabase&, FeatureHandle) {
                                if (++calls == 300)
                                    PressCancel(calls);
                                return 0;
                            }),
              DbResult::Cancelled);
    EXPECT_EQ(Read(target), (Values{{"A", 2.5}, {"B", std::nullopt}, {"F", 1.0}}));
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(before.count(entry.path().filename().string()) == 1) << entry.path() << " is left behind";
}

TEST_F(Merging, RefusalsLeaveTheTargetAlone)
{
    WriteTable("target.dbf", {{"A", "1"}});
    WriteTable("other.dbf", {{"B", "1"}});
    // A table with no column of the target's names.
    ASSERT_EQ(DbCloseFile(*db_, CreateTable("apart.dbf", Structure({{"Z", 9, 4, 0}}, "Z"))), DbResult::Ok);
    const FileHandle target = DbOpenFile(*db_, Path("target.dbf"), 1);
    ASSERT_TRUE(target.Valid());
    struct Refusal
    {
        std::vector<std::string> sources;
        int options;
        std::int32_t error;
    };
    // In turn: no sources, options that name no mode, a source that does not exist, and a source
    // that shares no column name. The separate error numbers show that each call was refused for
    // the expected reason.
    const Refusal refusals[] = {
        {{}, kMergeFill, 45765},
        {{"other.dbf"}, 0, 33275},
        {{"missing.zgx"}, kMergeFill, 45583},
        {{"apart.dbf"}, kMergeFill, 28777},
    };
    for (const Refusal& r : refusals) {
        // Cleared for each case, so that a number left by the case before cannot pass for this
        // one's.
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        // The list is made one row longer than needed and then cut to size, so the case without
        // sources passes a real list with no rows and not an invalid handle.
        const DlgListHandle list = DlgListCreate(static_cast<int>(r.sources.size()) + 1, 1, 0);
        lists_.push_back(list);
        if (r.sources.empty())
            DlgListSetRowCount(list, 0);
        for (std::size_t i = 0; i < r.sources.size(); ++i)
            DlgListSetCell(list, static_cast<int>(i), 0, Path(r.sources[i]), 0);
        if (!r.sources.empty())
            DlgListSetRowCount(list, static_cast<int>(r.sources.size()));
        EXPECT_EQ(SdbMergeFiles(*db_, list, target, TbsHandle{}, r.options, {}), DbResult::Failed);
        EXPECT_EQ(ErrCodeFull().value, r.error);
    }
    // B must be absent, since other.dbf was offered in the call without a mode.
    EXPECT_EQ(Read(target), (Values{{"A", 1.0}}));
}

// Adds tables whose rows are points: the same ID key, with two numeric coordinate columns, in a
// named coordinate system. The caller chooses the decimals to suit the units, 6 for degrees and 2
// for metres.
class PointMerging : public Merging
{
protected:
    /// A point table in the system with LON and LAT columns of the width and decimals (the names by
    /// which a table reopened without its side file finds them).
    FileHandle PointTable(const std::string& name, const std::string& system, int width, int decimals)
    {
        const TbsHandle s =
            Structure({{"ID", 9, 8, 0}, {"LON", 6, width, decimals}, {"LAT", 6, width, decimals}}, "ID", 3,
                      "LON", "LAT");
        return CreateTable(name, s, &system);
    }
};

TEST_F(PointMerging, APointTableInAnotherSystemIsReadWithItsOwnScale)
{
    // The source in latitude and longitude (scale 1,000,000), the target in UTM metres (scale 1).
    ProjectionObject ll;
    ProjectionObject utm;
    CoordSysDef def;
    ASSERT_EQ(CrdParseName("LL", def), 0);
    ASSERT_EQ(CrdSetupProjection(def, ll), 0);
    ASSERT_EQ(CrdParseName("UTM16N", def), 0);
    ASSERT_EQ(CrdSetupProjection(def, utm), 0);
    // Map units are millionths of a degree here, x first: -87000000 / 1000000 = -87, which is the
    // text that row P holds below.
    const MapPoint place{-87000000, 41000000}; // 87 W, 41 N
    MapPoint metres;
    // The expected position comes straight from the conversion, so it does not depend on the merge
    // being tested.
    ASSERT_EQ(CrdConvertPoint(ll, place, utm, metres), 1);

    FileHandle source = PointTable("source.dbf", "LL", 14, 6);
    AddRow(source, {"P", "-87.000000", "41.000000"});
    // Q has no coordinates and has to arrive as a row without a point, not as a point at 0, 0.
    AddRow(source, {"Q", "", ""});
    ASSERT_EQ(DbCloseFile(*db_, source), DbResult::Ok);
    const FileHandle target = PointTable("target.dbf", "UTM16N", 14, 2);
    ASSERT_TRUE(target.Valid());
    // The two scales must differ for the test to mean anything: with the target's scale of 1, the
    // source's -87 would be read as -87 units instead of -87000000, and P would land next to 0, 0.
    EXPECT_EQ(DbFileSlotGet(*db_, target)->coordScale, 1.0);

    ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.dbf"}), target, TbsHandle{}, kMergeReplace, {}),
              DbResult::Ok)
        << ErrCodeFull().value;
    ASSERT_EQ(Rows(target), 2);
    bool out = false;
    ASSERT_EQ(DbfGoto(Table(target), 0, out), 0);
    const TablePoint at = RecReadTablePoint(*DbFileSlotGet(*db_, target));
    ASSERT_EQ(at.result, 1);
    // Both positions are whole units and each has been rounded on its own way, so they may differ
    // by one.
    EXPECT_LE(std::abs(at.point.x - metres.x), 1);
    EXPECT_LE(std::abs(at.point.y - metres.y), 1);
    ASSERT_EQ(DbfGoto(Table(target), 1, out), 1);
    EXPECT_EQ(RecReadTablePoint(*DbFileSlotGet(*db_, target)).result, 0) << "a blank point stays blank";
    EXPECT_TRUE(DbFileSlotGet(*db_, target)->indexes[kIdxSlotSpatial].Has(kIdxPresent));
}

// Source and target start as copies of the same sample file, so every feature of the source meets
// its own key in the target. The copies are made in the test's directory, and the sample itself is
// not touched.
class GeoMerging : public Merging
{
protected:
    void SetUp() override
    {
        Merging::SetUp();
        LyrInstallGeoHost(*db_);
        for (const char* name : {"target", "source"})
            for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
                fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                              dir_ / (name + std::string(ext)));
    }

    std::int32_t Records(FileHandle f)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, f, FileAttribute::Records, p, 4), 0);
        return p.number;
    }
};

TEST_F(GeoMerging, FeaturesAreReplacedRejectedOrAppendedUnderNewKeys)
{
    constexpr std::int32_t kCounties = 3107;
    struct Case
    {
        int mode;
        std::int32_t records;
    };
    // Each mode works on the target as the one before left it, so the order counts: reject and
    // replace keep 3107 records, and append comes last because it doubles them to 6214.
    for (const Case c :
         {Case{kMergeReject, kCounties}, Case{kMergeReplace, kCounties}, Case{kMergeAppend, 2 * kCounties}}) {
        SCOPED_TRACE(c.mode);
        const FileHandle target = DbOpenFile(*db_, Path("target.zgx"), 1);
        ASSERT_TRUE(target.Valid()) << ErrCodeFull().value;
        std::int32_t merged = 0;
        ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.zgx"}), target, TbsHandle{}, c.mode,
                                [&](MapDatabase&, FeatureHandle) {
                                    ++merged;
                                    return 0;
                                }),
                  DbResult::Ok)
            << ErrCodeFull().value;
        EXPECT_EQ(Records(target), c.records);
        // Every key is already present, so reject reports nothing, while replace and append report
        // each county.
        EXPECT_EQ(merged, c.mode == kMergeReject ? 0 : kCounties);
        if (c.mode == kMergeAppend) {
            std::string key;
            // Records count from 0, so number 3107 is the first one appended. Its key was taken,
            // and the search limited to position 0 checks that the new key begins with the prefix.
            ASSERT_GE(BfGoto(*db_->geo, GeoFileHandle{DbFileSlotGet(*db_, target)->engine}, kCounties), 0);
            ASSERT_GE(BfGetColumnText(*db_->geo,
                                      GeoFieldId::Of(GeoFileHandle{DbFileSlotGet(*db_, target)->engine},
                                                     static_cast<int>(GeoColumn::Id)),
                                      key),
                      0);
            EXPECT_EQ(key.rfind("M_", 0), 0u) << key;
        }
        ASSERT_EQ(DbCloseFile(*db_, target), DbResult::Ok);
    }
}

TEST_F(GeoMerging, FeaturesOfAnotherSystemAreConvertedIntoTheTargets)
{
    // The source goes to UTM on disk; the target stays in latitude and longitude.
    FileHandle source = DbOpenFile(*db_, Path("source.zgx"), 1);
    ASSERT_TRUE(source.Valid());
    ASSERT_EQ(SdbReprojectFile(*db_, source, "UTM16N", kReprojectSetMap, {}), DbResult::Ok)
        << ErrCodeFull().value;
    ASSERT_EQ(DbCloseFile(*db_, source), DbResult::Ok);
    const FileHandle target = DbOpenFile(*db_, Path("target.zgx"), 1);
    ASSERT_TRUE(target.Valid());
    ASSERT_EQ(DbCommitFile(*db_, target), DbResult::Ok);
    // The map projection is shared state, and the reprojection was told to set it. The test
    // therefore makes sure that it is LL again before the merge starts.
    ASSERT_EQ(MapProjection().def.name, "LL");

    ASSERT_EQ(SdbMergeFiles(*db_, Sources({"source.zgx"}), target, TbsHandle{}, kMergeAppend, {}),
              DbResult::Ok)
        << ErrCodeFull().value;
    constexpr std::int32_t kCounties = 3107;
    ASSERT_EQ(Records(target), 2 * kCounties);
    // Each appended county lies where its original does.
    const GeoFileHandle geo{DbFileSlotGet(*db_, target)->engine};
    // The first record, one in between and the last of the originals. Append keeps the source's
    // order, so the copy of record 1000 is found at 3107 + 1000 = 4107.
    for (const std::int32_t record : {0, 1000, 3106}) {
        ShapeList original;
        ShapeList merged;
        ASSERT_GE(BfGoto(*db_->geo, geo, record), 0);
        ASSERT_GE(BfGetShape(*db_->geo, geo, original), 0);
        ASSERT_GE(BfGoto(*db_->geo, geo, kCounties + record), 0);
        ASSERT_GE(BfGetShape(*db_->geo, geo, merged), 0);
        ASSERT_EQ(merged.cells.size(), original.cells.size());
        // Every seventh point is enough to show a shift, and the equal sizes asserted above keep
        // the index inside both lists. The 20 units are 0.00002 degrees, which leaves room for
        // rounding on the way to UTM and back.
        for (std::size_t i = 0; i < original.cells.size(); i += 7) {
            EXPECT_LE(std::abs(merged.cells[i].x - original.cells[i].x), 20) << record << " " << i;
            EXPECT_LE(std::abs(merged.cells[i].y - original.cells[i].y), 20) << record << " " << i;
        }
    }
}

} // namespace
