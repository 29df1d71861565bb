// The operations that the fault and kill tests run, each on small copies of the sample files in a
// folder of its own: what it starts from, the run itself, and the next open after a killed run.
#pragma once

#include "db/files.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct MapDatabase;

namespace faults {

namespace fs = std::filesystem;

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

/// The operations, in the order the tests run them.
const std::vector<Operation>& Operations();

/// The operation of that name; none for another name.
const Operation* FindOperation(const std::string& name);

/// Copies the members of a sample file set into the folder under another name.
void CopySamples(const fs::path& dir, const std::string& sample, std::initializer_list<const char*> exts,
                 const std::string& as);

/// The members of a geographic file set that the operations copy.
inline constexpr std::initializer_list<const char*> kGeoFamily = {".zgx", ".zgr", ".zgi", ".NDB", ".zgl"};

/// Closes every file; false when a close failed.
bool CloseAll(MapDatabase& db);

} // namespace faults
