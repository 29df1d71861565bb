// Values and texts into a caller's buffer with a size check: how the map database answers a
// property request into a buffer the caller sized. Nothing is ever written outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

/// Copies source into the front of buffer. Returns 0; -1, copying nothing, when buffer is smaller.
int MemPutValue(std::span<std::byte> buffer, std::span<const std::byte> source);

/// MemPutValue of a 16-bit or a 32-bit value in the machine's byte order.
int MemPutShort(std::span<std::byte> buffer, std::int16_t value);
int MemPutLong(std::span<std::byte> buffer, std::int32_t value);

/// How StrCopyFit treats a text that does not fit.
enum class CopyFit : std::uint8_t
{
    Exact = 0,    // refuse it
    CutUpper = 3, // cut it to fit, and upper-case the copy
};

/// Copies text with its NUL into buffer. Returns 0 when it fitted; when it did not, -1 and nothing
/// written for Exact, or 1 with the copy cut to buffer.size() − 1 characters for CutUpper; CutUpper
/// upper-cases the copy either way. An empty buffer refuses every text with -1.
int StrCopyFit(std::span<char> buffer, std::string_view text, CopyFit mode);

/// Exchanges the contents of two areas of the same length; false, changing nothing, when the
/// lengths differ.
bool MemSwap(std::span<std::byte> a, std::span<std::byte> b);
