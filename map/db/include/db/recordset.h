// Record sets: which records a walk or a positioning accepts.
//
// A record set holds up to four tests (a callback, the deleted mark, a filter expression and a
// flag test), each switched on only once its parameters are there. Callers hold it by a 32-bit
// handle; 0 is "no record set" and accepts every record. Invariants: a handle that was freed or
// never made is not valid; a test is active only with its parameters (a callback, a non-empty
// expression shorter than kRecordSetExprMax, a non-zero mask with a mode of 1 to 3).
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct MapDatabase;

struct RecordSetHandle
{
    std::int32_t value = 0;
    constexpr bool operator==(const RecordSetHandle&) const = default;
};
inline constexpr RecordSetHandle kNoRecordSet{0};

/// The tests of a record set.
enum RecordSetTest : std::uint16_t
{
    kSetCallback = 0x1,
    kSetDeleted = 0x2,
    kSetExpression = 0x4,
    kSetFlags = 0x8,
};

/// Flag test modes: the record's flag bits under the mask equal the value, differ from it, or
/// exactly one of the two masks (mask and value) has a set bit.
enum class FlagTestMode : std::int16_t
{
    Equal = 1,
    Differ = 2,
    ExactlyOne = 3,
};

/// The deleted mode that lets deleted records pass the deleted test.
inline constexpr std::int16_t kDeletedAccepted = 1;

/// The expression text must be shorter than this.
inline constexpr std::size_t kRecordSetExprMax = 256;

/// The value always passed as the callback's third argument.
inline constexpr std::int32_t kRecordSetCallbackKind = 2;

/// The callback of the callback test: (database, record, kRecordSetCallbackKind, argument);
/// non-zero accepts.
using RecordSetCallback =
    std::function<std::int32_t(MapDatabase&, FeatureHandle, std::int32_t, std::intptr_t)>;

/// A new record set with no active test; never fails (memory runs out only by exception).
RecordSetHandle DbRecordSetCreate(MapDatabase& db);
/// 0 for handle 0 and for a record set; -1 for a handle that names none.
int DbRecordSetFree(MapDatabase& db, RecordSetHandle set);
/// A new record set for the scope, freed at its end.
class DbRecordSetGuard
{
public:
    explicit DbRecordSetGuard(MapDatabase& db) : db_(db), set_(DbRecordSetCreate(db)) {}
    ~DbRecordSetGuard() { DbRecordSetFree(db_, set_); }
    DbRecordSetGuard(const DbRecordSetGuard&) = delete;
    DbRecordSetGuard& operator=(const DbRecordSetGuard&) = delete;
    RecordSetHandle get() const { return set_; }

private:
    MapDatabase& db_;
    RecordSetHandle set_;
};

/// 1 for handle 0 and for a live record set; 0 for anything else.
int DbRecordSetIsValid(MapDatabase& db, RecordSetHandle set);

/// Clears, then sets tests (a bit both cleared and set is only set). A test is set only when its
/// parameters are there (the deleted test always). -1 when a requested test was refused or the
/// handle is bad, else 0.
int DbRecordSetFlags(MapDatabase& db, RecordSetHandle set, std::uint16_t clear, std::uint16_t setBits);

// Setters store their parameters and switch their test on; on a refusal the test is off and the
// result -1.
int DbRecordSetCallback(MapDatabase& db, RecordSetHandle set, RecordSetCallback callback,
                        std::intptr_t argument);
int DbRecordSetDeleted(MapDatabase& db, RecordSetHandle set, std::int16_t mode);
/// Refused for a text of kRecordSetExprMax characters or more, and for an empty text.
int DbRecordSetExpr(MapDatabase& db, RecordSetHandle set, std::string_view expression, std::int16_t option);
/// A mode other than 1 to 3 returns -1 and changes nothing.
int DbRecordSetFlagTest(MapDatabase& db, RecordSetHandle set, std::uint16_t mask, std::uint16_t value,
                        std::int16_t mode);

// Getters: 0, or -1 when the handle names no record set.
int DbRecordSetGetCallback(MapDatabase& db, RecordSetHandle set, RecordSetCallback* callback,
                           std::intptr_t* argument);
int DbRecordSetGetDeleted(MapDatabase& db, RecordSetHandle set, std::int16_t* mode);
int DbRecordSetGetExpr(MapDatabase& db, RecordSetHandle set, std::string* expression, std::int16_t* option);
int DbRecordSetGetFlagTest(MapDatabase& db, RecordSetHandle set, std::uint16_t* mask, std::uint16_t* value,
                           std::int16_t* mode);
/// The active tests; 0 for handle 0, -1 for a bad handle.
int DbRecordSetGetFlags(MapDatabase& db, RecordSetHandle set);
