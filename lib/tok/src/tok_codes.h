// The error codes that the token files record.
#pragma once

#include "qel/error.h"

inline constexpr ErrorCode kErrTokCannotOpen{12497};  // a file cannot be opened or created
inline constexpr ErrorCode kErrTokCannotRead{12499};  // reading a file failed
inline constexpr ErrorCode kErrTokWrite{16596};       // writing a file failed
inline constexpr ErrorCode kErrTokListEnd{16885};     // the input ended inside a list
inline constexpr ErrorCode kErrTokWrongHeader{16985}; // the file is not of the kind required
