// Handles of framework objects. They are 32-bit numbers because they are stored in records,
// printed and given to scripts; 0 is always "none".
#pragma once

#include <compare>
#include <cstdint>

template <typename Tag> struct Handle32
{
    std::uint32_t value = 0;

    constexpr explicit operator bool() const { return value != 0; }
    constexpr auto operator<=>(const Handle32&) const = default;
};

using WindowHandle = Handle32<struct WindowTag>;
