// Start and end of the graphics layer: one call each for the shell and for tests.
//
// GrafStart makes a fresh state (every transform, cache, buffer and switch at its start-up
// value) and applies the start-up options; GrafStop releases what the layer holds (fonts, the
// pattern-brush cache) and drops the state. The configuration reader learns the layer's block
// ("FillInfo", read by LOAD_FILLS) from GrafAddConfigBlocks.
#pragma once

#include "tok/blocks.h"

/// The fill-size preference when the command line gives none.
inline constexpr int kDefaultFillSizePref = 10;

struct GrafStartOptions
{
    int fillSizePref = kDefaultFillSizePref; // the command-line option l
};

void GrafStart(const GrafStartOptions& options = {});
void GrafStop();

/// Adds the layer's configuration blocks to a block table.
void GrafAddConfigBlocks(TokBlkTable& table);
