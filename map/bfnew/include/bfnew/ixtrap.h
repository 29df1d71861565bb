// The error traps of the index layers (the compound-index engine, the name index, the edit store):
// the names they use for the one trap service of the platform, and the raise that turns an error
// no trap consumed into the pending error.
#pragma once

#include "platform/trap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using IxTrapAnswer = TrapAnswer;
using IxTrapError = TrapError;
using IxTrapCallback = TrapCallback;
using IxTrapGuard = TrapGuard;

/// The text kind of an error raised with a text of its own.
inline constexpr std::int16_t kIxTextOwn = 3;
/// The class of errors of the index layers.
inline constexpr std::uint16_t kIxErrorClass = 0xE000;

/// The longest error text that the name index and the edit store keep.
inline constexpr std::size_t kIxErrorTextMax = 79;

/// Records a trapped error as a layer's last error: its class and number, and its own text cut to
/// `textMax` characters. A raise that only asks records nothing. Always passes the error on.
IxTrapAnswer IxRecordError(const IxTrapError& error, std::uint16_t& code, std::string& text,
                           std::size_t textMax = std::string::npos);

/// Raises an error of the index layers' class through the trap service and, unless the innermost
/// trap consumed it, records it as the pending error (the text as its argument).
void IxRaise(std::uint16_t number, std::string_view text = {});
