// The configuration file mero.cfg: its block table (the style library's "FillInfo" block of the
// graphics layer and the "Units" block) and the unit catalogue that the "Units" block holds.
//
// The "Units" block is a form-state block of the form "unitdef": a record of ten list addresses in
// virtual memory. Lists 0 to 8 are the catalogue of measure kinds 0 to 8, one entry of six items
// per unit: its factor (internal units per unit, a double), two items without data, its title, its
// short name and its picture (a printf format). Kind 8 holds map scales, whose factor is the
// scale's denominator. The tenth list is the wording list: three texts per measure code 0 to 8
// (title, name, picture at items 3k, 3k + 1, 3k + 2), which the preferences rebuild when they
// choose the units. Invariant: the record's addresses are 0 or lists of this run's virtual memory;
// FormsStart and FormsStop clear them.
#pragma once

#include "tok/blocks.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kUnitKindCount = 9;
inline constexpr int kUnitTextsPerCode = 3;
/// The kind whose units measure code 8 (page lengths of a second kind) chooses from.
inline constexpr int kUnitPageKind = 3;

struct UnitCatalogueEntry
{
    double factor = 1.0;
    std::string title;
    std::string name;
    std::string picture;
};

/// Adds the "Units" block (the unit catalogue, read and written through the form "unitdef").
void UnitCatalogueAddBlock(TokBlkTable& table);

/// Adds the blocks of mero.cfg: "FillInfo" and "Units", in that order.
void ConfigAddBlocks(TokBlkTable& table);

/// Reads mero.cfg at the path with its block table; false when the file cannot be read or a block
/// fails (a failing block is reported and the others are still read).
bool WksReadConfigFile(const std::string& path);

/// The units of a kind, in catalogue order; none for a kind outside 0 to 8 or a kind not loaded.
std::vector<UnitCatalogueEntry> UnitCatalogueKind(int kind);

/// Item k of the wording list (the page variables' unit wording); empty beyond the list.
std::string UnitCatalogueText(int item);

/// The kind that measure code 1 to 8 chooses its unit from.
int UnitCatalogueKindOf(std::uint16_t code);

/// Makes the chosen units current: for each measure code 1 to 8, choices[code - 1] is the index
/// of a unit of the code's kind, whose factor, name and picture go to the display units and whose
/// three texts replace the code's in a rebuilt wording list (code 0's three are empty). False,
/// and nothing changes, when a choice names no unit of its kind or the list cannot be built.
bool UnitCatalogueApply(std::span<const int, kUnitKindCount - 1> choices);
