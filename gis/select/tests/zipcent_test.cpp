// The ZIP-code centroid file: the file the build writes from the sample centroids, and small
// files written here for the edges of the format.
#include "qel/error.h"
#include "select/zipcent.h"
#include "testsupport/tempdir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

/// A file of the given pages (each a list of entries, padded with unused ones).
std::string MakeFile(const std::vector<std::vector<zipfile::Entry>>& pages)
{
    std::string bytes(zipfile::kHeaderSize + pages.size() * zipfile::kPageSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    p[0] = static_cast<std::uint8_t>(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        zipfile::WriteU32(p + 4 + 4 * i, pages[i].front().zip);
        for (int e = 0; e < zipfile::kEntriesPerPage; ++e)
            zipfile::EncodeEntry(p + zipfile::kHeaderSize + i * zipfile::kPageSize + e * zipfile::kEntrySize,
                                 e < static_cast<int>(pages[i].size()) ? pages[i][e] : zipfile::Entry{});
    }
    return bytes;
}

TEST(ZipCentroids, TheBuiltFileHoldsTheSampleCentroids)
{
    ZipCentCache file;
    ASSERT_EQ(file.OpenPath(std::string(TAVOR_SYSTEM_DIR) + "/ZIPCENT.DAT"), ZipOpenResult::Opened);
    std::int32_t lon = 0, lat = 0;
    ASSERT_EQ(file.Lookup(10001, lon, lat), 1);
    EXPECT_EQ(lon, -73997300);
    EXPECT_EQ(lat, 40750600);
    ASSERT_EQ(file.Lookup(601, lon, lat), 1); // the first code
    EXPECT_EQ(lat, 18180600);
    EXPECT_EQ(file.Lookup(10002 - 1000, lon, lat), 0); // 9002 is no code
    EXPECT_EQ(file.Lookup(0, lon, lat), 0);
    EXPECT_EQ(file.Lookup(99999, lon, lat), 0);
    EXPECT_EQ(file.Lookup(96799, lon, lat), 0); // southern: left out of the file by the build
}

TEST(ZipCentroids, EveryCodeOfTheSampleTableIsFoundAtItsPlaceAndNoOtherIs)
{
    // The whole table against the file: each code at its centroid to the format's ten-thousandth
    // of a degree, and a sweep of every number from 0 to 99999 finds exactly the table's codes.
    std::ifstream csv(std::string(TAVOR_SOURCE_DIR) + "/samples/zip_centroids.csv");
    ASSERT_TRUE(csv);
    std::string line;
    std::getline(csv, line);
    std::map<std::int32_t, std::pair<double, double>> table; // code to (lat, lon)
    while (std::getline(csv, line)) {
        const auto c1 = line.find(','), c2 = line.find(',', c1 + 1);
        const double lat = std::stod(line.substr(c1 + 1, c2 - c1 - 1)), lon = std::stod(line.substr(c2 + 1));
        if (lat >= 0 && lon <= 29.7151) // what the format can hold
            table[std::stoi(line.substr(0, c1))] = {lat, lon};
    }
    ASSERT_GT(table.size(), 33000u);
    ZipCentCache file;
    ASSERT_EQ(file.OpenPath(std::string(TAVOR_SYSTEM_DIR) + "/ZIPCENT.DAT"), ZipOpenResult::Opened);
    std::size_t found = 0;
    for (std::int32_t code = 0; code <= 99999; ++code) {
        std::int32_t lon = 0, lat = 0;
        const int r = file.Lookup(code, lon, lat);
        const auto it = table.find(code);
        ASSERT_EQ(r, it == table.end() ? 0 : 1) << code;
        if (r != 1)
            continue;
        ++found;
        EXPECT_NEAR(lat / 1e6, it->second.first, 0.51e-4) << code;
        EXPECT_NEAR(lon / 1e6, it->second.second, 0.51e-4) << code;
    }
    EXPECT_EQ(found, table.size());
}

TEST(ZipCentroids, EntriesDecodeAsTheFormatSays)
{
    std::uint8_t raw[8];
    zipfile::WriteU32(raw, 0x00F03039);
    zipfile::WriteU32(raw + 4, 0x00106B6C);
    const zipfile::Entry e = zipfile::DecodeEntry(raw);
    EXPECT_EQ(e.zip, 12345u);
    EXPECT_EQ(zipfile::Longitude(e), -179588900);
    EXPECT_EQ(zipfile::Latitude(e), 2750000);
    EXPECT_EQ(zipfile::Longitude(zipfile::Entry{1, 0, 0}), -180000000);
    std::uint8_t again[8];
    zipfile::EncodeEntry(again, e);
    EXPECT_EQ(std::memcmp(raw, again, 8), 0);
}

TEST(ZipCentroids, PagesAreCachedAndTheOldestGoesFirst)
{
    TestTempDir dir;
    std::vector<std::vector<zipfile::Entry>> pages;
    for (std::uint32_t p = 0; p < 7; ++p)
        pages.push_back({{1000 * (p + 1), 100 + p, 200 + p}, {1000 * (p + 1) + 5, 1, 2}});
    const std::string path = dir.Path() + "/zip file.dat";
    TestWriteFile(path, MakeFile(pages));
    ZipCentCache file;
    ASSERT_EQ(file.OpenPath(path), ZipOpenResult::Opened);
    std::int32_t lon = 0, lat = 0;
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(file.Lookup(1000 * (p + 1), lon, lat), 1);
    EXPECT_EQ(file.PagesRead(), 6);
    EXPECT_EQ(file.Lookup(6005, lon, lat), 1); // the sixth page is cached
    EXPECT_EQ(file.Lookup(2000, lon, lat), 1); // the second too
    EXPECT_EQ(file.PagesRead(), 6);
    EXPECT_EQ(file.Lookup(1000, lon, lat), 1); // the first was evicted by the sixth
    EXPECT_EQ(file.PagesRead(), 7);
    EXPECT_EQ(file.Lookup(500, lon, lat), 0);   // below every code: page 0, not there
    EXPECT_EQ(file.Lookup(99000, lon, lat), 0); // above: the last page
    EXPECT_EQ(file.Lookup(7000, lon, lat), 1);
    EXPECT_EQ(lat, 20600);
}

TEST(ZipCentroids, ADamagedFileIsRefusedAndAShortPageIsAnError)
{
    TestTempDir dir;
    const std::string good = MakeFile({{{1000, 1, 1}}, {{2000, 1, 1}}});
    const std::pair<const char*, std::string> damaged[] = {
        {"short header", good.substr(0, 100)},
        {"no pages", std::string(zipfile::kHeaderSize, '\0')},
        {"missing page", good.substr(0, zipfile::kHeaderSize + zipfile::kPageSize)},
    };
    for (const auto& [what, bytes] : damaged) {
        const std::string path = dir.Path() + "/" + what;
        TestWriteFile(path, bytes);
        ZipCentCache file;
        EXPECT_EQ(file.OpenPath(path), ZipOpenResult::Damaged) << what;
        EXPECT_FALSE(file.IsOpen());
        std::int32_t lon = 0, lat = 0;
        EXPECT_EQ(file.Lookup(1000, lon, lat), -1);
    }
    ZipCentCache missing;
    EXPECT_EQ(missing.OpenPath(dir.Path() + "/none"), ZipOpenResult::Missing);
    ErrReset();
}

} // namespace
