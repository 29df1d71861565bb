// The system clipboard: text, pictures from bitmaps, and data in private formats.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A private clipboard format, registered by name.
struct ClipboardFormat
{
    std::uint32_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const ClipboardFormat&) const = default;
};

/// Puts text (program bytes) on the clipboard, replacing what was there.
void ClipboardSetText(const std::string& text);

/// The clipboard's text in program bytes; none when it holds no text.
std::optional<std::string> ClipboardGetText();

/// Puts a copy of a bitmap on the clipboard as a picture; false when the bitmap does not exist.
bool ClipboardSetBitmap(BitmapHandle bitmap);

/// True when the clipboard holds a picture.
bool ClipboardHasPicture();

/// Registers a private format; the same name gives the same format. None for an empty name.
ClipboardFormat ClipboardRegisterFormat(const std::string& name);

/// Puts text and bytes of a private format on the clipboard together, replacing what was there.
bool ClipboardSetTextAndData(const std::string& text, ClipboardFormat format,
                             const std::vector<std::uint8_t>& bytes);
/// True when the clipboard holds data of the format.
bool ClipboardHasData(ClipboardFormat format);
