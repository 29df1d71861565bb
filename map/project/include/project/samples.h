// The sample projects ship in the samples folder of the system directory, which is read-only once
// the program is installed. A sample is therefore opened from a copy of its folder in the user's
// data directory, made once and kept as the user leaves it. Every later open brings in what the
// shipped folder gained since, files it lacks and new versions of files, as long as the user has
// changed none of the copy's files (a private record in the copy tells which).
//
// Invariants: a sample's copy is complete or absent (the folder is copied under a private name and
// renamed into place); it is brought up to date whole or not at all (staged beside itself and
// swapped in), since a project and its files belong together; a copy that the user changed is
// never updated, and a file that the user added is never removed; a copy that another running
// program has open is not updated either (each program holds a lock file beside the copy, shared,
// while it runs, and the refresh needs it alone), so no folder is swapped under an open project.
#pragma once

#include <optional>
#include <string>

/// The folder of the shipped samples (<system>/samples) and of their copies (<user data>/samples).
std::string WksSystemSamplesDir();
std::string WksUserSamplesDir();

/// The path to open for a project path: for a file in a folder of the system's samples folder, the
/// same file in that folder's copy, which is made or brought up to date first; any other path as
/// it is. None when the copy cannot be made, after the message that says where and why.
std::optional<std::string> WksWritableSample(const std::string& path);
