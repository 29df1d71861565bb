// The notification hook, its suppression and the database options.
//
// The hook lives in the database beside the file slots and is usable once the layer store's stage
// started; before that every hook operation reports error 28791.
#include "db/notify.h"

#include "db/database.h"
#include "qel/error.h"
#include "sys/syserror.h"

namespace {

// Change reports run through DbNotify, which both keeps the suppression mask and calls the
// installed callback; DbNotifyKind and NotifyBatch are short ways into it. Setting, saving and
// restoring treat the hook as one value, so callback, argument and suppression travel together.
// The option functions work on the database's options alone and do not need the layer store.
constexpr ErrorCode kErrNoLayerStore{28791};

bool HasLayerStore(const MapDatabase& db)
{
    if (db.Started(DbStore::LayerStore))
        return true;
    ErrSet(kErrNoLayerStore);
    return false;
}

} // namespace

int DbSetNotifyHook(MapDatabase& db, NotifyCallback callback, std::intptr_t argument)
{
    if (!HasLayerStore(db))
        return -1;
    // Starting from a fresh hook also discards the suppression set under the previous callback.
    db.hook = NotifyHook{};
    db.hook.callback = std::move(callback);
    db.hook.argument = argument;
    return 0;
}

std::int32_t DbNotify(MapDatabase& db, NotifyOp op, std::uint32_t kindOrMask, std::intptr_t arg1,
                      std::intptr_t arg2)
{
    if (!HasLayerStore(db))
        return -1;
    NotifyHook& hook = db.hook;
    switch (op) {
    case NotifyOp::Call:
        ++db.fieldStamp; // also while suppressed: the change happened all the same
        // The mask is tested by bits: with 6 suppressed, kind 2 is dropped and kind 8 goes
        // through.
        if (hook.state == kNotifyStateSuppressed && (hook.suppressed & kindOrMask) != 0)
            return 0;
        if (!hook.callback)
            return 0;
        // The callback's own result goes back to whoever reported the change.
        return hook.callback(db, static_cast<NotifyKind>(kindOrMask), arg1, arg2, hook.argument);
    case NotifyOp::Suppress:
        hook.state = kNotifyStateSuppressed;
        hook.suppressed |= kindOrMask;
        return 0;
    case NotifyOp::Resume:
        // Suppression is not counted: one Resume undoes any number of Suppress calls for the same
        // bits. From mask 6, resuming 2 leaves 4 and the state stays suppressed until 4 is resumed
        // too.
        hook.suppressed &= ~kindOrMask;
        if (hook.suppressed == 0)
            hook.state = 0;
        return 0;
    case NotifyOp::SuppressAll:
        hook.state = kNotifyStateSuppressed;
        hook.suppressed = kNotifyAllKinds;
        return 0;
    case NotifyOp::ResumeAll:
        hook.state = 0;
        hook.suppressed = 0;
        return 0;
    }
    return -1;
}

std::int32_t DbNotifyKind(MapDatabase& db, NotifyKind kind, std::intptr_t arg1, std::intptr_t arg2)
{
    return DbNotify(db, NotifyOp::Call, static_cast<std::uint32_t>(kind), arg1, arg2);
}

int DbSaveNotifyHook(MapDatabase& db, NotifyHook* saved)
{
    // Tested before the layer store, so a null pointer gives kErrNotFound even when the store has
    // not started.
    if (!saved) {
        ErrSet(kErrNotFound);
        return -1;
    }
    if (!HasLayerStore(db))
        return -1;
    *saved = db.hook;
    return 0;
}

int DbRestoreNotifyHook(MapDatabase& db, const NotifyHook* saved)
{
    if (!saved) {
        ErrSet(kErrNotFound);
        return -1;
    }
    if (!HasLayerStore(db))
        return -1;
    // The mask and state come back as well, which undoes any suppressing or resuming done since
    // the save.
    db.hook = *saved;
    return 0;
}

NotifyBatch::NotifyBatch(MapDatabase& db, std::intptr_t argument) : db_(db), argument_(argument)
{
    DbNotifyKind(db_, NotifyKind::BatchBegin, argument_);
}

// Runs on every way out of the scope, so an early return still reports the end, with the same
// argument as the beginning.
NotifyBatch::~NotifyBatch()
{
    DbNotifyKind(db_, NotifyKind::BatchEnd, argument_);
}

int DbSetOption(MapDatabase& db, int option, int value)
{
    switch (static_cast<DbOption>(option)) {
    case DbOption::CreateRowOnWrite:
        db.options.createRowOnWrite = value != 0;
        return 0;
    case DbOption::CheckKeys:
        db.options.checkKeys = value != 0;
        return 0;
    }
    // An unknown option changes nothing and sets no error; only the result tells.
    return -1;
}

int DbGetOption(MapDatabase& db, int option, std::int16_t* out, std::size_t size)
{
    bool on = false;
    switch (static_cast<DbOption>(option)) {
    case DbOption::CreateRowOnWrite:
        on = db.options.createRowOnWrite;
        break;
    case DbOption::CheckKeys:
        on = db.options.checkKeys;
        break;
    default:
        return -1;
    }
    // The size is in bytes, so anything below 2 fails and leaves the output untouched.
    if (!out || size < sizeof(std::int16_t))
        return -1;
    *out = on ? 1 : 0;
    return 0;
}

// Handing back the earlier mode lets a caller switch it for a while and then put it back, even
// when such calls nest.
bool DbSetReadMode(MapDatabase& db, bool on)
{
    const bool previous = db.options.readMode;
    db.options.readMode = on;
    return previous;
}

AppContext* DbAppContext(const MapDatabase* db)
{
    return db ? db->app : nullptr;
}

int DbFormatOption(const MapDatabase&)
{
    return 0;
}
