// The error codes that several of the whole-file operations record, by name.
#pragma once

#include "qel/error.h"

/// A point could not be converted to the new coordinate system.
inline constexpr ErrorCode kErrPointFailed{16495};
/// No field of the structure comes from the table.
inline constexpr ErrorCode kErrNoPairs{28777};
/// The file is of another kind than the operation needs.
inline constexpr ErrorCode kErrFilesDiffer{29199};
/// A copy could not read its source to its end.
inline constexpr ErrorCode kErrCopyShort{45267};
