// Finding the top-level objects of a drawing by place, kind and state, the selection's extent,
// and picking the object under the pointer.
//
// Only the direct children of a root are found: objects inside groups are reached through their
// group. One find runs at a time (one cursor): starting another ends the first. The cursor is
// taken before the caller acts on a result, so a caller may relink each result as it goes.
#pragma once

#include "drawing/store.h"

/// Selection and hidden arguments.
inline constexpr int kDobjStateClear = 0;
inline constexpr int kDobjStateSet = 1;
inline constexpr int kDobjStateEither = 2;

/// The most candidates a pick considers.
inline constexpr int kDobjPickMax = 19;
/// A distance that cannot be measured.
inline constexpr std::int32_t kDobjNoDistance = 2147483646;

/// The first direct child of the root that matches (the empty rectangle puts no condition on
/// place); every child's found bit tells whether it matched. 0 when none.
DobjId DobjFindFirst(DobjId root, MapRect rect, DobjKindMask mask, int selected, int hidden);
DobjId DobjFindNext();
/// Mask 63: the current drawing's selected counter; else the selected, not hidden top-level
/// objects of those kinds.
std::int32_t DobjCountKind(DobjKindMask mask);
/// The union of the boxes (with extent: drawn extents) of the selected, not hidden top-level
/// objects of the current drawing; the empty value when none. 0.
int DobjSelectionExtent(MapRect& out, bool extent);

/// Pick modes of PickContaining, by index 0-3: select an unselected object, deselect a selected
/// one, toggle any, take any and leave it.
DobjId PickContaining(DobjKindMask mask, int modeIndex, int unused, MapPoint point);
/// The object nearest the point among unselected (0), selected (1) or any (2) objects; with
/// action kDobjSelectLeave it is returned only when selected (else -2), otherwise its selection is
/// toggled.
DobjId PickNearestObject(DobjKindMask mask, int stateIndex, int action, MapPoint point);
bool PickObjectContains(DobjId id, MapPoint point);
/// The distance from the point to the object's outline, or kDobjNoDistance.
std::int32_t PickObjectDistance(DobjId id, MapPoint point, bool visibleArea);
