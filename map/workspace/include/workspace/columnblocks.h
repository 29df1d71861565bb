// Column settings: how each column of a layer is shown, kept in a layer's "FldSett" entry of a
// "LyrSett" block, one "Field" a column, each found again by the column's name.
//
//   FldSett {
//     Field { FileName { "./rates.dbf" } Column { RATE } Description { "Unemployment" } ... }
//   }
//
// A table's settings file keeps everything of a column; project and companion files keep only
// its flags and position (texts and codes stay with the table's own settings file).
#pragma once

#include "sys/ids.h"
#include "tok/stream.h"
#include "workspace/records.h"

struct MapDatabase;

/// What WksColumnSettingsApply writes besides the flags and the position: the texts and codes.
inline constexpr int kWksColumnTexts = 0x10;

/// Zeroes the record and fills it from a field of the layer, its file's path relative to base (the
/// file the record goes into; absolute when base is empty). 0, or -1 when a property could not be
/// read (the others are still filled).
int WksColumnSettingsFill(MapDatabase& db, LayerId layer, FieldId field, WksColumnSettingsRecord& record,
                          std::string_view base = {});

/// Applies a record to the layer's column of its name: properties 8, 13, 14 (always cleared), 11,
/// 9, 12 and 10, with kWksColumnTexts also 20, 21, 17, 18 and 27. -1 when the layer has no column
/// of that name.
int WksColumnSettingsApply(MapDatabase& db, LayerId layer, const WksColumnSettingsRecord& record, int flags);

/// Writes "FldSett" and the settings of every shown column of the layer (pseudo-fields left out)
/// for a block of the file type (layerblocks.h). False when a write failed.
bool WksWriteColumnSettings(MapDatabase& db, TokStream& out, LayerId layer, int fileType);

/// Reads the group behind "FldSett" and applies its entries to the layer; a layer of none reads
/// the group's "FileName" to find it, and skips the group when no open file has that name. False
/// when the group is malformed.
bool WksReadColumnSettings(MapDatabase& db, TokStream& in, LayerId layer, int fileType);
