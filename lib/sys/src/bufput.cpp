// Size-checked copies into caller buffers; see bufput.h.
#include "sys/bufput.h"

#include "sys/charcase.h"

#include <algorithm>
#include <cstring>
#include <string>

// Copies raw bytes, 16- and 32-bit integers and text into caller buffers, testing the room before
// writing. Both integer forms pass their object bytes to MemPutValue, so values land in the
// machine's own byte order.
int MemPutValue(std::span<std::byte> buffer, std::span<const std::byte> source)
{
    if (buffer.size() < source.size())
        return -1;
    std::memcpy(buffer.data(), source.data(), source.size());
    return 0;
}

int MemPutShort(std::span<std::byte> buffer, std::int16_t value)
{
    return MemPutValue(buffer, std::as_bytes(std::span(&value, 1)));
}

int MemPutLong(std::span<std::byte> buffer, std::int32_t value)
{
    return MemPutValue(buffer, std::as_bytes(std::span(&value, 1)));
}

int StrCopyFit(std::span<char> buffer, std::string_view text, CopyFit mode)
{
    // Without this test, size() - 1 below would wrap around.
    if (buffer.empty())
        return -1;
    // Strictly less, because the terminator needs a byte: "abcd" fits in 5 bytes, not in 4.
    const bool fits = text.size() < buffer.size();
    if (!fits && mode == CopyFit::Exact)
        return -1;
    // Upper-cased whole before it is cut, so that a UTF-8 text is still recognised as one.
    std::string copy(text);
    if (mode == CopyFit::CutUpper)
        CaseUpperStr(copy);
    copy.resize(std::min(copy.size(), buffer.size() - 1));
    std::memcpy(buffer.data(), copy.data(), copy.size());
    buffer[copy.size()] = '\0';
    return fits ? 0 : 1;
}

bool MemSwap(std::span<std::byte> a, std::span<std::byte> b)
{
    // Both ranges must have one length; otherwise neither is touched.
    if (a.size() != b.size())
        return false;
    std::swap_ranges(a.begin(), a.end(), b.begin());
    return true;
}
