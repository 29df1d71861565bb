// The selection highlight: selected features are marked on the map by a highlight drawn over the
// finished map in exclusive-or mode, so that drawing it a second time erases it.
//
// HighlightFlag (not repeated on twins) says whether a record's highlight is on the screen. Map
// drawing clears it on all files before each redraw, which paints over every highlight; after a
// redraw, and after every change of the selection, SelSyncHighlight toggles exactly the records
// whose selection and highlight bits differ. Everything is drawn in the page's map element inside
// the current drawing connection; without one nothing is drawn and no bit changes.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// Flags of the highlight routines.
inline constexpr int kHighlightShown = 0x1;     // the highlight ends up shown (else hidden)
inline constexpr int kHighlightKeepBit = 0x2;   // draw only; HighlightFlag is not changed
inline constexpr int kHighlightKeepMarks = 0x4; // SelDrawableLayers: keep the list's row marks

/// The half side of a point's highlight square, in viewport units, is the symbol size within these.
inline constexpr std::int16_t kHighlightSquareMin = 69;
inline constexpr std::int16_t kHighlightSquareMax = 138;

/// Draws the highlight of one feature once, then (unless kHighlightKeepBit) sets HighlightFlag
/// with kHighlightShown and clears it without. 0, or -1 for a layer of no drawable type, a shape
/// that cannot be read, or no drawing connection.
int SelDrawRecordHighlight(MapDatabase& db, FeatureHandle record, int flags);
/// Draws only when the record's HighlightFlag differs from kHighlightShown in flags, so that the
/// highlight ends up shown or hidden; nothing with kHighlightKeepBit. 0 or -1.
int SelSetRecordHighlight(MapDatabase& db, FeatureHandle record, int flags);
int SelShowRecordHighlight(MapDatabase& db, FeatureHandle record);
int SelHideRecordHighlight(MapDatabase& db, FeatureHandle record);

/// Marks the rows of the list whose layers can be highlighted at the map's current scale (unless
/// kHighlightKeepMarks, every row is marked first; layers that draw only selected features and
/// layers outside their zoom range are unmarked). The number of marked rows.
int SelDrawableLayers(MapDatabase& db, DlgListHandle layers, int flags);
/// Draws the highlight of the selected records of the drawable layers of the list: all of them
/// with kHighlightKeepBit, else with kHighlightShown those not shown, else those shown (which are
/// erased). The walk's result, 0 when there is nothing to do (or in quiet mode), -1 on failure.
int SelDrawLayersHighlight(MapDatabase& db, DlgListHandle layers, int flags);
/// Brings the highlight of every drawable visible layer in line with the selection. 0.
int SelSyncHighlight(MapDatabase& db);
/// Erases every shown highlight of the drawable visible layers. 0.
int SelHideHighlight(MapDatabase& db);

/// The word of the line-highlight preference, copied into the highlight's line flag.
void SelSetLineHighlightFlag(std::uint16_t word);
