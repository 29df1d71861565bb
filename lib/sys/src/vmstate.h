// The state of the one virtual memory of the process, shared by the paging, swap-file and heap
// sources. vminit creates it and vmswapclose destroys it, so that each run (and each test) starts
// clean. See sys/vmpage.h for the invariants.
#pragma once

#include "qel/message.h"
#include "sys/vmpage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr std::uint16_t kVmNoFrame = 0xFFFF;
inline constexpr std::uint32_t kVmNoPage = 0xFFFFFFFF;

/// One frame of the recency list (also the two sentinels behind the frames).
struct VmFrame
{
    std::uint32_t previous = 0;
    std::uint32_t next = 0;
    std::uint32_t page = kVmNoPage;
    bool dirty = false;
};

/// One file of the swap-file table: a swap file or a mapped file.
struct SwapFileEntry
{
    int handle = -1;
    std::uint32_t firstPage = 0;
    std::uint32_t pages = 0;
    /// For a swap file before it is opened: the directory it goes to; afterwards its path.
    std::string name;
    dev_t fileSystem = 0;
    bool readOnly = false;
    /// A mapped existing file: never grown, written or removed.
    bool fixed = false;
    bool opened = false;
};

/// Counts of page transfers, for tests and benchmarks.
struct VmStats
{
    std::uint64_t pageReads = 0;
    std::uint64_t pageWrites = 0;
};

/// Anonymous memory for the frames: one run of page-sized buffers that stay in place; pages of
/// it are committed by the system only when first touched.
class FrameMemory
{
public:
    FrameMemory() = default;
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;
    ~FrameMemory();

    bool Reserve(std::size_t bytes);
    std::byte* At(std::size_t offset) const { return base_ + offset; }

private:
    std::byte* base_ = nullptr;
    std::size_t bytes_ = 0;
};

struct VmState
{
    std::uint32_t pageSize = 0;
    int pageShift = 0;
    std::uint32_t frameCount = 0;
    FrameMemory frames;
    std::vector<VmFrame> frameTable; // frameCount frames, then the tail and the head sentinel
    std::vector<std::uint16_t> pageTable;

    std::vector<SwapFileEntry> swapFiles; // named entries; the first `opened` of them are in use
    std::size_t swapInUse = 0;
    std::uint32_t totalPages = 0;
    std::uint32_t mappedPages = 0;
    VmAddress heapStart = 0;
    VmAddress readOnlyLimit = 0;
    std::string stem;

    VmAddress rover = 0;
    VmStats stats;

    std::uint32_t Tail() const { return frameCount; }
    std::uint32_t Head() const { return frameCount + 1; }
    std::uint64_t SpaceBytes() const { return std::uint64_t{kVmSpacePages} * pageSize; }
};

/// The current run's state; null before vminit and after vmswapclose.
VmState* Vm();

/// Ends the run: drops the state and clears the fault state (after the files are closed).
void VmDestroyState();

/// Brings a page into a frame (reading it from its swap file when it is not resident) and returns
/// the frame's memory; with write the frame is marked dirty. Null for a page beyond the space.
std::byte* vmpagein(std::uint32_t page, bool write);

/// Makes every frame that holds no page hold the next page after the mapped files, without reading.
void vmframesassign(VmState& vm);

/// Transfers of one page between a frame and the swap-file table (in vmswap.cpp).
void vmswapread(VmState& vm, std::uint32_t page, std::byte* frame);
void vmswapwrite(VmState& vm, std::uint32_t page, const std::byte* frame);

/// Names the swap files not yet opened: one per file system of the directory list (in vmswap.cpp).
void vmswapnames(std::string_view list, std::string_view stem);

/// Writes the first heap block: one free block from the heap start to the end of the space
/// (in vmheap.cpp).
bool vmheapcreate(VmState& vm);

/// Makes the swap space hold bytes of virtual space; 0, or negative when it cannot (in vmswap.cpp).
int vmswapgrow(std::uint64_t bytes);

/// Test access to the transfer counters and residency of the current run.
VmStats VmStatsNow();
bool VmPageResident(std::uint32_t page);
