// The compiled resource table, generated from resources/ by rescomp. Internal to the platform.
#pragma once

#include <cstdint>
#include <span>

struct PictureSource
{
    std::uint16_t number;
    const char* name;
    std::span<const unsigned char> svg;
};

struct MenuItemSource
{
    enum class Kind : std::uint8_t
    {
        Popup,     // opens a sub-menu; its items follow, one level deeper, up to its End
        Item,      // a command
        Separator, //
        End,       // closes the innermost popup
    };
    int depth;
    Kind kind;
    std::uint16_t command;
    const char* text;
    bool disabled;
    bool checked;
};

struct MenuSource
{
    std::uint16_t number;
    const char* name;
    std::span<const MenuItemSource> items;
};

std::span<const PictureSource> ResourcePictureTable();
std::span<const MenuSource> ResourceMenuTable();
