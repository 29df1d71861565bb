// The reader of the ZIP-code centroid file (see zipcent.h).
#include "select/zipcent.h"

#include "qel/error.h"
#include "sys/support.h"

#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace {

inline constexpr ErrorCode kErrZipDamaged{0x5000 | 120}; // a data error: the block cannot be handled
inline constexpr ErrorCode kErrZipRead{0x4000 | 109};    // a read error of the file

/// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool ReadAt(int fd, std::uint8_t* into, std::size_t size, off_t offset)
{
    // pread may deliver less than was asked, so the loop goes on from `done`. A result of 0, the
    // end of the file, counts as failure.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

/// The index of the last entry whose key is at most `zip`, by the binary search of the file's
/// sorted lists (0 when `zip` is below every key).
template <typename KeyAt> int SearchAtMost(int count, std::int32_t zip, KeyAt key)
{
    // The loop can end one entry too high. With keys 10, 20, 30 and zip 25, mid goes 1, then 2,
    // and stops at key 30; the loop after it steps back to index 1, key 20.
    int lo = 0;
    int hi = count - 1;
    int mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const std::int32_t k = key(mid);
        if (k == zip)
            return mid;
        if (zip < k)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    while (mid > 0 && key(mid) > zip)
        --mid;
    return mid;
}

} // namespace

ZipOpenResult ZipCentCache::Open()
{
    const auto path = SupFind(kZipCentroidFile, SupFlags::System);
    if (!path)
        return ZipOpenResult::Missing;
    return OpenPath(*path);
}

ZipOpenResult ZipCentCache::OpenPath(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ZipOpenResult::Missing;
    std::array<std::uint8_t, zipfile::kHeaderSize> header{};
    struct stat st
    {
    };
    bool sound = fstat(fd, &st) == 0 && ReadAt(fd, header.data(), header.size(), 0);
    // The page count is a little-endian 16-bit number. After a failed read the header is still
    // zeroed, so this stays defined.
    const int pages = header[0] | header[1] << 8;
    // The file must hold the header and the full count of pages; a longer file is accepted.
    sound = sound && pages >= 1 && pages <= zipfile::kMaxPages &&
            st.st_size >= static_cast<off_t>(zipfile::kHeaderSize + zipfile::kPageSize * pages);
    std::vector<std::int32_t> codes;
    for (int p = 0; sound && p < pages; ++p) {
        codes.push_back(static_cast<std::int32_t>(zipfile::ReadU32(&header[4 + 4 * p])));
        // The first codes must rise strictly, because Lookup finds the page by binary search over
        // them.
        sound = p == 0 || codes[p - 1] < codes[p];
    }
    if (!sound) {
        ::close(fd);
        ErrSet(kErrZipDamaged, path, ErrArgKind::FileName);
        return ZipOpenResult::Damaged;
    }
    // The members are set after the checks have passed, so a failed open leaves the cache closed,
    // as Close() left it.
    fd_ = fd;
    path_ = path;
    firstCodes_ = std::move(codes);
    // Slots filled from an earlier file must not answer for this one; -1 matches no page number.
    for (Slot& s : slots_)
        s.page = -1;
    std::iota(order_.begin(), order_.end(), 0);
    pagesRead_ = 0;
    return ZipOpenResult::Opened;
}

void ZipCentCache::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    firstCodes_.clear();
}

// Returns the page's bytes from a slot, reading them on a miss. The pointer holds until the slot
// is reused for another page.
const std::uint8_t* ZipCentCache::Page(int page)
{
    auto at = std::find_if(order_.begin(), order_.end(), [&](int s) { return slots_[s].page == page; });
    if (at == order_.end()) {
        at = order_.end() - 1; // the least recently used
        Slot& slot = slots_[*at];
        // Marked empty before the read: a failed read may leave the bytes half overwritten, and
        // they must not be found under the old page number.
        slot.page = -1;
        const auto offset = static_cast<off_t>(zipfile::kHeaderSize + zipfile::kPageSize * page);
        if (!ReadAt(fd_, slot.bytes.data(), slot.bytes.size(), offset)) {
            ErrSet(kErrZipRead, path_, ErrArgKind::FileName);
            return nullptr;
        }
        slot.page = page;
        ++pagesRead_;
    }
    // Moves the slot to the front and keeps the others in order: {2, 0, 1, 3} with slot 1 used
    // becomes {1, 2, 0, 3}.
    std::rotate(order_.begin(), at, at + 1);
    return slots_[order_.front()].bytes.data();
}

int ZipCentCache::Lookup(std::int32_t zip, std::int32_t& longitude, std::int32_t& latitude)
{
    if (fd_ < 0)
        return -1;
    const int page =
        SearchAtMost(static_cast<int>(firstCodes_.size()), zip, [&](int i) { return firstCodes_[i]; });
    const std::uint8_t* bytes = Page(page);
    if (bytes == nullptr)
        return -1;
    const auto entryAt = [&](int i) { return bytes + i * zipfile::kEntrySize; };
    // The search yields the nearest entry at or below the code, so equality is tested afterwards.
    // A code below the first one lands on page 0, entry 0, and is reported as not found, with the
    // outputs untouched.
    const int i = SearchAtMost(zipfile::kEntriesPerPage, zip, [&](int e) {
        return static_cast<std::int32_t>(zipfile::EntryZip(entryAt(e)));
    });
    const zipfile::Entry entry = zipfile::DecodeEntry(entryAt(i));
    if (static_cast<std::int32_t>(entry.zip) != zip)
        return 0;
    longitude = zipfile::Longitude(entry);
    latitude = zipfile::Latitude(entry);
    return 1;
}
