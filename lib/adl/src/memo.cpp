// Memo files; see memo.h.
#include "memo.h"

#include "adl/error.h"
#include "engine.h"
#include "lecodec.h"
#include "sys/path.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint32_t kFirstFreeBlock = 1;
constexpr char kMemoExtension[] = ".DBT";
} // namespace

std::string DbtPath(const std::string& tablePath)
{
    return tablePath.substr(0, EngExtensionOf(tablePath)) + kMemoExtension;
}

void DbtCreate(const std::string& tablePath)
{
    const std::string path = DbtPath(tablePath);
    std::uint8_t block[kNdxBlock] = {};
    LePut32(block, kFirstFreeBlock);
    // The block is written and closed under a temporary name, and the replacement comes last, so a
    // failed write leaves a file already at the path as it was.
    EngFile temp = EngCreateBeside(path, ".$$t");
    const std::string tempPath = temp.Path();
    try {
        temp.WriteAt(0, block, sizeof block);
        temp.Close();
        EngReplaceFile(tempPath, path);
    } catch (...) {
        EngRemoveQuietly(tempPath);
        throw;
    }
}

std::uint32_t MemoFile::ReadBlocks(std::uint32_t first, std::uint32_t maxCount, std::uint8_t* pages)
{
    // Blocks from nextFree on read as one blank page without touching the file. Block 0 is exempt
    // because DbtOpen fetches it to learn nextFree.
    if (first > 0 && first >= nextFree) {
        std::memset(pages, ' ', kNdxBlock);
        return 1;
    }
    // The run stops before nextFree: first 5, maxCount 8 and nextFree 7 give 2 blocks. The
    // subtraction cannot wrap after the check above.
    const std::uint32_t count = first == 0 ? 1 : std::min(maxCount, nextFree - first);
    const std::size_t got = file.ReadSome(std::uint64_t{first} * kNdxBlock, pages, count * kNdxBlock);
    if (got == 0)
        AdlRaise(kAdlErrShortRead, path);
    if (got < kNdxBlock) // a short last block keeps blanks behind what the file has
        std::memset(pages + got, ' ', kNdxBlock - got);
    // Only whole blocks count: 1300 bytes report 2, and 300 bytes, padded with blanks, report 1.
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, got / kNdxBlock));
}

void MemoFile::WriteBlock(std::uint32_t n, const std::uint8_t* page)
{
    file.WriteAt(std::uint64_t{n} * kNdxBlock, page, kNdxBlock);
}

std::unique_ptr<MemoFile> DbtOpen(WorkArea& area)
{
    auto memo = std::make_unique<MemoFile>();
    memo->path = DbtPath(area.path);
    // Other programs write the memo file's extension in lower case.
    if (auto real = PathResolveCase(memo->path))
        memo->path = *real;
    memo->file = EngFile::Open(memo->path, area.access);
    PageCache& cache = EngSharedCache();
    memo->client = cache.Attach(memo.get());
    // Set only once Attach has returned, since DbtClose uses it to decide whether there is a cache
    // client to close.
    memo->attached = true;
    try {
        memo->nextFree = LeGet32(cache.FetchForRead(memo->client, 0));
    } catch (...) {
        // Errors while closing are swallowed here, so the caller sees the one that made the fetch
        // fail.
        DbtCloseQuietly(std::move(memo));
        throw;
    }
    return memo;
}

void DbtFlush(WorkArea& area, bool detach)
{
    if (!area.memo || !area.memo->attached)
        return;
    PageCache& cache = EngSharedCache();
    // The attached flag stays set either way, so DbtClose still closes the client afterwards.
    if (detach)
        cache.Detach(area.memo->client);
    else
        cache.Flush(area.memo->client);
}

void DbtClose(std::unique_ptr<MemoFile> memo)
{
    if (!memo)
        return;
    if (memo->attached) {
        memo->attached = false;
        // The cache client goes first, while the file is still open.
        EngSharedCache().Close(memo->client);
    }
    memo->file.Close();
}

void DbtCloseQuietly(std::unique_ptr<MemoFile> memo) noexcept
{
    AdlTrap([&] { DbtClose(std::move(memo)); });
}
