// Texts of the system text file MERO.LTX, by number. No text the user sees is compiled into the
// program: every message, heading and format is an entry there. The numbers have names, generated
// from resources/messages/ into <messages/NAME.h>, so that a missing text is a compile error.
#pragma once

#include <cstdint>
#include <string>

/// A 16-bit message number: the group in the high byte, the text's index in the low byte.
struct MessageNumber
{
    std::uint16_t value = 0;

    constexpr std::uint8_t Group() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t Index() const { return static_cast<std::uint8_t>(value & 0xFF); }
    constexpr bool operator==(const MessageNumber&) const = default;
};

/// The text of a message; empty (with error 407 pending) when its group is not in the file.
std::string MsgText(MessageNumber number);
