// File sets: a geographic file or a table stored as files that share a base path and differ by
// extension (main file, record file, indexes, memo, side files), copied, moved, renamed and
// deleted as one unit.
//
// A member's path is the base path with its extension replaced by the member's. Operations that
// fail leave what was there before: a set copy writes every member beside its target first and
// renames them into place only when all were written, so a failed copy leaves a set already at
// the target whole; a rename that fails renames back the members it had renamed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

/// One member of a set. `present` is set and cleared by the operations below: the member exists
/// (size), was copied (copy), was removed (delete) or is to be renamed (rename).
struct FileSetEntry
{
    std::string extension; // with its dot
    bool required = false;
    bool present = false;
};

/// The path of a member: base with its extension replaced by the member's.
std::string FileSetMember(const std::string& base, const FileSetEntry& entry);

/// The sum of the sizes of the members present; false when a required member is missing.
bool FileSetSize(const std::string& base, std::uint64_t& total, std::span<FileSetEntry> list);

/// Copies the set from source to target base. freeBytes receives the free bytes of the target's
/// file system, needed the set's size (-1 when it could not be taken). False when a required
/// member is missing, when the set does not fit (no pending error: the caller reports with needed
/// and free), or when a member cannot be copied (its error stays pending). A missing optional
/// member is skipped, and a target member of its extension is removed. Copying a set onto itself
/// leaves it whole.
bool FileSetCopy(const std::string& source, const std::string& target, std::int64_t& needed,
                 std::uint64_t& freeBytes, std::span<FileSetEntry> list);

/// Removes every member. False before anything is removed, with error 12489 and the member's path,
/// when a member cannot be written or is locked by another holder; false with the run-time error
/// when a removal fails.
bool FileSetDelete(const std::string& base, std::span<FileSetEntry> list);

/// FileSetCopy, then FileSetDelete of the source when the copy worked. Moving a set onto itself
/// changes nothing.
bool FileSetMove(const std::string& source, const std::string& target, std::int64_t& needed,
                 std::uint64_t& freeBytes, std::span<FileSetEntry> list);

/// Renames every member within one directory. False with 32995 (the new base) when the
/// directories differ, 12491 (the path) when a required member is missing, 12496 (the new path)
/// when a member of the new name exists, or the run-time error (the old path) when a rename fails,
/// after the members already renamed are renamed back. An existing file is never replaced.
bool FileSetRename(const std::string& oldBase, const std::string& newBase, std::span<FileSetEntry> list);
