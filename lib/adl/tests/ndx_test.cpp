/*
 * Checks index orders against a plain in-memory model of the same records. Thousands of random
 * edits go to the table and the model alike, and the order, walked both ways, must give the
 * model's groups of equal keys, also after reopening and reindexing. Further tests cover lookups
 * by key while index upkeep is switched off, and the internal error raised when an old key is
 * already held. Each test makes its table first and builds its orders on it, and the slot numbers
 * then used follow from the sequence of those builds.
 */
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "engine.h"
#include "tablefixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

constexpr int kName = 0, kNum = 1;
constexpr std::size_t kNameWidth = 12;

// Entry i of the model stands for record i + 1. Deletion only sets the flag, because removing the
// entry would shift the numbers of all later records.
struct ModelRecord
{
    std::string name; // padded to the width
    double num = 0;
    bool deleted = false;
};

// Filled with blanks to the column's width, so that a model name equals the key as the order
// stores it.
std::string Padded(std::string text)
{
    text.resize(kNameWidth, ' ');
    return text;
}

/// The order's entries walked forwards or backwards: (record, key as the model holds it).
std::vector<std::uint32_t> Walk(WorkArea& area, bool forwards)
{
    std::vector<std::uint32_t> records;
    if (forwards) {
        for (WaSkip(area, 1, GoMode::Absolute); WaState(area) != PositionState::EndOfFile;
             WaSkip(area, 1, GoMode::Relative))
            records.push_back(WaCurrentRecord(area));
        return records;
    }
    WaSkip(area, 0, GoMode::FromLast);
    // An order without entries has no last record; without this return the loop would collect a
    // record that is not in it.
    if (WaState(area) == PositionState::EndOfFile)
        return records;
    for (;;) {
        records.push_back(WaCurrentRecord(area));
        WaSkip(area, -1, GoMode::Relative);
        if (WaState(area) == PositionState::BeginningOfFile)
            break;
    }
    // Turned round so that both directions can be compared with the same expected groups.
    std::reverse(records.begin(), records.end());
    return records;
}

/// Groups of records with equal keys in key order, as the model says (a multimap of keys).
template <typename Key>
std::vector<std::set<std::uint32_t>> ExpectedGroups(const std::vector<ModelRecord>& model, Key key)
{
    // Names B, A, B in records 1 to 3 give the groups {2} and {1, 3}. Sets are used because the
    // sequence of records within equal keys is not part of the check.
    std::multimap<decltype(key(model[0])), std::uint32_t> judge;
    for (std::size_t i = 0; i < model.size(); ++i)
        if (!model[i].deleted)
            judge.emplace(key(model[i]), static_cast<std::uint32_t>(i + 1));
    std::vector<std::set<std::uint32_t>> groups;
    for (auto it = judge.begin(); it != judge.end();) {
        auto range = judge.equal_range(it->first);
        std::set<std::uint32_t>& group = groups.emplace_back();
        for (auto r = range.first; r != range.second; ++r)
            group.insert(r->second);
        it = range.second;
    }
    return groups;
}

/// The walked records cut into groups of the same sizes as the expected ones.
std::vector<std::set<std::uint32_t>> AsGroups(const std::vector<std::uint32_t>& walked,
                                              const std::vector<std::set<std::uint32_t>>& like)
{
    std::vector<std::set<std::uint32_t>> groups;
    std::size_t at = 0;
    for (const auto& group : like) {
        std::set<std::uint32_t>& got = groups.emplace_back();
        // A walk that ends early leaves the remaining groups short, and a record met twice shrinks
        // its set; either way the comparison fails.
        for (std::size_t i = 0; i < group.size() && at < walked.size(); ++i)
            got.insert(walked[at++]);
    }
    // Surplus records go into an extra group, so a walk that is too long cannot pass.
    if (at < walked.size())
        groups.emplace_back(walked.begin() + static_cast<std::ptrdiff_t>(at), walked.end());
    return groups;
}

class NdxModel : public TableTest
{
protected:
    // Expects the name order in slot 1 and the number order in slot 2, and leaves slot 2 selected.
    // Callers that need the other order must select it again.
    void ExpectAgrees(WorkArea& area, const std::vector<ModelRecord>& model, const char* when)
    {
        const auto byName = ExpectedGroups(model, [](const ModelRecord& r) { return r.name; });
        const auto byNum = ExpectedGroups(model, [](const ModelRecord& r) { return r.num; });
        for (const auto& [slot, expected] : {std::pair{1, &byName}, std::pair{2, &byNum}}) {
            WaSelectOrder(area, slot);
            for (bool forwards : {true, false})
                EXPECT_EQ(AsGroups(Walk(area, forwards), *expected), *expected)
                    << when << ", slot " << slot << (forwards ? " forwards" : " backwards");
        }
        std::size_t live = 0;
        for (const ModelRecord& r : model)
            live += r.deleted ? 0 : 1;
        EXPECT_EQ(NdxKeyCount(area, 1), live) << when;
        EXPECT_EQ(NdxKeyCount(area, 2), live) << when;
    }
};

TEST_F(NdxModel, RandomEditsAgreeWithAMultimapAfterReopeningAndReindexing)
{
    const std::string table = Path("Model Table.dbf");
    const FieldDescriptor columns[] = {{"NAME", 'C', kNameWidth, 0, 0}, {"NUM", 'N', 8, 2, 0}};
    WaCreateTable(table, columns);
    auto area = WaOpenTable(table, 0, false);
    ASSERT_EQ(NdxBuild(*area, Path("by name.ndx"), "NAME", kAnySlot, nullptr), 1);
    ASSERT_EQ(NdxBuild(*area, Path("By Num.NDX"), "num", kAnySlot, nullptr), 2);

    std::mt19937 random(20240611);
    std::vector<ModelRecord> model;
    auto randomName = [&] {
        // One letter from A to F repeated one to three times: only 18 names, so thousands of
        // records share keys and runs of equal keys grow long.
        return Padded(std::string(1 + random() % 3, static_cast<char>('A' + random() % 6)));
    };
    // Quarters from -50 to 49.75 are exact both in binary and in the column's two decimals, so a
    // stored number equals the model's.
    auto randomNum = [&] { return static_cast<double>(static_cast<int>(random() % 400) - 200) / 4; };
    for (int op = 0; op < 20000; ++op) {
        // The first 50 operations append, so there are records to edit. After that about four in
        // ten append, and the rest change, delete or recall a random record.
        const unsigned what = model.size() < 50 ? 0 : random() % 10;
        if (what <= 3) {
            WaAppendBlank(*area);
            model.push_back({randomName(), randomNum(), false});
            WaPutField(*area, kName, Text(model.back().name));
            WaPutField(*area, kNum, Number(model.back().num));
            continue;
        }
        const auto record = static_cast<std::uint32_t>(1 + random() % model.size());
        ModelRecord& r = model[record - 1];
        WaGo(*area, static_cast<std::int32_t>(record), GoMode::Absolute);
        switch (what) {
        case 4:
        case 5:
            // The record may be deleted at this point. Its new name then counts only after a
            // recall, which must bring it into the order with the current key.
            r.name = randomName();
            WaPutField(*area, kName, Text(r.name));
            break;
        case 6:
            r.num = randomNum();
            WaPutField(*area, kNum, Number(r.num));
            break;
        case 7:
        case 8:
            r.deleted = true;
            WaDelete(*area);
            break;
        default:
            r.deleted = false;
            WaRecall(*area);
            break;
        }
        if (op % 5000 == 4999)
            ExpectAgrees(*area, model, "while editing");
    }
    ExpectAgrees(*area, model, "after editing");

    WaCloseTable(std::move(area));
    area = WaOpenTable(table, 0, false);
    // Reopened in the sequence in which they were built, so the orders get slots 1 and 2 again, as
    // the check expects.
    NdxOpenOrder(*area, Path("by name.ndx"), kAnySlot);
    NdxOpenOrder(*area, Path("By Num.NDX"), kAnySlot);
    ExpectAgrees(*area, model, "after reopening");

    NdxReindexAll(*area, nullptr);
    ExpectAgrees(*area, model, "after reindexing");

    // Seeks land on the first record of an equal run, or at end of file.
    WaSelectOrder(*area, 1);
    const std::string wanted = model.front().name;
    // The first record may have been deleted with no other live record of that name, so the
    // expected result comes from the model.
    const bool present = std::any_of(model.begin(), model.end(),
                                     [&](const ModelRecord& r) { return !r.deleted && r.name == wanted; });
    EXPECT_EQ(NdxSeek(*area, IndexKey::Text(wanted)), present);
    if (present) {
        EXPECT_EQ(model[WaCurrentRecord(*area) - 1].name, wanted);
    }
    // Greater than any name in the model, whose letters end at F, so the seek runs off the end.
    EXPECT_FALSE(NdxSeek(*area, IndexKey::Text("ZZZ")));
    EXPECT_EQ(WaState(*area), PositionState::EndOfFile);
    WaCloseTable(std::move(area));
}

} // namespace

namespace {

class NdxLookup : public TableTest
{
};

// With upkeep off, a lookup by key takes the records changed meanwhile over the order's stale
// entries, also once so many have changed that their keys are no longer kept (it then reads the
// records), and the work area stays on its record.
TEST_F(NdxLookup, AFindByKeyIsRightWhileTheOrderIsNotUpdatedHoweverManyRecordsChange)
{
    const std::string path = Path("Lookup.dbf");
    const FieldDescriptor columns[] = {{"NAME", 'C', 10, 0, 0}};
    WaCreateTable(path, columns);
    auto area = WaOpenTable(path, 0, false);
    for (int i = 0; i < 10; ++i) {
        WaAppendBlank(*area);
        WaPutField(*area, 0, Text("K" + std::to_string(i)));
    }
    const int slot = NdxBuild(*area, Path("name.ndx"), "NAME", kAnySlot, nullptr);
    // Switched off after the build, so the order keeps its ten keys K0 to K9 while the table
    // changes.
    WaSetUpdateMask(*area, 0);
    WaGo(*area, 1, GoMode::Absolute);
    WaPutField(*area, 0, Text("MOVED"));
    const auto find = [&](const std::string& key) { return NdxFindRecord(*area, slot, IndexKey::Text(key)); };
    for (int batch : {100, 70000}) {
        // The batches are not added up: the table grows to 110 records, then to 70010.
        while (WaRecordCount(*area) < static_cast<std::uint32_t>(10 + batch)) {
            WaAppendBlank(*area);
            // The name carries the number of the record just appended, so A11 is record 11.
            WaPutField(*area, 0, Text("A" + std::to_string(WaRecordCount(*area))));
        }
        WaGo(*area, 3, GoMode::Absolute);
        // The order still lists K0 for record 1, which now holds MOVED, so this entry must not
        // count; 0 means not found. K5 was never changed and still comes from the order.
        EXPECT_EQ(find("K0"), 0u) << batch;
        EXPECT_EQ(find("MOVED"), 1u) << batch;
        EXPECT_EQ(find("K5"), 6u) << batch;
        EXPECT_EQ(find("A11"), 11u) << batch;
        EXPECT_EQ(find("A" + std::to_string(10 + batch)), static_cast<std::uint32_t>(10 + batch)) << batch;
        // The numbering starts at A11, so this name was never written.
        EXPECT_EQ(find("A9"), 0u) << batch;
        EXPECT_EQ(WaCurrentRecord(*area), 3u) << batch;
    }
    WaCloseTable(std::move(area));
}

} // namespace

namespace {

class NdxUpkeep : public TableTest
{
};

// An old key kept where none may be is an internal error of the engine: it names the engine's
// module and the place of the check, as the engine's other internal errors do.
TEST_F(NdxUpkeep, AnOldKeyAlreadyKeptIsAnInternalErrorOfTheEngine)
{
    const std::string table = Path("Kept.dbf");
    const FieldDescriptor columns[] = {{"NAME", 'C', 8, 0, 0}};
    WaCreateTable(table, columns);
    auto area = WaOpenTable(table, 0, false);
    WaAppendBlank(*area);
    WaPutField(*area, 0, Text("A"));
    ASSERT_EQ(NdxBuild(*area, Path("kept.ndx"), "NAME", kAnySlot, nullptr), 1);
    WaGo(*area, 1, GoMode::Absolute);
    // Plants a kept key by hand, as wide as the column, so that the next change to the field finds
    // the place taken.
    area->orders[1]->oldKey = std::string("B       ");
    const std::optional<AdlError> error = AdlTrap([&] { WaPutField(*area, 0, Text("C")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), kAdlErrOldKeyKept);
    EXPECT_EQ(error->Message(), "Source file dbmodr, Line 150");
    // Taken out again so that the close does not meet the planted key.
    area->orders[1]->oldKey.reset();
    WaCloseTable(std::move(area));
}

} // namespace
