// Byte codecs of the compound-index file: tag headers and the two kinds of node.
//
// Leaf entries pack the record number in the low bits, then the duplicate count (leading bytes
// shared with the key before) and the trailing count (blanks cut from the end); the bits of each
// part are chosen per node, so a node whose record numbers are small keeps short entries while any
// 32-bit record number still fits. The key bytes that remain are stacked from the node's end
// downwards. Decoding checks every field against the page before it is used.
#include "cdx_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cdx {

// Bytes are combined one by one, so neither alignment nor the machine's byte order matters: 34 12
// in the file is 0x1234.
std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Interior nodes keep record numbers and child offsets with the high byte first, unlike the other
// numbers of the format.
std::uint32_t Get32Big(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put32Big(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Keys in a tag all have one length: for length 4, "AB" gains two blanks and "ABCDE" becomes
// "ABCD".
std::string PadKey(std::string_view key, std::uint16_t length)
{
    std::string out(key.substr(0, length));
    out.resize(length, kBlank);
    return out;
}

bool ValidPage(std::uint32_t offset, std::uint64_t fileSize)
{
    // A node page starts on a page boundary, lies behind the directory header and ends inside the
    // file. The sum is 64-bit so that it cannot wrap.
    return offset != kNone && offset % kPage == 0 && offset >= kHeaderBytes &&
           static_cast<std::uint64_t>(offset) + kPage <= fileSize;
}

std::size_t InteriorCapacity(std::uint16_t keyLength)
{
    // An entry is the key, a 4-byte record number and a 4-byte child offset, so a 10-byte key
    // takes 18 bytes.
    return kInteriorData / (keyLength + 8u);
}

namespace {

// The sort order and the places of the two texts stand at the end of the header's first page; the
// texts themselves lie in a pool that fills the second.
constexpr std::uint32_t kHeaderOrder = 502;
constexpr std::uint32_t kHeaderForPos = 504;
constexpr std::uint32_t kHeaderForLen = 506;
constexpr std::uint32_t kHeaderKeyPos = 508;
constexpr std::uint32_t kHeaderKeyLen = 510;
constexpr std::uint32_t kPoolBytes = 512;

/// Bits that hold a count from 0 to the key length.
int CountBits(std::uint16_t keyLength)
{
    // A key of 10 bytes needs 4 bits, since a fully blank key has a trailing count of 10.
    return std::bit_width(static_cast<unsigned>(keyLength));
}

struct Packing
{
    int recBits;
    int countBits;
    int bytes;
};

Packing PackingFor(std::uint16_t keyLength, std::uint32_t maxRecord)
{
    Packing p{};
    p.countBits = CountBits(keyLength);
    // A largest record number of 0 has a width of 0, so at least one bit is kept.
    int need = std::max(1, static_cast<int>(std::bit_width(maxRecord)));
    // Rounded up to whole bytes, with the spare bits given to the record number. For key length 10
    // and record 1000, 10 + 4 + 4 bits make 3 bytes and leave 16 bits for the record.
    p.bytes = (need + 2 * p.countBits + 7) / 8;
    // For key length 3 and a 32-bit record, 5 bytes would leave 36 bits; the cap holds it at 32,
    // the most DecodeLeaf accepts.
    p.recBits = std::min(32, p.bytes * 8 - 2 * p.countBits);
    return p;
}

std::size_t TrailingBlanks(std::string_view key)
{
    std::size_t n = 0;
    while (n < key.size() && key[key.size() - 1 - n] == kBlank)
        ++n;
    return n;
}

/// Duplicate count of key against the key before it: shared leading bytes, not reaching into the
/// earlier key's trailing blanks.
std::size_t DupCount(std::string_view previous, std::string_view key)
{
    // Both keys must have the same length, as the loop checks just this limit. After "AB  ", the
    // key "AB C" shares 2 bytes, not 3, and its blank is stored.
    std::size_t limit = previous.size() - TrailingBlanks(previous);
    std::size_t n = 0;
    while (n < limit && previous[n] == key[n])
        ++n;
    return n;
}

struct EntryShape
{
    std::size_t dup;
    std::size_t trail;
};

EntryShape Shape(const Node& node, std::size_t first, std::size_t i)
{
    std::string_view key = node.Key(i);
    // The first entry has nothing before it in its node, so it is stored without a shared part and
    // the page can be decoded by itself.
    std::size_t dup = i == first ? 0 : DupCount(node.Key(i - 1), key);
    // The two counts must not overlap. After "A B ", the key "A   " shares 2 bytes and has 3
    // trailing blanks; capped at 2, they fill the 4 bytes and nothing is stored.
    std::size_t trail = std::min(TrailingBlanks(key), key.size() - dup);
    return {dup, trail};
}

bool EntryLess(const Node& node, std::size_t i, int sign)
{
    // Compares an entry with the one before it, so i must be at least 1. The sign applies to keys
    // alone; records rise within equal keys in both orders.
    const int c = CompareKeys(node.keys.data() + (i - 1) * node.keyLength,
                              node.keys.data() + i * node.keyLength, node.keyLength, sign);
    return c < 0 || (c == 0 && node.records[i - 1] < node.records[i]);
}

/// Checks that the entries rise strictly in the tag's order.
bool Ordered(const Node& node, int sign)
{
    for (std::size_t i = 1; i < node.Count(); ++i)
        if (!EntryLess(node, i, sign))
            return false;
    return true;
}

bool DecodeLeaf(const std::uint8_t* page, std::size_t count, Node& node)
{
    std::uint32_t recMask = Get32(page + 14);
    int recBits = page[20];
    int dupBits = page[21];
    int trailBits = page[22];
    int bytes = page[23];
    // These limits keep the shifts below valid: an entry fits in 64 bits, and each count mask in
    // the single byte it has in the page.
    if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > bytes * 8)
        return false;
    // Shifting a 32-bit one by 32 is undefined, so the full width is a case of its own.
    std::uint32_t expectRec = recBits == 32 ? 0xFFFFFFFFu : (1u << recBits) - 1;
    // The page holds each mask beside its bit count, and a page where the two disagree is refused.
    if (recMask != expectRec || page[18] != (1u << dupBits) - 1 || page[19] != (1u << trailBits) - 1)
        return false;
    // The entry table is checked against the page before the first entry is read from it.
    if (count * bytes > kLeafData)
        return false;
    std::size_t keyEnd = kPage;
    std::size_t infoEnd = kLeafStart + count * bytes;
    const std::uint16_t len = node.keyLength;
    // Keys start out blank, so the trailing blanks that were cut need no further work.
    node.keys.assign(count * len, kBlank);
    node.records.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= static_cast<std::uint64_t>(page[kLeafStart + i * bytes + b]) << (8 * b);
        // With 16 record bits and 4 bits per count, the value 0x320005 is record 5, 2 shared bytes
        // and 3 trailing blanks; a 10-byte key then has 5 stored bytes.
        std::uint32_t rec = static_cast<std::uint32_t>(v & recMask);
        std::size_t dup = (v >> recBits) & ((1u << dupBits) - 1);
        std::size_t trail = (v >> (recBits + dupBits)) & ((1u << trailBits) - 1);
        // Checked before the subtraction below, which is unsigned and would wrap.
        if (dup + trail > len || (i == 0 && dup != 0))
            return false;
        std::size_t stored = len - dup - trail;
        // Stored bytes grow down towards the entry table and must not run into it. Adding on the
        // right avoids a subtraction that could wrap.
        if (keyEnd < infoEnd + stored)
            return false;
        keyEnd -= stored;
        char* key = node.keys.data() + i * len;
        // The shared part comes from the key decoded just before, so entries have to be decoded in
        // order.
        if (dup > 0)
            std::memcpy(key, key - len, dup);
        std::memcpy(key + dup, page + keyEnd, stored);
        node.records[i] = rec;
    }
    return Get16(page + 12) <= kLeafData;
}

bool DecodeInterior(const std::uint8_t* page, std::size_t count, std::uint64_t fileSize, Node& node)
{
    const std::uint16_t len = node.keyLength;
    // An interior node without entries would lead nowhere and is refused, while an empty leaf is
    // valid as the root of an empty tree.
    if (count == 0 || count > InteriorCapacity(len))
        return false;
    node.keys.resize(count * len);
    node.records.resize(count);
    node.children.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = page + kInteriorStart + i * (len + 8u);
        std::memcpy(node.keys.data() + i * len, e, len);
        node.records[i] = Get32Big(e + len);
        node.children[i] = Get32Big(e + len + 4);
        if (!ValidPage(node.children[i], fileSize))
            return false;
    }
    return true;
}

} // namespace

bool DecodeNode(const std::uint8_t* page, std::uint16_t keyLength, int sign, std::uint64_t fileSize,
                Node& node)
{
    node = Node{};
    node.keyLength = keyLength;
    node.attr = Get16(page);
    std::size_t count = Get16(page + 2);
    node.left = Get32(page + 4);
    node.right = Get32(page + 8);
    // Any bit beyond the two known ones makes the page invalid.
    if (node.attr > (kAttrRoot | kAttrLeaf))
        return false;
    if ((node.left != kNone && !ValidPage(node.left, fileSize)) ||
        (node.right != kNone && !ValidPage(node.right, fileSize)))
        return false;
    bool ok = node.Leaf() ? DecodeLeaf(page, count, node) : DecodeInterior(page, count, fileSize, node);
    // The order is checked with the tag's own sign, so a descending tag read as ascending fails
    // here.
    return ok && Ordered(node, sign);
}

// The same count as Shape for a pair of keys that need not be in a node; an empty previous key
// stands for the start of a leaf. After "ABCD", the key "ABX " stores 1 byte.
std::uint32_t StoredBytes(std::string_view previous, std::string_view key)
{
    std::size_t dup = previous.empty() ? 0 : DupCount(previous, key);
    std::size_t trail = std::min(TrailingBlanks(key), key.size() - dup);
    return static_cast<std::uint32_t>(key.size() - dup - trail);
}

std::uint32_t EntryBytes(std::uint16_t keyLength, std::uint32_t maxRecord)
{
    // The largest record number sets the width for the whole leaf: with 10-byte keys, 1000 gives 3
    // bytes per entry and 100000 gives 4.
    return static_cast<std::uint32_t>(PackingFor(keyLength, maxRecord).bytes);
}

// Measures the entries from first up to, not including, last as a leaf of their own. The entry at
// first is counted without a shared part, so the sum over two halves can exceed the whole.
std::uint32_t LeafBytes(const Node& node, std::size_t first, std::size_t last)
{
    std::uint32_t maxRecord = 0;
    std::size_t stored = 0;
    for (std::size_t i = first; i < last; ++i) {
        maxRecord = std::max(maxRecord, node.records[i]);
        EntryShape s = Shape(node, first, i);
        stored += node.keyLength - s.dup - s.trail;
    }
    Packing p = PackingFor(node.keyLength, maxRecord);
    return static_cast<std::uint32_t>((last - first) * p.bytes + stored);
}

// The entries must already fit the page, because no room is checked here; LeafBytes and
// InteriorCapacity give the measures.
void EncodeNode(const Node& node, std::uint8_t* page)
{
    std::memset(page, 0, kPage);
    Put16(page, node.attr);
    Put16(page + 2, static_cast<std::uint16_t>(node.Count()));
    Put32(page + 4, node.left);
    Put32(page + 8, node.right);
    const std::uint16_t len = node.keyLength;
    if (!node.Leaf()) {
        for (std::size_t i = 0; i < node.Count(); ++i) {
            std::uint8_t* e = page + kInteriorStart + i * (len + 8u);
            std::memcpy(e, node.keys.data() + i * len, len);
            Put32Big(e + len, node.records[i]);
            Put32Big(e + len + 4, node.children[i]);
        }
        return;
    }
    std::uint32_t maxRecord = 0;
    for (std::uint32_t r : node.records)
        maxRecord = std::max(maxRecord, r);
    // The packing comes from the largest record of the whole node and must be the one LeafBytes
    // used, or a leaf measured as fitting could overflow.
    Packing p = PackingFor(len, maxRecord);
    std::size_t keyEnd = kPage;
    for (std::size_t i = 0; i < node.Count(); ++i) {
        EntryShape s = Shape(node, 0, i);
        std::uint64_t v = node.records[i] | (static_cast<std::uint64_t>(s.dup) << p.recBits) |
                          (static_cast<std::uint64_t>(s.trail) << (p.recBits + p.countBits));
        for (int b = 0; b < p.bytes; ++b)
            page[kLeafStart + i * p.bytes + b] = static_cast<std::uint8_t>(v >> (8 * b));
        std::size_t stored = len - s.dup - s.trail;
        keyEnd -= stored;
        // The bytes between the shared start and the trailing blanks are stored, each key below
        // the one before it.
        std::memcpy(page + keyEnd, node.keys.data() + i * len + s.dup, stored);
    }
    std::uint32_t used = static_cast<std::uint32_t>(node.Count() * p.bytes + (kPage - keyEnd));
    // The number of free bytes between the entry table and the lowest key byte.
    Put16(page + 12, static_cast<std::uint16_t>(kLeafData - used));
    Put32(page + 14, p.recBits == 32 ? 0xFFFFFFFFu : (1u << p.recBits) - 1);
    page[18] = static_cast<std::uint8_t>((1u << p.countBits) - 1);
    page[19] = static_cast<std::uint8_t>((1u << p.countBits) - 1);
    page[20] = static_cast<std::uint8_t>(p.recBits);
    page[21] = static_cast<std::uint8_t>(p.countBits);
    page[22] = static_cast<std::uint8_t>(p.countBits);
    page[23] = static_cast<std::uint8_t>(p.bytes);
}

bool DecodeHeader(const std::uint8_t* page, std::uint64_t fileSize, Header& header)
{
    header = Header{};
    header.root = Get32(page);
    header.freeList = Get32(page + 4);
    header.counter = Get32(page + 8);
    header.keyLength = Get16(page + 12);
    header.options = page[14];
    header.descending = Get16(page + kHeaderOrder);
    if (!ValidPage(header.root, fileSize) ||
        (header.freeList != kNone && !ValidPage(header.freeList, fileSize)))
        return false;
    if (header.keyLength == 0 || header.keyLength > kCdxMaxKeyLength || (header.options & kOptCompact) == 0 ||
        header.descending > 1)
        return false;
    std::uint16_t forPos = Get16(page + kHeaderForPos);
    std::uint16_t forLen = Get16(page + kHeaderForLen);
    std::uint16_t keyPos = Get16(page + kHeaderKeyPos);
    std::uint16_t keyLen = Get16(page + kHeaderKeyLen);
    const std::uint8_t* pool = page + kPage;
    auto text = [&](std::uint16_t pos, std::uint16_t len, std::string& out) {
        // A length of 0 means there is no text, and the string stays empty whatever the position
        // says.
        if (len == 0)
            return true;
        if (static_cast<std::uint32_t>(pos) + len > kPoolBytes)
            return false;
        const auto* begin = reinterpret_cast<const char*>(pool + pos);
        // Stored lengths include the closing zero, so the text is cut at the first zero found.
        out.assign(begin, strnlen(begin, len));
        return true;
    };
    return text(keyPos, keyLen, header.expression) && text(forPos, forLen, header.filter);
}

void EncodeHeader(const Header& header, std::uint8_t* page)
{
    std::memset(page, 0, kHeaderBytes);
    Put32(page, header.root);
    Put32(page + 4, header.freeList);
    Put32(page + 8, header.counter);
    Put16(page + 12, header.keyLength);
    page[14] = header.options;
    page[15] = kSignature;
    Put16(page + kHeaderOrder, header.descending);
    // Each text is stored with a closing zero, which the cleared page provides. For the expression
    // NAME without a filter the lengths are 5 and 1, and the filter starts at pool position 5.
    std::uint16_t keyLen = static_cast<std::uint16_t>(header.expression.size() + 1);
    std::uint16_t forLen = static_cast<std::uint16_t>(header.filter.size() + 1);
    Put16(page + kHeaderKeyPos, 0);
    Put16(page + kHeaderKeyLen, keyLen);
    Put16(page + kHeaderForPos, keyLen);
    Put16(page + kHeaderForLen, forLen);
    std::memcpy(page + kPage, header.expression.data(), header.expression.size());
    std::memcpy(page + kPage + keyLen, header.filter.data(), header.filter.size());
}

} // namespace cdx
