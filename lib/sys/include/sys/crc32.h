// The CRC-32 with which the name index notices a changed query.
//
// It starts from 0 and has no final inversion, so it differs from the common CRC-32 over the same
// reflected polynomial 0xEDB88320: "abc" gives 0xCA6598D0. Stored values depend on that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

std::uint32_t Crc32(std::span<const std::byte> bytes);
std::uint32_t Crc32(std::string_view bytes);
