// Heap blocks over the C allocator, each behind a header that MemFree and MemRealloc check.
#include "sys/heap.h"

#include "platform/msgbox.h"
#include "qel/message.h"
#include "qel/shell.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <messages/sys.h>
#include <string>

namespace {

// MemAlloc writes this mark, MemFree clears it, and HeaderIntact looks for it before a block is
// resized or released.
constexpr std::uint32_t kSignature = 0xA5A5A5A5u;

// Padded to the strictest alignment so that the caller's bytes are aligned for any type.
struct alignas(std::max_align_t) BlockHeader
{
    std::uint32_t signature;
    std::size_t size;
};

// Valid only for pointers that BytesOf produced; the header lies directly before them.
BlockHeader* HeaderOf(void* block)
{
    return static_cast<BlockHeader*>(block) - 1;
}

void* BytesOf(BlockHeader* header)
{
    return header + 1;
}

bool DebugFill()
{
    return ShellDebugLevel() != 0;
}

bool TooLarge(std::size_t size)
{
    // The header is added to the requested size; without this test the sum could wrap to a small
    // number and the block would be too short.
    return size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader);
}

// Reads the bytes before the block, so callers must rule out null first. A damaged header is
// reported to the user in a message box.
bool HeaderIntact(void* block, MessageNumber complaint)
{
    if (HeaderOf(block)->signature == kSignature)
        return true;
    MemErrorBox(MsgText(complaint));
    return false;
}

} // namespace

void* MemAlloc(std::size_t size)
{
    if (TooLarge(size))
        return nullptr;
    // A request for 0 bytes still allocates the header, so it succeeds with a non-null pointer.
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->signature = kSignature;
    header->size = size;
    void* bytes = BytesOf(header);
    if (DebugFill())
        std::memset(bytes, kMemFillNew, size);
    return bytes;
}

void* MemCalloc(std::size_t count, std::size_t size)
{
    // Tests by division, as the product itself could overflow; size 0 is let through first to
    // avoid dividing by zero.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    void* bytes = MemAlloc(count * size);
    if (bytes)
        std::memset(bytes, 0, count * size);
    return bytes;
}

void* MemRealloc(void* block, std::size_t size)
{
    if (!block)
        return MemAlloc(size);
    if (!HeaderIntact(block, kMsgMemDamagedRealloc) || TooLarge(size))
        return nullptr;
    BlockHeader* old = HeaderOf(block);
    // Saved now because realloc may release the old header.
    const std::size_t oldSize = old->size;
    auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
    // The old block is still valid and still the caller's, with its recorded size unchanged.
    if (!header)
        return nullptr;
    header->size = size;
    void* bytes = BytesOf(header);
    // Only the added tail is filled: growing from 100 to 160 bytes fills bytes 100 to 159 and
    // keeps the rest.
    if (DebugFill() && size > oldSize)
        std::memset(static_cast<std::uint8_t*>(bytes) + oldSize, kMemFillNew, size - oldSize);
    return bytes;
}

bool MemFree(void* block)
{
    if (!block)
        return true;
    // A block with a damaged header is never handed to free; it stays allocated and the caller
    // gets false.
    if (!HeaderIntact(block, kMsgMemDamagedFree))
        return false;
    BlockHeader* header = HeaderOf(block);
    // Needs the size in the header, so it comes before the release.
    if (DebugFill())
        std::memset(block, kMemFillFreed, header->size);
    header->signature = 0;
    std::free(header);
    return true;
}

void MemErrorBox(std::string_view text)
{
    MsgBox(ShellFrameWindow(), std::string(text), MsgText(kMsgMemErrorCaption),
           MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
}
