// A multi-line edit window inside another window's client area: plain text typed in one font and
// colour, for an entry that floats over the window it belongs to (a text typed onto the page).
//
// The edit window is a window of the registry (WindowKind::Child). Its filter sees, besides Create
// and Destroy:
// - Key, before the edit handles the key: consuming the event in phase Before keeps the key from
//   the edit; Enter with Shift or Control starts a new line.
// - Activate: p1 1 when the edit takes the keyboard focus, 0 when it loses it (p2 the window that
//   takes it, none when that is no window of the registry). A popup menu of the edit's own takes
//   the focus without an Activate.
// - TextChanged, after every change of the text.
//
// Invariants: the text never holds more program bytes than the limit it was made with (a change
// that would exceed it keeps as much of what it inserted as fits, cut at a character, or is undone
// when nothing fits); lines are separated by '\n' alone.
#pragma once

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/handles.h"

#include <cstddef>
#include <string>

/// How the lines stand in the edit window.
enum class EditAlign : std::uint8_t
{
    Left = 0,
    Centre = 1,
    Right = 2,
};

struct EditWindowSpec
{
    DeviceRect rect{}; // in the parent's device coordinates (y upward)
    FontHandle font;   // none: the user interface font
    Rgb textColour = kRgbBlack;
    Rgb background = kRgbWhite;
    EditAlign align = EditAlign::Left;
    std::size_t maxBytes = 255; // the longest text, in program bytes
};

/// Makes the edit window in the parent's client area with the text (program bytes, '\n' between
/// lines), installs the filter and gives the edit the keyboard focus. None when the parent has no
/// client area or the text is longer than the limit.
WindowHandle EditWindowCreate(WindowHandle parent, const EditWindowSpec& spec, const std::string& text,
                              EventFilter filter);

/// The text as typed, in program bytes with '\n' between lines; empty for no edit window.
std::string EditWindowText(WindowHandle window);

/// Moves and sizes the edit window, in its parent's device coordinates; false for no edit window.
bool EditWindowPlace(WindowHandle window, const DeviceRect& rect);

/// The width of one line of text in the edit's font and the height of a line, in device units.
struct EditLineMetrics
{
    std::int32_t width = 0;
    std::int32_t lineHeight = 0;
};
EditLineMetrics EditWindowMeasure(WindowHandle window, const std::string& line);
