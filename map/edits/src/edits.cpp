// The edit store; see edits.h.
#include "edits/edits.h"

#include "bfnew/ixtrap.h"
#include "messages/edits.h"
#include "platform/numparse.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/swapdir.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Each half-byte becomes one character from 0x20 to 0x2F, so 0xFE is written as 0x2F 0x2E and no
// zero byte enters a key text.
constexpr char kHalfBase = 0x20;
// Where the failed size check of a new slot says it comes from.
constexpr std::string_view kEdModule = "editinit";
constexpr int kEdSizeCheckLine = 491;
// Three bytes make a record number of at most 24 bits, so it stays non-negative when the index
// hands it back as a signed 32-bit value.
constexpr std::size_t kRecordBytes = 3;

/// The store's trap: records the error in the edit store of the database.
IxTrapAnswer SEDERRTRAP(IndexStores& db, const IxTrapError& error)
{
    // Before startup and after shutdown there is no store to record into, so the error goes on to
    // the next handler.
    if (!db.edits)
        return IxTrapAnswer::PassOn;
    return IxRecordError(error, db.edits->errorCode, db.edits->errorText, kIxErrorTextMax);
}

/// SEDERRTRAP for the duration of one operation.
class Bracket
{
public:
    // The handler captures the database by reference and is removed when the bracket goes out of
    // scope, so declare a bracket as a local before the first index call of an operation.
    explicit Bracket(IndexStores& db) : trap_([&db](const IxTrapError& e) { return SEDERRTRAP(db, e); }) {}

private:
    IxTrapGuard trap_;
};

// Turns a slot number from 1 to 10 into its slot, or null when the store is missing, the number is
// out of range or the slot is free. The 0 of a failed EdSlotOpen is therefore rejected here. A
// non-null result also guarantees db.edits, on which LayerTag and Release depend.
EditSlot* OpenSlot(IndexStores& db, int slot)
{
    if (!db.edits || slot < 1 || slot > kEdSlots || !db.edits->slots[slot - 1].index)
        return nullptr;
    return &db.edits->slots[slot - 1];
}

std::size_t KeyChars(const EditSlot& s)
{
    // A binary key of 4 bytes takes 8 characters, a text key of 6 bytes takes 6.
    return (s.flags & kEdTextKey) ? s.keySize : 2u * s.keySize;
}

// Characters needed after the key part: 13 data bytes leave 10 beyond the record number, so 20
// characters; 3 bytes or fewer need none.
std::size_t DataChars(std::uint16_t dataSize)
{
    return dataSize > kRecordBytes ? 2u * (dataSize - kRecordBytes) : 0;
}

void PutHalves(std::string& out, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) {
        out += static_cast<char>(kHalfBase + (b >> 4));
        out += static_cast<char>(kHalfBase + (b & 0x0F));
    }
}

std::uint8_t GetHalves(const std::string& text, std::size_t at)
{
    auto half = [&](std::size_t i) {
        // A position past the end reads as 0. Half-byte 0 is written as a blank, so a text that
        // lost its trailing blanks still decodes to the same bytes.
        return i < text.size() ? (static_cast<std::uint8_t>(text[i]) - kHalfBase) & 0x0F : 0;
    };
    return static_cast<std::uint8_t>(half(at) * 16 + half(at + 1));
}

/// The key part of an entry. A text key is padded to the key size, so that a shorter key never
/// finds a longer one that begins with it.
std::string KeyPart(const EditSlot& s, std::string_view key)
{
    std::string out;
    if (s.flags & kEdTextKey) {
        // Longer keys are cut, so two keys that agree in their first keySize bytes name the same
        // record.
        out.assign(key.substr(0, s.keySize));
        out.resize(s.keySize, ' ');
    } else {
        std::string bytes(key.substr(0, s.keySize));
        // A short binary key is filled with zero bytes. The key part thus has a fixed width, which
        // lets the data start at a known offset and makes a prefix search match one key exactly.
        bytes.resize(s.keySize, '\0');
        PutHalves(out, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    return out;
}

// Finds the tag named after the layer number in decimal, remembering the last hit so that a run of
// calls for one layer searches once. A miss is not remembered. Release must clear the memory when
// its index goes.
CdxTag* LayerTag(IndexStores& db, const EditSlot& s, std::int16_t layer)
{
    EditStore& store = *db.edits;
    if (store.lookupIndex == s.index && store.lookupLayer == layer && store.lookupTag)
        return store.lookupTag;
    CdxTag* tag = CdxTagByName(db, s.index, std::to_string(layer));
    if (tag) {
        store.lookupIndex = s.index;
        store.lookupLayer = layer;
        store.lookupTag = tag;
    }
    return tag;
}

// Splits an entry back into data and key, the reverse of what EdPut builds. A dataOut shorter than
// the data size receives the leading bytes; a longer one keeps its remaining bytes unchanged.
void Decode(const EditSlot& s, const std::string& text, std::uint32_t record, std::string* keyOut,
            std::span<std::uint8_t> dataOut)
{
    std::size_t direct = std::min<std::size_t>(s.dataSize, kRecordBytes);
    // The lowest byte comes first: record number 513 gives the data bytes 1 and 2.
    for (std::size_t i = 0; i < direct && i < dataOut.size(); ++i)
        dataOut[i] = static_cast<std::uint8_t>(record >> (8 * i));
    std::size_t at = KeyChars(s);
    for (std::size_t i = kRecordBytes; i < s.dataSize && i < dataOut.size(); ++i, at += 2)
        dataOut[i] = GetHalves(text, at);
    if (!keyOut)
        return;
    if (s.flags & kEdTextKey) {
        *keyOut = text.substr(0, s.keySize);
        // Removes the padding, and with it any trailing blanks the caller's key had. For a key of
        // blanks alone the search gives npos, which plus 1 wraps to 0, so the whole text is
        // erased.
        keyOut->erase(keyOut->find_last_not_of(' ') + 1);
    } else {
        keyOut->clear();
        for (std::size_t i = 0; i < s.keySize; ++i)
            *keyOut += static_cast<char>(GetHalves(text, 2 * i));
    }
}

/// Closes and deletes the slot's index file, releases its table description and frees the slot;
/// the close result (0 or -1). The tag look-up forgets the index before it is freed, so that a slot
/// opened later at the same address never answers with a tag of the old one.
int Release(IndexStores& db, EditSlot& s)
{
    EditStore& store = *db.edits;
    if (s.index && store.lookupIndex == s.index) {
        store.lookupIndex = nullptr;
        store.lookupLayer = -1;
        store.lookupTag = nullptr;
    }
    int result = s.index ? CdxIndexClose(db, s.index, kCdxCloseDelete) : 0;
    if (s.table)
        CdxTableRelease(db, s.table);
    // The slot becomes free even when closing failed, so its number can be given out again; the
    // failure shows in the result alone.
    s = EditSlot{};
    return result;
}

} // namespace

int EdStartup(IndexStores& db)
{
    db.edits = new (std::nothrow) EditStore;
    return db.edits ? 0 : -1;
}

int EdShutdown(IndexStores& db)
{
    if (!db.edits)
        return 0;
    // Slots are closed while db.edits still exists, because closing goes through it. Free slots
    // count as closed, and the loop needs no test for them.
    for (int slot = 1; slot <= kEdSlots; ++slot)
        EdSlotClose(db, slot);
    delete db.edits;
    db.edits = nullptr;
    return 0;
}

int EdSlotOpen(IndexStores& db, std::uint16_t keySize, std::uint16_t dataSize, bool textKey)
{
    if (!db.edits)
        return 0;
    Bracket bracket(db);
    auto free = std::find_if(db.edits->slots.begin(), db.edits->slots.end(),
                             [](const EditSlot& s) { return !s.index; });
    if (free == db.edits->slots.end())
        return 0;
    int number = static_cast<int>(free - db.edits->slots.begin()) + 1;
    // The slot is assembled in a local and copied into the store once its file and all its tags
    // exist, so a failure on the way leaves the chosen slot free.
    EditSlot made;
    made.keySize = keySize;
    made.dataSize = dataSize;
    made.flags = textKey ? kEdTextKey : 0;
    // Checked before anything is created. A binary key of 200 bytes with 60 data bytes needs 400 +
    // 114 = 514 characters and is refused.
    std::size_t length = KeyChars(made) + DataChars(dataSize);
    if (length > static_cast<std::size_t>(kEdMaxKeyAndDataSize)) {
        ErrInternal(kErrWarning, MsgText(kMsgEdKeyDataTooLong), kEdModule, kEdSizeCheckLine);
        return 0;
    }
    // The field is at least one character wide, since a zero key size with up to 3 data bytes
    // would otherwise give width 0.
    CdxFieldSpec field{"A", 'C', static_cast<std::uint16_t>(std::max<std::size_t>(length, 1)), 0};
    made.table = CdxTableCreate(db, std::span(&field, 1));
    if (!made.table)
        return 0;
    // The picker makes the file exclusively under a unique name; the engine then fills it.
    std::string path;
    SwapDirPickFile(0, path, ".$" + std::to_string(number));
    made.index =
        path.empty() ? nullptr : CdxIndexCreate(db, *made.table, path, {}, {}, nullptr, kCdxCreateExclusive);
    if (!made.index) {
        // The picked file already exists on disk but there is no index to delete it through, so it
        // is removed directly; Release then has just the table description to free.
        if (!path.empty())
            std::filesystem::remove(path);
        Release(db, made);
        return 0;
    }
    // The tags are fixed at this moment: a layer that is not listed now has no tag in this slot,
    // and EdPut and EdGet answer -1 for it.
    std::vector<std::int16_t> layers =
        db.layerNumbers ? db.layerNumbers(kEdLayerMask) : std::vector<std::int16_t>{};
    for (std::int16_t layer : layers)
        if (!CdxTagAdd(db, made.index, std::to_string(layer), "A", "", 0)) {
            Release(db, made);
            return 0;
        }
    *free = made;
    return number;
}

int EdSlotClose(IndexStores& db, int slot)
{
    EditSlot* s = OpenSlot(db, slot);
    if (!s)
        return 0;
    Bracket bracket(db);
    return Release(db, *s);
}

// Replaces by removing the old entry and adding a new one, since the data is part of the entry
// text and cannot be changed in place. Missing data bytes are stored as zeros and surplus ones are
// ignored.
int EdPut(IndexStores& db, int slot, std::int16_t layer, std::string_view key,
          std::span<const std::uint8_t> data)
{
    EditSlot* s = OpenSlot(db, slot);
    if (!s)
        return -1;
    Bracket bracket(db);
    CdxTag* tag = LayerTag(db, *s, layer);
    if (!tag)
        return -1;
    std::string part = KeyPart(*s, key);
    CdxFindState found;
    // Searches for the key part as a prefix, as the data behind it is unknown. A result of 0 is a
    // hit, because the record number is 0 when data bytes 0 to 2 are zero; hence the test for >=
    // 0.
    if (CdxFindFirst(db, tag, part, kCdxFindPrefix | kCdxFindNoBackUp, &found) >= 0 &&
        CdxKeyRemove(db, tag, found.key, static_cast<std::uint32_t>(found.result)) != 0)
        return -1;
    std::string entry = part;
    std::uint32_t record = 0;
    // Data bytes 0, 0, 7 give 7 << 16 = 458752.
    for (std::size_t i = 0; i < std::min<std::size_t>(kRecordBytes, s->dataSize); ++i)
        record |= static_cast<std::uint32_t>(i < data.size() ? data[i] : 0) << (8 * i);
    if (s->dataSize > kRecordBytes) {
        std::vector<std::uint8_t> rest(s->dataSize - kRecordBytes, 0);
        for (std::size_t i = 0; i < rest.size() && kRecordBytes + i < data.size(); ++i)
            rest[i] = data[kRecordBytes + i];
        PutHalves(entry, rest);
    }
    if (CdxKeyAdd(db, tag, entry, record) != 0)
        return -1;
    // Marked after the add succeeded, so a failed put does not flag the slot as changed.
    s->flags |= kEdChanged;
    return 0;
}

int EdGet(IndexStores& db, int slot, std::int16_t layer, std::string_view key,
          std::span<std::uint8_t> dataOut)
{
    EditSlot* s = OpenSlot(db, slot);
    if (!s)
        return -1;
    Bracket bracket(db);
    CdxTag* tag = LayerTag(db, *s, layer);
    if (!tag)
        return -1;
    CdxFindState found;
    if (CdxFindFirst(db, tag, KeyPart(*s, key), kCdxFindPrefix | kCdxFindNoBackUp, &found) < 0)
        return -1;
    std::string text;
    // The successful search has positioned the tag on the entry, and the current key supplies its
    // full text, data characters included.
    std::int32_t record = CdxCurrentKey(db, tag, &text);
    Decode(*s, text, static_cast<std::uint32_t>(record), nullptr, dataOut);
    return 0;
}

namespace {

/// Moves the cursor to the first entry of the next tag that has one; null at the end.
EditCursor* NextTag(EditCursor& c, std::string* keyOut, std::span<std::uint8_t> dataOut,
                    std::int16_t* layerOut)
{
    IndexStores& db = *c.db;
    EditSlot* s = OpenSlot(db, c.slot);
    if (!s)
        return nullptr;
    // A null tag starts at the first one, which is how EdFirst begins. Tags without entries are
    // passed over, and at the end the tag is null again, so a further EdNext returns null.
    for (c.tag = CdxTagNext(db, c.index, c.tag); c.tag; c.tag = CdxTagNext(db, c.index, c.tag)) {
        // The search state is kept in the cursor because EdNext continues from it within the same
        // tag.
        if (CdxFindFirst(db, c.tag, "", kCdxFindAll, &c.find) < 0)
            continue;
        std::string name;
        CdxTagInfo(db, c.tag, &name, nullptr, nullptr);
        // The layer is read back from the tag name that EdSlotOpen gave it.
        c.layer = NumParsePrefix<std::int16_t>(name).value_or(0);
        std::string text;
        std::int32_t record = CdxCurrentKey(db, c.tag, &text);
        Decode(*s, text, static_cast<std::uint32_t>(record), keyOut, dataOut);
        if (layerOut)
            *layerOut = c.layer;
        return &c;
    }
    return nullptr;
}

} // namespace

EditCursor* EdFirst(IndexStores& db, int slot, EditCursor& cursor, std::string* keyOut,
                    std::span<std::uint8_t> dataOut, std::int16_t* layerOut)
{
    EditSlot* s = OpenSlot(db, slot);
    if (!s)
        return nullptr;
    Bracket bracket(db);
    // Clearing the cursor lets a caller reuse one from an earlier listing and sets the null tag
    // that NextTag starts from.
    cursor = EditCursor{};
    cursor.slot = slot;
    cursor.index = s->index;
    cursor.db = &db;
    return NextTag(cursor, keyOut, dataOut, layerOut);
}

EditCursor* EdNext(EditCursor& cursor, std::string* keyOut, std::span<std::uint8_t> dataOut,
                   std::int16_t* layerOut)
{
    if (!cursor.db || !cursor.tag)
        return nullptr;
    IndexStores& db = *cursor.db;
    // The slot is looked up again on each step, so a listing ends with null if its slot was closed
    // meanwhile, before the cursor's index pointer is used.
    EditSlot* s = OpenSlot(db, cursor.slot);
    if (!s)
        return nullptr;
    Bracket bracket(db);
    // When the current tag has no further entry, the listing goes on with the next tag that has
    // one.
    if (CdxFindNext(db, cursor.find) < 0)
        return NextTag(cursor, keyOut, dataOut, layerOut);
    std::string text;
    std::int32_t record = CdxCurrentKey(db, cursor.tag, &text);
    Decode(*s, text, static_cast<std::uint32_t>(record), keyOut, dataOut);
    if (layerOut)
        *layerOut = cursor.layer;
    return &cursor;
}

// Sets or clears the changed mark and keeps the text-key flag, on which decoding depends. A free
// slot is ignored.
void EdSetSlotChanged(IndexStores& db, int slot, bool on)
{
    if (EditSlot* s = OpenSlot(db, slot))
        s->flags = static_cast<std::uint8_t>(on ? s->flags | kEdChanged : s->flags & ~kEdChanged);
}
