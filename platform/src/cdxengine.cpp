// The compound-index engine's operations: error reports, file life cycle with advisory locks,
// tags filled from key feeds, keys and positions. Each operation locks its file for its own
// duration (nested inside any lock the caller holds) and reports every failure once.
#include "cdx_internal.h"
#include "platform/fileio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cdx;

namespace {

/// A shared file's per-operation lock is retried this often, this far apart, before another
/// process's lock counts as held.
constexpr int kLockTries = 20;
// The first try does not wait, so a lock that stays held costs 19 pauses, 475 ms in all, before
// Lock gives up.
constexpr std::chrono::milliseconds kLockPause{25};

struct Description
{
    CdxErr error;
    std::string_view text;
};

// Describe searches this by error code, so the order of the rows does not matter; a code without a
// row is described as "Unknown error".
constexpr Description kDescriptions[] = {
    {CdxErr::Close, "Closing a file"},
    {CdxErr::Create, "Creating a file"},
    {CdxErr::Length, "Determining a file length"},
    {CdxErr::SetLength, "Setting a file length"},
    {CdxErr::Lock, "Locking a file"},
    {CdxErr::Open, "Opening a file"},
    {CdxErr::Read, "Reading a file"},
    {CdxErr::Remove, "Removing a file"},
    {CdxErr::Rename, "Renaming a file"},
    {CdxErr::Seek, "Seeking in a file"},
    {CdxErr::Unlock, "Unlocking a file"},
    {CdxErr::Write, "Writing a file"},
    {CdxErr::NotData, "Not a data file"},
    {CdxErr::FieldName, "Unrecognized field name"},
    {CdxErr::FieldType, "Unrecognized field type"},
    {CdxErr::RecordLength, "Record length too large"},
    {CdxErr::EntryMissing, "Tag entry missing"},
    {CdxErr::NotIndex, "Not a correct index file"},
    {CdxErr::TagName, "Tag name not found"},
    {CdxErr::Unique, "Unique key error"},
    {CdxErr::Info, "Unexpected information"},
    {CdxErr::Memory, "Out of memory"},
    {CdxErr::Parameter, "Unexpected parameter"},
    {CdxErr::Result, "Unexpected result"},
};

/// Takes (or, with F_UNLCK, drops) an open-file-description lock on the whole file: 0, or the
/// errno of the failure (EAGAIN when another holder conflicts).
int FileLock(int fd, short type)
{
    // The zeroed fields matter: start 0 with length 0 covers the file to its end however far it
    // grows, and open-file-description locks require a process id of 0.
    struct flock lk
    {
    };
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    // This call does not wait. The lock belongs to the open file description, so two handles on
    // one file conflict even inside one process, and closing one of them leaves the other's lock
    // in place.
    if (fcntl(fd, F_OFD_SETLK, &lk) == 0)
        return 0;
    // The system may name a conflict by either code; folding them lets Lock test for EAGAIN alone
    // when it decides whether to retry.
    return errno == EACCES ? EAGAIN : errno;
}

/// The lock held while a file is open, by access: none for a shared file.
short OpenLockType(CdxAccess access)
{
    switch (access) {
    case CdxAccess::Exclusive:
        return F_WRLCK;
    case CdxAccess::ReadOnly:
        return F_RDLCK;
    case CdxAccess::Shared:
        break;
    }
    // F_UNLCK tells Open that nothing stays locked between operations; Open then takes a read lock
    // just for loading.
    return F_UNLCK;
}

// TagAdd stores names and TagByName looks them up through this, so the case a caller uses does not
// matter. The cast is needed because toupper is undefined for negative char values.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Blanks have to stay out: the directory pads names with them and TrimName cuts them off again, so
// a name ending in one would not survive a reload.
bool ValidTagName(std::string_view name)
{
    if (name.empty() || name.size() > kCdxMaxTagName)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

/// Holds the file locked for one operation.
class OpLock
{
public:
    OpLock(CdxEngine& engine, CdxIndex* index) : engine_(engine), index_(index)
    {
        // Lock reports a failing system call itself but merely returns a conflict with another
        // holder, so the conflict is reported here and each failure is still reported once.
        result_ = engine.Lock(index);
        if (result_ == kCdxLockedByOther)
            engine.Report(CdxErr::Lock, {index->path});
    }
    // A failed Lock has already taken back its count, so nothing is given back for it.
    ~OpLock()
    {
        if (result_ == 0)
            engine_.Unlock(index_);
    }
    // A copy would unlock a second time and so end a lock level that belongs to an enclosing
    // caller.
    OpLock(const OpLock&) = delete;
    OpLock& operator=(const OpLock&) = delete;
    bool Ok() const { return result_ == 0; }

private:
    CdxEngine& engine_;
    CdxIndex* index_;
    int result_;
};

} // namespace

CdxEngine::CdxEngine() = default;

CdxEngine::~CdxEngine()
{
    // Close removes the index from the list even when writing or closing fails, so this loop ends.
    while (!files_.empty())
        Close(files_.back().get());
}

std::string_view CdxEngine::Describe(int number)
{
    for (const Description& d : kDescriptions)
        if (static_cast<int>(d.error) == number)
            return d.text;
    return "Unknown error";
}

void CdxEngine::Report(CdxErr error, std::initializer_list<std::string_view> added)
{
    // The code is recorded before the hook runs, and also when no hook is set.
    error_ = error;
    int number = static_cast<int>(error);
    std::string_view description = Describe(number);
    std::string report = "Error " + std::to_string(number) + "\n" + std::string(description);
    for (std::string_view line : added) {
        report += '\n';
        report += line;
    }
    // The cut is at the end, so the added lines are lost before the number and the description.
    if (report.size() > kCdxMaxReport)
        report.resize(kCdxMaxReport);
    // The text is a local string, so a hook that wants to keep it must copy it.
    if (hook_)
        hook_(number, description, report);
}

CdxIndex* CdxEngine::Adopt(std::unique_ptr<CdxIndex> index)
{
    // The list holds pointers, so the handle returned here stays valid while the list grows or
    // shrinks, until Close erases this index.
    files_.push_back(std::move(index));
    return files_.back().get();
}

CdxIndex* CdxEngine::Create(const CdxTableDesc& table, const std::string& path)
{
    // A new file has to be written at once, and Flush refuses an index that is not writable.
    if (access_ == CdxAccess::ReadOnly) {
        Report(CdxErr::Parameter, {path});
        return nullptr;
    }
    // O_TRUNC is absent because it would empty the file before the lock is tried. O_CLOEXEC keeps
    // the descriptor, and with it the lock, from living on in a program started by exec.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        Report(CdxErr::Create, {path});
        return nullptr;
    }
    // The lock comes before the truncation: a file another process uses is left alone.
    if (FileLock(fd, F_WRLCK) != 0) {
        // Until Adopt takes the index, each failing path closes the descriptor itself, which also
        // drops the lock.
        close(fd);
        Report(CdxErr::Lock, {path});
        return nullptr;
    }
    if (FileIoTruncate(fd, 0) != 0) {
        close(fd);
        Report(CdxErr::SetLength, {path});
        return nullptr;
    }
    auto index = std::make_unique<CdxIndex>();
    index->engine = this;
    index->path = path;
    index->fd = fd;
    index->access = access_;
    index->table = table;
    // The directory header is counted before NewNode runs, so the root lands right behind it; a
    // new file is two header pages and one leaf.
    index->fileSize = kHeaderBytes;
    index->dir.index = index.get();
    index->dir.directory = true;
    index->dir.header.keyLength = kDirKeyLength;
    index->dir.header.options = kOptCompact | kOptCompound | kOptDirectory;
    std::uint32_t root = kNone;
    Node* node = index->NewNode(index->dir, root);
    // An empty tree is a single node that is root and leaf at once and holds no entries.
    node->attr = kAttrRoot | kAttrLeaf;
    index->dir.header.root = root;
    // The write lock is already held, so Flush is called directly; going through Lock would make a
    // shared file's Revalidate read a header that is not on disk yet.
    bool ok = index->Flush();
    // A shared file is unlocked between operations, while an exclusive one keeps this write lock
    // until it is closed.
    if (access_ == CdxAccess::Shared)
        FileLock(fd, F_UNLCK);
    if (!ok) {
        close(fd);
        return nullptr;
    }
    return Adopt(std::move(index));
}

CdxIndex* CdxEngine::Open(const CdxTableDesc& table, const std::string& path)
{
    int fd = open(path.c_str(), (access_ == CdxAccess::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        Report(CdxErr::Open, {path});
        return nullptr;
    }
    auto index = std::make_unique<CdxIndex>();
    index->engine = this;
    index->path = path;
    index->fd = fd;
    index->access = access_;
    index->table = table;
    short type = OpenLockType(access_);
    // A shared file is read-locked just for the load, so that no cooperating writer changes pages
    // under LoadDirectory. In the other modes this lock stays until the file is closed.
    if (FileLock(fd, type == F_UNLCK ? F_RDLCK : type) != 0) {
        close(fd);
        Report(CdxErr::Lock, {path});
        return nullptr;
    }
    bool ok = index->LoadDirectory();
    if (type == F_UNLCK)
        FileLock(fd, F_UNLCK);
    if (!ok) {
        close(fd);
        return nullptr;
    }
    return Adopt(std::move(index));
}

int CdxEngine::Close(CdxIndex* index)
{
    // The pointer is compared but not followed until it is found, so null or an already closed
    // handle ends in a report.
    auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.get() == index; });
    if (it == files_.end()) {
        Report(CdxErr::Parameter);
        return -1;
    }
    bool ok = true;
    // Changes are still pending here if the caller closes inside its own lock or an earlier Flush
    // failed.
    if (index->dirty) {
        // The count starts afresh so that Unlock reaches zero and calls Flush. Left at 2, Lock
        // would raise it to 3 and Unlock would return at 2 without writing.
        index->lockDepth = 0;
        ok = Lock(index) == 0;
        ok = ok && Unlock(index) == 0;
    }
    if (FileIoClose(index->fd) != 0) {
        Report(CdxErr::Close, {index->path});
        ok = false;
    }
    // The index is destroyed on success and failure alike, so the handle must not be used after
    // either result.
    files_.erase(it);
    return ok ? 0 : -1;
}

const std::string& CdxEngine::Path(const CdxIndex* index) const
{
    return index->path;
}

std::int64_t CdxEngine::FileSize(CdxIndex* index)
{
    OpLock lock(*this, index);
    if (!lock.Ok())
        return -1;
    // In a shared file the lock has just brought this up to date. It also counts pages allocated
    // under an enclosing lock that are not written yet.
    return static_cast<std::int64_t>(index->fileSize);
}

int CdxEngine::Lock(CdxIndex* index)
{
    // Just the outermost call locks and revalidates. Nested calls count and return, so the cache
    // is not reloaded in the middle of an operation that holds node pointers.
    if (index->lockDepth++ > 0)
        return 0;
    if (index->access == CdxAccess::Shared) {
        int err = EAGAIN;
        for (int i = 0; i < kLockTries && err == EAGAIN; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(kLockPause);
            // The kind of lock follows the file's access, not the operation: on a writable shared
            // file even a seek takes the write lock.
            err = FileLock(index->fd, index->Writable() ? F_WRLCK : F_RDLCK);
        }
        if (err != 0) {
            // The count is taken back so that the next call tries for the lock again instead of
            // passing as nested.
            index->lockDepth = 0;
            if (err == EAGAIN)
                return kCdxLockedByOther;
            Report(CdxErr::Lock, {index->path});
            return static_cast<int>(CdxErr::Lock);
        }
    }
    // Another process may have changed the file since the last unlock, so the cache is checked
    // before anything uses it. On failure Unlock restores the count and frees the file.
    if (!index->Revalidate()) {
        Unlock(index);
        return static_cast<int>(CdxErr::NotIndex);
    }
    return 0;
}

int CdxEngine::Unlock(CdxIndex* index)
{
    // A call without a matching Lock does nothing, and an inner one just counts down. Changes
    // therefore reach the file when the outermost lock ends.
    if (index->lockDepth == 0 || --index->lockDepth > 0)
        return 0;
    // The pages are written while the lock is still held, so a cooperating process does not read a
    // half-written tree.
    bool ok = index->Flush();
    if (index->access == CdxAccess::Shared && FileLock(index->fd, F_UNLCK) != 0) {
        Report(CdxErr::Unlock, {index->path});
        ok = false;
    }
    // The cache is trimmed here because no operation is in progress that could hold node pointers.
    // If Flush failed, the cache has the sole copy of the changes and is kept.
    if (index->nodes.size() > kMaxCachedNodes && !index->dirty)
        index->DropCache();
    return ok ? 0 : -1;
}

bool CdxEngine::FillTag(CdxTag* tag, const CdxKeyFeed& feed)
{
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    const std::uint16_t len = tag->header.keyLength;
    // The feed is called in a fixed order: Size for the bytes of state it needs, Begin, Next for
    // each key, and End once, also after a failed Begin or Next.
    std::int32_t size = feed(CdxFeedRequest::Size, {}, nullptr, {});
    if (size < 0 || static_cast<std::size_t>(size) > kMaxFeedState) {
        Report(CdxErr::Result, {tag->name});
        return false;
    }
    // The state belongs to this call and starts zeroed; the feed keeps its progress there from one
    // request to the next.
    std::vector<std::byte> state(static_cast<std::size_t>(size));
    if (feed(CdxFeedRequest::Begin, state, tag, {}) < 0) {
        feed(CdxFeedRequest::End, state, tag, {});
        Report(CdxErr::Result, {tag->name});
        return false;
    }
    std::array<char, kCdxFeedKeyBuffer> buffer{};
    for (;;) {
        // Without this, a short key would be followed by the remains of a longer one: "XY" written
        // after "ABCD" would read "XYCD".
        buffer.fill('\0');
        // The feed is offered one byte less than the buffer has, so a closing zero remains. A zero
        // inside a key ends it there.
        std::int32_t answer =
            feed(CdxFeedRequest::Next, state, tag, std::span<char>(buffer.data(), buffer.size() - 1));
        if (answer < 0) {
            feed(CdxFeedRequest::End, state, tag, {});
            // Answers from -1 to -65536 have -1 in the high half and mean the normal end. An
            // answer of -131072 has -2 there, and -2 is reported as the error.
            if (answer >= -65536)
                break;
            // The error travels in the answer's high half.
            auto number = static_cast<std::int16_t>(static_cast<std::uint32_t>(answer) >> 16);
            Report(static_cast<CdxErr>(number), {tag->name});
            return false;
        }
        std::string_view key(buffer.data(), strnlen(buffer.data(), buffer.size()));
        // An answer of zero or more is the key's record number. Keys are cut or padded before
        // sorting, so two that differ just beyond the tag's key length become equal.
        entries.emplace_back(PadKey(key, len), static_cast<std::uint32_t>(answer));
    }
    const int sign = tag->Sign();
    // The sign turns the key order for a descending tag, but records rise within equal keys either
    // way. EntryLess demands this same order when a node is read back.
    std::sort(entries.begin(), entries.end(), [sign](const auto& a, const auto& b) {
        int c = a.first.compare(b.first) * sign;
        return c < 0 || (c == 0 && a.second < b.second);
    });
    // Exact repeats go before the uniqueness check: key A twice at record 5 becomes one entry,
    // while A at 5 and at 7 is an error in a unique tag.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    if (tag->Unique())
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (entries[i].first == entries[i - 1].first) {
                Report(CdxErr::Unique, {tag->name, entries[i].first});
                return false;
            }
    // FillTag itself has not touched the tag's tree before this call, so a failing feed or a
    // unique clash is found with the old entries in place.
    return tag->index->Build(*tag, entries);
}

CdxTag* CdxEngine::TagAdd(CdxIndex* index, const CdxTagDef& def, const CdxKeyFeed& feed)
{
    std::string name = Upper(def.name);
    if (!index->Writable() || !ValidTagName(name)) {
        Report(CdxErr::Parameter, {name});
        return nullptr;
    }
    const CdxField* field = ResolveExpression(*this, index->table, def.expression);
    if (!field)
        return nullptr;
    if (field->length == 0 || field->length > kCdxMaxKeyLength || def.expression.size() > kCdxMaxKeyLength ||
        !def.filter.empty()) {
        // Keys come from the program, never from records, so a filter could not be applied.
        Report(CdxErr::Parameter, {def.expression, def.filter});
        return nullptr;
    }
    OpLock lock(*this, index);
    if (!lock.Ok())
        return nullptr;
    // Not finding the name is the wanted outcome here, so the report of a miss is switched off for
    // the lookup and then put back as the caller had it.
    bool wasOn = tagNameError_;
    tagNameError_ = false;
    CdxTag* existing = TagByName(index, name);
    tagNameError_ = wasOn;
    if (existing) {
        Report(CdxErr::Parameter, {name});
        return nullptr;
    }
    auto tag = std::make_unique<CdxTag>();
    tag->index = index;
    tag->name = name;
    tag->header.keyLength = field->length;
    tag->header.options =
        static_cast<std::uint8_t>(kOptCompact | kOptCompound | (def.uniqueError ? kOptUnique : 0));
    tag->header.descending = def.descending ? 1 : 0;
    tag->header.expression = def.expression;
    // A header needs two adjacent pages, and the free list hands out single ones, so the space is
    // taken from the end of the file.
    tag->headerOffset = static_cast<std::uint32_t>(index->fileSize);
    index->fileSize += kHeaderBytes;
    tag->header.dirty = true;
    index->dirty = true;
    if (!FillTag(tag.get(), feed)) {
        // The free list knows single pages, so the two halves of the header are freed one by one.
        index->FreePage(tag->headerOffset);
        index->FreePage(tag->headerOffset + kPage);
        index->FreeTree(*tag);
        return nullptr;
    }
    // The directory is itself a tree, whose key is the padded tag name and whose record number is
    // the offset of the tag's header.
    if (!index->Insert(index->dir, PadKey(name, kDirKeyLength), tag->headerOffset))
        return nullptr;
    // The list stays sorted by name, the order in which a directory walk loads it and TagNext
    // steps through it.
    auto at = std::lower_bound(index->tags.begin(), index->tags.end(), name,
                               [](const auto& t, const std::string& n) { return t->name < n; });
    return index->tags.insert(at, std::move(tag))->get();
}

namespace {

/// Checks that a tag may be used: reported when it was removed.
bool Usable(CdxEngine& engine, const CdxTag* tag)
{
    // The directory has the form of a tag but is closed to callers, as its record numbers are
    // header offsets. A removed tag's object lives on in the index, so its flag can still be read.
    if (tag && !tag->gone && !tag->directory)
        return true;
    engine.Report(CdxErr::TagName);
    return false;
}

/// Checks that an index may be written: reported when it was opened read-only.
bool Writable(CdxEngine& engine, const CdxIndex& index)
{
    if (index.Writable())
        return true;
    engine.Report(CdxErr::Write, {index.path});
    return false;
}

} // namespace

int CdxEngine::TagRemove(CdxTag* tag)
{
    if (!tag || tag->gone || tag->directory) {
        Report(CdxErr::TagName);
        return -1;
    }
    CdxIndex* index = tag->index;
    if (!Writable(*this, *index))
        return -1;
    OpLock lock(*this, index);
    // The flag is tested again because Lock may have reloaded the directory and found that another
    // process removed the tag.
    if (!lock.Ok() || tag->gone)
        return -1;
    if (!index->Erase(index->dir, PadKey(tag->name, kDirKeyLength), tag->headerOffset) ||
        !index->FreeTree(*tag))
        return -1;
    index->FreePage(tag->headerOffset);
    index->FreePage(tag->headerOffset + kPage);
    auto it =
        std::find_if(index->tags.begin(), index->tags.end(), [&](const auto& t) { return t.get() == tag; });
    tag->gone = true;
    // The object moves to the removed list before its slot is erased; erasing first would destroy
    // a tag to which callers still hold pointers.
    index->removed.push_back(std::move(*it));
    index->tags.erase(it);
    return 0;
}

int CdxEngine::Refill(CdxIndex* index, const CdxKeyFeed& feed)
{
    if (!Writable(*this, *index))
        return -1;
    OpLock lock(*this, index);
    if (!lock.Ok())
        return -1;
    // One lock spans the loop, so cooperating processes see the tags after the whole run. If a
    // feed fails, the tags before it keep their new entries.
    for (const auto& tag : index->tags) {
        tag->header.dirty = true;
        if (!FillTag(tag.get(), feed))
            return -1;
    }
    return 0;
}

CdxTag* CdxEngine::TagByName(CdxIndex* index, std::string_view name)
{
    OpLock lock(*this, index);
    if (!lock.Ok())
        return nullptr;
    std::string wanted = Upper(name);
    // Trailing blanks are dropped, so a name from a fixed-width field also matches.
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.pop_back();
    for (const auto& tag : index->tags)
        if (tag->name == wanted)
            return tag.get();
    if (tagNameError_)
        Report(CdxErr::TagName, {name});
    return nullptr;
}

CdxTag* CdxEngine::TagNext(CdxIndex* index, CdxTag* tag)
{
    OpLock lock(*this, index);
    if (!lock.Ok())
        return nullptr;
    auto& tags = index->tags;
    if (!tag)
        return tags.empty() ? nullptr : tags.front().get();
    // A tag that has been removed is no longer in the list, so a walk that continues from it ends
    // with null.
    auto it = std::find_if(tags.begin(), tags.end(), [&](const auto& t) { return t.get() == tag; });
    if (it == tags.end() || ++it == tags.end())
        return nullptr;
    return it->get();
}

CdxTagFacts CdxEngine::Info(const CdxTag* tag) const
{
    // These facts come from memory without a lock; in a shared file they are as fresh as the last
    // operation.
    CdxTagFacts info;
    info.name = tag->name;
    info.expression = tag->header.expression;
    info.filter = tag->header.filter;
    info.keyLength = tag->header.keyLength;
    info.unique = tag->Unique();
    info.descending = tag->header.descending != 0;
    return info;
}

CdxIndex* CdxEngine::IndexOf(const CdxTag* tag) const
{
    return tag->index;
}

int CdxEngine::KeyAdd(CdxTag* tag, std::string_view key, std::uint32_t record)
{
    if (!Usable(*this, tag))
        return -1;
    CdxIndex* index = tag->index;
    if (!Writable(*this, *index))
        return -1;
    OpLock lock(*this, index);
    if (!lock.Ok() || tag->gone)
        return -1;
    std::string padded = PadKey(key, tag->header.keyLength);
    if (tag->Unique()) {
        // The probe for a clash moves the tag's position, so the caller's position is saved and
        // put back, also when the probe fails.
        Position keep = tag->pos;
        CdxSeek found = index->SeekTarget(*tag, Target{padded, 0, true});
        // The same key at the same record is no clash: with the key at record 5, adding it for 5
        // goes on to Insert, and adding it for 8 is refused.
        bool clash = found == CdxSeek::Found && tag->pos.record != record;
        tag->pos = keep;
        if (found == CdxSeek::Error)
            return -1;
        if (clash) {
            Report(CdxErr::Unique, {tag->name, padded});
            return -1;
        }
    }
    return index->Insert(*tag, padded, record) ? 0 : -1;
}

int CdxEngine::KeyRemove(CdxTag* tag, std::string_view key, std::uint32_t record)
{
    if (!Usable(*this, tag))
        return -1;
    CdxIndex* index = tag->index;
    if (!Writable(*this, *index))
        return -1;
    OpLock lock(*this, index);
    if (!lock.Ok() || tag->gone)
        return -1;
    // Key and record together name the entry, so the same key at other records stays. The padding
    // must match what KeyAdd stored.
    return index->Erase(*tag, PadKey(key, tag->header.keyLength), record) ? 0 : -1;
}

CdxSeek CdxEngine::Seek(CdxTag* tag, std::string_view text)
{
    if (!Usable(*this, tag))
        return CdxSeek::Error;
    OpLock lock(*this, tag->index);
    if (!lock.Ok() || tag->gone)
        return CdxSeek::Error;
    // Text beyond the key length is cut, but shorter text is not padded as SeekEntry does: "AB" is
    // searched as two bytes.
    std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), tag->header.keyLength));
    return tag->index->SeekTarget(*tag, Target{cut, 0, true});
}

CdxSeek CdxEngine::SeekEntry(CdxTag* tag, std::string_view key, std::uint32_t record)
{
    if (!Usable(*this, tag))
        return CdxSeek::Error;
    OpLock lock(*this, tag->index);
    if (!lock.Ok() || tag->gone)
        return CdxSeek::Error;
    std::string padded = PadKey(key, tag->header.keyLength);
    return tag->index->SeekTarget(*tag, Target{padded, record, false});
}

bool CdxEngine::Top(CdxTag* tag)
{
    if (!Usable(*this, tag))
        return false;
    OpLock lock(*this, tag->index);
    // Edge gives 1 when it lands on an entry. An empty tag and a failure both come out as false.
    return lock.Ok() && !tag->gone && tag->index->Edge(*tag, true) == 1;
}

bool CdxEngine::Bottom(CdxTag* tag)
{
    if (!Usable(*this, tag))
        return false;
    OpLock lock(*this, tag->index);
    return lock.Ok() && !tag->gone && tag->index->Edge(*tag, false) == 1;
}

std::int32_t CdxEngine::Skip(CdxTag* tag, std::int32_t count)
{
    if (!Usable(*this, tag))
        return -1;
    OpLock lock(*this, tag->index);
    if (!lock.Ok() || tag->gone)
        return -1;
    bool forward = count > 0;
    // The count is widened before its sign is turned, because the negative of -2147483648 does not
    // fit in 32 bits.
    std::int64_t want = count < 0 ? -static_cast<std::int64_t>(count) : count;
    std::int32_t made = 0;
    while (made < want) {
        // Step gives 1 for a move, 0 at the end of the tag and a negative value on failure. Going
        // back 5 from the third entry makes two moves and returns 2, without a sign.
        int r = tag->index->Step(*tag, forward);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        ++made;
    }
    return made;
}

bool CdxEngine::HasPosition(const CdxTag* tag) const
{
    // This looks at the remembered state without a lock, so the key may be gone from the file;
    // AtKey is the check against the tree.
    return tag && tag->pos.state != PosState::None;
}

bool CdxEngine::AtKey(CdxTag* tag)
{
    if (!Usable(*this, tag))
        return false;
    OpLock lock(*this, tag->index);
    // The order matters: the lock may reload the file, and Resolve then works on the current tree
    // before the state is read.
    return lock.Ok() && tag->index->Resolve(*tag) && tag->pos.state == PosState::On;
}

std::string CdxEngine::CurrentKey(CdxTag* tag)
{
    return AtKey(tag) ? tag->pos.key : std::string();
}

std::int64_t CdxEngine::CurrentRecord(CdxTag* tag)
{
    // The wider result keeps -1 apart from the largest 32-bit record number.
    return AtKey(tag) ? static_cast<std::int64_t>(tag->pos.record) : -1;
}
