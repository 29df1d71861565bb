// Paged virtual memory: one flat space of 32-bit addresses (VmAddress) cut into pages, of which a
// fixed number of page frames is held in memory; the other pages live in swap files or, for
// mapped files, in the files themselves.
//
// Invariants: the space has kVmSpacePages pages and nothing lies beyond them; a page is held by at
// most one frame, and the page table and the frames' page words agree; frames form one recency
// list, most recently used first, and replacement takes the least recently used frame; a dirty
// frame is written to its swap file before it is reused. Swap files are created exclusively with
// unique names, are locked while open, and are removed at shutdown, so two running programs never
// share one and none remains afterwards.
//
// The fault state: the first virtual-memory fault (a swap page that cannot be read or written, a
// page that lies in no swap file, a damaged heap block, a write into the read-only range) is
// shown once and sets it for the rest of the run. From then on reads go on, but writes, fills and
// allocations are dropped, so whatever virtual memory holds may be incomplete. Every caller that
// stores state taken from virtual memory into a file (workspace and settings writers, table side
// files, index builds, the key-bucket and edit-store files, vmtofile) must check VmFaulted() before
// it commits the file and fail instead of storing damaged state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// A byte address in the virtual space; for heap blocks 0 means "none".
using VmAddress = std::uint32_t;

/// The space has this many pages, whatever the page size.
inline constexpr std::uint32_t kVmSpacePages = 32500;
/// The page size taken when the requested one is not a power of two from 1024 to 16384.
inline constexpr std::uint32_t kVmDefaultPageSize = 2048;
/// Bounds of the frame count; requests outside are moved inside.
inline constexpr std::uint32_t kVmMinFrames = 16;
inline constexpr std::uint32_t kVmMaxFrames = 16250;
/// At most this many swap-file table entries, mapped files included.
inline constexpr int kVmMaxSwapFiles = 10;
/// Bytes that always stay free on the file system of a swap file.
inline constexpr std::uint64_t kVmSwapReserve = 102400;

/// Sets the page size (see kVmDefaultPageSize) and the frame count (moved into [kVmMinFrames,
/// kVmMaxFrames]) and sets up empty frames and page table. False when the frames cannot be had;
/// the start-up then stops. Calling it again first shuts the previous run down.
bool vminit(std::uint32_t pageSize, std::uint32_t frames);

/// Maps an existing file into the space, after vminit and before vmswapinit. The file is opened
/// read-only under a shared lock and is never written, grown or removed. Returns the address of
/// the file's byte at offset, or 0 when the table is full, the file cannot be opened or locked,
/// is empty, or offset lies at or beyond its end. With readOnly, writes below the end of a run of
/// read-only mappings that starts at address 0 are faults.
VmAddress vmmapfile(const std::string& path, std::uint32_t offset, bool readOnly);

/// Names the swap files (one per file system of the ';'-separated directory list; see swapdir.h),
/// makes the first heap pages resident, makes room for the first heap block and writes it as one
/// free block that reaches the end of the space. False when no swap space can be made; the
/// start-up then stops.
bool vmswapinit(std::string_view directoryList, std::string_view stem);

/// Closes every file of the table, removes the swap files (mapped files stay) and releases the
/// frames and tables. Safe to call more than once. The fault state is cleared for the next run.
void vmswapclose();

/// True once a virtual-memory fault has been reported in this run (see above).
bool VmFaulted();

/// The page size and shift of the current run (0 before vminit).
std::uint32_t VmPageSize();
int VmPageShift();

/// The number of frames obtained by vminit (0 before it).
std::uint32_t VmFrameCount();

/// The address at which the virtual-memory heap begins: behind the last mapped file, 0 when none.
VmAddress VmHeapStart();

/// A pointer to the byte at address inside its frame, valid until the next paging call. available
/// receives min(wanted, the bytes from the address to the end of its page). With write, the page
/// is marked dirty. Null, with available 0, before vminit or for an address beyond the space.
std::byte* vmmap(VmAddress address, bool write, std::uint32_t wanted, std::uint32_t& available);

/// Reports the read-only fault when address lies in the read-only range; the write that follows
/// goes ahead (later ones are dropped by the fault state).
void vmcheckwrite(VmAddress address);

/// Whether a fault report is followed by the program's fatal stop.
enum class VmStop : bool
{
    No = false,
    Yes = true,
};

/// Reports a fault whose text is a format with one address (printf "%lx" or "%ld"): shows it in a
/// stop box unless a fault was reported already, then, with VmStop::Yes, runs the fatal stop; in
/// every case sets the fault state.
void vmfatal(std::string_view format, VmAddress address, VmStop stop);

/// Reports a fault in the "VM Abort" box unless one was reported already, then runs the fatal
/// stop, and sets the fault state.
void vmabort(std::string_view text);

/// Installs what a fault report runs after its box (the shell's fatal error 2); returns the
/// previous one. None installed: the box alone.
std::function<void()> VmSetFatalStop(std::function<void()> stop);
