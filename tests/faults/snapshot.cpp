// The snapshots and judges of the fault and kill tests; see snapshot.h.
#include "snapshot.h"

#include "testsupport/command.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <stdio.h>
#include <vector>

namespace faults {

namespace {

/// The record that a sample's copy keeps of its files, as the comparisons see it: a file's time
/// when it was copied reads as whether the file still has it, since a run a moment later copies
/// at other times.
std::string ManifestContents(const fs::path& path, const std::string& bytes)
{
    std::istringstream lines(bytes);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::size_t last = line.rfind(' ');
        if (tab == std::string::npos || last == std::string::npos || last < tab) {
            out += line + "\n";
            continue;
        }
        std::error_code error;
        const auto time = fs::last_write_time(path.parent_path() / line.substr(0, tab), error);
        const bool kept = !error && std::to_string(time.time_since_epoch().count()) == line.substr(last + 1);
        out += line.substr(0, last) + (kept ? " as copied\n" : " changed since\n");
    }
    return out;
}

} // namespace

/// The bytes of a file as the comparisons see them: the creation and change times in the header of
/// a geographic file's main and record parts read as zero, since a run that ends a second later
/// makes the same file with other times.
std::string Contents(const fs::path& path)
{
    constexpr std::size_t kStamps = 124;
    constexpr std::size_t kStampsEnd = 160;
    std::string bytes = TestReadFile(path.string());
    const std::string ext = path.extension().string();
    if ((ext == ".zgx" || ext == ".zgr") && bytes.size() >= kStampsEnd)
        std::fill(bytes.begin() + kStamps, bytes.begin() + kStampsEnd, '\0');
    if (path.filename() == ".tavor-sample")
        return ManifestContents(path, bytes);
    return bytes;
}

Snapshot Snap(const fs::path& dir)
{
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_directory()) {
            snapshot.files[name + "/"] = {};
        } else if (entry.is_regular_file()) {
            snapshot.files[name] = Contents(entry.path());
            snapshot.times[name] = entry.last_write_time();
            if (std::string bytes = TestReadFile(entry.path().string()); bytes != snapshot.files[name])
                snapshot.raw[name] = std::move(bytes);
        }
    }
    return snapshot;
}

/// True when `now` holds the data files of `reference` whole and only indexes differ, each of them
/// either missing (a table's index, which the next open finds missing) or belonging to a geographic
/// file whose header says its indexes are not current (the next open rebuilds them).
bool OnlyIndexesToRebuild(const Snapshot& now, const Snapshot& reference)
{
    constexpr std::size_t kKindWord = 114;
    constexpr std::uint16_t kStaleBit = 8;
    constexpr std::uint16_t kChangedFirst = 62001;
    const auto isIndex = [](const std::string& name) {
        const std::string ext = fs::path(name).extension().string();
        return ext == ".zgi" || ext == ".NDB" || ext == ".ndx";
    };
    const auto kind = [&](const Snapshot& snapshot, const std::string& main) -> int {
        const auto it = snapshot.files.find(main);
        if (it == snapshot.files.end() || it->second.size() < kKindWord + 2)
            return -1;
        return static_cast<std::uint8_t>(it->second[kKindWord]) |
               (static_cast<std::uint8_t>(it->second[kKindWord + 1]) << 8);
    };
    std::set<std::string> names;
    for (const auto& [name, bytes] : now.files)
        names.insert(name);
    for (const auto& [name, bytes] : reference.files)
        names.insert(name);
    for (const std::string& name : names) {
        const auto a = now.files.find(name);
        const auto b = reference.files.find(name);
        const bool same = a != now.files.end() && b != reference.files.end() && a->second == b->second;
        if (same)
            continue;
        const std::string stem = fs::path(name).stem().string();
        if (fs::path(name).extension() == ".zgx" && a != now.files.end() && b != reference.files.end()) {
            std::string x = a->second;
            std::string y = b->second;
            x[kKindWord] = x[kKindWord + 1] = y[kKindWord] = y[kKindWord + 1] = '\0';
            const int word = kind(now, name);
            if (x == y && ((word & kStaleBit) != 0 || word >= kChangedFirst))
                continue;
            return false;
        }
        if (!isIndex(name))
            return false;
        if (a == now.files.end() && fs::path(name).extension() == ".ndx")
            continue;
        const int word = kind(now, stem + ".zgx");
        if (word < 0 || ((word & kStaleBit) == 0 && word < kChangedFirst))
            return false;
    }
    return true;
}

namespace {

/// The fixed part of a table file: its record count, header length and record length.
struct TableHeader
{
    std::uint32_t count = 0;
    std::size_t headerLength = 0;
    std::size_t recordLength = 0;
};

std::optional<TableHeader> ReadTableHeader(const std::string& bytes)
{
    constexpr std::size_t kCount = 4, kHeaderLength = 8, kRecordLength = 10, kFixed = 32;
    if (bytes.size() < kFixed)
        return std::nullopt;
    const auto byte = [&](std::size_t at) { return std::uint32_t{static_cast<std::uint8_t>(bytes[at])}; };
    TableHeader h;
    h.count = byte(kCount) | byte(kCount + 1) << 8 | byte(kCount + 2) << 16 | byte(kCount + 3) << 24;
    h.headerLength = byte(kHeaderLength) | byte(kHeaderLength + 1) << 8;
    h.recordLength = byte(kRecordLength) | byte(kRecordLength + 1) << 8;
    if (h.headerLength < kFixed || h.recordLength == 0 || h.headerLength > bytes.size())
        return std::nullopt;
    return h;
}

/// True when the table `now` is whole and each of its records is the old one or the new one at its
/// place: its header the old or the new but for the date and the count, which lies between the old
/// and the new, and the file long enough for every record that the count names.
bool RecordsOldOrNew(const std::string& now, const std::string& before, const std::string& after)
{
    constexpr std::size_t kDateFirst = 1, kDateEnd = 8; // the date of the last change and the count
    const auto h = ReadTableHeader(now);
    const auto b = ReadTableHeader(before);
    const auto a = ReadTableHeader(after);
    if (!h || !b || !a || h->headerLength != a->headerLength || h->recordLength != a->recordLength ||
        b->headerLength != a->headerLength || b->recordLength != a->recordLength)
        return false;
    const auto fixed = [&](const std::string& bytes) {
        std::string header = bytes.substr(0, h->headerLength);
        std::fill(header.begin() + kDateFirst, header.begin() + kDateEnd, '\0');
        return header;
    };
    if (fixed(now) != fixed(before) && fixed(now) != fixed(after))
        return false;
    if (h->count < std::min(b->count, a->count) || h->count > std::max(b->count, a->count) ||
        now.size() < h->headerLength + std::size_t{h->count} * h->recordLength)
        return false;
    const auto record = [&](const std::string& bytes, const TableHeader& of, std::uint32_t i) {
        return i < of.count
                   ? bytes.substr(h->headerLength + std::size_t{i} * h->recordLength, h->recordLength)
                   : std::string();
    };
    for (std::uint32_t i = 0; i < h->count; ++i) {
        const std::string mine = record(now, *h, i);
        if (mine != record(before, *b, i) && mine != record(after, *a, i))
            return false;
    }
    return true;
}

/// What a command writes on its standard output; empty when it fails.
std::string CommandOutput(const std::string& command)
{
    TestCommandRun run = TestRunCommand(command, false);
    return run.status == 0 ? std::move(run.output) : std::string();
}

std::string TrimRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

/// True when the index file lists every record of the table, each under its key, and nothing
/// else, as Perl XBase's index_dump reads it; the key must be one column of the table.
bool IndexListsTheTable(const fs::path& index, const std::string& table)
{
    constexpr std::size_t kKeyExpression = 24, kDescriptor = 32, kNameLength = 11, kTypeAt = 11,
                          kLengthAt = 16;
    const auto h = ReadTableHeader(table);
    const std::string bytes = TestReadFile(index.string());
    if (!h || bytes.size() <= kKeyExpression)
        return false;
    const std::string key = TrimRight(std::string(bytes.c_str() + kKeyExpression));
    std::size_t offset = 1; // the deletion mark
    std::size_t width = 0;
    for (std::size_t at = kDescriptor; at + kDescriptor <= h->headerLength && table[at] != '\r';
         at += kDescriptor) {
        const std::string name(table.c_str() + at, strnlen(table.c_str() + at, kNameLength));
        const std::size_t length = static_cast<std::uint8_t>(table[at + kLengthAt]);
        if (name == key && table[at + kTypeAt] == 'C') {
            width = length;
            break;
        }
        offset += length;
    }
    if (width == 0)
        return false;
    std::multiset<std::pair<std::string, std::string>> expected;
    for (std::uint32_t i = 0; i < h->count; ++i)
        expected.emplace(
            TrimRight(table.substr(h->headerLength + std::size_t{i} * h->recordLength + offset, width)),
            std::to_string(i + 1));
    std::multiset<std::pair<std::string, std::string>> listed;
    std::istringstream lines(CommandOutput("index_dump '" + index.string() + "' x 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find_last_of(' ');
        if (space == std::string::npos)
            return false;
        listed.emplace(TrimRight(line.substr(0, space)), line.substr(space + 1));
    }
    return listed == expected;
}

} // namespace

/// True when `now` (the folder `dir`) holds tables whose records are each old or new (see above),
/// and an index that is neither its table's old nor its new one lists the table as it is, or is
/// missing or older than its table, which makes the next open build it again.
bool OnlyRecordsDoneOrUndone(const fs::path& dir, const Snapshot& now, const Snapshot& before,
                             const Snapshot& after)
{
    constexpr auto kStale = std::chrono::seconds(5);
    std::set<std::string> names;
    for (const Snapshot* s : {&now, &before, &after})
        for (const auto& [name, bytes] : s->files)
            names.insert(name);
    const auto bytesOf = [](const Snapshot& s, const std::string& name) -> const std::string* {
        const auto it = s.files.find(name);
        return it == s.files.end() ? nullptr : &it->second;
    };
    const auto same = [&](const Snapshot& other, const std::string& name) {
        const std::string* mine = bytesOf(now, name);
        const std::string* theirs = bytesOf(other, name);
        return mine ? theirs && *mine == *theirs : !theirs;
    };
    for (const std::string& name : names) {
        const std::string ext = fs::path(name).extension().string();
        if (ext == ".ndx") {
            // An index that is current describes its table as the table is: the old one or the
            // new one, with its old or new index.
            const std::string table = fs::path(name).replace_extension(".dbf").generic_string();
            if ((same(before, name) && same(before, table)) || (same(after, name) && same(after, table)))
                continue;
            const auto index = now.times.find(name);
            const auto data = now.times.find(table);
            if (index == now.times.end() ||
                (data != now.times.end() && index->second + kStale < data->second))
                continue;
            if (const std::string* rows = bytesOf(now, table); rows && IndexListsTheTable(dir / name, *rows))
                continue;
            return false;
        }
        if (same(before, name) || same(after, name))
            continue;
        const std::string* mine = bytesOf(now, name);
        const std::string* old = bytesOf(before, name);
        const std::string* next = bytesOf(after, name);
        if (ext == ".dbf" && mine && old && next && RecordsOldOrNew(*mine, *old, *next))
            continue;
        return false;
    }
    return true;
}

/// Empties the directory and writes the snapshot's folders and files into it, with their times.
void Restore(const fs::path& dir, const Snapshot& snapshot)
{
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    for (const auto& [name, bytes] : snapshot.files) {
        if (name.ends_with("/")) {
            fs::create_directories(dir / name);
            continue;
        }
        fs::create_directories((dir / name).parent_path());
        const auto raw = snapshot.raw.find(name);
        TestWriteFile((dir / name).string(), raw != snapshot.raw.end() ? raw->second : bytes);
    }
    for (const auto& [name, time] : snapshot.times)
        fs::last_write_time(dir / name, time);
}

/// The files in which two snapshots differ, for messages.
std::string Differences(const Snapshot& a, const Snapshot& b)
{
    std::string out;
    for (const auto& [name, bytes] : a.files) {
        const auto other = b.files.find(name);
        if (other == b.files.end())
            out += " -" + name;
        else if (other->second != bytes)
            out += " ~" + name + "(" + std::to_string(bytes.size()) + "/" +
                   std::to_string(other->second.size()) + ")";
    }
    for (const auto& [name, bytes] : b.files)
        if (a.count(name) == 0)
            out += " +" + name;
    return out;
}

namespace {

/// An empty private lock file that a running program holds beside a sample's copy: made by the
/// first open of the copy in a run, it says nothing of the copy's state.
bool IsRunLock(const std::string& name, const std::string& bytes)
{
    const std::string file = fs::path(name).filename().string();
    return bytes.empty() && file.starts_with(".") && file.ends_with(".lock");
}

bool IsSettings(const std::string& name)
{
    const std::string ext = fs::path(name).extension().string();
    return ext == ".zgl" || ext == ".tat";
}

} // namespace

/// The snapshot as the comparisons see it: without the layers' settings files, which are written
/// as the files close, apart from the change of the data (each must be whole: the old one or what
/// the close wrote), and with the layers' own details of the session in them.
Snapshot Comparable(const Snapshot& snapshot)
{
    Snapshot data;
    for (const auto& [name, bytes] : snapshot.files)
        if (!IsSettings(name) && !IsRunLock(name, bytes))
            data.files[name] = bytes;
    data.times = snapshot.times;
    return data;
}

/// The settings files that are not whole token files (each block closed, the file ending after the
/// last), for messages.
std::string BrokenSettings(const Snapshot& snapshot)
{
    std::string broken;
    for (const auto& [name, bytes] : snapshot.files) {
        if (!IsSettings(name))
            continue;
        int depth = 0;
        bool underflow = false;
        for (const char c : bytes) {
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            underflow = underflow || depth < 0;
        }
        const std::size_t last = bytes.find_last_not_of(" \r\n");
        if (depth != 0 || underflow || last == std::string::npos || bytes[last] != '}')
            broken += " " + name;
    }
    return broken;
}

} // namespace faults
