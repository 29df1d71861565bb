// Building index orders from a table in one pass: the key of every live record is read in record
// order, the keys are sorted (in memory where they fit, else in sorted runs of a work file that
// are merged), and the B-tree is written bottom-up, level by level, each block once and in
// ascending order. The new file is written beside its path and renamed into place when complete,
// so a failed or cancelled build leaves no partial file. Deleted records get no entry.
#pragma once

#include "adl/workarea.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Told the index path and the percent done (0 to 100); returns false to cancel the build.
using BuildProgress = std::function<bool(std::string_view path, double percent)>;

/// Builds an index on the key expression into a slot (kAnySlot: the first empty from 1 to 9) and
/// returns the slot; the order is then open and kept up to date. The key's type and length come
/// from the key of the current record (a text's length is the key length). Raises 12301 for an
/// expression longer than kNdxMaxKeyExpressionLength, 12303 for a key length outside 1 to 100,
/// kAdlErrType for a logical or memo key, kAdlErrCancelled when the progress callback says so;
/// a raised error carries its code only.
int NdxBuild(WorkArea& area, const std::string& path, const std::string& expression, int slot,
             const BuildProgress& progress);

/// Rebuilds every order that is kept up to date, each into its own slot, keeping its key type
/// and length. Stops at the first failing order (that order is then closed).
void NdxReindexAll(WorkArea& area, const BuildProgress& progress);

/// Writes an empty index file: a header and one empty leaf.
void NdxCreateFile(const std::string& path, std::string_view expression, std::uint8_t keyType,
                   std::uint16_t keyLength);

/// The memory that a build may use for sorting keys; beyond it keys go through sorted runs.
void NdxSetSortMemory(std::size_t bytes);

inline constexpr std::size_t kNdxMaxKeyExpressionLength = 103;
