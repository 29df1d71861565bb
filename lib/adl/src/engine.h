// The records of the table engine that its parts share: the work area of an open table, the
// open index order and the memo file. Callers outside the engine see them only through the
// functions of workarea.h, ndx.h and memo.h.
#pragma once

#include "adl/colvalue.h"
#include "adl/keyeval.h"
#include "adl/workarea.h"
#include "blockcache.h"
#include "engfile.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr std::size_t kDbfHeaderSize = 32;
inline constexpr std::size_t kDbfDescriptorSize = 32;
inline constexpr std::uint8_t kDbfHeaderEnd = 0x0D;
inline constexpr std::uint8_t kDbfVersion = 3;
inline constexpr std::uint8_t kDbfMemoBit = 0x80;
inline constexpr char kDeletedFlag = '*';
inline constexpr char kLiveFlag = ' ';

inline constexpr std::size_t kNdxBlock = 512;
inline constexpr int kNdxMaxDepth = 24;
inline constexpr int kNdxMaxKeyLength = 100;

enum class KeyType : std::uint16_t
{
    Character = 0,
    Numeric = 1,
    Date = 2,
};

struct IndexPathEntry
{
    std::uint32_t block = 0;
    int position = 0;
    int count = 0; // entries of a leaf; child pointers (keys + 1) of an interior node
};

/// The header fields of block 0 that the engine keeps in memory.
struct NdxHeader
{
    std::uint32_t root = 0;
    std::uint32_t blockCount = 0;
    std::uint16_t keyLength = 0;
    std::uint16_t keysPerBlock = 0;
    KeyType keyType = KeyType::Character;
    std::uint16_t entrySize = 0;
    std::uint32_t keyCount = 0;
};

/// The records of an order that changed while the order was not updated, with their keys now:
/// the order's own entries for them are stale (or missing, for records appended meanwhile) and
/// are passed over by a lookup, which takes these keys instead.
///
/// A batch that changes more records than kMaxRecords (a rewrite of a large table) is not followed
/// further: the keys are dropped and `overflowed` set, and a lookup then reads the records.
struct UnkeptKeys
{
    static constexpr std::size_t kMaxRecords = 65536;

    std::unordered_map<std::uint32_t, std::optional<std::string>> byRecord; // none: deleted
    std::multimap<std::string, std::uint32_t> byKey;                        // live records only
    bool overflowed = false;

    bool Holds(std::uint32_t record) const { return byRecord.contains(record); }
    /// Records a record's key now (none for a deleted record), replacing what it held before.
    void Note(std::uint32_t record, std::optional<std::string> key);
    void Clear()
    {
        byRecord.clear();
        byKey.clear();
        overflowed = false;
    }
};

struct IndexOrder : BlockSource
{
    EngFile file;
    std::string path;
    bool headerChanged = false;
    NdxHeader header;
    std::string expression;
    std::unique_ptr<KeyExpression> key;
    PageCache::ClientId client = 0;
    bool attached = false;
    std::optional<std::string> oldKey; // the current record's key before its change; none when deleted
    std::array<IndexPathEntry, kNdxMaxDepth> route{}; // the search path, one entry per level from the root
    int depth = -1;                 // the leaf level of the path; -1 when the path is not valid
    std::uint32_t tableRecords = 0; // record count of the table, to check entries against
    std::uint32_t fileBlocks = 0;   // blocks the file holds; those after them are new
    UnkeptKeys unkept;              // while the order is not updated; empty otherwise

    std::uint32_t ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages) override;
    void WriteBlock(std::uint32_t n, const std::uint8_t* page) override;
};

struct MemoFile : BlockSource
{
    EngFile file;
    std::string path;
    PageCache::ClientId client = 0;
    bool attached = false;
    std::uint32_t nextFree = 1;

    std::uint32_t ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages) override;
    void WriteBlock(std::uint32_t n, const std::uint8_t* page) override;
};

/// A window of consecutive records read ahead from the table; records past the end of the file
/// read as blanks. Changed records in it form one run [dirtyFirst, dirtyLast].
struct RecordWindow
{
    std::vector<char> bytes;
    std::uint32_t first = 0; // 0: empty
    std::uint32_t capacity = 1;
    std::uint32_t filled = 0; // records from first that the window holds (past the file: blanks)
    /// Blocks read at jumps (lookups through an index), by block number, as the file holds them;
    /// a block that a write-back touches is dropped. Oldest first in `jumpOrder`.
    std::unordered_map<std::uint32_t, std::vector<char>> jumpBlocks;
    std::deque<std::uint32_t> jumpOrder;
    std::uint32_t dirtyFirst = 0; // 0: nothing changed
    std::uint32_t dirtyLast = 0;
};

struct WorkArea
{
    EngFile file;
    std::string path;
    FileAccess access = FileAccess::Read;
    bool tableChanged = false;
    bool found = false;
    bool indexPositioned = false;
    bool keysPending = false;
    std::uint16_t columnCount = 0;
    std::uint32_t recordCount = 0;
    std::uint32_t fileRecords = 0; // records that the file holds (the rest are still in the window)
    std::uint16_t recordLength = 0;
    std::uint16_t headerLength = 0;
    std::vector<std::uint8_t> header; // the whole header as read, offsets filled in
    std::vector<FieldDescriptor> fields;
    int activeOrder = 1;
    std::array<std::unique_ptr<IndexOrder>, kOrderSlots> orders;
    std::unique_ptr<MemoFile> memo;
    PositionState state = PositionState::None;
    std::uint32_t current = 0;
    std::uint16_t ordersNotUpdated = 0;
    std::uint64_t changeStamp = 0; // see WaChangeStamp
    RecordWindow window;
    std::string fieldText; // the characters of the text WaGetField returned last

    ~WorkArea();
};

/// The record's bytes (deletion flag first) in the window, fetched when needed.
char* WaFetchRecord(WorkArea& area, std::uint32_t record);
/// Gives the table a new change stamp (WaChangeStamp).
void WaNoteChange(WorkArea& area);
/// Marks a record of the window changed.
void WaMarkChanged(WorkArea& area, std::uint32_t record);
/// Writes the window's changed records to the file.
void WaWriteWindow(WorkArea& area);

bool EngExactKeys();

// Index maintenance (ndxmaint.cpp) and the index parts that navigation uses (ndx.cpp).
void NdxSaveOldKeys(WorkArea& area);
void NdxUpdateKeys(WorkArea& area);
void NdxCloseIndex(IndexOrder& index) noexcept(false);
void NdxCloseOrderQuietly(WorkArea& area, int slot) noexcept;
