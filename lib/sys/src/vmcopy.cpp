// Copies between ordinary memory and virtual memory, inside virtual memory, and between files and
// virtual memory; every one goes through the page map a page at a time. See sys/vmheap.h.
#include "platform/fileio.h"
#include "sys/vmheap.h"
#include "vmstate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Moves bytes between memory, virtual addresses and file handles. vmread, vmwrite and vmset walk a
// range by asking vmmap for at most one page at a time; the moves and the virtual-memory file
// transfers go through vmread and vmwrite with a work buffer of at most 16384 bytes. A mapped
// pointer is used up before the next vmmap call, because that call may give its frame to another
// page. Once the fault flag is set, writes are dropped while reads go on, so vmtofile tests the
// flag itself.
constexpr std::uint32_t kMaxWorkBuffer = 16384;
constexpr std::uint32_t kMinWorkBuffer = 16;

/// Copies a range that lies above its source in chunks from the end backwards.
bool MoveChunks(VmAddress destination, VmAddress source, std::uint32_t count, bool backwards)
{
    // With a 16384-byte buffer, 40000 bytes go backwards at offsets 23616, 7232 and 0, the last
    // chunk being 7232 bytes long. Each chunk is read whole before it is written, so overlap
    // inside a chunk does no harm.
    std::uint32_t size = 0;
    const auto buffer = MemAllocUpTo(count, size);
    if (!buffer)
        return count == 0;
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t chunk = std::min(count - done, size);
        const std::uint32_t offset = backwards ? count - done - chunk : done;
        vmread(buffer.get(), source + offset, chunk);
        vmwrite(destination + offset, buffer.get(), chunk);
        done += chunk;
    }
    return true;
}

} // namespace

void vmread(void* destination, VmAddress address, std::uint32_t length)
{
    auto* out = static_cast<std::byte*>(destination);
    while (length > 0) {
        std::uint32_t available = 0;
        const std::byte* p = vmmap(address, false, length, available);
        if (p == nullptr) {
            std::memset(out, 0, length);
            return;
        }
        std::memcpy(out, p, available);
        out += available;
        address += available;
        length -= available;
    }
}

void vmwrite(VmAddress address, const void* source, std::uint32_t length)
{
    if (VmFaulted() || length == 0)
        return;
    // This only reports: the write that trips it is still carried out, while the fault it sets
    // stops later ones.
    vmcheckwrite(address);
    const auto* in = static_cast<const std::byte*>(source);
    while (length > 0) {
        std::uint32_t available = 0;
        std::byte* p = vmmap(address, true, length, available);
        if (p == nullptr)
            return;
        std::memcpy(p, in, available);
        in += available;
        address += available;
        length -= available;
    }
}

void vmset(VmAddress address, std::byte value, std::uint32_t count)
{
    if (VmFaulted() || count == 0)
        return;
    vmcheckwrite(address);
    while (count > 0) {
        std::uint32_t available = 0;
        std::byte* p = vmmap(address, true, count, available);
        if (p == nullptr)
            return;
        std::memset(p, std::to_integer<int>(value), available);
        address += available;
        count -= available;
    }
}

VmAddress vmmove(VmAddress destination, VmAddress source, std::uint32_t count)
{
    // When the target starts inside the source range, copying forwards would overwrite source
    // bytes not yet read. Success returns the address just past the copy, whereas vmmovedown
    // returns its start.
    if (destination > source && destination - source < count)
        return vmmovedown(destination, source, count) == 0 ? 0 : destination + count;
    return MoveChunks(destination, source, count, false) ? destination + count : 0;
}

VmAddress vmmovedown(VmAddress destination, VmAddress source, std::uint32_t count)
{
    return MoveChunks(destination, source, count, true) ? destination : 0;
}

MemBlock MemAllocUpTo(std::uint32_t wanted, std::uint32_t& size)
{
    // At least 1, so an empty request still asks for a real size. Each failure halves the size
    // until one of 16 bytes or less has failed too; callers must work with the size handed back.
    size = std::max(std::min(wanted, kMaxWorkBuffer), 1u);
    while (true) {
        MemBlock buffer(static_cast<std::byte*>(MemAlloc(size)));
        if (buffer || size <= kMinWorkBuffer)
            return buffer;
        size /= 2;
    }
}

std::int64_t FileReadAt(int handle, std::uint64_t offset, std::uint32_t count, void* buffer)
{
    struct stat info;
    if (fstat(handle, &info) != 0)
        return -1;
    // An offset equal to the file size passes and reads 0 bytes; only one beyond it is an error.
    if (offset > static_cast<std::uint64_t>(info.st_size)) {
        errno = ENOSPC;
        return -1;
    }
    auto* out = static_cast<std::byte*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = pread(handle, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::int64_t FileWriteAt(int handle, std::uint64_t offset, std::uint32_t count, const void* buffer)
{
    return FileIoWriteAllAt(handle, buffer, count, offset) == 0 ? std::int64_t{count} : -1;
}

// Reads from the handle's current position and advances it. The count returned is short at end of
// file and 0 when no buffer can be had; a read error gives -1 even if earlier chunks were already
// stored.
std::int64_t vmfromfile(int handle, VmAddress address, std::uint32_t count)
{
    std::uint32_t size = 0;
    const auto buffer = MemAllocUpTo(count, size);
    if (!buffer)
        return 0;
    std::int64_t total = 0;
    while (static_cast<std::uint64_t>(total) < count) {
        const std::uint32_t chunk = std::min<std::uint32_t>(count - static_cast<std::uint32_t>(total), size);
        ssize_t n;
        do
            n = read(handle, buffer.get(), chunk);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        vmwrite(address + static_cast<std::uint32_t>(total), buffer.get(), static_cast<std::uint32_t>(n));
        total += n;
    }
    return total;
}

std::int64_t vmtofile(int handle, VmAddress address, std::uint32_t count)
{
    if (VmFaulted())
        return -1;
    std::uint32_t size = 0;
    const auto buffer = MemAllocUpTo(count, size);
    if (!buffer)
        return 0;
    std::uint32_t total = 0;
    while (total < count) {
        const std::uint32_t chunk = std::min(count - total, size);
        vmread(buffer.get(), address + total, chunk);
        if (FileIoWriteAll(handle, buffer.get(), chunk) != 0)
            return -1;
        total += chunk;
    }
    // vmread fills with zeros when mapping fails, so the file may hold wrong bytes by now; this
    // second test turns that into a failure.
    return VmFaulted() ? -1 : total;
}
