// The preferences that map and page display read. The shell keeps the user's preferences record
// and applies it by writing these values (the defaults below hold until it does); display code only
// reads them.
#pragma once

#include <cstdint>

struct MapDisplayPrefs
{
    std::uint16_t mapImage = 1;        // 1: the page's map frame is drawn through the off-screen image
    std::uint16_t autoMapDrawing = 1;  // 1: the map is drawn on every repaint, else only on request
    std::uint16_t pickTolerance = 250; // thousandths of an inch around a click
    std::uint16_t markerSize = 250;    // thousandths of an inch: the tools' markers
    std::uint16_t labelMinSize = 0;    // hundredths of a point: smaller labels are not drawn
    std::uint16_t labelMaxSize = 0;    // hundredths of a point: larger labels are drawn at this size
    float zoomFactor = 2.0F;           // the zoom tools' factor, clamped to 1-10 when used
    std::uint16_t panKeepsImage = 0;   // 1: a pan shifts the map image instead of redrawing it
    std::uint16_t wholeSheet = 0;      // printing: the whole sheet is the page
    std::uint16_t noThemeStats = 0;    // 1: map and legend drawing never compute theme statistics
};

/// The values in effect.
MapDisplayPrefs& MapPrefs();
