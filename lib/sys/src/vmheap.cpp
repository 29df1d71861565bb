// The virtual-memory heap: block headers, first-fit allocation from a roving start, splitting,
// merging and resizing. See sys/vmheap.h for the invariants.
#include "sys/vmheap.h"

#include "messages/sys.h"
#include "qel/message.h"
#include "qel/shell.h"
#include "vmstate.h"

namespace {

// Manages one heap inside the virtual address space as adjoining blocks, each a 22-byte header
// followed by its data. The headers form a ring in address order through next and previous, with
// the last block pointing back to the first. Callers hold data addresses, while the functions work
// on header copies that vmgethdr fetches and vmputhdr must store again. vmalloc searches from the
// rover, vmfree joins a freed block with free neighbours, and vmrealloc builds on both.
constexpr std::uint32_t kSplitLimit = kVmBlockHeaderSize + kVmSplitSlack; // 54

void PutU32(std::byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::byte>(v >> (8 * i));
}

std::uint32_t GetU32(const std::byte* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::to_integer<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

/// The header address of a block's data address.
VmAddress HeaderOf(VmAddress address)
{
    return address - kVmBlockHeaderSize;
}

/// Splits the block at address so that it keeps need - header bytes (in use) and the rest becomes
/// a free block behind it. False when the swap space cannot hold the new header.
bool Split(VmBlockHeader& header, VmAddress address, std::uint32_t need)
{
    const VmAddress rest = address + need;
    // Only the remainder's header needs swap space, not its free data; asking first means that a
    // refusal changes no header.
    if (vmswapgrow(std::uint64_t{rest} + kVmBlockHeaderSize) < 0)
        return false;
    // Built before header changes, because it needs the old size and next. Splitting 1000 bytes
    // with need 122 keeps 100 and leaves 1000 - 122 = 878, the other 22 being the new header.
    VmBlockHeader remainder{header.next, address, header.size - need, true};
    const VmAddress oldNext = header.next;
    header.size = need - kVmBlockHeaderSize;
    header.free = false;
    header.next = rest;
    vmputhdr(address, header);
    vmputhdr(rest, remainder);
    VmBlockHeader after;
    if (oldNext == address) {
        // The block was alone in the heap: the remainder is both its next and its previous.
        header.previous = rest;
        vmputhdr(address, header);
        return true;
    }
    if (vmgethdr(after, oldNext)) {
        after.previous = rest;
        vmputhdr(oldNext, after);
    }
    return true;
}

/// Absorbs the free block behind h into h (which lies below it); moves the rover off it.
void AbsorbNext(VmState& vm, VmAddress h, VmBlockHeader& header, const VmBlockHeader& next)
{
    // The absorbed block's header becomes data, hence the added 22 bytes. Only the block beyond is
    // stored here; the caller must store header itself.
    const VmAddress absorbed = header.next;
    header.size += next.size + kVmBlockHeaderSize;
    header.next = next.next;
    if (next.next == h) {
        header.previous = h; // the two blocks were the whole heap
    } else {
        VmBlockHeader after;
        if (vmgethdr(after, next.next)) {
            after.previous = h;
            vmputhdr(next.next, after);
        }
    }
    if (vm.rover == absorbed)
        vm.rover = h;
}

/// Makes the swap space reach the end of the block at h, whose data is size bytes.
bool Backed(VmAddress h, std::uint32_t size)
{
    return vmswapgrow(std::uint64_t{h} + kVmBlockHeaderSize + size) >= 0;
}

} // namespace

// Writes each number low byte first whatever the host's byte order, with the signature at both
// ends so that damage to either edge is noticed.
std::array<std::byte, kVmBlockHeaderSize> VmBlockHeader::Encode() const
{
    std::array<std::byte, kVmBlockHeaderSize> bytes{};
    PutU32(&bytes[0], kVmBlockSignature);
    PutU32(&bytes[4], next);
    PutU32(&bytes[8], previous);
    PutU32(&bytes[12], size);
    bytes[16] = static_cast<std::byte>(free ? 1 : 0);
    bytes[17] = std::byte{0};
    PutU32(&bytes[18], kVmBlockSignature);
    return bytes;
}

bool VmBlockHeader::Decode(const std::array<std::byte, kVmBlockHeaderSize>& bytes, VmBlockHeader& header,
                           int& badSignature)
{
    // 1 stands for the leading signature, 2 for the trailing one; header is filled only when both
    // match.
    badSignature = GetU32(&bytes[0]) != kVmBlockSignature    ? 1
                   : GetU32(&bytes[18]) != kVmBlockSignature ? 2
                                                             : 0;
    if (badSignature != 0)
        return false;
    header.next = GetU32(&bytes[4]);
    header.previous = GetU32(&bytes[8]);
    header.size = GetU32(&bytes[12]);
    header.free = (std::to_integer<unsigned>(bytes[16]) | std::to_integer<unsigned>(bytes[17]) << 8) != 0;
    return true;
}

bool vmgethdr(VmBlockHeader& header, VmAddress address)
{
    std::array<std::byte, kVmBlockHeaderSize> bytes{};
    vmread(bytes.data(), address, kVmBlockHeaderSize);
    int bad = 0;
    if (VmBlockHeader::Decode(bytes, header, bad))
        return true;
    vmfatal(MsgText(bad == 1 ? kMsgVmBlockDamaged : kMsgVmBlock2Damaged), address, VmStop::Yes);
    return false;
}

void vmputhdr(VmAddress address, const VmBlockHeader& header)
{
    const auto bytes = header.Encode();
    vmwrite(address, bytes.data(), kVmBlockHeaderSize);
}

bool vmheapcreate(VmState& vm)
{
    const VmAddress start = vm.heapStart;
    const std::uint64_t size = vm.SpaceBytes() - start - kVmBlockHeaderSize;
    // One free block covers the whole heap and is its own next and previous, the smallest form of
    // the ring.
    vmputhdr(start, VmBlockHeader{start, start, static_cast<std::uint32_t>(size), true});
    vm.rover = start;
    return !VmFaulted();
}

VmAddress vmalloc(std::uint32_t n)
{
    if (VmFaulted())
        return 0;
    VmState* vm = Vm();
    if (vm == nullptr) {
        vmfatal(MsgText(kMsgVmAllocBeforeInit), 0, VmStop::Yes);
        return 0;
    }
    // 64 bits keep a size near the 32-bit limit from wrapping to a small need.
    const std::uint64_t need = std::uint64_t{n} + kVmBlockHeaderSize;
    VmAddress h = vm->rover;
    do {
        VmBlockHeader header;
        if (!vmgethdr(header, h))
            return 0;
        if (header.free && header.size >= need) {
            // For n = 100, blocks of 122 to 154 bytes are handed over whole; from 155 on they are
            // split, leaving at least 33 bytes of free data.
            if (header.size <= std::uint64_t{n} + kSplitLimit) {
                if (!Backed(h, header.size))
                    return 0;
                header.free = false;
                vmputhdr(h, header);
            } else if (!Split(header, h, static_cast<std::uint32_t>(need))) {
                return 0;
            }
            // The rover moves on only when its own block is taken, and vmfree pulls it back to a
            // lower freed block, so no free block is left below it.
            if (h == vm->rover)
                vm->rover = header.next;
            if (VmFaulted())
                return 0;
            if (ShellDebugLevel() != 0)
                vmset(h + kVmBlockHeaderSize, std::byte{kVmFillNew}, n);
            return h + kVmBlockHeaderSize;
        }
        h = header.next;
    } while (h != vm->rover);
    return 0;
}

void vmfree(VmAddress address)
{
    VmState* vm = Vm();
    if (address == 0 || vm == nullptr || VmFaulted())
        return;
    VmAddress h = HeaderOf(address);
    VmBlockHeader header;
    if (!vmgethdr(header, h))
        return;
    header.free = true;
    VmBlockHeader neighbour;
    // The first block's previous is the last block, which lies above it, and a lone block is its
    // own previous; the comparison keeps both from being merged here. The test of next below does
    // the same at the other end.
    if (header.previous < h && vmgethdr(neighbour, header.previous) && neighbour.free) {
        const VmAddress previous = header.previous;
        AbsorbNext(*vm, previous, neighbour, header);
        h = previous;
        header = neighbour;
    }
    if (header.next > h && vmgethdr(neighbour, header.next) && neighbour.free)
        AbsorbNext(*vm, h, header, neighbour);
    vmputhdr(h, header);
    if (h < vm->rover)
        vm->rover = h;
}

VmAddress vmrealloc(VmAddress address, std::uint32_t n)
{
    if (address == 0)
        return vmalloc(n);
    VmState* vm = Vm();
    if (VmFaulted() || vm == nullptr)
        return address;
    const VmAddress h = HeaderOf(address);
    VmBlockHeader header;
    if (!vmgethdr(header, h))
        return 0;
    const std::uint32_t s = header.size;
    if (n <= s) {
        // A surplus of 54 bytes or less stays with the block. A larger one is split off and passed
        // through vmfree, which joins it with a free block behind.
        if (std::uint64_t{n} + kSplitLimit < s) {
            if (!Split(header, h, n + kVmBlockHeaderSize))
                return 0;
            vmfree(header.next + kVmBlockHeaderSize);
        }
        return address;
    }
    VmBlockHeader next;
    if (header.next > h && vmgethdr(next, header.next) && next.free &&
        std::uint64_t{s} + next.size + kVmBlockHeaderSize >= n) {
        // With s = 100 and a free neighbour of 200 the joined size is 322; n = 250 then splits it
        // again and leaves 50 free bytes.
        const std::uint32_t joined = s + next.size + kVmBlockHeaderSize;
        const bool splits = std::uint64_t{n} + kSplitLimit < joined;
        // Make room first, so that the block is never joined without swap space behind it.
        if (!Backed(h, splits ? n + kVmBlockHeaderSize : joined))
            return 0;
        AbsorbNext(*vm, h, header, next);
        vmputhdr(h, header);
        if (splits && Split(header, h, n + kVmBlockHeaderSize))
            vmfree(header.next + kVmBlockHeaderSize);
        return address;
    }
    const VmAddress moved = vmalloc(n);
    if (moved == 0)
        return 0;
    // The old block is freed only after the copy has succeeded; on failure it stays valid and the
    // new one is given back.
    if (vmmove(moved, address, s) == 0) {
        vmfree(moved);
        return 0;
    }
    vmfree(address);
    return moved;
}
