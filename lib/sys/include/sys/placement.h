// Placing and sizing windows relative to a reference rectangle, and the inverse: the position and
// rectangle of a window as fixed-point fractions of the reference, which the workspace files save.
//
// Everything here works on plain rectangles in screen pixels (y grows downward); moving the real
// window is its caller's job. Fractions are 32-bit fixed point in which kRatioWhole stands for
// 100 %.
#pragma once

#include "platform/geometry.h"
#include "platform/handles.h"

#include <array>
#include <cstdint>
#include <optional>

inline constexpr std::int32_t kRatioWhole = 6553600; // 100 × 65536

struct ScreenPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const ScreenPoint&) const = default;
};

/// How a window is placed. Reference: Frame, else Screen, else Owner (tested in that order).
enum class PlaceFlag : std::uint16_t
{
    Frame = 0x0001,
    Owner = 0x0002,
    Screen = 0x0004,
    Centre = 0x0010,     // position: centred on the reference
    Cascade = 0x0020,    // position: one caption height in from the reference's corner
    Ratio = 0x0040,      // arguments are fractions of the reference
    Offsets = 0x0080,    // size: arguments are insets from the reference's edges
    ClampToRef = 0x0100, // position: kept inside the reference
};

class PlaceFlags
{
public:
    constexpr PlaceFlags() = default;
    constexpr PlaceFlags(PlaceFlag flag) : bits_(static_cast<std::uint16_t>(flag)) {}
    constexpr explicit PlaceFlags(std::uint16_t bits) : bits_(bits) {}
    constexpr bool Has(PlaceFlag flag) const { return (bits_ & static_cast<std::uint16_t>(flag)) != 0; }
    constexpr std::uint16_t Bits() const { return bits_; }
    friend constexpr PlaceFlags operator|(PlaceFlags a, PlaceFlags b)
    {
        return PlaceFlags(static_cast<std::uint16_t>(a.bits_ | b.bits_));
    }

private:
    std::uint16_t bits_ = 0;
};

constexpr PlaceFlags operator|(PlaceFlag a, PlaceFlag b)
{
    return PlaceFlags(a) | PlaceFlags(b);
}

/// The rectangles a placement may refer to; a window without an owner has none.
struct PlacementRefs
{
    ScreenRect frame;
    ScreenRect screen;
    std::optional<ScreenRect> owner;
};

/// A window as the placement sees it: its outer rectangle and the height from its outer top to the
/// top of its client area.
struct WindowGeometry
{
    ScreenRect outer;
    std::int32_t captionHeight = 0;
};

/// The reference rectangle that the flags choose; none when they name none, or name only the owner
/// and the window has no owner.
std::optional<ScreenRect> PlacementReference(const PlacementRefs& refs, PlaceFlags flags);

/// The new top-left corner of a window: centred, cascaded, at fractions (x, y) of the reference's
/// free space, or where it is; then kept inside the reference with ClampToRef, and inside the
/// screen unless Ratio is set. None when there is no reference (the window stays).
std::optional<ScreenPoint> PlacementPosition(const PlacementRefs& refs, const WindowGeometry& window,
                                             std::int32_t x, std::int32_t y, PlaceFlags flags);

/// The new rectangle of a window from insets (Offsets) or fractions (Ratio) of the reference, else
/// its present one; left and right, and top and bottom, are swapped when out of order. None when
/// there is no reference.
std::optional<ScreenRect> PlacementRect(const PlacementRefs& refs, const ScreenRect& window,
                                        std::int32_t left, std::int32_t top, std::int32_t right,
                                        std::int32_t bottom, PlaceFlags flags);

/// The fractions (x, y) that PlacementPosition with Ratio turns back into the window's position;
/// 0 on an axis where the window fills the reference. None when there is no reference.
std::optional<ScreenPoint> PlacementPosRatio(const PlacementRefs& refs, const ScreenRect& window,
                                             PlaceFlags flags);

/// The fractions (left, top, right, bottom) that PlacementRect with Ratio turns back into the
/// window's rectangle; an empty reference axis gives 0 and kRatioWhole. None without a reference.
std::optional<std::array<std::int32_t, 4>> PlacementRectRatio(const PlacementRefs& refs,
                                                              const ScreenRect& window, PlaceFlags flags);

// The same, applied to real windows. The references are the frame's outer rectangle, the screen's
// work area and the owner's (the parent's) outer rectangle, all in screen pixels.

/// Positions a window: its new top-left corner from PlacementPosition. Nothing happens when the
/// flags name no reference the window has.
void AppPlaceWindow(WindowHandle window, std::int32_t x, std::int32_t y, PlaceFlags flags);

/// Gives a window the rectangle that PlacementRect makes of the arguments.
void AppSizeWindow(WindowHandle window, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom, PlaceFlags flags);

/// The fractions of a window rectangle against the window's reference (the inverse of
/// AppPlaceWindow with Ratio); 0, or -1 when there is no reference.
int AppWindowPosRatio(WindowHandle window, const ScreenRect& rect, std::int32_t& x, std::int32_t& y,
                      PlaceFlags flags);

/// The four fractions of a window rectangle (the inverse of AppSizeWindow with Ratio); 0 or -1.
int AppWindowRectRatio(WindowHandle window, const ScreenRect& rect, std::array<std::int32_t, 4>& values,
                       PlaceFlags flags);
