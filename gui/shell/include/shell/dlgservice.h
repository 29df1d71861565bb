// The services that dialogs ask of the application: lists of layers, open files and coordinate
// systems, the factor and number format of a distance unit, the check of a typed expression, the
// expansion of page variables and the separators. They keep no state between calls.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Dialog unit numbers 1 to 10 name distance units; unknown ones count as distance-unit code 0.
inline constexpr std::uint16_t kDialogUnitCount = 10;
/// The distance-unit code of degrees (map coordinates).
inline constexpr std::uint16_t kUnitDegrees = 16;
/// The dialog unit number that asks for the coordinate-system list.
inline constexpr std::uint16_t kDialogUnitCoordSys = 46;

/// The distance-unit code of a dialog unit number, through the current unit mode.
std::uint16_t DlgUnitCode(std::uint16_t dialogUnit);

/// The factor of a dialog unit: the unit's factor; for degrees the map's projection unit factor in
/// projected mode, else 1,000,000 with decimal degrees shown and 1 otherwise.
double DlgUnitFactor(std::uint16_t dialogUnit);

/// The number format of a dialog unit: the unit's picture; for degrees in projected mode a
/// fixed-point format of width 10 with as many decimals as the projection's unit needs (8 at
/// most), else "DMSD", "%11.6f" or "%10.0f" by the coordinate format.
std::string DlgUnitFormat(std::uint16_t dialogUnit);

/// The map's projection unit factor for DlgUnitFactor and DlgUnitFormat in projected mode; the
/// map display installs it (1 until then).
void DlgSetProjectionUnitFactor(std::function<double()> factor);

/// The layer mask that the layer request bits of a dialog ask for: the five type bits, and for
/// each pair of read-only / writable, visible / hidden and linked / not linked bits the pair given,
/// or both when neither is. 0 when no type bit is set.
std::uint16_t DlgLayerRequestMask(std::uint32_t bits);

/// The scale list of a dialog unit (three degree rows for degrees, four columns), or for
/// kDialogUnitCoordSys a copy of the coordinate-system list. 0 when the list cannot be made.
DlgListHandle DlgUnitScales(std::uint16_t dialogUnit);

/// Field-list request bits: the classes of the fields listed (kExprClass*, below), shown 0x100 /
/// hidden 0x200, writable 0x400 / read-only 0x800, 0x1000 / 0x2000, and the list's look 0x4000 /
/// 0x8000. A group of which no bit is given asks for all of it.
inline constexpr std::uint32_t kFieldRequestTakesLayer = 0x3F0F;

/// A list of the fields of the layer that a dialog's text names (its id in decimal, or a layer
/// list's reference "handle~..." naming the list's first selected layer), sorted as
/// DlgCompareFieldNames orders names, without memo fields; each row tagged with its FieldId. The
/// layer is taken only when the request bits meet kFieldRequestTakesLayer; without a valid layer
/// the list is empty. The caller frees it; 0 when it cannot be made.
DlgListHandle DlgFieldList(std::string_view layerText, std::uint32_t bits);

/// Result classes of the expression check.
inline constexpr std::uint16_t kExprClassText = 1;
inline constexpr std::uint16_t kExprClassLogical = 2;
inline constexpr std::uint16_t kExprClassDate = 4;
inline constexpr std::uint16_t kExprClassNumber = 8;

/// Checks a typed expression against a layer and the allowed result classes; on failure `error`
/// gets the text to show. A blank expression fails without looking at the layer.
bool DlgCheckExpression(LayerId layer, std::uint16_t classes, std::string_view expression,
                        std::string& error);

/// File selection bits of DlgFillFileList besides the file mask.
inline constexpr std::uint32_t kFileListFullPath = 0x2000;
inline constexpr std::uint32_t kFileListDescription = 0x4000;

/// A new one-column list of the open files that match the selection's file mask: name and
/// extension (the full path with kFileListFullPath), a tab and the description with
/// kFileListDescription; each row tagged with the file's handle. The caller frees it.
DlgListHandle DlgFillFileList(std::uint32_t selection);

/// Expands the page variables of a text in place; true when it changed.
bool DlgExpandText(std::string& text);

/// Which separator DlgSeparator gives.
inline constexpr int kDlgDecimalSeparator = 1, kDlgThousandsSeparator = 2;
/// The decimal or thousands separator; 0 for other values.
char DlgSeparator(int which);

/// The order of column names in field lists: a name beginning with "_" after names beginning
/// with an upper-case letter (or any other character) and before names beginning with a
/// lower-case one; names of the same of these three groups compared ignoring case. A total
/// order, so that a sort can follow it. Negative, 0 or positive.
int DlgCompareFieldNames(std::string_view a, std::string_view b);
