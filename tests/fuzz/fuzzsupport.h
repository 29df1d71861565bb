// What the fuzz targets share. Each target is one source, fuzz_<reader>.cpp, that defines
// LLVMFuzzerTestOneInput (and LLVMFuzzerInitialize where it needs set-up). The same source links
// with libFuzzer in the fuzz build and with replay_main.cpp in every other build, where CTest feeds
// it the cases in tests/fuzz/cases/<reader>/.
//
// Invariants: every file an input becomes lives in one private folder of the process, made once
// and removed at exit; a target leaves no file open and no state behind between two inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The text that separates the members of an input that stands for several files (a table and
/// its memo, the members of a geographic set). Every dictionary of such a target carries it.
inline constexpr std::string_view kFuzzMemberSeparator = "=TAVOR-NEXT-FILE=";

/// The process's private folder (made on first use, removed at exit), with a trailing '/'.
const std::string& FuzzDir();

/// The path of a file name in the private folder.
std::string FuzzPath(std::string_view name);

/// Writes the bytes to the file name in the private folder (replacing it); its path.
std::string FuzzWriteFile(std::string_view name, std::span<const std::uint8_t> bytes);

/// Removes every file of the private folder.
void FuzzClearDir();

/// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> FuzzReadFile(const std::string& path);

/// Splits an input at each kFuzzMemberSeparator into at most count members; members that the
/// input does not reach are empty. The last member keeps any further separators.
std::vector<std::span<const std::uint8_t>> FuzzMembers(const std::uint8_t* data, std::size_t size,
                                                       std::size_t count);

/// Joins members with kFuzzMemberSeparator (how seeds of several files are written).
std::vector<std::uint8_t> FuzzJoin(const std::vector<std::vector<std::uint8_t>>& members);

/// The system folder of the build (messages, styles, samples).
std::string FuzzSystemDir();

/// Opens the system text file and silences errors, so that a bad file's error is only recorded
/// and no message box waits for an answer. Aborts when the text file cannot be opened.
void FuzzStartMessages();

/// Ends an input: a damaged file must give the reader's own error, so an internal error left
/// pending or written to the run's error log (in the private folder) aborts, as a finding; any
/// other pending error is forgotten, the log emptied, and errors stay silent.
void FuzzEndInput();
