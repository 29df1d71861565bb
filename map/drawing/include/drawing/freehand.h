// The free-hand text form of one drawing, carried by the workspace blocks FreHandPag and
// FreHandMap (and read from the older FreeEdits and FreeMapEd).
//
//   / FREEHAND FILE - Version 2.0
//   PAGE                                  or MAP
//   VISIBLE                               or HIDDEN
//   PROJECTION / name                     map drawing, when the map has a coordinate system
//   PAGESIZE / xmin xmax ymin ymax        page drawing
//   POLYLINE { style } count points ...   objects bottom first; BGROUP ... EGROUP for groups
//   ENDFILE
#pragma once

#include "drawing/store.h"
#include "tok/stream.h"

#include <optional>
#include <string>

/// Drawing arguments of the reader: 0 takes the drawing from the file; 101 and 102 read the older
/// form into the page or the map drawing.
inline constexpr int kFreehandFromFile = 0;
inline constexpr int kFreehandOlderPage = 101;
inline constexpr int kFreehandOlderMap = 102;
/// The most groups open at once.
inline constexpr int kFreehandMaxGroups = 49;
/// The longest line read (other than texts).
inline constexpr std::size_t kFreehandMaxLine = 99;

/// Writes root 1 (page) or 2 (map), or only the selected top-level objects of that drawing for -1
/// and -2; with header the header lines and ENDFILE. Hidden objects are skipped. Nothing on
/// success, else the message text of the failed write.
std::optional<std::string> DobjWriteFreehand(int root, TokStream& out, bool header);
/// Reads one drawing up to and including its ENDFILE line. Nothing on success, else the text of
/// the message that says what was wrong; the objects read before the fault stay in the drawing.
std::optional<std::string> DobjReadFreehand(TokStream& in, int drawing);
