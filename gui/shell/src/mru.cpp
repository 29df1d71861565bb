// The recently-used files.
#include "shell/mru.h"

#include "platform/msgbox.h"
#include "qel/message.h"
#include "shell/frame.h"
#include "shell/prefs.h"

#include <array>
#include <filesystem>
#include <fmt/format.h>
#include <messages/shell.h>

namespace {

// Keeps a fixed number of file paths in one process-wide list, newest first, and reads and writes
// them as numbered keys through the INI key functions. A chosen entry is opened by a callback that
// CmdMruSetOpener must have installed, and it moves to the front only when that callback succeeds.
// Changes stay in memory until CmdMruSave runs.
constexpr const char* kMruKeyFormat = "LastOpen{}";
constexpr std::size_t kMruKeepHead = 3;

struct MruState
{
    std::array<std::string, kMruEntries> entries;
    std::function<bool(const std::string&)> opener;
};

MruState& State()
{
    static MruState state;
    return state;
}

std::string Key(int i)
{
    return fmt::format(kMruKeyFormat, i + 1);
}

} // namespace

void CmdMruLoad()
{
    for (int i = 0; i < kMruEntries; ++i)
        State().entries[static_cast<std::size_t>(i)] = IniReadKey(Key(i));
}

void CmdMruSave()
{
    for (int i = 0; i < kMruEntries; ++i)
        IniWriteKey(Key(i), State().entries[static_cast<std::size_t>(i)]);
}

// The path must not refer to an element of the list itself, since the shift below overwrites
// elements before the path is stored.
void CmdMruAdd(const std::string& path)
{
    auto& entries = State().entries;
    // Starting at the last slot lets a new path push out the oldest. A path already listed closes
    // its own gap instead: adding C to A, B, C, D gives C, A, B, D.
    std::size_t from = entries.size() - 1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].empty() && entries[i] == path) {
            from = i;
            break;
        }
    for (std::size_t i = from; i > 0; --i)
        entries[i] = entries[i - 1];
    entries[0] = path;
}

std::string CmdMruEntry(int index)
{
    if (index < 0 || index >= kMruEntries)
        return {};
    return State().entries[static_cast<std::size_t>(index)];
}

std::string CmdMruDisplayName(int index)
{
    std::string entry = CmdMruEntry(index);
    if (entry.size() < kMruShortenFrom)
        return entry;
    // For example C:/maps/europe/france.map has its last slashes at 14 and 7 and becomes
    // C:/.../europe/france.map. A last slash at 0 is excluded because last - 1 would wrap round
    // and search the whole string.
    const auto last = entry.rfind('/');
    const auto secondLast =
        last == std::string::npos || last == 0 ? std::string::npos : entry.rfind('/', last - 1);
    if (secondLast == std::string::npos || secondLast < kMruKeepHead)
        return entry;
    return entry.substr(0, kMruKeepHead) + "..." + entry.substr(secondLast);
}

// Counts entries from 1, unlike CmdMruEntry. A missing file is reported but stays in the list.
int CmdMruOpen(int n)
{
    const std::string path = CmdMruEntry(n - 1);
    if (path.empty())
        return 0;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        MsgBox(AppFrame(), MsgFormat(MsgText(kMsgRecentFileMissing), path),
               MsgText(kMsgRecentFileMissingCaption), MsgBoxStyle::IconExclamation);
        return 0;
    }
    if (!State().opener || !State().opener(path))
        return 0;
    CmdMruAdd(path);
    return 1;
}

void CmdMruSetOpener(std::function<bool(const std::string& path)> opener)
{
    State().opener = std::move(opener);
}
