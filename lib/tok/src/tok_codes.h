// The error codes that the token files record, and the messages they show.
#pragma once

#include "qel/error.h"
#include "qel/message.h"

inline constexpr ErrorCode kErrTokCannotOpen{12497};   // a file cannot be opened or created
inline constexpr ErrorCode kErrTokCannotRead{12499};   // reading a file failed
inline constexpr ErrorCode kErrTokWrite{16596};        // writing a file failed
inline constexpr ErrorCode kErrTokListEnd{16885};      // the input ended inside a list
inline constexpr ErrorCode kErrTokWrongHeader{16985};  // the file is not of the kind required

inline constexpr MessageNumber kMsgTokBlockFailed{12544};
inline constexpr MessageNumber kMsgTokBadHeader{12550};
inline constexpr MessageNumber kMsgTokNothingFound{12566};
inline constexpr MessageNumber kMsgTokListEnd{12568};

#include <fmt/printf.h>

#include <string>
#include <string_view>

/// A message whose text is a printf format of one text, filled with the text. A text that does
/// not take it as a format is used as it stands.
inline std::string TokFormatMessage(MessageNumber number, std::string_view argument)
{
    const std::string format = MsgText(number);
    try {
        return fmt::sprintf(format, argument);
    } catch (const fmt::format_error&) {
        return format;
    }
}
