// The argument list of the task and the byte search.
#include "sys/task.h"

#include "sys/memfind.h"

#include <algorithm>

namespace {

// Builds one process-wide argument list and finds bytes in a span. The first usable SysRegisterApp
// call fills the list; later calls return it unchanged until SysTaskReset empties it, which also
// shows through references returned earlier.
SysArgumentList& List()
{
    static SysArgumentList list;
    return list;
}

} // namespace

const SysArgumentList& SysRegisterApp(int argc, const char* const* argv)
{
    SysArgumentList& list = List();
    if (list.built || argv == nullptr || argc <= 0)
        return list;
    for (int i = 0; i < argc; ++i)
        list.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    // argc is above zero here and null entries were stored as empty strings, so front() exists.
    list.joined = list.arguments.front();
    for (std::size_t i = 1; i < list.arguments.size(); ++i)
        list.joined += ' ' + list.arguments[i];
    list.built = true;
    return list;
}

void SysTaskReset()
{
    List() = SysArgumentList{};
}

int MemFindByte(std::span<const std::uint8_t> bytes, std::uint8_t value)
{
    const auto found = std::find(bytes.begin(), bytes.end(), value);
    return found == bytes.end() ? -1 : static_cast<int>(found - bytes.begin());
}
