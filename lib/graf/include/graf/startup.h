// Start and end of the graphics layer: one call each for the shell and for tests.
//
// GrafStart makes a fresh state (every transform, cache, buffer and switch at its start-up
// value) and applies the start-up options; GrafStop releases what the layer holds (fonts, the
// pattern-brush cache) and drops the state. The configuration reader learns the layer's block
// ("FillInfo", read by LOAD_FILLS) from GrafAddConfigBlocks.
#pragma once

#include "sys/rlog.h"
#include "tok/blocks.h"

#include <array>
#include <cstddef>
#include <span>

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

/// The preferences' records that the device start-up and shutdown touch: the four output records,
/// one per output kind 0 to 3, each ending with three 16-bit state words, and the page attribute
/// template, a record of the first one's layout. The bytes stay the caller's and must outlive the
/// shutdown.
struct GrafDeviceRecords
{
    std::array<std::span<std::byte>, 4> outputs;
    std::span<std::byte> pageTemplate;
};

/// The device start-up that the preferences start-up calls: clears the three state words at the
/// end of each output record, copies the first output record over the page attribute template (as
/// far as both reach), selects the page window (SGrafSelectDevice) and pushes the device shutdown
/// onto the log. The shutdown clears the first 16-bit word and the first state word of the
/// template and, when the output kind is 0 to 3, of that output record, and sets the output kind to
/// OutputKind::None. A record shorter than its words is left alone. Returns true.
bool SGrafInitDevices(ResourceLog* log, const GrafDeviceRecords& records);
