// The tools' cursors: one table of picture, standard fallback and hot spot, and the choice of a
// cursor by tool kind and drawing target. Hot spots are on the pictures' 32 x 32 grid.
#include "tools/cursors.h"

#include <array>
#include <resources/pictures.h>

namespace {

// The picture is the key TbarLoadCursor searches by; the fallback travels with it into the
// WindowCursor as the standard shape.
struct CursorRow
{
    PictureId picture;
    CursorId fallback;
    std::uint8_t hotX;
    std::uint8_t hotY;
};

// The size must follow the rows: a row too many does not compile, and a row too few leaves a
// zeroed entry at the end that the search still visits.
constexpr std::array<CursorRow, 17> kCursors{{
    {kPicCursorDraw, CursorId::Cross, 16, 16},
    {kPicCursorSelect, CursorId::Cross, 16, 16},
    {kPicCursorMove, CursorId::SizeAll, 16, 16},
    {kPicCursorPan, CursorId::SizeAll, 16, 16},
    {kPicCursorPanMap, CursorId::SizeAll, 16, 16},
    {kPicCursorPanPage, CursorId::SizeAll, 16, 16},
    {kPicCursorPointerMap, CursorId::Arrow, 3, 2},
    {kPicCursorPointerPage, CursorId::Arrow, 3, 2},
    {kPicCursorZoomIn, CursorId::Cross, 13, 13},
    {kPicCursorZoomInPage, CursorId::Cross, 13, 13},
    {kPicCursorZoomOut, CursorId::Cross, 13, 13},
    {kPicCursorZoomOutPage, CursorId::Cross, 13, 13},
    {kPicCursorRotate, CursorId::Cross, 16, 16},
    {kPicCursorSizeHorizontal, CursorId::SizeHorizontal, 16, 16},
    {kPicCursorSizeDiagonalUp, CursorId::SizeDiagonalUp, 16, 16},
    {kPicCursorSizeDiagonalDown, CursorId::SizeDiagonalDown, 16, 16},
    {kPicCursorSizeVertical, CursorId::SizeVertical, 16, 16},
}};

} // namespace

// The first row with the picture wins. A picture that has no row gives a default WindowCursor, the
// same value TbarToolCursorOf returns for a tool without a cursor of its own, so a caller cannot
// tell the two apart.
WindowCursor TbarLoadCursor(PictureId cursor)
{
    for (const CursorRow& row : kCursors)
        if (row.picture == cursor)
            return WindowCursor{row.fallback, row.picture, row.hotX, row.hotY};
    return WindowCursor{};
}

WindowCursor TbarToolCursorOf(ToolKind kind, DrawTarget target)
{
    const bool page = target == DrawTarget::Page;
    switch (kind) {
    case ToolKind::Pointer:
        // Unset counts as the map drawing, as any target that is neither the features nor the page.
        if (target == DrawTarget::Features)
            return WindowCursor{};
        return TbarLoadCursor(page ? kPicCursorPointerPage : kPicCursorPointerMap);
    case ToolKind::CircleSelect:
    case ToolKind::PolygonSelect:
    case ToolKind::Distance:
        return TbarLoadCursor(kPicCursorSelect);
    case ToolKind::ZoomIn:
        return TbarLoadCursor(page ? kPicCursorZoomInPage : kPicCursorZoomIn);
    case ToolKind::ZoomOut:
        return TbarLoadCursor(page ? kPicCursorZoomOutPage : kPicCursorZoomOut);
    // Pan is the one tool with three pictures: the map drawing, the page, and the plain one for
    // the features or an unset target. The zoom tools only tell the page from the rest.
    case ToolKind::Pan:
        if (target == DrawTarget::Map)
            return TbarLoadCursor(kPicCursorPanMap);
        return TbarLoadCursor(page ? kPicCursorPanPage : kPicCursorPan);
    case ToolKind::Text:
    case ToolKind::Symbol:
    case ToolKind::Line:
    case ToolKind::Polyline:
    case ToolKind::Rectangle:
    case ToolKind::Circle:
    case ToolKind::Polygon:
        return TbarLoadCursor(kPicCursorDraw);
    default:
        return WindowCursor{};
    }
}

// Handle 0 moves the selection, 1 to 8 resize it, and any other number, negative ones included,
// gives the rotate cursor.
WindowCursor TbarPressCursorOf(int handle)
{
    // Handles run round the frame, so opposite ones are four apart and share a picture: handles 2
    // and 6 both give index 1, the horizontal arrow.
    static constexpr std::array<PictureId, 4> kFrameHandles{
        kPicCursorSizeDiagonalUp, kPicCursorSizeHorizontal, kPicCursorSizeDiagonalDown,
        kPicCursorSizeVertical};
    if (handle == 0)
        return TbarLoadCursor(kPicCursorMove);
    if (handle >= 1 && handle <= 8)
        return TbarLoadCursor(kFrameHandles[static_cast<std::size_t>((handle - 1) % 4)]);
    return TbarLoadCursor(kPicCursorRotate);
}
