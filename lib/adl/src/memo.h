// .DBT memo files: a table with a memo column keeps one beside it (the table's path with ".DBT"
// as extension), in 512-byte blocks whose block 0 holds the next free block number. The engine
// creates, opens, flushes and closes it; it hands memo columns out as block numbers and never
// reads or writes memo texts itself.
#pragma once

#include <memory>
#include <string>

struct WorkArea;
struct MemoFile;

/// The memo path of a table path.
std::string DbtPath(const std::string& tablePath);

/// Writes a new memo file (block 0 only: next free block 1) for a new table.
void DbtCreate(const std::string& tablePath);

/// Opens the memo file of an open table with the table's access; a missing file refuses the table.
std::unique_ptr<MemoFile> DbtOpen(WorkArea& area);

/// Writes back the memo file's changed blocks; detach also drops them from the cache.
void DbtFlush(WorkArea& area, bool detach);

void DbtClose(std::unique_ptr<MemoFile> memo);
void DbtCloseQuietly(std::unique_ptr<MemoFile> memo) noexcept;
