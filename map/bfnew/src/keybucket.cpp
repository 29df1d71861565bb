// The key-bucket file and the build's key feed; see phonetic.h. A block is 512 bytes: the offset
// of the bucket's next block (-1 in its last), the used count, then 506 data bytes.
#include "bfnew/phonetic.h"
#include "platform/fileio.h"
#include "platform/numparse.h"
#include "qel/error.h"
#include "sys/progress.h"
#include "sys/swapdir.h"
#include "sys/syserror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

constexpr std::uint32_t kLinkAt = 0;
constexpr std::uint32_t kUsedAt = 4;
constexpr std::uint32_t kDataAt = 6;
constexpr int kDiskFull = 28;
constexpr std::string_view kBucketExtension = ".$$x";

// The link is copied in the machine's own byte order, unlike the used count. The file lives only
// from KbfCreate to KbfClose, so it is read back by the program that wrote it.
std::uint32_t Link(const KeyBucket& b)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.block.data() + kLinkAt, 4);
    return v;
}

void SetLink(KeyBucket& b, std::uint32_t link)
{
    std::memcpy(b.block.data() + kLinkAt, &link, 4);
}

// The used count is stored low byte first: 506 (0x01FA) lies as FA 01. SetUsed writes it the same
// way.
std::uint16_t Used(const KeyBucket& b)
{
    return static_cast<std::uint16_t>(b.block[kUsedAt] | (b.block[kUsedAt + 1] << 8));
}

void SetUsed(KeyBucket& b, std::uint16_t used)
{
    b.block[kUsedAt] = static_cast<std::uint8_t>(used);
    b.block[kUsedAt + 1] = static_cast<std::uint8_t>(used >> 8);
}

bool WriteBlock(KeyBucketFile& f, const KeyBucket& b, std::uint32_t offset)
{
    if (FileIoWriteAt(f.fd, b.block.data(), kKbfBlock, offset) != static_cast<ssize_t>(kKbfBlock)) {
        // A write that falls short without setting errno is reported as a full disk, so that the
        // error still has a cause.
        if (errno == 0)
            errno = kDiskFull;
        ErrSetErrno(f.path, ErrArgKind::FileName);
        return false;
    }
    return true;
}

bool ReadBlock(KeyBucketFile& f, KeyBucket& b, std::uint32_t offset)
{
    // A bad offset, a short read or an oversized used count sets no errno, so an old value must
    // not be reported as the cause.
    errno = 0;
    // A link read from the file must be a block boundary below the reserved end, and the used
    // count must fit in the data area, because KbfNext indexes the block by it.
    if (offset % kKbfBlock != 0 || offset >= f.nextFree ||
        pread(f.fd, b.block.data(), kKbfBlock, offset) != static_cast<ssize_t>(kKbfBlock) ||
        Used(b) > kKbfData) {
        ErrSetErrno(f.path, ErrArgKind::FileName);
        return false;
    }
    return true;
}

/// Writes the block in memory and starts an empty one at a newly reserved offset.
bool Flush(KeyBucketFile& f, KeyBucket& b)
{
    // The next offset is reserved before the write because the full block must carry it as its
    // link. With nextFree at 1024, the block goes to its own offset with link 1024, the new block
    // will go to 1024, and nextFree becomes 1536.
    std::uint32_t link = f.nextFree;
    f.nextFree += kKbfBlock;
    SetLink(b, link);
    if (!WriteBlock(f, b, b.writeOffset))
        return false;
    // Zeroing also resets the used count, which KbfPut relies on to start filling at the first
    // data byte.
    b.block.fill(0);
    b.writeOffset = link;
    return true;
}

} // namespace

KeyBucketFile* KbfCreate(IndexStores&, std::uint16_t bucketCount)
{
    auto* file = new (std::nothrow) KeyBucketFile;
    if (!file) {
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(sizeof(KeyBucketFile)), ErrArgKind::Long);
        return nullptr;
    }
    // The slots stay null until the first KbfPut to them, so a bucket without records takes
    // neither memory for a block nor room in the file.
    file->buckets.resize(bucketCount);
    // The picker creates the file exclusively under a unique name; it is opened again for use.
    SwapDirPickFile(0, file->path, kBucketExtension);
    if (!file->path.empty())
        file->fd = open(file->path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (file->fd < 0) {
        ErrSet(kErrCannotCreate, file->path, ErrArgKind::FileName);
        // The picker has already made the file, so it must be deleted when it cannot be opened
        // again.
        if (!file->path.empty())
            unlink(file->path.c_str());
        delete file;
        return nullptr;
    }
    return file;
}

// Appends one record, a length byte and then the data, to the bucket's chain. The length byte is
// why data is limited to 255 bytes. All records of a bucket must be put before its first
// KbfRewind, which closes the chain.
int KbfPut(IndexStores&, KeyBucketFile* file, std::uint16_t bucket, std::string_view data)
{
    if (bucket >= file->buckets.size() || data.size() > 255)
        return -1;
    auto& slot = file->buckets[bucket];
    if (!slot) {
        slot.reset(new (std::nothrow) KeyBucket);
        if (!slot) {
            ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(sizeof(KeyBucket)), ErrArgKind::Long);
            return -1;
        }
        // The first block's offset is reserved now, though it may not be written until much later.
        // Blocks of different buckets therefore mix in the file, and only the links tell which
        // belong together.
        slot->firstBlock = slot->writeOffset = file->nextFree;
        file->nextFree += kKbfBlock;
    }
    KeyBucket& b = *slot;
    std::string record(1, static_cast<char>(data.size()));
    record.append(data);
    std::size_t done = 0;
    while (done < record.size()) {
        // A block is written only when more bytes have to follow it. One filled to exactly 506
        // bytes stays in memory until the next record or the rewind.
        if (Used(b) == kKbfData && !Flush(*file, b))
            return -1;
        // A record may run across blocks: with 500 bytes used, a record of 10 bytes puts 6 here
        // and 4 in the next block.
        std::size_t chunk = std::min<std::size_t>(record.size() - done, kKbfData - Used(b));
        std::memcpy(b.block.data() + kDataAt + Used(b), record.data() + done, chunk);
        SetUsed(b, static_cast<std::uint16_t>(Used(b) + chunk));
        done += chunk;
    }
    return 0;
}

int KbfRewind(IndexStores&, KeyBucketFile* file, std::uint16_t bucket)
{
    // A bucket that got no records rewinds successfully, and KbfNext then reports its end at once.
    if (bucket >= file->buckets.size() || !file->buckets[bucket])
        return 0;
    KeyBucket& b = *file->buckets[bucket];
    // The first rewind ends the chain and writes its last block; any rewind of a chain of several
    // blocks then reads its first block back, since reading moves along the chain.
    if (!b.sealed) {
        SetLink(b, kKbfNoBlock);
        // A chain of one block is not written at all: it is read straight from memory, and so
        // needs no reading back either.
        b.manyBlocks = b.writeOffset != b.firstBlock;
        if (b.manyBlocks && !WriteBlock(*file, b, b.writeOffset))
            return -1;
        b.writeOffset = b.firstBlock;
        b.sealed = true;
    }
    if (b.manyBlocks && !ReadBlock(*file, b, b.firstBlock))
        return -1;
    b.readPos = 0;
    return 0;
}

// Returns the record's length, which may be 0, or -2 at the end of the chain or for an empty
// bucket, or -1 when a block cannot be read. KbfRewind must come first, since it ends the chain
// and sets the read position.
int KbfNext(IndexStores&, KeyBucketFile* file, std::uint16_t bucket, std::string& out)
{
    if (bucket >= file->buckets.size() || !file->buckets[bucket])
        return -2;
    KeyBucket& b = *file->buckets[bucket];
    // Takes n bytes, following the chain as they run across blocks: 1 done, 0 end, -1 failure.
    auto take = [&](std::size_t n, std::string& into) {
        while (n > 0) {
            if (b.readPos >= Used(b)) {
                std::uint32_t link = Link(b);
                if (link == kKbfNoBlock)
                    return 0;
                // The next block replaces the current one in memory, so going back needs another
                // KbfRewind.
                if (!ReadBlock(*file, b, link))
                    return -1;
                b.readPos = 0;
                continue;
            }
            std::size_t chunk = std::min<std::size_t>(n, Used(b) - b.readPos);
            into.append(reinterpret_cast<const char*>(b.block.data() + kDataAt + b.readPos), chunk);
            b.readPos = static_cast<std::uint16_t>(b.readPos + chunk);
            n -= chunk;
        }
        return 1;
    };
    std::string length;
    int r = take(1, length);
    if (r <= 0)
        return r == 0 ? -2 : -1;
    out.clear();
    std::size_t n = static_cast<std::uint8_t>(length[0]);
    r = take(n, out);
    if (r < 0)
        return -1;
    // A chain that ends inside a record also reads as the end.
    return r == 0 ? -2 : static_cast<int>(n);
}

void KbfClose(IndexStores&, KeyBucketFile* file)
{
    if (!file)
        return;
    close(file->fd);
    unlink(file->path.c_str());
    delete file;
}

namespace {

/// The feed's state per tag: the bucket and what it holds.
struct FeedState
{
    std::int16_t kind;
    std::int16_t layer;
    std::int16_t keyLength;
    std::int16_t reserved;
    std::int32_t bucket;
};
// NEXTIXKEY copies this struct into and out of the caller's bytes, so it must stay plain data
// without pointers that need owning.
static_assert(sizeof(FeedState) == 12);

// Indexed by kind, 0 to 3; the lengths agree with those of kKinds in nameindex.cpp.
constexpr std::int16_t kKeyLengths[] = {16, 64, 64, static_cast<std::int16_t>(kPhoneticKeyLength)};

} // namespace

// Feeds an index refill with the stored records, one tag at a time: Size tells how much state to
// keep, Begin turns the tag's name into a bucket and rewinds it, and each Next hands out one key
// with its record number. Next returns -1 when the bucket is used up.
std::int32_t NEXTIXKEY(IndexStores& db, CdxFeedRequest request, void* feedData, std::span<std::byte> state,
                       CdxTag* tag, std::span<char> key)
{
    auto* file = static_cast<KeyBucketFile*>(feedData);
    switch (request) {
    case CdxFeedRequest::Size:
        return sizeof(FeedState);
    case CdxFeedRequest::Begin: {
        std::string name;
        CdxTagInfo(db, tag, &name, nullptr, nullptr);
        if (name.size() < 2 || name[0] < 'A' || name[0] > 'D' || state.size() < sizeof(FeedState))
            return -1;
        FeedState s{};
        s.kind = static_cast<std::int16_t>(name[0] - 'A');
        s.layer = NumParsePrefix<std::int16_t>(std::string_view(name).substr(1)).value_or(0);
        s.keyLength = kKeyLengths[s.kind];
        // Tag "B003" gives kind 1 and layer 3, hence bucket 13. Code that fills the buckets must
        // number them the same way.
        s.bucket = s.layer * 4 + s.kind;
        std::memcpy(state.data(), &s, sizeof s);
        return KbfRewind(db, file, static_cast<std::uint16_t>(s.bucket)) == 0 ? 0 : -1;
    }
    case CdxFeedRequest::Next: {
        FeedState s{};
        std::memcpy(&s, state.data(), sizeof s);
        std::string record;
        int n = KbfNext(db, file, static_cast<std::uint16_t>(s.bucket), record);
        if (n == -2)
            return -1;
        // This catches both the -1 of a failed read and a record too short to hold its 4-byte
        // record number.
        if (n < 4)
            return kNextIxKeyReadError;
        // One place is kept for the closing null, so key must have room for at least one
        // character; a longer key is cut.
        std::size_t length = std::min<std::size_t>(record.size() - 4, key.size() - 1);
        std::memcpy(key.data(), record.data() + 4, length);
        key[length] = '\0';
        const auto byte = [&](int i) { return std::uint32_t{static_cast<std::uint8_t>(record[i])}; };
        // The record number is stored low byte first: 2C 01 00 00 is 300. Going through unsigned
        // bytes keeps values from 0x80 up from being sign-extended.
        const std::uint32_t number = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        // The count belongs to the file, so progress runs on across the tags instead of starting
        // again with each.
        ProgUpdate(++file->fed);
        return static_cast<std::int32_t>(number);
    }
    case CdxFeedRequest::End:
        break;
    }
    return 0;
}
