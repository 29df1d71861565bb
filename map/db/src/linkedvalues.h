// The values that features read from their linked table, kept by the feature's key.
//
// A column of a linked table read on a feature costs a search of the table's key index for the
// feature's key; a map drawn again and again reads the same values each time. So a read on the
// twin is kept under (table, column, key), and a later read of the same column through any feature
// with that key takes it. What decides the value is the table alone (its rows, their keys, the key
// index that finds them) and the map database's view of its columns: a kept value is used only
// while the table engine's change stamp, the database's field stamp, the table's key column and
// its key index are as they were when it was kept; any difference drops every value of that table.
// Only values of a twin that was found are kept: a feature without a row, or a search that failed,
// is searched for again at every read. At most kMaxKeptValues values are held; reaching it drops
// them all.
#pragma once

#include "db/values.h"
#include "sys/ids.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// What a table's kept values depend on.
struct LinkedTableState
{
    std::uint64_t changeStamp = 0;
    std::uint32_t fieldStamp = 0;
    std::int32_t keyColumn = 0;
    std::int16_t keyIndex = 0;
    std::uint16_t keyIndexFlags = 0;

    bool operator==(const LinkedTableState&) const = default;
};

/// A kept value in its own form, with the status its read left.
struct LinkedValue
{
    std::vector<std::uint8_t> bytes;
    DbStatus status = DbStatus::Error;
};

class LinkedValueCache
{
public:
    static constexpr std::size_t kMaxKeptValues = 1 << 17;

    /// The value kept for the column of the table's row with the key; null when none is kept, or
    /// when the table is no longer in `state` (its values are then dropped).
    const LinkedValue* Find(std::int16_t table, const LinkedTableState& state, FieldId field,
                            std::string_view key);
    /// Keeps a value read in `state`.
    void Keep(std::int16_t table, const LinkedTableState& state, FieldId field, std::string_view key,
              std::span<const std::uint8_t> bytes, DbStatus status);

private:
    struct TableValues
    {
        LinkedTableState state;
        std::unordered_map<std::string, LinkedValue> values; // by column and key (Probe)
    };

    /// The map key of a value of a table: its column and the key text.
    const std::string& Probe(FieldId field, std::string_view key);

    std::unordered_map<std::int16_t, TableValues> tables_;
    std::size_t kept_ = 0; // values of all tables
    std::string probe_;
};
