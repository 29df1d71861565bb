// The reader of the ZIP-code centroid file ZIPCENT.DAT (layout in zipformat.h): the centroid of a
// five-digit US ZIP code in latitude / longitude (millionths of a degree).
//
// The file is never read whole: its header once at open and one page a miss, through a cache of
// five pages kept most recently used first, so that lookups of nearby codes (a table sorted or
// grouped by ZIP code) read few pages. Callers open the file, look up any number of codes and
// close it again; the object closes it when it goes. The header is checked at open: a page count
// of 1 to 255, ascending first codes, and a file long enough for its pages.
#pragma once

#include "select/zipformat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The file's name in the system directory.
inline constexpr const char* kZipCentroidFile = "ZIPCENT.DAT";
inline constexpr int kZipCachePages = 5;

enum class ZipOpenResult : int
{
    Opened = 1,
    Missing = 0,  // no such file in the system directory, or it cannot be opened
    Damaged = -1, // its header is short or does not describe the file (the path in the pending error)
};

class ZipCentCache
{
public:
    ZipCentCache() = default;
    ~ZipCentCache() { Close(); }
    ZipCentCache(const ZipCentCache&) = delete;
    ZipCentCache& operator=(const ZipCentCache&) = delete;

    /// Opens ZIPCENT.DAT of the system directory.
    ZipOpenResult Open();
    /// Opens a given file.
    ZipOpenResult OpenPath(const std::string& path);

    /// 1 with the centroid (longitude, latitude in millionths of a degree) when the code is in the
    /// file, 0 when it is not, -1 when the file is not open or a page cannot be read whole (error
    /// pending).
    int Lookup(std::int32_t zip, std::int32_t& longitude, std::int32_t& latitude);

    /// Closes the file; safe to call twice.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    /// Pages read from the file since it was opened.
    int PagesRead() const { return pagesRead_; }

private:
    struct Slot
    {
        std::int32_t page = -1;
        std::array<std::uint8_t, zipfile::kPageSize> bytes{};
    };
    const std::uint8_t* Page(int page);

    int fd_ = -1;
    std::string path_;
    std::vector<std::int32_t> firstCodes_;
    std::array<Slot, kZipCachePages> slots_{};
    std::array<int, kZipCachePages> order_{}; // slot indexes, most recently used first
    int pagesRead_ = 0;
};
