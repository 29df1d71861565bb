// Family lists and the family operations shared by the drivers.
#include "dbinternal.h"
#include "qel/error.h"
#include "sys/path.h"

namespace dbi {

std::string Ext(MessageNumber message)
{
    return MsgText(message);
}

std::string WithExt(std::string_view path, MessageNumber message)
{
    std::string p(path);
    // PathSetExt changes its argument in place, so it is given a string of its own and the
    // caller's view stays as it was.
    PathSetExt(p, Ext(message));
    return p;
}

// Keeps the family's order and the required flag of each member; the third value of an entry
// starts as false.
std::vector<FileSetEntry> Entries(const FileFamily& family)
{
    std::vector<FileSetEntry> list;
    list.reserve(family.size());
    for (const FamilyMember& m : family)
        list.push_back(FileSetEntry{m.extension, m.required, false});
    return list;
}

// Either output pointer may be null. Both numbers are handed out whether or not the operation
// succeeded, so they can also be read after a result of -1.
int FamilyCopy(const FileFamily& family, std::string_view target, std::string_view source, std::int64_t* size,
               std::int64_t* freeSpace, bool move)
{
    auto list = Entries(family);
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    const std::string s(source), t(target);
    const bool ok =
        move ? FileSetMove(s, t, needed, freeBytes, list) : FileSetCopy(s, t, needed, freeBytes, list);
    if (size)
        *size = needed;
    if (freeSpace)
        *freeSpace = static_cast<std::int64_t>(freeBytes);
    return ok ? 0 : -1;
}

int FamilyDelete(const FileFamily& family, std::string_view path)
{
    auto list = Entries(family);
    return FileSetDelete(std::string(path), list) ? 0 : -1;
}

int FamilySize(const FileFamily& family, std::string_view path, std::int64_t& size)
{
    auto list = Entries(family);
    std::uint64_t total = 0;
    const bool ok = FileSetSize(std::string(path), total, list);
    // A failure overwrites size with -1, so a value from an earlier call cannot pass for a result.
    size = ok ? static_cast<std::int64_t>(total) : -1;
    return ok ? 0 : -1;
}

int FamilyRename(const FileFamily& family, std::string_view oldPath, std::string_view newPath)
{
    auto list = Entries(family);
    return FileSetRename(std::string(oldPath), std::string(newPath), list) ? 0 : -1;
}

// Refuses instead of cutting: a text of exactly max bytes is stored, while one byte more returns
// false and leaves field untouched.
bool ExactCopy(std::string& field, std::string_view text, std::size_t max)
{
    if (text.size() > max)
        return false;
    field.assign(text);
    return true;
}

} // namespace dbi
