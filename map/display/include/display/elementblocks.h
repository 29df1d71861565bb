// The saved settings of the page's framed elements: the title, the scale bar, the map legend and
// the frames of all fourteen elements, as the dialog-state blocks "MTitle", "Scale", "LLegend" and
// "PgFrames" of project and map files store them.
//
// Each block is a plain record in dialog-state form: the element's settings record and then its
// present byte, framed byte and frame style, in that order (the frames block: the three of every
// element). The block handlers fill the plain record from the page's live records before a write
// and give a read back to them, so the live records never need a plain layout of their own.
//
// Invariants: a read that fails changes nothing; a read that succeeds replaces the whole record
// and the element's frame, keeping what the block does not name as it was.
#pragma once

#include "tok/handler.h"

#include <cstddef>
#include <cstdint>
#include <functional>

/// The templates of the saved blocks.
inline constexpr std::uint16_t kMapLegendDialog = 1181;
inline constexpr std::uint16_t kScaleBarDialog = 1231;
inline constexpr std::uint16_t kTitleDialog = 1241;
inline constexpr std::uint16_t kPageFramesDialog = 3304;
/// The event that a style control of the element dialogs raises when it is pressed from the
/// keyboard (a click goes to the style sample that covers it).
inline constexpr std::uint16_t kElementStylePressed = 2716;

/// Registers the schemas of the four blocks (before the block tables are built).
void PageRegisterElementDialogs();

/// Runs `edit` over a copy of the page's record of the title, scale-bar or map-legend template, in
/// the dialog-state form its schema binds, and applies the copy to the page (record and element
/// frame) only when `edit` answers 1 (OK). Returns what `edit` answered; -1 for another template.
int PageEditElementRecord(std::uint16_t dialog,
                          const std::function<int(void* state, std::size_t size)>& edit);

/// The block reader and writer: parameter B's low word names the template (one of the four
/// above); the data is not used, since the records are the page's own. A read returns Ok after
/// the record was applied and Failed, changing nothing, when the block does not read; an unknown
/// template fails both.
TokResult STOKREADPAGEBLOCK(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWRITEPAGEBLOCK(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
