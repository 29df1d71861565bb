// Inner records of the compound-index engine: the page cache, decoded nodes, tag headers and
// positions. Nodes are decoded once when read and encoded when written back; a node's pointer
// stays valid until the file is unlocked for the last time (the cache is only dropped then).
#pragma once

#include "platform/cdx.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cdx {

inline constexpr std::uint32_t kPage = 512;
inline constexpr std::uint32_t kHeaderBytes = 1024; // a header page and its expression page
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;
inline constexpr std::uint32_t kLeafData = 488;     // bytes 24-511 of a leaf node
inline constexpr std::uint32_t kInteriorData = 500; // bytes 12-511 of an interior node
inline constexpr std::uint32_t kLeafStart = 24;
inline constexpr std::uint32_t kInteriorStart = 12;
inline constexpr int kMaxDepth = 32;
inline constexpr std::uint16_t kDirKeyLength = 10;
inline constexpr std::uint16_t kAttrRoot = 1;
inline constexpr std::uint16_t kAttrLeaf = 2;
inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptDirectory = 0x80;
inline constexpr std::uint8_t kSignature = 1;
inline constexpr std::size_t kMaxCachedNodes = 16384;
inline constexpr std::size_t kMaxFeedState = 1u << 20;
inline constexpr char kBlank = ' ';

/// One node, decoded: whole keys (count × key length, blank-padded), their record numbers and,
/// in interior nodes, the child offsets. The key of an interior entry is the last key of its child.
struct Node
{
    std::uint16_t attr = kAttrLeaf;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::uint16_t keyLength = 0;
    std::string keys;
    std::vector<std::uint32_t> records;
    std::vector<std::uint32_t> children;
    bool dirty = false;

    bool Leaf() const { return (attr & kAttrLeaf) != 0; }
    std::size_t Count() const { return records.size(); }
    std::string_view Key(std::size_t i) const
    {
        return std::string_view(keys).substr(i * keyLength, keyLength);
    }
};

/// A tag header (the directory's too).
struct Header
{
    std::uint32_t root = kNone;
    std::uint32_t freeList = kNone;
    std::uint32_t counter = 0;
    std::uint16_t keyLength = 0;
    std::uint8_t options = kOptCompact | kOptCompound;
    std::uint16_t descending = 0;
    std::string expression;
    std::string filter;
    bool dirty = false;
};

enum class PosState
{
    None,
    On,
    Eof,
    Bof,
};

/// Where a tag stands: the entry itself, and where it was found while the tree is unchanged.
struct Position
{
    PosState state = PosState::None;
    std::string key;
    std::uint32_t record = 0;
    std::uint32_t leaf = kNone;
    std::size_t slot = 0;
    std::uint64_t stamp = 0;
};

/// A search target: a whole entry, or a prefix of keys.
struct Target
{
    std::string_view key;
    std::uint32_t record = 0;
    bool prefix = false;
};

/// One step of a descent: an interior node and the child taken.
struct PathStep
{
    std::uint32_t page;
    std::size_t slot;
};

std::uint16_t Get16(const std::uint8_t* p);
std::uint32_t Get32(const std::uint8_t* p);
std::uint32_t Get32Big(const std::uint8_t* p);
void Put16(std::uint8_t* p, std::uint16_t v);
void Put32(std::uint8_t* p, std::uint32_t v);
void Put32Big(std::uint8_t* p, std::uint32_t v);

/// Leaf and interior node codecs. Decode checks every count, length and offset against the page
/// and the file's page count (pages = file size / kPage) and fails on damage.
bool DecodeNode(const std::uint8_t* page, std::uint16_t keyLength, int sign, std::uint64_t fileSize,
                Node& node);
void EncodeNode(const Node& node, std::uint8_t* page);
/// The data bytes a leaf holding entries [first, last) of node would take.
std::uint32_t LeafBytes(const Node& node, std::size_t first, std::size_t last);
/// The key bytes a leaf entry stores after the key before it (empty for the first entry).
std::uint32_t StoredBytes(std::string_view previous, std::string_view key);
/// The bytes of one packed leaf entry for a node whose greatest record number is maxRecord.
std::uint32_t EntryBytes(std::uint16_t keyLength, std::uint32_t maxRecord);
/// How many entries fit an interior node of this key length.
std::size_t InteriorCapacity(std::uint16_t keyLength);
bool ValidPage(std::uint32_t offset, std::uint64_t fileSize);

bool DecodeHeader(const std::uint8_t* page, std::uint64_t fileSize, Header& header);
void EncodeHeader(const Header& header, std::uint8_t* page); // kHeaderBytes

std::string PadKey(std::string_view key, std::uint16_t length);
const CdxField* ResolveExpression(CdxEngine& engine, const CdxTableDesc& table, std::string_view expression);

/// Compares two keys of n bytes in a tag's order (sign -1 for a descending tag): below zero, zero or
/// above zero. memcmp's own result may be any int, so it is folded to -1, 0 or 1 before the sign
/// turns it.
inline int CompareKeys(const void* a, const void* b, std::size_t n, int sign)
{
    const int c = std::memcmp(a, b, n);
    return (c < 0 ? -1 : (c > 0 ? 1 : 0)) * sign;
}

} // namespace cdx

/// A tag of an open index (also the tag directory).
class CdxTag
{
public:
    CdxIndex* index = nullptr;
    std::string name;
    std::uint32_t headerOffset = 0;
    cdx::Header header;
    cdx::Position pos;
    bool directory = false;
    bool gone = false; // removed; the handle only fails

    int Sign() const { return header.descending ? -1 : 1; }
    bool Unique() const { return (header.options & cdx::kOptUnique) != 0; }
};

/// An open index file.
class CdxIndex
{
public:
    CdxEngine* engine = nullptr;
    std::string path;
    int fd = -1;
    CdxAccess access = CdxAccess::Shared;
    CdxTableDesc table;
    int lockDepth = 0;
    std::uint64_t fileSize = 0; // with the pages allocated but not yet written
    std::uint64_t stamp = 1;    // changes whenever positions may have moved
    bool dirty = false;
    CdxTag dir;
    std::vector<std::unique_ptr<CdxTag>> tags; // in directory order
    std::vector<std::unique_ptr<CdxTag>> removed;
    std::unordered_map<std::uint32_t, std::unique_ptr<cdx::Node>> nodes;
    std::unordered_map<std::uint32_t, std::array<std::uint8_t, cdx::kPage>> freePages;

    bool Writable() const { return access != CdxAccess::ReadOnly; }

    // Pages (cdxfile.cpp).
    bool ReadBytes(std::uint64_t offset, std::uint8_t* buffer, std::size_t size);
    cdx::Node* GetNode(std::uint32_t page, const CdxTag& tag);
    cdx::Node* NewNode(const CdxTag& tag, std::uint32_t& page);
    void FreePage(std::uint32_t page);
    bool Flush();
    bool LoadDirectory();
    void DropCache();
    bool Revalidate();
    bool Damaged(std::string_view where);

    // Trees (cdxtree.cpp).
    bool Descend(CdxTag& tag, const cdx::Target& target, std::vector<cdx::PathStep>& steps,
                 std::uint32_t& leaf, bool forUpdate);
    CdxSeek SeekTarget(CdxTag& tag, const cdx::Target& target);
    bool Insert(CdxTag& tag, std::string_view key, std::uint32_t record);
    bool Erase(CdxTag& tag, std::string_view key, std::uint32_t record);
    bool Build(CdxTag& tag, std::vector<std::pair<std::string, std::uint32_t>>& entries);
    bool FreeTree(CdxTag& tag);
    bool Resolve(CdxTag& tag);
    /// Moves one entry: 1 moved, 0 ran off the end (the tag is past it), -1 error.
    int Step(CdxTag& tag, bool forward);
    /// Goes to the first or last entry: 1 on it, 0 the tag is empty, -1 error.
    int Edge(CdxTag& tag, bool first);
    std::vector<std::pair<std::string, std::uint32_t>> DirectoryEntries(bool& ok);
};
