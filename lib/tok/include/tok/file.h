// Reading, writing and updating whole token files through a block table.
//
// A token file is the header line and then named blocks, each a name and a brace list that may
// nest; comments and blank lines may stand between any two tokens. A read hands every block the
// caller selected to its entry's reader and skips the others; a write writes every selected block
// through its writer; an update rewrites the selected blocks where they stand and keeps all other
// text of the file byte for byte. Blocks are selected by a mask: an entry takes part when its mask
// shares a bit with the caller's.
//
// Writes and updates never touch the file they replace until the new one is complete: the new
// file is written beside it under a unique name, created exclusively, every write and the close
// are checked, and it takes the old one's name by an atomic rename. On any failure the old file
// stays as it was and the new one is removed.
//
// Each operation owns its streams and state, so a block handler may run another operation on
// another file (a project reading its companion files).
#pragma once

#include "tok/blocks.h"
#include "tok/stream.h"

#include <cstdint>
#include <string>

/// Reads the file. Fails with nothing reported when it cannot be opened; shows the bad-header
/// message when its header does not pass; shows the block message with the block's name when a
/// reader fails, and fails without a message when a reader stops the read. Blocks beyond a
/// selected entry's maximum instances are skipped; once as many blocks were handed to readers as
/// entries are selected, the rest of the file is not read. With requireSomething a file in which
/// no selected block was found fails for the full mask, and succeeds with a status message for
/// any other.
bool TokFileRead(const std::string& path, std::uint32_t requiredKinds, TokBlkTable& table, void* argument,
                 bool requireSomething, std::uint32_t mask);

/// Writes a new file of the kinds with every selected block that has a writer, in table order.
/// Fails, keeping the old file, when any block's data does not lock, any writer fails or any
/// write fails; a file that cannot be created fails with nothing reported.
bool TokFileWrite(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                  std::uint32_t mask);

/// The same, keeping what the file held and adding the blocks after it under a header line of
/// their own (which a later read skips as a block that nobody asks for).
bool TokFileAppend(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                   std::uint32_t mask);

bool TokFileWriteEx(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                    bool append, std::uint32_t mask);

/// Rewrites the selected blocks of the file in place and appends those the file lacks; all other
/// text, comments included, stays as it was. Instances of a selected block beyond its maximum are
/// dropped while selected blocks remain to be found. A file that does not exist is written. The
/// errors: 12497 with the path when the file or its replacement cannot be opened, 16985 when its
/// header is not of the kinds, 12499 when reading it fails, 16596 when writing fails, the system's
/// error when the rename fails.
bool TokFileUpdate(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                   std::uint32_t mask);

/// Skips the value of the block whose name was just read: up to its "{" and the "}" that closes
/// it, however deep the value nests; braces in strings and comments do not count. False when the
/// input ended first.
bool TokSkipBlock(TokStream& in);

/// Copies the value of the block whose name was just read as it stands, comments and line layout
/// included. False when the input ended first or a write failed.
bool TokCopyBlock(TokStream& in, TokStream& out);

/// Copies the rest of the input byte for byte; false when a write failed.
bool TokFileCopyRest(TokStream& in, TokStream& out);
