// Record sets: their store, tests and parameters.
//
// Record sets live in one table for the whole process, keyed by handle; handles count up from 1 and
// are never reused, so a freed handle can never name a later record set.
#include "db/recordset.h"

#include <unordered_map>

namespace {

// Keeps each record set's test parameters together with a bit mask of the tests that are switched
// on. A setter finds the set by handle, stores its parameters and passes through SwitchOn, which
// lets a bit into the mask only if CanSet finds what that test needs. Parameters outlive their
// test: clearing a bit leaves them stored, so DbRecordSetFlags can switch the test on again
// without supplying them anew. The database argument is not used, so a handle means the same set
// whichever database is passed.
struct RecordSet
{
    // Bits of the tests that are on; the fields below may hold values while their bit is off.
    std::uint16_t active = 0;
    RecordSetCallback callback;
    std::intptr_t argument = 0;
    std::int16_t deletedMode = 0;
    std::string expression;
    std::int16_t option = 0;
    std::uint16_t mask = 0;
    std::uint16_t value = 0;
    std::int16_t mode = 0;
};

struct RecordSetStore
{
    std::unordered_map<std::int32_t, RecordSet> sets;
    std::int32_t next = 1;
};

RecordSetStore& Store()
{
    static RecordSetStore store;
    return store;
}

// The pointer stays good while other sets are added, since unordered_map does not move its
// elements on a rehash, but erasing this set ends it.
RecordSet* Find(RecordSetHandle handle)
{
    auto& sets = Store().sets;
    const auto it = sets.find(handle.value);
    return it == sets.end() ? nullptr : &it->second;
}

bool ModeValid(std::int16_t mode)
{
    return mode >= static_cast<std::int16_t>(FlagTestMode::Equal) &&
           mode <= static_cast<std::int16_t>(FlagTestMode::ExactlyOne);
}

/// Whether a test has what it needs to be switched on.
bool CanSet(const RecordSet& set, std::uint16_t test)
{
    switch (test) {
    case kSetCallback:
        return static_cast<bool>(set.callback);
    case kSetDeleted:
        return true;
    case kSetExpression:
        return !set.expression.empty();
    case kSetFlags:
        // A mode of 0 is the default of a set that was never given a flag test, and a zero mask
        // would pick no flag bits to test.
        return set.mask != 0 && set.mode != 0;
    default:
        return false;
    }
}

/// Switches one test on; false (and the test off) when its parameters are not there.
bool SwitchOn(RecordSet& set, std::uint16_t test)
{
    if (!CanSet(set, test)) {
        set.active &= static_cast<std::uint16_t>(~test);
        return false;
    }
    set.active |= test;
    return true;
}

constexpr std::uint16_t kAllTests = kSetCallback | kSetDeleted | kSetExpression | kSetFlags;

} // namespace

RecordSetHandle DbRecordSetCreate(MapDatabase&)
{
    RecordSetStore& store = Store();
    // The first call returns 1 and leaves next at 2; freeing set 1 does not turn the counter back.
    const std::int32_t handle = store.next++;
    store.sets.emplace(handle, RecordSet{});
    return {handle};
}

int DbRecordSetFree(MapDatabase&, RecordSetHandle set)
{
    if (set == kNoRecordSet)
        return 0;
    // Freeing the same handle a second time erases nothing and answers -1.
    return Store().sets.erase(set.value) == 1 ? 0 : -1;
}

int DbRecordSetIsValid(MapDatabase&, RecordSetHandle set)
{
    return set == kNoRecordSet || Find(set) ? 1 : 0;
}

int DbRecordSetFlags(MapDatabase&, RecordSetHandle handle, std::uint16_t clear, std::uint16_t setBits)
{
    RecordSet* set = Find(handle);
    if (!set)
        return -1;
    // Clearing comes before setting, so a bit given in both arguments ends up on if its parameters
    // are there.
    set->active &= static_cast<std::uint16_t>(~(clear & kAllTests));
    // An unknown bit in setBits makes the answer -1 but does not stop the known ones from being
    // applied; unknown bits in clear are ignored.
    bool refused = (setBits & ~kAllTests) != 0;
    // Shifting visits each test only while the constants are single adjacent bits running from
    // kSetCallback up to kSetFlags. One refusal does not undo the others: asking for deleted and
    // expression with no expression stored leaves deleted on and returns -1.
    for (std::uint16_t test = kSetCallback; test <= kSetFlags; test = static_cast<std::uint16_t>(test << 1))
        if ((setBits & test) != 0 && !SwitchOn(*set, test))
            refused = true;
    return refused ? -1 : 0;
}

int DbRecordSetCallback(MapDatabase&, RecordSetHandle handle, RecordSetCallback callback,
                        std::intptr_t argument)
{
    RecordSet* set = Find(handle);
    if (!set)
        return -1;
    // An empty callback is stored too; SwitchOn then turns the test off and the call returns -1.
    set->callback = std::move(callback);
    set->argument = argument;
    return SwitchOn(*set, kSetCallback) ? 0 : -1;
}

int DbRecordSetDeleted(MapDatabase&, RecordSetHandle handle, std::int16_t mode)
{
    RecordSet* set = Find(handle);
    if (!set)
        return -1;
    set->deletedMode = mode;
    return SwitchOn(*set, kSetDeleted) ? 0 : -1;
}

int DbRecordSetExpr(MapDatabase&, RecordSetHandle handle, std::string_view expression, std::int16_t option)
{
    RecordSet* set = Find(handle);
    if (!set)
        return -1;
    // The longest text accepted is kRecordSetExprMax - 1 characters. A longer one turns the test
    // off but leaves the earlier expression and option stored.
    if (expression.size() >= kRecordSetExprMax) {
        set->active &= static_cast<std::uint16_t>(~kSetExpression);
        return -1;
    }
    set->expression.assign(expression);
    set->option = option;
    return SwitchOn(*set, kSetExpression) ? 0 : -1;
}

int DbRecordSetFlagTest(MapDatabase&, RecordSetHandle handle, std::uint16_t mask, std::uint16_t value,
                        std::int16_t mode)
{
    RecordSet* set = Find(handle);
    // An invalid mode returns before anything is stored, so an earlier flag test stays as it was,
    // whereas a zero mask is stored and turns the test off.
    if (!set || !ModeValid(mode))
        return -1;
    set->mask = mask;
    set->value = value;
    set->mode = mode;
    return SwitchOn(*set, kSetFlags) ? 0 : -1;
}

int DbRecordSetGetCallback(MapDatabase&, RecordSetHandle handle, RecordSetCallback* callback,
                           std::intptr_t* argument)
{
    const RecordSet* set = Find(handle);
    if (!set)
        return -1;
    // Null outputs are skipped, and the stored values are given even when the test is off.
    if (callback)
        *callback = set->callback;
    if (argument)
        *argument = set->argument;
    return 0;
}

int DbRecordSetGetDeleted(MapDatabase&, RecordSetHandle handle, std::int16_t* mode)
{
    const RecordSet* set = Find(handle);
    if (!set)
        return -1;
    if (mode)
        *mode = set->deletedMode;
    return 0;
}

int DbRecordSetGetExpr(MapDatabase&, RecordSetHandle handle, std::string* expression, std::int16_t* option)
{
    const RecordSet* set = Find(handle);
    if (!set)
        return -1;
    if (expression)
        *expression = set->expression;
    if (option)
        *option = set->option;
    return 0;
}

int DbRecordSetGetFlagTest(MapDatabase&, RecordSetHandle handle, std::uint16_t* mask, std::uint16_t* value,
                           std::int16_t* mode)
{
    const RecordSet* set = Find(handle);
    if (!set)
        return -1;
    if (mask)
        *mask = set->mask;
    if (value)
        *value = set->value;
    if (mode)
        *mode = set->mode;
    return 0;
}

int DbRecordSetGetFlags(MapDatabase&, RecordSetHandle handle)
{
    if (handle == kNoRecordSet)
        return 0;
    const RecordSet* set = Find(handle);
    // The 16-bit mask widens to a non-negative int, so -1 can only mean an unknown handle.
    return set ? set->active : -1;
}
