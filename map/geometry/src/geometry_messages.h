// Message and error numbers of the geometry module.
#pragma once

#include "qel/error.h"
#include "qel/message.h"

inline constexpr MessageNumber kMsgMapSystemName{12039};
inline constexpr MessageNumber kMsgEdgeStoreNoMemory{28931};
inline constexpr MessageNumber kMsgEdgeStoreFull{28932};
inline constexpr MessageNumber kMsgAreaUnpairedEdge{28936};
inline constexpr MessageNumber kMsgAreaOddEdges{28937};
inline constexpr MessageNumber kMsgSweepPendingFull{28939};
inline constexpr MessageNumber kMsgChainRecordsFull{28940};
inline constexpr MessageNumber kMsgRingNotClosed{28942};

inline constexpr ErrorCode kErrGeometry{4197};     // a planar-geometry failure; the text says which
inline constexpr ErrorCode kErrNoRoom{406};        // an output or work table is full
inline constexpr ErrorCode kErrNoPointMemory{405}; // the point entries cannot be allocated
