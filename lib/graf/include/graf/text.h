// Text and symbols: texts of several lines with page variables drawn at an anchor point, with an
// optional box, and symbols (characters of the "Zevov S" set) centred on a point; their sizes and
// the layout of a text around its anchor.
//
// A text is laid out in page units: each line gets a position, and the box (when asked for) four
// corners, turned about the anchor with the text. A text or symbol whose position lies outside the
// 16-bit VDC range is not drawn rather than wrapped back into the window.
#pragma once

#include "geometry/types.h"
#include "graf/attr.h"
#include "platform/dc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kSymbolFace = "Zevov S";
inline constexpr const char* kTextFallbackFace = "Times New Roman";
inline constexpr const char* kFacadeFace = "TimesNewRomanPS";

/// The expanded text and the copy the layout works on are at most this long.
inline constexpr std::size_t kTextLayoutMax = 256;

/// Draws a text at an anchor in the current element's world coordinates; 0.
int SGrafDrawText(std::string_view text, MapPoint anchor);
/// Draws the current symbol centred on a world point, which becomes its VDC position; 0.
int SGrafDrawSymbol(MapPoint& point);

/// Width and height of one line of text (no page variables) in VDC with the current font.
bool TextStrVDCSize(std::string_view text, std::int32_t& width, std::int32_t& height);
/// The same for one symbol character.
bool SymbolVDCSize(int number, std::int32_t& width, std::int32_t& height);
/// In the current element's world units.
MapPoint SGrafSymbolWorldSize(int number);
MapPoint SGrafTextWorldSize(std::string_view text);
MapPoint SGrafTextPageSize(std::string_view text);
/// Half extents of a symbol in page units: xs = (x, -x), ys = (y, -y).
void SGrafSymbolHalfExtent(int number, std::array<std::int32_t, 2>& xs, std::array<std::int32_t, 2>& ys);

/// The line at the cursor; the cursor moves behind the next "\n". Nothing when the cursor stands
/// at the end.
std::optional<std::string_view> SGrafNextLine(std::string_view& cursor);

/// The four corners of a text box: (left, bottom), (left, top), (right, top), (right, bottom).
using TextBox = std::array<MapPoint, 4>;
/// Lays a text out around an anchor in page units: one position per line, and the box.
std::vector<MapPoint> SGrafLayoutText(std::string_view text, MapPoint anchor, TextBox* box);

void SGrafFreeFontObjects();

// The facade: thin operations for the page, legend, scale-bar, label and script code.
int SGrafFacadeReady();
int SGrafMakeTextAttr(double points, ColourValue textColour, ColourValue boxFill, ColourValue boxLine,
                      bool styleA, bool styleB, std::uint8_t horizontal, std::uint8_t vertical,
                      double rotationDegrees, double offsetPoints);
int SGrafDrawTextAt(std::string_view text, MapPoint point);
/// Counts the non-empty lines and remembers the first of the widest.
struct TextBlockInfo
{
    int lines = 0;
    std::string widest;
};
int SGrafCountTextLines(TextBlockInfo& info, std::string_view text);
MapPoint SGrafTextBlockSize(std::string_view text);
/// Box corners (left, top), (right, top), (right, bottom), (left, bottom) in page units; returns
/// the y of the fourth.
std::int32_t SGrafTextBoxCorners(std::string_view text, MapPoint anchor, std::array<MapPoint, 4>& corners);
int SGrafMakeSymbolAttr(int number, double points, ColourValue colour, double rotationDegrees);
int SGrafDrawSymbolAt(MapPoint point);
ColourValue SGrafDefaultColor();
