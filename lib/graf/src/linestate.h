// The current line style as the styled-line code keeps it between SGrafSetLineStyle and the
// drawing calls: the style entry, its widths in VDC and in coordinate units, and the walkers'
// buffers.
#pragma once

#include "geometry/types.h"
#include "graf/styles.h"
#include "platform/colour.h"

#include <cstdint>
#include <vector>

struct LineState
{
    bool valid = false;
    LineStyleEntry entry;
    ColourValue colour = kColourBlack;
    std::uint16_t flags = 0;
    bool varies = false;
    bool legend = false;
    int w = 1;        // stroke width, VDC
    int t = 1;        // total width, VDC
    int penWidth = 1; // stroke width, fine VDC (the connection's fine units)
    double u = 1.0;   // coordinate units per VDC unit
    double bigW = 1;  // total width, coordinate units
    double tickL = 0;
    bool simple = false;
    bool simpleOne = false;
    std::vector<DashPair> tickPattern;
    MapPoint tickP0, tickP1;
    std::vector<MapPoint> stroke;
    std::vector<MapPoint> left, right;
};
