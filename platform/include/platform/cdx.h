// The compound-index engine: index files in the standard compound (CDX) format over key records
// that the program builds itself. There is never a data file behind an index; a table description
// only names the fields whose lengths fix the tags' key lengths.
//
// A file holds a tag directory (a compact index of tag names whose record numbers are the offsets
// of the tags' header pages) and, per tag, a 1024-byte header and a B-tree of 512-byte nodes:
// interior nodes with whole keys, big-endian record numbers and child offsets; leaf nodes whose
// keys are compressed by leading-duplicate and trailing-blank counts, bit-packed with the record
// number. Equal keys are ordered by record number; every 32-bit record number is kept whole.
//
// Invariants: nodes are read once into a cache and written back when the file is unlocked (or
// closed), so a run of operations under one lock makes no system call per node; a shared file
// checks one header counter when it is locked and drops its cache when another process changed
// it. Every count, length and offset read from a file is checked: a damaged file gives engine
// error -310 and is never trusted further. No operation recurses on the data.
//
// Every failure is reported through the engine's error routine, which composes a report and calls
// the error hook that the program installs; the operation then returns its failure value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Engine error numbers (negative), as the error hook receives them.
enum class CdxErr : int
{
    None = 0,
    Close = -10,
    Create = -20,
    Length = -30,
    SetLength = -40,
    Lock = -50,
    Open = -60,
    Read = -70,
    Remove = -80,
    Rename = -90,
    Seek = -100,
    Unlock = -110,
    Write = -120,
    NotData = -200,
    FieldName = -210,
    FieldType = -220,
    RecordLength = -230,
    EntryMissing = -300,
    NotIndex = -310,
    TagName = -330,
    Unique = -340,
    Info = -910,
    Memory = -920,
    Parameter = -930,
    Result = -950,
};

/// The longest key a tag may have: two whole keys must fit an interior node.
inline constexpr std::uint16_t kCdxMaxKeyLength = 240;
/// The longest tag name.
inline constexpr std::size_t kCdxMaxTagName = 10;
/// The longest composed error report.
inline constexpr std::size_t kCdxMaxReport = 256;
/// The result of a lock that another process holds.
inline constexpr int kCdxLockedByOther = 50;
/// The bytes of the key buffer handed to a key feed (a key, its NUL and room to spare).
inline constexpr std::size_t kCdxFeedKeyBuffer = 256;

/// How an index file is opened or created.
enum class CdxAccess : int
{
    Shared = 0,    // read-write, locked per operation
    Exclusive = 1, // read-write, locked while open
    ReadOnly = 2,  // read-only, writes denied to others while open
};

/// One field of a table description.
struct CdxField
{
    std::string name;
    char type = 'C';
    std::uint16_t length = 0;
    std::uint16_t decimals = 0;
    std::uint16_t offset = 0; // in the record
};

/// A table described by its fields only. Tag expressions name its fields.
struct CdxTableDesc
{
    std::string alias;
    std::vector<CdxField> fields;
    std::uint16_t recordLength = 0;
    std::string current; // record buffer: recordLength + 1 blanks
    std::string old;
    std::int32_t recordNumber = -1;
};

/// What a new tag is.
struct CdxTagDef
{
    std::string name;       // up to kCdxMaxTagName characters, stored in upper case
    std::string expression; // a field name of the table
    std::string filter;     // empty for none
    int uniqueError = 0;    // 0 duplicates allowed, else the error reported on a duplicate key
    bool descending = false;
};

/// What the engine asks a key feed.
enum class CdxFeedRequest : int
{
    Size = 1,  // answer the bytes of state wanted (state and key are empty)
    Begin = 2, // a tag's fill starts; a negative answer abandons it
    Next = 3,  // write the next key (NUL-ended) and answer its record number, or a negative end
    End = 4,   // release what the feed holds
};

class CdxTag;
class CdxIndex;

/// A key feed. Answers to Next from -1 to -65536 end the tag without error; lower answers end it
/// with the engine error in their high 16 bits.
using CdxKeyFeed =
    std::function<std::int32_t(CdxFeedRequest, std::span<std::byte> state, CdxTag* tag, std::span<char> key)>;

/// The program's error hook: the engine error number, its description and the composed report.
using CdxErrorHook = std::function<void(int number, std::string_view description, std::string_view report)>;

/// Where a seek left the tag.
enum class CdxSeek
{
    Found, // on the first key whose leading characters equal the text
    After, // on the first key behind the text
    End,   // past the last key
    Error,
};

/// What a tag is, as CdxEngine::Info reports it.
struct CdxTagFacts
{
    std::string name;
    std::string expression;
    std::string filter;
    std::uint16_t keyLength = 0;
    bool unique = false;
    bool descending = false;
};

/// The engine context: its settings, its error state and its open index files.
class CdxEngine
{
public:
    CdxEngine();
    ~CdxEngine(); // closes every open index
    CdxEngine(const CdxEngine&) = delete;
    CdxEngine& operator=(const CdxEngine&) = delete;

    // Settings.
    void SetErrorHook(CdxErrorHook hook) { hook_ = std::move(hook); }
    /// Whether looking a tag up by a name that does not exist reports error -330 (on by default).
    void SetTagNameError(bool on) { tagNameError_ = on; }
    /// The access of the next Create or Open.
    void SetAccess(CdxAccess access) { access_ = access; }

    // Errors.
    /// The engine error routine: composes the number, its description and the added texts, one per
    /// line (at most kCdxMaxReport bytes), and calls the hook. Only the first error of an operation
    /// is reported until ClearError.
    void Report(CdxErr error, std::initializer_list<std::string_view> added = {});
    void ClearError() { error_ = CdxErr::None; }
    CdxErr Error() const { return error_; }
    static std::string_view Describe(int number);

    // Index files.
    /// Creates (truncates) an index file without tags over table. Null on failure.
    CdxIndex* Create(const CdxTableDesc& table, const std::string& path);
    /// Opens an index file and all its tags; each tag's expression must name a field of table with
    /// the tag's key length. Null on failure (-60 cannot open, -50 locked, -310 damaged).
    CdxIndex* Open(const CdxTableDesc& table, const std::string& path);
    /// Writes back and closes the file; the handle and its tags are gone. 0 or -1.
    int Close(CdxIndex* index);
    const std::string& Path(const CdxIndex* index) const;
    /// The file's length in bytes, negative on error.
    std::int64_t FileSize(CdxIndex* index);
    /// Locks the file (nested locks count). 0, kCdxLockedByOther when another process holds it,
    /// or negative on another failure (reported).
    int Lock(CdxIndex* index);
    /// Undoes one Lock; the last one writes the changes back. 0 or -1.
    int Unlock(CdxIndex* index);

    // Tags.
    /// Adds a tag filled from feed. Null on failure (the tag is then not in the file).
    CdxTag* TagAdd(CdxIndex* index, const CdxTagDef& def, const CdxKeyFeed& feed);
    /// Removes a tag and frees its pages; the handle is gone. 0 or -1.
    int TagRemove(CdxTag* tag);
    /// Refills every tag of the index from feed, in tag order. 0 or -1.
    int Refill(CdxIndex* index, const CdxKeyFeed& feed);
    /// The tag of that name (any case), or null.
    CdxTag* TagByName(CdxIndex* index, std::string_view name);
    /// The tag behind tag in the directory's name order; the first for null; null behind the last.
    CdxTag* TagNext(CdxIndex* index, CdxTag* tag);
    CdxTagFacts Info(const CdxTag* tag) const;
    CdxIndex* IndexOf(const CdxTag* tag) const;

    // Keys. Keys are cut or blank-padded to the key length.
    /// Adds an entry; an entry already present stays as it is. 0 or -1 (-340 style error when the
    /// tag is unique and the key is present with another record number).
    int KeyAdd(CdxTag* tag, std::string_view key, std::uint32_t record);
    /// Removes an entry; -300 when it is missing. 0 or -1.
    int KeyRemove(CdxTag* tag, std::string_view key, std::uint32_t record);
    /// Positions the tag on the first key whose first text.size() characters are not below text.
    CdxSeek Seek(CdxTag* tag, std::string_view text);
    /// Positions the tag on the exact entry (Found) or on the first entry behind it.
    CdxSeek SeekEntry(CdxTag* tag, std::string_view key, std::uint32_t record);
    /// Positions on the first or last key; false (past the end) when the tag is empty or on error.
    bool Top(CdxTag* tag);
    bool Bottom(CdxTag* tag);
    /// Moves count keys (negative backwards) and answers the steps made; stopping short leaves the
    /// tag past its end (forwards) or before its start (backwards). Negative on error.
    std::int32_t Skip(CdxTag* tag, std::int32_t count);
    /// Whether the tag stands on a key, and that key's text and record number.
    bool HasPosition(const CdxTag* tag) const;
    bool AtKey(CdxTag* tag);
    std::string CurrentKey(CdxTag* tag);
    std::int64_t CurrentRecord(CdxTag* tag); // -1 past either end

private:
    CdxErrorHook hook_;
    bool tagNameError_ = true;
    CdxAccess access_ = CdxAccess::Shared;
    CdxErr error_ = CdxErr::None;
    std::vector<std::unique_ptr<CdxIndex>> files_;

    CdxIndex* Adopt(std::unique_ptr<CdxIndex> index);
    bool FillTag(CdxTag* tag, const CdxKeyFeed& feed);
    friend class CdxIndex;
    friend class CdxTag;
};
