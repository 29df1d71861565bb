// Failing a chosen file change on purpose, for tests: a hook that the calls of platform/fileio.h
// consult before they act. The program never installs one; without a hook every call runs as it
// comes.
//
// A call that the hook fails does not happen, except a write, which puts the first half of its
// bytes into the file before it fails (as a disk that fills up midway does), and a close, which
// still releases the handle.
#pragma once

#include <cstdint>

/// The kinds of file change.
enum class FileIoCall : std::uint8_t
{
    Write,
    Sync,
    Truncate,
    Close,
    Rename,
};

/// Decides one call: 0 lets it run, anything else is the errno it fails with.
using FileFaultHook = int (*)(FileIoCall call, void* context);

/// Installs the hook (none to remove it); answers the one it replaces.
FileFaultHook FileFaultSetHook(FileFaultHook hook, void* context);
