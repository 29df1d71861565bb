// The name index and its key search; see nameindex.h.
#include "bfnew/nameindex.h"

#include "bfnew/ixtrap.h"
#include "bfnew/phonetic.h"
#include "messages/bfnew.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/crc32.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace {

constexpr std::uint16_t kErrNoTag = 507;
constexpr std::uint16_t kErrLayer = 524;
constexpr std::string_view kNameIndexModule = "ixndx";
constexpr int kBadKeyTypeLine = 527; // where the warning of a bad key type says it comes from
constexpr std::uint16_t kErrKind = 604;
constexpr std::size_t kIdKeyLength = 16;
constexpr std::size_t kSharedKeyBytes = 70;

/// The four key kinds, in the order in which keys and tags are added.
struct KeyKind
{
    // The flag by which callers name this kind; it must be a single bit, since Slot compares it
    // for equality.
    std::uint16_t bit;
    // First character of the tag's name; TagName adds the layer number.
    char letter;
    const char* field;
    std::uint16_t length;
    // Points to the member of a key record that holds this kind's key, so that ChangeKeys can
    // treat the kinds in one loop.
    std::string NdbKeyRecord::*key;
};
// A kind's position here is also its index in an entry's tags. LoadLayers computes that index as
// the letter minus 'A', so the letters must stay consecutive and in this order.
constexpr KeyKind kKinds[] = {
    {kNdbId, 'A', "_ID", 16, &NdbKeyRecord::id},
    {kNdbName, 'B', "_NAME", 64, &NdbKeyRecord::name},
    {kNdbName2, 'C', "_NAME2", 64, &NdbKeyRecord::name2},
    {kNdbPhonetic, 'D', "_SDX", static_cast<std::uint16_t>(kPhoneticKeyLength), &NdbKeyRecord::phonetic},
};
/// The order in which a single tag is chosen from several key bits.
constexpr std::uint16_t kPrecedence[] = {kNdbName, kNdbName2, kNdbId, kNdbPhonetic};

// Gives the position of exactly one key bit; several bits together, or an unknown one, give -1.
int Slot(std::uint16_t bit)
{
    for (int i = 0; i < 4; ++i)
        if (kKinds[i].bit == bit)
            return i;
    return -1;
}

/// The layer's trap: records the error in the name-index state of the database.
IxTrapAnswer SWNXERRTRAP(IndexStores& db, const IxTrapError& error)
{
    // Outside NdbStartup and NdbShutdown there is no state to record into, so the error just goes
    // on its way.
    if (!db.ndb)
        return IxTrapAnswer::PassOn;
    return IxRecordError(error, db.ndb->errorCode, db.ndb->errorText, kIxErrorTextMax);
}

/// SWNXERRTRAP for the duration of one operation.
class Bracket
{
public:
    // The trap holds a reference to db, which must outlive the bracket. The public operations that
    // can raise errors open one first, so that an error raised further down is recorded in the
    // name-index state.
    explicit Bracket(IndexStores& db) : trap_([&db](const IxTrapError& e) { return SWNXERRTRAP(db, e); }) {}

private:
    IxTrapGuard trap_;
};

/// The trap around the layer look-up of NdbAddLayer, which may miss: consumes its error 524.
IxTrapAnswer SERRTRAPCL(const IxTrapError& error)
{
    return error.number == kErrLayer && error.mode != kTrapOnlyAsks ? IxTrapAnswer::Consumed
                                                                    : IxTrapAnswer::PassOn;
}

/// The same trap around the layer look-up of the tag-table load.
IxTrapAnswer SERRTRAPALT(const IxTrapError& error)
{
    return SERRTRAPCL(error);
}

/// The entry of a layer, or null with error 524 raised.
NdbLayerEntry* FindLayer(NdbFile& file, std::int16_t layer)
{
    // The binary search needs the layers in ascending order, which InsertLayer maintains.
    auto it = std::lower_bound(file.layers.begin(), file.layers.end(), layer,
                               [](const NdbLayerEntry& e, std::int16_t l) { return e.layer < l; });
    if (it != file.layers.end() && it->layer == layer)
        return &*it;
    // A miss raises an error even where it is expected, so such callers put a trap around the call
    // that consumes it.
    IxRaise(kErrLayer);
    return nullptr;
}

// Inserts at the sorted place without looking for a duplicate, so callers first make sure that the
// layer is absent. The reference holds only until the next insertion or removal, since the entries
// lie in a vector.
NdbLayerEntry& InsertLayer(NdbFile& file, std::int16_t layer)
{
    auto it = std::upper_bound(file.layers.begin(), file.layers.end(), layer,
                               [](std::int16_t l, const NdbLayerEntry& e) { return l < e.layer; });
    NdbLayerEntry entry;
    entry.layer = layer;
    return *file.layers.insert(it, entry);
}

std::string TagName(char letter, std::int16_t layer)
{
    char name[16];
    // Layer 7 of kind B becomes "B007"; three digits are a minimum, so layer 1234 gives "B1234".
    std::snprintf(name, sizeof name, "%c%03d", letter, static_cast<int>(layer));
    return name;
}

/// The tag of the first key bit of flags in precedence order, among allowed.
CdxTag* ChooseTag(const NdbLayerEntry& entry, std::uint16_t flags, std::uint16_t allowed)
{
    // With both the ID and the name bit set, the name wins. The first matching bit decides even
    // when the layer lacks that tag: the result is then null, and no later bit is tried.
    for (std::uint16_t bit : kPrecedence)
        if ((flags & bit & allowed) != 0)
            return entry.tags[Slot(bit)];
    return nullptr;
}

/// Holds the index's lock for a run of key or tag changes.
class Hold
{
public:
    Hold(IndexStores& db, CdxIndex* index) : db_(db), index_(index), ok_(CdxIndexHold(db, index) == 0) {}
    // Ends the hold on early returns, where the result is dropped. A path that wants to report
    // success must call Release itself and check it.
    ~Hold() { Release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool Ok() const { return ok_; }
    /// Ends the hold, which writes the changes made under it; false when that failed.
    bool Release()
    {
        // A hold that was not obtained, or has already ended, also gives true, so Ok has to be
        // checked separately before the changes.
        if (!ok_)
            return true;
        // Cleared first, so that the destructor does not release the index a second time.
        ok_ = false;
        return CdxIndexRelease(db_, index_) == 0;
    }

private:
    IndexStores& db_;
    CdxIndex* index_;
    bool ok_;
};

std::string WithExtension(const std::string& path)
{
    std::string out = path;
    PathDefaultExt(out, kNdbExtension);
    return out;
}

// Rebuilds the list of layers from the tags' names alone. A single name that does not fit the
// scheme makes the whole load fail.
bool LoadLayers(IndexStores& db, NdbFile& file)
{
    for (CdxTag* tag = CdxTagNext(db, file.index, nullptr); tag; tag = CdxTagNext(db, file.index, tag)) {
        std::string name;
        CdxTagInfo(db, tag, &name, nullptr, nullptr);
        bool digits = name.size() > 1 && std::all_of(name.begin() + 1, name.end(), ::isdigit);
        int slot = name.empty() ? -1 : name[0] - 'A';
        // A name is a letter A to D and up to five digits, the most a 16-bit layer number needs.
        // The limit also keeps the number within what std::stoi can convert.
        if (!digits || slot < 0 || slot > 3 || name.size() > 6) {
            IxRaise(kErrKind, name);
            return false;
        }
        auto layer = static_cast<std::int16_t>(std::stoi(name.substr(1)));
        NdbLayerEntry* entry = nullptr;
        {
            IxTrapGuard missOk(SERRTRAPALT);
            entry = FindLayer(file, layer);
        }
        // The first tag met of a layer creates the entry and the others join it: "A005" and "B005"
        // end up in slots 0 and 1 of one entry.
        if (!entry)
            entry = &InsertLayer(file, layer);
        entry->tags[slot] = tag;
    }
    return true;
}

} // namespace

int NdbStartup(IndexStores& db)
{
    auto* state = new (std::nothrow) NdbState;
    if (!state)
        return -1;
    // Set before the table is made, so that the trap has a state to record into if that fails.
    db.ndb = state;
    Bracket bracket(db);
    std::vector<CdxFieldSpec> fields;
    // The table has one field per key kind, under the names that NdbAddLayer later gives to its
    // tags.
    for (const KeyKind& k : kKinds)
        fields.push_back({k.field, 'C', k.length, 0});
    state->table = CdxTableCreate(db, fields);
    if (!state->table) {
        delete state;
        // Back to null, because the trap and NdbShutdown take a non-null pointer as a living
        // state.
        db.ndb = nullptr;
        return -1;
    }
    return 0;
}

void NdbShutdown(IndexStores& db)
{
    if (!db.ndb)
        return;
    CdxTableRelease(db, db.ndb->table);
    delete db.ndb;
    db.ndb = nullptr;
}

// Makes an empty index file, replacing one of that name. It starts without layers; NdbAddLayer
// must add one before keys can go in. NdbStartup must have succeeded, since the index is created
// on its table.
NdbFile* NdbCreate(IndexStores& db, const std::string& path)
{
    Bracket bracket(db);
    std::string full = WithExtension(path);
    CdxIndex* index = CdxIndexCreate(db, *db.ndb->table, full, {}, {}, nullptr, kCdxCreateReplace);
    if (!index)
        return nullptr;
    return new NdbFile{index, {}};
}

NdbFile* NdbOpen(IndexStores& db, const std::string& path, int mode)
{
    Bracket bracket(db);
    std::string full = WithExtension(path);
    // If the name is found in another letter case, that spelling is opened; otherwise the path is
    // tried as given.
    if (auto found = PathResolveCase(full))
        full = *found;
    // Only mode 1 opens the file exclusively; every other value opens it read-only.
    CdxIndex* index =
        CdxIndexOpen(db, *db.ndb->table, full, mode == 1 ? kCdxOpenExclusive : kCdxOpenReadOnly);
    if (!index)
        return nullptr;
    auto* file = new NdbFile{index, {}};
    // The index is already open at this point, so it has to be closed before the failure is
    // returned.
    if (!LoadLayers(db, *file)) {
        CdxIndexClose(db, index, 0);
        delete file;
        return nullptr;
    }
    return file;
}

// Returns 1 for a null file or a failed close. The file object is deleted in either outcome of the
// close, so the pointer must not be used again.
int NdbClose(IndexStores& db, NdbFile* file)
{
    if (!file)
        return 1;
    Bracket bracket(db);
    int closed = CdxIndexClose(db, file->index, 0);
    delete file;
    return closed == 0 ? 0 : 1;
}

std::int64_t NdbFileSize(IndexStores& db, NdbFile* file)
{
    Bracket bracket(db);
    return CdxIndexFileSize(db, file->index);
}

// Adds a layer in three steps: it checks that the layer is new, enters it in the list, and creates
// a tag for each wanted key kind under one hold. If a step under the hold fails, the layer is
// taken out again.
int NdbAddLayer(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint16_t keyBits)
{
    Bracket bracket(db);
    bool present = false;
    {
        // The inner block ends this trap before the raise below. Otherwise the trap would swallow
        // that error too, as it has the same number.
        IxTrapGuard missOk(SERRTRAPCL);
        present = FindLayer(*file, layer) != nullptr;
    }
    if (present) {
        // The same number serves for a layer that already exists and for one that is missing.
        IxRaise(kErrLayer);
        return -1;
    }
    InsertLayer(*file, layer);
    bool ok = true;
    {
        Hold hold(db, file->index);
        ok = hold.Ok();
        for (const KeyKind& k : kKinds) {
            if (!ok || (keyBits & k.bit) == 0)
                continue;
            CdxTag* tag = CdxTagAdd(db, file->index, TagName(k.letter, layer), k.field, "", 0);
            // A failed tag is stored as null, which NdbRemoveLayer skips when it undoes the work.
            FindLayer(*file, layer)->tags[Slot(k.bit)] = tag;
            ok = tag != nullptr;
        }
        // Release stands first so that it runs even after a failed tag; with the operands swapped,
        // the short circuit would skip it.
        ok = hold.Release() && ok;
    }
    if (ok)
        return 0;
    // Runs after the block above has ended its hold, because the removal takes one of its own.
    NdbRemoveLayer(db, file, layer);
    return -1;
}

// Removes the layer's tags under one hold, and its entry only once all of them are gone and the
// hold has ended well. After a failure the entry stays with the tags that are left.
int NdbRemoveLayer(IndexStores& db, NdbFile* file, std::int16_t layer)
{
    Bracket bracket(db);
    NdbLayerEntry* entry = FindLayer(*file, layer);
    if (!entry)
        return -1;
    bool ok = true;
    {
        Hold hold(db, file->index);
        ok = hold.Ok();
        for (CdxTag*& tag : entry->tags)
            if (ok && tag) {
                ok = CdxTagRemove(db, tag) == 0;
                // A removed tag is forgotten at once, so that a second attempt passes over it.
                if (ok)
                    tag = nullptr;
            }
        ok = hold.Release() && ok;
    }
    if (!ok)
        return -1;
    // The distance from the start of the vector gives the entry's index; the pointer still holds
    // because nothing was inserted or erased since FindLayer.
    file->layers.erase(file->layers.begin() + (entry - file->layers.data()));
    return 0;
}

namespace {

// The common body of NdbAddKeys and NdbRemoveKeys. It changes one key per wanted kind under a
// single hold and stops at the first failure; it does not itself undo the kinds already handled.
int ChangeKeys(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
               const NdbKeyRecord& keys, std::uint16_t keyBits, bool add)
{
    Bracket bracket(db);
    NdbLayerEntry* entry = FindLayer(*file, layer);
    if (!entry)
        return -1;
    Hold hold(db, file->index);
    if (!hold.Ok())
        return -1;
    for (const KeyKind& k : kKinds) {
        CdxTag* tag = entry->tags[Slot(k.bit)];
        // A kind that the caller wants but the layer has no tag for is passed over without an
        // error.
        if ((keyBits & k.bit) == 0 || !tag)
            continue;
        const std::string& key = keys.*k.key;
        int r = add ? CdxKeyAdd(db, tag, key, recordNumber) : CdxKeyRemove(db, tag, key, recordNumber);
        if (r != 0)
            return -1;
    }
    // Ending the hold writes the changes, so only its success makes the whole call a success.
    return hold.Release() ? 0 : -1;
}

} // namespace

int NdbAddKeys(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
               const NdbKeyRecord& keys, std::uint16_t keyBits)
{
    return ChangeKeys(db, file, layer, recordNumber, keys, keyBits, true);
}

int NdbRemoveKeys(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
                  const NdbKeyRecord& keys, std::uint16_t keyBits)
{
    return ChangeKeys(db, file, layer, recordNumber, keys, keyBits, false);
}

// Looks text up in the one tag that flags select. A missing layer, a missing tag or a bad mode
// gives -2 with an error raised; otherwise the result is that of CdxFindFirst, and findState
// carries the search on to NdbKeyFindNext.
std::int32_t NdbKeyFindFirst(IndexStores& db, NdbFile* file, std::int16_t layer, std::string_view text,
                             std::uint16_t flags, CdxFindState& findState)
{
    Bracket bracket(db);
    NdbLayerEntry* entry = FindLayer(*file, layer);
    if (!entry)
        return -2;
    CdxTag* tag = ChooseTag(*entry, flags, kNdbAllKeys);
    std::uint16_t modeBits = flags & kNdbFindModeBits;
    // The two mode bits exclude each other, so both together are refused with the same error as a
    // missing tag.
    if (!tag || modeBits == kNdbFindModeBits) {
        IxRaise(kErrNoTag);
        return -2;
    }
    // The prefix bit asks for a prefix search, the other bit alone for one that does not back up,
    // and neither gives mode 0.
    std::uint16_t mode = modeBits == kNdbFindPrefix ? kCdxFindPrefix : (modeBits ? kCdxFindNoBackUp : 0);
    return CdxFindFirst(db, tag, text, mode, &findState);
}

std::int32_t NdbKeyFindNext(IndexStores& db, CdxFindState& findState)
{
    Bracket bracket(db);
    return CdxFindNext(db, findState);
}

std::int32_t NdbSkip(IndexStores& db, NdbFile* file, std::int16_t layer, std::int32_t count,
                     std::uint16_t flags)
{
    Bracket bracket(db);
    NdbLayerEntry* entry = FindLayer(*file, layer);
    if (!entry)
        return -2;
    // The phonetic bit is not allowed here, so flags with no other key bit end in kErrNoTag.
    CdxTag* tag = ChooseTag(*entry, flags, kNdbName | kNdbName2 | kNdbId);
    if (!tag) {
        IxRaise(kErrNoTag);
        return -2;
    }
    // The first-key flag wins if both are set; with neither, the skip counts from the current
    // position.
    int from = (flags & kNdbSkipFromFirst) ? kCdxFromFirst
                                           : ((flags & kNdbSkipFromLast) ? kCdxFromLast : kCdxFromHere);
    return CdxSkip(db, tag, count, from);
}

namespace {

CdxTag* TagOfBit(NdbLayerEntry& entry, std::uint16_t keyBit)
{
    // Unlike ChooseTag, this expects exactly one key bit and knows no precedence.
    int slot = Slot(keyBit);
    return slot < 0 ? nullptr : entry.tags[slot];
}

/// The tag of one key of a layer's entry; null, with kErrLayer or kErrNoTag raised, when the file
/// has no such layer or the layer no such key.
CdxTag* LayerTagOfBit(NdbFile& file, std::int16_t layer, std::uint16_t keyBit)
{
    NdbLayerEntry* entry = FindLayer(file, layer);
    if (!entry)
        return nullptr;
    CdxTag* tag = TagOfBit(*entry, keyBit);
    if (!tag)
        IxRaise(kErrNoTag);
    return tag;
}

} // namespace

int NdbSeekEntry(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
                 std::string_view key, std::uint16_t keyBit)
{
    Bracket bracket(db);
    CdxTag* tag = LayerTagOfBit(*file, layer, keyBit);
    if (!tag)
        return -1;
    // The target is put together by hand in the form a find leaves behind, where result holds the
    // record number. Key and record together pick one entry among equal keys.
    CdxFindState target;
    target.key = std::string(key);
    target.result = static_cast<std::int32_t>(recordNumber);
    target.tag = tag;
    return CdxSeekEntry(db, target);
}

std::int32_t NdbCurrentKey(IndexStores& db, NdbFile* file, std::int16_t layer, std::string* keyOut,
                           std::uint16_t keyBit)
{
    Bracket bracket(db);
    CdxTag* tag = LayerTagOfBit(*file, layer, keyBit);
    if (!tag)
        return -1;
    return CdxCurrentKey(db, tag, keyOut);
}

// Refills the tags of the file from feed, which gets feedData passed through. With NEXTIXKEY as
// the feed, feedData must be the KeyBucketFile that holds the keys.
int NdbRefillWorker(IndexStores& db, NdbFile* file, const CdxFeedProc& feed, void* feedData)
{
    Bracket bracket(db);
    return CdxIndexRefill(db, file->index, feed, feedData);
}

namespace {

// Indexed by key type, 1 to 4; entry 0 only fills the place of the unused type 0.
constexpr std::uint16_t kKeyBitOfType[] = {0, kNdbId, kNdbName, kNdbName2, kNdbPhonetic};
constexpr std::int16_t kPhoneticType = 4;
constexpr std::int16_t kIdType = 1;
constexpr int kPhoneticBias = 27;

std::uint32_t PatternCrc(const NdbState& s)
{
    // The added character tells apart equal sources whose compiled patterns differ in having
    // marks.
    return Crc32(s.patternSource + (s.pattern.HasMarks() ? '1' : '0'));
}

std::uint32_t KeyCrc(const NdbState& s)
{
    std::string bytes = s.sharedKey;
    // Padding to a fixed length makes the checksum cover the same number of bytes for every key.
    bytes.resize(kSharedKeyBytes, '\0');
    return Crc32(bytes);
}

/// Prepares the shared buffers for a search's query.
void Prepare(NdbState& s, NameSearch& search)
{
    const std::string& query = search.query;
    if (search.keyType == kPhoneticType) {
        s.sharedQuery = query;
        auto lengthByte = query.size() > 4 ? static_cast<std::uint8_t>(query[4]) : 0;
        // The fifth character of a phonetic query gives the number of characters to compare, plus
        // 27: a value of 37 means 10, and one of 27 or less means none. Without that character, or
        // when it is 0, four are compared.
        std::size_t compare =
            lengthByte ? static_cast<std::size_t>(std::max(0, lengthByte - kPhoneticBias)) : 4;
        s.testPoint = kNdbNoPoint;
        if (search.literal) {
            std::string key = query;
            // PhkDecode gets a buffer of full key length with a closing null, however short the
            // query is.
            key.resize(kPhoneticKeyLength + 1, '\0');
            std::int32_t ranges[4];
            PhkDecode(key.data(), nullptr, nullptr, ranges);
            // The first decoded value becomes the point that Accept later tests against the ranges
            // of each key found.
            s.testPoint = ranges[0];
        }
        // Makes SearchStep ask for a prefix search, since sharedKey holds only the characters to
        // compare.
        search.literal = false;
        s.sharedKey = query.substr(0, std::min(compare, query.size()));
        s.patternSource.clear();
        return;
    }
    // An empty query is searched as a single blank.
    s.sharedQuery = query.empty() ? " " : query;
    bool literal = search.literal;
    std::string prefix;
    s.patternSource.clear();
    if (!literal) {
        bool failed = false;
        int kind = WildCompile(query, &prefix, true, failed, s.pattern);
        if (failed)
            ErrSet(kErrBadExpression, query, ErrArgKind::Text);
        // An expression that does not compile, or that yields kind 0, is searched as plain text.
        // In the first case the error is set, but the search still goes on.
        literal = failed || kind == 0;
        if (!literal)
            s.patternSource = query;
    }
    search.literal = literal;
    if (literal)
        s.sharedKey = search.keyType == kIdType ? query.substr(0, kIdKeyLength) : query;
    else
        s.sharedKey = prefix;
}

// Decides whether a key found by the index really belongs to the search. The key is taken by value
// because it is trimmed or padded here; failed is set when the pattern match itself breaks down.
bool Accept(NdbState& s, const NameSearch& search, std::string key, bool& failed)
{
    // For a key of blanks only, the search gives npos, and npos + 1 wraps to 0, so the key becomes
    // empty.
    key.erase(key.find_last_not_of(' ') + 1);
    // A literal search needs no further test, as the index has already compared the text.
    if (search.keyType != kPhoneticType)
        return search.literal || WildMatch(key, failed, s.pattern);
    if (s.testPoint == kNdbNoPoint)
        return true;
    key.resize(kPhoneticKeyLength + 1, '\0');
    std::int32_t r[4];
    PhkDecode(key.data(), nullptr, nullptr, r);
    std::int32_t p = s.testPoint;
    // The point must lie in both ranges of the key. A point of 50 passes 40 to 60 with 45 to 55,
    // but fails 40 to 60 with 55 to 70.
    return r[0] <= p && p <= r[1] && r[2] <= p && p <= r[3];
}

std::int32_t SearchStep(IndexStores& db, NameSearch& search, bool first)
{
    NdbState& s = *db.ndb;
    // The pattern and key buffers belong to the database, so another search may have overwritten
    // them since the last step. The two checksums kept in the search reveal that, and the buffers
    // are then prepared again from its own query.
    if (first || PatternCrc(s) != search.patternCrc || KeyCrc(s) != search.keyCrc) {
        Prepare(s, search);
        // Taken after Prepare, so that they describe the buffers this search will expect to find
        // at its next step.
        search.patternCrc = PatternCrc(s);
        search.keyCrc = KeyCrc(s);
    }
    std::int32_t result = first ? NdbKeyFindFirst(db, search.file, search.layer, s.sharedKey,
                                                  static_cast<std::uint16_t>(
                                                      search.keyBit | (search.literal ? 0 : kNdbFindPrefix)),
                                                  search.find)
                                : NdbKeyFindNext(db, search.find);
    // Walks on over hits that Accept refuses. A negative result, whether end or error, leaves the
    // loop and goes to the caller.
    while (result >= 0) {
        std::string key;
        // Reads the key at the position the find has just reached, so it must come before the next
        // NdbKeyFindNext.
        NdbCurrentKey(db, search.file, search.layer, &key, search.keyBit);
        bool failed = false;
        if (Accept(s, search, key, failed))
            break;
        if (failed) {
            result = -1;
            break;
        }
        result = NdbKeyFindNext(db, search.find);
    }
    // Kept so that NdbSearchNext refuses to go on after an end or an error.
    search.lastResult = result;
    return result;
}

} // namespace

std::int32_t NdbSearchFirst(IndexStores& db, NdbFile* file, std::int16_t keyType, std::string_view query,
                            std::int16_t layer, bool pattern, NameSearch& search)
{
    if (!file)
        return -1;
    Bracket bracket(db);
    search.file = file;
    search.keyType = keyType;
    search.layer = layer;
    search.literal = !pattern;
    search.query = std::string(query.substr(0, kNdbQueryMax));
    // Checked before the type is used as an index into kKeyBitOfType.
    if (keyType < 1 || keyType > kPhoneticType) {
        ErrInternal(kErrCatastrophic | 0x80, MsgText(kMsgNdbBadKeyType), kNameIndexModule, kBadKeyTypeLine);
        return -2;
    }
    search.keyBit = kKeyBitOfType[keyType];
    return SearchStep(db, search, true);
}

std::int32_t NdbSearchNext(IndexStores& db, NameSearch& search)
{
    // Once a step has given a negative result, further calls return -1 without touching the index.
    if (!search.file || search.lastResult < 0)
        return -1;
    Bracket bracket(db);
    return SearchStep(db, search, false);
}

namespace {

/// A key as the index compares it: trailing blanks do not count.
std::string_view WithoutTrailingBlanks(std::string_view key)
{
    const auto end = key.find_last_not_of(' ');
    // A key of nothing but blanks compares as empty.
    return end == std::string_view::npos ? std::string_view{} : key.substr(0, end + 1);
}

} // namespace

namespace {

/// The query cut as a literal ID search cuts it: the kept query, the ID key's length, the find
/// text; then without trailing blanks.
std::string_view IdQuery(std::string_view query)
{
    return WithoutTrailingBlanks(
        query.substr(0, kNdbQueryMax).substr(0, kIdKeyLength).substr(0, kCdxFindText));
}

/// The compared form of a key of at most the ID key's length (trailing blanks already gone).
NdbIdKeyTable::Key Packed(std::string_view key)
{
    // The sixteen characters must fill the two words exactly. Both users keep within them: Build
    // drops longer keys and IdQuery cuts the query.
    static_assert(kIdKeyLength == 2 * sizeof(std::uint64_t));
    std::array<unsigned char, kIdKeyLength> bytes;
    // Blank padding makes keys that differ only in trailing blanks equal, as they are in the
    // index.
    bytes.fill(' ');
    std::copy(key.begin(), key.end(), bytes.begin());
    const auto word = [&bytes](std::size_t from) {
        std::uint64_t w = 0;
        // The first character goes into the highest byte, so comparing words orders keys as
        // comparing their unsigned bytes would. "AB" gives 0x4142202020202020 and a second word of
        // blanks.
        for (std::size_t i = 0; i < sizeof w; ++i)
            w = (w << 8) | bytes[from + i];
        return w;
    };
    return {word(0), word(sizeof(std::uint64_t))};
}

} // namespace

// Reads all ID keys of a layer into a sorted table, so that many queries can be answered without
// searching the index for each. On every failure the table is left empty. A missing layer raises
// an error, a missing ID tag does not.
bool NdbIdKeyTable::Build(IndexStores& db, NdbFile* file, std::int16_t layer)
{
    keys_.clear();
    if (file == nullptr)
        return false;
    Bracket bracket(db);
    NdbLayerEntry* entry = FindLayer(*file, layer);
    CdxTag* tag = entry != nullptr ? TagOfBit(*entry, kNdbId) : nullptr;
    if (tag == nullptr)
        return false;
    // A key longer than a query can be is never found: it is left out.
    const bool read = CdxForEachKey(db, tag, [this](std::string_view key, std::int32_t record) {
        key = WithoutTrailingBlanks(key);
        // Negative record numbers are left out because FindAll uses -1 for a key that was not
        // found.
        if (record >= 0 && key.size() <= kIdKeyLength)
            keys_.push_back({Packed(key), record});
    });
    if (!read) {
        keys_.clear();
        return false;
    }
    // The tag gives its keys in order, so the sort only checks that; the first entry of a key is
    // the one a search finds, which a stable sort keeps first.
    const auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (!std::is_sorted(keys_.begin(), keys_.end(), byKey))
        std::stable_sort(keys_.begin(), keys_.end(), byKey);
    // Of equal neighbours the first stays, which needs the sorted order from above: if a key
    // occurs with records 7 and 9, in that order, 7 is kept.
    keys_.erase(std::unique(keys_.begin(), keys_.end(),
                            [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                keys_.end());
    return true;
}

// Turns a query into the form FindAll expects, cut and padded like the table's own keys.
NdbIdKeyTable::Key NdbIdKeyTable::QueryKey(std::string_view query)
{
    return Packed(IdQuery(query));
}

// Answers many queries in one pass by sorting them and walking them alongside the sorted table.
// The results come back in the order of the queries, with -1 where there is no such key.
std::vector<std::int32_t> NdbIdKeyTable::FindAll(std::span<const Key> queries) const
{
    struct Probe
    {
        Key key;
        // The query's original place, needed to put its result back after sorting.
        std::uint32_t index = 0;
    };
    std::vector<Probe> probes;
    probes.reserve(queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i)
        probes.push_back({queries[i], static_cast<std::uint32_t>(i)});
    std::sort(probes.begin(), probes.end(), [](const Probe& a, const Probe& b) { return a.key < b.key; });
    std::vector<std::int32_t> records(queries.size(), -1);
    auto entry = keys_.begin();
    for (const Probe& probe : probes) {
        // The walk stops on a match without going past it, so repeated queries find the same
        // entry. With keys A (record 5) and C (record 9), the queries C, B, C give 9, -1, 9.
        while (entry != keys_.end() && entry->key < probe.key)
            ++entry;
        if (entry != keys_.end() && entry->key == probe.key)
            records[probe.index] = entry->record;
    }
    return records;
}
