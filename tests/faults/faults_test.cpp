// What a failed or killed operation leaves on disk. Each operation of the table (project save,
// compress, restructure, re-projection, merge, import, the change of projection with a project
// open and closed unsaved, the refresh of a sample's copy, Calculate Columns into a linked column
// that adds rows, a paste that appends rows) runs on small copies of the sample files;
// first every file change it makes is failed in turn, then the operation is run in a child
// process that is killed at seeded random moments. Afterwards the files are what they were before
// or what a complete run makes of them, byte for byte (the layers' settings files, written as
// the files close, each whole; a table changed record by record with each record old or new),
// and a failure says so: never a short or mixed file that opens as if whole, never success after
// a refused write.
//
// To look at one case: TAVOR_FAULTS_OPERATION names the operation, TAVOR_FAULTS_ONLY the change to
// fail (its error is printed), TAVOR_FAULTS_KILL_RUNS the kills per operation (12); the seeds of the
// kills are fixed.
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/unfinished.h"
#include "dbf/structure.h"
#include "display/elementblocks.h"
#include "display/maplegend.h"
#include "display/scalebar.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "fileops/merge.h"
#include "fileops/reproject.h"
#include "fileops/restructure.h"
#include "fileops/rewrite.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "geometry/coordsys.h"
#include "graf/startup.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "platform/clipboard.h"
#include "platform/dlglist.h"
#include "platform/grid.h"
#include "platform/numparse.h"
#include "platform/sysdir.h"
#include "platform/window.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "project/samples.h"
#include "qel/error.h"
#include "select/calccol.h"
#include "sys/progress.h"
#include "sys/vmpage.h"
#include "testsupport/filefaults.h"
#include "testsupport/project.h"
#include "testsupport/tablestruct.h"
#include "testsupport/tempdir.h"
#include "windows/import.h"
#include "windows/tablewin.h"
#include "workspace/layerblocks.h"
#include "workspace/modified.h"
#include "workspace/start.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <messages/db.h>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A folder's files and folders by their paths in it (a folder's with "/" after it), with their
/// bytes, and the files' times, which the refresh of a sample's copy goes by.
struct Snapshot
{
    std::map<std::string, std::string> files;
    std::map<std::string, fs::file_time_type> times;
    std::map<std::string, std::string> raw; // the bytes of files that compare otherwise

    bool operator==(const Snapshot& other) const { return files == other.files; }
    std::size_t count(const std::string& name) const { return files.count(name); }
};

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
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    return ::pclose(pipe) == 0 ? output : std::string();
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

void CopySamples(const fs::path& dir, const std::string& sample, std::initializer_list<const char*> exts,
                 const std::string& as)
{
    for (const char* ext : exts)
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample + ext, dir / (as + ext),
                      fs::copy_options::overwrite_existing);
}

constexpr std::initializer_list<const char*> kGeoFamily = {".zgx", ".zgr", ".zgi", ".NDB", ".zgl"};

/// The first lines of the sample cities as a comma-separated file.
void WriteCities(const fs::path& path, int lines)
{
    std::ifstream in(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_cities.csv", std::ios::binary);
    std::string text;
    std::string line;
    for (int i = 0; i < lines && std::getline(in, line); ++i)
        text += line + "\n";
    TestWriteFile(path.string(), text);
}

int ImportCities(MapDatabase& db, const fs::path& csv, const fs::path& table)
{
    ImpSource source;
    source.kind = FdlgKind::CommaText;
    source.path = csv.string();
    source.askRange = false;
    return ImpImportDataFile(db, source, {table.string(), "Cities"});
}

/// One operation: what it starts from (made once, in the test's database) and the run itself,
/// which opens what it needs and closes everything again; true when it reports success.
struct Operation
{
    const char* name;
    /// The file whose next open finds a change that was cut short (none: the operation replaces
    /// one file in one step).
    const char* main;
    std::function<void(MapDatabase&, const fs::path&)> prepare;
    std::function<bool(MapDatabase&, const fs::path&)> run;
    /// The next open of an operation without a main file, which clears what a killed run left.
    std::function<void(MapDatabase&, const fs::path&)> reopen = {};
    /// The user's files are old or new before that open too: only private ones are left to clear.
    bool wholeUnopened = false;
    /// A table changed in place record by record, which keeps the records done when it stops.
    bool byRecord = false;
};

bool IsSettings(const std::string& name)
{
    const std::string ext = fs::path(name).extension().string();
    return ext == ".zgl" || ext == ".tat";
}

/// The snapshot as the comparisons see it: without the layers' settings files, which are written
/// as the files close, apart from the change of the data (each must be whole: the old one or what
/// the close wrote), and with the layers' own details of the session in them.
Snapshot Comparable(const Snapshot& snapshot)
{
    Snapshot data;
    for (const auto& [name, bytes] : snapshot.files)
        if (!IsSettings(name))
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

/// Opens a file for writing; none (with the error pending) when it cannot.
FileHandle OpenWritable(MapDatabase& db, const fs::path& path)
{
    return DbOpenFile(db, path.string(), 1);
}

/// Closes every file; false when a close failed.
bool CloseAll(MapDatabase& db)
{
    return DbCountFilesByMask(db, kMaskAllFiles) == 0 || !DbFailed(DbCloseFiles(db));
}

/// A run's result: the operation's and every close's.
bool Finish(MapDatabase& db, bool ok)
{
    return CloseAll(db) && ok;
}

/// The sample project of the world's countries, with its files.
void CopyWorld(MapDatabase&, const fs::path& dir)
{
    for (const char* name : {"population.zpr", "world_countries.zgx", "world_countries.zgr",
                             "world_countries.zgi", "world_countries.NDB", "world_countries.zgl",
                             "world_countries.dbf", "world_countries.ndx", "world_countries.tat"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/world/" + name, dir / name);
}

/// The next open of the world project.
void ReopenWorld(MapDatabase&, const fs::path& dir)
{
    std::string path = (dir / "population.zpr").string();
    EXPECT_TRUE(WksOpenProject(path)) << ErrGetInfo().mainText;
    WksResetProject();
}

/// The change of the map's projection with a project open: every open geographic file and point
/// table re-projected into the new system, one after the other, and the project marked changed;
/// then the project closed without saving it, which the next open must follow.
bool ReprojectOpenProject(MapDatabase& db, const fs::path& dir)
{
    std::string path = (dir / "population.zpr").string();
    if (!WksOpenProject(path))
        return false;
    bool ok = true;
    for (FileHandle file = DbNextFileByMask(db, FileHandle{-1}, kMaskGeoAndPointTables); file.Valid();) {
        const FileHandle next = DbNextFileByMask(db, file, kMaskGeoAndPointTables);
        if (SdbReprojectFile(db, file, "MILLER", kReprojectSetMap | kReprojectNoCancelPoll, {}) !=
            DbResult::Ok) {
            ok = false;
            // The command closes a file that it could not re-project.
            if (DbIsFileOpen(db, file))
                DbCloseFile(db, file);
        }
        file = next;
    }
    WksSetModified();
    // Closed without saving: the files close (writing their settings), then the project goes.
    const bool closed = CloseAll(db);
    WksResetProject();
    return ok && closed;
}

/// A shipped system folder and a data folder of the user's inside the folder, the program's own
/// while the object lives.
class SampleHomes
{
public:
    explicit SampleHomes(const fs::path& dir)
    {
        ::setenv(kSystemDirVariable, (dir / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    ~SampleHomes()
    {
        ::setenv(kSystemDirVariable, TAVOR_SYSTEM_DIR, 1);
        TestRestoreHomes();
    }
    SampleHomes(const SampleHomes&) = delete;
    SampleHomes& operator=(const SampleHomes&) = delete;
};

fs::path ShippedDemo(const fs::path& dir)
{
    return dir / "system" / "samples" / "demo";
}

/// Opening a shipped sample: its copy in the user's data folder is made or brought up to date.
/// The project's path in the copy; none when it fails.
std::optional<std::string> OpenDemoCopy(const fs::path& dir)
{
    const SampleHomes homes(dir);
    return WksWritableSample((ShippedDemo(dir) / "demo.zpr").string());
}

/// A shipped sample folder, its copy made by an open and given a file of the user's own, and then a
/// newer shipped folder: new versions of two files and two new files, one in a new folder.
void ShipNewerDemo(MapDatabase&, const fs::path& dir)
{
    const fs::path shipped = ShippedDemo(dir);
    const std::string samples = std::string(TAVOR_SYSTEM_DIR) + "/samples/";
    fs::create_directories(shipped / "maps");
    TestWriteFile((shipped / "demo.zpr").string(), TestReadFile(samples + "world/population.zpr"));
    TestWriteFile((shipped / "maps" / "roads.zgx").string(), TestReadFile(samples + "us_rivers.zgx"));
    TestWriteFile((shipped / "notes.txt").string(), "notes 1\n");
    const std::optional<std::string> copy = OpenDemoCopy(dir);
    ASSERT_TRUE(copy) << ErrGetInfo().mainText;
    TestWriteFile((fs::path(*copy).parent_path() / "mine.txt").string(), "mine\n");
    TestWriteFile((shipped / "demo.zpr").string(), TestReadFile(samples + "world/population.zpr") + "\n");
    TestWriteFile((shipped / "maps" / "roads.zgx").string(), TestReadFile(samples + "us_states.zgx"));
    TestWriteFile((shipped / "maps" / "rivers.zgr").string(), TestReadFile(samples + "us_rivers.zgr"));
    fs::create_directories(shipped / "extra");
    TestWriteFile((shipped / "extra" / "legend.txt").string(), "legend\n");
}

/// The states' rates: a table linked to the states by FIPS, with rows for the first ten states only.
void MakeRates(MapDatabase& db, const fs::path& dir)
{
    CopySamples(dir, "us_states", kGeoFamily, "states");
    CopySamples(dir, "us_states", {".dbf", ".ndx", ".tat"}, "states");
    const FileHandle states = DbOpenFile(db, (dir / "states.dbf").string(), 0);
    ASSERT_TRUE(states.Valid()) << ErrGetInfo().mainText;
    TestTableStructure s({{"FIPS", kTbsCharacter, 2}, {"RATE", kTbsFloat, 5, 1}});
    s.Key("FIPS");
    const FileHandle rates = DbCreateFile(db, (dir / "rates.dbf").string(), nullptr, nullptr, s);
    ASSERT_TRUE(rates.Valid()) << ErrGetInfo().mainText;
    const LayerId from = LyrFileLayer(db, states.value);
    const LayerId to = LyrFileLayer(db, rates.value);
    const FieldId fips = DbFindField(db, from, "FIPS");
    int rows = 0;
    for (std::int32_t record = 0; rows < 10; ++record) {
        std::array<std::uint8_t, 8> key{};
        ASSERT_EQ(DbGetValue(db, LyrPackHandle(db, from, RecordNumber{record}), fips, key,
                             static_cast<int>(ValueType::Text)),
                  0);
        ASSERT_TRUE(DbAddRecord(db, to, reinterpret_cast<const char*>(key.data()), kPartOwn).Valid())
            << ErrGetInfo().mainText;
        ++rows;
    }
    ASSERT_FALSE(DbFailed(DbCommitFile(db, rates)));
    ASSERT_EQ(DbCloseFile(db, states), DbResult::Ok);
    ASSERT_TRUE(CloseAll(db));
    fs::remove(dir / "states.dbf");
    fs::remove(dir / "states.ndx");
    fs::remove(dir / "states.tat");
}

/// Opens the states and their rates as a linked pair; the states' layer, or none.
LayerId OpenRates(MapDatabase& db, const fs::path& dir)
{
    const FileHandle states = OpenWritable(db, dir / "states.zgx");
    const FileHandle rates = OpenWritable(db, dir / "rates.dbf");
    if (!states.Valid() || !rates.Valid() || DbFailed(DbCommitFile(db, rates)))
        return {};
    const LayerId layer = LyrFileLayer(db, states.value);
    const LayerId table = LyrFileLayer(db, rates.value);
    if (LyrGetLinked(db, layer) != table) {
        LyrUnlinkTable(db, layer);
        if (LyrLinkTable(db, layer, table) != 0)
            return {};
    }
    return layer;
}

/// Calculate Columns into the linked RATE column of every state: the rows there are written, the
/// states without one get a row each.
bool CalculateRates(MapDatabase& db, const fs::path& dir)
{
    const LayerId states = OpenRates(db, dir);
    if (!states.Valid())
        return Finish(db, false);
    CalcColJob job;
    job.target = states;
    job.column = DbFindField(db, states, "RATE");
    job.strict = 1;
    std::strcpy(job.expression, "1.5");
    return Finish(db, CalcColRunJob(db, job) == 0);
}

/// Paste into a table window: new names for every state, from the first row on, and forty rows more,
/// which append records.
bool PasteNames(MapDatabase& db, const fs::path& dir)
{
    constexpr std::int32_t kNameColumn = 2; // after the selection column and FIPS
    constexpr int kAppended = 40;
    const FileHandle file = OpenWritable(db, dir / "states.dbf");
    if (!file.Valid())
        return false;
    const WindowHandle frame = WindowFrame() ? WindowHandle{} : WindowCreate({}, WindowClass{});
    const WindowHandle window = TwOpenTableWindow(LyrFileLayer(db, file.value), false);
    bool ok = false;
    if (window) {
        std::string text;
        for (int row = 0; row < DbFileRecordCount(db, file) + kAppended; ++row)
            text += "Pasted " + std::to_string(row) + "\n";
        GridSetCurrentCell(TwGrid(window), {kNameColumn, 0});
        ClipboardSetText(text);
        ok = TwPaste(window) == 1;
        WindowDestroy(window);
    }
    if (frame)
        WindowDestroy(frame);
    return Finish(db, ok);
}

/// Opens a table and closes it again: the next open after a run.
void ReopenTables(MapDatabase& db, const fs::path& dir, std::initializer_list<const char*> tables)
{
    for (const char* table : tables)
        EXPECT_TRUE(DbOpenFile(db, (dir / table).string(), 0).Valid())
            << table << ": " << ErrGetInfo().mainText;
    EXPECT_TRUE(CloseAll(db));
}

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"project save", nullptr, CopyWorld,
         [](MapDatabase&, const fs::path& dir) {
             std::string path = (dir / "population.zpr").string();
             if (!WksOpenProject(path))
                 return false;
             WksZoom().map[0] += 1000;
             WksSetModified();
             const bool saved = WksSaveProject();
             WksResetProject();
             return saved;
         },
         ReopenWorld},
        {"compress", "states.zgx",
         [](MapDatabase& db, const fs::path& dir) {
             CopySamples(dir, "us_states", kGeoFamily, "states");
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
             const LayerId layer = LyrFileLayer(db, f.value);
             for (const std::int32_t record : {0, 7, 20, 33})
                 ASSERT_EQ(DbDeleteRecord(db, LyrPackHandle(db, layer, RecordNumber{record}), kPartOwn), 0);
             ASSERT_EQ(DbCloseFile(db, f), DbResult::Ok);
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             const bool ok =
                 f.Valid() && SdbRewriteWithCallback(db, f, kRewriteNoCancelPoll, {}) == DbResult::Ok;
             return Finish(db, ok);
         }},
        {"restructure", "states.dbf",
         [](MapDatabase&, const fs::path& dir) {
             // The table alone: its settings would link it to the states' map file.
             CopySamples(dir, "us_states", {".dbf", ".ndx"}, "states");
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.dbf");
             if (!f.Valid())
                 return false;
             const TbsHandle s = SdbTableStructure(db, f);
             const TbsFieldId note = TbsAppendField(s);
             TbsSetProperty(s, note, TbsCode::Name, TbsValue::Text("NOTE"));
             TbsSetProperty(s, note, TbsCode::ValueType, TbsValue::Number(9));
             TbsSetProperty(s, note, TbsCode::Width, TbsValue::Number(12));
             const bool ok = SdbRestructureFile(db, f, s, 0, {}) == DbResult::Ok;
             TbsDestroy(s);
             return Finish(db, ok);
         }},
        {"re-projection", "states.zgx",
         [](MapDatabase&, const fs::path& dir) { CopySamples(dir, "us_states", kGeoFamily, "states"); },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             const bool ok =
                 f.Valid() && SdbReprojectFile(db, f, "UTM16N", kReprojectSetMap | kReprojectNoCancelPoll,
                                               {}) == DbResult::Ok;
             return Finish(db, ok);
         }},
        {"merge", "target.zgx",
         [](MapDatabase&, const fs::path& dir) {
             CopySamples(dir, "us_states", kGeoFamily, "target");
             CopySamples(dir, "us_states", kGeoFamily, "source");
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle target = OpenWritable(db, dir / "target.zgx");
             if (!target.Valid())
                 return false;
             const DlgListHandle sources = DlgListCreate(1, 1, 0);
             DlgListSetCell(sources, 0, 0, (dir / "source.zgx").string(), 0);
             const bool ok = SdbMergeFiles(db, sources, target, TbsHandle{},
                                           kMergeAppend | kMergeNoCancelPoll, {}) == DbResult::Ok;
             DlgListFree(sources);
             return Finish(db, ok);
         }},
        {"import", "cities.dbf",
         [](MapDatabase& db, const fs::path& dir) {
             WriteCities(dir / "old.csv", 12);
             ASSERT_EQ(ImportCities(db, dir / "old.csv", dir / "cities.dbf"), 0) << ErrCodeFull().value;
             fs::remove(dir / "old.csv");
             WriteCities(dir / "cities.csv", 40);
         },
         [](MapDatabase& db, const fs::path& dir) {
             const bool ok = ImportCities(db, dir / "cities.csv", dir / "cities.dbf") == 0;
             return Finish(db, ok);
         }},
        {"re-projection, project open", nullptr, CopyWorld, ReprojectOpenProject, ReopenWorld},
        {"sample refresh", nullptr, ShipNewerDemo,
         [](MapDatabase&, const fs::path& dir) { return OpenDemoCopy(dir).has_value(); },
         [](MapDatabase&, const fs::path& dir) { EXPECT_TRUE(OpenDemoCopy(dir)) << ErrGetInfo().mainText; },
         true},
        // Changes of tables in place, record by record, keep the records done when they stop (a
        // cancel keeps them by design): each record is the old or the new one, and an index lists
        // the table as it is or is left for the next open to make again.
        {"calculate columns", nullptr, MakeRates, CalculateRates,
         [](MapDatabase& db, const fs::path& dir) {
             ReopenTables(db, dir, {"states.zgx", "rates.dbf"});
         },
         false, true},
        {"paste", nullptr,
         [](MapDatabase&, const fs::path& dir) {
             CopySamples(dir, "us_states", {".dbf", ".ndx", ".tat"}, "states");
         },
         PasteNames, [](MapDatabase& db, const fs::path& dir) { ReopenTables(db, dir, {"states.dbf"}); },
         false, true},
    };
    return operations;
}

const Operation* FindOperation(const std::string& name)
{
    for (const Operation& op : Operations())
        if (name == op.name)
            return &op;
    return nullptr;
}

constexpr std::uint32_t kVmPageSize = 2048;
constexpr std::uint32_t kVmFrames = 256;

/// The environment that makes this program the child of a kill run: the operation and its folder.
constexpr const char* kChildOperation = "TAVOR_FAULTS_CHILD_OPERATION";
constexpr const char* kChildDir = "TAVOR_FAULTS_CHILD_DIR";

class Faults : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ProgRegisterDialogs();
        LyrInstallGeoHost(*db_);
        // A project opens its files, layers, themes and page as the program's does.
        WksStart();
        WksInstallLayerSettings(*db_);
        ThmRegisterDialogs();
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables(WksStandardHandlers()));
        FormsStart();
        ASSERT_TRUE(vminit(kVmPageSize, kVmFrames));
        ASSERT_EQ(FormFileOpenPath(std::string(TAVOR_SYSTEM_DIR) + "/MERO.MNU"), FormFileResult::Ok);
        ASSERT_TRUE(vmswapinit(dir_.string(), "faults"));
        GrafStart();
        ASSERT_TRUE(WksReadConfigFile(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        PageInitElements();
        SbarInitSettings();
        LegInitSettings();
        ThmInitStore();
    }

    void TearDown() override
    {
        DbCloseFiles(*db_);
        ThmStopStore();
        GrafStop();
        FormsStop();
        vmswapclose();
        ProjectTest::TearDown();
    }

    /// Runs the operation on the folder as it stands, from a clean map and error state.
    bool Run(const Operation& op, const fs::path& dir)
    {
        ErrReset();
        CrdKitStart(TAVOR_SYSTEM_DIR);
        const bool ok = op.run(*db_, dir);
        CloseAll(*db_);
        return ok;
    }

    /// The folder before the operation and after a complete run; the run's count of file changes.
    struct States
    {
        Snapshot before;
        Snapshot after;
        int changes = 0;
        std::vector<FileIoCall> calls; // the kind of each change, in order
    };
    States Prepare(const Operation& op, const fs::path& dir)
    {
        States states;
        op.prepare(*db_, dir);
        CloseAll(*db_);
        states.before = Snap(dir);
        {
            const TestFileFaults counter;
            EXPECT_TRUE(Run(op, dir)) << op.name << ": " << PendingText();
            states.changes = counter.Calls();
            states.calls = counter.Log();
        }
        states.after = Snap(dir);
        // A second complete run from the same start makes the same bytes, or the comparisons below
        // would mean nothing.
        Restore(dir, states.before);
        EXPECT_TRUE(Run(op, dir));
        EXPECT_EQ(Differences(Comparable(states.after), Comparable(Snap(dir))), "")
            << op.name << " is not reproducible";
        return states;
    }
};

TEST_F(Faults, EachFailedFileChangeLeavesTheOldFilesAndSaysSo)
{
    for (const Operation& op : Operations()) {
        if (const char* only = std::getenv("TAVOR_FAULTS_OPERATION");
            only != nullptr && only != std::string(op.name))
            continue;
        SCOPED_TRACE(op.name);
        const fs::path dir = dir_ / op.name;
        fs::create_directories(dir);
        const States states = Prepare(op, dir);
        ASSERT_GT(states.changes, 0);
        int rebuilds = 0;
        int partial = 0;
        for (int n = 1; n <= states.changes; ++n) {
            if (const char* only = std::getenv("TAVOR_FAULTS_ONLY");
                only != nullptr && NumParse<int>(only) != n)
                continue;
            Restore(dir, states.before);
            bool ok = false;
            bool fired = false;
            FileIoCall call{};
            {
                const TestFileFaults fault(n, n % 2 == 0 ? ENOSPC : EIO);
                ok = Run(op, dir);
                fired = fault.Fired();
                call = fault.FiredCall();
            }
            const std::string where = "change " + std::to_string(n) + " (a " + TestFileCallName(call) + ")";
            ASSERT_TRUE(fired) << where;
            const Snapshot now = Snap(dir);
            // Success is right only where the refused change went into a file that was then
            // discarded: the files are all new.
            if (ok)
                EXPECT_EQ(Differences(Comparable(states.after), Comparable(now)), "")
                    << where << " failed, yet the operation reported success";
            else
                EXPECT_NE(ErrCodeFull().value, 0) << where << ": no error pending";
            if (std::getenv("TAVOR_FAULTS_ONLY") != nullptr)
                std::printf("%s: %s\n", where.c_str(), PendingText().c_str());
            EXPECT_EQ(BrokenSettings(now), "") << where << ": settings files cut short";
            const Snapshot data = Comparable(now);
            const Snapshot before = Comparable(states.before);
            const Snapshot after = Comparable(states.after);
            const bool whole = data == before || data == after;
            if (!whole && OnlyIndexesToRebuild(data, after))
                ++rebuilds;
            else if (!whole && op.byRecord && OnlyRecordsDoneOrUndone(dir, data, before, after))
                ++partial;
            else if (!whole)
                ADD_FAILURE() << where << " left neither the old nor the new files: before"
                              << Differences(before, data) << "; after" << Differences(after, data);
        }
        std::printf(
            "%-14s %3d file changes failed in turn; %d left new data with indexes to rebuild, %d records "
            "done and others not\n",
            op.name, states.changes, rebuilds, partial);
    }
}

/// Runs the operation of the environment in the folder of the environment: the child of a kill run,
/// which says on its standard output when the operation starts.
TEST_F(Faults, TheNextOpenPutsBackWhatARecordNamesBesideTheFileAndNothingElse)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "backup");
    fs::create_directories(dir_ / "elsewhere");
    CopySamples(dir_ / "elsewhere", "us_rivers", kGeoFamily, "victim");
    const Snapshot rivers = Snap(dir_ / "elsewhere");
    const std::string record = Path("states.zgx") + MsgText(kMsgExtUnfinished);
    const struct
    {
        std::string backup;
        bool restored;
    } cases[] = {
        {(dir_ / "elsewhere" / "victim.zgx").string(), false}, // another folder: not followed
        {Path("states.zgx"), false},                           // the family itself
        {Path("backup.zgx"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup);
        TestWriteFile(record, "backup\t" + c.backup + "\ncopy\t" +
                                  (dir_ / "elsewhere" / "victim.zgx").string() +
                                  "\nmember\t.zgx\nmember\t.zgr\n");
        const std::string before = Contents(Path("states.zgx"));
        ErrReset();
        const FileHandle opened = DbOpenFile(*db_, Path("states.zgx"), 0);
        ASSERT_TRUE(opened.Valid()) << PendingText();
        CloseAll(*db_);
        EXPECT_NE(PendingText().find(c.restored ? "back as it was" : "touched the file"), std::string::npos)
            << PendingText();
        EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(Differences(rivers, Snap(dir_ / "elsewhere")), "");
        EXPECT_EQ(Contents(Path("states.zgx")) ==
                      Contents(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_rivers.zgx"),
                  c.restored);
        EXPECT_EQ(Contents(Path("states.zgx")) == before, !c.restored);
        EXPECT_FALSE(fs::exists(Path("backup.zgx")) && c.restored);
    }
}

/// A record's leftovers go at the next open only where they are temporary families beside the
/// file: a user's family of another name, or a numbered one in another folder, stays; so do the
/// files being written by a running program. A change that was done removes them without a word.
TEST_F(Faults, TheNextOpenRemovesOnlyLeftoversThatAreProvablyItsOwn)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "rivers");
    CopySamples(dir_, "us_rivers", kGeoFamily, "4242001");
    fs::create_directories(dir_ / "elsewhere");
    CopySamples(dir_ / "elsewhere", "us_rivers", kGeoFamily, "4242002");
    const std::string record = Path("states.zgx") + MsgText(kMsgExtUnfinished);
    const std::string staged = record + "~";
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "done" : "before");
        TestWriteFile(record, std::string(done ? "done\n" : "") + "leftover\t" + Path("rivers.zgx") +
                                  "\nleftover\t" + (dir_ / "elsewhere" / "4242002.zgx").string() +
                                  "\nleftover\t" + Path("4242001.zgx") + "\n");
        TestWriteFile(staged, "backup\t");
        TestWriteFile(Path("states.zgl") + "abcdef.$$x", "half");
        TestWriteFile(Path(".states.zgl.abcdefgh.tok~"), "half");
        ErrReset();
        ASSERT_TRUE(DbOpenFile(*db_, Path("states.zgx"), 0).Valid()) << PendingText();
        CloseAll(*db_);
        EXPECT_EQ(PendingText().find("did not finish") != std::string::npos, !done) << PendingText();
        for (const char* gone :
             {"4242001.zgx", "4242001.zgr", "states.zgx.unfinished", "states.zgx.unfinished~",
              "states.zglabcdef.$$x", ".states.zgl.abcdefgh.tok~"})
            EXPECT_FALSE(fs::exists(Path(gone))) << gone;
        EXPECT_TRUE(fs::exists(Path("rivers.zgx")));
        EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "4242002.zgx"));
        CopySamples(dir_, "us_rivers", kGeoFamily, "4242001");
    }
    // A staged record that a running program holds stays.
    const int held = ::open(staged.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ErrReset();
        const bool opened = DbOpenFile(*db_, Path("states.zgx"), 0).Valid();
        ::_exit(opened && fs::exists(staged) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(held);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/// A record stays with its change while that change runs in another process: the open there is
/// refused and the files stay as they are; once the process is gone (killed mid-change) the next
/// open recovers. This process's own record is its own change going on, not a leftover.
TEST_F(Faults, ARecordThatARunningChangeHoldsIsLeftAlone)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "backup");
    const std::string states = Path("states.zgx");
    const std::string record = states + MsgText(kMsgExtUnfinished);
    const std::string before = Contents(states);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool begun = DbBeginUnfinished(*db_, states, Path("backup.zgx")) == DbResult::Ok;
        const char said = begun ? '1' : '0';
        (void)!::write(ready[1], &said, 1);
        ::pause(); // the change "runs" until the parent kills it
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, '1');

    ErrReset();
    EXPECT_FALSE(DbOpenFile(*db_, states, 0).Valid());
    EXPECT_NE(PendingText().find("Another running copy of the program is changing"), std::string::npos)
        << PendingText();
    EXPECT_NE(PendingText().find("states.zgx"), std::string::npos) << PendingText();
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(Contents(states), before);
    EXPECT_TRUE(fs::exists(Path("backup.zgx")));

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ErrReset();
    const FileHandle opened = DbOpenFile(*db_, states, 0);
    ASSERT_TRUE(opened.Valid()) << PendingText();
    CloseAll(*db_);
    EXPECT_NE(PendingText().find("back as it was"), std::string::npos) << PendingText();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(Contents(states), Contents(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_rivers.zgx"));

    // This program's own record: its open goes on and the record stays until the change ends.
    CopySamples(dir_, "us_states", kGeoFamily, "backup");
    ASSERT_EQ(DbBeginUnfinished(*db_, states, Path("backup.zgx")), DbResult::Ok);
    ErrReset();
    EXPECT_TRUE(DbOpenFile(*db_, states, 0).Valid()) << PendingText();
    CloseAll(*db_);
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(DbEndUnfinished(*db_, states), DbResult::Ok);
    EXPECT_FALSE(fs::exists(record));
}

/// The environment of a child that kills itself just before its n-th file change.
constexpr const char* kChildKillAt = "TAVOR_FAULTS_CHILD_KILL_AT";

/// Kills the process just before the file change it counts to.
struct KillAt
{
    int at = 0;
    int calls = 0;
    static int Decide(FileIoCall, void* context)
    {
        auto& self = *static_cast<KillAt*>(context);
        if (++self.calls == self.at)
            ::raise(SIGKILL);
        return 0;
    }
};

TEST_F(Faults, ChildOfAKillRun)
{
    const char* name = std::getenv(kChildOperation);
    const char* dir = std::getenv(kChildDir);
    if (name == nullptr || dir == nullptr)
        GTEST_SKIP() << "runs only as the child of a kill run";
    const Operation* op = FindOperation(name);
    ASSERT_NE(op, nullptr);
    KillAt kill;
    if (const char* at = std::getenv(kChildKillAt))
        kill.at = NumParse<int>(at).value_or(0);
    FileFaultSetHook(&KillAt::Decide, &kill);
    std::fputs("start\n", stdout);
    std::fflush(stdout);
    EXPECT_TRUE(Run(*op, dir)) << PendingText();
    FileFaultSetHook(nullptr, nullptr);
}

/// Starts this program as the child that runs the operation in the folder (killing itself just
/// before change killAt, unless 0); its process and the read end of its output.
std::pair<pid_t, int> StartChild(const std::string& operation, const fs::path& dir, int killAt = 0)
{
    int out[2];
    if (::pipe(out) != 0)
        return {-1, -1};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv(kChildOperation, operation.c_str(), 1);
        ::setenv(kChildDir, dir.c_str(), 1);
        ::setenv(kChildKillAt, std::to_string(killAt).c_str(), 1);
        // The link, not its target's name: it runs this program even when a build replaced it.
        ::execl("/proc/self/exe", "test_faults", "--gtest_filter=Faults.ChildOfAKillRun", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    return {child, out[0]};
}

/// Waits until the child says it starts the operation (false when it ends first).
bool AwaitStart(int out)
{
    std::string seen;
    char c = 0;
    while (::read(out, &c, 1) == 1) {
        seen.push_back(c);
        if (seen.find("start\n") != std::string::npos)
            return true;
    }
    return false;
}

/// Removes the folders that a killed child made for itself and could not remove.
void RemoveChildFolders(pid_t child)
{
    const std::string mark = " " + std::to_string(child) + ".";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("map tests") && name.find(mark) != std::string::npos)
            fs::remove_all(entry.path(), ignored);
    }
}

/// What the kills of one operation left.
struct KillTally
{
    int kills = 0;
    int old = 0;
    int complete = 0;
    int rebuilds = 0;
    int recovered = 0;
    int strays = 0;
    int partial = 0;

    void Print(const char* operation, const char* how) const
    {
        std::printf("%-14s %3d kills %s: %d old, %d new, %d new with indexes to rebuild, %d records done and "
                    "others not; %d put back by the next open; %d stray files\n",
                    operation, kills, how, old, complete, rebuilds, partial, recovered, strays);
    }
};

class KillRuns : public Faults
{
protected:
    /// The next open after a kill, then the files: the old ones, the new ones, or the new data with
    /// indexes to make again. `label` says which kill it was.
    void Judge(const Operation& op, const fs::path& dir, const States& states, const std::string& label,
               KillTally& tally)
    {
        ++tally.kills;
        // The next open of a family whose change was cut short puts it back and says so; one
        // whose change was done but for removing its leftovers removes them without a word.
        bool said = false;
        if (op.wholeUnopened) {
            Snapshot unopened;
            for (const auto& [name, bytes] : Snap(dir).files)
                if (states.before.count(name) != 0 || states.after.count(name) != 0)
                    unopened.files[name] = bytes;
            EXPECT_TRUE(unopened == states.before || unopened == states.after)
                << label << ": before the next open, neither the old nor the new files: before"
                << Differences(states.before, unopened) << "; after" << Differences(states.after, unopened);
        }
        if (op.main != nullptr) {
            ErrReset();
            const FileHandle opened = DbOpenFile(*db_, (dir / op.main).string(), 0);
            EXPECT_TRUE(opened.Valid()) << label << ": " << PendingText();
            said = PendingText().find("did not finish") != std::string::npos;
            CloseAll(*db_);
            tally.recovered += said ? 1 : 0;
        } else if (op.reopen) {
            ErrReset();
            op.reopen(*db_, dir);
            said = PendingText().find("did not finish") != std::string::npos;
            tally.recovered += said ? 1 : 0;
        }
        // The open leaves nothing that the run made under other names (staged copies, backups,
        // records) beside the operation's own files.
        Snapshot now;
        std::string strays;
        for (const auto& [name, bytes] : Snap(dir).files) {
            if (states.before.count(name) != 0 || states.after.count(name) != 0)
                now.files[name] = bytes;
            else
                strays += " " + name;
        }
        EXPECT_EQ(strays, "") << label << ": files left beside the user's";
        tally.strays += strays.empty() ? 0 : 1;
        EXPECT_FALSE(said && now == states.after) << label << ": a finished change reported as cut short";
        EXPECT_EQ(BrokenSettings(now), "") << label << ": settings files cut short";
        const Snapshot data = Comparable(now);
        const Snapshot before = Comparable(states.before);
        const Snapshot after = Comparable(states.after);
        if (data == before)
            ++tally.old;
        else if (data == after)
            ++tally.complete;
        else if (OnlyIndexesToRebuild(data, after))
            ++tally.rebuilds;
        else if (op.byRecord && OnlyRecordsDoneOrUndone(dir, data, before, after))
            ++tally.partial;
        else
            ADD_FAILURE() << label << ": neither the old nor the new files: before"
                          << Differences(before, data) << "; after" << Differences(after, data);
    }

    /// Runs the operation in a child killed just before change n, or after the delay.
    void KillOnce(const Operation& op, const fs::path& dir, const States& states, int killAt,
                  std::chrono::microseconds delay, const std::string& label, KillTally& tally)
    {
        Restore(dir, states.before);
        auto [child, out] = StartChild(op.name, dir, killAt);
        ASSERT_GT(child, 0);
        if (!AwaitStart(out)) {
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(out);
            FAIL() << label << ": the child ended before the operation, status " << status;
        }
        if (killAt == 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(out);
        RemoveChildFolders(child);
        if (killAt != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << label << ": the child was not killed";
        }
        Judge(op, dir, states, label, tally);
    }
};

/// How long the operation takes in a child, measured once unkilled.
std::chrono::microseconds UnkilledSpan(const Operation& op, const fs::path& dir)
{
    auto [child, out] = StartChild(op.name, dir);
    if (child <= 0 || !AwaitStart(out))
        return {};
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unkilled child failed";
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
}

TEST_F(KillRuns, AKilledOperationLeavesTheOldFilesOrTheNew)
{
    const char* runsText = std::getenv("TAVOR_FAULTS_KILL_RUNS");
    const int runs = runsText != nullptr ? NumParse<int>(runsText).value_or(12) : 12;
    for (const Operation& op : Operations()) {
        if (const char* only = std::getenv("TAVOR_FAULTS_OPERATION");
            only != nullptr && only != std::string(op.name))
            continue;
        SCOPED_TRACE(op.name);
        const fs::path dir = dir_ / op.name;
        fs::create_directories(dir);
        const States states = Prepare(op, dir);
        Restore(dir, states.before);
        const std::chrono::microseconds span = UnkilledSpan(op, dir);
        EXPECT_EQ(Differences(Comparable(states.after), Comparable(Snap(dir))), "")
            << "the child's run differs from the test's";

        // Just before every rename (the steps that put files in their places) and before a few
        // other changes chosen by seed, or before each change of a short operation; then at random
        // moments.
        constexpr int kKillBeforeEachChangeUpTo = 64;
        KillTally exact;
        std::mt19937 pick(static_cast<unsigned>(states.changes));
        for (int n = 1; n <= states.changes; ++n) {
            const bool rename = states.calls[static_cast<std::size_t>(n - 1)] == FileIoCall::Rename;
            if (rename || states.changes <= kKillBeforeEachChangeUpTo ||
                std::uniform_int_distribution<int>(0, states.changes)(pick) < 4)
                KillOnce(op, dir, states, n, {}, "killed before change " + std::to_string(n), exact);
        }
        exact.Print(op.name, "before a change");
        KillTally timed;
        for (int run = 0; run < runs; ++run) {
            const unsigned seed = static_cast<unsigned>(run * 7919 + 17);
            std::mt19937 random(seed);
            const auto delay = std::chrono::microseconds(
                std::uniform_int_distribution<std::int64_t>(0, span.count())(random));
            KillOnce(op, dir, states, 0, delay,
                     "seed " + std::to_string(seed) + ", killed after " + std::to_string(delay.count()) +
                         " us",
                     timed);
        }
        timed.Print(op.name, "in time");
    }
}

} // namespace
