// The values that features read from their linked table, kept by key (see linkedvalues.h).
#include "linkedvalues.h"

#include <algorithm>
#include <cstring>

const std::string& LinkedValueCache::Probe(FieldId field, std::string_view key)
{
    probe_.resize(sizeof field.value);
    std::memcpy(probe_.data(), &field.value, sizeof field.value);
    probe_.append(key);
    return probe_;
}

const LinkedValue* LinkedValueCache::Find(std::int16_t table, const LinkedTableState& state, FieldId field,
                                          std::string_view key)
{
    const auto kept = tables_.find(table);
    if (kept == tables_.end())
        return nullptr;
    TableValues& values = kept->second;
    if (values.state != state) {
        kept_ -= values.values.size();
        tables_.erase(kept);
        return nullptr;
    }
    const auto value = values.values.find(Probe(field, key));
    return value == values.values.end() ? nullptr : &value->second;
}

void LinkedValueCache::Keep(std::int16_t table, const LinkedTableState& state, FieldId field,
                            std::string_view key, std::span<const std::uint8_t> bytes, DbStatus status)
{
    if (bytes.size() > LinkedValue::kMaxKeptBytes)
        return;
    TableValues& values = tables_[table];
    if (values.state != state) {
        kept_ -= values.values.size();
        values.values.clear();
        values.state = state;
    }
    if (kept_ >= kMaxKeptValues)
        return;
    const auto [at, made] = values.values.try_emplace(Probe(field, key));
    std::copy(bytes.begin(), bytes.end(), at->second.bytes.begin());
    at->second.size = static_cast<std::uint8_t>(bytes.size());
    at->second.status = status;
    kept_ += made ? 1 : 0;
}
