// Window placement over the platform's windows: the references are read from the frame, the
// screen and the owner, and the result of the placement rules is applied to the window.
#include "platform/window.h"
#include "sys/placement.h"

namespace {

PlacementRefs RefsOf(WindowHandle window)
{
    PlacementRefs refs;
    refs.frame = WindowScreenRect(WindowFrame());
    refs.screen = ScreenWorkArea();
    // A window without a parent leaves owner at its default.
    if (const WindowHandle owner = WindowParent(window))
        refs.owner = WindowScreenRect(owner);
    return refs;
}

} // namespace

void AppPlaceWindow(WindowHandle window, std::int32_t x, std::int32_t y, PlaceFlags flags)
{
    const WindowGeometry geometry{WindowScreenRect(window), WindowCaptionHeight(window)};
    // The references are read again on each call, so a moved frame counts at once. With Centre, a
    // 400 pixel wide window in a frame from 0 to 1000 gets its left edge at 300.
    if (const auto corner = PlacementPosition(RefsOf(window), geometry, x, y, flags))
        WindowMoveTo(window, corner->x, corner->y);
}

void AppSizeWindow(WindowHandle window, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom, PlaceFlags flags)
{
    if (const auto rect =
            PlacementRect(RefsOf(window), WindowScreenRect(window), left, top, right, bottom, flags))
        WindowSetScreenRect(window, *rect);
}

// The ratio is that of rect, not of the window's present place; window only serves to find the
// references. On -1, x and y keep their old values.
int AppWindowPosRatio(WindowHandle window, const ScreenRect& rect, std::int32_t& x, std::int32_t& y,
                      PlaceFlags flags)
{
    const auto ratio = PlacementPosRatio(RefsOf(window), rect, flags);
    if (!ratio)
        return -1;
    x = ratio->x;
    y = ratio->y;
    return 0;
}

int AppWindowRectRatio(WindowHandle window, const ScreenRect& rect, std::array<std::int32_t, 4>& values,
                       PlaceFlags flags)
{
    const auto ratio = PlacementRectRatio(RefsOf(window), rect, flags);
    if (!ratio)
        return -1;
    // In the order left, top, right, bottom, which is also the order AppSizeWindow takes them in;
    // left alone on failure.
    values = *ratio;
    return 0;
}
