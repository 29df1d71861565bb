// The string pool that every text value of an evaluation lives in, and the engine's counted
// allocator.
//
// The pool hands out bytes that stay valid until it is reset; the outermost evaluation resets it,
// so text values must not be kept across evaluations. Its memory is kept from reset to reset, so
// evaluating record after record allocates nothing once the pool has grown to what the
// expression needs. Any request is served, however large.
#pragma once

#include "adl/value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

/// n bytes of the pool.
char* AdlPoolAlloc(std::size_t n);

/// Gives the space of the last allocation back when p is that allocation; otherwise nothing
/// happens. The pool forgets its last allocation in both cases.
void AdlPoolGiveBack(const char* p);

/// Empties the pool for a new evaluation, keeping its memory.
void AdlPoolReset();

/// Frees all of the pool's memory (at shutdown).
void AdlPoolRelease();

/// Sets the value to a text of the n characters, copied into the pool with a NUL behind them.
void AdlMakeText(AdlValue& value, std::string_view chars);

/// The characters of a text value followed by a NUL: its own when a NUL stands at its length,
/// else a pool copy.
const char* AdlTextZ(const AdlValue& value);

/// Copies at most size - 1 characters of a NUL-terminated source and always ends the destination
/// with a NUL (size 0 copies nothing).
void AdlCopyN(char* destination, const char* source, std::size_t size);

/// The engine's counted allocator: blocks of a category (a small number chosen by the caller),
/// with the count and total size of the live blocks of each. XfreeAlloc raises 0x1008 when memory
/// is exhausted; XfreeFree of a block it did not hand out, or of one freed already, raises 0x1000.
inline constexpr int kXfreeCategories = 16;
void* XfreeAlloc(std::size_t size, int category);
void XfreeFree(void* block);

struct XfreeStats
{
    std::uint16_t count = 0;
    std::uint32_t total = 0;
};
XfreeStats XfreeCategoryStats(int category);
