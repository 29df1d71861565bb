// The compound-index access layer: the one way into the compound-index engine for the name index
// and the edit store. It owns the engine context, builds table descriptions that have fields but no
// data file, and runs every engine call inside the SCDXERRTRAP bracket, so that each engine error
// arrives as an ErrorCode of class 14 (bits 0xE000) with the program's own number, raised through
// the index layers' trap stack.
//
// Invariants: an operation that touches an index locks it first and unlocks it before it returns
// unless the index is held (CdxIndexHold), so a held run of operations keeps the file locked; the
// error code and text of the context are cleared before each operation and record its last error.
#pragma once

#include "bfnew/stores.h"
#include "platform/cdx.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

/// Engine error numbers that the layer reports itself.
inline constexpr int kCdxLockResult = 50;

/// The longest key and search text of a find state.
inline constexpr std::size_t kCdxFindText = 127;

/// The engine context of one map database and the layer's own fields.
struct CdxContext
{
    CdxEngine engine;
    std::uint16_t errorCode = 0; // class | number of the last trapped error
    std::string errorText;
    int aliasNumber = 0;
    std::unordered_map<const CdxIndex*, std::int32_t> holds;
};

/// One field of a table description to make.
struct CdxFieldSpec
{
    std::string name;
    char type = 'C';
    std::uint16_t length = 0;
    std::uint16_t decimals = 0;
};

/// One tag of an index to create.
struct CdxTagSpec
{
    std::string name;
    std::string expression;
    std::string filter;
    std::int16_t uniqueCode = 0; // 0 duplicates allowed, else the engine error on a duplicate
    bool descending = false;
};

/// A key feed of the layer: the engine's requests with the database and the caller's data.
using CdxFeedProc = std::function<std::int32_t(IndexStores& db, CdxFeedRequest request, void* feedData,
                                               std::span<std::byte> state, CdxTag* tag, std::span<char> key)>;

/// The state of a key search.
struct CdxFindState
{
    std::string key;          // the current hit's key text
    std::int32_t result = -1; // the hit's record number, -1 no (more) hits, -2 error
    CdxTag* tag = nullptr;
    std::string text; // the search text
    std::uint16_t mode = 0;
};

/// Find modes of CdxFindFirst.
inline constexpr std::uint16_t kCdxFindPrefix = 1;
inline constexpr std::uint16_t kCdxFindNoBackUp = 2;
inline constexpr std::uint16_t kCdxFindAll = 4;

/// CdxIndexCreate flags.
inline constexpr std::uint16_t kCdxCreateReplace = 1;
inline constexpr std::uint16_t kCdxCreateExclusive = 6;
/// CdxIndexOpen flags.
inline constexpr std::uint16_t kCdxOpenExclusive = 2;
inline constexpr std::uint16_t kCdxOpenReadOnly = 4;
/// CdxIndexClose flags.
inline constexpr std::uint16_t kCdxCloseDelete = 4;
/// CdxTagAdd flags.
inline constexpr std::uint16_t kCdxTagUnique = 2;
inline constexpr std::uint16_t kCdxTagDescending = 4;
/// CdxSkip starts.
inline constexpr int kCdxFromHere = 0;
inline constexpr int kCdxFromFirst = 1;
inline constexpr int kCdxFromLast = 2;

// Life cycle.
/// Makes the context with the engine's defaults (unknown tag names raise nothing). 0, or -1.
int CdxStartup(IndexStores& db);
/// Closes what is open and frees the context.
void CdxShutdown(IndexStores& db);
/// Clears the engine's error and the context's error code and text.
void CdxClearError(IndexStores& db);

// Tables.
/// A table description over the fields, aliased "__CDX" and the number of contexts started in the
/// run; null (engine error -920) when a field cannot be described.
CdxTableDesc* CdxTableCreate(IndexStores& db, std::span<const CdxFieldSpec> fields);
void CdxTableRelease(IndexStores& db, CdxTableDesc* table);

// Index files.
/// Creates an index file over table and adds the tags filled through feed; flags bit 0 deletes
/// any file of that path first (and again when a tag cannot be added); bits 1-2 exclusive access.
CdxIndex* CdxIndexCreate(IndexStores& db, CdxTableDesc& table, const std::string& path,
                         std::span<const CdxTagSpec> tags, const CdxFeedProc& feed, void* feedData,
                         std::uint16_t flags);
/// Opens an index file: flags 2 exclusive, 4 read-only denying writes, else shared. Null on failure.
CdxIndex* CdxIndexOpen(IndexStores& db, CdxTableDesc& table, const std::string& path, std::uint16_t flags);
/// Closes the index; with flags bit 2 its file is deleted after a successful close. 0 or -1.
int CdxIndexClose(IndexStores& db, CdxIndex* index, std::uint16_t flags);
std::int64_t CdxIndexFileSize(IndexStores& db, CdxIndex* index);
/// Locks the index file: 0; -50 (reported) when another process holds it; other negatives pass.
int CdxIndexLock(IndexStores& db, CdxIndex* index);
int CdxTagLock(IndexStores& db, CdxTag* tag);
/// Locks the index and counts a hold (-1 when the lock fails); Release undoes one hold.
int CdxIndexHold(IndexStores& db, CdxIndex* index);
int CdxIndexRelease(IndexStores& db, CdxIndex* index);

// Tags.
CdxTag* CdxTagAdd(IndexStores& db, CdxIndex* index, std::string_view name, std::string_view expression,
                  std::string_view filter, std::uint16_t flags);
int CdxTagRemove(IndexStores& db, CdxTag* tag);
int CdxIndexRefill(IndexStores& db, CdxIndex* index, const CdxFeedProc& feed, void* feedData);
CdxTag* CdxTagByName(IndexStores& db, CdxIndex* index, std::string_view name);
CdxTag* CdxTagNext(IndexStores& db, CdxIndex* index, CdxTag* tag);
/// Fills the outputs that are given; returns the key length.
int CdxTagInfo(IndexStores& db, CdxTag* tag, std::string* name, std::string* expression, std::string* filter);

// Keys.
int CdxKeyAdd(IndexStores& db, CdxTag* tag, std::string_view key, std::uint32_t recordNumber);
int CdxKeyRemove(IndexStores& db, CdxTag* tag, std::string_view key, std::uint32_t recordNumber);
/// 0 when the texts differ only by trailing blanks; else the first difference (key minus text),
/// -1 when the text has more non-blank characters, 1 when the key has.
int CdxKeyEqual(std::string_view text, std::string_view key);
std::int32_t CdxFindFirst(IndexStores& db, CdxTag* tag, std::string_view text, std::uint16_t mode,
                          CdxFindState* state);
std::int32_t CdxFindNext(IndexStores& db, CdxFindState& state);
std::int32_t CdxSkip(IndexStores& db, CdxTag* tag, std::int32_t count, int from);
/// The current key (when keyOut is given) and record number; -1 past the end or when the tag
/// cannot be locked, -2 when the tag has no position.
std::int32_t CdxCurrentKey(IndexStores& db, CdxTag* tag, std::string* keyOut);
/// Visits every entry of a tag in its order (key, record) under one lock; the tag is left past its
/// end. False when the tag cannot be locked or read.
bool CdxForEachKey(IndexStores& db, CdxTag* tag,
                   const std::function<void(std::string_view, std::int32_t)>& visit);
/// Puts the entry's tag on the exact entry (key and record); -1 (engine error -300) when missing.
int CdxSeekEntry(IndexStores& db, const CdxFindState& entry);

/// The program number of an engine error number (950 for numbers not in the table).
std::uint16_t CdxProgramNumber(int engineError);
