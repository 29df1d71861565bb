// Query classes and their flag bits.
#include "cmd/queryclass.h"

#include "lyrnew/flags.h"

#include <array>

namespace {

// Turns a query class into its flag bit through a fixed table, refusing classes outside the table
// and, when the caller means to write, rows not marked writable.
struct QueryClassRow
{
    std::uint16_t bit;
    bool writable;
};

// The class value is the index, so row order matters: class 2 gives SymbolFlag, for reading only.
constexpr std::array<QueryClassRow, kQueryClassCount> kQueryClasses{{
    {0, false},
    {SelectionFlag, true},
    {SymbolFlag, false},
    {HighlightFlag, false},
    {ScriptFlag4, true},
    {ScriptFlag5, true},
    {ScriptFlag6, true},
    {ScriptFlag7, true},
}};

} // namespace

int ScmdQueryFlag(QueryClass query, bool writable, std::uint16_t& bit)
{
    if (query.value < 0 || query.value >= kQueryClassCount)
        return -1;
    const QueryClassRow& row = kQueryClasses[static_cast<std::size_t>(query.value)];
    if (writable && !row.writable)
        return -1;
    bit = row.bit;
    return 0;
}
