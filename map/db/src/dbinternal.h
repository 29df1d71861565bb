// Helpers that the map database's sources share: extensions by message, family lists as file-set
// entries, and the family operations that every driver runs the same way.
#pragma once

#include "db/drivers.h"
#include "qel/message.h"
#include "sys/fileset.h"

#include <string>
#include <string_view>
#include <vector>

namespace dbi {

/// The extension that a message holds (with its dot).
std::string Ext(MessageNumber message);

/// The path with its extension replaced by the message's.
std::string WithExt(std::string_view path, MessageNumber message);

/// A family as the file-set operations take it.
std::vector<FileSetEntry> Entries(const FileFamily& family);

/// The family operations over a family list; 0 or -1 with the error pending.
int FamilyCopy(const FileFamily& family, std::string_view target, std::string_view source, std::int64_t* size,
               std::int64_t* freeSpace, bool move);
int FamilyDelete(const FileFamily& family, std::string_view path);
int FamilySize(const FileFamily& family, std::string_view path, std::int64_t& size);
int FamilyRename(const FileFamily& family, std::string_view oldPath, std::string_view newPath);

/// Copies text into a field of at most max characters: false (nothing copied) when it is longer.
bool ExactCopy(std::string& field, std::string_view text, std::size_t max);

} // namespace dbi
