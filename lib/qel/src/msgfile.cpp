// The system text file: read whole, checked whole, then served from memory.
//
// The file is a few hundred kilobytes at most, so it is read into one buffer at open; every offset
// and length in it is checked there, which leaves the lookups free of checks beyond the bound of
// the item index.
#include "msgfile.h"

#include "qel/error.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kGroupEntrySize = 3;
constexpr std::size_t kItemEntrySize = 3;
constexpr std::size_t kPoolUnit = 4;
constexpr std::size_t kMaxItems = 21845;                   // item byte offsets are 16-bit
constexpr std::size_t kMaxFileSize = std::size_t{1} << 20; // far above what the format can address
constexpr char kSignature[] = {'T', 'X', 'E', 'T'};

struct Group
{
    std::uint8_t key;
    std::uint16_t firstItem;
};

struct Item
{
    std::uint32_t offset; // bytes from the pool start
    std::uint8_t length;
};

struct MessageFile
{
    std::vector<Group> groups; // ascending keys
    std::vector<Item> items;
    std::string pool;
};

MessageFile& Current()
{
    static MessageFile file;
    return file;
}

std::uint16_t U16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

/// Decodes and checks the whole file; Damaged for anything that points outside it.
MsgFileResult Parse(const std::string& bytes, MessageFile& file)
{
    if (bytes.size() < kHeaderSize)
        return bytes.size() >= sizeof kSignature &&
                       std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())
                   ? MsgFileResult::Damaged
                   : MsgFileResult::BadSignature;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
        return MsgFileResult::BadSignature;
    const std::size_t groupCount = U16(bytes, 4);
    const std::size_t itemCount = U32(bytes, 10);
    if (groupCount > 256 || itemCount > kMaxItems)
        return MsgFileResult::Damaged;
    const std::size_t itemsAt = kHeaderSize + kGroupEntrySize * groupCount;
    const std::size_t poolAt = itemsAt + kItemEntrySize * itemCount;
    if (poolAt > bytes.size())
        return MsgFileResult::Damaged;
    for (std::size_t g = 0; g < groupCount; ++g) {
        const std::size_t at = kHeaderSize + kGroupEntrySize * g;
        const Group group{static_cast<std::uint8_t>(bytes[at]), U16(bytes, at + 1)};
        if (group.firstItem > itemCount || (!file.groups.empty() && group.key <= file.groups.back().key))
            return MsgFileResult::Damaged;
        file.groups.push_back(group);
    }
    file.pool = bytes.substr(poolAt);
    for (std::size_t i = 0; i < itemCount; ++i) {
        const std::size_t at = itemsAt + kItemEntrySize * i;
        const Item item{U16(bytes, at) * std::uint32_t{kPoolUnit}, static_cast<std::uint8_t>(bytes[at + 2])};
        if (item.offset + item.length > file.pool.size())
            return MsgFileResult::Damaged;
        file.items.push_back(item);
    }
    return MsgFileResult::Ok;
}

/// The text of a number, or nullopt when its group is not in the file.
std::optional<std::string> Find(std::uint32_t number)
{
    const MessageFile& file = Current();
    if (number > 0xFFFF)
        return std::nullopt;
    const auto key = static_cast<std::uint8_t>(number >> 8);
    const auto group = std::lower_bound(file.groups.begin(), file.groups.end(), key,
                                        [](const Group& g, std::uint8_t k) { return g.key < k; });
    if (group == file.groups.end() || group->key != key)
        return std::nullopt;
    const std::size_t item = group->firstItem + (number & 0xFF);
    if (item >= file.items.size())
        return std::string();
    return file.pool.substr(file.items[item].offset, file.items[item].length);
}

} // namespace

MsgFileResult MsgFileOpen(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return MsgFileResult::CannotOpen;
    std::string bytes;
    bytes.resize(kMaxFileSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return MsgFileResult::CannotOpen;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize)
        return MsgFileResult::Damaged;
    MessageFile file;
    const MsgFileResult result = Parse(bytes, file);
    if (result == MsgFileResult::Ok)
        Current() = std::move(file);
    return result;
}

void MsgFileClose()
{
    Current() = MessageFile{};
}

std::string MsgLookup(std::uint32_t number)
{
    if (std::optional<std::string> text = Find(number))
        return std::move(*text);
    ErrSet(kErrNoMessage, static_cast<std::int32_t>(number), ErrArgKind::Short);
    return {};
}

std::string MsgText(MessageNumber number)
{
    return MsgLookup(number.value);
}

std::string MsgTextUnchecked(MessageNumber number)
{
    return Find(number.value).value_or(std::string());
}
