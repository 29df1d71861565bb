// The compound-index access layer; see cdxaccess.h. Every operation runs under one Bracket:
// errors cleared, SCDXERRTRAP pushed with the database, the engine called, the trap popped.
#include "bfnew/cdxaccess.h"

#include "bfnew/ixtrap.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Puts locking, error recording and plain result codes between the map database and the
// compound-index engine. CdxStartup has to come first, since the operations use the context in
// IndexStores without testing it; then a table descriptor is made, an index is created or opened
// over it, and the work goes on through its tags. Operations on keys take an OpLock inside their
// Bracket, and the lock goes first on the way out, so a write that fails at unlock is still
// recorded. A find keeps its place in a CdxFindState, from which CdxFindNext can restore it after
// other calls have moved the tag.
struct ProgramNumber
{
    int engine;
    std::uint16_t program;
};

// Searched from the top by CdxProgramNumber. Several engine numbers share one program number (-30
// and -100 both give 220), so the mapping cannot be turned round.
constexpr ProgramNumber kProgramNumbers[] = {
    {-10, 210},  {-20, 221},  {-30, 220},  {-40, 402},  {-50, 218},  {-60, 209},  {-70, 211},
    {-80, 222},  {-90, 208},  {-100, 220}, {-110, 218}, {-120, 212}, {-200, 602}, {-210, 105},
    {-220, 508}, {-230, 406}, {-300, 606}, {-310, 602}, {-330, 504}, {-340, 504}, {-400, 501},
    {-410, 501}, {-420, 103}, {-430, 505}, {-440, 511}, {-450, 501}, {-460, 510}, {-470, 505},
    {-480, 509}, {-490, 501}, {-500, 501}, {-910, 115}, {-920, 404}, {-930, 507}, {-950, 115},
};
constexpr std::uint16_t kProgramUnknown = 950;

/// The number of contexts started in the run; it numbers the table aliases.
int contextsStarted = 0;

/// The layer's trap: records the error in the context of the database it was pushed with.
IxTrapAnswer SCDXERRTRAP(IndexStores& db, const IxTrapError& error)
{
    // No context exists while CdxStartup runs, so there is nowhere to record an error and it goes
    // to the next trap.
    if (!db.cdx)
        return IxTrapAnswer::PassOn;
    return IxRecordError(error, db.cdx->errorCode, db.cdx->errorText);
}

/// One operation's bracket.
class Bracket
{
public:
    explicit Bracket(IndexStores& db) : trap_([&db](const IxTrapError& e) { return SCDXERRTRAP(db, e); })
    {
        // Runs after the trap is pushed, and wipes what an earlier operation left, so the recorded
        // error belongs to the latest bracket. During start-up it finds no context and does
        // nothing.
        CdxClearError(db);
    }

private:
    IxTrapGuard trap_;
};

/// Locks for one operation, unlocking afterwards unless the index is held.
class OpLock
{
public:
    // The lock may fail without any exception, so each user has to test Ok before touching the
    // index. The destructor covers the early returns; operations that change the index call
    // Release instead, because only Release tells whether the write succeeded.
    OpLock(IndexStores& db, CdxIndex* index) : db_(db), index_(index) { result_ = CdxIndexLock(db, index); }
    ~OpLock()
    {
        if (result_ == 0)
            db_.cdx->engine.Unlock(index_);
    }
    OpLock(const OpLock&) = delete;
    OpLock& operator=(const OpLock&) = delete;
    bool Ok() const { return result_ == 0; }
    /// Unlocks now, which writes the operation's changes out; false when the lock was never had
    /// or the write fails.
    bool Release()
    {
        if (result_ != 0)
            return false;
        // Marks the lock as given back before unlocking, so the destructor does not unlock a
        // second time, whatever Unlock returns.
        result_ = -1;
        return db_.cdx->engine.Unlock(index_) == 0;
    }

private:
    IndexStores& db_;
    CdxIndex* index_;
    int result_;
};

// Turns a feed of the program into the engine's form by adding db and feedData and reordering the
// arguments. The feed is captured by reference, so the result may be used only while the caller's
// CdxFeedProc lives; the callers here pass it straight into one engine call.
CdxKeyFeed Adapt(IndexStores& db, const CdxFeedProc& feed, void* feedData)
{
    return
        [&db, &feed, feedData](CdxFeedRequest request, std::span<std::byte> state, CdxTag* tag,
                               std::span<char> key) { return feed(db, request, feedData, state, tag, key); };
}

/// SCDXNULLTAGPROC: the empty feed.
std::int32_t NullTagProc(IndexStores&, CdxFeedRequest request, void*, std::span<std::byte>, CdxTag*,
                         std::span<char>)
{
    // Size is answered with 1, and the very first Next with -1, which ends the feed before it has
    // given a key.
    if (request == CdxFeedRequest::Size)
        return 1;
    return request == CdxFeedRequest::Next ? -1 : 0;
}

CdxAccess CreateAccess(std::uint16_t flags)
{
    return (flags & kCdxCreateExclusive) != 0 ? CdxAccess::Exclusive : CdxAccess::Shared;
}

// Compares flags as a whole value, where CreateAccess tests a bit: a word equal to neither
// constant opens the file shared.
CdxAccess OpenAccess(std::uint16_t flags)
{
    if (flags == kCdxOpenExclusive)
        return CdxAccess::Exclusive;
    return flags == kCdxOpenReadOnly ? CdxAccess::ReadOnly : CdxAccess::Shared;
}

// The widest mode wins: find-all accepts any key, then prefix, then equality under CdxKeyEqual. An
// empty text is a prefix of every key, while under equality it matches only a blank key.
bool Matches(std::string_view key, const CdxFindState& state, std::uint16_t mode)
{
    if ((mode & kCdxFindAll) != 0)
        return true;
    if ((mode & kCdxFindPrefix) != 0)
        return key.size() >= state.text.size() && key.compare(0, state.text.size(), state.text) == 0;
    return CdxKeyEqual(state.text, key) == 0;
}

// Limits what a find state stores to kCdxFindText characters. A stored key may thus be only the
// beginning of the real one, which is why CdxFindNext compares it with starts_with.
std::string Cut(std::string_view text)
{
    return std::string(text.substr(0, kCdxFindText));
}

} // namespace

std::uint16_t CdxProgramNumber(int engineError)
{
    for (const ProgramNumber& p : kProgramNumbers)
        if (p.engine == engineError)
            return p.program;
    return kProgramUnknown;
}

int CdxStartup(IndexStores& db)
{
    auto* context = new (std::nothrow) CdxContext;
    if (!context)
        return -1;
    Bracket bracket(db);
    context->engine.SetTagNameError(false);
    // The engine's hook: every engine error becomes the program's error of class 14.
    context->engine.SetErrorHook([](int number, std::string_view description, std::string_view) {
        IxRaise(CdxProgramNumber(number), description);
    });
    // Counted up before use, so the first context of the run gets 1.
    context->aliasNumber = ++contextsStarted;
    // Published last, when the engine's hook is already set.
    db.cdx = context;
    return 0;
}

void CdxShutdown(IndexStores& db)
{
    if (!db.cdx)
        return;
    {
        Bracket bracket(db);
        CdxContext* context = db.cdx;
        // Closing what is still open happens in the engine's destructor, inside the bracket.
        delete context;
    }
    db.cdx = nullptr;
}

void CdxClearError(IndexStores& db)
{
    if (!db.cdx)
        return;
    db.cdx->engine.ClearError();
    db.cdx->errorCode = 0;
    db.cdx->errorText.clear();
}

// Lays the fields out one after another: lengths 10, 4 and 1 get offsets 0, 10 and 14 and a record
// length of 15, with 16 blanks in each buffer. The sum may not pass 0xFFFF, because offsets and
// record length are kept in 16 bits. A field without name or length, or one past that limit, ends
// in the same memory error as a failed allocation, with null returned.
CdxTableDesc* CdxTableCreate(IndexStores& db, std::span<const CdxFieldSpec> fields)
{
    Bracket bracket(db);
    auto* table = new (std::nothrow) CdxTableDesc;
    std::uint32_t offset = 0;
    if (table)
        for (const CdxFieldSpec& f : fields) {
            if (f.name.empty() || f.length == 0 || offset + f.length > 0xFFFF) {
                delete table;
                table = nullptr;
                break;
            }
            table->fields.push_back(
                {f.name, f.type, f.length, f.decimals, static_cast<std::uint16_t>(offset)});
            offset += f.length;
        }
    if (!table) {
        db.cdx->engine.Report(CdxErr::Memory);
        return nullptr;
    }
    // Built from the context's number, so the first context's tables carry "__CDX1", and tables of
    // one context share their alias.
    table->alias = "__CDX" + std::to_string(db.cdx->aliasNumber);
    table->recordLength = static_cast<std::uint16_t>(offset);
    table->current.assign(offset + 1u, ' ');
    table->old.assign(offset + 1u, ' ');
    table->recordNumber = -1;
    return table;
}

void CdxTableRelease(IndexStores&, CdxTableDesc* table)
{
    delete table;
}

// Makes the file, then adds the tags one by one under a single lock, each filled from the same
// feed; the first tag that fails stops the loop. With no tags, the new index is returned without
// locking. Null means nothing is left open.
CdxIndex* CdxIndexCreate(IndexStores& db, CdxTableDesc& table, const std::string& path,
                         std::span<const CdxTagSpec> tags, const CdxFeedProc& feed, void* feedData,
                         std::uint16_t flags)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    std::error_code ignored;
    // The result of the removal is ignored, as there may be no old file; if one stays in the way,
    // engine.Create has to deal with it.
    if ((flags & kCdxCreateReplace) != 0)
        std::filesystem::remove(path, ignored);
    engine.SetAccess(CreateAccess(flags));
    CdxIndex* index = engine.Create(table, path);
    if (!index)
        return nullptr;
    db.cdx->holds[index] = 0;
    if (tags.empty())
        return index;
    OpLock lock(db, index);
    bool ok = lock.Ok();
    for (const CdxTagSpec& spec : tags) {
        if (!ok)
            break;
        CdxTagDef def{spec.name, spec.expression, spec.filter, spec.uniqueCode, spec.descending};
        ok = engine.TagAdd(index, def, Adapt(db, feed, feedData)) != nullptr;
    }
    // Release stands before ok so that it runs even after a failed tag. It must also come before
    // CdxIndexClose, because the OpLock is still in scope there and would otherwise unlock an
    // index already closed.
    ok = lock.Release() && ok;
    if (ok)
        return index;
    CdxIndexClose(db, index, (flags & kCdxCreateReplace) != 0 ? kCdxCloseDelete : 0);
    return nullptr;
}

CdxIndex* CdxIndexOpen(IndexStores& db, CdxTableDesc& table, const std::string& path, std::uint16_t flags)
{
    Bracket bracket(db);
    db.cdx->engine.SetAccess(OpenAccess(flags));
    CdxIndex* index = db.cdx->engine.Open(table, path);
    if (index)
        db.cdx->holds[index] = 0;
    return index;
}

// Forgets the holds even when the engine's close fails. With kCdxCloseDelete the file goes too,
// and a file that is already missing counts as a failure, since remove then returns false.
int CdxIndexClose(IndexStores& db, CdxIndex* index, std::uint16_t flags)
{
    Bracket bracket(db);
    // Read first, because the index can no longer be asked once it is closed.
    std::string path = db.cdx->engine.Path(index);
    db.cdx->holds.erase(index);
    if (db.cdx->engine.Close(index) != 0)
        return -1;
    if ((flags & kCdxCloseDelete) != 0) {
        std::error_code error;
        if (!std::filesystem::remove(path, error)) {
            db.cdx->engine.Report(CdxErr::Remove, {path});
            return -1;
        }
    }
    return 0;
}

std::int64_t CdxIndexFileSize(IndexStores& db, CdxIndex* index)
{
    Bracket bracket(db);
    return db.cdx->engine.FileSize(index);
}

// Has no Bracket of its own, so an error raised here stays in the caller's. The engine's "locked
// elsewhere" result is reported and returned as CdxErr::Lock; other results pass unchanged, with 0
// meaning the lock was had.
int CdxIndexLock(IndexStores& db, CdxIndex* index)
{
    int result = db.cdx->engine.Lock(index);
    if (result == kCdxLockResult) {
        db.cdx->engine.Report(CdxErr::Lock, {"File is locked by another process."});
        return static_cast<int>(CdxErr::Lock);
    }
    return result;
}

int CdxTagLock(IndexStores& db, CdxTag* tag)
{
    return CdxIndexLock(db, db.cdx->engine.IndexOf(tag));
}

// Locks without an OpLock, which would unlock on return. Each success must be matched by one
// CdxIndexRelease: two holds need two releases.
int CdxIndexHold(IndexStores& db, CdxIndex* index)
{
    Bracket bracket(db);
    if (CdxIndexLock(db, index) != 0)
        return -1;
    ++db.cdx->holds[index];
    return 0;
}

int CdxIndexRelease(IndexStores& db, CdxIndex* index)
{
    Bracket bracket(db);
    auto it = db.cdx->holds.find(index);
    // A release without a hold does nothing and returns 0, so the engine is never unlocked more
    // often than it was held.
    if (it != db.cdx->holds.end() && it->second > 0) {
        --it->second;
        // The last release writes the held run's changes: its failure is the run's.
        return db.cdx->engine.Unlock(index) == 0 ? 0 : -1;
    }
    return 0;
}

// Adds the tag with no keys in it; they come later through CdxKeyAdd or CdxIndexRefill. If the
// changes cannot be written at unlock, the result is null even though the engine made the tag.
CdxTag* CdxTagAdd(IndexStores& db, CdxIndex* index, std::string_view name, std::string_view expression,
                  std::string_view filter, std::uint16_t flags)
{
    Bracket bracket(db);
    OpLock lock(db, index);
    if (!lock.Ok())
        return nullptr;
    CdxTagDef def{std::string(name), std::string(expression), std::string(filter),
                  (flags & kCdxTagUnique) != 0 ? static_cast<int>(CdxErr::Unique) : 0,
                  (flags & kCdxTagDescending) != 0};
    CdxFeedProc empty = NullTagProc;
    CdxTag* tag = db.cdx->engine.TagAdd(index, def, Adapt(db, empty, nullptr));
    return lock.Release() ? tag : nullptr;
}

int CdxTagRemove(IndexStores& db, CdxTag* tag)
{
    Bracket bracket(db);
    // The index is looked up while the tag still exists; the lock then keeps the index, so
    // unlocking does not need the removed tag.
    OpLock lock(db, db.cdx->engine.IndexOf(tag));
    const bool done = lock.Ok() && db.cdx->engine.TagRemove(tag) == 0;
    // Release is on the left so that the short circuit cannot skip it: the lock is given back and
    // the write tested even when the operation failed. The other changing operations use the same
    // form.
    return lock.Release() && done ? 0 : -1;
}

int CdxIndexRefill(IndexStores& db, CdxIndex* index, const CdxFeedProc& feed, void* feedData)
{
    Bracket bracket(db);
    OpLock lock(db, index);
    const bool done = lock.Ok() && db.cdx->engine.Refill(index, Adapt(db, feed, feedData)) == 0;
    return lock.Release() && done ? 0 : -1;
}

CdxTag* CdxTagByName(IndexStores& db, CdxIndex* index, std::string_view name)
{
    Bracket bracket(db);
    return db.cdx->engine.TagByName(index, name);
}

CdxTag* CdxTagNext(IndexStores& db, CdxIndex* index, CdxTag* tag)
{
    Bracket bracket(db);
    return db.cdx->engine.TagNext(index, tag);
}

// Returns the key length. Any of the three outputs may be null, and with no Bracket the call
// leaves the last recorded error in place.
int CdxTagInfo(IndexStores& db, CdxTag* tag, std::string* name, std::string* expression, std::string* filter)
{
    CdxTagFacts info = db.cdx->engine.Info(tag);
    if (name)
        *name = info.name;
    if (expression)
        *expression = info.expression;
    if (filter)
        *filter = info.filter;
    return info.keyLength;
}

// Outside a hold, every key pays for its own lock and unlock; a long run of keys is better put
// between CdxIndexHold and CdxIndexRelease.
int CdxKeyAdd(IndexStores& db, CdxTag* tag, std::string_view key, std::uint32_t recordNumber)
{
    Bracket bracket(db);
    OpLock lock(db, db.cdx->engine.IndexOf(tag));
    const bool done = lock.Ok() && db.cdx->engine.KeyAdd(tag, key, recordNumber) == 0;
    return lock.Release() && done ? 0 : -1;
}

int CdxKeyRemove(IndexStores& db, CdxTag* tag, std::string_view key, std::uint32_t recordNumber)
{
    Bracket bracket(db);
    OpLock lock(db, db.cdx->engine.IndexOf(tag));
    const bool done = lock.Ok() && db.cdx->engine.KeyRemove(tag, key, recordNumber) == 0;
    return lock.Release() && done ? 0 : -1;
}

// Compares with trailing blanks ignored; the sign is that of key minus text. "AB" against "AB  "
// gives 0, text "AB" against key "ABC" gives 1, and the reverse gives -1. Bytes compare unsigned,
// so those from 0x80 up sort after ASCII.
int CdxKeyEqual(std::string_view text, std::string_view key)
{
    std::size_t n = std::min(text.size(), key.size());
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != key[i])
            return static_cast<unsigned char>(key[i]) - static_cast<unsigned char>(text[i]);
    if (text.substr(n).find_first_not_of(' ') != std::string_view::npos)
        return -1;
    if (key.substr(n).find_first_not_of(' ') != std::string_view::npos)
        return 1;
    return 0;
}

// Returns the record number of the first match, or -1 when the search stops at a later key. A
// failed lock, an engine error and running off the end all leave -2.
std::int32_t CdxFindFirst(IndexStores& db, CdxTag* tag, std::string_view text, std::uint16_t mode,
                          CdxFindState* state)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    std::int32_t result = -2;
    CdxFindState probe;
    probe.text = Cut(text);
    {
        OpLock lock(db, engine.IndexOf(tag));
        if (lock.Ok()) {
            CdxSeek seek = CdxSeek::Error;
            if ((mode & kCdxFindAll) != 0) {
                seek = engine.Top(tag) ? CdxSeek::Found : CdxSeek::End;
                // Top already stands on the first entry, so backing up is switched off. The
                // changed mode is what the state keeps, and its find-all bit lets CdxFindNext
                // accept every key.
                mode = static_cast<std::uint16_t>((mode & ~kCdxFindPrefix) | kCdxFindNoBackUp);
            } else {
                seek = engine.Seek(tag, probe.text);
            }
            if (seek == CdxSeek::Found && (mode & kCdxFindNoBackUp) == 0) {
                // Back up over keys that still match, then forward onto the first of them.
                while (engine.Skip(tag, -1) == 1 && Matches(engine.CurrentKey(tag), probe, mode)) {
                }
                // The loop can stop on a key that does not match or at the start of the tag. With
                // keys A, B, B it steps back to A, fails the match and goes forward to the first
                // B; if it still stands on a match, it stays there.
                if (!engine.AtKey(tag) || !Matches(engine.CurrentKey(tag), probe, mode))
                    engine.Skip(tag, 1);
            }
            // For an exact find, a key that merely begins with the text is not a hit: text "AB" on
            // key "ABC" turns Found into After, and the result is -1.
            if (seek == CdxSeek::Found && (mode & (kCdxFindPrefix | kCdxFindAll)) == 0 &&
                CdxKeyEqual(probe.text, engine.CurrentKey(tag)) != 0)
                seek = CdxSeek::After;
            if (engine.Error() != CdxErr::None)
                seek = CdxSeek::Error;
            if (seek == CdxSeek::Found)
                result = static_cast<std::int32_t>(engine.CurrentRecord(tag));
            else if (seek == CdxSeek::After)
                result = -1;
        }
    }
    if (state) {
        state->result = result;
        // Without a hit only the result changes; the state's other fields keep their old contents,
        // and CdxFindNext stops at the negative result before reading them.
        if (result >= 0) {
            state->key = Cut(engine.CurrentKey(tag));
            state->text = probe.text;
            state->mode = mode;
            state->tag = tag;
        }
    }
    return result;
}

std::int32_t CdxFindNext(IndexStores& db, CdxFindState& state)
{
    // A find that has ended or failed stays so: the same code comes back without touching the
    // engine.
    if (state.result < 0)
        return state.result;
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    CdxTag* tag = state.tag;
    std::int32_t result = -2;
    {
        OpLock lock(db, engine.IndexOf(tag));
        if (lock.Ok()) {
            // Other calls may have moved the tag since the last step. If record and key no longer
            // fit, SeekEntry goes back to the exact entry; should that entry have been removed,
            // the find ends with -2 and EntryMissing.
            bool placed =
                engine.CurrentRecord(tag) == state.result && engine.CurrentKey(tag).starts_with(state.key);
            if (!placed && engine.SeekEntry(tag, state.key, static_cast<std::uint32_t>(state.result)) !=
                               CdxSeek::Found) {
                if (engine.Error() == CdxErr::None)
                    engine.Report(CdxErr::EntryMissing, {"Missing tag: ", state.key});
                result = -2;
            } else if (engine.Skip(tag, 1) != 1) {
                result = engine.Error() == CdxErr::None ? -1 : -2;
            } else {
                std::string key = engine.CurrentKey(tag);
                result = Matches(key, state, state.mode)
                             ? static_cast<std::int32_t>(engine.CurrentRecord(tag))
                             : -1;
                // Only a hit replaces the key, so that key and result together name the entry the
                // next call starts from.
                if (result >= 0)
                    state.key = Cut(key);
            }
        }
    }
    state.result = result;
    return result;
}

// Moves count entries, backwards when negative, from the first, the last or the present entry, and
// returns the record reached. Skip answers with the steps made, without sign: -5 with three
// entries before it makes 3, fewer than 5, so the result is -1.
std::int32_t CdxSkip(IndexStores& db, CdxTag* tag, std::int32_t count, int from)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    OpLock lock(db, engine.IndexOf(tag));
    if (!lock.Ok())
        return -2;
    bool on = true;
    if (from == kCdxFromFirst)
        on = engine.Top(tag);
    else if (from == kCdxFromLast)
        on = engine.Bottom(tag);
    if (!on || engine.Error() != CdxErr::None)
        return engine.Error() == CdxErr::None ? -1 : -2;
    std::int32_t made = engine.Skip(tag, count);
    std::int32_t want = count < 0 ? -count : count;
    if (made < 0 || engine.Error() != CdxErr::None)
        return -2;
    if (made < want)
        return -1;
    return static_cast<std::int32_t>(engine.CurrentRecord(tag));
}

// Holds one lock for the whole walk and calls visit inside it. Visit must leave this tag's
// position alone, because the next Skip starts from it. An empty tag gives true without a visit,
// as long as the engine has no error.
bool CdxForEachKey(IndexStores& db, CdxTag* tag,
                   const std::function<void(std::string_view, std::int32_t)>& visit)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    OpLock lock(db, engine.IndexOf(tag));
    if (!lock.Ok())
        return false;
    for (bool more = engine.Top(tag) && engine.AtKey(tag); more; more = engine.Skip(tag, 1) == 1)
        visit(engine.CurrentKey(tag), static_cast<std::int32_t>(engine.CurrentRecord(tag)));
    return engine.Error() == CdxErr::None;
}

// Tells a tag that was never positioned (-2) from one that stands on no key (-1); a failed lock
// also gives -1. The output is written only on success.
std::int32_t CdxCurrentKey(IndexStores& db, CdxTag* tag, std::string* keyOut)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    OpLock lock(db, engine.IndexOf(tag));
    if (!lock.Ok())
        return -1;
    if (!engine.HasPosition(tag))
        return -2;
    if (!engine.AtKey(tag))
        return -1;
    if (keyOut)
        *keyOut = engine.CurrentKey(tag);
    return static_cast<std::int32_t>(engine.CurrentRecord(tag));
}

int CdxSeekEntry(IndexStores& db, const CdxFindState& entry)
{
    Bracket bracket(db);
    CdxEngine& engine = db.cdx->engine;
    OpLock lock(db, engine.IndexOf(entry.tag));
    if (!lock.Ok())
        return -1;
    CdxSeek seek = engine.SeekEntry(entry.tag, entry.key, static_cast<std::uint32_t>(entry.result));
    if (seek == CdxSeek::Found)
        return 0;
    // An engine error has already been reported on its way, so only a plain miss gets a message
    // here.
    if (seek != CdxSeek::Error)
        engine.Report(CdxErr::EntryMissing, {"Missing tag entry: ", entry.key});
    return -1;
}
