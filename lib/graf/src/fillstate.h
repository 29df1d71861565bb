// The fill state shared by the fill set-up, the dispatch and the dot fill.
#pragma once

#include "graf/clip.h"
#include "graf/fill.h"
#include "graf/startup.h"
#include "platform/dc.h"

struct FillState
{
    bool active = false;
    ColourValue fillColour = kColourBlack;
    ColourValue patternColour = kColourBlack;
    ColourValue background = kColourNone;
    int density = 100;
    int fillNumber = -1;
    int kind = 1; // 0 a pattern was chosen, 1 otherwise
    int chosenSize = 0;
    bool brushPattern = false;
    BrushPattern pattern; // not yet anchored to the page
    bool frames = false;
    bool rectangle = false;
    int sizePref = kDefaultFillSizePref;
    PointArea area; // the fills' own clipper output

    bool dotActive = false;
    DotFillSpec dots;
};

FillState& GrafFillState();
