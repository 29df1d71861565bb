// Handles of framework objects. They are 32-bit numbers because they are stored in records,
// printed and given to scripts; 0 is always "none". A handle is never reused within a run, so a
// stale handle names nothing rather than some later object.
#pragma once

#include <compare>
#include <cstdint>

template <typename Tag> struct Handle32
{
    std::uint32_t value = 0;

    constexpr explicit operator bool() const { return value != 0; }
    constexpr auto operator<=>(const Handle32&) const = default;
};

/// A window: a frame, a child window, a control or a menu (menus take events and filters too).
using WindowHandle = Handle32<struct WindowTag>;
/// A menu bar or a popup menu; menus live in the window registry.
using MenuHandle = WindowHandle;
/// A drawing context on a window's image or on an off-screen bitmap.
using DcHandle = Handle32<struct DcTag>;
/// An off-screen bitmap.
using BitmapHandle = Handle32<struct BitmapTag>;
/// A font.
using FontHandle = Handle32<struct FontTag>;
/// A region of the device plane.
using RegionHandle = Handle32<struct RegionTag>;
/// A filter installed on a window.
using FilterHandle = Handle32<struct FilterTag>;
