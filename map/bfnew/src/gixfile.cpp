// Index files: creation, opening with its checks, the page write-back and the node codec.
#include "bfnew/gfformat.h"
#include "gffile.h"
#include "gfinternal.h"
#include "gixio.h"
#include "platform/fileio.h"
#include "qel/error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An open index is held whole in the slot's bytes, and an offset there is also the offset in the
// file. Changes are made in memory first and marked by page of this size; GixFlush later writes
// the marked pages, and GixClose flushes before it lets the slot go. Creating and opening both end
// with a filled slot, whose number the other calls take. A slot counts as open while its fd is not
// negative.
constexpr std::size_t kPageSize = 4096;
// NewHeader copies these 35 bytes to the start of the file, so they end well before the check
// words at 56.
constexpr std::string_view kGixBanner = "Tavor*Graphics Geographic Index \r\n\x1a";

// Only finds the lowest free slot and reserves nothing: it stays free until the caller stores an
// fd in it.
int FreeSlot(const GixContext& gix)
{
    for (std::size_t i = 0; i < gix.slots.size(); ++i)
        if (gix.slots[i].fd < 0)
            return static_cast<int>(i);
    return -1;
}

// Drops changes not yet written, so GixClose flushes first. The reset also empties the byte image
// and the page marks, so the next file in this slot starts afresh.
void Release(GixSlot& s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s = GixSlot{};
}

bool WriteAt(const GixSlot& s, std::size_t offset, std::size_t length)
{
    if (FileIoWriteAllAt(s.fd, s.bytes.data() + offset, length, offset) != 0) {
        // A file grown past the size limit is reported as a full disk; errno must be changed
        // before RecordSystemError is called.
        if (errno == EFBIG)
            errno = ENOSPC;
        gf::RecordSystemError(s.path);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> NewHeader(int layers)
{
    // The header is followed by one 4-byte root per layer and the auxiliary word, so 3 layers take
    // 16 bytes more than the header. The zero fill already means empty layers and no auxiliary
    // block.
    std::vector<std::uint8_t> b(kGixHeaderSize + 4 * static_cast<std::size_t>(layers) + 4, 0);
    std::copy(kGixBanner.begin(), kGixBanner.end(), b.begin());
    LePutU16(b, 56, kGixCheckA);
    LePutU16(b, 58, kGixCheckB);
    LePutU16(b, 60, static_cast<std::uint16_t>(layers));
    return b;
}

/// True when the header, the root table and every root are sound.
bool HeaderSound(GixSlot& s)
{
    // The size is tested first, so that the check words are read only when a whole header is
    // there.
    if (s.bytes.size() < kGixHeaderSize || LeU16(s.bytes, 56) != kGixCheckA ||
        LeU16(s.bytes, 58) != kGixCheckB)
        return false;
    // The layer count must be set before FirstNodeOffset is called below, as the length of the
    // root table follows from it.
    s.layers = LeU16(s.bytes, 60);
    s.depth = LeU16(s.bytes, 62);
    s.word = LeU32(s.bytes, 64);
    if (s.bytes.size() < gix::FirstNodeOffset(s))
        return false;
    for (int l = 0; l < s.layers; ++l) {
        const std::int32_t root = LeI32(s.bytes, gix::RootOffset(l));
        if (root != 0 && !gix::NodeOffsetValid(s, root))
            return false;
    }
    // Only the start of the auxiliary block can be tested here, because its length is not stored;
    // GixReadAuxBlock tests the end. A start equal to the file size passes, as an empty block
    // written last has it.
    const std::int32_t aux = LeI32(s.bytes, gix::AuxWordOffset(s));
    return aux == 0 || (aux >= static_cast<std::int64_t>(gix::FirstNodeOffset(s)) &&
                        static_cast<std::size_t>(aux) <= s.bytes.size());
}

} // namespace

namespace gix {

GixSlot* OpenSlot(GixContext& gix, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= gix.slots.size() || gix.slots[slot].fd < 0)
        return nullptr;
    return &gix.slots[slot];
}

bool NodeOffsetValid(const GixSlot& s, std::int64_t offset)
{
    // The sum is made in 64 bits, so a 32-bit offset near its maximum cannot wrap. Offsets need
    // not be whole multiples of the node size from the first node, since auxiliary blocks of any
    // length may lie between nodes.
    return offset >= static_cast<std::int64_t>(FirstNodeOffset(s)) &&
           offset + static_cast<std::int64_t>(kGixNodeSize) <= static_cast<std::int64_t>(s.bytes.size());
}

bool ReadNode(const GixSlot& s, std::int64_t offset, GixNode& node)
{
    if (!NodeOffsetValid(s, offset)) {
        Damaged(s);
        return false;
    }
    // The node is a decoded copy: a change to it reaches the file only through WriteNode.
    node = GixDecodeNode(std::span<const std::uint8_t, kGixNodeSize>(s.bytes.data() + offset, kGixNodeSize));
    return true;
}

// The offset is not checked here; callers pass one that ReadNode has accepted or AppendNode has
// just made.
void WriteNode(GixSlot& s, std::int64_t offset, const GixNode& node)
{
    GixEncodeNode(node, std::span<std::uint8_t, kGixNodeSize>(s.bytes.data() + offset, kGixNodeSize));
    MarkDirty(s, static_cast<std::size_t>(offset), kGixNodeSize);
}

std::int32_t AppendNode(GixSlot& s, const GixNode& node)
{
    const std::size_t offset = s.bytes.size();
    // Growing may move the bytes, so pointers into them do not outlive this call, while offsets
    // do.
    s.bytes.resize(offset + kGixNodeSize);
    WriteNode(s, static_cast<std::int64_t>(offset), node);
    return static_cast<std::int32_t>(offset);
}

std::int32_t ReadRoot(GixSlot& s, int layer)
{
    if (layer < 0 || layer >= s.layers)
        return kGixBadLayer;
    const std::int32_t root = LeI32(s.bytes, RootOffset(layer));
    if (root != 0 && !NodeOffsetValid(s, root))
        return Damaged(s);
    return root;
}

// The layer is not checked here; GixInsert has it checked by ReadRoot beforehand.
void WriteRoot(GixSlot& s, int layer, std::int32_t offset)
{
    LePutI32(s.bytes, RootOffset(layer), offset);
    MarkDirty(s, RootOffset(layer), 4);
}

std::size_t NodeCapacity(const GixSlot& s)
{
    // An upper bound, not a count: auxiliary blocks are included and one is added. With room for 3
    // nodes it gives 4, and a walk that goes beyond it must have met some node twice.
    return (s.bytes.size() - FirstNodeOffset(s)) / kGixNodeSize + 1;
}

int Damaged(const GixSlot& s)
{
    ErrSet(kErrDamaged, s.path, ErrArgKind::FileName);
    return kGixFailed;
}

void MarkDirty(GixSlot& s, std::size_t offset, std::size_t length)
{
    s.dirty = true;
    // The length must be at least 1, as the last byte is what picks the last page. Offset 4090
    // with length 10 ends at byte 4099, so pages 0 and 1 are both marked.
    const std::size_t last = (offset + length - 1) / kPageSize;
    if (s.dirtyPages.size() <= last)
        s.dirtyPages.resize(last + 1, 0);
    for (std::size_t p = offset / kPageSize; p <= last; ++p)
        s.dirtyPages[p] = 1;
}

} // namespace gix

// Each field has a fixed place, whatever the padding of GixNode in memory. GixDecodeNode must use
// the same offsets, and the last field ends at byte 44.
void GixEncodeNode(const GixNode& n, std::span<std::uint8_t, kGixNodeSize> out)
{
    LePutU32(out, 0, n.key);
    LePutRect(out, 4, n.rect);
    LePutI32(out, 20, n.left.min);
    LePutI32(out, 24, n.left.max);
    LePutI32(out, 28, n.right.min);
    LePutI32(out, 32, n.right.max);
    LePutI32(out, 36, n.leftChild);
    LePutI32(out, 40, n.rightChild);
}

GixNode GixDecodeNode(std::span<const std::uint8_t, kGixNodeSize> in)
{
    GixNode n;
    n.key = LeU32(in, 0);
    n.rect = LeRect(in, 4);
    n.left = {LeI32(in, 20), LeI32(in, 24)};
    n.right = {LeI32(in, 28), LeI32(in, 32)};
    n.leftChild = LeI32(in, 36);
    n.rightChild = LeI32(in, 40);
    return n;
}

std::unique_ptr<GixContext> GixStartup(int slots, int stackDepth)
{
    auto gix = std::make_unique<GixContext>();
    gix->slots.resize(static_cast<std::size_t>(slots));
    // GixSearchNext refuses to hold more pending nodes than this, and GixSearchable compares a
    // slot's need with it.
    gix->stackDepth = stackDepth;
    gix->current.key = kGixNoCurrent;
    return gix;
}

void GixShutdown(GixContext& gix)
{
    for (std::size_t i = 0; i < gix.slots.size(); ++i)
        if (gix.slots[i].fd >= 0)
            GixClose(gix, static_cast<int>(i));
}

int GixCreate(GixContext& gix, const std::string& path, int layers)
{
    // A slot is sought before the file is touched, so a full table leaves no new file behind.
    const int slot = FreeSlot(gix);
    if (slot < 0)
        return kGixFailed;
    gf::File file;
    if (!file.Create(path)) {
        std::remove(path.c_str());
        return -1;
    }
    GixSlot& s = gix.slots[slot];
    // The slot needs its own descriptor because the File object is closed below. Both share one
    // open file description, to which a flock lock belongs, so closing the first does not end the
    // lock.
    s.fd = ::dup(file.Fd());
    flock(s.fd, LOCK_EX | LOCK_NB);
    file.Close();
    s.path = path;
    s.mode = GixMode::ReadWrite;
    s.bytes = NewHeader(layers);
    s.layers = static_cast<std::uint16_t>(layers);
    // Without this mark GixFlush would return at once and the new file would stay empty.
    gix::MarkDirty(s, 0, s.bytes.size());
    if (GixFlush(gix, slot) != 0) {
        Release(s);
        std::remove(path.c_str());
        return -1;
    }
    return slot;
}

int GixOpen(GixContext& gix, const std::string& path, GixMode mode)
{
    const int slot = FreeSlot(gix);
    if (slot < 0)
        return kGixFailed;
    gf::File file;
    if (!file.Open(path, mode == GixMode::ReadWrite ? gf::Access::ReadWrite : gf::Access::ReadOnly))
        return -1;
    const std::int64_t length = file.Length();
    if (length < 0)
        return -1;
    // The slot is built aside and moved into the table only at the end, so an early return leaves
    // the table unchanged.
    GixSlot s;
    s.bytes.resize(static_cast<std::size_t>(length));
    if (!file.Read(0, s.bytes))
        return -1;
    s.path = file.Path();
    s.mode = mode;
    s.fileLength = s.bytes.size();
    if (!HeaderSound(s))
        return kGixFailed;
    // The depth in the header is another program's word: the trees themselves are measured.
    gix::Measure(s);
    s.fd = ::dup(file.Fd());
    flock(s.fd, (mode == GixMode::ReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB);
    gix.slots[slot] = std::move(s);
    return slot;
}

int GixFlush(GixContext& gix, int slot)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    if (!s->dirty)
        return 0;
    // Depth and word are kept in the slot and put into the header only here: 2 bytes at 62 and 4
    // at 64, hence the 6 bytes marked.
    LePutU16(s->bytes, 62, s->depth);
    LePutU32(s->bytes, 64, s->word);
    gix::MarkDirty(*s, 62, 6);
    // Pages are written in order, runs of dirty pages in one call each.
    std::size_t page = 0;
    while (page < s->dirtyPages.size()) {
        if (s->dirtyPages[page] == 0) {
            ++page;
            continue;
        }
        std::size_t end = page;
        while (end < s->dirtyPages.size() && s->dirtyPages[end] != 0)
            ++end;
        const std::size_t from = page * kPageSize;
        // The last page may be partial: with 5000 bytes, page 1 is written from 4096 to 5000 only.
        const std::size_t to = std::min(end * kPageSize, s->bytes.size());
        if (from < to && !WriteAt(*s, from, to - from))
            return -1;
        // Marks are cleared only after their run is written. After a failure the rest stay marked
        // and the slot stays dirty, so another flush can go on from there.
        for (std::size_t p = page; p < end; ++p)
            s->dirtyPages[p] = 0;
        page = end;
    }
    s->fileLength = s->bytes.size();
    s->dirty = false;
    return 0;
}

int GixClose(GixContext& gix, int slot)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    const int result = GixFlush(gix, slot);
    // The remembered node is dropped, or GixLastFoundRect could answer from it for another file
    // opened later in the same slot.
    if (gix.currentSlot == slot) {
        gix.currentSlot = -1;
        gix.current.key = kGixNoCurrent;
    }
    // The slot is released even when the flush failed; the result is then the one sign of it.
    Release(*s);
    return result;
}

std::int64_t GixFileSize(const GixContext& gix, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= gix.slots.size())
        return kGixFailed;
    const GixSlot& s = gix.slots[slot];
    // Counts the bytes in memory, including nodes and blocks not yet flushed.
    return s.fd < 0 ? -1 : static_cast<std::int64_t>(s.bytes.size());
}

int GixWriteAuxBlock(GixContext& gix, int slot, std::span<const std::uint8_t> data)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    // Each call appends a new block and turns the auxiliary word to it; an earlier block keeps its
    // room in the file.
    const std::size_t offset = s->bytes.size();
    s->bytes.insert(s->bytes.end(), data.begin(), data.end());
    LePutU32(s->bytes, gix::AuxWordOffset(*s), static_cast<std::uint32_t>(offset));
    gix::MarkDirty(*s, gix::AuxWordOffset(*s), 4);
    if (!data.empty())
        gix::MarkDirty(*s, offset, data.size());
    return 0;
}

int GixReadAuxBlock(GixContext& gix, int slot, std::span<std::uint8_t> out)
{
    GixSlot* s = gix::OpenSlot(gix, slot);
    if (s == nullptr)
        return kGixFailed;
    const std::uint32_t offset = LeU32(s->bytes, gix::AuxWordOffset(*s));
    if (offset == 0)
        return 0;
    // The caller's span sets how much is read, so the caller must know the block's length.
    if (static_cast<std::uint64_t>(offset) + out.size() > s->bytes.size())
        return gix::Damaged(*s);
    std::copy_n(s->bytes.begin() + offset, out.size(), out.begin());
    return 1;
}
