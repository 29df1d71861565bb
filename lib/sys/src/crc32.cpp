// Table-driven CRC-32 over the reflected polynomial, starting from 0, without final inversion.
#include "sys/crc32.h"

#include <array>

namespace {

// Builds a 256-entry table at compile time, then folds the input into a running remainder one byte
// at a time. The text overload views its characters as bytes and joins the same loop.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? kPolynomial ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

// With a start of 0, empty input and input of only zero bytes both give 0.
std::uint32_t Crc32(std::span<const std::byte> bytes)
{
    std::uint32_t crc = 0;
    for (std::byte b : bytes)
        crc = (crc >> 8) ^ kTable[(crc ^ static_cast<std::uint32_t>(b)) & 0xFFu];
    return crc;
}

std::uint32_t Crc32(std::string_view bytes)
{
    return Crc32(std::as_bytes(std::span(bytes.data(), bytes.size())));
}
