// The name index of a geographic file set: a compound index file with up to four tags per
// sub-layer ("A007" ID keys, "B007" names, "C007" second names, "D007" phonetic keys of layer 7),
// each key carrying its feature's record number, and the key search behind find-by-key.
//
// Invariants: the layer table is sorted by layer number and rebuilt from the tag names when a
// file is opened (the file keeps no other record of its layers); key and tag changes hold the
// index's lock for their whole run; every operation runs inside SWNXERRTRAP.
#pragma once

#include "bfnew/cdxaccess.h"
#include "bfnew/stores.h"
#include "sys/wildcard.h"

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Key bits: which tags an operation uses.
inline constexpr std::uint16_t kNdbName = 1;
inline constexpr std::uint16_t kNdbName2 = 2;
inline constexpr std::uint16_t kNdbId = 4;
inline constexpr std::uint16_t kNdbPhonetic = 8;
inline constexpr std::uint16_t kNdbAllKeys = 15;
/// Find modes of NdbKeyFindFirst (bits 5-6) and skip starts of NdbSkip.
inline constexpr std::uint16_t kNdbFindExactFirst = 0x20;
inline constexpr std::uint16_t kNdbFindPrefix = 0x40;
inline constexpr std::uint16_t kNdbFindModeBits = 0x60;
inline constexpr std::uint16_t kNdbSkipFromFirst = 0x80;
inline constexpr std::uint16_t kNdbSkipFromLast = 0x100;
/// The extension given to a name-index path that has none.
inline constexpr std::string_view kNdbExtension = ".NDB";
/// The longest query a search keeps, and the test point meaning none.
inline constexpr std::size_t kNdbQueryMax = 69;
inline constexpr std::int32_t kNdbNoPoint = 12345678;

/// The name-index state of one map database, with the search buffers that all searches share.
struct NdbState
{
    std::uint16_t errorCode = 0;
    std::string errorText;
    CdxTableDesc* table = nullptr;
    std::string sharedKey;
    std::string sharedQuery;
    std::int32_t testPoint = kNdbNoPoint;
    WildPattern pattern;
    std::string patternSource; // what the shared pattern was compiled from ("" none)
};

struct NdbLayerEntry
{
    std::array<CdxTag*, 4> tags{}; // A, B, C, D
    std::int16_t layer = 0;
};

/// One open name-index file.
struct NdbFile
{
    CdxIndex* index = nullptr;
    std::vector<NdbLayerEntry> layers;
};

/// One feature's keys.
struct NdbKeyRecord
{
    std::string id;       // up to 16
    std::string name;     // up to 64
    std::string name2;    // up to 64
    std::string phonetic; // a PhoneticKey's text
};

/// The name-index part of the geographic engine's search state.
struct NameSearch
{
    CdxFindState find;
    std::int32_t lastResult = -1;
    NdbFile* file = nullptr;
    std::int16_t keyType = 0;
    bool literal = false;
    std::int16_t layer = 0;
    std::string query;
    std::uint16_t keyBit = 0;
    std::uint32_t patternCrc = 0;
    std::uint32_t keyCrc = 0;
};

int NdbStartup(IndexStores& db);
void NdbShutdown(IndexStores& db);

NdbFile* NdbCreate(IndexStores& db, const std::string& path);
/// mode 1: exclusive read-write; else read-only denying writes.
NdbFile* NdbOpen(IndexStores& db, const std::string& path, int mode);
/// 0 on success; 1 for a null handle or a failed close.
int NdbClose(IndexStores& db, NdbFile* file);
std::int64_t NdbFileSize(IndexStores& db, NdbFile* file);

int NdbAddLayer(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint16_t keyBits);
int NdbRemoveLayer(IndexStores& db, NdbFile* file, std::int16_t layer);

int NdbAddKeys(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
               const NdbKeyRecord& keys, std::uint16_t keyBits);
int NdbRemoveKeys(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
                  const NdbKeyRecord& keys, std::uint16_t keyBits);
std::int32_t NdbKeyFindFirst(IndexStores& db, NdbFile* file, std::int16_t layer, std::string_view text,
                             std::uint16_t flags, CdxFindState& findState);
std::int32_t NdbKeyFindNext(IndexStores& db, CdxFindState& findState);
std::int32_t NdbSkip(IndexStores& db, NdbFile* file, std::int16_t layer, std::int32_t count,
                     std::uint16_t flags);
int NdbSeekEntry(IndexStores& db, NdbFile* file, std::int16_t layer, std::uint32_t recordNumber,
                 std::string_view key, std::uint16_t keyBit);
std::int32_t NdbCurrentKey(IndexStores& db, NdbFile* file, std::int16_t layer, std::string* keyOut,
                           std::uint16_t keyBit);
/// Rebuilds every tag through feed (NEXTIXKEY with its key-bucket file in a build). 0 or -1.
int NdbRefillWorker(IndexStores& db, NdbFile* file, const CdxFeedProc& feed, void* feedData);

/// Key types of a search: 1 ID, 2 name, 3 second name, 4 phonetic.
std::int32_t NdbSearchFirst(IndexStores& db, NdbFile* file, std::int16_t keyType, std::string_view query,
                            std::int16_t layer, bool pattern, NameSearch& search);
std::int32_t NdbSearchNext(IndexStores& db, NameSearch& search);

/// The ID keys of one layer in memory, read in one pass over its tag: FindAll answers, for many
/// queries at once, what a literal ID search (NdbSearchFirst, key type 1) finds first, without a
/// seek per key.
class NdbIdKeyTable
{
public:
    /// Reads every ID key of the layer; false (the table empty) when the tag cannot be read.
    bool Build(IndexStores& db, NdbFile* file, std::int16_t layer);
    /// The number of distinct keys.
    std::size_t Size() const { return keys_.size(); }

    /// A key as the table compares it: without trailing blanks, then blank-padded to the ID key's
    /// length, as two big-endian words, so that comparing the words compares the bytes.
    struct Key
    {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend auto operator<=>(const Key&, const Key&) = default; // NOLINT(modernize-use-nullptr): defaulted
    };
    /// A query cut as a literal ID search cuts it, in the compared form.
    static Key QueryKey(std::string_view query);
    /// The record of the first key equal to each query (made by QueryKey), or -1, in the queries'
    /// order. The queries are sorted and merged with the keys, so the work stays in step with
    /// their count however large the layer is: a lookup per query would touch a place anywhere in
    /// the keys for each.
    std::vector<std::int32_t> FindAll(std::span<const Key> queries) const;

private:
    struct Entry
    {
        Key key;
        std::int32_t record = -1;
    };
    // Sorted by key, one entry a key: the first of the tag's entries with it.
    std::vector<Entry> keys_;
};
