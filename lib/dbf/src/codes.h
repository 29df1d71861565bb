// The error codes the table layer records, by name.
#pragma once

#include "qel/error.h"
#include "sys/syserror.h"

#include <string_view>

// The modules that the table layer's internal warnings name.
inline constexpr std::string_view kModuleSlots = "dbfdbfrt"; // table slots and handles
inline constexpr std::string_view kModuleRecords = "dbfrec"; // record navigation
inline constexpr std::string_view kModuleTables = "dbfdbf";  // open, create and close
inline constexpr ErrorCode kErrDbfTooManyColumns{45760};
inline constexpr ErrorCode kErrDbfNinthOrder{41061};
inline constexpr ErrorCode kErrDbfBadColumn{32880};
inline constexpr ErrorCode kErrTbsFieldLimit{37274};
inline constexpr ErrorCode kErrTbsFieldMemory{41370};
inline constexpr ErrorCode kErrTbsNoLock{41374};
inline constexpr ErrorCode kErrTbsCollide{29180};
