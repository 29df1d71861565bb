// The values that features read from their linked table, kept by the feature's key.
//
// A column of a linked table read on a feature costs a search of the table's key index for the
// feature's key; a map drawn again and again reads the same values each time. So a read on the
// twin is kept under (table, column, key), and a later read of the same column through any feature
// with that key takes it. What decides the value is the table alone (its rows, their keys, the key
// index that finds them) and the map database's view of its columns: a kept value is used only
// while the table engine's change stamp, the database's field stamp, the table's key column and
// its key index are as they were when it was kept; any difference drops every value of that table.
// Only values of a twin that was found are kept, and only values of at most kMaxKeptBytes (numbers,
// dates, logicals, short texts): a feature without a row, a search that failed or a long text is
// searched for again at every read. At most kMaxKeptValues values are held: past them a walk of a
// large table keeps nothing more, so that a single pass over it pays for no more than those.
//
// A feature's key is read from its geographic file. Each value taken for a feature is also noted
// under the feature's record, so that the next read of the column through that feature needs
// neither its key nor the search by it: what a record notes is used only while the geographic
// files' change stamp is as it was (no geographic file written, opened or closed, no feature
// changed), besides the table's own state. Records from kMaxKeptValues on note nothing.
#pragma once

#include "db/values.h"
#include "sys/ids.h"

#include <array>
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
    static constexpr std::size_t kMaxKeptBytes = 22;

    std::array<std::uint8_t, kMaxKeptBytes> bytes{};
    std::uint8_t size = 0;
    DbStatus status = DbStatus::Error;

    std::span<const std::uint8_t> Bytes() const { return std::span(bytes).first(size); }
};

/// A feature as the values read through it are noted: its geographic file's engine handle, its
/// record, and the geographic files' change stamp at the read.
struct LinkedFeature
{
    std::int32_t geoFile = 0;
    std::int32_t record = -1;
    std::uint64_t geoStamp = 0;
};

class LinkedValueCache
{
public:
    static constexpr std::size_t kMaxKeptValues = 1 << 15;

    /// The value kept for the column of the table's row with the key; null when none is kept, or
    /// when the table is no longer in `state` (its values are then dropped).
    const LinkedValue* Find(std::int16_t table, const LinkedTableState& state, FieldId field,
                            std::string_view key);
    /// Keeps a value read in `state`, unless it is too long or the cache is full; the value kept.
    const LinkedValue* Keep(std::int16_t table, const LinkedTableState& state, FieldId field,
                            std::string_view key, std::span<const std::uint8_t> bytes, DbStatus status);

    /// The value noted for the column read through the feature, while the table is in `state` and
    /// the feature's stamp is the one noted; null when none.
    const LinkedValue* FindByFeature(std::int16_t table, const LinkedTableState& state, FieldId field,
                                     const LinkedFeature& feature);
    /// Notes a value that Find or Keep gave for the column read through the feature.
    void NoteFeature(std::int16_t table, FieldId field, const LinkedFeature& feature,
                     const LinkedValue& value);

private:
    /// The values of one column taken through the features of one geographic file, by record.
    struct FeatureValues
    {
        FieldId field;
        std::int32_t geoFile = 0;
        std::uint64_t geoStamp = 0;
        std::vector<const LinkedValue*> byRecord;
    };
    /// At most this many columns of one table are noted by feature.
    static constexpr std::size_t kMaxFeatureColumns = 8;

    struct TableValues
    {
        LinkedTableState state;
        std::unordered_map<std::string, LinkedValue> values; // by column and key (Probe)
        std::vector<FeatureValues> features;                 // point into values
    };

    /// The map key of a value of a table: its column and the key text.
    const std::string& Probe(FieldId field, std::string_view key);
    /// The table's values while it is in `state`; null (its values dropped) when it is not.
    TableValues* Current(std::int16_t table, const LinkedTableState& state);

    std::unordered_map<std::int16_t, TableValues> tables_;
    std::size_t kept_ = 0; // values of all tables
    std::string probe_;
};
