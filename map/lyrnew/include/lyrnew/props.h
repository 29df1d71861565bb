// Layer properties: the small getters and setters through which drawing, labels, themes, the
// Layers dialog, layer-settings files and scripts read and change a layer.
//
// Every setter writes through a write lock, which marks the layer and its file dirty. A getter or
// setter that cannot lock its layer reports an internal warning and returns its failure result;
// nothing else changes. Styles and labels move member by member, selected by a mask.
#pragma once

#include "db/indexes.h"
#include "geometry/types.h"
#include "lyrnew/layer.h"
#include "platform/dlglist.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// LayerState bits of LyrGetState and LyrSetState.
namespace LayerState {
inline constexpr std::uint16_t kVisible = 0x0001;
inline constexpr std::uint16_t kReadOnly = 0x0002;
inline constexpr std::uint16_t kLabelsOn = 0x0008;
inline constexpr std::uint16_t kSelectedOnly = 0x0010;
} // namespace LayerState

/// Style masks: bit n selects member n of the style in its order.
inline constexpr std::uint16_t kStyleMember1 = 0x0001;
inline constexpr std::uint16_t kStyleMember2 = 0x0002;
inline constexpr std::uint16_t kStyleMember3 = 0x0004;
inline constexpr std::uint16_t kStyleMember4 = 0x0008;
inline constexpr std::uint16_t kStyleAll = 0x000F;

/// Label mask bits.
namespace LabelMask {
inline constexpr std::uint16_t kExpression1 = 0x0001;
inline constexpr std::uint16_t kPicture1 = 0x0002;
inline constexpr std::uint16_t kExpression2 = 0x0004;
inline constexpr std::uint16_t kPicture2 = 0x0008;
inline constexpr std::uint16_t kHeight = 0x0010;
inline constexpr std::uint16_t kKept = 0x0020;
inline constexpr std::uint16_t kPlacement = 0x0040;
inline constexpr std::uint16_t kLine = 0x0080;
inline constexpr std::uint16_t kFill = 0x0100;
inline constexpr std::uint16_t kShadow = 0x0200;
inline constexpr std::uint16_t kRect = 0x0400;
inline constexpr std::uint16_t kSymbol = 0x0800;
inline constexpr std::uint16_t kText = 0x1000;
inline constexpr std::uint16_t kDrawFlags = 0x2000;
inline constexpr std::uint16_t kAll = 0x3FFF;
} // namespace LabelMask

/// Which zoom range.
inline constexpr int kZoomDraw = 1;
inline constexpr int kZoomLabels = 2;

/// Which flag of LyrGetFlag / LyrSetFlag.
inline constexpr int kFlagFileMark = 1;
inline constexpr int kFlagDirty = 2;

/// The largest record count of a batch.
inline constexpr std::int32_t kBatchCountMax = 999'999'999;

int LyrGetLineAttr(MapDatabase& db, LayerId id, std::uint16_t mask, LineAttr& out);
int LyrSetLineAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const LineAttr& in);
int LyrGetFillAttr(MapDatabase& db, LayerId id, std::uint16_t mask, FillAttr& out);
int LyrSetFillAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const FillAttr& in);
int LyrGetSymbolAttr(MapDatabase& db, LayerId id, std::uint16_t mask, SymbolAttr& out);
int LyrSetSymbolAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const SymbolAttr& in);
int LyrGetLabelAttr(MapDatabase& db, LayerId id, std::uint16_t mask, LabelSettings& out);
int LyrSetLabelAttr(MapDatabase& db, LayerId id, std::uint16_t mask, const LabelSettings& in);

/// The asked LayerState bits that are on; 0 with a warning for a missing layer.
std::uint16_t LyrGetState(MapDatabase& db, LayerId id, std::uint16_t mask);
/// Clears, then sets state bits on the parts of the request. 0, or -1 (error 28889 when clearing
/// read-only over a pair whose files are not both writable).
int LyrSetState(MapDatabase& db, LayerId id, std::uint16_t clear, std::uint16_t set, std::uint16_t part);

/// The type byte, -1 for a missing layer; LyrGetTypeCode also -1 for a type outside 0 to 4.
int LyrGetType(MapDatabase& db, LayerId id);
int LyrGetTypeCode(MapDatabase& db, LayerId id);
int LyrSetType(MapDatabase& db, LayerId id, LayerType type);
int LyrGetLegendFlag(MapDatabase& db, LayerId id);
int LyrSetLegendFlag(MapDatabase& db, LayerId id, std::uint16_t flag);
int LyrGetVisible(MapDatabase& db, LayerId id);
int LyrSetLabelsOn(MapDatabase& db, LayerId id, bool on);

/// 0; -1 with error 33275 for another `which`; -1 for a missing layer.
int LyrGetZoomRange(MapDatabase& db, LayerId id, int which, double& lower, double& upper);
/// Negative limits fail (-1, no message); 0 is no limit; a reversed pair of limits is swapped.
int LyrSetZoomRange(MapDatabase& db, LayerId id, int which, double lower, double upper);
/// Whether a map scale lies in the layer's zoom range `which`: a 0 at either end is no limit that
/// way (so that "from 1:n to 0" reaches every scale above n), a reversed pair is taken in order,
/// and a layer whose range cannot be read has none. The map drawing and the selection highlight
/// both ask this, so a feature is highlighted exactly where it is drawn.
bool LyrZoomRangeHolds(MapDatabase& db, LayerId id, int which, double scale);
int LyrGetDrawZoom(MapDatabase& db, LayerId id, double& lower, double& upper);
int LyrGetLabelZoom(MapDatabase& db, LayerId id, double& lower, double& upper);
int LyrSetDrawZoom(MapDatabase& db, LayerId id, double lower, double upper);
int LyrSetLabelZoom(MapDatabase& db, LayerId id, double lower, double upper);
std::uint16_t LyrGetDrawPos(MapDatabase& db, LayerId id);

/// Flags of LyrGetName.
inline constexpr int kNameWithFile = 0x0001;

/// Copies a name (kind 1 short name, 2 description, 3 name; for 1 and 3 the part up to the
/// separator is left out unless kNameWithFile) into a buffer of `size` bytes: 0; -2 when it does
/// not fit with its NUL (the buffer holds size - 1 characters); -1 for another kind or a missing
/// layer.
int LyrGetName(MapDatabase& db, LayerId id, int kind, int flags, std::span<char> buffer);
/// The same as a string, without the size check.
std::optional<std::string> LyrGetNameText(MapDatabase& db, LayerId id, int kind, int flags);
/// Renames (kinds 1 and 3; the name is carried into the file) or sets the description (kind 2).
/// 0; -2 when another layer holds the name; -1 on failure.
int LyrSetName(MapDatabase& db, LayerId id, int kind, std::string_view text);
int LyrRenameInFile(MapDatabase& db, LayerId id, int kind, LayerRecord& record, std::string_view name);
int LyrSetDescription(MapDatabase& db, LayerId id, std::string_view text);

/// The layer's file handle, -1 when none.
int LyrGetFileNo(MapDatabase& db, LayerId id);
FileSlot* LyrGetFileSlot(MapDatabase& db, LayerId id);
int LyrGetEngineId(MapDatabase& db, LayerId id);
/// 1 when read-only (also for a missing layer).
int LyrIsReadOnly(MapDatabase& db, LayerId id);

/// Total and deleted records (deleted may be null); 0, or -1 (error 32878 when the geographic
/// engine fails).
int LyrCountRecords(MapDatabase& db, LayerId id, std::int32_t& total, std::int32_t* deleted);
/// The layer's extent; the empty rectangle for a layer without one.
int LyrGetExtent(MapDatabase& db, LayerId id, MapRect& out);
int LyrListExtent(MapDatabase& db, DlgListHandle list, MapRect& out);
int LyrGetExtentByMask(MapDatabase& db, std::uint16_t mask, MapRect& out);

/// The old value (0 or 1) of the file mark (1) or the dirty byte (2); -1 for a missing layer or
/// another `which`.
int LyrSetFlag(MapDatabase& db, LayerId id, int which, int value);
int LyrGetFlag(MapDatabase& db, LayerId id, int which);
void LyrClearDirty(MapDatabase& db, LayerId id);

/// The current index id when that index exists, else -1.
int LyrGetIndex(MapDatabase& db, LayerId id);
/// The layer's current order: its current index, or the record order of its file (index id 0)
/// when it has none.
IndexId LyrCurrentOrder(MapDatabase& db, LayerId id);
int LyrSetIndex(MapDatabase& db, LayerId id, std::uint16_t index);

/// Starts a batch of `count` records on the layer's file (error 33275 outside 0 to 999,999,999).
int LyrBeginBatch(MapDatabase& db, LayerId id, std::int32_t count, int flag);
int LyrEndBatch(MapDatabase& db, LayerId id, int flags);

/// 1 when a column field (or any field with flag set) belongs to the layer or its linked layer.
int LyrHasField(MapDatabase& db, LayerId id, std::uint16_t field, int flag);

/// Gives `target` the styles, labels, zoom ranges and visibility of `source` and puts it just
/// above it in the draw order; -1 when either is missing.
int LyrCopyStyle(MapDatabase& db, LayerId target, LayerId source);
