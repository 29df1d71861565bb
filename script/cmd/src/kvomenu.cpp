// The two menu-item calls of the record, property, query and file family: a menu item's state and
// its text with the mnemonic where the script wants it.
#include "kvoimpl.h"
#include "qel/message.h"
#include "shell/commands.h"
#include "shell/menustate.h"

#include <messages/cmd.h>

namespace {

/// The menu commands scripts may ask about, and the recently-used entries among them.
constexpr std::int32_t kFirstCommand = 1100;
constexpr std::int32_t kLastCommand = 1224;
constexpr std::int32_t kFirstRecentFile = 1220;

/// Added to the state of a command that is there to be run.
constexpr std::int32_t kItemPresent = 8;

/// The longest menu text.
constexpr std::size_t kMenuTextMax = 31;

std::int32_t NotACommand(MessageNumber message, std::int32_t command)
{
    return KvoFail(KvoError::kBadValue, MsgFormat(message, "", command), ErrArgKind::Text);
}

} // namespace

std::int32_t KvoMenuItemStatus(std::int32_t command, std::int32_t& out)
{
    if (command < kFirstCommand || command > kLastCommand)
        return NotACommand(MessageNumber{kMsgScriptNoMenuCommand}, command);
    std::int32_t state = CmdItemState(static_cast<std::uint16_t>(command), true);
    if (command < kFirstRecentFile || (state & kItemEnabled) != 0)
        state |= kItemPresent;
    out = state;
    return kKvoOk;
}

std::int32_t KvoMenuItemText(std::int32_t command, std::int32_t position, std::string& out)
{
    if (command < kFirstCommand || command > kLastCommand)
        return NotACommand(MessageNumber{kMsgScriptNoMenuCommand}, command);
    if ((CmdItemState(static_cast<std::uint16_t>(command), true) & kItemHasText) == 0)
        return NotACommand(MessageNumber{kMsgScriptNoMenuText}, command);
    std::string text = CmdItemText(static_cast<std::uint16_t>(command));
    if (text.size() > kMenuTextMax)
        text.resize(kMenuTextMax);
    CmdStripMnemonic(text);
    if (position < 0 || static_cast<std::size_t>(position) > text.size())
        return KvoFail(KvoError::kBadValue, position, ErrArgKind::Long);
    out = text.substr(0, static_cast<std::size_t>(position)) + "&" +
          text.substr(static_cast<std::size_t>(position));
    return kKvoOk;
}
