// The coordinate-system list.
#include "shell/coordsyslist.h"

#include "qel/error.h"
#include "qel/message.h"
#include "sys/support.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <messages/geometry.h>
#include <messages/shell.h>

namespace {

// Builds the sorted list of coordinate systems for dialogs from a binary file of fixed-size
// records. CsysOpenFile checks the header; CsysReadList adds three fixed rows, gives each record a
// group and sorts by group and name. DlgCoordSysList copies the result into a dialog list and
// hands out that same list until DlgCoordSysListReset frees it.
constexpr const char* kCsysFileName = "COORDSYS";
constexpr std::array<unsigned char, kCsysHeaderSize> kCsysHeader{0x01, 0x00, 0x0D, 0x80};
// Offset within a record; a value of 1 there puts the record in group 0, with the map's own
// system.
constexpr std::size_t kCsysMapSystemByte = 38;
constexpr std::uint32_t kCsysListFlags = 0x01FF0000;
constexpr const char* kUtmPrefix = "UTM";

struct ListState
{
    DlgListHandle list;
};

ListState& State()
{
    static ListState state;
    return state;
}

std::string Cut(std::string text)
{
    if (text.size() > kCsysNameSize)
        text.resize(kCsysNameSize);
    return text;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folds ASCII letters only; other bytes compare by unsigned value, so those above 127 sort
        // after ASCII even where char is signed.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

std::uint8_t GroupOf(const std::string& name, unsigned char mapSystem, bool utmFirst)
{
    if (mapSystem == 1)
        return 0;
    const bool utm = name.rfind(kUtmPrefix, 0) == 0;
    // With utmFirst, names starting with "UTM" get 1 and the rest 2; without it the numbers swap.
    // The prefix test is case-sensitive.
    return utm == utmFirst ? 1 : 2;
}

} // namespace

std::optional<std::ifstream> CsysOpenFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, kCsysHeaderSize> header{};
    // A file too short for the header fails like one with a wrong header. On success the stream
    // stands at the first record.
    if (!in || !in.read(reinterpret_cast<char*>(header.data()), header.size()) || header != kCsysHeader) {
        ErrShowText2(MsgText(kMsgCoordSysCannotOpen), path);
        return std::nullopt;
    }
    return in;
}

std::optional<std::vector<CsysListEntry>> CsysReadList(const std::string& path)
{
    std::optional<std::ifstream> file = CsysOpenFile(path);
    if (!file)
        return std::nullopt;
    std::ifstream& in = *file;
    std::vector<CsysListEntry> entries{{Cut(MsgText(kMsgMapSystemName)), 0},
                                       {Cut(MsgText(kMsgCoordSysGroupUtm)), 1},
                                       {Cut(MsgText(kMsgCoordSysGroupOther)), 2}};
    // The message text serves as a switch: any non-empty text puts UTM first.
    const bool utmFirst = !MsgText(kMsgCoordSysUtmFirst).empty();
    std::array<char, kCsysRecordSize> record{};
    // An incomplete record at the end stops the loop and is dropped.
    while (in.read(record.data(), record.size())) {
        // A name may fill its whole field without a terminating zero, hence the bounded length.
        const std::string name(record.data(), strnlen(record.data(), kCsysNameSize));
        entries.push_back(
            {name, GroupOf(name, static_cast<unsigned char>(record[kCsysMapSystemByte]), utmFirst)});
    }
    // Reaching the end sets only eof and fail, so bad marks a real read error.
    if (in.bad()) {
        ErrShowText2(MsgText(kMsgCoordSysCannotRead), path);
        return std::nullopt;
    }
    // The map's own system heads the list whatever its text: the projection dialog reads row 0 as
    // "the system the map has now", so a dictionary name sorted above it (LL before "Map System")
    // could never be chosen.
    const std::string mapSystem = entries.front().name;
    std::stable_sort(entries.begin(), entries.end(), [&](const CsysListEntry& a, const CsysListEntry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if ((a.name == mapSystem) != (b.name == mapSystem))
            return a.name == mapSystem;
        return LessNoCase(a.name, b.name);
    });
    return entries;
}

DlgListHandle DlgCoordSysList()
{
    if (DlgListExists(State().list))
        return State().list;
    const auto entries = CsysReadList(SupSysPath(kCsysFileName, SupMode::Build).path);
    // A failure is not remembered, so the next call reads the file again.
    if (!entries)
        return {};
    const DlgListHandle list = DlgListCreate(static_cast<int>(entries->size()), 1, kCsysListFlags);
    for (std::size_t i = 0; i < entries->size(); ++i)
        DlgListSetCell(list, static_cast<int>(i), 0, (*entries)[i].name, (*entries)[i].group);
    State().list = list;
    return list;
}

void DlgCoordSysListReset()
{
    if (DlgListExists(State().list))
        DlgListFree(State().list);
    State().list = {};
}
