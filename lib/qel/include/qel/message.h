// Texts of the system text file MERO.LTX, by number. No text the user sees is compiled into the
// program: every message, heading and format is an entry there. The numbers have names, generated
// from resources/messages/ into <messages/NAME.h>, so that a missing text is a compile error.
//
// The file is read once at start-up and checked whole: a missing, short or damaged file is refused
// with its reason, and no later lookup can read outside it. Until a file is open every lookup gives
// an empty text with error 407 pending.
#pragma once

#include <cstdint>
#include <fmt/printf.h>
#include <string>
#include <string_view>

/// A 16-bit message number: the group in the high byte, the text's index in the low byte.
struct MessageNumber
{
    std::uint16_t value = 0;

    constexpr std::uint8_t Group() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t Index() const { return static_cast<std::uint8_t>(value & 0xFF); }
    constexpr bool operator==(const MessageNumber&) const = default;
};

/// Why the system text file was refused. The shell reports any failure as its fatal error 6.
enum class MsgFileResult
{
    Ok,
    CannotOpen,   // missing or unreadable
    BadSignature, // not a system text file
    Damaged,      // its indexes point outside the file, or it is cut short
};

/// Opens the system text file and makes its texts current, replacing any file opened before. On
/// failure the texts open before stay current.
MsgFileResult MsgFileOpen(const std::string& path);

/// Forgets the open system text file (at shutdown, and in tests).
void MsgFileClose();

/// The text of a message. A group that the file does not hold gives an empty text and records
/// error 407 with the number (first error wins). An index beyond the group's last text gives a
/// text of the next group, as the file holds no group sizes; one beyond the whole item index gives
/// an empty text.
std::string MsgText(MessageNumber number);

/// MsgText for a number held in 32 bits; numbers above 65535 name no group (error 407).
std::string MsgLookup(std::uint32_t number);

/// Formats a printf-style message text with type-checked arguments. The length modifiers of the
/// 16-bit texts are dropped ("%ld" formats a 32-bit value as it stands), and a text whose
/// specifiers do not match the arguments comes back unformatted instead of reading past them. A
/// text from the user is never a format: pass it as an argument of "%s".
std::string MsgFormatPrintf(std::string_view format, fmt::printf_args args);

template <typename... Args> std::string MsgFormat(std::string_view format, const Args&... args)
{
    return MsgFormatPrintf(format, fmt::make_printf_args(args...));
}

/// MsgFormat with the text of a message as the format.
template <typename... Args> std::string MsgFormat(MessageNumber number, const Args&... args)
{
    return MsgFormat(std::string_view(MsgText(number)), args...);
}
