// The engine's life cycle: start-up, creating, opening, flushing and closing file sets, the lending
// of the feature cursors, and the calls on a set as a whole (sub-layers, header slots, counts).
//
// A set keeps its data files and its two indexes open from open to close; a cursor (the buffers
// of the current feature) is lent to at most kGeoCursors sets at a time in least-recently-used
// order, and taking it from a set writes that set's feature, directory and header back without
// closing anything. A set without either index open counts as stale: it is closed with the kind
// word that keeps both indexes shut at the next open until a rebuild restores them.
#include "gfinternal.h"
#include "messages/bfnew.h"
#include "platform/numparse.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr ErrorCode kErrCannotRemove{12812};
constexpr std::uint16_t kFileLengthMismatch = 115;
constexpr std::uint16_t kLeftOpen = 607;
constexpr std::uint16_t kClassTooBig = 608;
constexpr std::uint16_t kDamagedFile = 602;
// ClassFits multiplies a set's class by kClassStep and adds this base to get the bytes the set
// needs: class 3 needs 3 * 128 + 512 = 896.
constexpr std::size_t kRecordBufferBase = 512;
constexpr std::size_t kClassStep = 128;
// The largest GEOFILEREC value BfStartup accepts. It gives 76 * 128 - 47 = 9681, which still fits
// the 16-bit coordBufferSize.
constexpr int kGeoFileRecMaxSteps = 76;
constexpr int kNameIndexNotMade = -18;
constexpr std::uint16_t kErrFlushDiskFull = 114;
constexpr std::uint16_t kErrOpenFailed = 209;

/// The trap's answer for an error code: consumes `number` unless the raiser only asks.
TrapAnswer ConsumeNumber(const TrapError& error, std::uint16_t number)
{
    // An error raised only as a question is passed on even when its number matches, so that asking
    // never swallows it.
    return error.number == number && error.mode != kTrapOnlyAsks ? TrapAnswer::Consumed : TrapAnswer::PassOn;
}

/// Offers the pending error of a failed call to a trap of the engine; a consumed error is cleared.
/// (The index layers' own traps are innermost during their calls, so the engine's trap sees the
/// error once the call has returned.)
void OfferPending(TrapAnswer (*trap)(const TrapError&))
{
    // ErrCodeFull packs a group in the top four bits and a number in the low twelve. The code
    // 0x4072 splits into group 0x4000 and number 114, and it is the number that ConsumeNumber
    // compares.
    const ErrorCode code = ErrCodeFull();
    if (!code.IsError())
        return;
    const TrapError error{static_cast<std::uint16_t>(code.value & 0xF000),
                          static_cast<std::uint16_t>(code.value & 0x0FFF),
                          {},
                          0,
                          0};
    if (trap(error) == TrapAnswer::Consumed)
        ErrSet(kErrNone);
}

ErrorCode FileError(std::uint16_t number)
{
    // File errors share the group 0x4000. The number has to stay below 0x1000 or it would spill
    // into the group bits; 602 is 0x25A and gives 0x425A.
    return ErrorCode{static_cast<std::uint16_t>(0x4000 | number)};
}

std::string StripExt(const std::string& path)
{
    return path.substr(0, PathExtPos(path));
}

/// The record buffer of the engine fits a set of the header's class.
bool ClassFits(const GeoFileEngine& engine, const GeoHeaderRecord& h)
{
    // The buffer is fixed by coordBufferSize for the whole engine, while the class comes from the
    // header of each set. A set can therefore fit under one GEOFILEREC setting and not under
    // another.
    const std::size_t buffer = static_cast<std::size_t>(engine.coordBufferSize) + kFeatureRecordSize;
    return buffer >= (h.flags & kGeoClassMask) * kClassStep + kRecordBufferBase;
}

/// True when the header's own numbers are consistent with themselves.
bool HeaderSound(const GeoHeaderRecord& h)
{
    // These bounds are what later code leans on: Attach decodes the directory with subLayerCount
    // as its count, and the open totals take recordCount and deletedCount as they stand. A deleted
    // record is still a record, so deletedCount may equal recordCount but not exceed it.
    if (h.recordSize == 0 || h.subLayerCount < 0 || h.subLayerCount > kGeoMaxSubLayers ||
        h.heapEnd < kGeoHeadSize || h.deletedCount > h.recordCount || h.recordCount > kGixRecordMask)
        return false;
    // A slot of length 0 is empty and its offset is ignored. The sum is taken in 64 bits, so an
    // offset close to the 32-bit limit cannot wrap round and appear to end before heapEnd.
    for (const HeapRef& ref : h.slots)
        if (ref.length != 0 &&
            (ref.offset < kGeoHeadSize || ref.offset + std::uint64_t{ref.length} > h.heapEnd))
            return false;
    return true;
}

/// The number of the open checks' failure, 0 when the set passes.
std::uint16_t OpenCheck(const GeoFileEngine& engine, GeoFileSet& set, std::uint16_t mainKind,
                        std::uint16_t recordKind)
{
    // The order of the tests decides which number the user sees. Lengths come before kind words,
    // so a set left open with a wrong length reports 115, and 607 is reported only when both
    // lengths agree with the header.
    const GeoHeaderRecord& h = set.header;
    if (!HeaderSound(h))
        return kDamagedFile;
    const std::int64_t mainLength = set.main.Length();
    const std::int64_t recordLength = set.record.Length();
    // The record file is a fixed head followed by equal records, deleted ones included: 10 records
    // of 40 bytes make 400 + kGeoHeadSize.
    const std::int64_t expectedRecord = std::int64_t{h.recordSize} * h.recordCount + kGeoHeadSize;
    if (mainKind == static_cast<std::uint16_t>(GeoKindWord::MainClean) &&
        recordKind == static_cast<std::uint16_t>(GeoKindWord::Record) && mainLength == h.heapEnd &&
        recordLength == expectedRecord && ClassFits(engine, h))
        return 0;
    if (mainLength != h.heapEnd || recordLength != expectedRecord)
        return kFileLengthMismatch;
    if (recordKind == static_cast<std::uint16_t>(GeoKindWord::Changed))
        return kLeftOpen;
    if (recordKind != static_cast<std::uint16_t>(GeoKindWord::Record) &&
        recordKind != static_cast<std::uint16_t>(GeoKindWord::RecordAlt))
        return kDamagedFile;
    // The stale bit is masked off here because stale indexes do not stop a set from opening.
    // OpenNames and OpenSpatial get the unmasked word and act on the bit themselves.
    const std::uint16_t main = mainKind & ~kGeoKindStaleBit;
    if (main == static_cast<std::uint16_t>(GeoKindWord::MainClean))
        return 0;
    // Only a set with the classed kind word is refused for its size; the masked clean word has
    // already passed above without that test.
    if (main == static_cast<std::uint16_t>(GeoKindWord::MainClassed))
        return ClassFits(engine, h) ? 0 : kClassTooBig;
    if (main == static_cast<std::uint16_t>(GeoKindWord::Changed))
        return kLeftOpen;
    return kDamagedFile;
}

/// Opens the spatial index unless the kind word says the indexes are not current; an index that
/// is missing, unsound or older than the main file counts as missing and marks the set stale.
void OpenSpatial(GeoFileEngine& engine, GeoFileSet& set, std::uint16_t mainKind)
{
    if ((mainKind & kGeoKindStaleBit) != 0) {
        set.indexStale = true;
        return;
    }
    // The dates are compared before the index is opened, so an outdated one never takes a slot.
    // ReleaseSet dates the index files after the main file to keep this test from failing on a
    // current index.
    if (PathIsStale(set.mainPath, set.spatialPath) != 0) {
        set.indexStale = true;
        ErrSet(kErrNone);
        return;
    }
    // The error state from before the call is kept so that a failed index open can be forgotten
    // without wiping an error that was already pending.
    const ErrInfo before = ErrGetInfo();
    const int slot = GixOpen(*engine.gix, set.spatialPath,
                             set.mode == GeoOpenMode::ReadWrite ? GixMode::ReadWrite : GixMode::ReadOnly);
    if (slot < 0) {
        set.indexStale = true;
        if (!before.code.IsError())
            ErrSet(kErrNone);
        return;
    }
    // A slot of 0 or more means the index is open; the rest of the engine tests `spatial < 0` for
    // a missing one.
    set.spatial = slot;
}

/// Opens the name index unless the kind word says the indexes are not current; one that is
/// missing, unreadable or older than the main file counts as missing and marks the set stale.
void OpenNames(GeoFileEngine& engine, GeoFileSet& set, std::uint16_t mainKind)
{
    if ((mainKind & kGeoKindStaleBit) != 0) {
        set.indexStale = true;
        return;
    }
    const bool hadError = ErrCodeFull().IsError();
    set.names = NdbOpen(*engine.stores, set.namePath, set.mode == GeoOpenMode::ReadWrite ? 1 : 0);
    // The stamp advances on every attempt, including one that fails, so each set that gets this
    // far has its own number.
    set.namesStamp = ++engine.nameIndexOpens;
    if (set.names == nullptr) {
        set.indexStale = true;
        // The trap consumes only number 209. Another failure stays pending although the set goes
        // on opening without its name index.
        if (!hadError)
            OfferPending(SERRTRAPOPENBFILES);
        return;
    }
    // Unlike the spatial index, this one is already open when the dates are compared, so an
    // outdated file has to be closed again before its pointer is cleared.
    if (PathIsStale(set.mainPath, set.namePath) != 0) {
        NdbClose(*engine.stores, set.names);
        set.names = nullptr;
        set.indexStale = true;
        if (!hadError)
            ErrSet(kErrNone);
    }
}

void Touch(const std::string& path, bool& ok)
{
    // The flag is only ever lowered, so a run of calls sharing one `ok` remembers the first
    // failure through later successes.
    if (PathTouch(path) != 0)
        ok = false;
}

/// Writes the feature, directory and header of the set holding the cursor back; false on failure.
bool WriteBackSet(GeoFileEngine& engine, GeoFileSet& set)
{
    // The order matters. Writing the feature can change counts in the directory and header, and
    // the header's Directory slot says where the directory lies, so the feature goes first, then
    // the directory, then the header. A failed step does not stop the later ones.
    bool ok = true;
    if (set.cursor != nullptr && gfe::WriteBack(engine, set, *set.cursor) < 0)
        ok = false;
    // A set opened for reading has no directory, header or kind word to write, so the result is
    // that of the feature step alone.
    if (set.mode != GeoOpenMode::ReadWrite)
        return ok;
    if (set.dirChanged && !gfe::WriteDirectory(set))
        ok = false;
    bool headerOk = true;
    if (set.headerChanged || set.written) {
        headerOk = gfe::WriteHeader(set);
        ok = ok && headerOk;
    }
    // The kind word is written last because it vouches for what precedes it. If the header could
    // not be written the word becomes Changed, and OpenCheck will not pass the set as clean at the
    // next open. `written` stays set here; ReleaseSet clears it, so a set that merely lost its
    // cursor is still dated at its next flush or close.
    if (set.written) {
        std::uint16_t kind = static_cast<std::uint16_t>(GeoKindWord::MainClean);
        if (set.indexStale)
            kind = static_cast<std::uint16_t>(GeoKindWord::MainStale);
        if (!headerOk)
            kind = static_cast<std::uint16_t>(GeoKindWord::Changed);
        if (!gfe::WriteKind(set.main, kind))
            ok = false;
    }
    return ok;
}

void Detach(GeoFileEngine&, FeatureCursor& cursor)
{
    // Both ends of the link are cleared together. A cursor still pointing at a set would dangle
    // once FreeSet destroys that set, and a set still pointing at a lent-out cursor would use
    // another set's buffers.
    if (cursor.set != nullptr)
        cursor.set->cursor = nullptr;
    cursor.set = nullptr;
}

/// Writes the set back and, with `full`, closes its files and dates them. False on any failure.
bool ReleaseSet(GeoFileEngine& engine, GeoFileSet& set, bool full)
{
    // Everything held in memory goes out first, while the indexes and data files are still open. A
    // failure is remembered but the release carries on, so a full release closes the files even
    // when the write-back failed.
    bool ok = WriteBackSet(engine, set);
    // Taken before `written` is cleared below; only a set that was really changed gets new file
    // dates.
    const bool wasWritten = set.written && set.mode == GeoOpenMode::ReadWrite;
    if (set.spatial >= 0) {
        if (full ? GixClose(*engine.gix, set.spatial) != 0 : GixFlush(*engine.gix, set.spatial) != 0)
            ok = false;
        if (full)
            set.spatial = full ? -1 : set.spatial;
    }
    if (full && set.names != nullptr) {
        if (NdbClose(*engine.stores, set.names) != 0)
            ok = false;
        set.names = nullptr;
    }
    if (set.mode == GeoOpenMode::ReadWrite && set.main.IsOpen() && !(set.main.Sync() && set.record.Sync()))
        ok = false;
    // The main file is dated first and the indexes after it, because an index older than the main
    // file counts as missing at the next open. The index files of a stale set are left alone, so
    // they do not come to look current.
    if (wasWritten) {
        set.written = false;
        Touch(set.mainPath, ok);
        Touch(set.recordPath, ok);
        if (!set.indexStale && PathIsFile(set.namePath))
            Touch(set.namePath, ok);
        if (!set.indexStale && PathIsFile(set.spatialPath))
            Touch(set.spatialPath, ok);
    }
    if (full) {
        set.main.Close();
        set.record.Close();
    }
    // A flush keeps the cursor with its set, so the current feature remains in the buffers; only a
    // close gives the cursor back to the pool.
    if (set.cursor != nullptr && full)
        Detach(engine, *set.cursor);
    return ok;
}

int LayerLimitError()
{
    // Sets the error and yields the -2 that BfAddSubLayer wraps in a LayerId, so the refusal fits
    // in one return statement.
    ErrSet(kErrNoMoreLayers);
    return -2;
}

LayerId MakeLayer(GeoFileEngine& engine, GeoFileSet& set, std::string_view name, int sub, LayerType type)
{
    // With no host installed the sub-layer's index doubles as its layer id, so sub-layer 2 becomes
    // layer 2. Such ids are unique only within one set.
    if (engine.host == nullptr)
        return LayerId{static_cast<std::int16_t>(sub)};
    return engine.host->CreateLayer(set.Handle(), name, sub, type);
}

void UnmakeLayer(GeoFileEngine& engine, LayerId layer)
{
    if (engine.host != nullptr && layer.Valid())
        engine.host->DeleteLayer(layer);
}

void FreeSet(GeoFileEngine& engine, int fileId)
{
    // Destroys the set, so every reference or pointer to it is dead afterwards. Its cursor must be
    // detached and its index handles closed before this call.
    engine.sets[static_cast<std::size_t>(fileId)].reset();
}

} // namespace

GeoFileEngine::GeoFileEngine() = default;
GeoFileEngine::~GeoFileEngine() = default;

namespace gfe {

GeoFileSet* FindSet(GeoFileEngine& engine, int fileId, GeoOpenMode mode)
{
    // File ids start at 1 and entry 0 of the table is not used. An id out of range and an id with
    // no open set give the same error.
    GeoFileSet* set = fileId >= 1 && fileId <= kGeoMaxFileId
                          ? engine.sets[static_cast<std::size_t>(fileId)].get()
                          : nullptr;
    if (set == nullptr) {
        ErrSet(kErrWrongFileKind, MsgText(kMsgNotGeographic), ErrArgKind::Text);
        return nullptr;
    }
    // The comparison relies on ReadOnly being ordered before ReadWrite: a read-write set serves a
    // read-only request, but not the reverse.
    if (static_cast<int>(set->mode) < static_cast<int>(mode)) {
        ErrSet(kErrReadOnly, set->mainPath, ErrArgKind::FileName);
        return nullptr;
    }
    return set;
}

// The returned cursor belongs to the set only until a later call for another set takes it, so
// callers should not keep the pointer across calls that may lend cursors. A null result always
// comes with nothing lent to the requested set.
FeatureCursor* SetCursor(GeoFileEngine& engine, GeoFileHandle file, GeoOpenMode mode)
{
    GeoFileSet* set = FindSet(engine, file.FileId(), mode);
    if (set == nullptr)
        return nullptr;
    // A set that already holds a cursor keeps it with its contents; only its place in the order of
    // use is renewed.
    if (set->cursor != nullptr) {
        set->cursor->lastUse = ++engine.useClock;
        return set->cursor;
    }
    FeatureCursor* cursor = nullptr;
    for (auto& c : engine.cursors)
        if (c->set == nullptr) {
            cursor = c.get();
            break;
        }
    if (cursor == nullptr) {
        // Reached only when every cursor has a set, so `cursor->set` below is not null. With
        // lastUse values 7, 3 and 9 the second cursor is taken.
        cursor = engine.cursors[0].get();
        for (auto& c : engine.cursors)
            if (c->lastUse < cursor->lastUse)
                cursor = c.get();
        // If the old set cannot be written back its cursor is not taken. The unsaved feature stays
        // where it is and the request for the new set fails instead.
        if (!WriteBackSet(engine, *cursor->set))
            return nullptr;
        Detach(engine, *cursor);
    }
    *cursor = FeatureCursor{};
    // The link is made in both directions after the cursor has been reset to its defaults, so
    // nothing of the previous set's feature shows through.
    cursor->set = set;
    cursor->writable = set->mode == GeoOpenMode::ReadWrite;
    cursor->tailMax = static_cast<std::size_t>(engine.coordBufferSize);
    set->cursor = cursor;
    cursor->lastUse = ++engine.useClock;
    return cursor;
}

} // namespace gfe

std::unique_ptr<GeoFileEngine> BfStartup(GixContext& gix, IndexStores& stores)
{
    auto engine = std::make_unique<GeoFileEngine>();
    // The engine stores plain pointers to both contexts and uses them again when sets are closed,
    // so they must outlive it, or at least BfShutdown.
    engine->gix = &gix;
    engine->stores = &stores;
    if (const char* rec = std::getenv("GEOFILEREC"); rec != nullptr) {
        // A GEOFILEREC of 8 gives a coordinate buffer of 8 * 128 - 47 = 977. Text that does not
        // parse, values of 1 or less and values above 76 leave the engine's default in place.
        const int n = NumParsePrefix<int>(rec).value_or(0);
        if (n > 1 && n <= kGeoFileRecMaxSteps)
            engine->coordBufferSize = static_cast<std::int16_t>(n * 128 - 47);
    }
    // SetCursor dereferences each entry without a null test, so the whole pool has to exist before
    // the first set is used.
    for (auto& c : engine->cursors)
        c = std::make_unique<FeatureCursor>();
    gfe::BuildColumns(*engine);
    return engine;
}

void BfShutdown(GeoFileEngine& engine)
{
    // A handle carries the file id above its low eight bits, so id 3 becomes 0x300. The engine's
    // destructor is defaulted and does not call BfCloseFileSet, which makes this loop the place
    // where changes still held in memory are written. Failures of single sets are not reported.
    for (int id = 1; id <= kGeoMaxFileId; ++id)
        if (engine.sets[static_cast<std::size_t>(id)] != nullptr)
            BfCloseFileSet(engine, GeoFileHandle{id << 8});
}

void BfInstallLayerHost(GeoFileEngine& engine, GeoLayerHost* host)
{
    // The host stays owned by the caller and may be null. Layer ids are handed out when a set is
    // opened or a sub-layer added, so a host installed later does not replace the ids of sets
    // already open.
    engine.host = host;
}

// Each stage has its own result: -1 for the two data files, the spatial index's own code for that
// index, and -18 for the name index. Nothing is removed on failure; BfCreateFileSet does that. The
// indexes are made after the main file, which keeps them from counting as older than it.
int BfCreateFiles(GeoFileEngine& engine, const std::string& path)
{
    const std::string base = StripExt(path);
    const GeoHeaderRecord header = GeoNewHeader();
    const auto headerBytes = GeoEncodeHeader(header);
    const std::array<std::uint8_t, kGeoHeaderSize> zero{};
    // Both data files start with a banner holding their kind word, then the header area. Only the
    // main file gets a real header; the record file's is filled with zeros.
    const auto write = [](const std::string& file, GeoKindWord kind, std::span<const std::uint8_t> head) {
        gf::File f;
        return f.Create(file) && f.Write(0, GeoEncodeBanner(kind)) && f.Write(kGeoHeaderOffset, head);
    };
    if (!write(base + MsgText(kMsgExtMain), GeoKindWord::MainClean, headerBytes) ||
        !write(base + MsgText(kMsgExtRecord), GeoKindWord::Record, zero))
        return -1;
    const int slot = GixCreate(*engine.gix, base + MsgText(kMsgExtSpatial), kGixSetLayers);
    if (slot < 0)
        return slot;
    if (const int closed = GixClose(*engine.gix, slot); closed != 0)
        return closed;
    NdbFile* names = NdbCreate(*engine.stores, base + MsgText(kMsgExtNameIndex));
    if (names == nullptr || NdbClose(*engine.stores, names) != 0)
        return kNameIndexNotMade;
    return 0;
}

GeoFileHandle BfCreateFileSet(GeoFileEngine& engine, int fileId, const std::string& path)
{
    const std::string base = StripExt(path);
    // This test comes before any file is made, since creating would otherwise overwrite, and the
    // clean-up below remove, the files of a set in use.
    for (const auto& set : engine.sets)
        if (set != nullptr && set->base == base) {
            ErrSet(kErrFileAlreadyOpen, path, ErrArgKind::FileName);
            return GeoFileHandle{-2};
        }
    if (const int made = BfCreateFiles(engine, path); made < 0) {
        // All four names are tried whichever stage failed. Removing a file that was not yet made
        // simply fails, and that result is ignored.
        for (const auto ext : {kMsgExtMain, kMsgExtRecord, kMsgExtSpatial, kMsgExtNameIndex})
            std::remove((base + MsgText(ext)).c_str());
        return GeoFileHandle{made};
    }
    return BfOpenFileSet(engine, fileId, path, GeoOpenMode::ReadWrite);
}

namespace {

/// Opens the files of a set and reads its header and directory; 0 or negative (error set).
int Attach(GeoFileEngine& engine, GeoFileSet& set)
{
    // Returns with whatever it opened still open; the caller's `fail` cleans up. The header is
    // checked before anything that depends on it, such as the directory's slot and the sub-layer
    // count, is used.
    const gf::Access access =
        set.mode == GeoOpenMode::ReadWrite ? gf::Access::ReadWrite : gf::Access::ReadOnly;
    if (!set.main.Open(set.mainPath, access) || !set.record.Open(set.recordPath, access))
        return -1;
    set.mainPath = set.main.Path();
    set.recordPath = set.record.Path();
    std::array<std::uint8_t, 2> mainKind{}, recordKind{};
    if (!set.main.Read(kGeoKindOffset, mainKind) || !set.record.Read(kGeoKindOffset, recordKind)) {
        // The read error is cleared first so that the user is told of a wrong format and not of a
        // failed read.
        ErrSet(kErrNone);
        ErrSet(kErrWrongFormat, set.mainPath, ErrArgKind::FileName);
        return -2;
    }
    std::array<std::uint8_t, kGeoHeaderSize> header{};
    if (!set.main.Read(kGeoHeaderOffset, header)) {
        ErrSet(kErrNone);
        return gfe::Damaged(set.mainPath);
    }
    set.header = GeoDecodeHeader(header);
    if (const std::uint16_t failure = OpenCheck(engine, set, LeU16(mainKind, 0), LeU16(recordKind, 0))) {
        ErrSet(FileError(failure), set.mainPath, ErrArgKind::FileName);
        return -2;
    }
    set.subLayerCount = set.header.subLayerCount;
    set.extent = set.header.extent;
    std::vector<std::uint8_t> dir;
    if (!gfe::HeapRead(set, set.header.slots[static_cast<int>(GeoSlot::Directory)], dir))
        return -2;
    GeoDecodeDirectory(dir, set.subLayerCount, set.dir);
    // The indexes come last and their results are not tested: a set without them opens all the
    // same, marked stale.
    OpenNames(engine, set, LeU16(mainKind, 0));
    OpenSpatial(engine, set, LeU16(mainKind, 0));
    return 0;
}

} // namespace

GeoFileHandle BfOpenFileSet(GeoFileEngine& engine, int fileId, const std::string& path, GeoOpenMode mode)
{
    if (fileId < 1 || fileId > kGeoMaxFileId || engine.sets[static_cast<std::size_t>(fileId)] != nullptr) {
        ErrSet(kErrWrongFileKind, MsgText(kMsgNotGeographic), ErrArgKind::Text);
        return GeoFileHandle{-2};
    }
    auto owned = std::make_unique<GeoFileSet>();
    GeoFileSet& set = *owned;
    set.base = StripExt(path);
    set.fileId = fileId;
    set.mode = mode;
    set.mainPath = gf::MemberPath(set.base, MsgText(kMsgExtMain));
    set.recordPath = gf::MemberPath(set.base, MsgText(kMsgExtRecord));
    set.spatialPath = gf::MemberPath(set.base, MsgText(kMsgExtSpatial));
    set.namePath = gf::MemberPath(set.base, MsgText(kMsgExtNameIndex));
    set.layers.fill(LayerId{});
    // Ownership moves into the table but the set itself stays where it is on the heap, so the
    // reference `set` remains good until FreeSet.
    engine.sets[static_cast<std::size_t>(fileId)] = std::move(owned);
    // Undoes an open at any stage, so it tests what exists before closing it. The handle is still
    // needed for the host and the set for its indexes, which is why FreeSet comes last.
    const auto fail = [&]() {
        if (engine.host != nullptr)
            engine.host->DeleteLayersOfFile(set.Handle());
        if (set.spatial >= 0)
            GixClose(*engine.gix, set.spatial);
        if (set.names != nullptr)
            NdbClose(*engine.stores, set.names);
        set.names = nullptr;
        if (set.cursor != nullptr)
            Detach(engine, *set.cursor);
        FreeSet(engine, fileId);
        return GeoFileHandle{-2};
    };
    if (Attach(engine, set) < 0)
        return fail();
    // The totals are raised only once Attach has succeeded. `fail` also serves the earlier failure
    // and does not touch them, so the layer loop takes them back itself before calling it.
    engine.totalRecords += static_cast<std::int32_t>(set.header.recordCount);
    engine.totalDeleted += static_cast<std::int32_t>(set.header.deletedCount);
    for (int i = 0; i < set.subLayerCount; ++i) {
        // An empty name marks a free directory entry left by a removed sub-layer; its layer id
        // stays the default one.
        if (set.dir[i].name.empty())
            continue;
        set.layers[i] = MakeLayer(engine, set, set.dir[i].name, i, static_cast<LayerType>(set.dir[i].type));
        if (!set.layers[i].Valid()) {
            engine.totalRecords -= static_cast<std::int32_t>(set.header.recordCount);
            engine.totalDeleted -= static_cast<std::int32_t>(set.header.deletedCount);
            return fail();
        }
    }
    return set.Handle();
}

int BfCloseFileSet(GeoFileEngine& engine, GeoFileHandle file)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    if (set == nullptr)
        return -2;
    engine.totalRecords -= static_cast<std::int32_t>(set->header.recordCount);
    engine.totalDeleted -= static_cast<std::int32_t>(set->header.deletedCount);
    if (engine.host != nullptr)
        engine.host->DeleteLayersOfFile(set->Handle());
    // The set is freed whether or not the release succeeded. A result of -2 therefore means that
    // something was not written, and the close cannot be tried again with the same handle.
    const bool ok = ReleaseSet(engine, *set, true);
    FreeSet(engine, file.FileId());
    return ok ? 0 : -2;
}

int BfFlushFileSet(GeoFileEngine& engine, GeoFileHandle file)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    if (set == nullptr)
        return -2;
    // Read-only sets are accepted too. The set, its files and its cursor remain in use afterwards.
    return ReleaseSet(engine, *set, false) ? 0 : -2;
}

int BfFlushAll(GeoFileEngine& engine)
{
    int result = 0;
    for (int id = 1; id <= kGeoMaxFileId; ++id)
        if (engine.sets[static_cast<std::size_t>(id)] != nullptr &&
            BfFlushFileSet(engine, GeoFileHandle{id << 8}) < 0) {
            // One failing set does not keep the others from being flushed, and the result stays -2
            // even when the trap has cleared the pending disk-full error.
            result = -2;
            OfferPending(SERRTRAPBFLUSH);
        }
    return result;
}

TrapAnswer SERRTRAPBFLUSH(const TrapError& error)
{
    return ConsumeNumber(error, kErrFlushDiskFull);
}

TrapAnswer SERRTRAPOPENBFILES(const TrapError& error)
{
    return ConsumeNumber(error, kErrOpenFailed);
}

int BfDeleteFileSet(GeoFileEngine& engine, const std::string& path)
{
    const std::string base = StripExt(path);
    for (const auto& set : engine.sets)
        if (set != nullptr && set->base == base) {
            ErrSet(kErrFileAlreadyOpen, path, ErrArgKind::FileName);
            return -2;
        }
    int result = 0;
    for (const auto ext : {kMsgExtMain, kMsgExtRecord, kMsgExtSpatial, kMsgExtNameIndex}) {
        const std::string member = gf::MemberPath(base, MsgText(ext));
        // A set without one of its other members can still be deleted, so a missing file is an
        // error only for the main one. Failures of any other kind are recorded and the loop goes
        // on to the next member.
        if (std::remove(member.c_str()) != 0 && (ext == kMsgExtMain || errno != ENOENT)) {
            gf::RecordSystemError(member);
            result = -1;
        }
    }
    return result;
}

std::int64_t BfFileSetSize(GeoFileEngine& engine, GeoFileHandle file)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    if (set == nullptr)
        return -2;
    std::int64_t total = 0;
    // An open name index is asked for its size through its store; otherwise the file on disk is
    // measured, and a missing file adds nothing.
    if (set->names != nullptr)
        total += NdbFileSize(*engine.stores, set->names);
    else if (struct stat st{}; ::stat(set->namePath.c_str(), &st) == 0)
        total += st.st_size;
    for (const std::string& p : {set->mainPath, set->recordPath, set->spatialPath}) {
        struct stat st
        {
        };
        if (::stat(p.c_str(), &st) == 0)
            total += st.st_size;
    }
    // The loop has already counted the spatial file as it stands on disk, so only the difference
    // is added here. With 4096 bytes on disk, a fileLength of 4096 and a GixFileSize of 5120, the
    // index counts as 4096 + 1024 = 5120.
    if (set->spatial >= 0)
        total += GixFileSize(*engine.gix, set->spatial) -
                 static_cast<std::int64_t>(engine.gix->slots[set->spatial].fileLength);
    return total;
}

// Works from the path alone and needs no engine or open set, so it sees only what has been written
// to disk.
int BfReadFileAttr(const std::string& path, GeoFileAttr& attr)
{
    attr = GeoFileAttr{};
    gf::File main;
    if (!main.Open(gf::MemberPath(StripExt(path), MsgText(kMsgExtMain)), gf::Access::ReadOnly))
        return -1;
    if (::access(main.Path().c_str(), W_OK) == 0)
        attr.flags |= 1;
    std::array<std::uint8_t, 2> kind{};
    std::array<std::uint8_t, kGeoHeaderSize> bytes{};
    // A stale set is accepted, since its header is still good. Any other kind word, Changed
    // included, is answered as a wrong format.
    if (!main.Read(kGeoKindOffset, kind) ||
        (LeU16(kind, 0) & ~kGeoKindStaleBit) != static_cast<std::uint16_t>(GeoKindWord::MainClean)) {
        ErrSet(kErrNone);
        ErrSet(kErrWrongFormat, main.Path(), ErrArgKind::FileName);
        return -1;
    }
    if (!main.Read(kGeoHeaderOffset, bytes))
        return -1;
    const GeoHeaderRecord h = GeoDecodeHeader(bytes);
    // Reads at most `max` bytes of a block and cuts the text at the first zero byte, so a
    // description of 200 bytes yields up to 80 characters. An empty slot, an offset inside the
    // file head or a failed read gives an empty string and does not fail the call.
    const auto text = [&](GeoSlot slot, std::size_t max) {
        const HeapRef ref = h.slots[static_cast<int>(slot)];
        std::vector<std::uint8_t> block(std::min<std::size_t>(ref.length, max), 0);
        if (ref.length == 0 || ref.offset < kGeoHeadSize || !main.Read(ref.offset, block))
            return std::string{};
        std::string s(block.begin(), block.end());
        return s.substr(0, s.find('\0'));
    };
    attr.description = text(GeoSlot::Description, 80);
    attr.coordSysName = text(GeoSlot::CoordSys, 10);
    if (h.slots[static_cast<int>(GeoSlot::Creator)].length == 0)
        attr.flags |= 4;
    attr.created = GeoStampTime(h.created);
    attr.modified = GeoStampTime(h.written);
    attr.subLayers = h.subLayerCount;
    attr.records = h.recordCount;
    attr.deleted = h.deletedCount;
    return 0;
}

int BfIndexStatus(GeoFileEngine& engine, GeoFileHandle file)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    if (set == nullptr)
        return -2;
    // 0 means both indexes are open. Callers must test for a negative result first, because -2 has
    // nearly every bit set and would look like a combination of flags.
    return (set->spatial < 0 ? kGeoNoSpatialIndex : 0) | (set->names == nullptr ? kGeoNoNameIndex : 0);
}

int BfSetIndexUpdate(GeoFileEngine& engine, GeoFileHandle file, bool on)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    if (set == nullptr)
        return -2;
    set->keepIndexes = on;
    return 0;
}

int BfSubLayerCount(GeoFileEngine& engine, GeoFileHandle file)
{
    GeoFileSet* set = gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly);
    // Counts directory entries, free ones included: after the middle one of three sub-layers is
    // removed the answer is still 3.
    return set == nullptr ? -1 : set->subLayerCount;
}

int BfRecordCounts(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, std::int32_t& total,
                   std::int32_t& deleted)
{
    total = deleted = 0;
    // The counts follow the record in the cursor, whose changes (a deleted mark) are written first.
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (cursor == nullptr)
        return -2;
    GeoFileSet* set = cursor->set;
    if (const int wrote = gfe::WriteBack(engine, *set, *cursor); wrote < 0)
        return wrote;
    if (!layer.Valid()) {
        total = static_cast<std::int32_t>(set->header.recordCount);
        deleted = static_cast<std::int32_t>(set->header.deletedCount);
        return 0;
    }
    // A layer that does not belong to this set is not an error; both counts stay 0 and the call
    // succeeds.
    const int sub = gfe::SubLayerOf(*set, layer);
    if (sub >= 0) {
        total = set->dir[sub].records;
        deleted = set->dir[sub].deleted;
    }
    return 0;
}

std::optional<MapRect> BfFileSetExtent(GeoFileEngine& engine, GeoFileHandle file)
{
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    // The feature in the cursor is written back first so that the header's extent takes its
    // changes into account.
    if (cursor == nullptr || gfe::WriteBack(engine, *cursor->set, *cursor) < 0)
        return std::nullopt;
    return cursor->set->header.extent;
}

int BfSubLayerExtent(GeoFileEngine& engine, GeoFileHandle file, std::span<const LayerId> layers, MapRect& out)
{
    // Starting from the empty rectangle lets the first extent found replace it through min and
    // max. Spans of 10 to 20 and 5 to 15 in x join to 5 to 20. If no layer has a usable extent, or
    // the spatial index is not open, the result is 0 with `out` still empty.
    out = kEmptyRect;
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (cursor == nullptr)
        return -2;
    GeoFileSet& set = *cursor->set;
    if (const int wrote = gfe::WriteBack(engine, set, *cursor); wrote < 0)
        return wrote;
    for (const LayerId layer : layers) {
        const int sub = gfe::SubLayerOf(set, layer);
        if (sub < 0 || set.spatial < 0)
            continue;
        MapRect r;
        const int found = GixLayerExtent(*engine.gix, set.spatial, sub, r);
        if (found < 0)
            return found;
        if (found == kGixExtentBoth) {
            out.xmin = std::min(out.xmin, r.xmin);
            out.ymin = std::min(out.ymin, r.ymin);
            out.xmax = std::max(out.xmax, r.xmax);
            out.ymax = std::max(out.ymax, r.ymax);
        }
    }
    return 0;
}

LayerId BfAddSubLayer(GeoFileEngine& engine, GeoFileHandle file, std::string_view name, LayerType type,
                      bool* nameTaken)
{
    if (nameTaken != nullptr)
        *nameTaken = false;
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (cursor == nullptr)
        return LayerId{-2};
    GeoFileSet& set = *cursor->set;
    int sub = 0;
    // The first free entry is used again before the directory grows. With the names "a", "" and
    // "c" the new sub-layer gets entry 1 and the count stays 3; with no gap `sub` ends equal to
    // the count and a new entry is added.
    while (sub < set.subLayerCount && !set.dir[sub].name.empty())
        ++sub;
    if (sub >= kGeoMaxSubLayers)
        return LayerId{static_cast<std::int16_t>(LayerLimitError())};
    const std::string cut(name.substr(0, kSubLayerNameMax));
    // The engine compares names itself only when there is no host. With one, the decision is left
    // to CreateLayer, whose refusal is recognised below by its error code. The comparison uses the
    // shortened name, since that is what gets stored.
    for (int i = 0; i < set.subLayerCount; ++i)
        if (set.dir[i].name == cut && engine.host == nullptr) {
            ErrSet(kErrLayerRefusedNote, cut, ErrArgKind::Text);
            if (nameTaken != nullptr)
                *nameTaken = true;
            return LayerId{-2};
        }
    const LayerId layer = MakeLayer(engine, set, cut, sub, type);
    if (!layer.Valid()) {
        if (nameTaken != nullptr && ErrCodeFull() == kErrLayerRefusedNote)
            *nameTaken = true;
        return LayerId{-2};
    }
    // The name index is told before the directory changes, so a refusal here only has the host's
    // layer to undo.
    if (set.names != nullptr &&
        NdbAddLayer(*engine.stores, set.names, static_cast<std::int16_t>(sub), gfe::NameKeyBits(type)) < 0) {
        UnmakeLayer(engine, layer);
        return LayerId{-2};
    }
    if (sub == set.subLayerCount)
        ++set.subLayerCount;
    set.dir[sub] = SubLayerEntry{cut, static_cast<std::uint8_t>(type), 0, 0};
    set.layers[sub] = layer;
    // Has to be set before the flush below, which writes the directory only when this flag is up.
    set.dirChanged = true;
    if (!gfe::MarkChanged(set) || BfFlushFileSet(engine, file) < 0)
        return LayerId{-2};
    return layer;
}

int BfRemoveSubLayer(GeoFileEngine& engine, GeoFileHandle file, LayerId layer)
{
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (cursor == nullptr)
        return -2;
    GeoFileSet& set = *cursor->set;
    const int sub = gfe::SubLayerOf(set, layer);
    if (sub < 0) {
        ErrSet(kErrCannotRemove, MsgText(kMsgLayerNotInFile), ErrArgKind::Text);
        return -2;
    }
    // Deleted records still count in `records`, so the sub-layer is empty when the two are equal:
    // 5 and 5 may go, 5 and 4 may not.
    if (set.dir[sub].records != set.dir[sub].deleted) {
        ErrSet(kErrCannotRemove, MsgText(kMsgLayerHasFeatures), ErrArgKind::Text);
        return -2;
    }
    // Tags left behind would come back as a layer of the next sub-layer in this entry: a set whose
    // tags cannot be removed keeps its name index only until the next rebuild.
    if (set.names != nullptr && NdbRemoveLayer(*engine.stores, set.names, static_cast<std::int16_t>(sub)) < 0)
        set.indexStale = true;
    // The entry is emptied but subLayerCount is not lowered and nothing moves up, because records
    // and the name index refer to sub-layers by number. The change reaches the disk with the next
    // flush, close or loss of the cursor.
    set.dir[sub] = SubLayerEntry{};
    set.layers[sub] = LayerId{};
    set.dirChanged = true;
    UnmakeLayer(engine, layer);
    return gfe::MarkChanged(set) ? 0 : -2;
}

int BfRenameSubLayer(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, std::string_view name)
{
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (cursor == nullptr)
        return -2;
    GeoFileSet& set = *cursor->set;
    const int sub = gfe::SubLayerOf(set, layer);
    if (sub < 0) {
        ErrSet(kErrBadName, MsgText(kMsgLayerNotInFile), ErrArgKind::Text);
        return -2;
    }
    // Only the directory entry changes. Records refer to the sub-layer by its number, so none of
    // them has to be rewritten, and the host is not told of the new name.
    set.dir[sub].name = std::string(name.substr(0, kSubLayerNameMax));
    set.dirChanged = true;
    return gfe::MarkChanged(set) ? 0 : -2;
}

LayerId BfRecordLayer(GeoFileEngine& engine, GeoFileHandle file, std::int32_t record)
{
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (cursor == nullptr || gfe::MakeCurrent(engine, *cursor->set, *cursor, record) < 0 ||
        !gfe::ReadFixed(*cursor->set, *cursor))
        return LayerId{-1};
    // A record being written (a feature just appended and given its layer) is read as it will be
    // written back, not as it stood before.
    const bool held = (cursor->kept & gfr::kHoldsFeature) != 0;
    return cursor->set->layers[(held ? cursor->working : cursor->stored).SubLayer()];
}

int BfReadUserBlock(GeoFileEngine& engine, GeoFileHandle file, int slot, std::vector<std::uint8_t>* out)
{
    if (slot < 0 || slot >= kGeoHeaderSlots) {
        ErrSet(kErrValueOutOfRange, MsgText(kMsgBadHeaderSlot), ErrArgKind::Text);
        return -2;
    }
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (cursor == nullptr)
        return -2;
    GeoFileSet& set = *cursor->set;
    // Slot numbers index the same array as GeoSlot, so the directory and the description can be
    // reached here as well. With a null `out` only the length is returned, which lets a caller
    // size its buffer; an empty slot gives 0.
    const HeapRef ref = set.header.slots[slot];
    if (out != nullptr && !gfe::HeapRead(set, ref, *out))
        return -2;
    return ref.length;
}

int BfWriteUserBlock(GeoFileEngine& engine, GeoFileHandle file, int slot, std::span<const std::uint8_t> data)
{
    if (slot < 0 || slot >= kGeoHeaderSlots) {
        ErrSet(kErrValueOutOfRange, MsgText(kMsgBadHeaderSlot), ErrArgKind::Text);
        return -2;
    }
    FeatureCursor* cursor = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (cursor == nullptr)
        return -2;
    GeoFileSet& set = *cursor->set;
    // The set is marked as changed before the heap is touched, so when marking fails the slot
    // still refers to its old block.
    if (!gfe::MarkChanged(set) || !gfe::HeapStore(set, set.header.slots[slot], data))
        return -2;
    return static_cast<int>(data.size());
}

int BfCopyHeaderInfo(GeoFileEngine& engine, GeoFileHandle target, GeoFileHandle source)
{
    GeoFileSet* from = gfe::FindSet(engine, source.FileId(), GeoOpenMode::ReadOnly);
    GeoFileSet* to = gfe::FindSet(engine, target.FileId(), GeoOpenMode::ReadWrite);
    // Both sets are looked up before anything is copied, so a bad handle on either side leaves the
    // target as it was.
    if (from == nullptr || to == nullptr)
        return -2;
    to->header.version1 = from->header.version1;
    to->header.version2 = from->header.version2;
    to->header.created = from->header.created;
    to->header.written = from->header.written;
    // Only the two versions and the two time stamps are taken over; counts, extent and slots stay
    // the target's own. The flags make the next write-back write the header and the kind word.
    to->headerChanged = true;
    to->written = true;
    return gfe::MarkChanged(*to) ? 0 : -2;
}
