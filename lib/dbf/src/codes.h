// The error codes the table layer records, by name.
#pragma once

#include "qel/error.h"
#include "sys/syserror.h"

inline constexpr ErrorCode kErrDbfNoSlot{41363};
inline constexpr ErrorCode kErrDbfTooManyColumns{45760};
inline constexpr ErrorCode kErrDbfNinthOrder{41061};
inline constexpr ErrorCode kErrDbfNoTable{32878};
inline constexpr ErrorCode kErrDbfBadColumn{32880};
inline constexpr ErrorCode kErrDbfNotWritable{12505};
inline constexpr ErrorCode kErrDbfBadStart{33275};
inline constexpr ErrorCode kErrDbfBadPattern{29174};
inline constexpr ErrorCode kErrDbfSideFile{12499};
inline constexpr ErrorCode kErrDbfNotFound{12491};
inline constexpr ErrorCode kErrDbfAccess{12489};
inline constexpr ErrorCode kErrDbfLocked{12506}; // another program holds the table
inline constexpr ErrorCode kErrDbfRuntime{32877};
inline constexpr ErrorCode kErrTbsInvalid{29203};
inline constexpr ErrorCode kErrTbsFieldLimit{37274};
inline constexpr ErrorCode kErrTbsFieldMemory{41370};
inline constexpr ErrorCode kErrTbsNoLock{41374};
inline constexpr ErrorCode kErrTbsCollide{29180};
