// The values that features read from their linked table, kept by key (see linkedvalues.h).
#include "linkedvalues.h"

#include <algorithm>
#include <cstring>

// Values read through linked tables sit in a two-level map, first by table, then by the field's
// raw bytes followed by the key text. A second path reaches the same values by record number,
// through pointers into that map. Find and FindByFeature first let Current drop a table whose
// state changed, while Keep makes that check itself and restarts the table in place. NoteFeature
// checks no table state, so it must directly follow the Find or Keep that gave the value.
const std::string& LinkedValueCache::Probe(FieldId field, std::string_view key)
{
    probe_.resize(sizeof field.value);
    std::memcpy(probe_.data(), &field.value, sizeof field.value);
    probe_.append(key);
    return probe_;
}

LinkedValueCache::TableValues* LinkedValueCache::Current(std::int16_t table, const LinkedTableState& state)
{
    const auto kept = tables_.find(table);
    if (kept == tables_.end())
        return nullptr;
    if (kept->second.state != state) {
        // The total goes down before the erase, while the table's size can still be read.
        kept_ -= kept->second.values.size();
        tables_.erase(kept);
        return nullptr;
    }
    return &kept->second;
}

const LinkedValue* LinkedValueCache::Find(std::int16_t table, const LinkedTableState& state, FieldId field,
                                          std::string_view key)
{
    TableValues* values = Current(table, state);
    if (values == nullptr)
        return nullptr;
    const auto value = values->values.find(Probe(field, key));
    return value == values->values.end() ? nullptr : &value->second;
}

const LinkedValue* LinkedValueCache::Keep(std::int16_t table, const LinkedTableState& state, FieldId field,
                                          std::string_view key, std::span<const std::uint8_t> bytes,
                                          DbStatus status)
{
    // Longer data would overrun the fixed array: 22 bytes are kept, 23 are refused.
    if (bytes.size() > LinkedValue::kMaxKeptBytes)
        return nullptr;
    TableValues& values = tables_[table];
    if (values.state != state) {
        kept_ -= values.values.size();
        values.values.clear();
        // The noted pointers lead into the values just cleared, so both must go together.
        values.features.clear();
        values.state = state;
    }
    // Stale values are dropped first and may make room. A full cache also refuses to overwrite a
    // key it already holds.
    if (kept_ >= kMaxKeptValues)
        return nullptr;
    // An existing key is overwritten in place and not counted again, so pointers noted to it stay
    // good.
    const auto [at, made] = values.values.try_emplace(Probe(field, key));
    std::copy(bytes.begin(), bytes.end(), at->second.bytes.begin());
    at->second.size = static_cast<std::uint8_t>(bytes.size());
    at->second.status = status;
    kept_ += made ? 1 : 0;
    return &at->second;
}

const LinkedValue* LinkedValueCache::FindByFeature(std::int16_t table, const LinkedTableState& state,
                                                   FieldId field, const LinkedFeature& feature)
{
    TableValues* values = Current(table, state);
    if (values == nullptr || feature.record < 0)
        return nullptr;
    for (const FeatureValues& column : values->features)
        if (column.field == field && column.geoFile == feature.geoFile) {
            const auto record = static_cast<std::size_t>(feature.record);
            // A record past the column's end or never noted gives null, and the caller falls back
            // to the key.
            return column.geoStamp == feature.geoStamp && record < column.byRecord.size()
                       ? column.byRecord[record]
                       : nullptr;
        }
    return nullptr;
}

void LinkedValueCache::NoteFeature(std::int16_t table, FieldId field, const LinkedFeature& feature,
                                   const LinkedValue& value)
{
    const auto kept = tables_.find(table);
    if (kept == tables_.end() || feature.record < 0 ||
        static_cast<std::size_t>(feature.record) >= kMaxKeptValues)
        return;
    std::vector<FeatureValues>& features = kept->second.features;
    auto column = std::find_if(features.begin(), features.end(), [&](const FeatureValues& c) {
        return c.field == field && c.geoFile == feature.geoFile;
    });
    if (column == features.end()) {
        if (features.size() >= kMaxFeatureColumns)
            return;
        column = features.insert(features.end(), FeatureValues{field, feature.geoFile, feature.geoStamp, {}});
    }
    // After a geographic change a record may stand for another feature, so the whole column is
    // forgotten.
    if (column->geoStamp != feature.geoStamp) {
        column->geoStamp = feature.geoStamp;
        column->byRecord.clear();
    }
    const auto record = static_cast<std::size_t>(feature.record);
    // Noting record 7 in an empty column makes eight slots, with 0 to 6 null.
    if (column->byRecord.size() <= record)
        column->byRecord.resize(record + 1, nullptr);
    // The address survives later inserts, because unordered_map does not move its elements when it
    // rehashes.
    column->byRecord[record] = &value;
}
