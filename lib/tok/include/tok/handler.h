// The protocol of block readers and writers: the procedures that a block table names for each
// block of a token file.
//
// A reader is called with the input positioned just after the block's name and consumes the whole
// value; a writer is called after the driver wrote the name and a blank and writes the value.
// Both get the block's data as the table locked it, the entry's two parameters, the instance (0
// for the first block of that name in the file, -1 when a whole-file write asks for the value as
// a whole) and the argument the caller gave the driver.
#pragma once

#include "tok/stream.h"

#include <cstdint>

/// What a block handler reports. Stop ends a read at once, without a message.
enum class TokResult : int
{
    Failed = 0,
    Ok = 1,
    Stop = -15,
};

/// A handler parameter: a count, a dialog id, a handle or a pointer, as the handler defines it.
using TokParam = std::intptr_t;

using TokBlockReader = TokResult (*)(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                                     void* argument);
using TokBlockWriter = TokResult (*)(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                                     void* argument);
