// Fonts by face name, size and style. The faces that the program's data names are drawn with
// metric-compatible substitutes where the system lacks them (see FontSubstituteFace).
#pragma once

#include "platform/handles.h"

#include <optional>
#include <string>

struct FontSpec
{
    std::string face; // as the data names it
    int height = 12;  // em height in logical pixels (device units)
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int angle = 0; // tenths of a degree, counter-clockwise
};

/// A plain font of a face and height.
inline FontSpec FontOf(std::string face, int height)
{
    FontSpec spec;
    spec.face = std::move(face);
    spec.height = height;
    return spec;
}

/// Makes a font; none when the height is not positive.
FontHandle FontCreate(const FontSpec& spec);

/// The default font of the user interface (made once, never deleted).
FontHandle FontDefault();

/// Deletes a font; false for the default font and for fonts that do not exist.
bool FontDelete(FontHandle font);

struct FontInfo
{
    FontSpec spec;      // as requested
    std::string family; // the family that draws it
    int ascent = 0;     // logical pixels
    int descent = 0;
    int height = 0; // ascent + descent
    int averageWidth = 0;
    int maxWidth = 0;
};
std::optional<FontInfo> FontGetInfo(FontHandle font);

/// The family that draws a face name: the substitute for faces the program names whose originals
/// are not installed (Arial, Times New Roman, Courier New, MS Sans Serif, the symbol face), else
/// the face itself.
std::string FontSubstituteFace(const std::string& face);
