// The heap of the main file and the writes of its header, directory and kind word.
//
// A block that must grow moves to the end of the heap unless it is the last block; a write that
// fails gives back only the bytes that it appended, so no other block is ever cut off, and a block
// that grows in place writes its new tail before it touches its old bytes.
#include "gfinternal.h"
#include "qel/error.h"

namespace {

} // namespace

namespace gfe {

int Damaged(const std::string& path)
{
    ErrSet(kErrDamaged, path, ErrArgKind::FileName);
    return -2;
}

bool HeapStore(GeoFileSet& set, HeapRef& ref, std::span<const std::uint8_t> data)
{
    GeoHeaderRecord& h = set.header;
    const std::size_t n = data.size();
    if (n == 0) {
        ref = HeapRef{};
        set.headerChanged = true;
        return true;
    }
    if (n >= kHeapRefFailed) {
        ERR_INTERNAL(kErrWarning, "heap block too long");
        return false;
    }
    const HeapRef old = ref.length == kHeapRefFailed ? HeapRef{} : ref;
    const std::uint64_t oldEnd = h.heapEnd;
    // A reference into the head or past the heap's end was read from a damaged file: writing
    // through it would overwrite the header or a block appended later.
    if (old.length != 0 && (old.offset < kGeoHeadSize || old.offset + std::uint64_t{old.length} > oldEnd)) {
        Damaged(set.mainPath);
        return false;
    }
    std::uint64_t offset = old.offset;
    std::uint32_t abandoned = 0;
    std::size_t keep = 0; // bytes written over the old block's own bytes
    if (n > old.length) {
        if (old.length != 0 && old.offset + static_cast<std::uint64_t>(old.length) == oldEnd) {
            keep = old.length;
        } else {
            offset = oldEnd;
            abandoned = old.length;
        }
    } else {
        keep = n;
        abandoned = static_cast<std::uint32_t>(old.length - n);
    }
    if (offset + n > 0xFFFFFFFFull) {
        errno = ENOSPC;
        gf::RecordSystemError(set.mainPath);
        return false;
    }
    if (n > keep && !set.main.Write(offset + keep, data.subspan(keep))) {
        set.main.Truncate(std::max(offset + keep, oldEnd));
        return false;
    }
    if (keep > 0 && !set.main.Write(offset, data.first(keep)))
        return false;
    ref = HeapRef{static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(n)};
    h.heapEnd = static_cast<std::uint32_t>(std::max<std::uint64_t>(oldEnd, offset + n));
    h.abandoned += abandoned;
    set.headerChanged = true;
    return true;
}

namespace {

/// Whether a reference can lie in the heap; an unsound one can only come from a damaged file.
bool HeapRefSound(const GeoFileSet& set, HeapRef ref)
{
    return ref.offset >= kGeoHeadSize && ref.length != kHeapRefFailed &&
           ref.offset + static_cast<std::uint64_t>(ref.length) <= set.header.heapEnd;
}

} // namespace

std::optional<std::span<const std::uint8_t>> HeapView(const GeoFileSet& set, HeapRef ref,
                                                      std::vector<std::uint8_t>& scratch)
{
    if (ref.length != 0 && HeapRefSound(set, ref))
        if (const auto view = set.main.View(ref.offset, ref.length); !view.empty())
            return view;
    if (!HeapRead(set, ref, scratch))
        return std::nullopt;
    return std::span<const std::uint8_t>(scratch);
}

bool HeapRead(const GeoFileSet& set, HeapRef ref, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (ref.length == 0)
        return true;
    if (!HeapRefSound(set, ref)) {
        Damaged(set.mainPath);
        return false;
    }
    out.resize(ref.length);
    return set.main.Read(ref.offset, out);
}

bool WriteKind(gf::File& file, std::uint16_t kind)
{
    std::array<std::uint8_t, 2> bytes{};
    LePutU16(bytes, 0, kind);
    return file.Write(kGeoKindOffset, bytes);
}

bool MarkChanged(GeoFileSet& set)
{
    set.written = true;
    const auto kind =
        static_cast<std::uint16_t>(set.indexStale ? GeoKindWord::ChangedStale : GeoKindWord::Changed);
    return WriteKind(set.main, kind);
}

bool WriteDirectory(GeoFileSet& set)
{
    GeoHeaderRecord& h = set.header;
    std::vector<std::uint8_t> bytes = GeoEncodeDirectory(set.dir, set.subLayerCount);
    std::vector<std::uint8_t> full = bytes;
    full.resize(kGeoDirBlockSize, 0);
    HeapRef& ref = h.slots[static_cast<int>(GeoSlot::Directory)];
    if (HeapStore(set, ref, full)) {
        h.flags |= kGeoDirFullSize;
        set.dirChanged = false;
        return true;
    }
    // Without room for the full block, the old block still serves when it holds every entry.
    if ((h.flags & kGeoDirFullSize) == 0 && ref.length >= bytes.size() && ref.length != 0) {
        std::vector<std::uint8_t> fit = bytes;
        fit.resize(ref.length, 0);
        if (HeapStore(set, ref, fit)) {
            set.dirChanged = false;
            return true;
        }
    }
    return false;
}

bool WriteHeader(GeoFileSet& set)
{
    GeoHeaderRecord& h = set.header;
    h.version2 = kGeoVersion;
    h.written = GeoStampNow();
    h.subLayerCount = set.subLayerCount;
    const auto bytes = GeoEncodeHeader(h);
    if (!set.main.Write(kGeoHeaderOffset, bytes))
        return false;
    set.headerChanged = false;
    return true;
}

int SubLayerOf(const GeoFileSet& set, LayerId layer)
{
    if (!layer.Valid())
        return -1;
    for (int i = 0; i < set.subLayerCount; ++i)
        if (set.layers[i] == layer && !set.dir[i].name.empty())
            return i;
    return -1;
}

} // namespace gfe
