// Page frames, the page table and least-recently-used replacement; the fault state and its
// reports. See sys/vmpage.h for the contract and the invariants.
#include "messages/sys.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "vmstate.h"

#include <algorithm>
#include <bit>
#include <sys/mman.h>
#include <utility>

namespace {

// Keeps recently used pages in a fixed set of frames and swaps the others in and out on demand.
// vmmap splits an address into page and offset, and vmpagein finds the page's frame through the
// page table or takes over the least recent one. The frame table doubles as a list linked by
// recency, most recent after the head entry. One state object and one fault flag serve all
// callers; the flag, once set, stays until vminit or VmDestroyState clears it.
std::unique_ptr<VmState> gVm;
bool gFaulted = false;

constexpr std::uint32_t kMinPageSize = 1024;
constexpr std::uint32_t kMaxPageSize = 16384;

std::uint32_t ValidPageSize(std::uint32_t requested)
{
    // A bad size falls back to the default, not to the nearest valid one. It must be a power of
    // two because vmmap splits addresses with a shift and a mask.
    const bool valid =
        requested >= kMinPageSize && requested <= kMaxPageSize && std::has_single_bit(requested);
    return valid ? requested : kVmDefaultPageSize;
}

std::uint32_t ValidFrameCount(std::uint32_t requested)
{
    return std::clamp(requested, kVmMinFrames, kVmMaxFrames);
}

void Unlink(VmState& vm, std::uint32_t f)
{
    // The head and tail entries hold no page, so a real frame has a neighbour on both sides and no
    // end case is needed.
    VmFrame& frame = vm.frameTable[f];
    vm.frameTable[frame.previous].next = frame.next;
    vm.frameTable[frame.next].previous = frame.previous;
}

void LinkAfterHead(VmState& vm, std::uint32_t f)
{
    const std::uint32_t head = vm.Head();
    const std::uint32_t first = vm.frameTable[head].next;
    vm.frameTable[f].previous = head;
    vm.frameTable[f].next = first;
    vm.frameTable[first].previous = f;
    vm.frameTable[head].next = f;
}

/// Links every frame into the recency list in frame order, all empty and clean.
void ResetFrames(VmState& vm)
{
    const std::uint32_t head = vm.Head(), tail = vm.Tail();
    vm.frameTable.assign(vm.frameCount + 2, VmFrame{});
    vm.frameTable[head] = {head, tail, kVmNoPage, false};
    vm.frameTable[tail] = {head, tail, kVmNoPage, false};
    // Each goes directly after the head, so counting down leaves frame 0 most recent and the last
    // frame first to be taken.
    for (std::uint32_t f = vm.frameCount; f-- > 0;)
        LinkAfterHead(vm, f);
    vm.pageTable.assign(kVmSpacePages, kVmNoFrame);
}

std::byte* FrameMemoryOf(const VmState& vm, std::uint32_t f)
{
    return vm.frames.At(std::size_t{f} * vm.pageSize);
}

/// Frees the least recently used frame for a new page, writing its old page back when dirty.
std::uint32_t TakeLeastRecent(VmState& vm)
{
    // The frame stays in the list; vmpagein moves it to the front once the new page is in.
    const std::uint32_t f = vm.frameTable[vm.Tail()].previous;
    VmFrame& frame = vm.frameTable[f];
    if (frame.page != kVmNoPage) {
        vm.pageTable[frame.page] = kVmNoFrame;
        if (frame.dirty)
            vmswapwrite(vm, frame.page, FrameMemoryOf(vm, f));
        frame.dirty = false;
        frame.page = kVmNoPage;
    }
    return f;
}

} // namespace

FrameMemory::~FrameMemory()
{
    if (base_ != nullptr)
        munmap(base_, bytes_);
}

bool FrameMemory::Reserve(std::size_t bytes)
{
    void* p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    base_ = static_cast<std::byte*>(p);
    bytes_ = bytes;
    return true;
}

VmState* Vm()
{
    return gVm.get();
}

bool VmFaulted()
{
    return gFaulted;
}

std::uint32_t VmPageSize()
{
    return gVm ? gVm->pageSize : 0;
}

int VmPageShift()
{
    return gVm ? gVm->pageShift : 0;
}

std::uint32_t VmFrameCount()
{
    return gVm ? gVm->frameCount : 0;
}

VmAddress VmHeapStart()
{
    return gVm ? gVm->heapStart : 0;
}

bool vminit(std::uint32_t pageSize, std::uint32_t frames)
{
    if (gVm)
        vmswapclose();
    auto vm = std::make_unique<VmState>();
    vm->pageSize = ValidPageSize(pageSize);
    vm->pageShift = std::countr_zero(vm->pageSize);
    vm->frameCount = ValidFrameCount(frames);
    // The new state is installed only after its memory is reserved, so a failure leaves no
    // half-built one behind.
    if (!vm->frames.Reserve(std::size_t{vm->frameCount} * vm->pageSize))
        return false;
    ResetFrames(*vm);
    gVm = std::move(vm);
    gFaulted = false;
    return true;
}

void VmDestroyState()
{
    gVm.reset();
    gFaulted = false;
}

void vmframesassign(VmState& vm)
{
    // Empty frames are given consecutive pages from here on without a swap read.
    std::uint32_t next = vm.mappedPages;
    for (std::uint32_t f = 0; f < vm.frameCount && next < kVmSpacePages; ++f) {
        VmFrame& frame = vm.frameTable[f];
        if (frame.page != kVmNoPage || vm.pageTable[next] != kVmNoFrame)
            continue;
        frame.page = next;
        vm.pageTable[next] = static_cast<std::uint16_t>(f);
        ++next;
    }
}

std::byte* vmpagein(std::uint32_t page, bool write)
{
    VmState* vm = gVm.get();
    if (vm == nullptr || page >= kVmSpacePages)
        return nullptr;
    std::uint32_t f = vm->pageTable[page];
    if (f == kVmNoFrame) {
        f = TakeLeastRecent(*vm);
        // Must follow the write-back in TakeLeastRecent, since it overwrites the same memory.
        vmswapread(*vm, page, FrameMemoryOf(*vm, f));
        vm->pageTable[page] = static_cast<std::uint16_t>(f);
        vm->frameTable[f].page = page;
    }
    if (write)
        vm->frameTable[f].dirty = true;
    Unlink(*vm, f);
    LinkAfterHead(*vm, f);
    // The pointer holds only until the frame is given to another page; being most recent, this
    // frame is now last in line for that.
    return FrameMemoryOf(*vm, f);
}

std::byte* vmmap(VmAddress address, bool write, std::uint32_t wanted, std::uint32_t& available)
{
    available = 0;
    VmState* vm = gVm.get();
    if (vm == nullptr)
        return nullptr;
    std::byte* frame = vmpagein(address >> vm->pageShift, write);
    if (frame == nullptr) {
        vmabort(MsgText(kMsgVmUninitializedPage));
        return nullptr;
    }
    // With 4096-byte pages, address 10000 is page 2, offset 1808; of 5000 bytes wanted, 2288 are
    // available and the caller maps again for the rest.
    const std::uint32_t offset = address & (vm->pageSize - 1);
    available = std::min(wanted, vm->pageSize - offset);
    return frame + offset;
}

void vmcheckwrite(VmAddress address)
{
    const VmState* vm = gVm.get();
    // A limit of 0 switches the check off.
    if (vm != nullptr && vm->readOnlyLimit != 0 && address < vm->readOnlyLimit)
        vmfatal(MsgText(kMsgVmReadOnlyWritten), address, VmStop::No);
}

// The function-local static is built on first use, so a handler can be set even during another
// file's static initialisation.
std::function<void()>& FatalStop()
{
    static std::function<void()> stop;
    return stop;
}

void vmfatal(std::string_view format, VmAddress address, VmStop stop)
{
    if (gFaulted)
        return;
    // Set before the box opens, so faults raised while the box or the handler runs return at once
    // and only the first is reported.
    gFaulted = true;
    ErrFatalBox(MsgFormat(format, address));
    if (stop == VmStop::Yes && FatalStop())
        FatalStop()();
}

void vmabort(std::string_view text)
{
    if (gFaulted)
        return;
    gFaulted = true;
    MsgBox(WindowHandle{}, std::string(text), MsgText(kMsgVmAbortCaption),
           MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    if (FatalStop())
        FatalStop()();
}

// Hands back the previous handler so that a caller can restore it.
std::function<void()> VmSetFatalStop(std::function<void()> stop)
{
    return std::exchange(FatalStop(), std::move(stop));
}

VmStats VmStatsNow()
{
    return gVm ? gVm->stats : VmStats{};
}

// Loads nothing and leaves the recency order alone, so asking does not change which page is
// replaced next.
bool VmPageResident(std::uint32_t page)
{
    return gVm && page < kVmSpacePages && gVm->pageTable[page] != kVmNoFrame;
}
