// zipcent: writes the ZIP-code centroid file ZIPCENT.DAT from a table of centroids.
//
//     zipcent IN.csv OUT
//
// The input has the header line ZIP,LAT,LON and one five-digit code with its latitude and
// longitude in degrees a line. The file's format holds northern latitudes and longitudes up to
// 29.7151 degrees east only: a centroid outside that is left out and named on the error output. A
// malformed line, a code given twice or more pages than the header can hold fail the run; the
// output is written beside its target and renamed into place, so a failed run leaves none.
#include "select/zipformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool ParseDouble(std::string_view text, double& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(out);
}

bool ParseZip(std::string_view text, std::uint32_t& out)
{
    if (text.size() != 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return true;
}

/// Splits a line at its commas.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto comma = line.find(',', start);
        out.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            return out;
        start = comma + 1;
    }
}

int Fail(const std::string& where, const std::string& what)
{
    std::cerr << "zipcent: " << where << ": " << what << "\n";
    return 1;
}

/// Reads the CSV rows after the header into entries, leaving out (with a note) the codes whose
/// position the file cannot hold. 0, or the failure's exit status.
int ReadEntries(std::istream& source, const std::string& in, std::vector<zipfile::Entry>& entries)
{
    std::string line;
    for (int number = 2; std::getline(source, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = in + ":" + std::to_string(number);
        const auto fields = Fields(line);
        std::uint32_t zip = 0;
        double lat = 0;
        double lon = 0;
        if (fields.size() != 3 || !ParseZip(fields[0], zip) || !ParseDouble(fields[1], lat) ||
            !ParseDouble(fields[2], lon) || lat < -90 || lat > 90 || lon < -180 || lon > 180)
            return Fail(where, "expected a five-digit ZIP code, a latitude and a longitude");
        const long y = std::lround(lat * 10000);
        const long x = std::lround((lon + 180) * 10000);
        if (y < 0 || x < 0 || static_cast<unsigned long>(x) > zipfile::kMaxX) {
            std::cerr << "zipcent: " << where << ": ZIP code " << fields[0] << " (" << fields[1] << ", "
                      << fields[2] << ") lies outside the northern latitudes and western longitudes that "
                      << "the file can hold; left out\n";
            continue;
        }
        entries.push_back({zip, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    }
    return 0;
}

/// The file's bytes: the page count, each page's first code, then the pages of sorted entries.
std::vector<std::uint8_t> EncodeFile(const std::vector<zipfile::Entry>& entries, std::size_t pages)
{
    std::vector<std::uint8_t> bytes(zipfile::kHeaderSize + pages * zipfile::kPageSize, 0);
    bytes[0] = static_cast<std::uint8_t>(pages);
    bytes[1] = static_cast<std::uint8_t>(pages >> 8);
    for (std::size_t p = 0; p < pages; ++p) {
        zipfile::WriteU32(&bytes[4 + 4 * p], entries[p * zipfile::kEntriesPerPage].zip);
        for (int e = 0; e < zipfile::kEntriesPerPage; ++e) {
            const std::size_t i = p * zipfile::kEntriesPerPage + static_cast<std::size_t>(e);
            const zipfile::Entry entry = i < entries.size() ? entries[i] : zipfile::Entry{};
            zipfile::EncodeEntry(
                &bytes[zipfile::kHeaderSize + p * zipfile::kPageSize + e * zipfile::kEntrySize], entry);
        }
    }
    return bytes;
}

/// Writes the bytes beside the output and renames them over it. 0, or the failure's exit status.
int WriteReplacing(const std::string& out, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = out + ".part";
    {
        std::ofstream target(temporary, std::ios::binary | std::ios::trunc);
        target.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        target.close();
        if (!target) {
            std::remove(temporary.c_str());
            return Fail(out, "cannot be written");
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Fail(out, "cannot be renamed into place");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zipcent IN.csv OUT\n";
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    std::ifstream source(in);
    if (!source)
        return Fail(in, "cannot be read");
    std::string line;
    if (!std::getline(source, line) || line.rfind("ZIP,LAT,LON", 0) != 0)
        return Fail(in + ":1", "the header must be ZIP,LAT,LON");
    std::vector<zipfile::Entry> entries;
    if (const int failed = ReadEntries(source, in, entries); failed != 0)
        return failed;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.zip < b.zip; });
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].zip == entries[i - 1].zip)
            return Fail(in, "ZIP code " + std::to_string(entries[i].zip) + " is given twice");
    const std::size_t pages = (entries.size() + zipfile::kEntriesPerPage - 1) / zipfile::kEntriesPerPage;
    if (pages == 0 || pages > zipfile::kMaxPages)
        return Fail(in, std::to_string(entries.size()) + " codes do not fit the file's 1 to 255 pages");
    return WriteReplacing(out, EncodeFile(entries, pages));
}
