// The program's resources by number: pictures (SVG) and menus, compiled into the library from
// resources/. Their numbers have names in <resources/pictures.h> and <resources/menus.h>.
#pragma once

#include "platform/window.h"

#include <span>
#include <string>

/// A resource looked up by number: its bytes, or what is wrong.
struct ResourceLookup
{
    std::span<const unsigned char> bytes; // empty when the lookup failed
    std::string error;                    // empty on success

    explicit operator bool() const { return error.empty(); }
};

/// The SVG text of a picture; an error when no picture has the number or it does not render.
ResourceLookup PictureFind(PictureId picture);

/// The size a picture was drawn at (its SVG's own width and height); 0 by 0 when there is none.
struct PictureSize
{
    int width = 0;
    int height = 0;
};
PictureSize PictureNaturalSize(PictureId picture);

/// An error when no menu resource has the number or it holds no item.
ResourceLookup MenuFind(MenuId menu);
