// The notification hook and the database options.
//
// The map database never calls the windows that show its data: before and after every change of
// which files or layers exist, and after changes of links, roles and table structures, it calls
// the one hook that the application installs. Long operations may suppress kinds and restore the
// saved hook afterwards. A hook without a callback is not called.
#pragma once

#include <cstdint>
#include <functional>

struct MapDatabase;

/// What a notification tells; each carries two 32-bit arguments.
enum class NotifyKind : std::uint32_t
{
    BatchBegin = 1,         // the database, or 0
    BatchEnd = 2,           // always paired with BatchBegin
    LinksChanged = 4,       // layers' links or contents changed
    LayerLink = 8,          // a layer's link changed: the LayerId
    TableRole = 16,         // a table's role or key changed
    FileLayers = 32,        // the layers of a file changed: a list of them, and -1
    LayerCreated = 64,      // a one-layer list
    LayerDeleting = 128,    // a one-layer list, before the layer record is cleared
    StructureApplied = 256, // the LayerId, followed by LinksChanged
};

/// The callback: (database, kind, argument 1, argument 2, hook argument) -> its result.
using NotifyCallback =
    std::function<std::int32_t(MapDatabase&, NotifyKind, std::intptr_t, std::intptr_t, std::intptr_t)>;

inline constexpr std::uint32_t kNotifyStateSuppressed = 2;
inline constexpr std::uint32_t kNotifyAllKinds = 0xFFFFFFFF;

struct NotifyHook
{
    std::uint32_t suppressed = 0; // mask of suppressed kinds
    std::uint32_t state = 0;      // kNotifyStateSuppressed while kinds are suppressed
    NotifyCallback callback;
    std::intptr_t argument = 0;
};

/// The operations of DbNotify.
enum class NotifyOp : int
{
    Call = 1,
    Suppress = 2,
    Resume = 3,
    SuppressAll = 4,
    ResumeAll = 5,
};

/// Clears the hook and installs the callback; -1 (error 28791) without a layer store.
int DbSetNotifyHook(MapDatabase& db, NotifyCallback callback, std::intptr_t argument);

/// Call: the hook's result, 0 for a suppressed kind or no callback. Suppress / Resume: the mask
/// bits (kind value) are added to / taken from the suppressed mask. -1 (error 28791) without a
/// layer store.
std::int32_t DbNotify(MapDatabase& db, NotifyOp op, std::uint32_t kindOrMask, std::intptr_t arg1 = 0,
                      std::intptr_t arg2 = 0);
/// DbNotify(Call) with a kind.
std::int32_t DbNotifyKind(MapDatabase& db, NotifyKind kind, std::intptr_t arg1 = 0, std::intptr_t arg2 = 0);

/// Copies the hook record out / back (state and mask included); -1 (28791) without a layer store,
/// -1 (32884) for a null record.
int DbSaveNotifyHook(MapDatabase& db, NotifyHook* saved);
int DbRestoreNotifyHook(MapDatabase& db, const NotifyHook* saved);

/// Sends BatchBegin now and BatchEnd when it goes out of scope, so that the pair holds on every
/// way out of a batch.
class NotifyBatch
{
public:
    explicit NotifyBatch(MapDatabase& db, std::intptr_t argument);
    ~NotifyBatch();
    NotifyBatch(const NotifyBatch&) = delete;
    NotifyBatch& operator=(const NotifyBatch&) = delete;

private:
    MapDatabase& db_;
    std::intptr_t argument_;
};

/// Database options.
enum class DbOption : int
{
    CreateRowOnWrite = 1, // writing an attribute through a feature without a row creates it
    CheckKeys = 2,        // new and changed keys are checked against the records
};

/// 0, or -1 for an unknown option.
int DbSetOption(MapDatabase& db, int option, int value);
/// The option's state (1 or 0) into *out when size holds 16 bits; 0, or -1 for an unknown option
/// or a too small buffer.
int DbGetOption(MapDatabase& db, int option, std::int16_t* out, std::size_t size);
/// Sets the read mode and returns the previous one.
bool DbSetReadMode(MapDatabase& db, bool on);
struct AppContext;
/// The application context kept with the database; null for a null database.
AppContext* DbAppContext(const MapDatabase* db);
/// The option argument the database passes to formatted prints: 0.
int DbFormatOption(const MapDatabase& db);
