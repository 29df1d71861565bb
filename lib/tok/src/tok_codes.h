// The error codes that the token files record.
#pragma once

#include "qel/error.h"

inline constexpr ErrorCode kErrTokWrite{16596};   // writing a file failed
inline constexpr ErrorCode kErrTokListEnd{16885}; // the input ended inside a list
