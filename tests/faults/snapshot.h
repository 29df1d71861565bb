// What the fault and kill tests compare: a folder's files as snapshots, and the judges that say
// whether what a failed or killed operation left is the old state, the new one, or a state that the
// next open completes (indexes to make again, records each old or new).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace faults {

namespace fs = std::filesystem;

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

/// The bytes of a file as the comparisons see them (see snapshot.cpp).
std::string Contents(const fs::path& path);

/// The folder's files and folders, recursively.
Snapshot Snap(const fs::path& dir);

/// Empties the directory and writes the snapshot's folders and files into it, with their times.
void Restore(const fs::path& dir, const Snapshot& snapshot);

/// The files in which two snapshots differ, for messages.
std::string Differences(const Snapshot& a, const Snapshot& b);

/// True when `now` holds the data files of `reference` whole and only indexes differ, each of them
/// either missing (a table's index, which the next open finds missing) or belonging to a geographic
/// file whose header says its indexes are not current (the next open rebuilds them).
bool OnlyIndexesToRebuild(const Snapshot& now, const Snapshot& reference);

/// True when `now` (the folder `dir`) holds tables whose records are each old or new, and an index
/// that is neither its table's old nor its new one lists the table as it is, or is missing or
/// older than its table, which makes the next open build it again.
bool OnlyRecordsDoneOrUndone(const fs::path& dir, const Snapshot& now, const Snapshot& before,
                             const Snapshot& after);

/// The snapshot as the comparisons see it: without the layers' settings files, which are written
/// as the files close, apart from the change of the data (each must be whole: the old one or what
/// the close wrote), and with the layers' own details of the session in them; and without the
/// lock files that running programs hold beside sample copies.
Snapshot Comparable(const Snapshot& snapshot);

/// The settings files that are not whole token files, for messages.
std::string BrokenSettings(const Snapshot& snapshot);

} // namespace faults
