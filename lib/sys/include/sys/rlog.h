// The resource log: what start-up made, with the operation that releases it, so that shutdown
// undoes exactly what start-up achieved, newest first, however far start-up got.
//
// Entries are pushed on a stack of fixed size while the program starts and all released by
// RlogDestroy. Misuse (no log, a full stack) is reported as an internal warning and otherwise
// ignored. Operations that release objects of other modules (heap blocks, virtual memory,
// framework blocks and windows, the resource library) are carried out by the release function
// that the owning module installs with RlogSetRelease; an operation without one releases nothing.
#pragma once

#include <cstdint>

/// How an entry is released.
enum class RlogOp : std::uint16_t
{
    Call = 0,            // call the function, without arguments
    CallWithValue = 1,   // call the function with the value
    MemFree = 5,         // free a heap block
    VmFree = 6,          // free a virtual-memory block
    CloseStream = 7,     // close the stdio stream
    CloseFile = 8,       // close the file descriptor
    FreeBlock = 10,      // free a framework memory block
    DestroyWindow = 40,  // destroy a framework window
    ReleaseLibrary = 42, // release the resource library
};

/// The object or argument of an entry: a handle, a descriptor or a pointer.
using RlogValue = std::uintptr_t;
using RlogFunction = void (*)();
using RlogFunctionWithValue = void (*)(RlogValue value);

struct ResourceLog;

/// A negative size means 100; the start-up log is made with 3000 and 3000.
inline constexpr int kRlogDefaultSize = 100;

/// Makes a log that holds at most `stackSize` entries (a log of size 0 accepts none). The ring,
/// which no entry ever goes into, keeps only its size. Returns null when memory runs out.
ResourceLog* RlogCreate(int stackSize, int ringSize, std::uint16_t flags);

/// Appends a release record: `function` is called with `value` for CallWithValue; other
/// operations release `value` and ignore `function`.
void RlogPush(ResourceLog* log, RlogOp op, RlogValue value, RlogFunctionWithValue function);

/// RlogPush without a function.
void RlogPushOne(ResourceLog* log, RlogOp op, RlogValue value);

/// Appends a Call record for a function that takes no argument.
void RlogPushCall(ResourceLog* log, RlogFunction function);

/// Releases every entry, newest first, and frees the log.
void RlogDestroy(ResourceLog* log);

/// The entries the log holds.
int RlogCount(const ResourceLog* log);

/// Installs the release function of an operation that another module owns (MemFree, VmFree,
/// FreeBlock, DestroyWindow, ReleaseLibrary); null removes it.
void RlogSetRelease(RlogOp op, RlogFunctionWithValue release);
