/*
 * Drives the paged virtual memory through its calls and checks the data, counters, message boxes
 * and files on disk that result. A run starts with vminit, maps files with vmmapfile if it needs
 * them, opens the swap file with vmswapinit, then allocates and accesses memory until vmswapclose
 * ends it. The pager's state, its fault flag and the swap directory list belong to the whole
 * process, so tests that start the pager themselves end with vmswapclose, and the SwapDir tests
 * put the earlier list back.
 */
#include "messages/sys.h"
#include "sys/swapdir.h"
#include "sys/vmheap.h"
#include "sys/vmsort.h"
#include "vmfixture.h"
#include "vmstate.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fills a page with bytes that depend on its number, so a page that comes back from the wrong
// place in the swap file is noticed. Since 31 is odd, two pages whose numbers differ by less than
// 256 differ in every byte: page 0 starts 0, 7, 14 and page 1 starts 31, 38, 45.
std::vector<std::uint8_t> PagePattern(std::uint32_t page, std::uint32_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(page * 31 + i * 7);
    return bytes;
}

void WriteFile(const std::string& path, std::size_t size, char fill)
{
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

} // namespace

TEST(VmSetup, PageSizeAndFrameCountAreMovedIntoRange)
{
    struct Case
    {
        std::uint32_t pageSize, frames;
        std::uint32_t wantSize;
        int wantShift;
        std::uint32_t wantFrames;
    };
    // Sizes 3000 and 512 both become 2048, while 1024 is accepted as it is. A frame count of 0
    // becomes 16, and anything above 16250 is cut to 16250. The shift is the base-2 logarithm of
    // the size in use, so 2048 gives 11.
    const Case cases[] = {
        {3000, 0, 2048, 11, 16},        {16384, 20000, 16384, 14, 16250}, {1024, 17000, 1024, 10, 16250},
        {4096, 16250, 4096, 12, 16250}, {512, 100, 2048, 11, 100},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vminit(c.pageSize, c.frames));
        EXPECT_EQ(VmPageSize(), c.wantSize) << c.pageSize;
        EXPECT_EQ(VmPageShift(), c.wantShift) << c.pageSize;
        EXPECT_EQ(VmFrameCount(), c.wantFrames) << c.frames;
        vmswapclose();
    }
}

TEST_F(VmTest, DataFourTimesLargerThanTheFramesSurvivesEviction)
{
    const std::uint32_t page = VmPageSize();
    const std::uint32_t pages = 4 * VmFrameCount();
    const VmAddress block = vmalloc(pages * page);
    ASSERT_NE(block, 0u);
    for (std::uint32_t p = 0; p < pages; ++p)
        vmwrite(block + p * page, PagePattern(p, page).data(), page);
    // At most one page per frame can still be waiting in memory, so the others must have been
    // written. With 16 frames that is 64 - 16 = 48 writes at the least.
    EXPECT_GE(VmStatsNow().pageWrites, pages - VmFrameCount());
    // Read back in reverse order, so every page comes back from the swap file.
    for (std::uint32_t p = pages; p-- > 0;) {
        std::vector<std::uint8_t> got(page);
        vmread(got.data(), block + p * page, page);
        ASSERT_EQ(got, PagePattern(p, page)) << "page " << p;
    }
    EXPECT_FALSE(VmFaulted());
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(VmTest, LeastRecentlyUsedPageIsEvictedAndOnlyDirtyPagesAreWrittenBack)
{
    const std::uint32_t page = VmPageSize();
    const VmAddress block = vmalloc(40 * page);
    ASSERT_NE(block, 0u);
    // The block need not start on a page boundary, so counting begins at the next whole page. The
    // highest page touched is first + 31, which still lies inside the 40 pages allocated.
    const std::uint32_t first = (block >> VmPageShift()) + 1;
    // Touch 16 distinct pages by reading, then a 17th: the first one touched goes.
    std::array<std::byte, 1> byte{};
    for (std::uint32_t p = first; p < first + 16; ++p)
        vmread(byte.data(), p * page, 1);
    // Taken when the frames are full but before the 17th page is read, so the comparison below
    // covers just the one eviction.
    const VmStats before = VmStatsNow();
    vmread(byte.data(), (first + 16) * page, 1);
    EXPECT_FALSE(VmPageResident(first));
    EXPECT_TRUE(VmPageResident(first + 1));
    EXPECT_TRUE(VmPageResident(first + 16));
    EXPECT_EQ(VmStatsNow().pageWrites, before.pageWrites) << "a page only read is never written back";

    // A page read recently stays even when others are touched after it.
    vmread(byte.data(), (first + 1) * page, 1);
    // These 15 pages and the reread first + 1 fill the 16 frames exactly. The reread made first +
    // 1 newer than first + 2, so first + 2 has to go and first + 1 stays.
    for (std::uint32_t p = first + 17; p < first + 32; ++p)
        vmread(byte.data(), p * page, 1);
    EXPECT_TRUE(VmPageResident(first + 1));
    EXPECT_FALSE(VmPageResident(first + 2));
}

TEST_F(VmTest, NoSwapFileRemainsAfterShutdown)
{
    const VmAddress block = vmalloc(64 * VmPageSize());
    ASSERT_NE(block, 0u);
    // Dirties 64 pages, so that the file whose removal is checked has really been paged into if
    // the frames are fewer than that.
    vmset(block, std::byte{0x5A}, 64 * VmPageSize());
    EXPECT_EQ(swapDir.FilesEndingIn(std::string(kSwapSuffix)).size(), 1u);
    vmswapclose();
    EXPECT_TRUE(swapDir.FilesEndingIn(std::string(kSwapSuffix)).empty());
}

namespace {

constexpr const char* kPeerVariable = "TAVOR_VM_PEER";

/// Starts this test program again as another program that runs the peer test below.
pid_t StartPeer(const std::string& swapDirectory, int startedFd, int releaseFd)
{
    // The three fields are joined by semicolons, in the order in which the peer test reads them:
    // directory, descriptor to answer on, descriptor to wait on.
    const std::string peer = std::string(kPeerVariable) + "=" + swapDirectory + ";" +
                             std::to_string(startedFd) + ";" + std::to_string(releaseFd);
    // This is the peer's whole environment; nothing of ours is inherited. The pointers in envp
    // lead into these strings, so the vector must be complete before they are taken and must live
    // until the spawn returns.
    std::vector<std::string> env = {peer, "QT_QPA_PLATFORM=offscreen"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=VmPeer.RunsBesideAnotherProgram",
                brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
    pid_t pid = -1;
    // No file actions are passed, so the child gets each descriptor that is not marked
    // close-on-exec, under the same number. That is why plain numbers in the environment are
    // enough. A failed start gives -1.
    return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

} // namespace

// The other program of the test below; it does nothing unless that test started it.
TEST(VmPeer, RunsBesideAnotherProgram)
{
    const char* peer = std::getenv(kPeerVariable);
    if (peer == nullptr)
        GTEST_SKIP() << "runs only as the peer of TwoProgramsSwappingIntoOneDirectoryUseTwoFiles";
    std::string directory;
    int startedFd = -1, releaseFd = -1;
    std::istringstream fields(peer);
    std::getline(fields, directory, ';');
    char separator;
    // getline has already consumed the first semicolon; the separator character takes the one
    // between the two numbers.
    fields >> startedFd >> separator >> releaseFd;
    BoxCatcher catcher;
    // Each step runs only if the one before it succeeded. The 100000 bytes are more than the 16 *
    // 2048 = 32768 that the frames hold.
    const bool ok = vminit(2048, 16) && vmswapinit(directory, "tester") && vmalloc(100000) != 0;
    const char signal = ok ? 'y' : 'n';
    // The answer is sent on failure too, because the starting test blocks until a byte arrives or
    // the pipe closes.
    ASSERT_EQ(write(startedFd, &signal, 1), 1);
    char go = 0;
    // Waits here with the swap file still open, so that the other program can count two files in
    // the directory.
    EXPECT_EQ(read(releaseFd, &go, 1), 1);
    vmswapclose();
    EXPECT_TRUE(ok);
}

TEST_F(VmTest, TwoProgramsSwappingIntoOneDirectoryUseTwoFiles)
{
    const std::vector<std::string> ours = swapDir.FilesEndingIn(std::string(kSwapSuffix));
    ASSERT_EQ(ours.size(), 1u);
    int started[2], release[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    // Only the peer's own ends stay open across the start.
    fcntl(started[1], F_SETFD, 0);
    // Clearing the descriptor flags removes the close-on-exec mark that pipe2 set. The other two
    // ends keep it, so the peer holds no copy of them.
    fcntl(release[0], F_SETFD, 0);
    const pid_t peer = StartPeer(swapDir.Path(), started[1], release[0]);
    // Our copies of the peer's ends must go. While we held the write end, a peer that died without
    // answering would leave the read below waiting for ever instead of seeing the end of the pipe.
    close(started[1]);
    close(release[0]);
    ASSERT_GT(peer, 0);
    char answer = 0;
    EXPECT_EQ(read(started[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(swapDir.FilesEndingIn(std::string(kSwapSuffix)).size(), 2u);
    // Our swap file is still ours: what we page out now comes back intact.
    const VmAddress block = vmalloc(32 * VmPageSize());
    EXPECT_NE(block, 0u);
    // Written while the peer still has its file and read back after it has ended, so neither its
    // paging nor its clean-up may touch our file.
    for (std::uint32_t p = 0; p < 32; ++p)
        vmwrite(block + p * VmPageSize(), PagePattern(p, VmPageSize()).data(), VmPageSize());
    const char go = 'g';
    EXPECT_EQ(write(release[1], &go, 1), 1);
    close(release[1]);
    close(started[0]);
    int status = 0;
    // The file list is compared only after the peer has exited, since it removes its swap file
    // shortly before that. The peer's failed checks reach this test through the exit status.
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(swapDir.FilesEndingIn(std::string(kSwapSuffix)), ours);
    for (std::uint32_t p = 0; p < 32; ++p) {
        std::vector<std::uint8_t> got(VmPageSize());
        vmread(got.data(), block + p * VmPageSize(), VmPageSize());
        ASSERT_EQ(got, PagePattern(p, VmPageSize()));
    }
}

TEST(VmSwapNames, TwoDirectoriesOnOneFileSystemGiveOneSwapFile)
{
    BoxCatcher catcher;
    TempDirectory a, b;
    ASSERT_TRUE(vminit(2048, 16));
    ASSERT_TRUE(vmswapinit(a.Path() + ";" + b.Path(), "tester"));
    ASSERT_NE(vmalloc(200 * 2048), 0u);
    const VmState* vm = Vm();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->swapFiles.size(), 1u);
    // Either directory may be the one chosen, so the files of both are added up.
    EXPECT_EQ(a.FilesEndingIn(".$$v").size() + b.FilesEndingIn(".$$v").size(), 1u);
    vmswapclose();
}

TEST(VmSwapNames, AnExistingFileOfTheStemIsNeverOpenedOrRemoved)
{
    BoxCatcher catcher;
    TempDirectory dir;
    // The name is the stem and the suffix with nothing between them, unlike the names with six
    // extra characters in the next test. Comparing all 5000 bytes at the end shows a truncation or
    // an overwrite as well as a removal.
    const std::string bystander = dir.File("tester.$$v");
    WriteFile(bystander, 5000, 'k');
    ASSERT_TRUE(vminit(2048, 16));
    ASSERT_TRUE(vmswapinit(dir.Path(), "tester"));
    ASSERT_NE(vmalloc(100 * 2048), 0u);
    vmswapclose();
    EXPECT_EQ(ReadWholeFile(bystander), std::string(5000, 'k'));
}

TEST(VmSwapNames, ASwapFileThatNoRunningProgramHoldsIsRemovedAtTheStart)
{
    BoxCatcher catcher;
    TempDirectory dir;
    const std::string left = dir.File("testerAb12Cd.$$v"); // a killed run's: nobody holds it
    const std::string held = dir.File("testerEf34Gh.$$v"); // a running program's: locked
    const std::string other = dir.File("otherAb12Cd.$$v"); // another stem's
    for (const std::string& path : {left, held, other})
        WriteFile(path, 4096, 's');
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, not to the process. A second open of the
    // same file conflicts with it even from here, so this test can play the other running program.
    // The holder must stay open until the checks are done.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(vminit(2048, 16));
    ASSERT_TRUE(vmswapinit(dir.Path(), "tester"));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(other));
    vmswapclose();
    close(holder);
}

TEST(VmMapFile, MappedFilesTakeWholePagesAndTheHeapFollowsThem)
{
    BoxCatcher catcher;
    TempDirectory dir, swap;
    WriteFile(dir.File("a.bin"), 5000, 'a');
    WriteFile(dir.File("b.bin"), 100, 'b');
    WriteFile(dir.File("c.bin"), 100, 'c');
    ASSERT_TRUE(vminit(2048, 16));
    // The first file is laid out from address 0 and the result includes the offset, so offset 10
    // gives address 10. The 5000 bytes need three pages of 2048, which puts the next file at 6144.
    // The two small files take a page each, ending at 10240.
    EXPECT_EQ(vmmapfile(dir.File("a.bin"), 10, true), 10u);
    EXPECT_EQ(VmHeapStart(), 6144u);
    EXPECT_EQ(vmmapfile(dir.File("b.bin"), 0, true), 6144u);
    EXPECT_EQ(vmmapfile(dir.File("c.bin"), 0, true), 8192u);
    EXPECT_EQ(vmmapfile(dir.File("c.bin"), 100, true), 0u) << "offset at the end";
    EXPECT_EQ(vmmapfile(dir.File("missing"), 0, true), 0u);
    EXPECT_EQ(Vm()->readOnlyLimit, 10240u);
    ASSERT_TRUE(vmswapinit(swap.Path(), "tester"));
    EXPECT_EQ(VmHeapStart(), 10240u);
    std::array<char, 4> got{};
    // File offsets and addresses agree for this first file, so the read takes its last two bytes,
    // 4998 and 4999, and two bytes from the unused rest of the page.
    vmread(got.data(), 4998, 4);
    EXPECT_EQ(std::string(got.data(), 4), std::string("aa\0\0", 4))
        << "the end of a page past the file reads zeros";
    const VmAddress block = vmalloc(10);
    EXPECT_GE(block, VmHeapStart());
    vmswapclose();
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.bin")));
}

TEST(VmMapFile, AReadOnlyFileAfterAWritableOneDoesNotStartTheReadOnlyRange)
{
    BoxCatcher catcher;
    TempDirectory dir;
    WriteFile(dir.File("w.bin"), 100, 'w');
    WriteFile(dir.File("r.bin"), 100, 'r');
    ASSERT_TRUE(vminit(2048, 16));
    // Offset 1 keeps the result apart from 0, which is the failure value.
    ASSERT_EQ(vmmapfile(dir.File("w.bin"), 1, false), 1u);
    ASSERT_EQ(vmmapfile(dir.File("r.bin"), 0, true), 2048u);
    // The read-only range is a single limit counted up from address 0. Raising it to cover r.bin
    // at 2048 would also forbid writes to w.bin below it.
    EXPECT_EQ(Vm()->readOnlyLimit, 0u);
    vmswapclose();
}

// Records already in order are not written: a sorted array in a read-only mapped file sorts
// without a fault.
TEST(VmMapFile, ASortedReadOnlyArraySortsWithoutAWrite)
{
    BoxCatcher catcher;
    TempDirectory dir;
    const std::int32_t records[] = {1, 2, 2, 5};
    {
        // The inner scope closes the stream, so the records are on disk before the file is mapped.
        std::ofstream out(dir.File("sorted.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(records), sizeof records);
    }
    ASSERT_TRUE(vminit(2048, 16));
    // A first file mapped at offset 0 begins at address 0, which is also the failure value, so the
    // base itself cannot be checked here.
    const VmAddress base = vmmapfile(dir.File("sorted.bin"), 0, true);
    // Copies the records out because a void pointer promises no alignment. Comparing instead of
    // subtracting avoids overflow for values far apart.
    const VmCompare compare = [](const void* a, const void* b) {
        std::int32_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // The counts take the prefixes 1 2, then 1 2 2, then all four records. From 3 on there is an
    // equal pair, which must not be exchanged either.
    for (std::uint32_t count : {2u, 3u, 4u})
        EXPECT_EQ(vmsort(base, count, sizeof(std::int32_t), compare), 0) << count;
    EXPECT_FALSE(VmFaulted());
    EXPECT_TRUE(catcher.boxes.empty());
    vmswapclose();
}

// A fault with the fatal stop shows its text and then runs the stop, once; the read-only write
// shows its text alone.
TEST(VmFault, AllocationBeforeStartShowsItsTextAndThenStops)
{
    BoxCatcher catcher;
    int stops = 0;
    VmSetFatalStop([&] { ++stops; });
    EXPECT_EQ(vmalloc(10), 0u);
    EXPECT_EQ(vmalloc(10), 0u);
    // The handler refers to the local counter, so it has to be removed before the counter goes out
    // of scope.
    VmSetFatalStop({});
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].find("vmalloc called before vminit"), std::string::npos) << catcher.boxes[0];
    EXPECT_EQ(stops, 1);
    vmswapclose();
}

TEST(VmFault, AWriteBelowTheReadOnlyLimitFaultsOnceAndLaterWritesAreDropped)
{
    BoxCatcher catcher;
    TempDirectory dir, swap;
    WriteFile(dir.File("text.bin"), 3000, 't');
    ASSERT_TRUE(vminit(2048, 16));
    // The 3000 bytes take two pages, so addresses below 4096 are read-only and the write to
    // address 10 further down hits them.
    ASSERT_EQ(vmmapfile(dir.File("text.bin"), 1, true), 1u);
    ASSERT_TRUE(vmswapinit(swap.Path(), "tester"));
    const VmAddress block = vmalloc(100);
    ASSERT_NE(block, 0u);
    vmwrite(block, "before", 6);

    vmwrite(10, "x", 1);
    EXPECT_TRUE(VmFaulted());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].find("read-only VM being written (a)"), std::string::npos) << catcher.boxes[0];

    // The block itself is writable. These calls are dropped because the fault blocks writes
    // everywhere, while reads go on and show the bytes stored before it.
    vmwrite(block, "after!", 6);
    vmset(block, std::byte{0}, 6);
    std::array<char, 6> got{};
    vmread(got.data(), block, 6);
    EXPECT_EQ(std::string(got.data(), 6), "before");
    EXPECT_EQ(vmalloc(10), 0u);
    EXPECT_EQ(catcher.boxes.size(), 1u) << "no further fault is shown";

    // A save of virtual-memory contents fails rather than storing what may be damaged.
    const std::string out = swap.File("saved.bin");
    // A fresh, writable file, so the -1 below comes from the fault and not from the descriptor.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_EQ(vmtofile(fd, block, 6), -1);
    close(fd);
    vmswapclose();
    EXPECT_FALSE(VmFaulted()) << "the next run starts clean";
}

TEST_F(VmTest, ASwapWriteThatFailsFaultsAndTheRunGoesOn)
{
    const std::uint32_t page = VmPageSize();
    const VmAddress block = vmalloc(64 * page);
    ASSERT_NE(block, 0u);
    // Inject the fault: the swap file's handle now only reads.
    SwapFileEntry& swap = Vm()->swapFiles.front();
    const int readOnly = open(swap.name.c_str(), O_RDONLY);
    // dup2 puts the read-only file under the same descriptor number, so the pager goes on using
    // its handle without noticing. The extra descriptor can then be closed.
    ASSERT_GE(dup2(readOnly, swap.handle), 0);
    close(readOnly);
    // Filling 64 pages forces dirty pages out, and those writes now fail. One box is expected
    // however many of them do.
    for (std::uint32_t p = 0; p < 64; ++p)
        vmwrite(block + p * page, PagePattern(p, page).data(), page);
    EXPECT_TRUE(VmFaulted());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0], MsgText(kMsgVmSwapWriteFailed));
    std::vector<std::uint8_t> got(page);
    vmread(got.data(), block, page); // reads still work
    EXPECT_EQ(catcher.boxes.size(), 1u);
}

TEST(VmFault, AllocatingBeforeInitIsAFault)
{
    BoxCatcher catcher;
    // Ends any earlier run, so that the allocation really comes before vminit. The vminit below
    // then clears the fault.
    vmswapclose();
    EXPECT_EQ(vmalloc(10), 0u);
    EXPECT_TRUE(VmFaulted());
    EXPECT_EQ(catcher.boxes.size(), 1u);
    ASSERT_TRUE(vminit(2048, 16));
    EXPECT_FALSE(VmFaulted());
    vmswapclose();
}

TEST(SwapDir, ListsKeepUsableDirectoriesOnePerFileSystem)
{
    TempDirectory a, b;
    std::uint64_t freeBytes = 0;
    EXPECT_FALSE(SwapDirCheck("/no/such/dir;" + a.File("missing"), freeBytes));
    EXPECT_EQ(freeBytes, 0u);
    // The unusable directory is skipped and the blanks around a name are dropped; one usable
    // directory is enough for success.
    ASSERT_TRUE(SwapDirCheck("/no/such/dir; " + a.Path() + " ;" + b.Path(), freeBytes));
    EXPECT_GT(freeBytes, 0u);
    const std::string before = SwapDirGet();
    ASSERT_TRUE(SwapDirSet(a.Path() + ";" + b.Path(), freeBytes, false));
    EXPECT_EQ(SwapDirGet(), a.Path() + "/") << "b lies on the same file system";
    EXPECT_EQ(SwapDirFirst(), a.Path() + "/");
    // A list without a usable directory is refused as a whole, and the list set before stays in
    // force.
    EXPECT_FALSE(SwapDirSet("/no/such/dir", freeBytes, false));
    EXPECT_EQ(SwapDirGet(), a.Path() + "/");
    ASSERT_TRUE(SwapDirSet(before, freeBytes, false));
}

TEST(SwapDir, TheSharedIniFileGivesTheListAndTheStem)
{
    TempDirectory dir, swap;
    const std::string before = SwapDirGet();
    std::uint64_t freeBytes = 0;
    const std::string ini = dir.File("kvo.ini");
    WriteFile(ini, 0, ' ');
    EXPECT_FALSE(SwapDirReadProfile(ini, freeBytes)) << "no list: the current one stays";
    EXPECT_EQ(SwapDirGet(), before);
    EXPECT_EQ(SwapDirStem(), "UNKNOWN");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read. The blanks around the user name are not part of the stem.
    std::ofstream(ini) << "[KVOCommon]\nTmpPath=/no/such/dir;" << swap.Path() << "\nUserID= ada \n";
    EXPECT_TRUE(SwapDirReadProfile(ini, freeBytes));
    EXPECT_EQ(SwapDirGet(), swap.Path() + "/");
    EXPECT_EQ(SwapDirStem(), "ada");
    ASSERT_TRUE(SwapDirSet(before, freeBytes, false));
    SwapDirSetStem("");
}

TEST(SwapDir, PickedFilesAreNewAndUniqueAndExistingFilesSurviveTheCheck)
{
    TempDirectory dir;
    std::uint64_t freeBytes = 0;
    const std::string before = SwapDirGet();
    ASSERT_TRUE(SwapDirSet(dir.Path(), freeBytes, false));
    SwapDirSetStem("tester");
    std::string first, second;
    // Picking creates the file, so the second pick finds the first name taken and has to return
    // another.
    EXPECT_GT(SwapDirPickFile(0, first, ".$$x"), 0u);
    EXPECT_GT(SwapDirPickFile(1000, second, ".$$x"), 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(dir.Path()));
    EXPECT_EQ(first.substr(first.size() - 4), ".$$x");
    // Asks for 2^63 - 1 bytes, more than a directory can offer. A file is still picked, so the
    // requested size is a wish and the caller has to look at the result.
    EXPECT_EQ(SwapDirPickFile(~std::uint64_t{0} / 2, second, ".$$x") > 0, true)
        << "the roomiest directory serves";

    WriteFile(dir.File("keep.dat"), 10, 'k');
    // The check must neither empty a file that exists nor leave one behind where the path was
    // free.
    EXPECT_FALSE(PathCanCreate(dir.File("keep.dat")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("keep.dat")), 10u);
    EXPECT_TRUE(PathCanCreate(dir.File("new.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.dat")));
    SwapDirSetStem("");
    EXPECT_EQ(SwapDirStem(), "UNKNOWN");
    ASSERT_TRUE(SwapDirSet(before, freeBytes, false));
}
