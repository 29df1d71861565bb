// Drawing contexts: drawing into a window's retained image or into an off-screen bitmap.
//
// A context can be opened at any time, inside a Paint event or not; what it draws lands in the
// image at once and reaches the screen with the next screen update. All contexts on one image share
// one painter, and each keeps its own pen, brush, background, text colour, font, clip rectangle and
// current position, which it applies before each drawing call.
//
// Coordinates are device coordinates (geometry.h): y grows upward, one unit is one logical pixel.
// A point names the pixel whose lower left corner it is; a rectangle covers its half-open area.
// Text reads normally: the flip of the y axis never mirrors it. Fills, dots and everything drawn
// with the Invert raster code are not anti-aliased, so drawing a figure twice with Invert restores
// every pixel exactly; text and strokes of Copy drawing are anti-aliased.
#pragma once

#include "platform/geometry.h"
#include "platform/handles.h"
#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// How a pen or brush combines with the pixels below.
enum class RasterCode : std::uint8_t
{
    Invert = 8, // every pixel touched is inverted; colours are ignored
    Copy = 13,  // the colour replaces the pixel
};

enum class PenStyle : std::uint8_t
{
    Solid,
    Dash,
    Dot,
    DashDot,
    DashDotDot,
    Null, // draws nothing
};

struct Pen
{
    PenStyle style = PenStyle::Solid;
    Rgb colour = kRgbBlack;
    int width = 1; // logical pixels; 0 counts as 1
    RasterCode raster = RasterCode::Copy;
};

enum class BrushStyle : std::uint8_t
{
    Solid,
    Hollow, // fills nothing
    Hatch,
    Pattern,
};

enum class HatchStyle : std::uint8_t
{
    Horizontal,
    Vertical,
    ForwardDiagonal,  // lower left to upper right
    BackwardDiagonal, // upper left to lower right
    Cross,
    DiagonalCross,
};

/// A two-colour pattern: bits set take the brush colour, bits clear the background colour (or are
/// left alone when the background is transparent). Rows run from the top; each row is
/// (width + 7) / 8 bytes, the most significant bit leftmost.
struct BrushPattern
{
    int width = 8;
    int height = 8;
    std::vector<std::uint8_t> bits;
};

/// Hatches and patterns are anchored to the device origin, so that neighbouring fills line up.
struct Brush
{
    BrushStyle style = BrushStyle::Solid;
    Rgb colour = kRgbWhite;
    HatchStyle hatch = HatchStyle::Horizontal;
    BrushPattern pattern;
    RasterCode raster = RasterCode::Copy;
};

/// A solid brush of one colour.
inline Brush SolidBrush(Rgb colour, RasterCode raster = RasterCode::Copy)
{
    Brush brush;
    brush.colour = colour;
    brush.raster = raster;
    return brush;
}

/// The background under hatch gaps, pattern zeros, dashed gaps and text cells.
struct Background
{
    bool opaque = false;
    Rgb colour = kRgbWhite;
};

/// Opens a context on the window's image; none when the window has no image.
DcHandle DcGetWindow(WindowHandle window);

/// Closes a context; the image goes to the screen. False when it was not open.
bool DcRelease(DcHandle dc);

/// Opens and closes a context for a scope.
class DcGuard
{
public:
    explicit DcGuard(WindowHandle window) : dc_(DcGetWindow(window)) {}
    explicit DcGuard(DcHandle dc) : dc_(dc) {}
    ~DcGuard() { DcRelease(dc_); }
    DcGuard(const DcGuard&) = delete;
    DcGuard& operator=(const DcGuard&) = delete;
    DcHandle Get() const { return dc_; }
    explicit operator bool() const { return static_cast<bool>(dc_); }

private:
    DcHandle dc_;
};

/// True while any context is open.
bool DcIsAnyOpen();

/// Opens and ends an inversion union on the context's surface: between the two, every pixel that
/// the surface's contexts invert is inverted once at the end, however many drawings cover it, so
/// that overlapping inverted shapes show their union instead of cancelling where they overlap.
/// Drawing it all again in another union restores every pixel. Unions nest; the last context's
/// release ends one still open. Devices other than images (printers) draw directly.
void DcBeginInvertUnion(DcHandle dc);
void DcEndInvertUnion(DcHandle dc);

void DcSetPen(DcHandle dc, const Pen& pen);
void DcSetBrush(DcHandle dc, const Brush& brush);
void DcSetBackground(DcHandle dc, const Background& background);
void DcSetTextColour(DcHandle dc, Rgb colour);
void DcSetFont(DcHandle dc, FontHandle font);
Pen DcGetPen(DcHandle dc);

/// Limits drawing to a rectangle; none draws everywhere on the surface.
void DcSetClip(DcHandle dc, std::optional<DeviceRect> clip);
std::optional<DeviceRect> DcGetClip(DcHandle dc);

/// The whole drawing surface: {0, 0, width, height}.
DeviceRect DcClientRect(DcHandle dc);

/// The parts of the surface that cannot be drawn on, per side (0 for windows and bitmaps).
struct DcMargins
{
    int left = 0, bottom = 0, right = 0, top = 0;
};
DcMargins DcGetMargins(DcHandle dc);

/// What the device offers.
struct DeviceCaps
{
    int dotsPerInchX = 96;
    int dotsPerInchY = 96;
    int width = 0;  // logical pixels
    int height = 0; // logical pixels
    double pixelRatio = 1.0;
    int bitsPerPixel = 24;
    /// The thinnest stroke the device draws, in logical pixels: thinner pens are widened to it (a
    /// printer's, so that a hairline stays visible on paper).
    double thinnestStroke = 1.0;
};
DeviceCaps DcGetCaps(DcHandle dc);

void DcMoveTo(DcHandle dc, DevicePoint point);
DevicePoint DcGetPosition(DcHandle dc);
/// Draws from the current position to the point with the pen, which becomes the position.
void DcLineTo(DcHandle dc, DevicePoint point);
/// Draws a solid line one pixel wide in a colour, which becomes the pen, and moves to its end (the
/// edges of bars and buttons).
void DcEdge(DcHandle dc, DevicePoint from, DevicePoint to, Rgb colour);
/// Draws the connected lines through the points with the pen, as one stroke.
void DcPolyline(DcHandle dc, std::span<const DevicePoint> points);
/// Sets one pixel in a colour (Copy) or inverts it (Invert).
void DcDot(DcHandle dc, DevicePoint point, Rgb colour, RasterCode raster = RasterCode::Copy);

/// What to draw of a rectangle or region; combine them.
enum class ShapePartsMode : std::uint8_t
{
    Fill = 1,           // with the brush
    FillBackground = 2, // with the background colour
    Outline = 16,       // with the pen, along the inside of the edge
};
constexpr ShapePartsMode operator|(ShapePartsMode a, ShapePartsMode b)
{
    return static_cast<ShapePartsMode>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasPart(ShapePartsMode set, ShapePartsMode part)
{
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(part)) != 0;
}
void DcRectangle(DcHandle dc, const DeviceRect& rect, ShapePartsMode parts);

/// Regions are polygons with the even-odd rule: a point is inside when a ray from it crosses the
/// edges an odd number of times, so holes and overlapping parts come out empty.
RegionHandle RegionFromPolygon(std::span<const DevicePoint> points);
RegionHandle RegionFromPolygons(std::span<const std::vector<DevicePoint>> parts);
bool RegionDelete(RegionHandle region);
/// The bounding rectangle of the region; empty when it does not exist.
DeviceRect RegionBounds(RegionHandle region);
void DcDrawRegion(DcHandle dc, RegionHandle region, ShapePartsMode parts);

enum class TextFlags : std::uint16_t
{
    None = 0,
    UpdatePosition = 0x2000, // the current position moves to the end of the text
};
/// Draws text (program bytes) with its cell's upper left corner at the current position, in the
/// font, the text colour and, when opaque, on the background colour; rotated by the font's angle.
void DcTextOut(DcHandle dc, std::string_view text, TextFlags flags = TextFlags::None);

struct TextExtent
{
    int width = 0;
    int height = 0;
};
TextExtent DcGetTextExtent(DcHandle dc, std::string_view text);

/// Opens a context on an off-screen bitmap: on `bitmap` when given, else on a new bitmap of the
/// size (logical pixels, at the screen's pixel ratio, filled white). None when the bitmap does not
/// exist or the size is not positive.
DcHandle DcOpenBitmap(BitmapHandle bitmap, int width = 0, int height = 0);

/// Closes a bitmap context and gives its bitmap; none when the context is not on a bitmap.
BitmapHandle DcCloseBitmap(DcHandle dc);

/// Copies the whole bitmap into `target` of a context, scaled to fit.
bool BitmapCopyToDc(DcHandle dc, BitmapHandle bitmap, const DeviceRect& target);

/// Moves a bitmap's pixels by dx (rightward) and dy (upward); uncovered pixels become white.
bool BitmapScroll(BitmapHandle bitmap, int dx, int dy);

/// The size of a bitmap in logical pixels; 0 x 0 when it does not exist.
TextExtent BitmapSize(BitmapHandle bitmap);

bool BitmapDelete(BitmapHandle bitmap);

/// The colour of one logical pixel of a bitmap (y upward); none outside it or for no bitmap.
std::optional<Rgb> BitmapPixel(BitmapHandle bitmap, int x, int y);

/// How a picture is drawn: as it is, or greyed as the picture of something that cannot be used
/// now (in light greys, whatever its colours and however thin its strokes).
enum class PictureLook
{
    Normal,
    Greyed,
};

/// Draws a picture of the resources (SVG) scaled into `target`, at the surface's pixel ratio so
/// that it stays crisp; false when the context is not open or there is no such picture.
bool DcDrawPicture(DcHandle dc, PictureId picture, const DeviceRect& target,
                   PictureLook look = PictureLook::Normal);

/// Writes a bitmap that no context is open on to a PNG file; false when it cannot be written.
bool BitmapSavePng(BitmapHandle bitmap, const std::string& path);
