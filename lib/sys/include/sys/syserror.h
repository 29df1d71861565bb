// Error codes that the system services record in the pending error (see qel/error.h). Callers
// compare the pending code against these names, never against bare numbers.
#pragma once

#include "qel/error.h"

/// No further swap file could be opened, so virtual memory cannot grow.
inline constexpr ErrorCode kErrNoMoreSwapFiles{405};
/// A member of a file set cannot be written, so the set is not deleted.
inline constexpr ErrorCode kErrSetMemberNotWritable{12489};
/// A required member of a file set is missing.
inline constexpr ErrorCode kErrSetMemberMissing{12491};
/// A file of the new name already exists, so the set is not renamed.
inline constexpr ErrorCode kErrSetTargetExists{12496};
/// A set can be renamed only within its own directory.
inline constexpr ErrorCode kErrRenameOtherDirectory{32995};
/// The disk is full: fewer bytes were written than asked.
inline constexpr ErrorCode kErrDiskFull{41362};
/// Not enough memory for the operation.
inline constexpr ErrorCode kErrOutOfMemory{41364};
