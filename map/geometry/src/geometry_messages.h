// Message and error numbers of the geometry module.
#pragma once

#include "messages/geometry.h"
#include "qel/error.h"
#include "qel/message.h"

inline constexpr ErrorCode kErrGeometry{4197}; // a planar-geometry failure; the text says which
inline constexpr ErrorCode kErrNoRoom{406};    // an output or work table is full
