// Pattern brushes: the monochrome brushes of pattern and hatch fills, built from the style
// library and kept in a cache of the 60 most recently built.
//
// A brush is anchored to the page: its bits are turned so that the page origin falls on the
// brush's first pixel, so that neighbouring fills line up and a scrolled view shows no seams.
#pragma once

#include "graf/styles.h"
#include "platform/dc.h"

#include <cstdint>
#include <optional>

inline constexpr int kBrushCacheSize = 60;

/// What a brush builder gives.
enum class BrushResult : int
{
    Built = 0,   // a brush with both set and clear bits
    AllSet = 1,  // every bit set: no brush, fill solid in the fill colour
    NoneSet = 2, // no bit set: no brush, fill solid in the background
};

/// Identifies a built brush. The density takes part only for hatch brushes.
struct BrushKey
{
    std::int16_t kind = 0; // 1 hatch, 0 pattern
    std::int16_t size = 0;
    std::int16_t fill = 0;
    std::int16_t density = 0;
    std::int16_t phaseX = 0, phaseY = 0; // the page origin's offset within the brush
};

struct BrushBuild
{
    BrushResult result = BrushResult::NoneSet;
    BrushPattern pattern; // for Built
};

/// Builds the brush of a hatch entry from the chosen steps of its two families.
BrushBuild SGrafHatchBrush(const HatchEntry& entry, const HatchStep& step1, const HatchStep& step2);

/// Builds the brush of a pattern: the pattern tiled to at least 8 x 8 pixels.
BrushBuild SGrafPatternBrush(const PatternDef& pattern);

/// Turns a brush so that the VDC point `origin` falls on its first pixel.
BrushPattern SGrafAnchorBrush(const BrushPattern& pattern, int originX, int originY);

/// The brush cache.
std::optional<BrushPattern> SGrafBrushCacheFind(const BrushKey& key);
/// Stores a brush; false when its key is cached already. The 61st replaces the oldest.
bool SGrafBrushCacheAdd(const BrushKey& key, const BrushPattern& pattern);
void SGrafBrushCacheFree();
