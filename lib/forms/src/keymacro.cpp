// Loading the key-macro file into the key input.
#include "forms/keymacro.h"

#include "forms/formstate.h"
#include "qel/key.h"
#include "qel/message.h"
#include "state.h"
#include "sys/support.h"
#include "sys/vmheap.h"
#include "sys/vmitems.h"
#include "tok/header.h"

#include <array>
#include <messages/qel.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

/// The record that the key-macro form describes: the two lists the file holds.
struct KeyMacroRecord
{
    VmAddress macros = 0;
    VmAddress titles = 0;
};

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/// The texts of a list of texts, each up to its NUL.
std::vector<std::string> ListTexts(VmAddress list)
{
    std::vector<std::string> texts;
    if (list == 0)
        return texts;
    std::array<char, 2> head{};
    vmlistget(list, kVmListHeader, head);
    const unsigned count = static_cast<std::uint8_t>(head[0]) | static_cast<std::uint8_t>(head[1]) << 8;
    for (unsigned i = 0; i < count; ++i) {
        std::string text = vmlistitem(list, static_cast<int>(i));
        text.resize(std::min(text.size(), text.find('\0')));
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace

void KeyMacroLoad()
{
    const auto path = SupFind(MsgText(kMsgKeyMacroFile), SupFlags::User | SupFlags::System);
    struct stat info
    {
    };
    if (!path || stat(path->c_str(), &info) != 0)
        return;
    FormsState& s = FormsS();
    if (s.macroTime && SameTime(*s.macroTime, info.st_mtim))
        return;
    s.macroTime = info.st_mtim;
    KeySetMacros({});
    KeyMacroRecord record;
    const bool read = WksReadFormFile(*path, TokKindMask(TokKind::KeyMacros), MsgText(kMsgKeyMacroBlock),
                                      MsgText(kMsgKeyMacroForm), &record);
    // Lists of a file that failed part-way are not played: the user would not know which keys hold what.
    std::vector<std::string> macros = read ? ListTexts(record.macros) : std::vector<std::string>{};
    vmfree(record.macros);
    vmfree(record.titles);
    if (!macros.empty())
        KeySetMacros(std::move(macros));
}
