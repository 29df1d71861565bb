// Form-state blocks: records described by a form of the form file, stored in token files as a
// block of named values.
//
//   Name {
//      Scale { 25000 }
//      Title { "Town plan" }
//    }
//
// The block has one "key value" line for each item of the form that has a name, in form order;
// each value is a brace list of one value, or a list's own text form. A reader takes the keys in
// any order and ignoring case, skips keys the form lacks, and leaves items the block does not name
// as they were. A value that cannot be read is reported with its key and the other keys are still
// read.
//
// One form is cached at a time. While a token-file operation runs (the file driver holds the
// cache through WksFormHold and WksFormRelease) successive blocks of one form share one load of it;
// outside one each block loads and frees its form.
#pragma once

#include "tok/blocks.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <string>
#include <string_view>

/// The fifteen names that a named value may be written as give the values -1 to 13.
inline constexpr int kFormNamedValueFirst = -1;
inline constexpr int kFormNamedValueCount = 15;

/// Reads the body of a form-state block into the record, which must hold the form's record size.
/// Ok when at least one item was read; Failed otherwise, also when the form is not found (whose
/// error is shown at once).
TokResult WksReadFormBlock(TokStream& in, void* record, std::string_view formName);

/// Writes the body of a form-state block from the record. Ok when the block was closed; Failed
/// when the form is not found or a write failed.
TokResult WksWriteFormBlock(TokStream& out, const void* record, std::string_view formName);

/// The default block handlers of form blocks: data is the record, parameter A the form's name as a
/// NUL-terminated text that outlives the table.
TokResult TOKBLK_RMNU(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WMNU(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// A token-file operation begins: the cached form stays until WksFormRelease.
void WksFormHold();
/// The operation ends: the cached form is freed.
void WksFormRelease();

/// Stores the record size of the form named by the entry's parameter A in its data size; false
/// when the form is not found.
bool WksFormStateSize(TokBlockDef& entry);

/// Reads a token file of the kinds that holds one form-state block of that name into the record.
/// False when the record is null, the file cannot be read or the block is missing or fails.
bool WksReadFormFile(const std::string& path, std::uint32_t kinds, const std::string& blockName,
                     const std::string& formName, void* record);

/// Starts the module: installs the form handlers, the form sizes and the form hold into the
/// token-file blocks (keeping the dialog handlers installed there). FormsStop frees the cached form,
/// forgets the form file and removes what FormsStart installed.
void FormsStart();
void FormsStop();
