// The swap-file table: swap files and mapped files, page transfers, growth of the swap space,
// and the start and end of a virtual-memory run. See sys/vmpage.h for the contract.
//
// Entries cover consecutive page ranges in table order: an entry's first page is the total page
// count when it is opened or mapped. A swap file is created exclusively under a unique name and
// locked, grows in whole pages whose disk space is reserved at once (so a later page write cannot
// meet a full disk), and is removed when the run ends.
#include "messages/sys.h"
#include "pathutil.h"
#include "platform/fileio.h"
#include "qel/message.h"
#include "sys/swapdir.h"
#include "sys/syserror.h"
#include "sys/vmheap.h"
#include "vmstate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSwapExtension = ".$$v";
/// vmswapopen's result when no further swap file can be had.
constexpr int kNoMoreSwapFiles = -16;
/// vmswapgrow's result after a write fault.
constexpr int kGrowFault = -1;

SwapFileEntry* EntryOfPage(VmState& vm, std::uint32_t page)
{
    for (std::size_t i = 0; i < vm.swapInUse; ++i) {
        SwapFileEntry& e = vm.swapFiles[i];
        if (e.pages > 0 && page >= e.firstPage && page - e.firstPage < e.pages)
            return &e;
    }
    return nullptr;
}

off_t PageOffset(const VmState& vm, const SwapFileEntry& e, std::uint32_t page)
{
    return static_cast<off_t>(page - e.firstPage) * vm.pageSize;
}

/// Reads the whole page, or what a mapped file still holds of it (the rest reads as zeros).
bool ReadPage(const VmState& vm, const SwapFileEntry& e, std::uint32_t page, std::byte* frame)
{
    std::uint32_t done = 0;
    const off_t start = PageOffset(vm, e, page);
    while (done < vm.pageSize) {
        const ssize_t n = pread(e.handle, frame + done, vm.pageSize - done, start + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    if (done < vm.pageSize && !e.fixed)
        return false;
    std::memset(frame + done, 0, vm.pageSize - done);
    return true;
}

bool WritePage(const VmState& vm, const SwapFileEntry& e, std::uint32_t page, const std::byte* frame)
{
    if (e.fixed)
        return false;
    const off_t start = PageOffset(vm, e, page);
    return FileIoWriteAllAt(e.handle, frame, vm.pageSize, static_cast<std::uint64_t>(start)) == 0;
}

void ReportNoMoreSwapFiles()
{
    ErrSet(kErrNoMoreSwapFiles, MsgText(kMsgNoMoreSwapFiles), ErrArgKind::Text);
}

/// Opens the next named entry as a new swap file; 0, or kNoMoreSwapFiles with error 405 pending.
int vmswapopen(VmState& vm)
{
    while (vm.swapInUse < vm.swapFiles.size()) {
        SwapFileEntry& e = vm.swapFiles[vm.swapInUse++];
        e.firstPage = vm.totalPages;
        e.pages = 0;
        CreatedFile file = CreateUniqueFile(e.name, vm.stem, kSwapExtension);
        if (file.handle < 0)
            continue;
        if (!LockFile(file.handle, true)) {
            close(file.handle);
            unlink(file.path.c_str());
            continue;
        }
        e.handle = file.handle;
        e.name = file.path;
        e.opened = true;
        return 0;
    }
    ReportNoMoreSwapFiles();
    return kNoMoreSwapFiles;
}

/// Pages the file system of an open swap file can still give, keeping kVmSwapReserve free.
std::int64_t PagesAvailable(const VmState& vm, const SwapFileEntry& e)
{
    const std::uint64_t available = PathDiskFree(e.name);
    if (available <= kVmSwapReserve)
        return 0;
    return static_cast<std::int64_t>((available - kVmSwapReserve) / vm.pageSize);
}

enum class Growth
{
    Grown,
    DiskFull,
    Failed,
};

/// Reserves grow more pages at the end of the last swap file.
Growth Extend(VmState& vm, SwapFileEntry& e, std::uint32_t grow)
{
    const off_t start = static_cast<off_t>(e.pages) * vm.pageSize;
    const off_t length = static_cast<off_t>(grow) * vm.pageSize;
    const int result = posix_fallocate(e.handle, start, length);
    if (result == ENOSPC)
        return Growth::DiskFull;
    if (result != 0)
        return Growth::Failed;
    e.pages += grow;
    vm.totalPages += grow;
    return Growth::Grown;
}

void CloseEntry(SwapFileEntry& e)
{
    if (e.handle >= 0) {
        close(e.handle);
        if (!e.fixed)
            unlink(e.name.c_str());
    }
    e.handle = -1;
    e.opened = false;
}

/// Removes the swap files in the entries' directories that no running program holds: a swap file
/// is locked from its creation to its removal, so an unlocked one was left by a run that was
/// killed. Only names that this program's swap files have (the stem, six characters and the swap
/// extension) are looked at.
void RemoveLeftSwapFiles(const VmState& vm)
{
    constexpr std::size_t kUniqueLetters = 6;
    const std::string stem = SafeFileStem(vm.stem);
    for (const SwapFileEntry& e : vm.swapFiles) {
        if (e.fixed || e.opened)
            continue;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(e.name, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == stem.size() + kUniqueLetters + kSwapExtension.size() &&
                name.starts_with(stem) && name.ends_with(kSwapExtension))
                PathRemoveUnheld(entry.path().string());
        }
    }
}

} // namespace

void vmswapread(VmState& vm, std::uint32_t page, std::byte* frame)
{
    const SwapFileEntry* e = EntryOfPage(vm, page);
    if (e == nullptr) {
        // The transfer is skipped: the page reads as zeros.
        std::memset(frame, 0, vm.pageSize);
        vmabort(MsgText(kMsgVmUninitializedPage));
        return;
    }
    ++vm.stats.pageReads;
    if (!ReadPage(vm, *e, page, frame)) {
        std::memset(frame, 0, vm.pageSize);
        vmabort(MsgText(kMsgVmSwapReadFailed));
    }
}

void vmswapwrite(VmState& vm, std::uint32_t page, const std::byte* frame)
{
    const SwapFileEntry* e = EntryOfPage(vm, page);
    if (e == nullptr) {
        vmabort(MsgText(kMsgVmUninitializedPage));
        return;
    }
    ++vm.stats.pageWrites;
    if (!WritePage(vm, *e, page, frame))
        vmabort(MsgText(kMsgVmSwapWriteFailed));
}

void vmswapnames(std::string_view list, std::string_view stem)
{
    VmState* vm = Vm();
    if (vm == nullptr)
        return;
    vm->stem = std::string(stem);
    vm->swapFiles.resize(vm->swapInUse);
    for (const std::string& directory : SplitDirectoryList(list)) {
        if (vm->swapFiles.size() >= static_cast<std::size_t>(kVmMaxSwapFiles))
            break;
        const std::optional<dev_t> fileSystem = PathFileSystem(directory);
        if (!fileSystem || !PathDirExists(directory))
            continue;
        const bool taken =
            std::any_of(vm->swapFiles.begin(), vm->swapFiles.end(),
                        [&](const SwapFileEntry& e) { return !e.fixed && e.fileSystem == *fileSystem; });
        if (taken)
            continue;
        SwapFileEntry e;
        e.name = directory;
        e.fileSystem = *fileSystem;
        vm->swapFiles.push_back(std::move(e));
    }
}

int vmswapgrow(std::uint64_t bytes)
{
    VmState* vm = Vm();
    if (vm == nullptr)
        return kNoMoreSwapFiles;
    if (vm->swapInUse == 0 || vm->swapFiles[vm->swapInUse - 1].fixed) {
        if (const int opened = vmswapopen(*vm); opened < 0)
            return opened;
    }
    const std::uint64_t need =
        std::min<std::uint64_t>((bytes + vm->pageSize - 1) / vm->pageSize, kVmSpacePages);
    while (vm->totalPages < need) {
        SwapFileEntry& e = vm->swapFiles[vm->swapInUse - 1];
        const std::int64_t grow = std::min<std::int64_t>(need - vm->totalPages, PagesAvailable(*vm, e));
        if (grow > 0) {
            const Growth growth = Extend(*vm, e, static_cast<std::uint32_t>(grow));
            if (growth == Growth::Failed) {
                vmabort(MsgText(kMsgVmSwapWriteFailed));
                return kGrowFault;
            }
        }
        if (vm->totalPages < need) {
            if (const int opened = vmswapopen(*vm); opened < 0)
                return opened;
        }
    }
    return 0;
}

VmAddress vmmapfile(const std::string& path, std::uint32_t offset, bool readOnly)
{
    VmState* vm = Vm();
    if (vm == nullptr || vm->swapInUse >= static_cast<std::size_t>(kVmMaxSwapFiles))
        return 0;
    OwnedFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file || !LockFile(file.Get(), false))
        return 0;
    struct stat info
    {
    };
    if (fstat(file.Get(), &info) != 0 || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) <= offset)
        return 0;
    const std::uint64_t pages = (static_cast<std::uint64_t>(info.st_size) + vm->pageSize - 1) / vm->pageSize;
    // The mapping must leave room in the space for at least the first heap page.
    if (vm->totalPages + pages >= kVmSpacePages)
        return 0;
    SwapFileEntry e;
    e.firstPage = vm->totalPages;
    e.pages = static_cast<std::uint32_t>(pages);
    e.name = path;
    e.fileSystem = info.st_dev;
    e.readOnly = readOnly;
    e.fixed = true;
    e.opened = true;
    e.handle = file.Release();
    vm->swapFiles.resize(vm->swapInUse);
    vm->swapFiles.push_back(e);
    ++vm->swapInUse;
    vm->totalPages += e.pages;
    vm->mappedPages += e.pages;
    vm->heapStart = vm->totalPages * vm->pageSize;
    if (readOnly && std::uint64_t{e.firstPage} * vm->pageSize == vm->readOnlyLimit)
        vm->readOnlyLimit = vm->totalPages * vm->pageSize;
    return e.firstPage * vm->pageSize + offset;
}

bool vmswapinit(std::string_view directoryList, std::string_view stem)
{
    VmState* vm = Vm();
    if (vm == nullptr)
        return false;
    SwapDirSetStem(stem);
    const std::string list = directoryList.find_first_not_of(" \t;") == std::string_view::npos
                                 ? SwapDirGet()
                                 : std::string(directoryList);
    vmframesassign(*vm);
    vmswapnames(list, SwapDirStem());
    RemoveLeftSwapFiles(*vm);
    if (vmswapgrow(std::uint64_t{vm->mappedPages} * vm->pageSize + kVmBlockHeaderSize) < 0)
        return false;
    return vmheapcreate(*vm);
}

void vmswapclose()
{
    VmState* vm = Vm();
    if (vm == nullptr)
        return;
    for (std::size_t i = 0; i < vm->swapInUse; ++i)
        CloseEntry(vm->swapFiles[i]);
    vm->swapInUse = 0;
    vm->swapFiles.clear();
    VmDestroyState();
}
